/*
 * Small widgets for the research screen: a spinner, a sideways-scrolling row of chips and a dialog
 * that asks for a list name. The spinner is driven by its own timer, tied to being shown. The chip
 * strip compares the width of its content with the viewport both to show the fade at its right
 * edge and to decide whether it takes the wheel. In the dialog, name() is the one test for whether
 * saving is possible.
 */
#include "keywords/research/ResearchWidgets.h"

#include "keywords/research/KeywordResearchDeps.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---- spinner ----------------------------------------------------------------------------------

SmallSpinner::SmallSpinner(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(12, 12);
    m_timer->setInterval(60);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 60 ms each make a full turn in about 720 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    setAccessibleName(QStringLiteral("Loading"));
}

void SmallSpinner::showEvent(QShowEvent *)
{
    m_timer->start();
}

void SmallSpinner::hideEvent(QHideEvent *)
{
    // A hidden spinner needs no repaints, so its timer runs only between show and hide.
    m_timer->stop();
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the 1.6-wide stroke, half of which lies outside the path, within the widget.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(Theme::opacity(Theme::textSecondary(), 0.25), 1.6));
    p.drawEllipse(r);
    p.setPen(QPen(Theme::textSecondary(), 1.6, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes sixteenths of a degree and counts counter-clockwise, so the negated angle
    // makes the 100-degree arc turn clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

// ---- divider ----------------------------------------------------------------------------------

// ---- chip strip -------------------------------------------------------------------------------

namespace {
class TrailingFade : public QWidget {
public:
    // The fade lies over the last chips, so it must let clicks through to them.
    explicit TrailingFade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        QColor c = Theme::pageBackground();
        // Both stops use the page colour and differ only in alpha, so chips seem to dissolve into
        // the page.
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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its natural width instead of being fitted to the viewport, which is what
    // lets it overflow and scroll.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 16, 0);  // trailing content margin
    layout->setSpacing(6);
    for (QWidget *chip : chips)
        layout->addWidget(chip, 0, Qt::AlignVCenter);
    // The scroll area will not size the content itself, so it is sized here once all chips are in
    // the layout.
    m_content->adjustSize();
    setWidget(m_content);
    setFixedHeight(m_content->sizeHint().height());
    // The fade belongs to the scroll area, not to the content, so it stays at the right edge while
    // the chips move beneath it.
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
    // A minimum width of 0 lets a layout squeeze the strip below the width of its chips; the rest
    // is reached by scrolling.
    return {0, m_content->sizeHint().height()};
}

void FadingChipStrip::paintEvent(QPaintEvent *event)
{
    if (auto *fade = findChild<QWidget *>(QStringLiteral("fade"))) {
        const QRect want(width() - 24, 0, 24, height());
        // Geometry is set only when it differs, so an ordinary repaint does not cause another
        // layout change.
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
        event->ignore();
        return;
    }
    // The vertical delta wins and the horizontal one is used when it is zero. A usual wheel notch
    // of 120 moves the chips 60 pixels, and the scroll bar clamps the value at both ends.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
    event->accept();
}

// ---- save-as-list alert -----------------------------------------------------------------------

SaveListDialog::SaveListDialog(const QString &message, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Save as keyword list"));
    setModal(true);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto *title = new ThemedLabel(QStringLiteral("Save as keyword list"), appFont(14, 600), Theme::Role::textPrimary);
    layout->addWidget(title);
    auto *text = new ThemedLabel(message, appFont(12, 400), Theme::Role::textSecondary);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("List name"));
    m_field->setAccessibleName(QStringLiteral("List name"));
    m_field->setFont(appFont(13, 400));
    m_field->setMinimumHeight(30);
    layout->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    m_save = new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small);
    m_save->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        // The name is tested again here, so the dialog is not accepted through this button with an
        // empty name.
        if (!name().isEmpty())
            accept();
    });
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_save->setEnabled(!name().isEmpty()); });
    // Return goes through the button, and click() does nothing while it is disabled, so an empty
    // name cannot be submitted that way.
    connect(m_field, &QLineEdit::returnPressed, m_save, &QAbstractButton::click);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::cardBackground());
    setPalette(pal);
    setAutoFillBackground(true);
}

QString SaveListDialog::name() const
{
    // Trimming makes a name of spaces count as empty and keeps stray spaces out of the saved name.
    return m_field->text().trimmed();
}
