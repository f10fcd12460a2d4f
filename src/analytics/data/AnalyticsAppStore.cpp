/*
 * Keeps the state behind one app's analytics pages: the open page, its filters, the current day,
 * the app's header and availability, the filter options and the saved funnels. A load takes a
 * number from nextGeneration() for its kind, and after the wait its answer is stored only if
 * isCurrent() still accepts that number, so a newer load replaces an older one. Failures pass
 * through handleFailure(), which turns them into an offline or switched-off state or a sign-out;
 * markOnline() undoes the offline state. The day comes from the server where known, and date
 * ranges and queries are worked out from it. Options loads are shared through an OptionsRun that
 * several callers can wait for.
 */
#include "analytics/data/AnalyticsAppStore.h"

#include "service/APIError.h"

#include <QCoro/QCoroSignal>

// A running options load; callers that ask for the same options wait for it.
struct AnalyticsAppStore::OptionsRun : QObject {
    Q_OBJECT
public:
    // Set before the signal goes out, so a caller that arrives late sees it and does not wait for
    // a signal that has already passed.
    bool done = false;
    bool abandoned = false;  // a different request replaced it: its answer changes nothing
    // The load itself, a request that replaces it and the store's destructor may each call this;
    // the first call wakes the waiting callers and later ones do nothing.
    void finish()
    {
        if (done)
            return;
        done = true;
        emit finished();
    }
signals:
    void finished();
};

// The query is a sorted map, so its entries are mixed in key order and equal queries hash alike,
// whatever order they were filled in.
size_t qHash(const AnalyticsRequestKey &k, size_t seed) noexcept
{
    seed = qHashMulti(seed, k.inboxID, k.page);
    for (auto it = k.query.constBegin(); it != k.query.constEnd(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}

AnalyticsAppStore::AnalyticsAppStore(qint64 inboxID, std::optional<AnalyticsPage> page, std::shared_ptr<AnalyticsService> service,
                                     AnalyticsIndexStore &index, AnalyticsToasts &toasts, PollClock &clock, AnalyticsSession session,
                                     Options options, QObject *parent)
    : QObject(parent), m_inboxID(inboxID), m_page(page.value_or(AnalyticsPage())), m_service(std::move(service)), m_index(index),
      m_toasts(toasts), m_clock(clock), m_session(std::move(session)), m_timing(options)
{
    const QDateTime now = m_clock.now();
    // The server's day, carried forward to now, comes before a day worked out from the clock
    // alone.
    m_today = index.serverDay() ? index.serverDay()->currentDay(now) : analyticsDayString(now);
    // A header in the index means that analytics are on. An entry among the available apps means
    // off, and gives enough for a provisional header with name, icon and platform. With neither,
    // m_app stays empty until refreshHeader() gets an answer.
    if (std::optional<AnalyticsAppHeader> header = index.header(inboxID)) {
        m_app = header;
        m_availability = AnalyticsAvailability::on();
    } else if (std::optional<AnalyticsAvailableApp> entry = index.availableApp(inboxID)) {
        AnalyticsAppHeader h;
        h.id = inboxID;
        h.name = entry->name;
        h.iconUrl = entry->iconUrl;
        h.platform = entry->platform;
        m_app = h;
        m_availability = AnalyticsAvailability::off(entry->keptData);
    }
}

// Wires a store to the shared index and toasts, the system clock and the live service. Each call
// makes a new store with a service object of its own; the caller owns the store.
std::unique_ptr<AnalyticsAppStore> AnalyticsAppStore::forRoute(qint64 inboxID, std::optional<AnalyticsPage> page)
{
    return std::make_unique<AnalyticsAppStore>(inboxID, std::move(page), std::make_shared<LiveAnalyticsService>(APIClient::shared()),
                                               AnalyticsIndexStore::shared(), AnalyticsToasts::shared(), PollClock::system(),
                                               AnalyticsSession::application(), Options{});
}

AnalyticsAppStore::~AnalyticsAppStore()
{
    // Releases callers that still wait for the options instead of holding them until the request
    // returns. They may resume while the store is being destroyed, so loadOptions() and
    // ensureOptions() must touch no member after their waits.
    if (m_optionsRun)
        m_optionsRun->finish();
}

// A hook filled in from elsewhere, so the store need not know the type of the object that is made.
// It starts empty.
std::function<QObject *(AnalyticsAppStore &)> &AnalyticsAppStore::usersFactory()
{
    static std::function<QObject *(AnalyticsAppStore &)> factory;
    return factory;
}

// Made on first use and then kept. While no factory is set the result is null, and a later call
// tries again.
QObject *AnalyticsAppStore::users()
{
    if (!m_users && usersFactory())
        m_users = usersFactory()(*this);
    return m_users;
}

// ---- rules ----

qint64 AnalyticsAppStore::nextGeneration(const AnalyticsRequestKind &kind)
{
    // A kind without an entry counts as 0, so its first load gets 1. A second load gets 2, which
    // makes the first one outdated; other kinds have their own numbers and are not affected.
    const qint64 next = m_generations.value(kind) + 1;
    m_generations.insert(kind, next);
    return next;
}

void AnalyticsAppStore::updateToday(const QDateTime &date)
{
    QString candidate;
    // The day from the options answer comes first, then the index's server day, then the clock. A
    // change is announced only when the day differs, so frequent calls cost no redraw.
    if (m_optionsDay)
        candidate = m_optionsDay->currentDay(date);
    else if (m_index.serverDay())
        candidate = m_index.serverDay()->currentDay(date);
    else
        candidate = analyticsDayString(date);
    if (candidate != m_today) {
        m_today = candidate;
        emit changed();
    }
}

AnalyticsDateRange AnalyticsAppStore::dateRange() const
{
    const AnalyticsPeriodChoice &p = m_filters.period;
    if (p.kind() == AnalyticsPeriodChoice::Kind::custom)
        return {p.from(), p.to()};
    // Both ends count. For 7 days the start is today shifted by 1 - 7 = -6, and six earlier days
    // plus today make seven. A tab default takes its count from the open page.
    const qint64 n = p.kind() == AnalyticsPeriodChoice::Kind::days ? p.dayCount() : pageDefaultDays();
    return {shiftAnalyticsDay(m_today, 1 - n), m_today};
}

// Hidden filters are left out of the query but stay in m_filters, so they apply again once they
// are no longer hidden.
QMap<QString, QString> AnalyticsAppStore::filterQuery() const
{
    return m_filters.removing(m_hiddenFilters).queryItems(pageDefaultDays(), m_today);
}

// An extra with a value replaces the filter of the same key, and one without a value removes it:
// an empty extra for "to" drops the end date that the filters gave. With filtered false, just the
// extras that have a value remain.
QMap<QString, QString> AnalyticsAppStore::reportQuery(const QMap<QString, std::optional<QString>> &extra, bool filtered) const
{
    QMap<QString, QString> q = filtered ? filterQuery() : QMap<QString, QString>{};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        if (it.value())
            q.insert(it.key(), *it.value());
        else
            q.remove(it.key());
    }
    return q;
}

// Pages that do not depend on the filters: requestKey() gives them no query and loadOptions() does
// nothing for them.
bool AnalyticsAppStore::isPagelessKind(const AnalyticsPage &page)
{
    using K = AnalyticsPage::Kind;
    return page.kind() == K::user || page.kind() == K::users || page.kind() == K::live || page.kind() == K::setup;
}

AnalyticsRequestKey AnalyticsAppStore::requestKey() const
{
    AnalyticsRequestKey key;
    key.inboxID = m_inboxID;
    // Events pages share one key, so moving from one to another under the same filters asks for
    // the same data.
    key.page = m_page.isEventsPage() ? AnalyticsPage::events(std::nullopt) : m_page;
    if (!isPagelessKind(m_page))
        key.query = filterQuery();
    return key;
}

// Tells whether an explicit period equals a page's default. With a default of 30, a custom range
// of 30 days counts if it ends today, but not if it ended yesterday. A period that is already the
// tab default gives false, as there is nothing to convert.
bool AnalyticsAppStore::coversDefault(const AnalyticsPeriodChoice &period, int defaultDays) const
{
    if (period.kind() == AnalyticsPeriodChoice::Kind::days)
        return period.dayCount() == defaultDays;
    if (period.kind() == AnalyticsPeriodChoice::Kind::custom)
        return period.to() == m_today && analyticsDaySpan(period.from(), period.to()) == defaultDays;
    return false;
}

void AnalyticsAppStore::open(const AnalyticsPage &page)
{
    if (page == m_page)
        return;
    const AnalyticsPage old = m_page;
    // Judged by the page being left. If its default is 30 days and 30 days are chosen, the choice
    // becomes the tab default, so a new page with a default of 7 shows 7 rather than 30.
    if (coversDefault(m_filters.period, old.defaultDays()))
        m_filters.period = AnalyticsPeriodChoice::tabDefault();
    // Hidden filters and linked reports belong to the old page. openView() therefore sets its
    // links after this call.
    m_hiddenFilters.clear();
    linkedRetention.reset();
    linkedTrend.reset();
    // Moving between paths pages counts as one visit; another move makes ensureOptions() load the
    // options again.
    if (!(old.isPathsPage() && page.isPathsPage()))
        m_optionsReadThisVisit = false;
    m_previousPage = old;
    m_page = page;
    emit changed();
    updateToday(m_clock.now());
    // Moving within a tab does not schedule a header refresh.
    if (page.tab() != old.tab())
        scheduleHeaderRefresh();
}

void AnalyticsAppStore::setFilters(AnalyticsFilterState filters)
{
    // Brings the filters into one form before comparing: hidden ones are dropped, and a day count
    // equal to the page's default becomes the tab default. The same selection reached in two ways
    // then raises no signal.
    filters = filters.removing(m_hiddenFilters);
    if (filters.period.kind() == AnalyticsPeriodChoice::Kind::days && filters.period.dayCount() == pageDefaultDays())
        filters.period = AnalyticsPeriodChoice::tabDefault();
    if (filters != m_filters) {
        m_filters = filters;
        emit changed();
    }
}

// Changes what filterQuery() leaves out, not the filters themselves; applyHiddenFilters() is the
// step that removes the hidden values from m_filters.
void AnalyticsAppStore::setHiddenFilters(QSet<AnalyticsFilterKey> keys)
{
    if (keys != m_hiddenFilters) {
        m_hiddenFilters = std::move(keys);
        emit changed();
    }
}

void AnalyticsAppStore::applyHiddenFilters()
{
    const AnalyticsFilterState cleared = m_filters.removing(m_hiddenFilters);
    if (cleared != m_filters) {
        m_filters = cleared;
        emit changed();
    }
}

// Swaps one events page for another without the effects of open(): the filters, hidden filters,
// linked reports and previous page stay as they are.
void AnalyticsAppStore::replaceEventsPage(const AnalyticsPage &page)
{
    if (page != m_page && page.isEventsPage() && m_page.isEventsPage()) {
        m_page = page;
        emit changed();
    }
}

// An anchor serves once: it is erased as it is handed out, so the next visit does not jump there
// again. It is copied first because erasing ends the iterator.
std::optional<AnalyticsScrollAnchor> AnalyticsAppStore::takeScrollAnchor(const AnalyticsPage &page)
{
    auto it = scrollAnchors.find(page);
    if (it == scrollAnchors.end())
        return std::nullopt;
    const AnalyticsScrollAnchor anchor = *it;
    scrollAnchors.erase(it);
    return anchor;
}

void AnalyticsAppStore::updateLastReceived(const std::optional<QString> &lastReceivedAt)
{
    if (!m_app || m_app->lastReceivedAt == lastReceivedAt)
        return;
    m_app = m_app->withLastReceivedAt(lastReceivedAt);
    // The index gets the new time too, so readers of its header agree with this store.
    m_index.updateHeader(*m_app);
    emit changed();
}

bool AnalyticsAppStore::showsNoEventsYet() const
{
    using K = AnalyticsPage::Kind;
    // False while no header is known, so the notice does not appear before it is clear whether
    // events were received.
    return m_app && !m_app->received && m_page.kind() != K::live && m_page.kind() != K::setup;
}

void AnalyticsAppStore::markOnline()
{
    if (!m_isOffline)
        return;
    m_isOffline = false;
    emit changed();
    const bool running = m_optionsRun && !m_optionsRun->done;
    // Makes up for an options load that failed, unless the page needs none or a run is already
    // under way. It is started on its own because this function is not a coroutine and its callers
    // do not wait for the options.
    if (m_optionsFailed && !isPagelessKind(m_page) && !running)
        QCoro::connect(loadOptions(), this, [] {});
}

// Applies what a failure means for the whole store; showing its text is left to the caller.
// Listeners and the sign-out hook run inside this call and may delete the store, so a coroutine
// must check that it still exists before touching members again.
void AnalyticsAppStore::handleFailure(const AnalyticsFailure &failure, const std::exception_ptr &error)
{
    switch (failure.kind()) {
    case AnalyticsFailure::Kind::offline:
        if (!m_isOffline) {
            m_isOffline = true;
            emit changed();
        }
        return;
    case AnalyticsFailure::Kind::disabled: {
        // The last header answer knows best whether data is kept, then the index entry; with
        // neither, none is assumed.
        bool kept = false;
        if (m_holdsData)
            kept = *m_holdsData;
        else if (std::optional<AnalyticsAvailableApp> entry = m_index.availableApp(m_inboxID))
            kept = entry->keptData;
        setAvailability(AnalyticsAvailability::off(kept));
        return;
    }
    default:
        if (error && isUnauthorized(error) && m_session.signOut)
            m_session.signOut();
        return;
    }
}

void AnalyticsAppStore::openView(const AnalyticsViewLink &link)
{
    // open() has to come first because it clears the linked reports. setFilters() then compares
    // the period with the new page's default, not the old one's.
    open(link.page);
    linkedRetention = link.retention;
    linkedTrend = link.trend;
    setFilters(link.filters);
}

void AnalyticsAppStore::setApp(std::optional<AnalyticsAppHeader> app)
{
    if (app != m_app) {
        m_app = std::move(app);
        emit changed();
    }
}

void AnalyticsAppStore::setAvailability(AnalyticsAvailability a)
{
    if (a != m_availability) {
        m_availability = a;
        emit changed();
    }
}

// ---- loads ----

QCoro::Task<void> AnalyticsAppStore::refresh()
{
    QPointer<AnalyticsAppStore> self(this);
    updateToday(m_clock.now());
    QCoro::Task<void> header = refreshHeader();
    co_await std::move(header);
    // With analytics off and no data kept there are no funnels to ask for. With data kept they are
    // still loaded.
    if (!self || m_availability == AnalyticsAvailability::off(false))
        co_return;
    QCoro::Task<std::optional<AnalyticsFailure>> views = loadFunnelViews();
    co_await std::move(views);
}

QCoro::Task<void> AnalyticsAppStore::refreshHeader()
{
    // Once the header request is known to be missing on this server it is not sent again; just the
    // day is kept up to date.
    if (m_headerMissing) {
        updateToday(m_clock.now());
        co_return;
    }
    QPointer<AnalyticsAppStore> self(this);
    const qint64 g = nextGeneration(QStringLiteral("header"));
    // Marks the first load only; refreshing a header that is already shown raises no loading
    // state.
    m_isLoadingHeader = !m_app.has_value();
    // The time is noted and the write mark lowered before the request goes out, so a write marked
    // while it runs still makes the header due afterwards.
    m_headerReadAt = m_clock.monotonicMs();
    m_wroteSinceHeader = false;
    emit changed();

    std::optional<AnalyticsHeaderResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsHeaderResponse> request = m_service->get<AnalyticsHeaderResponse>(m_inboxID, QStringLiteral("header"), {});
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !isCurrent(QStringLiteral("header"), g))
        co_return;
    if (answer) {
        markOnline();
        m_serverIsCurrent = true;
        m_holdsData = answer->holdsData;
        m_headerError.reset();
        setApp(answer->app);
        if (!answer->enabled) {
            setAvailability(AnalyticsAvailability::off(answer->holdsData));
        } else {
            setAvailability(AnalyticsAvailability::on());
            m_index.updateHeader(answer->app);
        }
        updateToday(m_clock.now());
    } else {
        // Forgets the reading time so that headerDue() is true and the next change of tab tries
        // again without waiting for the interval.
        m_headerReadAt.reset();
        if (!isAbandoned(error)) {
            const AnalyticsFailure f = AnalyticsFailure::from(error);
            // Not found has two meanings. If the app is known and no header answer has shown the
            // server to be current, the request itself is taken to be missing there, and the store
            // carries on with the index's header. If no app is known, the error text below says
            // that the app is not in the analytics.
            if (f.kind() == AnalyticsFailure::Kind::notFound && m_serverIsCurrent != true && m_app) {
                m_headerMissing = true;
                m_serverIsCurrent = false;
                if (std::optional<AnalyticsAppHeader> h = m_index.header(m_inboxID))
                    setApp(*h);
                updateToday(m_clock.now());
            } else {
                handleFailure(f, error);
                if (!self)
                    co_return;
                // An error text is needed only when there is no header to show; otherwise the old
                // one stays on screen.
                if (!m_app) {
                    switch (f.kind()) {
                    case AnalyticsFailure::Kind::notFound: m_headerError = QStringLiteral("This app is not in your analytics."); break;
                    default: m_headerError = f.text(); break;
                    }
                }
                updateToday(m_clock.now());
            }
        }
    }
    // Checked again because listeners of the signals above may have started a newer load, and the
    // loading flag then belongs to that one.
    if (isCurrent(QStringLiteral("header"), g))
        m_isLoadingHeader = false;
    emit changed();
}

void AnalyticsAppStore::scheduleHeaderRefresh()
{
    // A newer token supersedes a pending refresh.
    QCoro::connect(delayedHeaderRefresh(++m_headerRefreshToken), this, [] {});
}

bool AnalyticsAppStore::headerDue() const
{
    if (m_headerMissing)
        return false;
    // No reading time means that the header was not read yet or that the last attempt failed.
    if (!m_headerReadAt || m_wroteSinceHeader)
        return true;
    return m_clock.monotonicMs() - *m_headerReadAt >= m_timing.headerRefreshInterval.count();
}

QCoro::Task<void> AnalyticsAppStore::delayedHeaderRefresh(int token)
{
    QPointer<AnalyticsAppStore> self(this);
    QCoro::Task<void> sleeping = m_clock.sleep(m_timing.headerRefreshDelay);
    co_await std::move(sleeping);
    // After three quick changes of tab the sleepers hold 1, 2 and 3, and only the one holding 3
    // goes on. Whether the header is due is asked after the delay, so a refresh made meanwhile
    // counts.
    if (!self || token != m_headerRefreshToken || !headerDue())
        co_return;
    QCoro::connect(refreshHeader(), this, [] {});  // a separate task of its own
}

// Gives nothing on success, the failure if it still matters, and the interrupted text if the load
// was overtaken or abandoned or the store is gone.
QCoro::Task<std::optional<AnalyticsFailure>> AnalyticsAppStore::loadFunnelViews()
{
    QPointer<AnalyticsAppStore> self(this);
    const qint64 g = nextGeneration(QStringLiteral("views"));
    std::optional<AnalyticsViewsResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsViewsResponse> request = m_service->get<AnalyticsViewsResponse>(m_inboxID, QStringLiteral("views"), {});
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return AnalyticsFailure::message(QString::fromUtf8(AnalyticsFailure::interruptedText));
    if (answer) {
        if (isCurrent(QStringLiteral("views"), g)) {
            QList<AnalyticsSavedView> funnels;
            for (const AnalyticsSavedView &v : answer->views)
                if (v.kind.known() == AnalyticsViewKind::Known::funnel)
                    funnels.append(v);
            if (funnels != m_funnelViews) {
                m_funnelViews = funnels;
                emit changed();
            }
        }
        // An answer that a newer load has overtaken is not stored, but it still counts as success
        // for this caller.
        co_return std::nullopt;
    }
    if (isCurrent(QStringLiteral("views"), g) && !isAbandoned(error)) {
        const AnalyticsFailure f = AnalyticsFailure::from(error);
        handleFailure(f, error);
        co_return f;
    }
    co_return AnalyticsFailure::message(QString::fromUtf8(AnalyticsFailure::interruptedText));
}

// Holds its own share of the run, because the store may drop its pointer before the signal is
// sent. The done check comes first since the signal is sent once.
QCoro::Task<void> AnalyticsAppStore::waitFor(std::shared_ptr<OptionsRun> run)
{
    if (run->done)
        co_return;
    co_await qCoro(run.get(), &OptionsRun::finished);
}

QCoro::Task<void> AnalyticsAppStore::loadOptions()
{
    if (isPagelessKind(m_page))
        co_return;
    updateToday(m_clock.now());
    OptionsRequest request;
    const AnalyticsPeriodChoice &period = m_filters.period;
    // For the tab default no dates are sent; defaultDays alone tells the service the span.
    if (period.kind() != AnalyticsPeriodChoice::Kind::tabDefault) {
        const AnalyticsDateRange range = dateRange();
        request.query = {{QStringLiteral("from"), range.from}, {QStringLiteral("to"), range.to}};
    }
    request.defaultDays = pageDefaultDays();
    // Set before the wait, so ensureOptions() called in the meantime joins this load instead of
    // starting another.
    m_optionsReadThisVisit = true;
    if (m_optionsRun && !m_optionsRun->done) {
        if (m_optionsRequest == request) {
            QCoro::Task<void> joining = waitFor(m_optionsRun);
            co_await std::move(joining);
            co_return;
        }
        // Marked before finish(), so the old load changes nothing when its answer comes. Its
        // waiting callers are released now, without the options they asked for.
        m_optionsRun->abandoned = true;
        m_optionsRun->finish();
    }
    const qint64 g = nextGeneration(QStringLiteral("options"));
    m_optionsRequest = request;
    m_isLoadingOptions = true;
    emit changed();
    auto run = std::make_shared<OptionsRun>();
    // Stored before the load starts: a QCoro task runs at once and may finish within the next
    // statement, where it clears this pointer.
    m_optionsRun = run;
    QCoro::connect(runOptionsLoad(run, g, request), this, [] {});  // the caller waits for it below
    QCoro::Task<void> waiting = waitFor(run);
    co_await std::move(waiting);
}

QCoro::Task<void> AnalyticsAppStore::runOptionsLoad(std::shared_ptr<OptionsRun> run, qint64 g, OptionsRequest request)
{
    QPointer<AnalyticsAppStore> self(this);
    std::optional<AnalyticsOptionsResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsOptionsResponse> loading = m_service->options(m_inboxID, request.query, request.defaultDays);
        answer = co_await std::move(loading);
    } catch (...) {
        error = std::current_exception();
    }
    // A replaced run leaves the loading flag and the stored request alone, as they now belong to
    // its successor. finish() does nothing if the run was already released.
    if (!self || run->abandoned) {
        run->finish();
        co_return;
    }
    const bool current = isCurrent(QStringLiteral("options"), g);
    if (answer && current) {
        m_options = answer;
        m_optionsFailed = false;
        if (answer->today) {
            // The day is kept together with the moment it was read, so that it can be carried
            // forward. From here on updateToday() prefers it to the index's day.
            m_optionsDay = AnalyticsServerDay{*answer->today, m_clock.now()};
            updateToday(m_clock.now());
        }
    } else if (error && current && !isAbandoned(error)) {
        const AnalyticsFailure f = AnalyticsFailure::from(error);
        handleFailure(f, error);
        if (!self) {
            run->finish();
            co_return;
        }
        // If older options are still held they remain usable, so a failed reload does not count as
        // a failure and markOnline() does not repeat it.
        m_optionsFailed = !m_options.has_value();
    }
    if (isCurrent(QStringLiteral("options"), g)) {
        m_isLoadingOptions = false;
        // Cleared before finish() wakes the callers, so that they no longer see a load in
        // progress.
        m_optionsRun.reset();
        m_optionsRequest.reset();
    }
    emit changed();
    run->finish();
}

// Loads once per visit; open() starts a new visit. A failed load counts as read too, so it is not
// repeated here but by markOnline().
QCoro::Task<void> AnalyticsAppStore::ensureOptions()
{
    if (m_optionsReadThisVisit) {
        if (m_optionsRun && !m_optionsRun->done) {
            QCoro::Task<void> joining = waitFor(m_optionsRun);
            co_await std::move(joining);
        }
        co_return;
    }
    QCoro::Task<void> loading = loadOptions();
    co_await std::move(loading);
}

namespace {
// Picks just the ids out of the alerts answer, which is enough to look for one rule.
struct AlertIds {
    struct Rule {
        qint64 id = 0;
        static auto jsonFields() { return std::make_tuple(json::field("id", &Rule::id)); }
    };
    QList<Rule> alerts;
    static auto jsonFields() { return std::make_tuple(json::field("alerts", &AlertIds::alerts, json::orDefault)); }
};
} // namespace

// Not found for an alert may mean that the alert is gone or that the server lacks the request. The
// list of alerts settles it: if id 5 is still listed, the request is what is missing and the
// latest-server text is returned; if not, the alert is gone and the result is empty. Without a
// usable list the given failure stands.
QCoro::Task<std::optional<AnalyticsFailure>> AnalyticsAppStore::confirmAlertMissing(AnalyticsFailure failure, qint64 alertID)
{
    if (failure.kind() != AnalyticsFailure::Kind::notFound)
        co_return failure;
    QPointer<AnalyticsAppStore> self(this);
    const qint64 g = nextGeneration(QStringLiteral("alerts.confirm"));
    std::optional<AlertIds> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AlertIds> request = m_service->get<AlertIds>(m_inboxID, QStringLiteral("alerts"), reportQuery({}, false));
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return failure;
    const bool current = isCurrent(QStringLiteral("alerts.confirm"), g);
    if (answer && current) {
        markOnline();
        for (const AlertIds::Rule &rule : answer->alerts)
            if (rule.id == alertID)
                co_return AnalyticsFailure::notFound(QString::fromUtf8(AnalyticsFailure::latestServerText));
        co_return std::nullopt;
    }
    if (error && current && !isAbandoned(error))
        handleFailure(AnalyticsFailure::from(error), error);
    co_return failure;
}

// ---- writes ----

AnalyticsFailure AnalyticsAppStore::writeFailure(const std::exception_ptr &error) const
{
    AnalyticsFailure f = AnalyticsFailure::from(error);
    // A missing request is read by what the header showed. On a server known to be current the
    // item itself is gone; if that is false or not yet known, the text points to the latest server
    // instead.
    if (f.kind() == AnalyticsFailure::Kind::notFound && isMissingRouteMessage(f.payload()))
        return AnalyticsFailure::notFound(QString::fromUtf8(m_serverIsCurrent == true ? AnalyticsFailure::goneText : AnalyticsFailure::latestServerText));
    return f;
}

#include "AnalyticsAppStore.moc"

#include "moc_AnalyticsAppStore.cpp"
