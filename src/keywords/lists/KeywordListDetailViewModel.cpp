/*
 * Keeps one keyword list in step with the backend. Most changes go out through mutate and are
 * followed by load, so rows come from a fresh answer instead of being edited in place. load hands
 * its answer to setDetail, which stores it, warms icons and emits detailChanged; changed is
 * emitted separately by the callers. Coroutines that use members after a co_await hold a QPointer
 * and test it first, because the screen can destroy the store while a request is out. Separate
 * counters for loads and polling let a newer call overrule an older one that is still waiting.
 */
#include "keywords/lists/KeywordListDetailViewModel.h"

#include "keywords/lists/ListErrors.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"
#include "ui/Countries.h"
#include "ui/IconImageCache.h"

#include <QCollator>

#include <algorithm>
#include <chrono>
#include <vector>

// The client, session store and clock are kept as references, so they must outlive this object.
// Nothing is requested here; the detail stays empty until load or apply.
KeywordListDetailViewModel::KeywordListDetailViewModel(qint64 listId, APIClient &api, AuthStore &auth, PollClock &clock,
                                                       QObject *parent)
    : QObject(parent), m_listId(listId), m_api(api), m_auth(auth), m_clock(clock)
{
}

// The poll loop is not cancelled here: it finds the store gone at its next wake-up and ends.
KeywordListDetailViewModel::~KeywordListDetailViewModel() = default;

// load reads and writes the saved copy under this key, so a different format would leave earlier
// copies unread.
QString KeywordListDetailViewModel::cacheKey(qint64 listId)
{
    return QStringLiteral("keyword_list_") + QString::number(listId);
}

// ---- observable fields ------------------------------------------------------------------------

void KeywordListDetailViewModel::setNewTerm(const QString &text)
{
    // An equal text emits nothing, so a listener that writes the same text back cannot start a
    // signal loop.
    if (text == m_newTerm)
        return;
    m_newTerm = text;
    emit newTermChanged();
    emit changed();
}

void KeywordListDetailViewModel::setAddPlatform(StorePlatform platform)
{
    if (platform == m_addPlatform)
        return;
    m_addPlatform = platform;
    emit changed();
}

void KeywordListDetailViewModel::setSort(const Sort &sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit sortChanged();
    emit changed();
}

bool KeywordListDetailViewModel::hasPendingRows() const
{
    // Without a detail there is nothing to wait for: the result is false and startPolling starts
    // no loop.
    return m_detail && std::any_of(m_detail->keywords.cbegin(), m_detail->keywords.cend(), [](const KeywordListRow &r) { return r.pending; });
}

QStringList KeywordListDetailViewModel::iconWarmUpUrls(const KeywordListDetail &detail)
{
    QStringList urls;
    for (const KeywordListRow &row : detail.keywords) {
        if (!row.appsInRanking)
            continue;
        // A row with 10 apps looks at the first 4, a row with 2 at both. An app without an icon
        // address still uses up one of the places.
        const qsizetype n = std::min<qsizetype>(iconsPerRow, row.appsInRanking->size());
        for (qsizetype i = 0; i < n; ++i)
            if (const auto &url = row.appsInRanking->at(i).iconUrl)
                urls.append(*url);
    }
    return urls;
}

void KeywordListDetailViewModel::setDetail(std::optional<KeywordListDetail> detail)
{
    m_detail = std::move(detail);
    if (m_detail) {
        // Each address is asked for once per screen: a poll reload mostly repeats them.
        QStringList urls;
        for (const QString &url : iconWarmUpUrls(*m_detail))
            if (!m_warmedIcons.contains(url)) {
                // Inserting at once also drops repeats within one detail: an app that ranks in two
                // rows is fetched once.
                m_warmedIcons.insert(url);
                urls.append(url);
            }
        if (!urls.isEmpty())
            (m_icons ? *m_icons : IconImageCache::shared()).prefetch(urls);
    }
    emit detailChanged();
}

QString KeywordListDetailViewModel::trimSpacesAndTabs(const QString &text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // Text made only of blanks has start equal to end by now, so this loop does not run and the
    // result is empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// ---- loading and polling ----------------------------------------------------------------------

QCoro::Task<void> KeywordListDetailViewModel::load()
{
    QPointer<KeywordListDetailViewModel> self(this);
    const QString key = cacheKey(m_listId);
    // The saved copy is read only while nothing is shown. On a reload the present rows stay up
    // until the answer lands.
    if (!m_detail) {
        if (auto cached = readCachedResponse<KeywordListDetail>(key)) {
            setDetail(std::move(cached));
            emit changed();
        }
    }
    // Loads overlap (a poll reload and the reload after a change): only the latest one lands, so
    // an older answer that finishes decoding last never replaces a newer one.
    const quint64 generation = ++m_loadGeneration;
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keyword-lists/") + QString::number(m_listId));
    QCoro::Task<Fetched<KeywordListDetail>> fetching = fetchDecoded<KeywordListDetail>(std::move(request), DecodeOn::workerThread);
    Fetched<KeywordListDetail> answer = co_await std::move(fetching);
    // The pointer is tested before the counter, which is a member. If load 5 starts while load 4
    // is out, load 4 stops here without touching status, cache or rows.
    if (!self || generation != m_loadGeneration)
        co_return;
    using Load = listerrors::Status::Load;
    // An outcome not handled below leaves the detail alone, so the rows stay up next to the error
    // message.
    const Load outcome = m_status.settleLoad(answer, m_auth);
    if (outcome == Load::signedOut)
        co_return;  // the session is over; this store may be gone
    if (outcome == Load::answered) {
        // Saving has to come before the next line, which moves the value out of the answer.
        saveCachedResponse(*answer.value, key);
        setDetail(std::move(answer.value));
    } else if (outcome == Load::offline) {
        // The saved copy or nothing, even when a list was shown before.
        setDetail(readCachedResponse<KeywordListDetail>(key));
    }
    emit changed();
}

void KeywordListDetailViewModel::startPolling()
{
    // The counter moves on even when no row is pending, so an earlier loop ends in that case too.
    ++m_pollGeneration;
    const bool wasPolling = m_polling;
    m_polling = hasPendingRows();
    if (m_polling)
        runPoll(QPointer<KeywordListDetailViewModel>(this), m_pollGeneration);  // runs on by itself
    if (wasPolling != m_polling)
        emit changed();
}

// A static function with its arguments held by value: the coroutine never relies on a this pointer
// that may be gone after a pause. 45 pauses of 4 s make a start last at least 3 minutes if rows
// stay pending.
QCoro::Task<void> KeywordListDetailViewModel::runPoll(QPointer<KeywordListDetailViewModel> model, quint64 generation)
{
    // Taken while the model is known to exist. The loop can outlast the model during a pause, so
    // the clock must outlive both.
    PollClock &clock = model->m_clock;
    for (int counter = 0;; ++counter) {
        QCoro::Task<void> sleeping = clock.sleep(std::chrono::milliseconds(pollPauseMs));
        co_await std::move(sleeping);
        if (!model || model->m_pollGeneration != generation)
            co_return;
        QCoro::Task<void> loading = model->load();
        co_await std::move(loading);
        // The model can also go away during the reload, so the test before it is not enough.
        if (!model)
            co_return;
        if (model->m_pollGeneration != generation)
            co_return;  // a newer start owns the polling state
        // counter starts at 0, so 44 marks the 45th reload. A failed reload counts as well, which
        // keeps the loop bounded when the backend does not answer.
        if (!model->hasPendingRows() || counter == maxPollReloads - 1) {
            model->m_polling = false;
            emit model->changed();
            co_return;
        }
    }
}

// ---- changes ----------------------------------------------------------------------------------

QCoro::Task<bool> KeywordListDetailViewModel::mutate(QString path, HTTPMethod method, QueryMap query, std::optional<QByteArray> body)
{
    QPointer<KeywordListDetailViewModel> self(this);
    QCoro::Task<QByteArray> request = m_api.request(std::move(path), method, std::move(query), std::move(body));
    QCoro::Task<Fetched<EmptyResponse>> sending = listerrors::sendChange(std::move(request));
    const Fetched<EmptyResponse> answer = co_await std::move(sending);
    // With the object gone the status cannot be updated, but the caller still learns from the
    // answer itself whether the change went through.
    if (!self)
        co_return answer.value.has_value();
    const bool ok = m_status.settleChange(answer);
    // Only a refusal is announced here. After a success the caller's reload emits changed when it
    // lands.
    if (!ok)
        emit changed();
    co_return ok;
}

QCoro::Task<void> KeywordListDetailViewModel::add(QString country)
{
    QPointer<KeywordListDetailViewModel> self(this);
    // Text typed in the last moments reaches newTerm first.
    if (m_flushPendingEdits)
        m_flushPendingEdits();
    // This test has to follow the flush, or text still waiting in the field would count as empty.
    if (m_newTerm.isEmpty())
        co_return;
    // Stays set through the request, the reload and the start of polling. An exit with the object
    // still alive must clear it, or the screen would show an add in progress for good.
    m_isAdding = true;
    emit changed();
    // Term and store are copied now, so edits made while the request is out do not alter it.
    const AddBody body{m_newTerm, std::move(country), m_addPlatform};
    QCoro::Task<bool> sending = mutate(QStringLiteral("keyword-lists/%1/keywords").arg(m_listId), HTTPMethod::post, {},
                                       json::encode(body, json::Keys::wire));
    const bool ok = co_await std::move(sending);
    if (!self)
        co_return;
    if (!ok) {
        m_isAdding = false;
        emit changed();
        co_return;
    }
    // The term is cleared only after a success; a refused one stays for another try.
    setNewTerm(QString());
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
    if (!self)
        co_return;
    // Must follow the reload, because hasPendingRows looks at the rows now held, and the added
    // keyword arrives only with that answer.
    startPolling();
    m_isAdding = false;
    emit changed();
}

QCoro::Task<void> KeywordListDetailViewModel::remove(KeywordListRow row)
{
    QPointer<KeywordListDetailViewModel> self(this);
    QueryMap query;
    // The keyword id alone does not name a row: 17|us|ios and 17|de|ios share id 17. Country and
    // store pick the one to remove.
    query.insert(QStringLiteral("country"), row.country);
    query.insert(QStringLiteral("platform"), rawValue(row.effectivePlatform()));
    QCoro::Task<bool> sending = mutate(QStringLiteral("keyword-lists/%1/keywords/%2").arg(m_listId).arg(row.keyword.id),
                                       HTTPMethod::delete_, query, std::nullopt);
    const bool ok = co_await std::move(sending);
    // After a refusal there is nothing to reload; mutate has already announced the error.
    if (!self || !ok)
        co_return;
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> KeywordListDetailViewModel::removeRows(QList<KeywordListRow> rows)
{
    if (rows.isEmpty())
        co_return;
    QPointer<KeywordListDetailViewModel> self(this);
    RemovalBody body;
    body.rows.reserve(rows.size());
    // Each entry carries the same three parts that identify a row, and the whole selection goes
    // out in one request with one reload after it.
    for (const KeywordListRow &row : rows)
        body.rows.append(RemovalEntry{row.keyword.id, row.country, row.effectivePlatform()});
    QCoro::Task<bool> sending = mutate(QStringLiteral("keyword-lists/%1/keywords").arg(m_listId), HTTPMethod::delete_, {},
                                       json::encode(body, json::Keys::wire));
    const bool ok = co_await std::move(sending);
    if (!self || !ok)
        co_return;
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> KeywordListDetailViewModel::rename(QString name)
{
    // A name typed with a blank at each end is sent without them, and one of blanks alone returns
    // before any request.
    const QString trimmed = trimSpacesAndTabs(name);
    if (trimmed.isEmpty())
        co_return;
    QPointer<KeywordListDetailViewModel> self(this);
    QCoro::Task<bool> sending = mutate(QStringLiteral("keyword-lists/%1").arg(m_listId), HTTPMethod::patch, {},
                                       json::encode(RenameBody{trimmed}, json::Keys::wire));
    const bool ok = co_await std::move(sending);
    if (!self || !ok)
        co_return;
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

// No reload follows, since the list no longer exists after a success. The result goes to the
// caller, and no member is used after the await.
QCoro::Task<bool> KeywordListDetailViewModel::deleteList()
{
    QCoro::Task<bool> sending = mutate(QStringLiteral("keyword-lists/%1").arg(m_listId), HTTPMethod::delete_, {}, std::nullopt);
    const bool ok = co_await std::move(sending);
    co_return ok;
}

// ---- sorting ----------------------------------------------------------------------------------

QList<KeywordListRow> KeywordListDetailViewModel::sortedRows() const
{
    return m_detail ? sortRows(m_detail->keywords, m_sort) : QList<KeywordListRow>();
}

QList<KeywordListRow> KeywordListDetailViewModel::sortRows(const QList<KeywordListRow> &rows, const Sort &sort)
{
    // Keys are worked out once per row; the sort then moves indexes only.
    const bool asc = sort.ascending;
    std::vector<qsizetype> order(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order[size_t(i)] = i;
    auto byNumber = [asc](const std::vector<std::optional<qint64>> &keys) {
        // The comparator refers to the keys without copying them, so the vector must live until
        // the sort is done.
        return [&keys, asc](qsizetype a, qsizetype b) {
            const auto &x = keys[size_t(a)];
            const auto &y = keys[size_t(b)];
            // Testing x first also answers false when both are missing, which the sort needs for a
            // consistent order. With 5, none, 9 the descending result is 9, 5, none and the
            // ascending one 5, 9, none.
            if (!x)
                return false;
            if (!y)
                return true;
            return asc ? *x < *y : *x > *y;
        };
    };
    switch (sort.field) {
    case SortField::keyword: {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(rows.size()));
        for (const KeywordListRow &r : rows)
            keys.push_back(collator.sortKey(r.keyword.term.toCaseFolded()));  // case-insensitive on every collation backend
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            // Descending asks for c > 0 and does not negate the ascending test, so equal terms
            // give false both ways and keep their incoming order.
            return asc ? c < 0 : c > 0;
        });
        break;
    }
    case SortField::popularity:
    case SortField::difficulty:
    case SortField::results: {
        std::vector<std::optional<qint64>> keys;
        keys.reserve(size_t(rows.size()));
        for (const KeywordListRow &r : rows) {
            if (sort.field == SortField::popularity) {
                // Widened to qint64 so that the three number columns share one comparator.
                const auto v = r.popularitySortValue();
                keys.push_back(v ? std::optional<qint64>(*v) : std::nullopt);
            } else if (sort.field == SortField::difficulty) {
                keys.push_back(r.difficulty);
            } else {
                // This count is not optional, so no row is put last for lacking it.
                keys.push_back(r.resultsCount);
            }
        }
        std::stable_sort(order.begin(), order.end(), byNumber(keys));
        break;
    }
    }
    QList<KeywordListRow> out;
    out.reserve(rows.size());
    for (qsizetype i : order)
        out.append(rows.at(i));
    return out;
}

#include "moc_KeywordListDetailViewModel.cpp"
