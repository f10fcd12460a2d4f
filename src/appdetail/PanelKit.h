#pragma once
// Small helpers the app page's tabs share: a plain-text themed label, a 1-point hairline, and the
// column of cards each tab rebuilds (emptied, and listed by the cards' object names).
#include "ui/Theme.h"

#include <QString>
#include <QStringList>

class QVBoxLayout;
class QWidget;
class ThemedLabel;

namespace panelkit {
// Outside text shown as plain text, in appFont(size, weight), optionally with tabular digits.
ThemedLabel *label(const QString &text, qreal size, int weight, Theme::Role role, bool wrap = false, bool digits = false);
QWidget *hairline();
// Takes a card out of the widget tree at once and schedules its deletion (null is ignored).
void discard(QWidget *widget);
// Takes every widget out of the column (and the widget tree) and schedules its deletion.
void clearColumn(QVBoxLayout *column);
QStringList columnNames(const QVBoxLayout *column);
} // namespace panelkit
