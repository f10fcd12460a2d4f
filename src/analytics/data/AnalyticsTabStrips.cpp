/*
 * Draws the two rows of analytics navigation and keeps them in step with the app store. A press
 * only asks the store to open a page; the look of the tabs is set in refresh, which runs on the
 * store's change signal and reads the page that is open. The upper strip has a fixed set of
 * buttons and scrolls the open one to the middle, while the sub strip rebuilds its links from the
 * tab and the saved funnels. Both strips size their inner widget by hand, so adjustSize has to
 * follow anything that changes a button's width.
 */
#include "analytics/data/AnalyticsTabStrips.h"

#include "platform/MotionPreference.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/PageTabButton.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

// One tab of the strip.
class AnalyticsTabButton final : public PageTabButton {
public:
    AnalyticsTabButton(AnalyticsTab tab, QWidget *parent) : PageTabButton(analyticsTabTitle(tab), parent), m_tab(tab)
    {
        // A tab with an icon draws no title, so the tooltip supplies it. A tab that draws its
        // title gets none.
        setToolTip(analyticsTabIconName(tab) ? analyticsTabTitle(tab) : QString());
        setFixedHeight(28);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    AnalyticsTab tab() const { return m_tab; }
    bool isOpen() const { return isSelected(); }
    // Runs for every button on each store change, so it acts only on a real change. The open tab
    // has the heavier font, which alters its width.
    void setOpen(bool open)
    {
        if (open != isSelected()) {
            setFont(appFont(13, open ? 500 : 400));
            setSelected(open);
        }
    }
    QSize sizeHint() const override
    {
        if (analyticsTabIconName(m_tab))
            return {7 + 18 + 7, 28};
        // Measured with the same font weight as paintEvent uses. A title 41.3 wide is rounded up
        // to 42 and becomes 66 with 12 points on each side; rounding down could clip the last
        // letter.
        return {12 + int(std::ceil(QFontMetricsF(appFont(13, isOpen() ? 500 : 400)).horizontalAdvance(analyticsTabTitle(m_tab)))) + 12, 28};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isOpen()) {
            QColor shadow(0, 0, 0);
            shadow.setAlphaF(0.08);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            // The shadow lies half a point lower than the card drawn over it, so only a thin edge
            // shows at the bottom.
            p.drawRoundedRect(r.translated(0, 0.5), 7, 7);
            p.setBrush(Theme::cardBackground());
            p.drawRoundedRect(r, 7, 7);
        }
        const QColor ink = isOpen() || isHovering() ? Theme::textPrimary() : Theme::textSecondary();
        if (const auto icon = analyticsTabIconName(m_tab)) {
            // Centres the 14-point icon: in the 32 by 28 button its corner is at (9, 7). The
            // pixmap is asked for at the screen's pixel ratio to stay sharp.
            p.drawPixmap(QRect((width() - 14) / 2, (height() - 14) / 2, 14, 14), symbolPixmap(*icon, ink, 14, devicePixelRatioF()));
        } else {
            p.setPen(ink);
            p.setFont(appFont(13, isOpen() ? 500 : 400));
            p.drawText(rect(), Qt::AlignCenter, analyticsTabTitle(m_tab));
        }
        paintFocusRing(p, r, 7);
    }

private:
    AnalyticsTab m_tab;
};

// One tab of the sub strip: a page tab, as the tabs above it are (a screen reader hears the
// strip's pages as tabs, the one that shows selected).
class AnalyticsSubStripLink final : public PageTabButton {
public:
    // The base class is initialised first, so it reads the label before the entry is moved into
    // the member.
    AnalyticsSubStripLink(AnalyticsSubStrip::Entry entry, QWidget *parent) : PageTabButton(entry.label, parent), m_entry(std::move(entry))
    {
        setFixedHeight(32);
        setProperty("qmElides", true);  // a long funnel name is cut at 180 points
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    const AnalyticsSubStrip::Entry &entry() const { return m_entry; }
    // The tab of the page that shows: selected, drawn in the strong ink and underlined.
    void setCurrent(bool current) { setSelected(current); }
    bool isCurrent() const { return isSelected(); }
    QSize sizeHint() const override
    {
        // The cap covers the text alone: a name 200 wide counts as 180, and an icon with its gap
        // adds 15 to that. The extra point leaves room against eliding a name that just fits.
        const int text = std::min(180, int(std::ceil(QFontMetricsF(appFont(13, isCurrent() ? 500 : 400)).horizontalAdvance(m_entry.label))) + 1);
        return {(m_entry.systemImage ? 11 + 4 : 0) + text, 32};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isCurrent() || isHovering() ? Theme::textPrimary() : Theme::textSecondary();
        int x = 0;
        if (m_entry.systemImage) {
            p.drawPixmap(QRect(0, (height() - 11) / 2, 11, 11), symbolPixmap(*m_entry.systemImage, ink, 11, devicePixelRatioF()));
            // Matches the 11 + 4 that sizeHint reserves for icon and gap; the two have to change
            // together.
            x = 15;
        }
        const QFont f = appFont(13, isCurrent() ? 500 : 400);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(m_entry.label, Qt::ElideRight, width() - x));
        // The underline takes the lowest two points of the tab and spans the icon as well as the
        // text.
        if (isCurrent())
            p.fillRect(QRect(0, height() - 2, width(), 2), Theme::textPrimary());
        // Round the whole tab, its underline too (which runs to its corners).
        paintFocusRing(p, QRectF(rect()), 1);
    }

private:
    AnalyticsSubStrip::Entry m_entry;
};

namespace {
// A strip that scrolls its links sideways: the links are the stops of the keyboard's path, and
// the one focused scrolls into sight.
void plainScrollArea(QScrollArea *area)
{
    kit::makePageScroll(area);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area doesn't resize its inner widget, so the strips call adjustSize themselves. The
    // hidden scroll bars still keep their range and value, which is what centreOpenTab moves.
    area->setWidgetResizable(false);
    area->viewport()->setAutoFillBackground(false);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The recessed track behind the tabs.
class TabTrack final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(QRectF(rect()), 9, 9);
    }
};
} // namespace

// ---- tab strip ----

AnalyticsTabStrip::AnalyticsTabStrip(AnalyticsAppStore *store, QWidget *parent) : QScrollArea(parent), m_store(store)
{
    plainScrollArea(this);
    setAccessibleName(QStringLiteral("Analytics sections"));
    auto *track = new TabTrack;
    auto *row = new QHBoxLayout(track);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (AnalyticsTab tab : allAnalyticsTabs()) {
        auto *b = new AnalyticsTabButton(tab, track);
        // The tab is captured by value, as the loop variable is gone by the time of a press.
        connect(b, &QAbstractButton::clicked, this, [this, tab] { select(tab); });
        row->addWidget(b);
        // The list follows the order of allAnalyticsTabs, and button() uses the tab's number as an
        // index. Both orders have to agree, or the wrong tab is centred.
        m_buttons.append(b);
    }
    setWidget(track);
    connect(&Theme::shared(), &Theme::changed, track, qOverload<>(&QWidget::update));
    if (m_store)
        connect(m_store, &AnalyticsAppStore::changed, this, &AnalyticsTabStrip::refresh);
    refresh();
}

QSize AnalyticsTabStrip::sizeHint() const
{
    return widget()->sizeHint();
}

// A minimum width of 0 lets the strip become narrower than its tabs and scroll, while the full
// height is always asked for.
QSize AnalyticsTabStrip::minimumSizeHint() const
{
    return {0, widget()->sizeHint().height()};
}

// Opens the first page of the tab. The buttons are not touched here; they follow when refresh
// reads the store's page.
void AnalyticsTabStrip::select(AnalyticsTab tab)
{
    if (m_store)
        m_store->open(analyticsTabFirstPage(tab));
}

AnalyticsTabButton *AnalyticsTabStrip::button(AnalyticsTab tab) const
{
    // value() gives null for an index outside the list instead of asserting.
    return m_buttons.value(int(tab));
}

void AnalyticsTabStrip::refresh()
{
    if (!m_store)
        return;
    const AnalyticsTab open = m_store->page().tab();
    for (AnalyticsTabButton *b : m_buttons)
        b->setOpen(b->tab() == open);
    // Opening a tab changes font weights and so widths; the track has to be resized before the new
    // position is computed from its geometry.
    widget()->adjustSize();
    // Other store changes, such as a new page within the same tab, leave the scroll position where
    // the user put it.
    if (m_open != open) {
        // Keep the open tab in the middle of the visible part: at once when first shown, then
        // easing there over 0.2 s.
        const bool first = !m_open.has_value();
        m_open = open;
        centreOpenTab(!first);
    }
}

void AnalyticsTabStrip::centreOpenTab(bool animated)
{
    if (!m_open)
        return;
    QScrollBar *bar = horizontalScrollBar();
    const QRect g = button(*m_open)->geometry();
    // Puts the tab's centre at the viewport's centre as far as the range allows: a centre at 400
    // in a viewport 300 wide gives 250, while one at 40 gives -110 and is held at the minimum.
    const int to = std::clamp(g.center().x() - viewport()->width() / 2, bar->minimum(), bar->maximum());
    // An earlier ease has to end first, or it would go on writing its own values to the bar.
    if (m_scrollAnimation)
        m_scrollAnimation->stop();
    const int duration = kit::motionDuration(200);
    // Jumps when motion is unwanted, when nobody can see it or when there is no distance to cover.
    if (!animated || duration == 0 || reduceMotion() || !isVisible() || bar->value() == to) {
        bar->setValue(to);
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(duration);
    animation->setEasingCurve(kit::easeOut());
    animation->setStartValue(bar->value());
    animation->setEndValue(to);
    m_scrollAnimation = animation;
    // The animation deletes itself when it ends or is stopped.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnalyticsTabStrip::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Laid out now: the open tab goes to the middle without animation. Restoring a minimised
    // window changes nothing.
    if (!event->spontaneous()) {
        widget()->adjustSize();
        centreOpenTab(false);
    }
}

// ---- sub strip ----

QList<AnalyticsSubStrip::Entry> AnalyticsSubStrip::entries(AnalyticsTab tab, const QList<AnalyticsSavedView> &funnelViews)
{
    QList<Entry> out;
    if (tab == AnalyticsTab::events) {
        out.append({QStringLiteral("events"), QStringLiteral("Events"), std::nullopt, AnalyticsPage::events(std::nullopt)});
        out.append({QStringLiteral("paths"), QStringLiteral("Paths"), std::nullopt, AnalyticsPage::paths(std::nullopt)});
    } else if (tab == AnalyticsTab::funnels) {
        out.append({QStringLiteral("funnel"), QStringLiteral("Onboarding"), std::nullopt, AnalyticsPage::plain(AnalyticsPage::Kind::funnel)});
        out.append({QStringLiteral("compare"), QStringLiteral("Compare"), std::nullopt, AnalyticsPage::plain(AnalyticsPage::Kind::compare)});
        for (const AnalyticsSavedView &v : funnelViews)
            out.append({QStringLiteral("view-") + QString::number(v.id), v.name, std::nullopt, AnalyticsPage::customFunnel(v.id)});
        out.append({QStringLiteral("new"), QStringLiteral("New funnel"), QStringLiteral("plus"), AnalyticsPage::customFunnel(std::nullopt)});
    }
    return out;
}

// For these kinds only the kind is compared, so "Events" stays current while the page shows one
// particular event. Other entries compare the whole page, which tells one saved funnel from
// another.
bool AnalyticsSubStrip::isCurrent(const Entry &entry, const AnalyticsPage &page)
{
    using K = AnalyticsPage::Kind;
    const K kind = entry.page.kind();
    if (kind == K::events || kind == K::paths || kind == K::user)
        return page.kind() == kind;
    return entry.page == page;
}

AnalyticsSubStrip::AnalyticsSubStrip(AnalyticsAppStore *store, QWidget *parent) : QScrollArea(parent), m_store(store)
{
    plainScrollArea(this);
    auto *row = new QWidget;
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(18);
    setWidget(row);
    // This repaint is for the hairline under the strip; the links listen to the theme themselves.
    connect(&Theme::shared(), &Theme::changed, this, [this] { viewport()->update(); });
    if (m_store)
        connect(m_store, &AnalyticsAppStore::changed, this, &AnalyticsSubStrip::refresh);
    refresh();
}

QSize AnalyticsSubStrip::sizeHint() const
{
    // The 33 points are the link's 32 and one for the hairline. An empty strip asks for no space
    // at all.
    return m_entries.isEmpty() ? QSize(0, 0) : QSize(widget()->sizeHint().width(), 33);
}

QSize AnalyticsSubStrip::minimumSizeHint() const
{
    return m_entries.isEmpty() ? QSize(0, 0) : QSize(0, 33);
}

QList<QWidget *> AnalyticsSubStrip::linkWidgets() const
{
    QList<QWidget *> out;
    for (AnalyticsSubStripLink *l : m_links)
        out.append(l);
    return out;
}

// A press on the current link does nothing. With one event open, "Events" counts as current, so
// pressing it leaves that event open.
void AnalyticsSubStrip::select(const Entry &entry)
{
    if (m_store && !isCurrent(entry, m_store->page()))
        m_store->open(entry.page);
}

// Works in two parts: the links are rebuilt only when the list of entries differs, then selection,
// visibility and size are set on every call, as the page can change while the list stays the same.
void AnalyticsSubStrip::refresh()
{
    if (!m_store)
        return;
    const AnalyticsTab tab = m_store->page().tab();
    const QList<Entry> wanted = entries(tab, m_store->funnelViews());
    if (wanted != m_entries) {
        // Only the links change; the strip itself stays, and so does a link whose entry stays (with
        // the focus and the hover it has). A link that goes is retired: its own press may be what
        // changed the list.
        QList<AnalyticsSubStripLink *> links;
        for (const Entry &e : wanted) {
            AnalyticsSubStripLink *link = nullptr;
            // A link found is taken out of the old list, so it can't be used twice and what is
            // left afterwards is exactly what has to go. If one saved view is added to four
            // entries, four links are reused, one is made and none is retired.
            for (qsizetype i = 0; i < m_links.size() && !link; ++i)
                if (m_links.at(i)->entry() == e)
                    link = m_links.takeAt(i);
            if (!link) {
                link = new AnalyticsSubStripLink(e, widget());
                // The entry is captured by value, since the list it comes from ends with this
                // call.
                connect(link, &QAbstractButton::clicked, this, [this, e] { select(e); });
            }
            links.append(link);
        }
        for (AnalyticsSubStripLink *gone : std::as_const(m_links))
            kit::retire(gone);
        // The kept links leave the row and all are added again in the wanted order. Otherwise a
        // new saved funnel would land behind "New funnel" instead of before it.
        for (AnalyticsSubStripLink *link : std::as_const(links))
            m_row->removeWidget(link);
        for (AnalyticsSubStripLink *link : std::as_const(links)) {
            m_row->addWidget(link);
            link->show();
        }
        m_links = links;
        m_entries = wanted;
        setAccessibleName(m_entries.isEmpty() ? QString() : analyticsTabTitle(tab) + QStringLiteral(" pages"));
        updateGeometry();
    }
    setVisible(!m_entries.isEmpty());
    // Selection comes before adjustSize because the current link is measured in the heavier font.
    for (AnalyticsSubStripLink *l : m_links)
        l->setCurrent(isCurrent(l->entry(), m_store->page()));
    widget()->adjustSize();
    setFixedHeight(m_entries.isEmpty() ? 0 : 33);
}

void AnalyticsSubStrip::paintEvent(QPaintEvent *event)
{
    QScrollArea::paintEvent(event);
    // A scroll area's paint event belongs to its viewport, so the painter has to be opened there
    // and not on the strip.
    QPainter p(viewport());
    // Fills the bottom row of the viewport, which the 32-point links leave free in the strip's 33.
    p.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1), Theme::hairline());
}

#include "moc_AnalyticsTabStrips.cpp"
