#pragma once
// Headline numbers: `StatTile` (a labelled figure with its change or a note), `DeltaText`
// (a change in percent as a coloured arrow and percentage) and `StatStrip` (tiles side by side).
#include "ui/controls/ThemedLabel.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;

class DeltaText : public ThemedLabel {
    Q_OBJECT
public:
    // `value` is a change in percent (12.5 means 12.5 %); `goodWhenPositive` says whether a rise is good.
    DeltaText(double value, bool goodWhenPositive, QWidget *parent = nullptr);
    void setValue(double value, bool goodWhenPositive);
    double value() const { return m_value; }
    // Whether the text shows a fraction ("5.5%"), and at least one fraction digit ("3.0%") so that
    // deltas side by side read at one precision; StatStrip sets it for its tiles.
    bool showsFraction() const;
    void setMinimumFractionDigits(int digits);

private:
    void present();
    double m_value = 0;
    bool m_goodWhenPositive = true;
    int m_minimumFractionDigits = 0;
};

class StatTile : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString label;
        QString value;  // already formatted
        std::optional<double> delta;
        bool goodWhenPositive = true;
        bool emphasize = false;
        std::optional<QString> note;
    };
    explicit StatTile(Config config, QWidget *parent = nullptr);

    ThemedLabel *labelLabel() const { return m_label; }
    ThemedLabel *valueLabel() const { return m_value; }
    DeltaText *deltaText() const { return m_delta; }     // null unless a delta is given
    ThemedLabel *noteLabel() const { return m_note; }    // null unless a note is shown

private:
    ThemedLabel *m_label;
    ThemedLabel *m_value;
    DeltaText *m_delta = nullptr;
    ThemedLabel *m_note = nullptr;
};

class StatStrip : public QWidget {
    Q_OBJECT
public:
    explicit StatStrip(QWidget *parent = nullptr);
    // Children are aligned at the top with no spacing; dividers, when wanted, are children too.
    // The deltas of the tiles read at one precision: one fraction digit when any of them shows one.
    void addWidget(QWidget *widget, int stretch = 1);
    QHBoxLayout *rowLayout() const { return m_row; }

private:
    void alignDeltas();
    QHBoxLayout *m_row;
};
