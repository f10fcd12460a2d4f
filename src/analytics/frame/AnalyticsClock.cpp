/*
 * Drives relative-time texts and rendered content from one shared one-second timer. Each tick
 * reads the instant once and hands it to every active Listener; a label then recomputes its words,
 * while AnalyticsClockContent calls its render function. Labels and content subscribe only while
 * shown and not frozen. Their refresh() is the common entry: it resolves the fixed now, updates
 * the output, then decides on the subscription. The fixed now is a dynamic property on a widget,
 * found by walking up the parents, so it must be set before anything is refreshed.
 */
#include "analytics/frame/AnalyticsClock.h"

#include "analytics/data/AnalyticsFormat.h"
#include "platform/Clock.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {
const char *const kAnalyticsNowProperty = "qmAnalyticsNow";
} // namespace

// ---- the clock ------------------------------------------------------------------------------------

AnalyticsClock::AnalyticsClock()
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnalyticsClock::tickNow);
}

AnalyticsClock &AnalyticsClock::shared()
{
    // Created on first use and never deleted, so a Listener destroyed late during shutdown still
    // finds the clock it has to leave.
    static AnalyticsClock *clock = new AnalyticsClock;
    return *clock;
}

QDateTime AnalyticsClock::now() const
{
    return m_nowSource ? m_nowSource().toUTC() : platform::now();
}

void AnalyticsClock::setNowSource(std::function<QDateTime()> source)
{
    m_nowSource = std::move(source);
}

void AnalyticsClock::add(Listener *listener)
{
    // The listener must not be in the list yet; setActive() guarantees that. The first tick comes
    // a full second after the start, so users render once themselves in refresh().
    m_listeners.push_back(listener);
    if (++m_active == 1)
        m_timer.start();
}

void AnalyticsClock::remove(Listener *listener)
{
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    // Erasing here would shift the entries under the loop in tickNow(). With A, B, C, if A's
    // callback removes B, slot 1 turns null and C stays at index 2, where the loop still reaches
    // it.
    if (m_ticking)
        *it = nullptr;  // the running tick compacts the list afterwards
    else
        m_listeners.erase(it);
    // The count drops at once even when the slot is only nulled, so it can be lower than the list
    // size during a tick.
    if (--m_active == 0)
        m_timer.stop();
}

void AnalyticsClock::tickNow()
{
    // A callback may reach this again, directly or through a nested event loop; the inner tick is
    // dropped.
    if (m_ticking)
        return;
    // Read once, so all texts updated by one tick agree on the instant.
    const QDateTime instant = now();
    m_ticking = true;
    // Listeners that join during the tick wait for the next one.
    const size_t count = m_listeners.size();
    // Walks by index because a callback that adds a listener can reallocate the vector, which
    // would invalidate iterators.
    for (size_t i = 0; i < count; ++i) {
        if (Listener *listener = m_listeners[i])
            listener->m_onTick(instant);
    }
    m_ticking = false;
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

AnalyticsClock::Listener::Listener(std::function<void(const QDateTime &)> onTick) : m_onTick(std::move(onTick)) {}

AnalyticsClock::Listener::~Listener()
{
    // The clock holds raw pointers, so leaving here keeps it from calling a destroyed listener.
    setActive(false);
}

void AnalyticsClock::Listener::setActive(bool active)
{
    // Keeps add() and remove() paired. refresh() may activate an active listener again; a second
    // entry would tick twice and the count would not return to zero.
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        AnalyticsClock::shared().add(this);
    else
        AnalyticsClock::shared().remove(this);
}

// ---- a fixed now for a view tree ------------------------------------------------------------------------

std::optional<QDateTime> analyticsFixedNow(const QWidget *widget)
{
    // The nearest value wins: with a page frozen at 10:00 and a panel in it at 12:00, texts in the
    // panel get 12:00. An invalid variant means the property is not set, so the walk goes on.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kAnalyticsNowProperty);
        if (v.isValid())
            return v.toDateTime();
    }
    return std::nullopt;
}

void setAnalyticsFixedNow(QWidget *root, std::optional<QDateTime> now)
{
    if (!root)
        return;
    // Setting an invalid QVariant removes a dynamic property, so without a value the tree falls
    // back to an ancestor's fixed now or to the clock.
    root->setProperty(kAnalyticsNowProperty, now ? QVariant(now->toUTC()) : QVariant());
    const auto refreshText = [](AnalyticsTickingLabel *text) { text->refresh(); };
    // findChildren() returns descendants only, so a root that is itself a label is handled apart.
    // Content objects are children of their owner and are found below even when root is the owner.
    if (auto *self = qobject_cast<AnalyticsTickingLabel *>(root))
        refreshText(self);
    for (AnalyticsTickingLabel *text : root->findChildren<AnalyticsTickingLabel *>())
        refreshText(text);
    for (AnalyticsClockContent *content : root->findChildren<AnalyticsClockContent *>())
        content->refresh();
}

// ---- ticking labels ---------------------------------------------------------------------------------------

AnalyticsTickingLabel::AnalyticsTickingLabel(QWidget *parent)
    : QLabel(parent), m_listener([this](const QDateTime &now) { onTick(now); })
{
    setTextFormat(Qt::PlainText);
}

QDateTime AnalyticsTickingLabel::effectiveNow() const
{
    // Uses the value cached by the last refresh(), not a new walk up the parents.
    return m_fixedNow ? *m_fixedNow : AnalyticsClock::shared().now();
}

void AnalyticsTickingLabel::refresh()
{
    // Must come first: both effectiveNow() and updateSubscription() read m_fixedNow.
    m_fixedNow = analyticsFixedNow(this);
    const QString words = textAt(effectiveNow());
    if (words != text())
        setText(words);
    updateSubscription();
}

void AnalyticsTickingLabel::updateSubscription()
{
    m_listener.setActive(isVisible() && !m_fixedNow && follows());
}

void AnalyticsTickingLabel::onTick(const QDateTime &now)
{
    // Compare first: a text whose words stay the same is not touched (no relayout, no repaint).
    const QString words = textAt(now);
    if (words != text())
        setText(words);
}

void AnalyticsTickingLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // Ticks were missed while hidden, and the parent may have changed, so text and fixed now are
    // resolved again.
    refresh();
}

void AnalyticsTickingLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    // Switched off directly rather than through updateSubscription(), because a minimised window
    // can get a hide event while isVisible() is still true.
    m_listener.setActive(false);
}

void AnalyticsTickingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // New ancestors may carry another fixed now. A hidden label needs nothing here, as showEvent()
    // refreshes it.
    if (event->type() == QEvent::ParentChange && isVisible())
        refresh();
}

AnalyticsAgoText::AnalyticsAgoText(std::optional<QString> iso, QString never, QString prefix, QString suffix, QWidget *parent)
    : AnalyticsTickingLabel(parent), m_never(std::move(never)), m_prefix(std::move(prefix)), m_suffix(std::move(suffix))
{
    // Called from this body because refresh() uses the virtual textAt() and follows(), which the
    // base constructor cannot reach.
    setIso(std::move(iso));
}

void AnalyticsAgoText::setIso(std::optional<QString> iso)
{
    m_iso = std::move(iso);
    // A missing and an unparsable timestamp both give an invalid instant; m_iso tells them apart.
    // Only the missing one shows m_never and stops ticking.
    m_instant = m_iso ? parseAnalyticsTimestamp(*m_iso).value_or(QDateTime()) : QDateTime();
    refresh();
}

QString AnalyticsAgoText::textAt(const QDateTime &now) const
{
    if (!m_iso)
        return m_never;
    return m_prefix + analyticsRelativeTime(m_instant, now) + m_suffix;
}

AnalyticsTimeAgo::AnalyticsTimeAgo(QString iso, QWidget *parent) : AnalyticsTickingLabel(parent)
{
    setFont(tabularDigits(appFont(12)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Theme::textSecondary());
        setPalette(pal);
    });
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::textSecondary());
    setPalette(pal);
    setIso(iso);
}

QString AnalyticsTimeAgo::tooltipText(const QString &iso)
{
    QString out = iso;
    out.replace(QLatin1Char('T'), QLatin1Char(' '));
    out.replace(QLatin1Char('Z'), QStringLiteral(" UTC"));
    return out;
}

void AnalyticsTimeAgo::setIso(const QString &iso)
{
    m_iso = iso;
    m_instant = parseAnalyticsTimestamp(iso).value_or(QDateTime());
    // Outside text: shown literally, never as markup.
    setToolTip(plainToolTip(tooltipText(iso)));
    // Comes last, since textAt() reads the m_instant set above.
    refresh();
}

QString AnalyticsTimeAgo::textAt(const QDateTime &now) const
{
    return analyticsShortRelativeTime(m_instant, now);
}

// ---- content rebuilt against the clock ------------------------------------------------------------------

AnalyticsClockContent::AnalyticsClockContent(QWidget *owner, std::function<void(const QDateTime &)> render)
    : QObject(owner), m_owner(owner), m_render(std::move(render)), m_listener([this](const QDateTime &now) {
          if (m_render)
              m_render(now);
      })
{
    // The filter reports the owner's show and hide without subclassing it; owner must not be null.
    // The refresh below calls render inside this constructor, even if the owner is hidden.
    owner->installEventFilter(this);
    refresh();
}

void AnalyticsClockContent::refresh()
{
    if (!m_owner)
        return;
    const std::optional<QDateTime> fixed = analyticsFixedNow(m_owner);
    if (m_render)
        m_render(fixed ? *fixed : AnalyticsClock::shared().now());
    updateSubscription();
}

void AnalyticsClockContent::updateSubscription()
{
    m_listener.setActive(m_owner && m_owner->isVisible() && !analyticsFixedNow(m_owner));
}

bool AnalyticsClockContent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner) {
        if (event->type() == QEvent::Show)
            refresh();
        else if (event->type() == QEvent::Hide)
            m_listener.setActive(false);
    }
    // The event is passed on, so the owner still handles its own show and hide.
    return QObject::eventFilter(watched, event);
}

#include "moc_AnalyticsClock.cpp"
