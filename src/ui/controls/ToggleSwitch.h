#pragma once
// A small on/off switch (Settings' e-mail choices, App Store Connect's automatic import), drawn in the theme's colours. It is a check box
// to assistive technology, named by the row it belongs to (its visible label is the row's title).
#include <QCheckBox>

class ToggleSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString &accessibleName, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    // Disabled or hidden while it holds the focus, it keeps it or leaves it held for itself.
    bool focusNextPrevChild(bool next) override;
};
