/*
 * Lays chips out in a single row that scrolls sideways without visible scroll bars, with a fade
 * over the right edge when the row is wider than the strip. The content keeps its natural size,
 * and comparing its width with the viewport's decides both whether the fade shows and whether the
 * wheel is handled here.
 */
#include "ui/controls/FadingChipStrip.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
class TrailingFade : public QWidget {
public:
    // Lets clicks pass through to the chips lying under the fade.
    explicit TrailingFade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        QColor c = Theme::pageBackground();
        // Both stops use the page colour and differ only in alpha, so the chips melt into the
        // page.
        c.setAlphaF(0);
        g.setColorAt(0, c);
        c.setAlphaF(1);
        g.setColorAt(1, c);
        p.fillRect(rect(), g);
    }
};
} // namespace

FadingChipStrip::FadingChipStrip(QList<QWidget *> chips, QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // The chips are the stops; the strip that holds them is none (it scrolls to a focused chip).
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content must keep its own width; stretched or squeezed to the viewport, it would not
    // give the overflow tests a true answer.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 16, 0);  // trailing content margin
    layout->setSpacing(6);
    for (QWidget *chip : chips)
        layout->addWidget(chip, 0, Qt::AlignVCenter);
    m_content->adjustSize();
    setWidget(m_content);
    setFixedHeight(m_content->sizeHint().height());
    // A child of the strip rather than of the scrolled content, so it stays at the edge while the
    // chips move.
    auto *fade = new TrailingFade(this);
    fade->setObjectName(QStringLiteral("fade"));
    fade->raise();
}

QSize FadingChipStrip::sizeHint() const
{
    return {m_content->sizeHint().width(), m_content->sizeHint().height()};
}

QSize FadingChipStrip::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout make the strip narrower than its chips, which is when
    // scrolling starts.
    return {0, m_content->sizeHint().height()};
}

void FadingChipStrip::paintEvent(QPaintEvent *event)
{
    if (auto *fade = findChild<QWidget *>(QStringLiteral("fade"))) {
        // In a strip 300 wide the fade covers x from 276 to 300. The geometry is set only when it
        // differs, so ordinary repaints don't cause further ones.
        const QRect want(width() - 24, 0, 24, height());
        if (fade->geometry() != want)
            fade->setGeometry(want);
        fade->setVisible(m_content->width() > viewport()->width());
    }
    QScrollArea::paintEvent(event);
}

void FadingChipStrip::wheelEvent(QWheelEvent *event)
{
    // A vertical wheel scrolls the chips sideways when they overflow, else the page.
    if (m_content->width() <= viewport()->width()) {
        // An ignored wheel event travels on to the parent widget.
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // One usual wheel notch of 120 moves the row by 60 pixels; turning down gives a negative delta
    // and so moves right. The scroll bar is hidden but still clamps the value to its range.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
    event->accept();
}

#include "moc_FadingChipStrip.cpp"
