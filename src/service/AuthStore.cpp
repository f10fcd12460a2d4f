/*
 * Runs the session: restoring it at launch, signing in by password, registration or a social
 * provider, refreshing the user and signing out. The sign-in paths meet in storeTokenAndSignIn(),
 * which puts the token in the keychain before completeSignIn() publishes the user. Signing in or
 * out raises m_sessionGeneration, by which fetchUser() recognizes an answer that belongs to an
 * earlier session. The coroutines that go on using the store after a wait hold a QPointer to it
 * and test that first, because the store may be destroyed while they are suspended.
 */
#include "service/AuthStore.h"

#include "platform/Clock.h"
#include "service/KeychainJobs.h"

#include "platform/ComputerName.h"

#include "service/ResponseCache.h"

#include <QSettings>
#include <QSysInfo>

#include <vector>

namespace {

const QString kApiToken = QString::fromLatin1(Keychain::apiTokenAccount);

// The platform's wording for an answer that could not be read into the expected record.
QString decodingFailureDescription(const json::DecodeError &error)
{
    // The reason is compared as exact text, so rewording it in the decoder would send a missing
    // key to the general sentence below.
    if (error.reason == QLatin1String("the key is missing"))
        return QStringLiteral("The data couldn\u2019t be read because it is missing.");
    return QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

QString exceptionDescription(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("The operation couldn\u2019t be completed.") : text;
}

QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// ---- social sign-in types --------------------------------------------------------------------

QString socialProviderRawValue(SocialProvider provider)
{
    switch (provider) {
    case SocialProvider::google:
        return QStringLiteral("google");
    case SocialProvider::apple:
        return QStringLiteral("apple");
    }
    return {};
}

std::optional<SocialProvider> socialProviderFromRawValue(const QString &raw)
{
    // Searching through the forward mapping keeps the two directions in step: a new provider needs
    // a case above and an entry in allSocialProviders(). The match is case-sensitive, so "Google"
    // finds nothing.
    for (SocialProvider p : allSocialProviders())
        if (socialProviderRawValue(p) == raw)
            return p;
    return std::nullopt;
}

QList<SocialProvider> allSocialProviders()
{
    return {SocialProvider::google, SocialProvider::apple};
}

// The same scheme goes into the sign-in address and to the sheet runner, so both sides of the
// redirect agree on it.
QString SocialSignIn::callbackScheme()
{
    return QStringLiteral("quenmoor");
}

// ---- AuthStore ---------------------------------------------------------------------------------

AuthStore::AuthStore(APIClient &client, Keychain &keychain, QObject *parent)
    : QObject(parent), m_client(client), m_keychain(keychain)
{
}

AuthStore::~AuthStore() = default;

AuthStore &AuthStore::shared()
{
    // Lives as long as the application; never destroyed.
    static AuthStore *store = new AuthStore(APIClient::shared(), Keychain::system());
    return *store;
}

QString AuthStore::deviceName()
{
    QString host = platform::computerName();
    if (host.isEmpty())
        host = QStringLiteral("Linux");
    return QStringLiteral("Quenmoor - ") + host;
}

// ---- observable setters (every write notifies) ---------------------------------------------------

void AuthStore::setState(State state)
{
    // The value is stored before either signal goes out, so a directly connected slot reads the
    // new state. The setters below keep the same order: value, own signal, then changed().
    m_state = std::move(state);
    emit stateChanged();
    emit changed();
}

void AuthStore::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
    emit changed();
}

void AuthStore::setFieldErrors(QHash<QString, QString> errors)
{
    m_fieldErrors = std::move(errors);
    emit fieldErrorsChanged();
    emit changed();
}

void AuthStore::setSubmitting(bool submitting)
{
    m_isSubmitting = submitting;
    emit isSubmittingChanged();
    emit changed();
}

void AuthStore::setStartedOffline(bool offline)
{
    m_startedOffline = offline;
    emit startedOfflineChanged();
    emit changed();
}

void AuthStore::setSocialProviders(QList<SocialProvider> providers)
{
    m_socialProviders = std::move(providers);
    emit socialProvidersChanged();
    emit changed();
}

void AuthStore::setSocialInProgress(std::optional<SocialProvider> provider)
{
    m_socialInProgress = provider;
    emit socialInProgressChanged();
    emit changed();
}

// ---- cached user ---------------------------------------------------------------------------------

void AuthStore::cacheUser(const User &user)
{
    // Stamped before anything can return early, so a fetched user holds back the next activation
    // refresh even when nothing is written.
    m_activationThrottle.last = platform::now();
    QByteArray bytes;
    try {
        // Plain keys must match those in loadCachedUser(); the backend's answers are decoded with
        // the wire keys instead.
        bytes = json::encode(user, json::Keys::plain);
    } catch (const std::exception &) {
        return;
    }
    // The same user as last time (every start) leaves the settings file alone: a write rewrites
    // and flushes the whole file on the main thread just before the main window is built.
    QSettings settings;
    if (settings.value(QString::fromLatin1(cachedUserKey)).toByteArray() == bytes)
        return;
    settings.setValue(QString::fromLatin1(cachedUserKey), bytes);
}

std::optional<User> AuthStore::loadCachedUser() const
{
    // An absent entry and one that no longer decodes both count as no saved user, which makes
    // completeSignIn() clear the saved data.
    const QByteArray bytes = QSettings().value(QString::fromLatin1(cachedUserKey)).toByteArray();
    if (bytes.isEmpty())
        return std::nullopt;
    try {
        return json::decode<User>(bytes, json::Keys::plain);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// ---- resets --------------------------------------------------------------------------------------

void AuthStore::registerReset(int order, std::function<void()> reset, QObject *context)
{
    // The flag records that a context was given. A null QPointer alone could not tell a reset
    // without a context from one whose context has been destroyed.
    m_resets.emplace(order, ResetEntry{std::move(reset), QPointer<QObject>(context), context != nullptr});
}

void AuthStore::runResets(bool firstSteps)
{
    // Copy first: a reset may register another one.
    std::vector<std::function<void()>> toRun;
    for (auto it = m_resets.begin(); it != m_resets.end();) {
        // Entries whose context is gone are dropped in either pass, whatever their order number.
        if (it->second.hasContext && !it->second.context) {
            it = m_resets.erase(it);
            continue;
        }
        // Negative orders form the first pass: an entry with order -1 runs for runResets(true),
        // entries with 0 or 5 run for runResets(false).
        if ((it->first < 0) == firstSteps)
            toRun.push_back(it->second.reset);
        ++it;
    }
    for (const auto &reset : toRun)
        reset();
}

// ---- session -------------------------------------------------------------------------------------

QCoro::Task<void> AuthStore::restoreSession()
{
    QPointer<AuthStore> self(this);
    // The read doesn't block the window. Only a missing token means signed out; a keyring that
    // fails or doesn't answer leaves the token alone, and the user request below (which reads
    // it again) decides: the saved account opens when the server can't be asked.
    QCoro::Task<KeychainRead> reading = m_keychain.readWithin(kApiToken);
    const KeychainRead token = co_await std::move(reading);
    if (!self)
        co_return;
    if (token.status == KeychainRead::Status::missing) {
        setState(State::loggedOut());
        co_return;
    }
    // Tasks are made before they are awaited: this compiler can destroy the temporaries of a
    // co_await expression (by-value arguments included) twice.
    QCoro::Task<void> fetching = fetchUser(true);
    co_await std::move(fetching);
}

QCoro::Task<void> AuthStore::refreshUser()
{
    QCoro::Task<void> fetching = fetchUser(false);
    co_await std::move(fetching);
}

QCoro::Task<void> AuthStore::fetchUser(bool atLaunch)
{
    QPointer<AuthStore> self(this);
    // Taken before the request and compared after it. If the generation is 3 here and signOut()
    // makes it 4 during the wait, the answer is dropped, so a late user cannot reopen a closed
    // session.
    const quint64 generation = m_sessionGeneration;
    std::optional<User> user;
    bool unauthorized = false;
    try {
        QCoro::Task<QByteArray> request = m_client.request(QStringLiteral("user"));
        const QByteArray bytes = co_await std::move(request);
        user = APIClient::decode<UserEnvelope>(bytes).user;
    } catch (const APIError &error) {
        // Other failures leave both user and unauthorized unset. At launch that leads to the saved
        // account; during a later refresh it changes nothing, so a brief network failure does not
        // end the session.
        unauthorized = error.kind() == APIError::Kind::unauthorized;
    } catch (const std::exception &) {
    }
    // An answer that began under another session (signed out or signed in again since) is dropped.
    if (!self || generation != m_sessionGeneration)
        co_return;

    if (user) {
        cacheUser(*user);
        // Cleared before the state changes, so listeners to the new state don't still see the
        // offline flag.
        setStartedOffline(false);
        setState(State::active(*user));
    } else if (unauthorized) {
        if (atLaunch) {
            // Unlike signOut(), this leaves the saved user and the cache files in place.
            // completeSignIn() compares against that user, so the same account signing in again
            // keeps its files.
            keychainjobs::removeLater(m_keychain, kApiToken);  // never waited for: the keyring may prompt
            setState(State::loggedOut());
        } else {
            signOut();
        }
    } else if (atLaunch) {
        // The token is left in the keyring on both paths here, so a later launch can try it again.
        if (const std::optional<User> cached = loadCachedUser()) {
            setStartedOffline(true);
            setState(State::active(*cached));
        } else {
            setState(State::loggedOut());
        }
    }
}

QCoro::Task<void> AuthStore::refreshOnActivation(QDateTime now)
{
    if (!m_state.isActive())
        co_return;
    const RefreshThrottle &t = m_activationThrottle;
    // The interval is in seconds and msecsTo() in milliseconds, hence the factor. With an interval
    // of 60, a call 59,999 ms after the last stamp is dropped and one at 60,000 ms goes through.
    if (t.last && double(t.last->msecsTo(now)) < t.interval * 1000.0)
        co_return;
    // Stamped before the request starts, so a second activation during the wait is dropped too. A
    // failed refresh also counts and is not repeated until the interval has passed.
    m_activationThrottle.last = now;
    QCoro::Task<void> refreshing = refreshUser();
    co_await std::move(refreshing);
}

void AuthStore::signOut()
{
    // Raised first, so a user request still under way finds a different generation when it resumes
    // and leaves the signed-out state alone.
    ++m_sessionGeneration;
    runResets(true);  // the analytics toast
    // The delete runs off the window's thread and is never waited for (the keyring may prompt);
    // a sign-in after it writes its token only after the delete, in the order started.
    keychainjobs::removeLater(m_keychain, kApiToken);
    QSettings().remove(QString::fromLatin1(cachedUserKey));
    removeAllCacheFiles();
    runResets(false);  // the shared stores, in order
    setStartedOffline(false);
    // The state changes last, when the token delete is queued and the saved data and stores have
    // been reset; a listener that rebuilds its screen then doesn't meet the old account's data.
    setState(State::loggedOut());
}

QCoro::Task<void> AuthStore::logout()
{
    QPointer<AuthStore> self(this);
    try {
        // The backend is asked before signOut(), because the request still needs the token that
        // signOut() removes.
        QCoro::Task<QByteArray> request = m_client.request(QStringLiteral("auth/logout"), HTTPMethod::post);
        co_await std::move(request);
    } catch (const std::exception &) {
        // Signing out locally happens whatever the backend says.
    }
    if (!self)
        co_return;
    signOut();
}

void AuthStore::showLogin()
{
    setErrorMessage(std::nullopt);
    setFieldErrors({});
    setState(State::loggedOut());
}

void AuthStore::showRegister()
{
    setErrorMessage(std::nullopt);
    setFieldErrors({});
    setState(State::registering());
}

void AuthStore::completeSignIn(const User &user)
{
    ++m_sessionGeneration;
    // Nothing saved while another account (or an unknown one) was signed in may be shown to this one.
    const std::optional<User> cached = loadCachedUser();
    // Must run before cacheUser() below overwrites the saved user. With id 7 saved, signing in as
    // 7 keeps the cached files; signing in as 8, or with nothing saved, clears them and runs both
    // reset passes in the order signOut() uses.
    if (!cached || cached->id != user.id) {
        removeAllCacheFiles();
        runResets(true);
        runResets(false);
    }
    cacheUser(user);
    setStartedOffline(false);
    setState(State::active(user));
}

// ---- password sign-in and registration ---------------------------------------------------------

// Keeps the new token in the Keychain, then signs the user in. False when the token could not be
// kept (the error message says so) or the store went away meanwhile.
QCoro::Task<bool> AuthStore::storeTokenAndSignIn(QString token, User user)
{
    QPointer<AuthStore> self(this);
    // The token is passed without being moved from, since revokeUnkeptSession() needs it if the
    // write fails.
    QCoro::Task<bool> storing = keychainjobs::writeWithin(m_keychain, token, kApiToken, Keychain::Accessibility::afterFirstUnlock);
    const bool stored = co_await std::move(storing);
    if (!self)
        co_return false;
    if (!stored) {
        setErrorMessage(QString::fromUtf8(keychainSaveFailedMessage));
        // Nobody keeps this session: sign it out on the backend as signing out does, so that a
        // copy of the token the keyring keeps after all (a write that answered late is undone,
        // but an app quit meanwhile cannot undo it) signs nobody in.
        QCoro::connect(revokeUnkeptSession(token), this, [] {});
        co_return false;
    }
    // Reached only once the token is stored: requests sent in answer to the active state read it
    // from the keychain.
    completeSignIn(user);
    co_return true;
}

QCoro::Task<void> AuthStore::revokeUnkeptSession(QString token)
{
    try {
        PreparedRequest prepared = m_client.prepare(QStringLiteral("auth/logout"), HTTPMethod::post);
        // Sends this token in place of the keyring's, which may hold none or one of another
        // session.
        prepared.token = std::move(token);
        QCoro::Task<QByteArray> request = m_client.send(std::move(prepared));
        co_await std::move(request);
    } catch (const std::exception &) {
        // Offline or refused: the session then lasts until the backend lets it expire.
    }
}

// Serves both steps of a password sign-in. The first call goes without codes; if the backend asks
// for a second factor, the next call sends the same pending email and password again with a code
// or a recovery code.
QCoro::Task<void> AuthStore::login(std::optional<QString> code, std::optional<QString> recoveryCode)
{
    QPointer<AuthStore> self(this);
    setErrorMessage(std::nullopt);
    setSubmitting(true);

    LoginBody body;
    body.email = m_pendingEmail;
    body.password = m_pendingPassword;
    body.code = std::move(code);
    body.recoveryCode = std::move(recoveryCode);
    body.deviceName = deviceName();

    std::optional<QByteArray> bytes;
    // The handlers below only note the failure in a local, because the store may be gone by then;
    // self is tested before a member is touched.
    std::optional<QString> failure;
    try {
        QCoro::Task<QByteArray> request = m_client.post(QStringLiteral("auth/login"), body);
        bytes = co_await std::move(request);
    } catch (const APIError &error) {
        if (error.kind() == APIError::Kind::validation)
            failure = error.message().value_or(QStringLiteral("Those credentials didn\u2019t work."));
        else
            failure = error.errorDescription();
    } catch (const std::exception &error) {
        failure = exceptionDescription(error);
    }
    if (!self)
        co_return;

    std::optional<LoginResult> signedIn;
    if (bytes) {
        try {
            // Decoded directly, not through APIClient::decode(), which would turn the DecodeError
            // into an APIError and lose the reason that picks the wording below.
            const LoginResult result = json::decode<LoginResult>(*bytes, json::Keys::wire);
            // A token outranks the two-factor flag: with both present, the sign-in goes on. An
            // answer with a token but no user, or with neither token nor flag, ends in the error
            // message.
            if (!result.token && result.twoFactorRequired.value_or(false))
                setState(State::needsTwoFactor());
            else if (result.token && result.user)
                signedIn = result;
            else
                setErrorMessage(QStringLiteral("Unexpected response from the server."));
        } catch (const json::DecodeError &error) {
            failure = decodingFailureDescription(error);
        }
    }
    if (signedIn) {
        QCoro::Task<bool> signingIn = storeTokenAndSignIn(*signedIn->token, *signedIn->user);
        const bool done = co_await std::move(signingIn);
        if (!self)
            co_return;
        if (done) {
            // Cleared only after a complete sign-in. While a second factor is awaited, or after a
            // failed token write, the pair stays for the next attempt.
            m_pendingEmail.clear();
            m_pendingPassword.clear();
        }
    }
    // Empty when storeTokenAndSignIn() has failed, so the message that method set is not
    // overwritten.
    if (failure)
        setErrorMessage(failure);
    setSubmitting(false);
}

void AuthStore::cancelTwoFactor()
{
    // Forgets the credentials kept for the second step, so they don't outlive the abandoned
    // sign-in.
    m_pendingEmail.clear();
    m_pendingPassword.clear();
    setErrorMessage(std::nullopt);
    setState(State::loggedOut());
}

QCoro::Task<void> AuthStore::registerAccount(QString name, QString email, QString password,
                                             std::optional<QString> referralCode, bool marketing)
{
    QPointer<AuthStore> self(this);
    setErrorMessage(std::nullopt);
    setFieldErrors({});
    setSubmitting(true);

    RegisterBody body;
    body.name = name;
    body.email = email;
    body.password = password;
    body.passwordConfirmation = password;
    body.deviceName = deviceName();
    // A referral code of blanks trims to nothing, and the field then stays unset.
    const QString referral = trimmedOrEmpty(referralCode);
    if (!referral.isEmpty())
        body.referralCode = referral;
    body.terms = QStringLiteral("1");
    if (marketing)
        body.marketing = QStringLiteral("1");

    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    QHash<QString, QString> fields;
    try {
        QCoro::Task<QByteArray> request = m_client.post(QStringLiteral("auth/register"), body);
        bytes = co_await std::move(request);
    } catch (const APIError &error) {
        if (error.kind() == APIError::Kind::validation) {
            // Keeps one text per field, the first. From {"email": ["Taken", "Invalid"], "name":
            // []} only "Taken" for email remains.
            for (auto it = error.messages().begin(); it != error.messages().end(); ++it)
                if (!it.value().isEmpty())
                    fields.insert(it.key(), it.value().first());
            // The general message is a fallback for when no field has a text of its own, so the
            // form doesn't show both.
            if (fields.isEmpty())
                failure = error.message().value_or(QStringLiteral("That didn't work - please check the form."));
        } else {
            failure = error.errorDescription();
        }
    } catch (const std::exception &error) {
        failure = exceptionDescription(error);
    }
    if (!self)
        co_return;

    std::optional<RegisterResult> registered;
    if (bytes) {
        try {
            registered = json::decode<RegisterResult>(*bytes, json::Keys::wire);
        } catch (const json::DecodeError &error) {
            failure = decodingFailureDescription(error);
        }
    }
    if (registered) {
        QCoro::Task<bool> signingIn = storeTokenAndSignIn(registered->token, registered->user);
        // The result needs no branch: false means that the error message is already set or that
        // the store is gone, which is tested next.
        co_await std::move(signingIn);
        if (!self)
            co_return;
    }
    if (!fields.isEmpty())
        setFieldErrors(fields);
    if (failure)
        setErrorMessage(failure);
    setSubmitting(false);
}

// ---- social sign-in ------------------------------------------------------------------------------

QCoro::Task<void> AuthStore::loadProviders()
{
    QPointer<AuthStore> self(this);
    QList<SocialProvider> providers;
    try {
        QCoro::Task<QByteArray> request = m_client.request(QStringLiteral("auth/providers"));
        const QByteArray bytes = co_await std::move(request);
        const auto response = APIClient::decode<SocialSignIn::ProvidersResponse>(bytes);
        // Names this client doesn't know are skipped, so a provider added on the backend doesn't
        // spoil the list. The backend's order is kept.
        for (const QString &name : response.providers)
            if (const auto provider = socialProviderFromRawValue(name))
                providers.append(*provider);
    } catch (const std::exception &) {
        providers.clear();
    }
    if (!self)
        co_return;
    // A failed request publishes an empty list and sets no error message.
    setSocialProviders(providers);
}

QUrl AuthStore::socialSignInAddress(SocialProvider provider, const std::optional<QString> &referralCode) const
{
    QUrl url(m_client.siteAddress(), QUrl::StrictMode);
    // A site address without a scheme or host yields an empty URL, which socialSignIn() reports
    // before opening a sheet.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    QString path = url.path();
    // The site's own path is kept: "/app" leads to "/app/auth/google/redirect", and an empty path
    // to "/auth/google/redirect".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("auth/") + socialProviderRawValue(provider) + QStringLiteral("/redirect"));
    QByteArray query = "client=mac&scheme=" + QUrl::toPercentEncoding(SocialSignIn::callbackScheme());
    const QString referral = trimmedOrEmpty(referralCode);
    // Encoding keeps the code inside its own item: "A&B" becomes "ref=A%26B" and cannot start
    // another parameter.
    if (!referral.isEmpty())
        query += "&ref=" + QUrl::toPercentEncoding(referral);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QCoro::Task<void> AuthStore::socialSignIn(SocialProvider provider, std::optional<QString> referralCode)
{
    // One sign-in at a time: a call during another social sign-in or a submitted form returns
    // without a message.
    if (m_socialInProgress || m_isSubmitting)
        co_return;
    QPointer<AuthStore> self(this);
    setErrorMessage(std::nullopt);
    setFieldErrors({});
    const QString scheme = SocialSignIn::callbackScheme();
    const QUrl address = socialSignInAddress(provider, referralCode);
    if (!address.isValid()) {
        setErrorMessage(QStringLiteral("Couldn't start signing in. Please try again."));
        co_return;
    }
    // Set only after the address check, so the early return above leaves no provider marked as
    // busy.
    setSocialInProgress(provider);

    std::optional<SocialSignIn::Outcome> outcome;
    if (m_sheetRunner) {
        QCoro::Task<SocialSignIn::Outcome> sheet = m_sheetRunner->runSheet(address, scheme);
        outcome = co_await std::move(sheet);
    } else {
        outcome = SocialSignIn::Outcome::failed(QStringLiteral("Couldn't open the sign-in window. Please try again."));
    }
    if (!self)
        co_return;

    switch (outcome->kind()) {
    case SocialSignIn::Outcome::Kind::code: {
        QCoro::Task<void> exchange = exchangeSocialCode(outcome->text());
        co_await std::move(exchange);
        if (!self)
            co_return;
        break;
    }
    case SocialSignIn::Outcome::Kind::failed:
        setErrorMessage(outcome->text());
        break;
    // Closing the sheet is the user's choice, so no error message is set.
    case SocialSignIn::Outcome::Kind::cancelled:
        break;
    }
    // Cleared after the code exchange as well, so the guard at the top holds until the whole
    // sign-in has ended.
    setSocialInProgress(std::nullopt);
}

QCoro::Task<void> AuthStore::exchangeSocialCode(QString code)
{
    QPointer<AuthStore> self(this);
    SocialSignIn::ExchangeBody body;
    body.code = code;
    body.deviceName = deviceName();

    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    try {
        QCoro::Task<QByteArray> request = m_client.post(QStringLiteral("auth/social/exchange"), body);
        bytes = co_await std::move(request);
    } catch (const APIError &error) {
        if (error.kind() == APIError::Kind::validation) {
            // A message about the code itself comes first, then the general one, then the fixed
            // sentence. value() gives an empty list when the backend sent nothing for "code".
            const QStringList codeMessages = error.messages().value(QStringLiteral("code"));
            if (!codeMessages.isEmpty())
                failure = codeMessages.first();
            else
                failure = error.message().value_or(QStringLiteral("Signing in didn't work. Please try again."));
        } else {
            failure = error.errorDescription();
        }
    } catch (const std::exception &error) {
        failure = exceptionDescription(error);
    }
    if (!self)
        co_return;

    std::optional<SocialSignIn::ExchangeResult> exchanged;
    if (bytes) {
        try {
            exchanged = json::decode<SocialSignIn::ExchangeResult>(*bytes, json::Keys::wire);
        } catch (const json::DecodeError &error) {
            failure = decodingFailureDescription(error);
        }
    }
    // The exchange ends like a password sign-in, with the token stored before the user becomes
    // active. A failed write sets its own message, and failure is then empty.
    if (exchanged) {
        QCoro::Task<bool> signingIn = storeTokenAndSignIn(exchanged->token, exchanged->user);
        co_await std::move(signingIn);
        if (!self)
            co_return;
    }
    if (failure)
        setErrorMessage(failure);
}

#include "moc_AuthStore.cpp"
