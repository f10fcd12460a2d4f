#pragma once
// Country codes and text ordering shared by pickers, menus and sortable tables.
#include <QCollatorSortKey>
#include <QFont>
#include <QRectF>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;

// The flag emoji of a two-letter code in any case (us -> 🇺🇸); empty unless the upper-cased code
// is exactly two characters.
QString flagEmoji(const QString &code);

// The advance of a text that holds a flag ("🇺🇸 US"), in `font`: measured once per font and text
// and remembered. The flags are colour bitmap glyphs whose advance the text engine does not
// keep, so every measuring of such a text would decode the flag's image again.
qreal flagTextAdvance(const QFont &font, const QString &text);
// Draws a one-line text that holds a flag as `painter.drawText(rect, Qt::AlignLeft |
// Qt::AlignVCenter, text)` draws it, in the painter's font and pen, with the text shaped once
// per font and text (drawing it again would shape it, and decode the flag's image, again).
void drawFlagText(QPainter &painter, const QRectF &rect, const QString &text);

// Localized, case-insensitive ordering for text columns: whether a sorts before b (ascending) or
// after b (descending). Equal texts give false both ways.
bool localizedOrder(const QString &a, const QString &b, bool ascending);
// The key of that ordering, for sorting many texts: keys compare (QCollatorSortKey::compare) as
// localizedOrder compares the texts.
QCollatorSortKey localizedSortKey(const QString &text);

struct CountryFrequency {
    QString code;   // lower case
    int count = 0;
    friend bool operator==(const CountryFrequency &, const CountryFrequency &) = default;
};

// The distinct codes (lower-cased) with their counts, most frequent first, ties by code.
QList<CountryFrequency> countryFrequencies(const QStringList &codes);
