/*
 * Turns edits of a funnel draft into preview requests and keeps the answers that still fit. An
 * edit runs through update(), which compares a changed copy with the draft, outdates running work
 * and starts a debounced wait; after it, refresh() fetches windows and props if needed, then the
 * report. load() finds the saved view, applies its filters and refreshes without that wait. The
 * coroutines share the draft, preview and busy flags, so they check that the editor still exists
 * when they resume. Failed reports show in the preview, failed writes in m_writeError, and
 * changed() tells listeners to read the state again.
 */
#include "analytics/funnels/CustomFunnelEditor.h"

#include "analytics/data/AnalyticsFormat.h"

#include <QPointer>

namespace {
// The store counts generations by these names. Because the kinds differ, a new options request
// does not outdate a report still on its way, and a save does not outdate a pin.
const char *const kCustomFunnelKind = "custom-funnel";
const char *const kFunnelOptionsKind = "funnel-options";
const char *const kSaveKind = "funnel-save";
const char *const kPinKind = "funnel-pin";
const char *const kDeleteKind = "funnel-delete";
} // namespace

// The number beside a key is its length in seconds: 7d is 7 x 86400 = 604800. loadOptions()
// replaces the list once the server sends one that is not empty.
QList<AnalyticsFunnelWindow> CustomFunnelEditor::defaultWindows()
{
    return {{QStringLiteral("1h"), 3600, true},
            {QStringLiteral("1d"), 86400, true},
            {QStringLiteral("7d"), 604800, true},
            {QStringLiteral("14d"), 1209600, true},
            {QStringLiteral("30d"), 2592000, false}};
}

CustomFunnelEditor::CustomFunnelEditor(AnalyticsAppStore &store, std::optional<qint64> viewID, std::chrono::milliseconds debounce, QObject *parent)
    : QObject(parent), m_store(store), m_viewID(viewID), m_debounce(debounce)
{
    // If the store already holds the saved funnels, the view is adopted here and load() can skip
    // its fetch. An id that is not found leaves m_view empty, which isAwaitingView() reports until
    // load() has looked again.
    if (m_viewID) {
        for (const AnalyticsSavedView &v : store.funnelViews()) {
            if (v.id == *m_viewID) {
                adoptView(v);
                break;
            }
        }
    }
}

CustomFunnelEditor::~CustomFunnelEditor() = default;

// Replaces the draft and name as a whole, so edits made before are lost. It emits nothing; load()
// does that once it is done with the lookup.
void CustomFunnelEditor::adoptView(const AnalyticsSavedView &view)
{
    m_view = view;
    m_draft = FunnelDraft::fromDefinition(view.definition);
    m_name = view.name;
}

// The name is not part of the draft, so a change neither bumps the generation nor schedules a
// preview. It is kept untrimmed here; canSave(), displayName() and save() trim it when they read
// it.
void CustomFunnelEditor::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

// Emits nothing on purpose of order: callers set the preview together with flags such as
// m_isRefreshing and then emit changed() once, so listeners do not see half of a change.
void CustomFunnelEditor::setPreview(Preview p)
{
    m_preview = std::move(p);
}

QCoro::Task<void> CustomFunnelEditor::load()
{
    // The coroutine can outlive the editor. The guarded pointer turns null when the editor is
    // destroyed, and has to be tested after a co_await before a member is used.
    QPointer<CustomFunnelEditor> self(this);
    if (!m_started) {
        // Set before the first wait, so the lookup and the filters below are not run again by a
        // later load. A failed lookup clears it, which lets the next load() or retry() start over.
        m_started = true;
        if (m_viewID) {
            if (!m_view) {
                QCoro::Task<std::optional<AnalyticsFailure>> loading = m_store.loadFunnelViews();
                const std::optional<AnalyticsFailure> failure = co_await std::move(loading);
                if (!self)
                    co_return;
                // The list is searched even after a failure, since the store may still hold the
                // view. A failure counts only if the view is not there.
                for (const AnalyticsSavedView &v : m_store.funnelViews()) {
                    if (v.id == *m_viewID) {
                        adoptView(v);
                        break;
                    }
                }
                // Must come before the missing check below: without an answer from the server it
                // is unknown whether the funnel exists. A disabled failure puts no message in the
                // preview.
                if (!m_view && failure) {
                    m_started = false;
                    if (failure->kind() != AnalyticsFailure::Kind::disabled)
                        setPreview(Preview::failed(failure->text()));
                    emit changed();
                    co_return;
                }
                // The views loaded without failure and the id is not among them. m_isMissing stays
                // set, so later loads stop early and canSave() answers false.
                if (!m_view) {
                    m_isMissing = true;
                    setPreview(Preview::failed(QStringLiteral("This funnel no longer exists.")));
                    emit changed();
                    co_return;
                }
                emit changed();
            }
            // Applied before refresh() so that the first report is asked for with the view's own
            // filters and period. It happens in the first load alone; filters changed afterwards
            // are kept by later loads.
            m_store.setFilters(AnalyticsFilterState::fromView(m_view->filters, m_view->periodDays));
        }
    }
    if (m_isMissing)
        co_return;
    // The refresh below covers the current draft, so an edit's waiting preview would just ask for
    // the same thing again.
    cancelPending();
    QCoro::Task<void> refreshing = refresh(true);
    co_await std::move(refreshing);
}

QCoro::Task<void> CustomFunnelEditor::retry()
{
    if (!m_started)
        return load();
    return refresh(true);
}

// Loads options if asked, then the report for the current draft. The generation taken here marks
// this run: if it took 4 and an edit makes it 5 during the wait, the answer is dropped and the
// edit's own refresh takes 6.
QCoro::Task<void> CustomFunnelEditor::refresh(bool reloadingOptions)
{
    QPointer<CustomFunnelEditor> self(this);
    QPointer<AnalyticsAppStore> store(&m_store);
    const qint64 g = ++m_generation;
    // Options come first because loadOptions() may fit the draft to the server's windows, and the
    // report query below has to use the fitted draft. If the options fail, the report is requested
    // all the same.
    if (reloadingOptions) {
        QCoro::Task<void> options = loadOptions(g);
        co_await std::move(options);
        if (!self || m_generation != g)
            co_return;
    }
    if (!m_draft.isRunnable()) {
        setPreview(Preview::incomplete());
        m_isRefreshing = false;
        emit changed();
        co_return;
    }
    // A report on show stays visible while the new one loads and is marked by the flag. Without
    // one, the loading preview takes its place.
    if (m_preview.kind() == Preview::Kind::ok)
        m_isRefreshing = true;
    else
        setPreview(Preview::loading());
    emit changed();

    const qint64 k = m_store.nextGeneration(kCustomFunnelKind);
    QMap<QString, std::optional<QString>> extra = m_draft.queryItems();
    const AnalyticsQuery query = m_store.reportQuery(extra, true);
    std::optional<AnalyticsCustomFunnelReport> report;
    std::optional<AnalyticsFailure> failure;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsCustomFunnelReport> request = m_store.service().get<AnalyticsCustomFunnelReport>(m_store.inboxID(), QStringLiteral("custom-funnel"), query);
        report = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    // m_store is a reference, so a living editor is not enough: the store has to exist too before
    // isCurrent() is asked.
    if (!self || !store)
        co_return;
    // The store hears of success or failure before the editor's generation is checked. A result
    // for an outdated draft can thus still mark the store online, though it does not reach the
    // preview.
    const bool current = m_store.isCurrent(kCustomFunnelKind, k);
    if (report && current) {
        m_store.markOnline();
    } else if (!report && current && !isAbandoned(error) && !isCancellation(error)) {
        failure = AnalyticsFailure::from(error);
        m_store.handleFailure(*failure, error);
    } else {
        report.reset();  // stale
    }
    // Tested again because the store calls above may run other code, which could destroy the
    // editor or start a newer refresh.
    if (!self || m_generation != g)
        co_return;
    if (!report && !failure)
        co_return;  // stale: nothing changes
    m_isRefreshing = false;
    if (report) {
        setPreview(Preview::ok(std::move(*report)));
    } else {
        // Offline keeps a report that is already shown and replaces other previews with the
        // offline text. Disabled leaves the preview as it is. An invalid answer is kept apart from
        // failed ones, so the page can show it as a note without a retry.
        switch (failure->kind()) {
        case AnalyticsFailure::Kind::invalid: setPreview(Preview::invalid(failure->payload())); break;
        case AnalyticsFailure::Kind::disabled: break;
        case AnalyticsFailure::Kind::offline:
            if (m_preview.kind() != Preview::Kind::ok)
                setPreview(Preview::failed(QString::fromUtf8(AnalyticsFailure::offlineText)));
            break;
        default: setPreview(Preview::failed(failure->payload())); break;
        }
    }
    emit changed();
}

// Asks for windows and for the props of the draft's events, and merges the answer into what is
// known. Two events a and b are sent as events[0]=a and events[1]=b. The list is copied before the
// wait, because the draft may change meanwhile and the bookkeeping below must match what was
// asked.
QCoro::Task<void> CustomFunnelEditor::loadOptions(qint64 g)
{
    QPointer<CustomFunnelEditor> self(this);
    QPointer<AnalyticsAppStore> store(&m_store);
    const QStringList events = m_draft.eventNames();
    QMap<QString, std::optional<QString>> items;
    for (qsizetype i = 0; i < events.size(); ++i)
        items.insert(QStringLiteral("events[%1]").arg(i), events[i]);
    const AnalyticsQuery query = m_store.reportQuery(items, false);
    const qint64 k = m_store.nextGeneration(kFunnelOptionsKind);
    std::optional<AnalyticsFunnelOptions> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsFunnelOptions> request = m_store.service().get<AnalyticsFunnelOptions>(m_store.inboxID(), QStringLiteral("funnel-options"), query);
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !store || !m_store.isCurrent(kFunnelOptionsKind, k))
        co_return;
    if (answer) {
        m_store.markOnline();
        if (!self)
            co_return;
        // An empty list keeps the windows offered so far, so the menu does not run empty.
        if (!answer->windows.isEmpty())
            m_windows = answer->windows;
        for (auto it = answer->props.constBegin(); it != answer->props.constEnd(); ++it)
            m_props.insert(it.key(), it.value());
        // Events asked for count as loaded even if the answer held no props for them. That is how
        // propsForEvent() tells an event without props from one not loaded yet.
        for (const QString &e : events) {
            m_loadedEvents.insert(e);
            m_failedPropEvents.remove(e);
        }
        // Props are useful whatever the draft is now, but the draft is refitted only if nothing
        // bumped the generation. The refit itself does not bump it, so a refresh() waiting on this
        // call goes on with the fitted draft.
        if (m_generation == g) {
            const FunnelDraft fitted = m_draft.fittingWindow(m_windows);
            if (fitted != m_draft)
                m_draft = fitted;
        }
        emit changed();
        co_return;
    }
    if (isAbandoned(error) || isCancellation(error))
        co_return;
    const AnalyticsFailure failure = AnalyticsFailure::from(error);
    m_store.handleFailure(failure, error);
    if (!self)
        co_return;
    // Props loaded earlier stay usable after a failure, so just the events that have none are
    // offered for a retry.
    for (const QString &e : events)
        if (!m_loadedEvents.contains(e))
            m_failedPropEvents.insert(e);
    emit changed();
}

// The one way in for edits. The change is made on a copy and fitted to the windows; if the result
// equals the draft, nothing is scheduled or emitted. The edit methods rely on this and simply
// leave the copy alone when an index is out of range.
void CustomFunnelEditor::update(const std::function<void(FunnelDraft &)> &change)
{
    FunnelDraft next = m_draft;
    change(next);
    next = next.fittingWindow(m_windows);
    if (next == m_draft)
        return;
    // One event not loaded yet is enough to fetch options again. Failed events are not in
    // m_loadedEvents, so the next effective edit tries them once more.
    bool needsOptions = false;
    for (const QString &e : next.eventNames())
        needsOptions |= !m_loadedEvents.contains(e);
    m_draft = next;
    cancelPending();
    // Outdates a refresh() that is still waiting, so its answer for the former draft cannot
    // replace the preview.
    ++m_generation;
    // An incomplete draft is shown as such at once, without waiting for the debounce. A runnable
    // one keeps the present preview until refresh() starts.
    if (!m_draft.isRunnable()) {
        setPreview(Preview::incomplete());
        m_isRefreshing = false;
    }
    schedulePreview(needsOptions);
    emit changed();
}

// Tokens count up from 1, leaving 0 free to mean nothing pending. Storing the new token is what
// cancels the earlier wait. With 450 ms, edits at 0 and 200 ms wake at 450 and 650: the first
// finds token 2 instead of its 1 and stops, the second refreshes.
void CustomFunnelEditor::schedulePreview(bool needsOptions)
{
    m_pendingToken = ++m_tokens;
    QCoro::connect(runPending(m_pendingToken, needsOptions), this, [] {});
}

QCoro::Task<void> CustomFunnelEditor::runPending(quint64 token, bool needsOptions)
{
    QPointer<CustomFunnelEditor> self(this);
    QCoro::Task<void> sleeping = m_store.clock().sleep(m_debounce);
    co_await std::move(sleeping);
    if (!self || m_pendingToken != token)
        co_return;  // a later edit or a load cancelled it
    // Cleared before the refresh, so hasPendingPreview() covers the wait and not the request that
    // follows.
    m_pendingToken = 0;
    QCoro::Task<void> refreshing = refresh(needsOptions);
    co_await std::move(refreshing);
}

void CustomFunnelEditor::addStep()
{
    update([](FunnelDraft &d) { d = d.addingStep(); });
}

void CustomFunnelEditor::removeStep(int index)
{
    update([index](FunnelDraft &d) {
        if (d.steps.size() > FunnelDraft::kMinSteps && index >= 0 && index < d.steps.size())
            d.steps.removeAt(index);
    });
}

void CustomFunnelEditor::moveStepUp(int index)
{
    update([index](FunnelDraft &d) {
        if (index >= 1 && index < d.steps.size())
            d.swapSteps(index, index - 1);
    });
}

void CustomFunnelEditor::moveStepDown(int index)
{
    update([index](FunnelDraft &d) {
        if (index >= 0 && index + 1 < d.steps.size())
            d.swapSteps(index, index + 1);
    });
}

// Picking the same event again keeps the step's condition. A different event drops prop and value,
// since they belonged to the event before.
void CustomFunnelEditor::setEvent(const QString &event, int index)
{
    update([&event, index](FunnelDraft &d) {
        if (index < 0 || index >= d.steps.size() || d.steps[index].event == event)
            return;
        d.steps[index] = FunnelDraftStep{event, std::nullopt, std::nullopt};
    });
}

void CustomFunnelEditor::setProp(const QString &prop, int index)
{
    update([&prop, index](FunnelDraft &d) { d = d.settingProp(index, prop); });
}

void CustomFunnelEditor::clearProp(int index)
{
    update([index](FunnelDraft &d) { d = d.settingProp(index, std::nullopt); });
}

void CustomFunnelEditor::setValue(const QString &value, int index)
{
    update([&value, index](FunnelDraft &d) {
        if (index >= 0 && index < d.steps.size() && d.steps[index].prop)
            d.steps[index].value = value;
    });
}

// Only the key is stored, and update() may still exchange it through fittingWindow() if it does
// not suit the draft.
void CustomFunnelEditor::setWindow(const AnalyticsFunnelWindow &window)
{
    update([&window](FunnelDraft &d) { d.window = window.key; });
}

std::optional<QList<AnalyticsEventProp>> CustomFunnelEditor::propsForEvent(const QString &event) const
{
    if (event.isEmpty())
        return QList<AnalyticsEventProp>{};
    const auto it = m_props.constFind(event);
    if (it != m_props.constEnd())
        return *it;
    if (m_loadedEvents.contains(event))
        return QList<AnalyticsEventProp>{};
    return std::nullopt;
}

bool CustomFunnelEditor::canSave() const
{
    return m_draft.isRunnable() && !m_name.trimmed().isEmpty() && !m_isSaving && !m_isMissing && !isAwaitingView();
}

QString CustomFunnelEditor::displayName() const
{
    const QString trimmed = m_name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("New funnel") : trimmed;
}

// A view stores a number of days, which can describe a range only if it ends today. Nothing is
// stored either when the span equals the page's default: with a default of 28, a span of 28 gives
// nothing and a span of 7 gives 7.
std::optional<qint64> CustomFunnelEditor::periodDaysToSave() const
{
    const AnalyticsDateRange range = m_store.dateRange();
    if (range.to != m_store.today())
        return std::nullopt;
    const qint64 n = analyticsDaySpan(range.from, range.to);
    return n == m_store.pageDefaultDays() ? std::nullopt : std::optional<qint64>(n);
}

// Creates the view or, once m_view is set, updates it. m_isSaving makes canSave() false and stays
// set until the saved funnels are reloaded, which blocks a second save in between.
QCoro::Task<std::optional<AnalyticsSavedView>> CustomFunnelEditor::save()
{
    if (!canSave())
        co_return std::nullopt;
    QPointer<CustomFunnelEditor> self(this);
    QPointer<AnalyticsAppStore> store(&m_store);
    m_isSaving = true;
    m_writeError.reset();
    emit changed();

    AnalyticsViewWrite body;
    // The kind is sent on creation only; an update goes to an existing view by its id.
    if (!m_view)
        body.kind = QStringLiteral("funnel");
    body.name = m_name.trimmed();
    body.definition = m_draft.definition();
    body.filters = analyticsViewFiltersFromState(m_store.filters().removing(m_store.hiddenFilters()));
    body.periodDays = periodDaysToSave();
    const qint64 inbox = m_store.inboxID();
    const QString path = m_view ? QStringLiteral("views/%1").arg(m_view->id) : QStringLiteral("views");
    const HTTPMethod method = m_view ? HTTPMethod::patch : HTTPMethod::post;
    AnalyticsService *service = &m_store.service();
    // The closure holds copies and the service pointer instead of the editor, so the request does
    // not depend on the editor living on.
    std::function<QCoro::Task<AnalyticsViewEnvelope>()> operation = [service, inbox, path, method, body]() {
        return service->send<AnalyticsViewEnvelope>(inbox, path, method, body);
    };
    QCoro::Task<AnalyticsFetch<AnalyticsViewEnvelope>> writing = m_store.write<AnalyticsViewEnvelope>(kSaveKind, operation);
    const AnalyticsFetch<AnalyticsViewEnvelope> result = co_await std::move(writing);
    if (!self || !store)
        co_return std::nullopt;
    std::optional<AnalyticsSavedView> saved;
    switch (result.kind()) {
    case AnalyticsFetch<AnalyticsViewEnvelope>::Kind::value: {
        // The server's answer becomes the view, so the next save is a PATCH to its id. m_viewID is
        // left as it was, empty for a new funnel.
        saved = result.value()->view;
        m_view = saved;
        m_name = saved->name;
        m_store.toasts().show(QStringLiteral("View saved."));
        emit changed();
        QCoro::Task<std::optional<AnalyticsFailure>> reloading = m_store.loadFunnelViews();
        co_await std::move(reloading);
        if (!self)
            co_return saved;
        break;
    }
    case AnalyticsFetch<AnalyticsViewEnvelope>::Kind::failed: m_writeError = writeErrorText(*result.failure()); break;
    case AnalyticsFetch<AnalyticsViewEnvelope>::Kind::stale: break;
    }
    m_isSaving = false;
    emit changed();
    co_return saved;
}

QCoro::Task<void> CustomFunnelEditor::togglePin()
{
    if (!m_view || m_isPinning)
        co_return;
    QPointer<CustomFunnelEditor> self(this);
    QPointer<AnalyticsAppStore> store(&m_store);
    m_isPinning = true;
    m_writeError.reset();
    emit changed();
    // A view with a position is pinned. The same path takes DELETE to unpin and POST to pin, and
    // the toast follows the position in the answer rather than the one read here.
    const bool pinned = m_view->position.has_value();
    const qint64 inbox = m_store.inboxID();
    const QString path = QStringLiteral("views/%1/pin").arg(m_view->id);
    AnalyticsService *service = &m_store.service();
    std::function<QCoro::Task<AnalyticsViewEnvelope>()> operation = [service, inbox, path, pinned]() {
        return service->send<AnalyticsViewEnvelope>(inbox, path, pinned ? HTTPMethod::delete_ : HTTPMethod::post);
    };
    QCoro::Task<AnalyticsFetch<AnalyticsViewEnvelope>> writing = m_store.write<AnalyticsViewEnvelope>(kPinKind, operation);
    const AnalyticsFetch<AnalyticsViewEnvelope> result = co_await std::move(writing);
    if (!self || !store)
        co_return;
    if (result.kind() == AnalyticsFetch<AnalyticsViewEnvelope>::Kind::value) {
        m_view = result.value()->view;
        m_store.toasts().show(m_view->position ? QStringLiteral("Pinned to the Overview.") : QStringLiteral("Unpinned from the Overview."));
        emit changed();
        QCoro::Task<std::optional<AnalyticsFailure>> reloading = m_store.loadFunnelViews();
        co_await std::move(reloading);
        if (!self)
            co_return;
    } else if (result.kind() == AnalyticsFetch<AnalyticsViewEnvelope>::Kind::failed) {
        m_writeError = writeErrorText(*result.failure());
    }
    m_isPinning = false;
    emit changed();
}

QCoro::Task<bool> CustomFunnelEditor::deleteView()
{
    if (!m_view || m_isDeleting)
        co_return false;
    QPointer<CustomFunnelEditor> self(this);
    QPointer<AnalyticsAppStore> store(&m_store);
    m_isDeleting = true;
    m_writeError.reset();
    emit changed();
    const qint64 inbox = m_store.inboxID();
    const QString path = QStringLiteral("views/%1").arg(m_view->id);
    AnalyticsService *service = &m_store.service();
    std::function<QCoro::Task<AnalyticsDeletedResponse>()> operation = [service, inbox, path]() {
        return service->send<AnalyticsDeletedResponse>(inbox, path, HTTPMethod::delete_);
    };
    QCoro::Task<AnalyticsFetch<AnalyticsDeletedResponse>> writing = m_store.write<AnalyticsDeletedResponse>(kDeleteKind, operation);
    const AnalyticsFetch<AnalyticsDeletedResponse> result = co_await std::move(writing);
    if (!self || !store)
        co_return false;
    bool deleted = false;
    if (result.kind() == AnalyticsFetch<AnalyticsDeletedResponse>::Kind::value) {
        // An answer that deleted nothing is a failure: the funnel is still there.
        if (result.value()->deleted) {
            deleted = true;
            m_store.toasts().show(QStringLiteral("View deleted."));
            QCoro::Task<std::optional<AnalyticsFailure>> reloading = m_store.loadFunnelViews();
            co_await std::move(reloading);
            // The deletion has already succeeded, so the result is true even though the editor
            // went away during the reload.
            if (!self)
                co_return true;
        } else {
            m_writeError = QStringLiteral("Could not delete the funnel. Try again.");
        }
    } else if (result.kind() == AnalyticsFetch<AnalyticsDeletedResponse>::Kind::failed) {
        m_writeError = writeErrorText(*result.failure());
    }
    m_isDeleting = false;
    emit changed();
    co_return deleted;
}

// For invalid input, shows one field's message, chosen by the order of this list: with errors for
// both definition and name, the one for name wins. Fields outside the list come next, then the
// payload. Other kinds use the failure's own text.
QString CustomFunnelEditor::writeErrorText(const AnalyticsFailure &failure)
{
    if (failure.kind() == AnalyticsFailure::Kind::invalid) {
        for (const char *field : {"name", "definition", "period_days", "pinned", "kind"}) {
            const auto it = failure.fields().constFind(QLatin1String(field));
            if (it != failure.fields().constEnd())
                return *it;
        }
        if (!failure.fields().isEmpty())
            return failure.fields().first();
        return failure.payload();
    }
    return failure.text();
}

#include "moc_CustomFunnelEditor.cpp"
