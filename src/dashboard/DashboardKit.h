#pragma once
// Small building blocks the dashboard's screen and panels share: plain-text labels, hairlines,
// layouts without margins, the card that fills a panel and a panel's title row.
#include "ui/Theme.h"

#include <QString>

class Card;
class QFont;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class ThemedLabel;

namespace dashboardkit {

// A themed label that shows its text as plain text.
ThemedLabel *textLabel(const QString &text, const QFont &font, Theme::Role role, QWidget *parent = nullptr);
// A hairline across its parent, or a 34-point vertical one between figures.
QWidget *divider(QWidget *parent, bool vertical = false);
// Layouts set on `widget`, without margins.
QHBoxLayout *bareRow(QWidget *widget, int spacing);
QVBoxLayout *bareColumn(QWidget *widget, int spacing);
// A card filling `owner`, with padding; returns the card's content column.
QVBoxLayout *fillWithCard(QWidget *owner, qreal padding, int spacing);
// Adds a panel's title row and the hairline under it to `column`; returns the row, where the
// panel may add its actions after the title.
QHBoxLayout *addPanelTitle(QVBoxLayout *column, const QString &title);

} // namespace dashboardkit
