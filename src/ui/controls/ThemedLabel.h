#pragma once
// A plain-text label in an appFont whose colour is a theme colour (optionally at an opacity);
// it re-colours itself whenever the theme changes. Outside text is never read as markup.
#include "ui/Theme.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMargins>

#include <functional>
#include <utility>

class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;

    ThemedLabel(const QString &text, const QFont &font, Theme::Role role, qreal opacity = 1.0, QWidget *parent = nullptr);
    ThemedLabel(const QString &text, const QFont &font, ColorFn color, QWidget *parent = nullptr);

    void setColorRole(Theme::Role role, qreal opacity = 1.0);
    void setColorFunction(ColorFn color);
    // The text colour: an accent colour is read as its text variant (`Theme::textFor`).
    QColor currentColor() const { return m_color ? Theme::textFor(m_color()) : QColor(); }
    // One line cut with an ellipsis to the label's width (text() keeps the whole text); the
    // label then asks for no more width than the ellipsis.
    void setElided(Qt::TextElideMode mode = Qt::ElideRight);
    bool isElided() const { return m_elide != Qt::ElideNone; }
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // A style sheet set again on the label or on a widget around it polishes the label anew, which
    // puts back the palette of its previous polish (the colour of the appearance it had then): the
    // colour is applied again after every polish.
    void changeEvent(QEvent *event) override;

private:
    void applyColor();
    ColorFn m_color;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    // What a wrapped label's height for a width depends on, and the last few answers under it.
    struct HeightInputs {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0, indent = 0, frame = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::PlainText;
        bool operator==(const HeightInputs &) const = default;
    };
    mutable HeightInputs m_heightInputs;
    mutable QList<std::pair<int, int>> m_heights;  // (width, height)
};
