/*
 * Keeps the state behind the feedback setup page and carries out its changes through the service.
 * load() fetches the setup and apply() stores it, settles the selection and starts fetching that
 * inbox's prompts. Most changes go from a public method through run(), which handles the busy mark
 * and errors, to a matching work coroutine that sends the request and merges the returned inbox
 * with applyInbox(). Observers learn of new state through changed(). Because the store may be
 * destroyed while a request is pending, coroutines that touch members after a wait first check a
 * QPointer to it.
 */
#include "feedback/setup/FeedbackSetupStore.h"

#include "service/APIError.h"
#include "service/ErrorText.h"

#include <QPointer>

namespace {


// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, which holds
// because callers pass one only after a catch. Any other exception type gives nullopt, and the
// handlers then fall back to errorText().
std::optional<APIError> apiErrorOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// The fields shown at their own place on the page (not in the section's line).
bool hasOwnPlace(const QString &field)
{
    return field == QLatin1String("review_request_message") || field == QLatin1String("auto_review_request")
           || field == QLatin1String("webhook_url") || field == QLatin1String("webhook_format") || field == QLatin1String("confirm");
}

} // namespace

// Only stores its arguments; no request goes out until load() is called. The initial inbox id is
// not checked here but in apply(), once the list of inboxes is there.
FeedbackSetupStore::FeedbackSetupStore(std::optional<qint64> initialInboxID, std::shared_ptr<FeedbackSetupService> service, Copy copy,
                                       Copy copySecret, InboxesChanged onInboxesChanged, std::function<void()> signOut, QObject *parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_initialInboxID(initialInboxID),
      m_copy(std::move(copy)),
      m_copySecret(std::move(copySecret)),
      m_onInboxesChanged(std::move(onInboxesChanged)),
      m_signOut(std::move(signOut))
{
}

std::optional<QString> FeedbackSetupStore::sectionError(Section section) const
{
    const auto it = m_sectionErrors.constFind(int(section));
    return it == m_sectionErrors.cend() ? std::nullopt : std::optional<QString>(*it);
}

// Returns a copy, so callers can go on using it across a co_await while the list changes. The
// result is empty on the enable page, before the inboxes are loaded, and when the selected id is
// not in the list.
std::optional<FeedbackSetupInbox> FeedbackSetupStore::selectedInbox() const
{
    if (!m_selection || m_selection->kind != Selection::Kind::inbox || !m_inboxes)
        return std::nullopt;
    for (const FeedbackSetupInbox &inbox : *m_inboxes) {
        if (inbox.id == m_selection->inboxID)
            return inbox;
    }
    return std::nullopt;
}

std::optional<FeedbackSetupStore::OneTime> FeedbackSetupStore::selectedOneTime() const
{
    if (!m_selection || m_selection->kind != Selection::Kind::inbox)
        return std::nullopt;
    const auto it = m_oneTimes.constFind(m_selection->inboxID);
    return it == m_oneTimes.cend() ? std::nullopt : std::optional<OneTime>(*it);
}

// An empty id asks about the enable page, a set id about that inbox. With nothing selected both
// answers are false.
bool FeedbackSetupStore::isSelected(std::optional<qint64> inboxID) const
{
    if (!m_selection)
        return false;
    if (!inboxID)
        return m_selection->kind == Selection::Kind::enable;
    return m_selection->kind == Selection::Kind::inbox && m_selection->inboxID == *inboxID;
}

// The trailing 0 must match the keys that the inbox actions hand to run(). Only enable() puts a
// tracked app id in that place.
bool FeedbackSetupStore::isBusy(Busy action) const
{
    if (!m_selection || m_selection->kind != Selection::Kind::inbox)
        return false;
    return m_busy.contains(BusyKey{m_selection->inboxID, action, 0});
}

// Looks at the action alone, so enabling one app blocks enabling any other until it is finished.
bool FeedbackSetupStore::isEnabling() const
{
    return std::any_of(m_busy.cbegin(), m_busy.cend(), [](const BusyKey &k) { return k.action == Busy::enable; });
}

// The notice goes only if it still has the given text, so a late call made for an older notice
// leaves a newer one standing.
void FeedbackSetupStore::clearNotice(const QString &text)
{
    if (m_notice != text)
        return;
    m_notice.reset();
    emit changed();
}

// Clears just this value; the webhook secret and test result in the same entry stay.
void FeedbackSetupStore::dismissIdentitySecret()
{
    if (!m_selection || m_selection->kind != Selection::Kind::inbox)
        return;
    const auto entry = m_oneTimes.find(m_selection->inboxID);
    if (entry == m_oneTimes.end())
        return;
    entry->identitySecret.reset();
    emit changed();
}

void FeedbackSetupStore::dismissWebhookSecret()
{
    if (!m_selection || m_selection->kind != Selection::Kind::inbox)
        return;
    const auto entry = m_oneTimes.find(m_selection->inboxID);
    if (entry == m_oneTimes.end())
        return;
    entry->webhookSecret.reset();
    emit changed();
}

void FeedbackSetupStore::copy(const QString &text) const
{
    if (m_copy)
        m_copy(text);
}

void FeedbackSetupStore::copySecret(const QString &text) const
{
    if (m_copySecret)
        m_copySecret(text);
}

// ---- loading and selection ------------------------------------------------------------------

QCoro::Task<void> FeedbackSetupStore::load()
{
    // Becomes null if the store is destroyed during the wait, so it has to be checked before any
    // member is touched again.
    QPointer<FeedbackSetupStore> self(this);
    m_isLoading = true;
    emit changed();
    std::optional<FeedbackSetupResponse> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<FeedbackSetupResponse> loading = m_service->setup();
        answer = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // After a failure the inboxes from an earlier load stay in place; only the error state
    // changes.
    if (answer) {
        apply(*answer);
        m_loadError.reset();
        m_isOffline = false;
    } else {
        handleLoadError(failure);
    }
    m_isLoading = false;
    emit changed();
}

// Replaces the setup data wholesale, then decides whether the selection can stay. Prompts and
// one-time values are kept apart from the response and survive a reload.
void FeedbackSetupStore::apply(const FeedbackSetupResponse &setup)
{
    m_inboxes = setup.inboxes;
    m_trackable = setup.trackable;
    m_ownershipHelp = setup.ownershipHelp;
    m_apiBase = setup.apiBase;
    m_keyGraceDays = setup.keyGraceDays;
    m_webSetupURL = setup.webSetupUrl;
    QSet<qint64> ids;
    for (const FeedbackSetupInbox &inbox : setup.inboxes)
        ids.insert(inbox.id);
    // An inbox stays selected while it is still listed. The enable page stays while an app can be
    // enabled or there are no inboxes at all. With no trackable apps and the single inbox 4, an
    // open enable page therefore gives way to inbox 4.
    const bool keep = m_selection
                      && ((m_selection->kind == Selection::Kind::inbox && ids.contains(m_selection->inboxID))
                          || (m_selection->kind == Selection::Kind::enable && (!m_trackable.isEmpty() || ids.isEmpty())));
    if (!keep) {
        // The initial inbox counts only while nothing is selected, as on a first load or after
        // deleteWork() has reset the selection. If a selected inbox has vanished, the first one
        // listed is taken instead.
        if (!m_selection && m_initialInboxID && ids.contains(*m_initialInboxID))
            select(*m_initialInboxID);
        else if (!ids.isEmpty())
            select(setup.inboxes.first().id);
        else
            m_selection = Selection::enable();
    }
    emit changed();
    // Covers a kept selection whose prompts are not there yet. If select() above has already begun
    // fetching them, the check in loadPromptsIfNeeded() prevents a second request.
    if (m_selection && m_selection->kind == Selection::Kind::inbox && !m_prompts.contains(m_selection->inboxID))
        loadPromptsIfNeeded(m_selection->inboxID);
}

// Selecting the current inbox again does nothing, so its error messages stay. A real switch clears
// them, as they belong to the page being left.
void FeedbackSetupStore::select(qint64 inboxID)
{
    if (m_selection == Selection::inbox(inboxID))
        return;
    m_selection = Selection::inbox(inboxID);
    clearErrors();
    emit changed();
    // Prompts are fetched only for an inbox in the list; an unknown id is still selected, but
    // selectedInbox() then returns nothing.
    const bool known = m_inboxes && std::any_of(m_inboxes->cbegin(), m_inboxes->cend(), [inboxID](const FeedbackSetupInbox &i) { return i.id == inboxID; });
    if (!m_prompts.contains(inboxID) && known)
        loadPromptsIfNeeded(inboxID);
}

void FeedbackSetupStore::selectEnable()
{
    m_selection = Selection::enable();
    clearErrors();
    emit changed();
}

// The verify message goes too, since like the errors it describes an action on the page shown
// until now.
void FeedbackSetupStore::clearErrors()
{
    m_fieldErrors.clear();
    m_sectionErrors.clear();
    m_verifyMessage.reset();
    emit changed();
}

void FeedbackSetupStore::clearLoadError()
{
    m_loadError.reset();
    emit changed();
}

// Drops the secrets and webhook test results of all inboxes at once, along with the visible
// errors.
void FeedbackSetupStore::forgetOneTimes()
{
    m_oneTimes.clear();
    clearErrors();
}

// apply() and select() discard the returned task. That works because a QCoro task starts running
// when called, not when awaited.
QCoro::Task<void> FeedbackSetupStore::loadPromptsIfNeeded(qint64 inboxID)
{
    if (m_loadingPrompts.contains(inboxID))
        co_return;
    QCoro::Task<void> loading = loadPrompts(inboxID);
    co_await std::move(loading);
}

QCoro::Task<void> FeedbackSetupStore::loadPrompts(qint64 inboxID)
{
    QPointer<FeedbackSetupStore> self(this);
    // The newest request for an inbox owns its entry. If request 5 is pending when
    // invalidatePrompts() starts request 6, the answer to 5 finds 6 stored and is ignored, so
    // prompts built from old settings cannot overwrite newer ones.
    const quint64 token = ++m_promptRequestCount;
    m_promptRequests[inboxID] = token;
    m_loadingPrompts.insert(inboxID);
    emit changed();
    std::optional<FeedbackIntegrationPromptsResponse> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<FeedbackIntegrationPromptsResponse> fetching = m_service->integrationPrompts(inboxID);
        answer = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const bool current = m_promptRequests.value(inboxID) == token;
    // An outdated request also leaves the loading mark alone, because that mark now belongs to the
    // newer request.
    if (current) {
        if (answer) {
            m_prompts[inboxID] = answer->prompts;  // keyed by the inbox asked for
            if (isSelected(inboxID))
                m_sectionErrors.remove(int(Section::prompt));
        } else {
            // An error is shown only if the inbox is still selected, but a lost login is acted on
            // either way.
            handleActionError(failure, Section::prompt, isSelected(inboxID));
        }
        m_loadingPrompts.remove(inboxID);
    }
    emit changed();
}

// Replaces the inbox in place, so the order of the list holds, and appends it if it is new. The
// previous copy is kept to find out whether the prompts are outdated; a new inbox has none to
// invalidate.
void FeedbackSetupStore::applyInbox(const FeedbackSetupInbox &inbox)
{
    if (!m_inboxes)
        m_inboxes = QList<FeedbackSetupInbox>();
    std::optional<FeedbackSetupInbox> old;
    bool replaced = false;
    for (FeedbackSetupInbox &existing : *m_inboxes) {
        if (existing.id == inbox.id) {
            old = existing;
            existing = inbox;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_inboxes->append(inbox);
    emit changed();
    // The prompts embed the key, the mode and whether identity verification is on.
    if (old && (old->publicKey != inbox.publicKey || old->mode != inbox.mode || old->hasIdentitySecret != inbox.hasIdentitySecret))
        invalidatePrompts(inbox.id);
}

// Removing the request entry makes a pending answer outdated, and removing the loading mark lets a
// later fetch start. Only the selected inbox is fetched again now; another one gets its prompts
// when it is next selected.
void FeedbackSetupStore::invalidatePrompts(qint64 inboxID)
{
    m_prompts.remove(inboxID);
    m_promptRequests.remove(inboxID);
    m_loadingPrompts.remove(inboxID);
    emit changed();
    if (isSelected(inboxID))
        loadPrompts(inboxID);
}

// Being offline sets a flag and a lost login triggers sign-out, both without an error text.
// Everything else, including exceptions that are not an APIError, becomes the load error.
void FeedbackSetupStore::handleLoadError(std::exception_ptr error)
{
    const std::optional<APIError> api = apiErrorOf(error);
    if (api && api->kind() == APIError::Kind::offline) {
        m_isOffline = true;
    } else if (api && api->kind() == APIError::Kind::unauthorized) {
        if (m_signOut)
            m_signOut();
    } else {
        m_loadError = errorText(error);
    }
    emit changed();
}

// The login check comes before the look at show, so an expired session signs out even when the
// failed action belongs to an inbox no longer on screen.
void FeedbackSetupStore::handleActionError(std::exception_ptr error, Section section, bool show)
{
    const std::optional<APIError> api = apiErrorOf(error);
    if (api && api->kind() == APIError::Kind::unauthorized) {
        if (m_signOut)
            m_signOut();
        return;
    }
    if (!show)
        return;
    if (api && api->kind() == APIError::Kind::validation) {
        std::optional<QString> firstMerged;
        bool ownPlace = false;
        const auto &messages = api->messages();
        for (auto it = messages.cbegin(); it != messages.cend(); ++it) {
            // Counts the field even if its message list is empty, so this runs before the empty
            // lists are skipped.
            ownPlace = ownPlace || hasOwnPlace(it.key());
            if (it.value().isEmpty())
                continue;
            // Each field keeps only its first message.
            m_fieldErrors[it.key()] = it.value().first();
            if (!firstMerged)
                firstMerged = it.value().first();
        }
        // An error for "webhook_url" appears at that field and leaves the section line empty. One
        // for a field without its own place puts the overall message there, or failing that the
        // first field message, or the fixed text. If both kinds arrive together, the section line
        // stays empty.
        if (!ownPlace)
            m_sectionErrors[int(section)] = api->message().value_or(firstMerged.value_or(QStringLiteral("Some fields need attention.")));
    } else {
        m_sectionErrors[int(section)] = errorText(error);
    }
    emit changed();
}

// ---- changes --------------------------------------------------------------------------------

FeedbackSetupStore::OneTime &FeedbackSetupStore::oneTime(qint64 inboxID)
{
    // Creates an empty entry on first use. The reference points into m_oneTimes, so it must not be
    // held across a co_await, during which forgetOneTimes() or deleteWork() may remove the entry.
    auto it = m_oneTimes.find(inboxID);
    if (it == m_oneTimes.end())
        it = m_oneTimes.insert(inboxID, OneTime{inboxID, {}, {}, {}});
    return *it;
}

void FeedbackSetupStore::removeBusy(const BusyKey &key)
{
    m_busy.removeAll(key);
    emit changed();
}

// Runs one change with the shared bookkeeping: mark it busy, clear the section's old error, await
// the work, report a failure, remove the mark. The result is true only if the work ended without
// an exception; a repeated call, a failure and a destroyed store all give false.
QCoro::Task<bool> FeedbackSetupStore::run(BusyKey key, Section section, Work work)
{
    // The same action on the same inbox is not started twice; different actions, or the same one
    // on different inboxes, may overlap.
    if (m_busy.contains(key))
        co_return false;
    QPointer<FeedbackSetupStore> self(this);
    m_busy.append(key);
    m_sectionErrors.remove(int(section));
    emit changed();
    std::exception_ptr failure;
    try {
        // The work coroutines do not catch request errors themselves, so those surface here. The
        // lambdas passed in only call a member coroutine that takes its arguments by value, so it
        // does not depend on their captures.
        QCoro::Task<void> working = work();
        co_await std::move(working);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // The key holds the inbox the action began on, so its error does not appear on another inbox
    // selected in the meantime.
    if (failure)
        handleActionError(failure, section, isSelected(key.inboxID));
    removeBusy(key);
    co_return !failure;
}

QCoro::Task<void> FeedbackSetupStore::patchWork(qint64 inboxID, FeedbackInboxPatch patch)
{
    QPointer<FeedbackSetupStore> self(this);
    // The old state has to be copied before the request, because applyInbox() overwrites it and
    // the comparison at the end needs it.
    std::optional<FeedbackSetupInbox> old;
    if (m_inboxes) {
        for (const FeedbackSetupInbox &i : *m_inboxes) {
            if (i.id == inboxID)
                old = i;
        }
    }
    QCoro::Task<FeedbackInboxUpdateResponse> updating = m_service->update(inboxID, std::move(patch));
    const FeedbackInboxUpdateResponse answer = co_await std::move(updating);
    if (!self)
        co_return;
    applyInbox(answer.inbox);
    // Stored only when the answer brings a secret, so a save without one does not wipe a secret
    // still on display.
    if (answer.webhookSecret)
        oneTime(inboxID).webhookSecret = answer.webhookSecret;
    emit changed();
    // Listeners outside hear only of a changed mode or accepting state, or of an inbox not known
    // before; saving a review text stays silent. The empty argument means no inbox was deleted,
    // while deleteWork() passes an id.
    if ((!old || old->mode != answer.inbox.mode || old->accepting != answer.inbox.accepting) && m_onInboxesChanged)
        m_onInboxesChanged(std::nullopt);
}

QCoro::Task<bool> FeedbackSetupStore::patch(qint64 inboxID, Section section, Busy action, FeedbackInboxPatch body)
{
    QCoro::Task<bool> running = run(BusyKey{inboxID, action, 0}, section, [this, inboxID, body] { return patchWork(inboxID, body); });
    co_return co_await std::move(running);
}

// Does its own bookkeeping instead of using run(), since there is no inbox id yet. The key has an
// empty inbox and carries the app id in its last field.
QCoro::Task<void> FeedbackSetupStore::enable(qint64 trackedAppID)
{
    if (isEnabling())
        co_return;
    QPointer<FeedbackSetupStore> self(this);
    const BusyKey key{std::nullopt, Busy::enable, trackedAppID};
    m_busy.append(key);
    m_sectionErrors.remove(int(Section::enable));
    emit changed();
    std::optional<FeedbackEnableResponse> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<FeedbackEnableResponse> enabling = m_service->enable(trackedAppID);
        answer = co_await std::move(enabling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The error is shown whatever is selected now, as there is no inbox to compare the selection
    // with.
    if (!answer) {
        handleActionError(failure, Section::enable, true);
        removeBusy(key);
        co_return;
    }
    // The inbox must be in the list before select() below, which fetches prompts only for inboxes
    // it finds there.
    applyInbox(answer->inbox);
    // Taken out locally, so the app is no longer offered even if the reload below fails.
    m_trackable.erase(std::remove_if(m_trackable.begin(), m_trackable.end(),
                                     [trackedAppID](const FeedbackTrackableApp &a) { return a.trackedAppId == trackedAppID; }),
                      m_trackable.end());
    select(answer->inbox.id);
    if (m_onInboxesChanged)
        m_onInboxesChanged(std::nullopt);
    // The busy mark stays until the reload is over, so no second enable can start in between.
    QCoro::Task<void> reloading = reloadAfterChange();
    co_await std::move(reloading);
    if (!self)
        co_return;
    removeBusy(key);
}

// Refreshes everything after a change that has already succeeded. A failed request leaves the
// local state as it is and reports nothing.
QCoro::Task<void> FeedbackSetupStore::reloadAfterChange()
{
    QPointer<FeedbackSetupStore> self(this);
    std::optional<FeedbackSetupResponse> answer;
    try {
        QCoro::Task<FeedbackSetupResponse> loading = m_service->setup();
        answer = co_await std::move(loading);
    } catch (...) {
        // Best effort: the change itself is already applied.
    }
    if (self && answer)
        apply(*answer);
}

QCoro::Task<void> FeedbackSetupStore::setAccepting(bool accepting)
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return;
    FeedbackInboxPatch body;
    body.accepting = accepting;
    QCoro::Task<bool> patching = patch(inbox->id, Section::status, Busy::accepting, body);
    co_await std::move(patching);
}

QCoro::Task<void> FeedbackSetupStore::setMode(FeedbackInboxMode mode)
{
    const auto inbox = selectedInbox();
    // The inbox stores the mode as its raw value, hence the conversion before comparing. Choosing
    // the mode already set sends no request.
    if (!inbox || inbox->mode == rawValue(mode))
        co_return;
    FeedbackInboxPatch body;
    body.mode = rawValue(mode);
    QCoro::Task<bool> patching = patch(inbox->id, Section::status, Busy::mode, body);
    co_await std::move(patching);
}

// The patch is built against the current inbox. An empty one means there is nothing to save, which
// counts as success without a request.
QCoro::Task<bool> FeedbackSetupStore::saveReview(QString message, bool autoReviewRequest)
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return false;
    const FeedbackInboxPatch body = FeedbackInboxPatch::review(*inbox, message, autoReviewRequest);
    if (body.isEmpty())
        co_return true;
    const auto again = selectedInbox();
    if (!again)
        co_return false;
    // run() clears only the section's error, so the errors of the fields being saved have to be
    // removed here.
    m_fieldErrors.remove(QStringLiteral("review_request_message"));
    m_fieldErrors.remove(QStringLiteral("auto_review_request"));
    QCoro::Task<bool> patching = patch(again->id, Section::review, Busy::review, body);
    co_return co_await std::move(patching);
}

QCoro::Task<bool> FeedbackSetupStore::saveWebhook(QString url, std::optional<FeedbackWebhookFormat> format)
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return false;
    const FeedbackInboxPatch body = FeedbackInboxPatch::webhook(*inbox, url, format);
    if (body.isEmpty())
        co_return true;
    // An earlier test result describes the settings about to be replaced. It is dropped only here,
    // after the check for an empty patch, so saving without changes keeps it.
    oneTime(inbox->id).webhookTest.reset();
    const auto again = selectedInbox();
    if (!again)
        co_return false;
    m_fieldErrors.remove(QStringLiteral("webhook_url"));
    m_fieldErrors.remove(QStringLiteral("webhook_format"));
    QCoro::Task<bool> patching = patch(again->id, Section::webhook, Busy::webhookSave, body);
    co_return co_await std::move(patching);
}

QCoro::Task<bool> FeedbackSetupStore::removeWebhook()
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return false;
    QPointer<FeedbackSetupStore> self(this);
    FeedbackInboxPatch body;
    body.webhookUrl = QString();
    m_fieldErrors.remove(QStringLiteral("webhook_url"));
    QCoro::Task<bool> patching = patch(inbox->id, Section::webhook, Busy::webhookRemove, body);
    const bool done = co_await std::move(patching);
    if (!self)
        co_return false;
    // The secret and test result go only once the removal has succeeded; after a failure the
    // webhook still exists and they still apply. The id comes from the copy taken at the start, so
    // a selection changed meanwhile does not matter.
    if (done) {
        OneTime &values = oneTime(inbox->id);
        values.webhookSecret.reset();
        values.webhookTest.reset();
        emit changed();
    }
    co_return done;
}

QCoro::Task<void> FeedbackSetupStore::verifyWork(qint64 inboxID)
{
    QPointer<FeedbackSetupStore> self(this);
    QCoro::Task<FeedbackVerifyResponse> verifying = m_service->verify(inboxID);
    const FeedbackVerifyResponse answer = co_await std::move(verifying);
    if (!self)
        co_return;
    applyInbox(answer.inbox);
    // The inbox is updated in any case, but the message is shown only if the user is still on that
    // inbox.
    if (isSelected(inboxID))
        m_verifyMessage = answer.message;
    emit changed();
    if (m_onInboxesChanged)
        m_onInboxesChanged(std::nullopt);
}

QCoro::Task<void> FeedbackSetupStore::verify()
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return;
    // The id is fixed at the start, so the action stays with this inbox even if another is
    // selected while it runs.
    const qint64 id = inbox->id;
    QCoro::Task<bool> running = run(BusyKey{id, Busy::verify, 0}, Section::status, [this, id] { return verifyWork(id); });
    co_await std::move(running);
}

QCoro::Task<void> FeedbackSetupStore::rotateWork(qint64 inboxID)
{
    QPointer<FeedbackSetupStore> self(this);
    QCoro::Task<FeedbackRotateKeyResponse> rotating = m_service->rotateKey(inboxID);
    const FeedbackRotateKeyResponse answer = co_await std::move(rotating);
    if (!self)
        co_return;
    m_keyGraceDays = answer.keyGraceDays;
    // A changed public key makes applyInbox() discard the prompts, which contain the key, and
    // fetch them again if this inbox is selected.
    applyInbox(answer.inbox);
}

QCoro::Task<bool> FeedbackSetupStore::rotateKey()
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return false;
    const qint64 id = inbox->id;
    QCoro::Task<bool> running = run(BusyKey{id, Busy::rotate, 0}, Section::keys, [this, id] { return rotateWork(id); });
    co_return co_await std::move(running);
}

QCoro::Task<void> FeedbackSetupStore::createIdentityWork(qint64 inboxID)
{
    QPointer<FeedbackSetupStore> self(this);
    QCoro::Task<FeedbackIdentitySecretResponse> creating = m_service->createIdentitySecret(inboxID);
    const FeedbackIdentitySecretResponse answer = co_await std::move(creating);
    if (!self)
        co_return;
    applyInbox(answer.inbox);
    // The secret is held apart from the inbox so that dismissIdentitySecret() can drop it without
    // changing the inbox itself.
    if (answer.identitySecret)
        oneTime(inboxID).identitySecret = answer.identitySecret;
    emit changed();
}

QCoro::Task<bool> FeedbackSetupStore::createIdentitySecret()
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return false;
    const qint64 id = inbox->id;
    // Creating and removing share the busy action identity, so for one inbox the two cannot
    // overlap; the second call returns false.
    QCoro::Task<bool> running = run(BusyKey{id, Busy::identity, 0}, Section::identity, [this, id] { return createIdentityWork(id); });
    co_return co_await std::move(running);
}

QCoro::Task<void> FeedbackSetupStore::removeIdentityWork(qint64 inboxID)
{
    QPointer<FeedbackSetupStore> self(this);
    QCoro::Task<FeedbackIdentitySecretResponse> removing = m_service->removeIdentitySecret(inboxID);
    const FeedbackIdentitySecretResponse answer = co_await std::move(removing);
    if (!self)
        co_return;
    applyInbox(answer.inbox);
    // Done only after the service has answered, so a failed removal keeps a secret that is still
    // shown.
    oneTime(inboxID).identitySecret.reset();
    emit changed();
}

QCoro::Task<bool> FeedbackSetupStore::removeIdentitySecret()
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return false;
    const qint64 id = inbox->id;
    QCoro::Task<bool> running = run(BusyKey{id, Busy::identity, 0}, Section::identity, [this, id] { return removeIdentityWork(id); });
    co_return co_await std::move(running);
}

QCoro::Task<void> FeedbackSetupStore::testWebhookWork(qint64 inboxID)
{
    QPointer<FeedbackSetupStore> self(this);
    QCoro::Task<FeedbackWebhookTestResponse> testing = m_service->testWebhook(inboxID);
    const FeedbackWebhookTestResponse answer = co_await std::move(testing);
    if (!self)
        co_return;
    applyInbox(answer.inbox);
    // An answer saying the delivery failed is still a completed test: it is stored as a result
    // here and does not become a section error. Only a failed request takes that route.
    oneTime(inboxID).webhookTest = WebhookTest{answer.status, answer.delivered, answer.message};
    emit changed();
}

QCoro::Task<void> FeedbackSetupStore::testWebhook()
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return;
    const qint64 id = inbox->id;
    // Clears the last result so it is not taken for the new one; the changed() at the start of
    // run() makes this visible.
    oneTime(id).webhookTest.reset();
    QCoro::Task<bool> running = run(BusyKey{id, Busy::webhookTest, 0}, Section::webhook, [this, id] { return testWebhookWork(id); });
    co_await std::move(running);
}

// Takes the inbox by value because its list entry is erased on the way, while its id and app name
// are still needed. A refusal is thrown, so run() shows its message in the danger section and
// returns false.
QCoro::Task<void> FeedbackSetupStore::deleteWork(FeedbackSetupInbox inbox, QString confirm)
{
    QPointer<FeedbackSetupStore> self(this);
    QCoro::Task<FeedbackInboxDeleteResponse> deleting = m_service->deleteInbox(inbox.id, confirm);
    const FeedbackInboxDeleteResponse answer = co_await std::move(deleting);
    if (!self)
        co_return;
    // A refusal is a failure: the inbox, its settings and its one-time values stay.
    if (!answer.deleted)
        throw APIError::server(200, answer.message.value_or(QString::fromUtf8(deleteFailedMessage)));
    // Removed locally before the reload, so the inbox is gone even if that request fails.
    if (m_inboxes) {
        m_inboxes->erase(std::remove_if(m_inboxes->begin(), m_inboxes->end(), [&](const FeedbackSetupInbox &i) { return i.id == inbox.id; }),
                         m_inboxes->end());
    }
    m_prompts.remove(inbox.id);
    m_oneTimes.remove(inbox.id);
    m_notice = answer.message.value_or(QStringLiteral("Feedback for ") + inbox.app.name + QStringLiteral(" was deleted."));
    if (m_onInboxesChanged)
        m_onInboxesChanged(inbox.id);
    // With no selection, apply() picks a new page after the reload. Until then isBusy() is false
    // for every action, although the key stays in m_busy until run() ends.
    m_selection.reset();
    emit changed();
    std::optional<FeedbackSetupResponse> reloaded;
    // The outcome decides the next selection, so the request is made here rather than through
    // reloadAfterChange(), which does not report whether it worked.
    try {
        QCoro::Task<FeedbackSetupResponse> loading = m_service->setup();
        reloaded = co_await std::move(loading);
    } catch (...) {
        // Dropped: the remaining inboxes decide below.
    }
    if (!self)
        co_return;
    // A successful reload lets apply() choose. Otherwise the first remaining inbox is selected, or
    // the enable page if none is left.
    if (reloaded) {
        apply(*reloaded);
    } else if (m_inboxes && !m_inboxes->isEmpty()) {
        select(m_inboxes->first().id);
    } else {
        m_selection = Selection::enable();
        emit changed();
    }
}

QCoro::Task<bool> FeedbackSetupStore::deleteInbox(QString confirm)
{
    const auto inbox = selectedInbox();
    if (!inbox)
        co_return false;
    m_fieldErrors.remove(QStringLiteral("confirm"));
    // The confirmation text is passed on as entered and not compared with anything here; a
    // validation error for "confirm" comes back as a field error.
    const FeedbackSetupInbox kept = *inbox;
    QCoro::Task<bool> running = run(BusyKey{kept.id, Busy::deleteInbox, 0}, Section::danger,
                                    [this, kept, confirm] { return deleteWork(kept, confirm); });
    co_return co_await std::move(running);
}

#include "moc_FeedbackSetupStore.cpp"
