#pragma once
// The scrolling page of the analytics home and frame: a vertical scroll area filling its owner,
// holding one column at most `maxWidth` wide, centred, with 24 points of padding; while the page
// does not scroll, the hidden scroll bar's width is kept at its right too, so the column stands
// still between pages that scroll and pages that do not.
class QScrollArea;
class QVBoxLayout;
class QWidget;

struct AnalyticsScrollPage {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;  // the column's, with `spacing` between items
};

AnalyticsScrollPage makeAnalyticsScrollPage(QWidget *owner, int maxWidth, int spacing);
