#pragma once
// Pieces shared by the signed-out screens: their fixed dark colours, plain-text labels, the
// centred column on the kit's backdrop (scrolling when the window is short), the hairline, the
// kit-look check box, a sentence that is one link, and the Google mark.
#include <QCheckBox>
#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QWidget>

#include "ui/controls/PlainButton.h"

class LuxCard;
class QScrollArea;
class QTextDocument;
class QVBoxLayout;

namespace signin {

// The fixed colours of the signed-out screens.
QColor primaryText();    // white at 96 % brightness
QColor secondaryText();  // white at 55 %
QColor tertiaryText();   // white at 32 %
QColor errorText();      // sRGB 0.98, 0.45, 0.52
QColor successText();    // sRGB 0.2, 0.83, 0.6
QColor hairlineColor();  // white at 8 %

// A label that never reads its text as markup. `tracking` in points.
QLabel *plainLabel(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent = nullptr,
                   qreal tracking = 0);
// A wrapping plain-text label (error messages and other outside text).
QLabel *wrappingLabel(const QString &text, qreal size, const QColor &color, Qt::Alignment alignment,
                      QWidget *parent = nullptr);

// The page of a scroll area that sizes it by height-for-width: its minimum height is the height
// its layout needs at its width, not the sum of its wrapping labels' heights at their own
// preferred (narrower) widths, which would leave the page taller than its content with blank
// bands between its parts.
class ScrollPage : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override;
};

// A 1-point line in the hairline colour.
QWidget *hairline(QWidget *parent = nullptr);

// Adds `widget` to `layout` with `above` points of space before it.
void addSpaced(QVBoxLayout *layout, QWidget *widget, int above, Qt::Alignment alignment = {});

// The ground of a signed-out screen: the kit's backdrop filling the window and, above it, a
// column of fixed width centred in the window (scrolling when the window is too short). The
// screen fills `column()`; the column comes in with the kit's entrance.
class SignInPage : public QWidget {
    Q_OBJECT
public:
    // `card`: the column sits in the kit's card.
    SignInPage(int columnWidth, bool card, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    QWidget *columnWidget() const { return m_columnWidget; }
    // The kit's card around the column (null without one).
    LuxCard *card() const { return m_card; }

private:
    QVBoxLayout *m_column = nullptr;
    QWidget *m_columnWidget = nullptr;
    LuxCard *m_card = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// A check box drawn in the kit's dark look (a rounded square, white when ticked); its label is
// not drawn, only carried as the accessible name.
class LuxCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit LuxCheckBox(const QString &accessibleLabel, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(18, 18); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// A sentence of our own fixed rich text, wrapped at a fixed width (the column's), that is one
// click target (a link, or a toggle when the owner says so).
class LinkText : public PlainButton {
    Q_OBJECT
public:
    LinkText(const QString &html, const QString &accessibleName, Qt::Alignment alignment, int textWidth,
             QWidget *parent = nullptr);
    ~LinkText() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The width the sentence wraps at.
    void setTextWidth(int width);
    int textWidth() const { return m_textWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTextDocument *m_doc;
    int m_textWidth;
};

// The "GoogleMark" image: a four-colour G.
QIcon googleMarkIcon();

} // namespace signin
