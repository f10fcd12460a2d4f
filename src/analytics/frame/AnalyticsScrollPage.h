#pragma once
// The scrolling page of the analytics home and frame: a vertical scroll area filling its owner,
// holding one column at most `maxWidth` wide, centred, with 24 points of padding.
class QScrollArea;
class QVBoxLayout;
class QWidget;

struct AnalyticsScrollPage {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;  // the column's, with `spacing` between items
};

AnalyticsScrollPage makeAnalyticsScrollPage(QWidget *owner, int maxWidth, int spacing);
