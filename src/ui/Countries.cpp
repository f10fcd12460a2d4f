#include "ui/Countries.h"

#include <QCollator>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>

QString flagEmoji(const QString &code)
{
    const QString upper = code.toUpper();
    int graphemes = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, upper);
    while (finder.toNextBoundary() != -1)
        ++graphemes;
    if (graphemes != 2)
        return {};
    QString out;
    for (char32_t scalar : upper.toUcs4()) {
        const char32_t shifted = scalar + 127397;
        if (shifted > 0x10FFFF || (shifted >= 0xD800 && shifted <= 0xDFFF))
            continue;
        out += QString::fromUcs4(&shifted, 1);
    }
    return out;
}

qreal flagTextAdvance(const QFont &font, const QString &text)
{
    // A handful of storefronts in a few fonts: a small table, emptied should it ever grow large.
    thread_local QHash<QString, qreal> advances;
    const QString key = font.key() + QChar(0) + text;
    if (const auto it = advances.constFind(key); it != advances.constEnd())
        return *it;
    if (advances.size() >= 1024)
        advances.clear();
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    advances.insert(key, advance);
    return advance;
}

namespace {
QCollator &localizedCollator()
{
    thread_local QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}
} // namespace

bool localizedOrder(const QString &a, const QString &b, bool ascending)
{
    const int r = localizedCollator().compare(a, b);
    return ascending ? r < 0 : r > 0;
}

QCollatorSortKey localizedSortKey(const QString &text)
{
    return localizedCollator().sortKey(text);
}

QList<CountryFrequency> countryFrequencies(const QStringList &codes)
{
    QHash<QString, int> counts;
    for (const QString &c : codes)
        ++counts[c.toLower()];
    QList<CountryFrequency> out;
    out.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.append({it.key(), it.value()});
    std::sort(out.begin(), out.end(), [](const CountryFrequency &x, const CountryFrequency &y) {
        if (x.count != y.count)
            return x.count > y.count;
        // Plain Unicode scalar order, no locale.
        const QList<uint> a = x.code.toUcs4(), b = y.code.toUcs4();
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
    return out;
}
