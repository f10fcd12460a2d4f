/*
 * Builds the widgets that stand in for a report and the switcher that decides which of them shows.
 * AnalyticsReportContent holds a placeholder, a problem and a stale line from the start, and
 * creates the real content only once the report has a value. Each change signal of the report
 * leads to refresh, which reads the report's state afresh, sets visibility and starts or reverses
 * the fade. Presses of either "Try again" button travel upwards as retry signals; nothing here
 * reloads by itself. The skeletons are static shapes whose colours are read from the theme while
 * painting.
 */
#include "analytics/data/AnalyticsReportViews.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {
// The rectangle is inset by half a point on each side so the 1-wide outline lies fully inside the
// widget: at width 100 it runs from 0.5 to 99.5. Without the inset the outer half of the line
// would be clipped.
void paintCard(QWidget *w, qreal radius = 12)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Theme::cardBackground());
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A filled rounded block of a placeholder.
class Block final : public QWidget {
public:
    Block(int height, qreal radius, qreal opacity, QWidget *parent = nullptr) : QWidget(parent), m_radius(radius), m_opacity(opacity)
    {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The colour is read at paint time, so a theme change needs only a repaint.
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = Theme::subtleFill();
        // Scales the theme colour's own alpha instead of replacing it: a fill with alpha 0.5 and
        // an opacity of 0.6 is drawn at 0.3.
        c.setAlphaF(c.alphaF() * m_opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    qreal m_radius;
    qreal m_opacity;
};

class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintCard(this); }
};

// Stacks one skeleton bar per (width, height) pair, top to bottom. The result has no parent, so
// the caller has to add it to a layout or give it one, or it leaks.
QWidget *bars(std::initializer_list<std::pair<int, int>> sizes, int spacing, Qt::Alignment align)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    for (auto [width, height] : sizes)
        col->addWidget(new SkeletonBar(width, height), 0, align);
    return w;
}
} // namespace

// ---- stale line and problem ----

AnalyticsStaleLine::AnalyticsStaleLine(const QString &message, bool offline, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *label = new QWidget;
    auto *labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    // Icon and text start empty; the setMessage call at the end of the constructor fills both, so
    // the rules for them stand in one place.
    m_icon = new SymbolView(QString(), 12, Theme::Role::warningAmber);
    m_text = new ThemedLabel(QString(), appFont(12), Theme::Role::warningAmber);
    m_text->setWordWrap(true);
    labelRow->addWidget(m_icon, 0, Qt::AlignVCenter);
    labelRow->addWidget(m_text, 1);
    // The label takes all the spare width and wraps inside it, while the button keeps its size and
    // stays level with the first line of a long message.
    row->addWidget(label, 1);
    row->addSpacing(8);
    auto *button = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    row->addWidget(button, 0, Qt::AlignTop);
    connect(button, &QAbstractButton::clicked, this, &AnalyticsStaleLine::retry);
    setMessage(message, offline);
}

// Replaces text, icon and accessible name together, so a screen reader hears the same message that
// is drawn. The offline flag affects the icon alone.
void AnalyticsStaleLine::setMessage(const QString &message, bool offline)
{
    m_icon->setName(offline ? QStringLiteral("wifi.slash") : QStringLiteral("exclamationmark.triangle"));
    m_text->setText(message);
    setAccessibleName(message);
}

QString AnalyticsStaleLine::message() const
{
    return m_text->text();
}

QString AnalyticsStaleLine::symbolName() const
{
    return m_icon->name();
}

AnalyticsProblem::AnalyticsProblem(const QString &message, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    // The 48 points above and below keep the message clear of its surroundings, as it takes the
    // place of a whole report.
    col->setContentsMargins(0, 48, 0, 48);
    col->setSpacing(10);
    m_text = new ThemedLabel(message, appFont(13), Theme::Role::textSecondary);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_text);
    auto *button = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
    col->addWidget(button, 0, Qt::AlignHCenter);
    connect(button, &QAbstractButton::clicked, this, &AnalyticsProblem::retry);
}

void AnalyticsProblem::setMessage(const QString &message)
{
    m_text->setText(message);
}

QString AnalyticsProblem::message() const
{
    return m_text->text();
}

// ---- placeholders ----

AnalyticsReportSkeleton::AnalyticsReportSkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    auto *tiles = new Card;
    auto *row = new QHBoxLayout(tiles);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    // Equal stretch factors give the four tiles the same share of the card's width, whatever the
    // width of their bars.
    for (int i = 0; i < 4; ++i)
        row->addWidget(bars({{90, 10}, {70, 24}}, 10, Qt::AlignLeft), 1);
    col->addWidget(tiles);
    col->addWidget(new Block(240, 12, 0.6));
}

AnalyticsFlowSkeleton::AnalyticsFlowSkeleton(int columns, bool framed, QWidget *parent) : QWidget(parent), m_framed(framed)
{
    setAccessibleName(QStringLiteral("Loading"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(16);
    col->addWidget(new SkeletonBar(128, 14), 0, Qt::AlignLeft);
    auto *rowWidget = new QWidget;
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // A negative column count is treated as zero, which leaves the title bar and the chart block
    // with an empty row between them.
    for (int i = 0; i < std::max(0, columns); ++i)
        row->addWidget(bars({{48, 10}, {56, 22}, {40, 10}}, 8, Qt::AlignHCenter), 1);
    col->addWidget(rowWidget);
    col->addWidget(new Block(192, 6, 1.0));
    // The frame is painted by this widget itself, so it has to listen for theme changes; the block
    // below does its own listening.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AnalyticsFlowSkeleton::paintEvent(QPaintEvent *)
{
    if (m_framed)
        paintCard(this);
}

AnalyticsPanelsSkeleton::AnalyticsPanelsSkeleton(int count, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    for (int i = 0; i < std::max(0, count); ++i) {
        auto *panel = bars({{96, 10}, {80, 28}, {112, 10}}, 10, Qt::AlignLeft);
        // The helper returns its column with zero margins; here the column is a panel, so its
        // layout gets the inner padding afterwards.
        panel->layout()->setContentsMargins(20, 16, 20, 16);
        // The panels become children before there is a grid. They get their cells in arrange,
        // which is also what moves them later.
        panel->setParent(this);
        m_panels.append(panel);
    }
    new QGridLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // The one-point gap between cells is where paintEvent draws the dividers; another spacing
    // would put the lines over a panel or off centre.
    static_cast<QGridLayout *>(layout())->setSpacing(1);
    arrange();
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Four panels give 2 columns at width 959 and 4 at 960; three panels give 3 at any width. With no
// panels the result is 1, so arrange never divides by zero.
int AnalyticsPanelsSkeleton::columnsFor(int width) const
{
    const int n = int(m_panels.size());
    return n == 4 && width < 960 ? 2 : std::max(1, n);
}

void AnalyticsPanelsSkeleton::arrange()
{
    const int columns = columnsFor(width());
    // The stored count starts at 0 and columnsFor returns at least 1, so the first call always
    // lays out. Later resizes do work only when the count changes.
    if (columns == m_columns)
        return;
    m_columns = columns;
    auto *grid = static_cast<QGridLayout *>(layout());
    // All panels leave the grid before any is placed again, so none keeps a cell of the former
    // arrangement. On the first call this does nothing.
    for (QWidget *p : m_panels)
        grid->removeWidget(p);
    // Fills row by row: with 2 columns panel 3 goes to row 1, column 1; with 4 columns it goes to
    // row 0, column 3.
    for (int i = 0; i < m_panels.size(); ++i)
        grid->addWidget(m_panels[i], i / columns, i % columns);
}

void AnalyticsPanelsSkeleton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void AnalyticsPanelsSkeleton::paintEvent(QPaintEvent *)
{
    paintCard(this);
    // Dividers between the panels.
    QPainter p(this);
    p.setPen(QPen(Theme::hairline(), 1));
    for (QWidget *panel : m_panels) {
        // QRect's right() is the last pixel inside, so right() + 1 falls in the gap: a panel
        // covering x 0 to 99 gets its line at 100, and its neighbour starts at 101.
        const QRect g = panel->geometry();
        // Panels that reach the widget's right edge get no line there, since the card's outline
        // already closes that side. The bottom edge is handled the same way below.
        if (g.right() < width() - 2)
            p.drawLine(g.right() + 1, g.top() + 1, g.right() + 1, g.bottom() - 1);
        if (g.bottom() < height() - 2)
            p.drawLine(g.left() + 1, g.bottom() + 1, g.right() - 1, g.bottom() + 1);
    }
}

// ---- the report's content ----

AnalyticsReportContent::AnalyticsReportContent(AnalyticsReportBase *report, std::function<QWidget *()> makePlaceholder,
                                               std::function<QWidget *()> makeContent, QWidget *parent)
    : QWidget(parent), m_report(report), m_makeContent(std::move(makeContent))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // Without a factory the general report skeleton is used.
    m_placeholder = makePlaceholder ? makePlaceholder() : new AnalyticsReportSkeleton;
    m_problem = new AnalyticsProblem(QString());
    m_stale = new AnalyticsStaleLine(QString(), false);
    col->addWidget(m_placeholder);
    col->addWidget(m_problem);
    col->addWidget(m_stale);
    // The layout now holds placeholder, problem, stale line and stretch at indexes 0 to 3. The
    // insertion at index 3 in refresh relies on this order: it puts the content under the stale
    // line and pushes the stretch behind it.
    col->addStretch(1);
    connect(m_problem, &AnalyticsProblem::retry, this, &AnalyticsReportContent::retry);
    connect(m_stale, &AnalyticsStaleLine::retry, this, &AnalyticsReportContent::retry);
    if (m_report)
        connect(m_report, &AnalyticsReportBase::changed, this, &AnalyticsReportContent::refresh);
    // The report may already have a value or a failure, so its state is read once without waiting
    // for a signal.
    refresh();
}

// Gives the opacity the content is heading for, not the value in the middle of a fade.
qreal AnalyticsReportContent::contentOpacity() const
{
    return m_dimmed ? 0.6 : 1.0;
}

// Derives everything from the report's present state, so it can run any number of times and in any
// order of changes. A report that has been destroyed leaves the view as it was.
void AnalyticsReportContent::refresh()
{
    if (!m_report)
        return;
    const AnalyticsReportBase &r = *m_report;
    if (r.hasValue()) {
        if (!m_content) {
            m_content = m_makeContent ? m_makeContent() : new QWidget;
            static_cast<QVBoxLayout *>(layout())->insertWidget(3, m_content);
            // The dim is on only while the content is dimmed or fading: an effect that is on
            // draws the content through a picture of its own, and a part of it with an effect of
            // its own (a saved view's chart dimmed while it refreshes) can't be drawn inside one.
            m_dim = new QGraphicsOpacityEffect(m_content);
            // Full opacity is the starting point of the first fade, which reads its start value
            // from the effect.
            m_dim->setOpacity(1.0);
            m_dim->setEnabled(false);
            m_content->setGraphicsEffect(m_dim);
            m_fade = new QPropertyAnimation(m_dim, "opacity", this);
            m_fade->setDuration(150);
            m_fade->setEasingCurve(QEasingCurve::OutCubic);
            // Stopping a fade halfway does not emit finished, so this runs only when an end value
            // was reached. After a fade to 1.0 the effect goes off; after one to 0.6 it must stay
            // on to keep the content dim.
            connect(m_fade, &QPropertyAnimation::finished, this, [this] {
                if (!m_dimmed)
                    m_dim->setEnabled(false);
            });
        }
        m_showing = Showing::content;
        const std::optional<QString> stale = r.staleText();
        m_stale->setVisible(stale.has_value());
        if (stale)
            m_stale->setMessage(*stale, r.failure() && r.failure()->kind() == AnalyticsFailure::Kind::offline);
        const bool dim = r.isRefreshing() || r.isStale();
        // Change signals that leave the dim state alone must not restart a running fade.
        if (dim != m_dimmed) {
            m_dimmed = dim;
            m_fade->stop();
            m_dim->setEnabled(true);
            // Starts from the opacity on screen, so a reversal doesn't jump: a dim interrupted at
            // 0.8 goes from 0.8 back to 1.0.
            m_fade->setStartValue(m_dim->opacity());
            m_fade->setEndValue(dim ? 0.6 : 1.0);
            m_fade->start();
        }
    } else {
        const std::optional<QString> problem = r.problemText();
        // A retry after a failure shows the placeholder while it loads, even if the old problem
        // text is still there.
        m_showing = problem && !r.isLoading() ? Showing::problem : Showing::placeholder;
        if (problem)
            m_problem->setMessage(*problem);
        m_stale->hide();
    }
    m_placeholder->setVisible(m_showing == Showing::placeholder);
    m_problem->setVisible(m_showing == Showing::problem);
    // Content once made is hidden, not deleted, when the report loses its value, and shown again
    // with the next one.
    if (m_content)
        m_content->setVisible(m_showing == Showing::content);
}

#include "moc_AnalyticsReportViews.cpp"
