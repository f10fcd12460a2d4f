#pragma once
// The small indeterminate busy indicator as a widget: the kit's twelve spokes in a theme colour,
// turning on the shared spinner clock while the widget is shown.
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QWidget>

#include <functional>

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    BusyIndicator(int size, Theme::Role role, QWidget *parent = nullptr);
    // A fixed tint instead of a theme role (the dark screens that ignore the appearance).
    BusyIndicator(int size, std::function<QColor()> tint, QWidget *parent = nullptr);
    bool isSpinning() const { return m_spinner.isActive(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Theme::Role m_role = Theme::Role::textSecondary;
    std::function<QColor()> m_tint;
    kit::SpinnerListener m_spinner{this};
};
