#pragma once
// What the lists screen and a list's screen share: plain-text labels, the scrolling page with one
// centred column, its background, and the error line that shows the store's last failure.
#include "ui/Theme.h"
#include "ui/controls/ThemedLabel.h"

class QScrollArea;
class QVBoxLayout;

namespace listscreen {

ThemedLabel *plainLabel(const QString &text, const QFont &font, Theme::Role role, QWidget *parent = nullptr);

struct Page {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;       // at most the column width, centred beside the scroll bar
    QVBoxLayout *layout = nullptr;   // the column's, with the screen's margins and spacing
};
// A frameless, vertically scrolling page holding one column.
Page makePage(QWidget *parent, int columnWidth);

// The red, wrapping line under a screen's header; hidden while it has nothing to say.
ThemedLabel *makeErrorLine(QWidget *parent);
void showError(ThemedLabel *line, const std::optional<QString> &message);

} // namespace listscreen
