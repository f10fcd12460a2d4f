#pragma once
// The scrolling page of the analytics home and frame: a vertical scroll area filling its owner,
// holding the kit's page column (kit::makePageColumn): at most `maxWidth` wide inside its 24 points
// of padding, centred beside the scroll bar whether the bar shows or not.
class QScrollArea;
class QVBoxLayout;
class QWidget;

struct AnalyticsScrollPage {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;  // the column's, with `spacing` between items
};

AnalyticsScrollPage makeAnalyticsScrollPage(QWidget *owner, int maxWidth, int spacing);
