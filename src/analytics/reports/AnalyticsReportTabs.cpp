/*
 * Decides when the three page models send their requests. Loading waits for start(); after that a
 * change of the store makes a model compare the current request key with the one it last loaded
 * for, and a load begins when they differ. Loads run as coroutines, and a report's own changed
 * signal is passed on as the model's, so a page has one signal to listen to. The retention model
 * also keys its loads on the chosen pair of events, and a rejected answer can replace that pair
 * and so lead to another load.
 */
#include "analytics/reports/AnalyticsReportTabs.h"

#include "analytics/reports/AnalyticsReportRules.h"

#include <QCoro/QCoroSignal>

QStringList AnalyticsPathsEventNames::names() const
{
    QStringList out;
    for (const Entry &e : events)
        out.append(e.name);
    return out;
}

namespace {
// Starts the task without waiting for it. The owner guards just the empty continuation and does
// not cancel the coroutine, so code that touches its model after a co_await has to check that the
// model still exists, as retryNames() and run() do.
void startReportsModelTask(QObject *owner, QCoro::Task<void> task) { QCoro::connect(std::move(task), owner, [] {}); }
} // namespace

// ---- paths ----

AnalyticsPathsTabModel::AnalyticsPathsTabModel(AnalyticsAppStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_report(QStringLiteral("paths"), std::nullopt, true, this),
      m_eventList(QStringLiteral("events"), QStringLiteral("paths.eventNames"), true, this)
{
    connect(&m_store, &AnalyticsAppStore::changed, this, &AnalyticsPathsTabModel::storeChanged);
    connect(&m_report, &AnalyticsReportBase::changed, this, &AnalyticsPathsTabModel::changed);
    connect(&m_eventList, &AnalyticsReportBase::changed, this, &AnalyticsPathsTabModel::changed);
}

void AnalyticsPathsTabModel::start()
{
    // Must come before storeChanged(), which returns at once while this is false. The direct call
    // below makes the first load without waiting for a signal from the store.
    m_started = true;
    startReportsModelTask(this, m_store.ensureOptions());
    storeChanged();
}

AnalyticsPathsTabModel::NamesKey AnalyticsPathsTabModel::namesKey() const
{
    // Options still held from an earlier answer count as no failure, so the events request is left
    // for the case where there is nothing to show. The request key is part of the comparison, so a
    // new key under failed options asks for the events again.
    return NamesKey{m_store.optionsFailed() && !m_store.options(), m_store.requestKey()};
}

void AnalyticsPathsTabModel::storeChanged()
{
    if (!m_started)
        return;
    const AnalyticsRequestKey key = m_store.requestKey();
    if (m_loadedKey != key) {
        // Remembered before the load begins, so a change signal that arrives meanwhile finds an
        // equal key and starts no second load.
        m_loadedKey = key;
        if (const std::optional<QString> e = event())
            startReportsModelTask(this, m_report.load(&m_store, {{QStringLiteral("event"), *e}}, true));
    }
    const NamesKey names = namesKey();
    if (m_namesKey != names) {
        m_namesKey = names;
        // The events answer is a fallback for the options; a key without a failure is just
        // remembered, and a later failure then differs from it and loads.
        if (names.optionsFailed)
            startReportsModelTask(this, m_eventList.load(&m_store, {{QStringLiteral("adoption"), QStringLiteral("0")}}, true));
    }
    emit changed();
}

AnalyticsPathsTabModel::Menu AnalyticsPathsTabModel::menu() const
{
    Menu m;
    std::optional<QStringList> optionEvents;
    if (m_store.options())
        optionEvents = m_store.options()->segment.events;
    std::optional<QStringList> listed;
    if (m_eventList.value())
        listed = m_eventList.value()->names();
    m.names = AnalyticsPathsRules::startEventChoices(AnalyticsPathsRules::knownEventNames(optionEvents, listed), event());
    // Failed means that both sources are out: the options failed, and the events answer is neither
    // here nor on its way. With failed options and the events still loading, the menu says
    // "Loading events" and offers no retry. A message is set just for an empty list of names.
    const bool failed = m_store.optionsFailed() && !m_eventList.value() && !m_eventList.isLoading();
    if (m.names.isEmpty()) {
        if (m_store.isLoadingOptions() || m_eventList.isLoading())
            m.message = QStringLiteral("Loading events");
        else if (failed)
            m.message = QStringLiteral("Could not load the events");
        else
            m.message = QStringLiteral("No events yet");
        m.offersTryAgain = failed && !m_store.isLoadingOptions();
    }
    return m;
}

// The model keeps no event of its own: event() reads it from the store's page, so the choice goes
// through the store.
void AnalyticsPathsTabModel::chooseEvent(const QString &name) { m_store.open(AnalyticsPage::paths(name)); }

void AnalyticsPathsTabModel::reload()
{
    // Loads directly, since the request key is unchanged after a failure and storeChanged() would
    // skip it.
    if (const std::optional<QString> e = event())
        startReportsModelTask(this, m_report.load(&m_store, {{QStringLiteral("event"), *e}}, true));
}

QCoro::Task<void> AnalyticsPathsTabModel::retryNames()
{
    QPointer<AnalyticsPathsTabModel> self(this);
    QCoro::Task<void> options = m_store.loadOptions();
    co_await std::move(options);
    // The model may have been destroyed during the wait, so self is tested before m_store is read.
    // Nothing is touched after the second wait, which needs no such test.
    if (!self || m_store.options())
        co_return;
    QCoro::Task<void> names = m_eventList.load(&m_store, {{QStringLiteral("adoption"), QStringLiteral("0")}}, true);
    co_await std::move(names);
}

// ---- retention ----

AnalyticsRetentionTabModel::AnalyticsRetentionTabModel(AnalyticsAppStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_report(QStringLiteral("retention"), std::nullopt, true, this)
{
    if (m_store.linkedRetention)
        m_events = RetentionEvents(m_store.linkedRetention->start, m_store.linkedRetention->returnEvent);
    connect(&m_store, &AnalyticsAppStore::changed, this, &AnalyticsRetentionTabModel::storeChanged);
    connect(&m_report, &AnalyticsReportBase::changed, this, &AnalyticsRetentionTabModel::changed);
}

void AnalyticsRetentionTabModel::start()
{
    m_started = true;
    startReportsModelTask(this, m_store.ensureOptions());
    loadIfKeyChanged();
}

void AnalyticsRetentionTabModel::storeChanged()
{
    loadIfKeyChanged();
    emit changed();
}

void AnalyticsRetentionTabModel::loadIfKeyChanged()
{
    if (!m_started)
        return;
    // The key joins the request and the chosen events, so a change of either starts a run; store
    // changes that leave both alone start none.
    const LoadKey key{m_store.requestKey(), m_events};
    if (m_loadedKey == key)
        return;
    m_loadedKey = key;
    startReportsModelTask(this, run(++m_runs, m_events));
}

// The events are taken by value because the coroutine outlives the call that started it. If run 1
// waits while a new choice starts run 2, run 1 wakes up with 1 != 2 and leaves the answer alone.
QCoro::Task<void> AnalyticsRetentionTabModel::run(qint64 runNumber, RetentionEvents events)
{
    QPointer<AnalyticsRetentionTabModel> self(this);
    QCoro::Task<void> loading = m_report.load(&m_store, {{QStringLiteral("start"), events.start}, {QStringLiteral("return"), events.returnEvent}}, true);
    co_await std::move(loading);
    // Only the run of the current choice judges a rejection; a newer choice has its own run.
    if (!self || runNumber != m_runs)
        co_return;
    const std::optional<AnalyticsFailure> &failure = m_report.failure();
    if (!failure || failure->kind() != AnalyticsFailure::Kind::invalid)
        co_return;
    if (const std::optional<RetentionEvents> kept = RetentionRules::droppingRejected(failure->fields(), events))
        replaceEvents(*kept);
}

void AnalyticsRetentionTabModel::replaceEvents(const RetentionEvents &events)
{
    // Only a different choice is stored, so a server that keeps rejecting cannot loop.
    if (events == m_events)
        return;
    m_events = events;
    loadIfKeyChanged();
    emit changed();
}

// Three states: no value while the options are awaited, an empty list once they failed, otherwise
// their events. Options at hand win over a recorded failure.
std::optional<QStringList> AnalyticsRetentionTabModel::eventNames() const
{
    if (m_store.options())
        return m_store.options()->segment.events;
    if (m_store.optionsFailed())
        return QStringList();
    return std::nullopt;
}

void AnalyticsRetentionTabModel::setEvents(const std::optional<QString> &start, const std::optional<QString> &returnEvent)
{
    replaceEvents(RetentionEvents(start, returnEvent));
}

void AnalyticsRetentionTabModel::retry()
{
    const std::optional<AnalyticsFailure> &failure = m_report.failure();
    // Without a chosen event there is nothing to reset, and replaceEvents() would ignore the equal
    // pair, so that case falls through to the plain load. With one, the reset changes the load
    // key, which starts the new run by itself.
    if (failure && failure->kind() == AnalyticsFailure::Kind::invalid && (m_events.start || m_events.returnEvent)) {
        replaceEvents(RetentionEvents());
        return;
    }
    startReportsModelTask(this, m_report.load(&m_store, {{QStringLiteral("start"), m_events.start}, {QStringLiteral("return"), m_events.returnEvent}}, true));
}

// ---- revenue ----

AnalyticsRevenueTabModel::AnalyticsRevenueTabModel(AnalyticsAppStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_report(QStringLiteral("paywall"), std::nullopt, true, this)
{
    connect(&m_store, &AnalyticsAppStore::changed, this, &AnalyticsRevenueTabModel::storeChanged);
    connect(&m_report, &AnalyticsReportBase::changed, this, &AnalyticsRevenueTabModel::changed);
}

void AnalyticsRevenueTabModel::start()
{
    m_started = true;
    storeChanged();
}

void AnalyticsRevenueTabModel::storeChanged()
{
    if (!m_started)
        return;
    const AnalyticsRequestKey key = m_store.requestKey();
    if (m_loadedKey != key) {
        m_loadedKey = key;
        startReportsModelTask(this, m_report.load(&m_store, {}, true));
    }
    emit changed();
}

// Skips the key comparison of storeChanged(), which would find the same key and load nothing.
void AnalyticsRevenueTabModel::retry() { startReportsModelTask(this, m_report.load(&m_store, {}, true)); }

void AnalyticsRevenueTabModel::connectSource() { m_store.open(AnalyticsPage::plain(AnalyticsPage::Kind::setup)); }

#include "moc_AnalyticsReportTabs.cpp"
