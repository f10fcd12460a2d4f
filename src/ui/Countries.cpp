/*
 * Turns country codes into flag emoji, measures and draws texts that hold flags, orders texts by
 * locale, and counts codes. Measuring and drawing keep their results in separate per-thread tables
 * keyed by font and text, so threads share no entries and need no lock. Direct comparison and sort
 * keys go through one per-thread collator, which is why they agree.
 */
#include "ui/Countries.h"

#include "platform/Graphemes.h"

#include <QCollator>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <memory>

QString flagEmoji(const QString &code)
{
    const QString upper = code.toUpper();
    if (platform::graphemeCount(upper) != 2)
        return {};
    QString out;
    for (char32_t scalar : upper.toUcs4()) {
        // The offset maps A to Z onto the regional indicator symbols, a pair of which renders as a
        // flag: U is 85, and 85 + 127397 = 127482, which is U+1F1FA.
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

void drawFlagText(QPainter &painter, const QRectF &rect, const QString &text)
{
    // Laid out as the painter lays out a one-line text in a rectangle (no wrapping, trailing
    // spaces kept, the painter's direction), and kept with its shaped glyphs.
    thread_local QHash<QString, std::shared_ptr<QTextLayout>> layouts;
    if (painter.layoutDirection() == Qt::RightToLeft) {
        // The painter mirrors the alignment then; drawn its own way.
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    const QFont font = painter.font();
    const qreal lineWidth = std::max<qreal>(0, rect.width());
    // The width belongs to the key because the line is laid out to it, so one text in two column
    // widths takes two entries. The NUL characters keep the parts from running together.
    const QString key = font.key() + QChar(0) + QString::number(lineWidth) + QChar(0) + text;
    std::shared_ptr<QTextLayout> layout = layouts.value(key);
    if (!layout) {
        if (layouts.size() >= 256)
            layouts.clear();
        layout = std::make_shared<QTextLayout>(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(Qt::LeftToRight);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        if (line.isValid()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, 0));
        }
        layout->endLayout();
        layouts.insert(key, layout);
    }
    if (layout->lineCount() == 0)
        return;
    const QTextLine line = layout->lineAt(0);
    const qreal height = line.ascent() + line.descent();  // unrounded, as the painter places it
    const qreal width = line.naturalTextWidth();
    const qreal yoff = (rect.height() - height) / 2;
    // A text taller or wider than the rectangle is cut at its edges: 24 high in a height of 20
    // gives yoff -2. The painter's state is saved only for that case.
    const bool clip = yoff < 0 || width > rect.width() || height > rect.height();
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&painter, QPointF(rect.x(), rect.y() + yoff));
    if (clip)
        painter.restore();
}

namespace {
QCollator &localizedCollator()
{
    // Built on a thread's first use from the default locale of that moment; a later change of the
    // default does not reach it.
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
    // Descending tests r > 0 instead of negating the ascending result: negated, equal texts would
    // each sort before the other, which std::sort does not allow.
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
    // The codes are distinct hash keys, so the tie-break settles equal counts and the result does
    // not depend on the hash's arbitrary order. US, us and de give us 2, then de 1.
    std::sort(out.begin(), out.end(), [](const CountryFrequency &x, const CountryFrequency &y) {
        if (x.count != y.count)
            return x.count > y.count;
        // Plain Unicode scalar order, no locale.
        const QList<uint> a = x.code.toUcs4(), b = y.code.toUcs4();
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
    return out;
}
