/*
 * Loads and changes the page's state through coroutines that end in `changed` once they have
 * applied something. The rules, the split and the prop trend are read through guardedGet, which
 * sorts each outcome into value, failed or stale; callers store a value, keep older numbers where
 * they can on a failure, and drop a stale outcome. The list and the adoption have loaders of their
 * own, while alert writes go through the store. The model may be destroyed during a wait, so the
 * coroutines that touch its members after one check a QPointer first.
 */
#include "analytics/events/AnalyticsEventsModel.h"

#include "analytics/frame/AnalyticsPinning.h"

#include <algorithm>
#include <utility>

namespace {
// Separate kinds keep the generations apart: a new split request outdates an older split request,
// but not a rules or trend request still on its way.
const AnalyticsRequestKind kEventsRulesKind("events.alerts");
const AnalyticsRequestKind kEventsBreakdownKind("events.breakdown");
const AnalyticsRequestKind kEventsPropTrendKind("events.propTrend");

// A load started without a token counts as not cancelled.
bool eventsLoadCancelled(const std::shared_ptr<AnalyticsEventsCancel> &cancel)
{
    return cancel && cancel->cancelled;
}
} // namespace

AnalyticsEventsModel::AnalyticsEventsModel(AnalyticsAppStore &store, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_list(QStringLiteral("events"), QStringLiteral("events.list"), true),
      m_adoption(QStringLiteral("events/adoption"), std::nullopt, true)
{
}

// The generation is taken before the request is sent and compared after it ends, so of two
// overlapping requests of one kind only the later one can deliver, whichever answers first.
template <class V>
QCoro::Task<AnalyticsFetch<V>> AnalyticsEventsModel::guardedGet(AnalyticsRequestKind kind, QString path, QMap<QString, std::optional<QString>> extra,
                                                                 bool filtered, std::shared_ptr<AnalyticsEventsCancel> cancel)
{
    // The locals outlive the model during the wait, and m_store can't be reached once the model is
    // gone, so both are watched separately.
    QPointer<AnalyticsEventsModel> self(this);
    QPointer<AnalyticsAppStore> store(&m_store);
    const qint64 generation = m_store.nextGeneration(kind);
    const AnalyticsQuery query = m_store.reportQuery(extra, filtered);
    std::optional<V> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<V> request = m_store.service().template get<V>(m_store.inboxID(), path, query);
        answer = co_await std::move(request);
    } catch (...) {
        // The error is only kept here, so that the staleness check below comes first for answers
        // and errors alike and an outdated failure never reaches the store.
        error = std::current_exception();
    }
    if (!self || !store || !store->isCurrent(kind, generation))
        co_return AnalyticsFetch<V>::stale();
    if (answer) {
        store->markOnline();
        V value = std::move(*answer);
        co_return AnalyticsFetch<V>::of(std::move(value));
    }
    // Cancellation is looked at only after the answer has been dealt with: it silences an error
    // but does not discard a good answer.
    if (eventsLoadCancelled(cancel) || isAbandoned(error))
        co_return AnalyticsFetch<V>::stale();
    const AnalyticsFailure failure = AnalyticsFailure::from(error);
    store->handleFailure(failure, error);
    // Checked again in case handling the failure led to the model's destruction.
    if (!self)
        co_return AnalyticsFetch<V>::stale();
    co_return AnalyticsFetch<V>::failed(failure);
}

// ---- loads ----

QCoro::Task<void> AnalyticsEventsModel::load(std::shared_ptr<AnalyticsEventsCancel> cancel)
{
    // Four loads at once; this returns when the last of them ends.
    QCoro::Task<void> listing = m_list.load(&m_store, {{QStringLiteral("adoption"), QStringLiteral("0")}}, true);
    QCoro::Task<void> adopting = m_adoption.load(&m_store, {}, true);
    // The token goes to the rules and the drawer only; the list and adoption loads above take
    // none.
    QCoro::Task<void> ruling = loadRules(cancel);
    QCoro::Task<void> drawing = refreshDrawer(cancel);
    // A QCoro task starts running when it is created, so all four are already under way and the
    // order of these awaits does not make one wait for another to start.
    co_await std::move(listing);
    co_await std::move(adopting);
    co_await std::move(ruling);
    co_await std::move(drawing);
}

QCoro::Task<void> AnalyticsEventsModel::loadRules(std::shared_ptr<AnalyticsEventsCancel> cancel)
{
    QPointer<AnalyticsEventsModel> self(this);
    // Only a failed state goes back to loading. Rules that were loaded once stay loaded, and
    // readable, during a refresh.
    if (m_rulesState == RulesState::failed) {
        m_rulesState = RulesState::loading;
        emit changed();
    }
    QCoro::Task<AnalyticsFetch<AnalyticsAlertsResponse>> request =
        guardedGet<AnalyticsAlertsResponse>(kEventsRulesKind, QStringLiteral("alerts"), {}, false, std::move(cancel));
    const AnalyticsFetch<AnalyticsAlertsResponse> outcome = co_await std::move(request);
    if (!self)
        co_return;
    switch (outcome.kind()) {
    case AnalyticsFetch<AnalyticsAlertsResponse>::Kind::value:
        m_rules = outcome.value()->alerts;
        m_thresholds = outcome.value()->thresholds;
        m_rulesState = RulesState::loaded;
        emit changed();
        break;
    case AnalyticsFetch<AnalyticsAlertsResponse>::Kind::failed:
        // After an earlier success a failed refresh changes nothing: the old rules and thresholds
        // remain in use and no signal is sent.
        if (m_rulesState != RulesState::loaded) {
            m_rulesState = RulesState::failed;
            emit changed();
        }
        break;
    case AnalyticsFetch<AnalyticsAlertsResponse>::Kind::stale:
        break;
    }
}

// ---- alert rules ----

std::optional<AnalyticsAlertRule> AnalyticsEventsModel::existingRule(const QString &event, AnalyticsAlertKind kind) const
{
    for (const AnalyticsAlertRule &r : m_rules)
        if (r.event == event && r.kind == kind)
            return r;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> AnalyticsEventsModel::saveAlert(QString event, AnalyticsAlertKind kind, std::optional<qint64> thresholdPercent)
{
    QPointer<AnalyticsEventsModel> self(this);
    const AnalyticsEventAlertBody body{event, kind, kind == AnalyticsAlertKind::stopped ? std::nullopt : thresholdPercent, true};
    const std::optional<AnalyticsAlertRule> existing = existingRule(event, kind);
    // A known rule is patched in place and an unknown one is created: with id 7 this is a PATCH to
    // "alerts/7", otherwise a POST to "alerts".
    const QString path = existing ? QStringLiteral("alerts/") + QString::number(existing->id) : QStringLiteral("alerts");
    const HTTPMethod method = existing ? HTTPMethod::patch : HTTPMethod::post;
    AnalyticsService *service = &m_store.service();
    const qint64 inbox = m_store.inboxID();
    // The operation captures copies and the service pointer, not the model, so running it does not
    // depend on the model still being there.
    std::function<QCoro::Task<AnalyticsAlertEnvelope>()> operation = [service, inbox, path, method, body]() {
        return service->send<AnalyticsAlertEnvelope>(inbox, path, method, AnyEncodable(body));
    };
    // The key contains the path, so saving and deleting rule 7 share "write:alerts/7".
    QCoro::Task<AnalyticsFetch<AnalyticsAlertEnvelope>> writing = m_store.write<AnalyticsAlertEnvelope>(QString(QStringLiteral("write:") + path), operation);
    const AnalyticsFetch<AnalyticsAlertEnvelope> outcome = co_await std::move(writing);
    if (!self)
        co_return std::nullopt;
    if (outcome.kind() == AnalyticsFetch<AnalyticsAlertEnvelope>::Kind::failed) {
        const QString text = outcome.failure()->text();
        co_return text;
    }
    // A superseded write reports no error and leaves m_rules alone.
    if (outcome.kind() == AnalyticsFetch<AnalyticsAlertEnvelope>::Kind::stale)
        co_return std::nullopt;
    // The server's version of the rule is stored, not the body that was sent. It is matched by id
    // and replaced at its position, so the order of the rules, which existingRule depends on,
    // stays the same; an unknown id is appended.
    const AnalyticsAlertRule saved = outcome.value()->alert;
    bool replaced = false;
    for (AnalyticsAlertRule &r : m_rules)
        if (r.id == saved.id) {
            r = saved;
            replaced = true;
            break;
        }
    if (!replaced)
        m_rules.append(saved);
    emit changed();
    m_store.toasts().show(QStringLiteral("Alert saved."));
    co_return std::nullopt;
}

void AnalyticsEventsModel::removeRule(qint64 id)
{
    // An id that is not in the list removes nothing, but `changed` is still sent.
    m_rules.removeIf([id](const AnalyticsAlertRule &r) { return r.id == id; });
    emit changed();
}

QCoro::Task<std::optional<QString>> AnalyticsEventsModel::deleteAlert(AnalyticsAlertRule rule)
{
    QPointer<AnalyticsEventsModel> self(this);
    const qint64 id = rule.id;
    const QString path = QStringLiteral("alerts/") + QString::number(id);
    AnalyticsService *service = &m_store.service();
    const qint64 inbox = m_store.inboxID();
    std::function<QCoro::Task<AnalyticsDeletedResponse>()> operation = [service, inbox, path]() {
        return service->send<AnalyticsDeletedResponse>(inbox, path, HTTPMethod::delete_);
    };
    QCoro::Task<AnalyticsFetch<AnalyticsDeletedResponse>> writing = m_store.write<AnalyticsDeletedResponse>(QString(QStringLiteral("write:") + path), operation);
    const AnalyticsFetch<AnalyticsDeletedResponse> outcome = co_await std::move(writing);
    if (!self)
        co_return std::nullopt;
    switch (outcome.kind()) {
    case AnalyticsFetch<AnalyticsDeletedResponse>::Kind::value:
        // A server that kept the rule says so: the rule stays, and the user may try again.
        if (!outcome.value()->deleted)
            co_return QString::fromUtf8(deleteNotConfirmedText);
        removeRule(id);
        m_store.toasts().show(QStringLiteral("Alert deleted."));
        co_return std::nullopt;
    case AnalyticsFetch<AnalyticsDeletedResponse>::Kind::stale:
        co_return std::nullopt;
    case AnalyticsFetch<AnalyticsDeletedResponse>::Kind::failed:
        break;
    }
    // A failed delete is not final: the store is asked whether the alert is missing after all. If
    // no failure remains, the rule is removed as after a success, only without the toast;
    // otherwise the remaining failure's text is returned.
    QCoro::Task<std::optional<AnalyticsFailure>> confirming = m_store.confirmAlertMissing(*outcome.failure(), id);
    const std::optional<AnalyticsFailure> remaining = co_await std::move(confirming);
    if (!self)
        co_return std::nullopt;
    if (!remaining) {
        removeRule(id);
        co_return std::nullopt;
    }
    const QString text = remaining->text();
    co_return text;
}

std::optional<AnalyticsEventsModel::AlertState> AnalyticsEventsModel::alertStateOf(const QList<AnalyticsAlertRule> &rules, const QString &event)
{
    bool watched = false;
    for (const AnalyticsAlertRule &r : rules) {
        if (r.event != event || !r.enabled)
            continue;
        // Firing ends the search at once, while watched must wait for the whole list: an enabled
        // quiet rule followed by a firing one gives firing.
        if (r.state == QLatin1String("firing"))
            return AlertState::firing;
        watched = true;
    }
    return watched ? std::optional<AlertState>(AlertState::watched) : std::nullopt;
}

// ---- the drawer ----

std::optional<AnalyticsEventStat> AnalyticsEventsModel::selectedStat() const
{
    // The list has no value until one is loaded or taken over, so an opened event can be without a
    // stat; the same goes for an event the list does not contain.
    if (!m_selected || !m_list.value())
        return std::nullopt;
    for (const AnalyticsEventStat &s : m_list.value()->events)
        if (s.name == *m_selected)
            return s;
    return std::nullopt;
}

std::optional<AnalyticsEventBreakdown> AnalyticsEventsModel::selectedBreakdown() const
{
    if (m_selected && m_breakdown && m_breakdown->event == *m_selected)
        return m_breakdown;
    return std::nullopt;
}

std::optional<QString> AnalyticsEventsModel::drawerNotice() const
{
    // Needs both a failure and numbers to show above it. A failure without a matching split is
    // kept in m_breakdownError instead.
    if (m_drawerFailure && selectedBreakdown())
        return m_drawerFailure->beforeLastChangeMessage();
    return std::nullopt;
}

QCoro::Task<void> AnalyticsEventsModel::select(QString event, std::optional<QString> prop)
{
    // Only another event clears the drawer. Choosing another prop of the same event keeps the
    // present split in place until the new answer arrives.
    if (m_selected != event) {
        m_breakdown.reset();
        m_breakdownError.reset();
        m_drawerFailure.reset();
        m_trend = Trend::loading();
    }
    // Must be set before loadBreakdown runs, which drops its answer when m_selected is not the
    // event it asked for.
    m_selected = event;
    emit changed();
    QCoro::Task<void> loading = loadBreakdown(std::move(event), std::move(prop));
    co_await std::move(loading);
}

QCoro::Task<void> AnalyticsEventsModel::syncSelection(std::optional<QString> event, std::optional<QString> prop)
{
    if (event) {
        // The event alone decides: if it is already open nothing is loaded, whatever `prop` holds.
        if (m_selected == event)
            co_return;
        QCoro::Task<void> selecting = select(std::move(*event), std::move(prop));
        co_await std::move(selecting);
        co_return;
    }
    if (m_selected)
        closeDrawer();
}

// Requests on their way are not stopped; they find another m_selected, or none, and return without
// applying anything. They leave the loading flag untouched too, which is why it is cleared here.
void AnalyticsEventsModel::closeDrawer()
{
    m_selected.reset();
    m_breakdown.reset();
    m_breakdownError.reset();
    m_drawerFailure.reset();
    m_requestedProp.reset();
    m_trend = Trend::loading();
    m_isLoadingDrawer = false;
    emit changed();
}

void AnalyticsEventsModel::takeListFrom(const AnalyticsEventsReport &answer, const QString &event, qint64 listLoads)
{
    // The breakdown's request is the list's own with the event added, so its answer is the list as
    // the server counts it now. The list takes it (unless a load of its own is on its way or the
    // list shows other filters, or it loaded since the breakdown was asked): the sheet's header, its
    // split and the table behind it then count to one instant. An answer without the event's own
    // stat holds no list to take.
    const auto hasEvent = [&event](const AnalyticsEventStat &s) { return s.name == event; };
    // With 3 loads counted when the split was asked for and 4 now, the list has moved on and the
    // answer is ignored.
    if (m_list.isLoading() || m_list.loads() != listLoads || std::none_of(answer.events.cbegin(), answer.events.cend(), hasEvent))
        return;
    // The key is built from the store's present filters and the list's own extra parameter, so it
    // matches valueKey only if the list still shows those filters.
    const QString key = AnalyticsReportBase::cacheKey(m_store.inboxID(), m_list.path(),
                                                      m_store.reportQuery({{QStringLiteral("adoption"), QStringLiteral("0")}}, true));
    if (m_list.valueKey() != key)
        return;
    AnalyticsEventsReport list = answer;
    // The split is removed so that the report has the form of a plain list answer; an unchanged
    // list then compares equal below and is not set again.
    list.breakdown.reset();
    if (m_list.value() && *m_list.value() == list)
        return;
    m_list.setValue(std::move(list), key, true);
}

// Makes two requests in turn: the split, then the daily trend of the prop which the split's answer
// names. That prop may differ from the one asked for, or be absent, in which case the second
// request is skipped. The drawer counts as loading until the last needed request is settled.
QCoro::Task<void> AnalyticsEventsModel::loadBreakdown(QString event, std::optional<QString> prop, std::shared_ptr<AnalyticsEventsCancel> cancel)
{
    QPointer<AnalyticsEventsModel> self(this);
    // Read before the request goes out, so that takeListFrom can tell whether the list was loaded
    // in the meantime.
    const qint64 listLoads = m_list.loads();
    m_isLoadingDrawer = true;
    m_requestedProp = prop;
    emit changed();

    QMap<QString, std::optional<QString>> extra{{QStringLiteral("adoption"), QStringLiteral("0")}, {QStringLiteral("event"), event}};
    extra.insert(QStringLiteral("prop"), prop);
    QCoro::Task<AnalyticsFetch<AnalyticsEventsReport>> asking =
        guardedGet<AnalyticsEventsReport>(kEventsBreakdownKind, QStringLiteral("events"), extra, true, cancel);
    const AnalyticsFetch<AnalyticsEventsReport> outcome = co_await std::move(asking);
    if (!self || m_selected != event || outcome.kind() == AnalyticsFetch<AnalyticsEventsReport>::Kind::stale)
        co_return;
    if (outcome.kind() == AnalyticsFetch<AnalyticsEventsReport>::Kind::failed) {
        m_isLoadingDrawer = false;
        // With a split of this event on hand the numbers stay and the failure becomes a notice;
        // without one the error text takes their place.
        if (m_breakdown && m_breakdown->event == event)
            m_drawerFailure = *outcome.failure();
        else
            m_breakdownError = outcome.failure()->text();
        emit changed();
        co_return;
    }
    m_breakdownError.reset();
    m_drawerFailure.reset();
    takeListFrom(*outcome.value(), event, listLoads);
    // An answer without a split becomes an empty one for this event, with no prop, and so ends in
    // Trend::none below.
    m_breakdown = outcome.value()->breakdown.value_or(AnalyticsEventBreakdown{event, std::nullopt, {}, std::nullopt});
    const std::optional<QString> chosen = m_breakdown->prop;
    if (!chosen) {
        m_trend = Trend::none();
        m_isLoadingDrawer = false;
        emit changed();
        co_return;
    }
    // On a refresh of the same event and prop the old trend stays visible while the new one loads;
    // a trend of anything else gives way to loading.
    const bool keepsTrend = m_trend.kind() == Trend::Kind::value && m_trend.report()->name == event && m_trend.report()->prop == *chosen;
    if (!keepsTrend)
        m_trend = Trend::loading();
    emit changed();

    QCoro::Task<AnalyticsFetch<AnalyticsPropTrendReport>> trending = guardedGet<AnalyticsPropTrendReport>(
        kEventsPropTrendKind, QStringLiteral("events/prop-trend"), {{QStringLiteral("event"), event}, {QStringLiteral("prop"), *chosen}}, true, cancel);
    const AnalyticsFetch<AnalyticsPropTrendReport> trend = co_await std::move(trending);
    if (!self || trend.kind() == AnalyticsFetch<AnalyticsPropTrendReport>::Kind::stale)
        co_return;
    // The generation alone is not enough here. A newer split with no prop sends no trend request,
    // so this older one would still be current and would overwrite Trend::none.
    if (m_selected != event || !m_breakdown || m_breakdown->prop != chosen)
        co_return;
    if (trend.kind() == AnalyticsFetch<AnalyticsPropTrendReport>::Kind::value) {
        m_trend = Trend::of(*trend.value());
    } else if (m_trend.kind() == Trend::Kind::value && m_trend.report()->name == event && m_trend.report()->prop == *chosen) {
        // The earlier trend of this event and prop is kept, and the failure shows as the drawer's
        // notice.
        m_drawerFailure = *trend.failure();
    } else {
        m_trend = Trend::failed(trend.failure()->text());
    }
    m_isLoadingDrawer = false;
    emit changed();
}

QCoro::Task<void> AnalyticsEventsModel::refreshDrawer(std::shared_ptr<AnalyticsEventsCancel> cancel)
{
    if (!m_selected)
        co_return;
    // Refreshes the prop on display, taken from the split itself, or lets the server's answer
    // decide when there is no split yet.
    const std::optional<AnalyticsEventBreakdown> shown = selectedBreakdown();
    QCoro::Task<void> loading = loadBreakdown(*m_selected, shown ? shown->prop : std::nullopt, std::move(cancel));
    co_await std::move(loading);
}

QCoro::Task<void> AnalyticsEventsModel::retryDrawer()
{
    if (!m_selected)
        co_return;
    // The prop last asked for comes first, since the failed load may have been for a prop other
    // than the one still displayed.
    std::optional<QString> prop = m_requestedProp;
    if (!prop) {
        if (const auto shown = selectedBreakdown())
            prop = shown->prop;
    }
    QCoro::Task<void> loading = loadBreakdown(*m_selected, prop);
    co_await std::move(loading);
}

QCoro::Task<std::optional<QString>> AnalyticsEventsModel::pinTrend(QString event, std::optional<QString> prop)
{
    // The event "signup" with the prop "plan" is pinned as "signup by plan" and carries both in
    // its definition; without a prop the name is just "signup".
    AnalyticsJSON::Object definition{{QStringLiteral("event"), AnalyticsJSON::string(event)}};
    QString name = event;
    if (prop) {
        definition.insert(QStringLiteral("prop"), AnalyticsJSON::string(*prop));
        name += QStringLiteral(" by ") + *prop;
    }
    QCoro::Task<std::optional<QString>> pinning =
        AnalyticsPinning::pin(&m_store, AnalyticsViewKind::known(AnalyticsViewKind::Known::trend), std::move(name), std::move(definition));
    std::optional<QString> result = co_await std::move(pinning);
    co_return result;
}

#include "moc_AnalyticsEventsModel.cpp"
