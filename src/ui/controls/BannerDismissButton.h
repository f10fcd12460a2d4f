#pragma once
// The small "xmark" close button at the end of the main window's banners.
#include "ui/controls/PlainButton.h"

class BannerDismissButton : public PlainButton {
    Q_OBJECT
public:
    // `help` is the tooltip; the accessible name is "Dismiss".
    BannerDismissButton(const QString &help, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
