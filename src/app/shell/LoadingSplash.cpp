/*
 * Stacks a backdrop behind a centred column of brand mark, name and spinner, with the column
 * wrapped in an entrance widget. The column is placed by a layout, while the backdrop stays
 * outside it and follows the splash's size through resizeEvent().
 */
#include "app/shell/LoadingSplash.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/lux/LuxFrame.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The small indeterminate busy indicator, white at 55 %.
class SplashSpinner : public QWidget {
public:
    explicit SplashSpinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(18, 18);
        setAccessibleName(QStringLiteral("Loading"));
    }

protected:
    // The listener is active only while the spinner is visible, so a hidden splash asks for no
    // animation.
    void showEvent(QShowEvent *) override { m_spinner.setActive(true); }
    void hideEvent(QHideEvent *) override { m_spinner.setActive(false); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The alpha is 255 * 0.55 = 140.25, cut to 140. The phase comes from a shared clock, so
        // the widget keeps no animation state.
        kit::paintSpinner(p, QRectF(rect()), QColor(255, 255, 255, int(255 * 0.55)), kit::SpinnerClock::shared().phase());
    }

private:
    kit::SpinnerListener m_spinner{this};
};
} // namespace

LoadingSplash::LoadingSplash(QWidget *parent) : QWidget(parent), m_backdrop(new LuxBackdrop(this))
{
    setObjectName(QStringLiteral("loadingSplash"));
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(18);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new LuxBrandMark(56, true, content), 0, Qt::AlignHCenter);
    auto *name = new QLabel(QStringLiteral("Quenmoor"), content);
    name->setTextFormat(Qt::PlainText);
    name->setFont(kit::trackedFont(16, 600, -0.2));
    QPalette pal = name->palette();
    // A fixed colour, not one from the theme, so the name stays readable on the dark backdrop in a
    // light theme too.
    pal.setColor(QPalette::WindowText, QColor::fromRgbF(0.96, 0.96, 0.96));
    name->setPalette(pal);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(new SplashSpinner(content), 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new LuxEntrance(content, 0, this), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Keeps the backdrop beneath its siblings whatever order they are made in.
    m_backdrop->lower();
}

void LoadingSplash::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the backdrop, so without this line it would keep its old size.
    m_backdrop->setGeometry(rect());
}

#include "moc_LoadingSplash.cpp"
