#pragma once
// One search result of the reverse lookup screen: the app's icon (32, corner 7), its name and
// seller, then its installs and rating and a chevron; the whole row is one plain button. Texts
// from the store are plain text.
#include "ui/CompetitorApp.h"
#include "ui/controls/PlainButton.h"

class AppIconView;

class ReverseResultRow : public PlainButton {
    Q_OBJECT
public:
    explicit ReverseResultRow(const CompetitorApp &app, QWidget *parent = nullptr);
    AppIconView *icon() const { return m_icon; }
    // "4.6" of a rating.
    static QString ratingText(double rating);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIconView *m_icon;
};
