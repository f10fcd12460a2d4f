/*
 * Holds the state of a keyword research and fills it from the API: what was typed is split and
 * merged into m_workingTerms, resolve posts the terms in chunks, and the answers go into
 * m_resultsByKey under store, country and term. What is shown is derived by looking up the working
 * terms for the current selection. Two loops then ask again for terms without an answer and for
 * those with a provisional one. Counters guard the waits: a task notes the session, loop or
 * suggestions number before it suspends and gives up if it has changed. Context and research are
 * also cached, for use offline and at the next start.
 */
#include "keywords/research/KeywordResearchViewModel.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"

#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <chrono>

// m_handledPlatform is copied from m_platform, so m_platform must be declared before it in the
// class: members are initialized in the order of declaration, not in the order written here.
// Starting equal, the store read from the settings doesn't count as a change of selection.
KeywordResearchViewModel::KeywordResearchViewModel(APIClient &api, AuthStore &auth, PollClock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_auth(auth), m_clock(clock), m_platform(savedPlatform()), m_handledPlatform(m_platform)
{
}

KeywordResearchViewModel::~KeywordResearchViewModel() = default;

KeywordResearchViewModel &KeywordResearchViewModel::shared()
{
    // Made on the first call and kept through a plain pointer, so no destructor runs for it at
    // exit. The sign-out hook is registered in the same step and therefore only once.
    static KeywordResearchViewModel *instance = [] {
        auto *model = new KeywordResearchViewModel(APIClient::shared(), AuthStore::shared());
        // Sign-out empties the research; the selection of country and store survives.
        AuthStore::shared().registerReset(AuthStore::ResetOrder::keywordResearch, [model] { model->reset(); }, model);
        return model;
    }();
    return *instance;
}

// ---- small helpers ----------------------------------------------------------------------------

StorePlatform KeywordResearchViewModel::savedPlatform()
{
    const QString raw = QSettings().value(QLatin1String(platformSettingKey)).toString();
    if (raw == QLatin1String("android"))
        return StorePlatform::android;
    if (raw == QLatin1String("mac"))
        return StorePlatform::mac;
    // A missing or unknown setting counts as iOS.
    return StorePlatform::ios;
}

// Decides when two spellings are the same term; duplicates, result keys and removal all go by it.
// The working terms keep the spelling the user typed, so a term has to be normalized on both sides
// of a comparison.
QString KeywordResearchViewModel::normalizedTerm(const QString &term)
{
    // QString::trimmed removes white space and the line breaks U+000A-U+000D, U+0085, U+2028, U+2029.
    return term.toLower().trimmed();
}

// Country "US" with the term " Photo Editor " gives a key ending in "|us|photo editor". Since
// store and country are in the key, results of several selections stay side by side, and going
// back to an earlier selection finds its results at once.
QString KeywordResearchViewModel::resultKey(StorePlatform platform, const QString &country, const QString &term)
{
    return rawValue(platform) + QLatin1Char('|') + country.toLower() + QLatin1Char('|') + normalizedTerm(term);
}

namespace {
// The tab needs its own test because Unicode files it under control characters, not under space
// separators. Line breaks are not matched; splitInput has already cut the text at them.
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Moves two indices towards each other. For a text of blanks only, start runs up to end, the
// second loop has nothing left to do and the result is empty.
QString trimSpacesAndTabs(const QString &s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && isSpaceOrTab(s.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(s.at(end - 1)))
        --end;
    return s.mid(start, end - start);
}

// An APIError brings a description meant for display; for other exceptions what() is the only text
// there is.
QString messageOf(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const APIError *>(&error))
        return api->errorDescription();
    return QString::fromLocal8Bit(error.what());
}
} // namespace

// Commas and line breaks both separate, so a pasted column of keywords works like a
// comma-separated line. The text "photo editor, meditation" with a Windows line break and "budget"
// after it gives three terms: the empty piece between the two break characters is skipped, and
// pieces made of blanks are dropped after trimming.
QStringList KeywordResearchViewModel::splitInput(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList out;
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString trimmed = trimSpacesAndTabs(piece);
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

// Keeps the order and the spelling of what is there and appends only new terms. With "Photo
// Editor" present, adding "photo editor" and "Meditation" gives "Photo Editor", "Meditation". The
// set is extended inside the loop, so duplicates within the added terms are caught too.
QStringList KeywordResearchViewModel::mergeTerms(const QStringList &existing, const QStringList &added)
{
    QStringList out = existing;
    QSet<QString> seen;
    seen.reserve(existing.size() + added.size());
    for (const QString &t : existing)
        seen.insert(normalizedTerm(t));
    for (const QString &t : added) {
        const QString n = normalizedTerm(t);
        if (seen.contains(n))
            continue;
        seen.insert(n);
        out.append(t);
    }
    return out;
}

// An estimate or a value below the floor is a usable result that may still be replaced by a better
// one, so the upgrade loop keeps asking for it. A result that names no source is taken as final.
bool KeywordResearchViewModel::isUpgradable(const KeywordResult &result)
{
    return result.popularitySource
        && (*result.popularitySource == QLatin1String("estimate") || *result.popularitySource == QLatin1String("below_floor"));
}

bool KeywordResearchViewModel::isWorkingTerm(const QString &term) const
{
    const QString n = normalizedTerm(term);
    for (const QString &t : m_workingTerms)
        if (normalizedTerm(t) == n)
            return true;
    return false;
}

// ---- observable setters -----------------------------------------------------------------------

void KeywordResearchViewModel::setCountry(const QString &country)
{
    // The comparison ends the round trip between model and picker. countryChanged goes out first,
    // so a listener that calls handleSelectionChange has cancelled the old loops before the other
    // two signals make the views read again.
    if (country == m_country)
        return;
    m_country = country;
    emit countryChanged();
    emit resultsChanged();  // the shown results follow the selection
    emit changed();
}

// The setting is written before the comparison, so choosing the store that is already current
// still records it. The country has no setting of its own here; it is saved with the research.
void KeywordResearchViewModel::setPlatform(StorePlatform platform)
{
    QSettings().setValue(QLatin1String(platformSettingKey), rawValue(platform));
    if (platform == m_platform)
        return;
    m_platform = platform;
    emit platformChanged();
    emit resultsChanged();
    emit changed();
}

// Ignoring an equal text matters because the field and the model write to each other; without the
// test each would keep answering the other's change.
void KeywordResearchViewModel::setInput(const QString &input)
{
    if (input == m_input)
        return;
    m_input = input;
    emit inputChanged();
    emit changed();
}

// ---- derived values ---------------------------------------------------------------------------

const KeywordResult *KeywordResearchViewModel::resultPtr(const QString &term) const
{
    // The pointer leads into the hash and holds only until the hash is next changed. It must not
    // be kept across storeResults, a removal or a co_await; callers that need the result for
    // longer copy it, as result() does.
    const auto it = m_resultsByKey.constFind(resultKey(m_platform, m_country, term));
    return it == m_resultsByKey.constEnd() ? nullptr : &it.value();
}

std::optional<KeywordResult> KeywordResearchViewModel::result(const QString &term) const
{
    if (const KeywordResult *r = resultPtr(term))
        return *r;
    return std::nullopt;
}

// Follows the order of the working terms, not that of the hash, and leaves out terms without an
// answer for the current selection. The list can therefore be shorter than the working terms, and
// stored results of other countries or stores don't appear in it.
QList<KeywordResult> KeywordResearchViewModel::results() const
{
    QList<KeywordResult> out;
    out.reserve(m_workingTerms.size());
    for (const QString &term : m_workingTerms)
        if (const KeywordResult *r = resultPtr(term))
            out.append(*r);
    return out;
}

// A term is pending if the current selection has no result for it. After a change of country the
// same terms can all be pending again, although their results for the former country are still
// stored.
QStringList KeywordResearchViewModel::pendingTerms() const
{
    QStringList out;
    for (const QString &term : m_workingTerms)
        if (!resultPtr(term))
            out.append(term);
    return out;
}

QStringList KeywordResearchViewModel::upgradableTerms() const
{
    QStringList out;
    for (const QString &term : m_workingTerms)
        if (const KeywordResult *r = resultPtr(term); r && isUpgradable(*r))
            out.append(term);
    return out;
}

// ---- storing ----------------------------------------------------------------------------------

void KeywordResearchViewModel::storeResults(const QList<KeywordResult> &results, const QString &country, StorePlatform platform)
{
    // A result that names its own store or country is filed under those; the values of the request
    // fill in only what is missing. An answer that arrives after the selection has changed thus
    // lands under the selection it was asked for, not under the new one.
    for (const KeywordResult &r : results) {
        const QString key = resultKey(r.platform.value_or(platform), r.country.value_or(country), r.keyword.term);
        m_resultsByKey.insert(key, r);
    }
    emit resultsChanged();
    emit changed();
}

// Looks at the first four competitors of each result. Those without an icon are passed over and
// not replaced by later ones: six competitors of which the second has no icon give three
// addresses.
void KeywordResearchViewModel::prefetchCompetitorIcons(const QList<KeywordResult> &results)
{
    QStringList urls;
    for (const KeywordResult &r : results) {
        const int n = std::min<qsizetype>(4, r.competitors.size());
        for (int i = 0; i < n; ++i)
            if (r.competitors.at(i).iconUrl)
                urls.append(*r.competitors.at(i).iconUrl);
    }
    if (!urls.isEmpty())
        IconImageCache::shared().prefetch(urls);
}

// Saves all working terms but only the results of the current selection. Terms without a result
// come back as pending when the research is restored, and the loops ask for them again.
void KeywordResearchViewModel::saveResearchCache()
{
    CachedResearch cached{m_workingTerms, results(), m_country, m_platform};
    saveCachedResponse(cached, QLatin1String(resultsCacheKey));
}

void KeywordResearchViewModel::setErrorFrom(const std::exception &error)
{
    m_errorMessage = messageOf(error);
    emit changed();
}

// ---- reset, context, restore ------------------------------------------------------------------

void KeywordResearchViewModel::reset()
{
    // The loops go first, and the raised numbers make tasks that are still waiting drop their
    // answers, so nothing of the old session flows back into the emptied state. m_isResolving is
    // left alone, since resolve lowers it when it notices the new session. Country and store are
    // kept.
    cancelLoops();
    ++m_sessionGeneration;
    ++m_suggestionsGeneration;
    m_storefronts.clear();
    m_recentSearches.clear();
    m_workingTerms.clear();
    m_suggestions.clear();
    m_resultsByKey.clear();
    m_input.clear();
    m_isOffline = false;
    m_errorMessage.reset();
    m_saveMessage.reset();
    emit inputChanged();
    emit resultsChanged();
    emit changed();
}

// As the new pair counts as handled at once, handleSelectionChange does nothing on the signals
// sent from here. The caller is therefore responsible for whatever has to be resolved for the new
// selection.
void KeywordResearchViewModel::applySelection(const QString &country, StorePlatform platform)
{
    // Country and platform change together, as one selection: both are set before anyone hears
    // of the change, and the selection counts as handled, so listeners never see (and resolve
    // for) a half-changed pair nor save the research under it.
    m_handledCountry = country;
    m_handledPlatform = platform;
    const bool countryChanges = country != m_country;
    const bool platformChanges = platform != m_platform;
    if (!countryChanges && !platformChanges)
        return;
    if (platformChanges)
        QSettings().setValue(QLatin1String(platformSettingKey), rawValue(platform));
    m_country = country;
    m_platform = platform;
    if (countryChanges)
        emit countryChanged();
    if (platformChanges)
        emit platformChanged();
    emit resultsChanged();
    emit changed();
}

QCoro::Task<void> KeywordResearchViewModel::loadContext()
{
    QPointer<KeywordResearchViewModel> self(this);
    // Compared after each wait: a sign-out raises the session number, and an answer that belongs
    // to the old session must not fill the new one.
    const quint64 session = m_sessionGeneration;
    // Requests are made before they are awaited: this compiler can destroy the temporaries
    // of a co_await expression (by-value arguments and defaults included) twice.
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keywords"));
    QCoro::Task<Fetched<KeywordResearchContext>> fetching = fetchDecoded<KeywordResearchContext>(std::move(request), DecodeOn::workerThread);
    const Fetched<KeywordResearchContext> fetched = co_await std::move(fetching);
    if (!self || session != m_sessionGeneration)
        co_return;
    const std::optional<KeywordResearchContext> &context = fetched.value;

    if (context) {
        m_storefronts = context->storefronts;
        const QString filterCountry = context->filters.country;
        // The saved filter country is applied only while there are no working terms and only if a
        // storefront has that code. With a research under way, switching would leave its terms
        // without results for the new country.
        if (m_workingTerms.isEmpty()
            && std::any_of(m_storefronts.cbegin(), m_storefronts.cend(), [&](const Storefront &s) { return s.code == filterCountry; }))
            applySelection(filterCountry, m_platform);
        if (context->maxTermsPerAdd)
            m_maxTermsPerAdd = *context->maxTermsPerAdd;
        m_recentSearches = context->recentSearches;
        saveCachedResponse(*context, QLatin1String(contextCacheKey));
        m_isOffline = false;
        emit changed();
    } else if (fetched.failedWith(APIError::Kind::offline)) {
        // Offline, the last saved context supplies storefronts and recent searches. Its filter
        // country isn't applied; the saved research restored further down brings its own country.
        QCoro::Task<std::optional<KeywordResearchContext>> reading =
            readCachedResponseAsync<KeywordResearchContext>(QLatin1String(contextCacheKey));
        const std::optional<KeywordResearchContext> cached = co_await std::move(reading);
        if (!self || session != m_sessionGeneration)
            co_return;
        if (cached) {
            m_storefronts = cached->storefronts;
            m_recentSearches = cached->recentSearches;
        }
        m_isOffline = true;
        emit changed();
    } else if (fetched.failedWith(APIError::Kind::unauthorized)) {
        m_auth.signOut();
    } else {
        m_errorMessage = fetched.errorText();
        emit changed();
    }
    // Checked again because the sign-out above can reset the model, and terms may have been added
    // while the context was loading. The saved research is only for a model that has none.
    if (session != m_sessionGeneration || !m_workingTerms.isEmpty())
        co_return;
    // The saved research can be large: it is read and decoded off the main thread.
    QCoro::Task<std::optional<CachedResearch>> reading = readCachedResponseAsync<CachedResearch>(QLatin1String(resultsCacheKey));
    const std::optional<CachedResearch> saved = co_await std::move(reading);
    if (!self || session != m_sessionGeneration)
        co_return;
    restoreCachedResearch(saved);
}

void KeywordResearchViewModel::restoreCachedResearch(const std::optional<CachedResearch> &cached)
{
    // Tested here as well, since the read that came before is a wait during which the user may
    // have submitted something; the newer terms win.
    if (!m_workingTerms.isEmpty())
        return;
    if (!cached || cached->terms.isEmpty())
        return;
    const bool offered = std::any_of(m_storefronts.cbegin(), m_storefronts.cend(),
                                     [&](const Storefront &s) { return s.code == cached->country; });
    // If the saved country is no longer offered, the current one is kept. The results are still
    // filed under the saved country unless they name their own, so the terms can show up as
    // pending here and are then asked for by the loops.
    const QString country = offered ? cached->country : m_country;
    const StorePlatform platform = cached->platform.value_or(StorePlatform::ios);
    applySelection(country, platform);
    m_workingTerms = cached->terms;
    storeResults(cached->results, cached->country, platform);
    prefetchCompetitorIcons(cached->results);
    if (!m_isOffline)
        startLoops();
}

// Serves resolve when it fails offline with no results in memory. Unlike restoreCachedResearch it
// leaves the selection alone, so restored results are visible only if they were saved for the
// country and store that are selected now.
void KeywordResearchViewModel::restoreCachedResults(const std::optional<CachedResearch> &cached)
{
    if (!cached)
        return;
    // The saved research comes back, and terms the user has just added that it lacks stay
    // (pending), so typing while offline never loses what was typed.
    m_workingTerms = mergeTerms(cached->terms, m_workingTerms);
    storeResults(cached->results, cached->country, cached->platform.value_or(StorePlatform::ios));
    prefetchCompetitorIcons(cached->results);
}

// ---- submitting and resolving -----------------------------------------------------------------

QCoro::Task<void> KeywordResearchViewModel::submitInput(QStringList previousTerms, std::optional<QString> suggestionSeed)
{
    // The terms appear as pending before the first request goes out, because input, list and
    // signals are dealt with ahead of the first wait. The typed terms are resolved first, then
    // previousTerms, which a caller passes after changing the selection so that the older rows get
    // results for it too.
    QPointer<KeywordResearchViewModel> self(this);
    const QStringList typed = splitInput(m_input);
    if (typed.isEmpty())
        co_return;
    const quint64 session = m_sessionGeneration;
    m_input.clear();
    m_saveMessage.reset();
    m_errorMessage.reset();
    m_workingTerms = mergeTerms(m_workingTerms, typed);
    emit inputChanged();
    emit resultsChanged();
    emit changed();

    // Only the typed terms are sent with log set; the repeats for older terms, the loops and a
    // changed selection pass false.
    QCoro::Task<void> resolving = resolve(typed, true);
    co_await std::move(resolving);
    if (!self || session != m_sessionGeneration)
        co_return;

    QStringList others;
    QSet<QString> typedNorm;
    for (const QString &t : typed)
        typedNorm.insert(normalizedTerm(t));
    // Terms that were just resolved as typed are left out, compared in normalized form. With
    // "meditation" typed and "Meditation" and "budget" among the previous terms, only "budget" is
    // sent.
    for (const QString &t : previousTerms)
        if (!typedNorm.contains(normalizedTerm(t)))
            others.append(t);
    if (!others.isEmpty()) {
        QCoro::Task<void> resolvingOthers = resolve(others, false);
        co_await std::move(resolvingOthers);
        if (!self || session != m_sessionGeneration)
            co_return;
    }
    startLoops();

    // Related keywords belong to a single term: the given seed, or the only working term. With
    // several terms and no seed the old ones are cleared, and the raised number makes a request
    // still on its way drop its answer.
    if (suggestionSeed) {
        QCoro::Task<void> suggesting = loadSuggestions(*suggestionSeed);
        co_await std::move(suggesting);
    } else if (m_workingTerms.size() == 1) {
        QCoro::Task<void> suggesting = loadSuggestions(m_workingTerms.first());
        co_await std::move(suggesting);
    } else if (!m_suggestions.isEmpty()) {
        m_suggestions.clear();
        ++m_suggestionsGeneration;
        emit changed();
    }
}

// Posts the terms in chunks, one after the other, and stores and saves each answer before the next
// request, so a failure halfway keeps what has arrived. Errors end up in members and are not
// thrown: callers go on after the wait and must compare the session themselves.
QCoro::Task<void> KeywordResearchViewModel::resolve(QStringList terms, bool log)
{
    QPointer<KeywordResearchViewModel> self(this);
    const quint64 session = m_sessionGeneration;
    m_isResolving = true;
    emit changed();
    // Country and store are noted once for the whole run. The user can change them during a wait,
    // and the later chunks and the stored answers must still belong to the selection the run began
    // with.
    const QString country = m_country;
    const StorePlatform platform = m_platform;

    // The step equals the chunk size and mid() cuts the last piece short: if the size were 50,
    // then 120 terms would go out as 50, 50 and 20. An empty list sends nothing.
    for (qsizetype start = 0; start < terms.size(); start += resolveChunkSize) {
        ResolveBody body{terms.mid(start, resolveChunkSize), country, platform, log};
        QCoro::Task<QByteArray> request = m_api.post(QStringLiteral("keywords/resolve"), body);
        QCoro::Task<Fetched<ResolveResponse>> fetching = fetchDecoded<ResolveResponse>(std::move(request));
        const Fetched<ResolveResponse> fetched = co_await std::move(fetching);
        const std::optional<ResolveResponse> &answer = fetched.value;
        if (!self)
            co_return;
        if (session != m_sessionGeneration) {
            // Signed out meanwhile: the answer belongs to a research that no longer exists.
            m_isResolving = false;
            emit changed();
            co_return;
        }
        if (answer) {
            storeResults(answer->results, country, platform);
            prefetchCompetitorIcons(answer->results);
            saveResearchCache();
            continue;
        }
        if (fetched.failedWith(APIError::Kind::offline)) {
            if (m_resultsByKey.isEmpty()) {
                // Read and decoded off the main thread; results that came meanwhile win.
                QCoro::Task<std::optional<CachedResearch>> reading = readCachedResponseAsync<CachedResearch>(QLatin1String(resultsCacheKey));
                const std::optional<CachedResearch> saved = co_await std::move(reading);
                if (!self)
                    co_return;
                // Signed out meanwhile: nothing of the old research comes back.
                if (session == m_sessionGeneration && m_resultsByKey.isEmpty())
                    restoreCachedResults(saved);
            }
            if (session == m_sessionGeneration)
                m_isOffline = true;
        } else if (fetched.failedWith(APIError::Kind::unauthorized)) {
            // The flag is lowered and announced before signing out, because the sign-out can reset
            // the model and no code after it would do so.
            m_isResolving = false;
            emit changed();
            m_auth.signOut();
            co_return;
        } else {
            m_errorMessage = fetched.errorText();
        }
        m_isResolving = false;
        emit changed();
        co_return;
    }
    // Reached only when each chunk was answered, which shows that the connection works; a failure
    // has returned above.
    m_isOffline = false;
    m_isResolving = false;
    emit changed();
}

// ---- loops ------------------------------------------------------------------------------------

void KeywordResearchViewModel::cancelLoops()
{
    // The loops aren't stopped at once. Each compares its number when it wakes and leaves if it is
    // no longer the current one. It doesn't touch the running flag then, because that may already
    // belong to its successor.
    ++m_pollGeneration;
    ++m_upgradeGeneration;
    m_pollRunning = false;
    m_upgradeRunning = false;
}

// Cancels before starting, so repeated calls don't leave two loops of one kind at work, and each
// call gives both loops a fresh deadline. A raised exhausted flag is lowered here, which turns
// Retry back into the progress display.
void KeywordResearchViewModel::startLoops()
{
    cancelLoops();
    if (m_pollExhausted) {
        m_pollExhausted = false;
        emit changed();
    }
    m_pollRunning = true;
    m_upgradeRunning = true;
    // Fire and forget: each loop ends by itself (empty list, deadline, cancellation, model gone).
    runLoop(QPointer<KeywordResearchViewModel>(this), LoopKind::poll, m_pollGeneration);
    runLoop(QPointer<KeywordResearchViewModel>(this), LoopKind::upgrade, m_upgradeGeneration);
}

// The model pointer is a by-value parameter and so lives as long as the coroutine; the two lambdas
// refer to it there. current() covers both a deleted model and a newer loop and has to be asked
// after each wait, before the model or its clock is used.
QCoro::Task<void> KeywordResearchViewModel::runLoop(QPointer<KeywordResearchViewModel> model, LoopKind kind, quint64 generation)
{
    if (!model)
        co_return;
    PollClock &clock = model->m_clock;
    const bool poll = kind == LoopKind::poll;
    const auto current = [&model, poll, generation] {
        return model && (poll ? model->m_pollGeneration : model->m_upgradeGeneration) == generation;
    };
    const auto finish = [&model, poll] {
        if (poll)
            model->m_pollRunning = false;
        else
            model->m_upgradeRunning = false;
    };
    const QDateTime started = clock.now();
    qsizetype position = 0;
    const std::chrono::milliseconds pause(poll ? pollPauseMs : upgradePauseMs);

    for (;;) {
        if (!current())
            co_return;
        // The list is made anew in each round, because terms are resolved, added or removed
        // between rounds. An empty list ends the loop in the first round, so starting a loop with
        // nothing to do costs no request.
        const QStringList list = poll ? model->pendingTerms() : model->upgradableTerms();
        if (list.isEmpty()) {
            finish();
            co_return;
        }
        if (started.secsTo(clock.now()) > loopDeadlineSeconds) {
            // Only the poll loop raises the flag: pending terms leave gaps the user should be able
            // to retry, while an upgradable term already shows a result.
            if (poll && !model->m_pollExhausted) {
                model->m_pollExhausted = true;
                emit model->changed();
            }
            finish();
            co_return;
        }
        QCoro::Task<void> sleeping = clock.sleep(pause);
        co_await std::move(sleeping);
        if (!current())
            co_return;
        // Goes through the list batch by batch and begins again at the end. If the batch size were
        // 10, then 25 terms would give starts of 0, 10 and 20; the next position, 30, is past the
        // end, so start returns to 0. A list that has shrunk below the position is handled the
        // same way.
        const qsizetype start = position < list.size() ? position : 0;
        const QStringList batch = list.mid(start, loopBatchSize);
        position = start + loopBatchSize;
        QCoro::Task<void> refreshing = model->refreshBatch(batch);
        co_await std::move(refreshing);
    }
}

QCoro::Task<void> KeywordResearchViewModel::refreshBatch(QStringList terms)
{
    // The two loops share this guard, so a loop skips its turn while the other or a submit is
    // asking. Its position has already moved on, and the skipped batch comes round again in a
    // later pass.
    if (m_pollRequestInFlight || m_isResolving)
        co_return;
    // The batch was put together before the loop's pause. Terms that have since received a final
    // result or been removed are sorted out here, so they aren't requested again.
    QStringList selected;
    for (const QString &term : terms) {
        if (const KeywordResult *r = resultPtr(term)) {
            if (isUpgradable(*r))
                selected.append(term);
        } else if (isWorkingTerm(term)) {
            selected.append(term);
        }
    }
    if (selected.isEmpty())
        co_return;
    QPointer<KeywordResearchViewModel> self(this);
    m_pollRequestInFlight = true;
    QCoro::Task<void> resolving = resolve(selected, false);
    co_await std::move(resolving);
    if (self)
        m_pollRequestInFlight = false;
}

void KeywordResearchViewModel::resumeLoopsIfNeeded()
{
    // Offline no loops are started, since each round would only fail; the next successful context
    // load clears the flag before startUp calls this again.
    if (m_isOffline)
        return;
    if (!pendingTerms().isEmpty() || !upgradableTerms().isEmpty())
        startLoops();
}

void KeywordResearchViewModel::checkPendingAgain()
{
    if (pendingTerms().isEmpty())
        return;
    runCheckAgain();
}

QCoro::Task<void> KeywordResearchViewModel::runCheckAgain()
{
    QPointer<KeywordResearchViewModel> self(this);
    ++m_runningTasks;
    // The terms are resolved at once, without the loop's pause, and only then do the loops start
    // anew with a fresh deadline for whatever is still missing.
    QCoro::Task<void> resolving = resolve(pendingTerms(), false);
    co_await std::move(resolving);
    if (!self)
        co_return;
    startLoops();
    --m_runningTasks;
}

// ---- hand-over, recent searches, selection changes --------------------------------------------

void KeywordResearchViewModel::research(const QString &term, const QString &country, std::optional<StorePlatform> platform)
{
    // A country without a storefront is ignored and the current one kept, so the storefronts
    // should be loaded before this is called. A missing store also means the current one.
    const bool offered = std::any_of(m_storefronts.cbegin(), m_storefronts.cend(), [&](const Storefront &s) { return s.code == country; });
    const QString newCountry = offered ? country : m_country;
    const StorePlatform newPlatform = platform.value_or(m_platform);
    const bool changes = newCountry != m_country || newPlatform != m_platform;
    applySelection(newCountry, newPlatform);
    QStringList previous;
    // The older terms stay in the list, but their results belong to the former selection. They go
    // to submitInput as previousTerms to be resolved for the new one, and the old loops are
    // cancelled so that they don't ask meanwhile.
    if (changes) {
        previous = m_workingTerms;
        cancelLoops();
        m_suggestions.clear();
        ++m_suggestionsGeneration;
        m_saveMessage.reset();
    }
    // The hand-over is cut to the number of terms allowed per request: with a limit of 3,
    // "a,b,c,d" becomes "a,b,c". A negative limit is raised to 0, which leaves no input and makes
    // submitInput return at once.
    QStringList pieces = term.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const qint64 limit = std::max<qint64>(0, m_maxTermsPerAdd);
    if (pieces.size() > limit)
        pieces = pieces.mid(0, limit);
    m_input = pieces.join(QLatin1Char(','));
    emit inputChanged();
    emit changed();

    std::optional<QString> seed;
    QStringList seedPieces;
    for (const QString &p : m_input.split(QLatin1Char(','), Qt::SkipEmptyParts))
        seedPieces.append(trimSpacesAndTabs(p));
    // Related keywords follow the handed-over term if there is exactly one, even when older terms
    // are in the list. With several, no seed is set and submitInput decides by the number of
    // working terms.
    if (seedPieces.size() == 1)
        seed = seedPieces.first();
    runFollowUp(previous, seed);
}

// Here a missing store means iOS and not the current store, as it does in research(). No seed is
// passed either, so related keywords are loaded only if this search ends up as the only working
// term.
void KeywordResearchViewModel::openRecentSearch(const RecentSearch &search)
{
    const bool offered = std::any_of(m_storefronts.cbegin(), m_storefronts.cend(),
                                     [&](const Storefront &s) { return s.code == search.country; });
    const QString newCountry = offered ? search.country : m_country;
    const StorePlatform newPlatform = search.platform.value_or(StorePlatform::ios);
    const bool changes = newCountry != m_country || newPlatform != m_platform;
    applySelection(newCountry, newPlatform);
    m_input = search.term;
    emit inputChanged();
    QStringList previous;
    if (changes) {
        previous = m_workingTerms;
        cancelLoops();
        m_suggestions.clear();
        ++m_suggestionsGeneration;
    }
    emit changed();
    runFollowUp(previous, std::nullopt);
}

QCoro::Task<void> KeywordResearchViewModel::runFollowUp(QStringList previousTerms, std::optional<QString> seed)
{
    QPointer<KeywordResearchViewModel> self(this);
    ++m_runningTasks;
    QCoro::Task<void> submitting = submitInput(previousTerms, seed);
    co_await std::move(submitting);
    if (self)
        --m_runningTasks;
}

void KeywordResearchViewModel::handleSelectionChange()
{
    // Country and store each have their own signal, and both lead here. Comparing the pair with
    // the one last handled makes a second call harmless, and it keeps out changes made by
    // applySelection, whose callers resolve the terms themselves.
    if (m_country == m_handledCountry && m_platform == m_handledPlatform)
        return;
    m_handledCountry = m_country;
    m_handledPlatform = m_platform;
    cancelLoops();
    m_suggestions.clear();
    ++m_suggestionsGeneration;
    emit changed();
    // Saved right away, so the next start restores the newly chosen country and store even if no
    // answer comes for them before then.
    saveResearchCache();
    if (!m_workingTerms.isEmpty())
        runSelectionFollowUp();
}

QCoro::Task<void> KeywordResearchViewModel::runSelectionFollowUp()
{
    QPointer<KeywordResearchViewModel> self(this);
    const quint64 session = m_sessionGeneration;
    ++m_runningTasks;
    QCoro::Task<void> resolving = resolve(m_workingTerms, false);
    co_await std::move(resolving);
    if (!self)
        co_return;
    // After a sign-out during the wait neither loops nor suggestions are started, but the task is
    // still counted down below.
    if (session == m_sessionGeneration) {
        startLoops();
        if (m_workingTerms.size() == 1) {
            QCoro::Task<void> suggesting = loadSuggestions(m_workingTerms.first());
            co_await std::move(suggesting);
            if (!self)
                co_return;
        }
    }
    --m_runningTasks;
}

QCoro::Task<void> KeywordResearchViewModel::loadSuggestions(QString term)
{
    QPointer<KeywordResearchViewModel> self(this);
    // Taking a new number makes this the newest request. If two overlap, the later one raises the
    // number, and the earlier one drops its answer even if it arrives last.
    const quint64 generation = ++m_suggestionsGeneration;
    QueryMap query;
    query.insert(QStringLiteral("term"), term);
    query.insert(QStringLiteral("country"), m_country);
    query.insert(QStringLiteral("platform"), rawValue(m_platform));
    QStringList suggestions;
    try {
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keywords/suggestions"), HTTPMethod::get, query);
        const QByteArray bytes = co_await std::move(request);
        suggestions = APIClient::decode<SuggestionsResponse>(bytes).suggestions;
    } catch (const std::exception &) {
        suggestions.clear();  // silently empty, whatever went wrong
    }
    // A newer request (or a reset) owns the suggestions now.
    if (!self || generation != m_suggestionsGeneration)
        co_return;
    m_suggestions = suggestions;
    emit changed();
}

// ---- removal, clearing, saving ----------------------------------------------------------------

void KeywordResearchViewModel::removeTerm(const QString &term)
{
    const QString n = normalizedTerm(term);
    m_workingTerms.erase(std::remove_if(m_workingTerms.begin(), m_workingTerms.end(),
                                        [&](const QString &t) { return normalizedTerm(t) == n; }),
                         m_workingTerms.end());
    // Removes the results for this term in all countries and stores, not only the current
    // selection. If the term is added again it starts out as pending, whichever selection is
    // active.
    m_resultsByKey.removeIf([&](const QHash<QString, KeywordResult>::iterator &it) {
        return normalizedTerm(it.value().keyword.term) == n;
    });
    // Related keywords are kept only while a single term is left; with none or several they would
    // no longer refer to what the table shows.
    if (m_workingTerms.size() != 1 && !m_suggestions.isEmpty()) {
        m_suggestions.clear();
        ++m_suggestionsGeneration;
    }
    emit resultsChanged();
    emit changed();
    saveResearchCache();
}

void KeywordResearchViewModel::clearTerms()
{
    cancelLoops();
    m_workingTerms.clear();
    m_resultsByKey.clear();
    m_suggestions.clear();
    ++m_suggestionsGeneration;
    m_saveMessage.reset();
    emit resultsChanged();
    emit changed();
    // Saving the empty list is what makes the clearing last: restoreCachedResearch ignores a saved
    // research without terms, so the old one doesn't return at the next start.
    saveResearchCache();
}

QCoro::Task<void> KeywordResearchViewModel::saveAsList(QString name)
{
    QPointer<KeywordResearchViewModel> self(this);
    const quint64 session = m_sessionGeneration;
    // The body is filled before the wait with the name, the terms joined by commas and the current
    // selection, pending terms included.
    SaveListBody body{name, m_workingTerms.join(QStringLiteral(", ")), m_country, m_platform};
    std::optional<QString> message;
    try {
        QCoro::Task<QByteArray> request = m_api.post(QStringLiteral("keyword-lists"), body);
        const QByteArray bytes = co_await std::move(request);
        APIClient::decode<ListEnvelope>(bytes);
    } catch (const APIError &e) {
        // An error's own text is preferred, with the general sentence as a fallback if that text
        // is empty. A message set here also marks the attempt as failed, which is what the test
        // after the wait goes by.
        message = e.errorDescription();
        if (message->isEmpty())
            message = QStringLiteral("Couldn’t save the list.");
    } catch (const std::exception &) {
        message = QStringLiteral("Couldn’t save the list.");
    }
    if (!self || session != m_sessionGeneration)
        co_return;
    if (!message) {
        const qsizetype count = m_workingTerms.size();
        // For the name "Travel" and one term this gives “Saved “Travel” with 1 keyword.” and for
        // three terms “3 keywords.” Success and failure share m_saveMessage, which the next submit
        // clears.
        message = QStringLiteral("Saved “") + name + QStringLiteral("” with ") + groupedInteger(count)
            + QStringLiteral(" keyword") + (count == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
    }
    m_saveMessage = message;
    emit changed();
}

#include "moc_KeywordResearchViewModel.cpp"
