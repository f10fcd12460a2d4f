/*
 * Decides whether the onboarding wizard is shown and keeps the facts behind that decision. The
 * completed and dismissed flags are read from QSettings on each call, while the others are held in
 * memory or asked of the auth and Admin key stores. Setters emit changed even if the value stays
 * the same, and listeners can then ask shouldShow again. A probe of the backend supplies the
 * integrations and marks them as loaded, without which the wizard appears only when forced.
 */
#include "onboarding/OnboardingStore.h"

#include "app/AppRouter.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "onboarding/OnboardingWizard.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/ErrorText.h"

#include <QPointer>
#include <QSettings>

Q_LOGGING_CATEGORY(lcOnboarding, "quenmoor.onboarding")

namespace {

std::optional<QString> connectionIssuer(const std::optional<IntegrationsResponse> &integrations)
{
    if (!integrations || !integrations->connection)
        return std::nullopt;
    return integrations->connection->issuerId;
}

} // namespace

std::optional<OnboardingStore::Step> OnboardingStore::step(int raw)
{
    if (raw < 0 || raw >= stepCount)
        return std::nullopt;
    return Step(raw);
}

bool OnboardingStore::isKeyProblem(const QString &healthState)
{
    return healthState == QLatin1String("role_missing") || healthState == QLatin1String("key_invalid")
           || healthState == QLatin1String("agreement_missing");
}

// The first matching rule decides. Forced wins even over a completed wizard, and before loading
// the answer is no, so the wizard does not appear on incomplete facts. A connection without an
// Admin key still shows it, as both are needed to count as set up.
bool OnboardingStore::shouldShow(const Inputs &in)
{
    if (in.forced)
        return true;
    if (!in.didLoad)
        return false;
    if (in.completed)
        return false;
    if (in.userOnboarded || in.dismissed)
        return false;
    if (in.hasReadOnlyConnection && in.adminKeyPresent)
        return false;
    return true;
}

OnboardingStore::OnboardingStore(APIClient &api, AuthStore &auth, AdminKeyStore &adminKey, QObject *parent)
    : OnboardingSource(parent), m_api(api), m_auth(auth), m_adminKey(adminKey)
{
    // What shouldShow reads besides the store's own fields.
    connect(&m_auth, &AuthStore::stateChanged, this, &OnboardingSource::changed);
    connect(&m_adminKey, &AdminKeyStore::credentialsChanged, this, &OnboardingSource::changed);
    onboardingAccess() = this;
}

OnboardingStore::~OnboardingStore()
{
    // Cleared only if it still points here, so a store installed later stays registered.
    if (onboardingAccess() == this)
        onboardingAccess() = nullptr;
}

bool OnboardingStore::completed() const
{
    return QSettings().value(QLatin1String(completedKey), false).toBool();
}

bool OnboardingStore::dismissed() const
{
    return QSettings().value(QLatin1String(dismissedKey), false).toBool();
}

void OnboardingStore::setCompleted(bool completed)
{
    QSettings().setValue(QLatin1String(completedKey), completed);
    emit changed();
}

void OnboardingStore::setDismissed(bool dismissed)
{
    QSettings().setValue(QLatin1String(dismissedKey), dismissed);
    emit changed();
}

void OnboardingStore::setForced(bool forced)
{
    m_forced = forced;
    emit changed();
}

void OnboardingStore::setIntegrations(std::optional<IntegrationsResponse> integrations)
{
    // Compared before the old value is replaced, but announced afterwards, so listeners already
    // read the new integrations.
    const bool issuerChanged = connectionIssuer(integrations) != connectionIssuer(m_integrations);
    m_integrations = std::move(integrations);
    emit changed();
    if (issuerChanged)
        emit connectionIssuerChanged();
}

void OnboardingStore::setDidLoad(bool didLoad)
{
    m_didLoad = didLoad;
    emit changed();
}

bool OnboardingStore::hasReadOnlyConnection() const
{
    return m_integrations && m_integrations->connection.has_value();
}

bool OnboardingStore::readOnlyReady() const
{
    if (!hasReadOnlyConnection())
        return false;
    // A connection without a health report counts as ready; only the states listed in isKeyProblem
    // speak against it.
    return !m_integrations->health || !isKeyProblem(m_integrations->health->state);
}

QString OnboardingStore::country() const
{
    if (m_integrations && m_integrations->defaultCountry)
        return *m_integrations->defaultCountry;
    return QStringLiteral("us");
}

bool OnboardingStore::adminKeyPresent() const
{
    return m_adminKey.credentials().has_value();
}

OnboardingStore::Inputs OnboardingStore::inputs() const
{
    Inputs in;
    in.forced = m_forced;
    // With nobody signed in, the user counts as not onboarded.
    in.userOnboarded = m_auth.state().user() ? m_auth.state().user()->onboarded : false;
    in.didLoad = m_didLoad;
    in.completed = completed();
    in.dismissed = dismissed();
    in.hasReadOnlyConnection = hasReadOnlyConnection();
    in.adminKeyPresent = adminKeyPresent();
    return in;
}

bool OnboardingStore::shouldShow() const
{
    return shouldShow(inputs());
}

QCoro::Task<void> OnboardingStore::probeIntegrations()
{
    QPointer<OnboardingStore> self(this);
    std::optional<IntegrationsResponse> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<QByteArray> requesting = m_api.request(QStringLiteral("settings/integrations"));
        const QByteArray bytes = co_await std::move(requesting);
        answer = APIClient::decode<IntegrationsResponse>(bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        // Integrations go in before the loaded mark. The other way round, listeners would briefly
        // see a loaded store without its connection, and the wizard could flash up for an account
        // that is already set up.
        setIntegrations(std::move(answer));
        setDidLoad(true);
        co_return;
    }
    qCWarning(lcOnboarding, "OnboardingStore: integrations probe failed: %s", qUtf8Printable(errorText(failure)));
    // Integrations from an earlier answer or from setIntegrations still count as loaded. Without
    // them m_didLoad stays as it was.
    if (m_integrations)
        setDidLoad(true);
}

// Uses no member after the wait, so it needs no QPointer guard like the one in probeIntegrations.
QCoro::Task<void> OnboardingStore::markOnboarded()
{
    try {
        QCoro::Task<QByteArray> requesting = m_api.request(QStringLiteral("onboarding"), HTTPMethod::post);
        const QByteArray bytes = co_await std::move(requesting);
        // An empty or blank body is accepted without decoding.
        if (!bytes.trimmed().isEmpty())
            (void)APIClient::decode<EmptyResponse>(bytes);
    } catch (...) {
        // Ignored: the local flag already keeps the wizard away on this computer.
    }
}

void OnboardingStore::skip()
{
    setDismissed(true);
    // Needed besides the flag, because forced outranks it in shouldShow.
    setForced(false);
    markOnboarded();
}

void OnboardingStore::finish(AppRouter &router)
{
    setCompleted(true);
    setForced(false);
    // The task is not awaited, so the Apps section opens without waiting for the backend.
    markOnboarded();
    router.show(AppSection::apps);
}

QWidget *OnboardingStore::createWizard(AppContext &context, QWidget *parent)
{
    return new OnboardingWizardView(*this, context, parent);
}

#include "moc_OnboardingStore.cpp"
