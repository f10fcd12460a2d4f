#pragma once
// A label of our own rich text whose links are stops of the keyboard's path: Tab into it lights
// its first link at once (Shift+Tab its last), so the stop always shows where the keyboard is
// (the toolkit's label would wait for a second Tab), and Return opens the lit link.
#include <QLabel>

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent *event) override;
};
