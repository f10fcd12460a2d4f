/*
 * Holds the Setup page's server state and runs its writes. Reads go through load(), which replaces
 * the whole payload; writes go through run(), which marks the action busy, clears the section's
 * old notice, awaits the operation and turns a failure into a notice or field errors. Inside the
 * operation, written() hands back the answer or throws, and the answer is then merged into the
 * payload. Settings writes also queue behind each other, so they reach the server one at a time. A
 * coroutine can outlive the store, so a QPointer is checked after an await before members are
 * touched again.
 */
#include "analytics/setup/page/AnalyticsSetupStore.h"

#include "platform/OptionalCopies.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "feedback/setup/FeedbackSetupService.h"
#include "platform/Desktop.h"
#include "service/APIClient.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The default for `rotate`. The service is a local of this coroutine, so it lives in the frame
// until the answer has been read.
QCoro::Task<AnalyticsKeyRotation> rotateFeedbackKey(qint64 inboxId)
{
    LiveFeedbackSetupService feedback(APIClient::shared());
    QCoro::Task<FeedbackRotateKeyResponse> rotating = feedback.rotateKey(inboxId);
    const FeedbackRotateKeyResponse answer = co_await std::move(rotating);
    co_return AnalyticsKeyRotation{answer.keyGraceDays, answer.inbox.publicKey, answer.inbox.previousPublicKey,
                                   answer.inbox.previousKeyExpiresAt};
}

void copySetupPlain(const QString &text)
{
    if (QClipboard *board = QGuiApplication::clipboard()) {
        board->clear();
        board->setText(text);
    }
}

// Field names that a section shows beside its input: no notice repeats them.
bool shownBesideInput(const QString &field)
{
    static const QSet<QString> plain{QStringLiteral("events_sample_rate"), QStringLiteral("value"), QStringLiteral("steps"),
                                     QStringLiteral("custom_order")};
    if (plain.contains(field))
        return true;
    // Accepts "steps.<number>.label" only: "steps.2.label" is shown beside its input, while
    // "steps.x.label" and "steps.2" are not and so end up in a notice.
    const QStringList parts = field.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0] != QLatin1String("steps") || parts[2] != QLatin1String("label"))
        return false;
    bool ok = false;
    parts[1].toLongLong(&ok, 10);
    return ok;
}

} // namespace

// The text form of a busy key. patchSettings() builds its request kind from it, for example
// "setup.sampling". Provider and alert id are part of the name, so two alerts give "alert.12" and
// "alert.13".
QString AnalyticsSetupStore::Busy::name() const
{
    switch (kind) {
    case Kind::rotate:
        return QStringLiteral("rotate");
    case Kind::accepting:
        return QStringLiteral("accepting");
    case Kind::sampling:
        return QStringLiteral("sampling");
    case Kind::steps:
        return QStringLiteral("steps");
    case Kind::erase:
        return QStringLiteral("erase");
    case Kind::disable:
        return QStringLiteral("disable");
    case Kind::enable:
        return QStringLiteral("enable");
    case Kind::revenue:
        return QStringLiteral("revenue.") + provider;
    case Kind::alert:
        return QStringLiteral("alert.") + QString::number(alertId);
    }
    return {};
}

// Fills the replaceable functions and the service with their live defaults. `app` is kept by
// reference and must outlive the store.
AnalyticsSetupStore::AnalyticsSetupStore(AnalyticsAppStore &app, QObject *parent)
    : QObject(parent),
      rotate(&rotateFeedbackKey),
      copy(&copySetupPlain),
      copySecret([](const QString &text) { copyToPasteboard(text, true); }),
      refreshUser(AnalyticsSession::application().refreshUser),
      service(std::make_shared<LiveAnalyticsService>(APIClient::shared())),
      m_app(app)
{
}

AnalyticsSetupStore::~AnalyticsSetupStore() = default;

void AnalyticsSetupStore::dismissRevenueSecret()
{
    if (!m_revenueSecret)
        return;
    m_revenueSecret.reset();
    emit changed();
}

std::optional<AnalyticsSetupStore::Notice> AnalyticsSetupStore::notice(const Section &section) const
{
    const auto it = m_notices.constFind(section);
    return it == m_notices.constEnd() ? std::nullopt : std::optional<Notice>(*it);
}

std::optional<QString> AnalyticsSetupStore::fieldError(const QString &field) const
{
    const auto it = m_fieldErrors.constFind(field);
    return it == m_fieldErrors.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

bool AnalyticsSetupStore::isRevenueBusy() const
{
    // True while a connect or disconnect of whichever provider is running, not only of one row.
    return std::any_of(m_busy.cbegin(), m_busy.cend(), [](const Busy &b) { return b.kind == Busy::Kind::revenue; });
}

bool AnalyticsSetupStore::isSendableProvider(const QString &provider)
{
    // One or more ASCII letters, digits, underscores or hyphens: "my-shop_2" matches, while "a/b",
    // "a.b" and an empty code do not. connectRevenue() and disconnectRevenue() both ask this
    // before they build a path.
    static const QRegularExpression sendable(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return sendable.match(provider).hasMatch();
}

// Changes the set without emitting changed(), so the caller has to announce it.
void AnalyticsSetupStore::setBusy(const Busy &key, bool on)
{
    if (on)
        m_busy.insert(key);
    else
        m_busy.remove(key);
}

// ---- load ----------------------------------------------------------------------------------------

QCoro::Task<void> AnalyticsSetupStore::load()
{
    QPointer<AnalyticsSetupStore> self(this);
    m_isLoading = true;
    emit changed();
    const AnalyticsRequestKind kind(QStringLiteral("setup"));
    // Each load takes a new generation. When two overlap, the first to start is no longer current
    // and its answer is dropped, even if it arrives last.
    const qint64 generation = m_app.nextGeneration(kind);
    const auto query = m_app.reportQuery({}, false);
    std::optional<AnalyticsSetupResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsSetupResponse> loading = m_app.service().get<AnalyticsSetupResponse>(m_app.inboxID(), QStringLiteral("setup"), query);
        answer = co_await std::move(loading);
    } catch (...) {
        // The exception is carried out of the handler, so that success and failure share the one
        // check below that this load still counts.
        error = std::current_exception();
    }
    // `self` is tested first because m_app is a member and cannot be read once the store is gone.
    // A load that is no longer current leaves the payload, the failure and m_isLoading alone.
    if (!self || !m_app.isCurrent(kind, generation))
        co_return;
    if (answer) {
        m_app.markOnline();
        apply(std::move(*answer));
        m_loadFailure.reset();
        m_isLoading = false;
        emit changed();
        co_return;
    }
    if (isCancellation(error) || isAbandoned(error))
        co_return;
    // The payload of an earlier successful load stays in place beside the failure.
    const AnalyticsFailure failure = AnalyticsFailure::from(error);
    m_app.handleFailure(failure, error);
    m_loadFailure = failure;
    m_isLoading = false;
    emit changed();
}

void AnalyticsSetupStore::apply(AnalyticsSetupResponse answer)
{
    // Read before the move, which hands the answer's contents to the payload.
    const bool off = answer.disabled.has_value();
    m_payload = std::move(answer);
    // A payload that says "disabled" sets the app's availability to off with data held. Otherwise
    // availability is switched on only if it was off; another state is left as it is.
    if (off)
        m_app.setAvailability(AnalyticsAvailability::off(true));
    else if (m_app.availability().kind() == AnalyticsAvailability::Kind::off)
        m_app.setAvailability(AnalyticsAvailability::on());
}

// ---- the action frame ----------------------------------------------------------------------------

QCoro::Task<bool> AnalyticsSetupStore::run(Busy busy, Section section, std::function<QCoro::Task<void>()> operation)
{
    // A second press while an equal key is busy returns false at once: no request, no notice, no
    // signal.
    if (m_busy.contains(busy))
        co_return false;
    QPointer<AnalyticsSetupStore> self(this);
    m_busy.insert(busy);
    m_notices.remove(section);
    emit changed();
    std::exception_ptr error;
    try {
        // `operation` is a parameter of this coroutine and so lives in its frame. That matters
        // because the lambdas passed in are coroutines themselves: they read their captures from
        // the closure, which has to exist until they finish.
        QCoro::Task<void> running = operation();
        co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    // A cancelled or abandoned operation leaves no notice, but it still counts as not done, and
    // the result is false.
    if (error && !isCancellation(error) && !isAbandoned(error))
        show(AnalyticsFailure::from(error), section);
    // The key is freed only after the notice is in place, so a view that redraws on the signal
    // from show() still sees the action as busy.
    m_busy.remove(busy);
    emit changed();
    co_return !error;
}

// Turns a failure into what the page shows. A disabled failure adds nothing here; offline, not
// found and plain messages become the section's notice; invalid input is split between field
// errors and the notice.
void AnalyticsSetupStore::show(const AnalyticsFailure &failure, const Section &section)
{
    switch (failure.kind()) {
    case AnalyticsFailure::Kind::disabled:
        return;
    case AnalyticsFailure::Kind::offline:
        m_notices.insert(section, {QString::fromUtf8(AnalyticsFailure::offlineText), true});
        break;
    case AnalyticsFailure::Kind::notFound:
    case AnalyticsFailure::Kind::message:
        m_notices.insert(section, {failure.payload(), true});
        break;
    case AnalyticsFailure::Kind::invalid: {
        const QMap<QString, QString> &fields = failure.fields();
        // Each refused field is stored under its name, also those that will be raised in the
        // notice.
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            m_fieldErrors.insert(it.key(), it.value());
        QStringList unshown;
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
            if (!shownBesideInput(it.key()))
                unshown.append(it.key());
        std::sort(unshown.begin(), unshown.end());
        // The notice takes the message of the first field, by name, that has no place beside an
        // input: with errors on "events_sample_rate", "zone" and "kind" it shows the one for
        // "kind". If each field has its place, no notice is set, except for an alert, which shows
        // the first message anyway. Without fields the failure's own text is used.
        if (!unshown.isEmpty())
            m_notices.insert(section, {fields.value(unshown.first()), true});
        else if (!fields.isEmpty() && section.kind != Section::Kind::alert)
            break;  // every message stands beside its input
        else
            m_notices.insert(section, {fields.isEmpty() ? failure.payload() : fields.first(), true});
        break;
    }
    }
    emit changed();
}

// Adapts the app store's write, which reports its outcome as a value, to the exceptions run()
// expects. A value is returned and a failure is thrown. A stale outcome is thrown as a
// cancellation, so the caller never goes on to merge an answer that has been overtaken.
template <class T>
QCoro::Task<T> AnalyticsSetupStore::written(AnalyticsRequestKind kind, std::function<QCoro::Task<T>()> operation)
{
    QCoro::Task<AnalyticsFetch<T>> writing = m_app.write<T>(std::move(kind), std::move(operation));
    AnalyticsFetch<T> outcome = co_await std::move(writing);
    switch (outcome.kind()) {
    case AnalyticsFetch<T>::Kind::value:
        co_return std::move(*outcome.value());
    case AnalyticsFetch<T>::Kind::failed:
        throw *outcome.failure();
    case AnalyticsFetch<T>::Kind::stale:
        break;
    }
    throw AnalyticsTaskCancelled();
}

// ---- app key and settings ------------------------------------------------------------------------

QCoro::Task<bool> AnalyticsSetupStore::rotateKey()
{
    // The operation writes its answer into `rotation` by reference. This is sound because this
    // frame awaits run() to its end before reading it. The inbox id and the rotate function are
    // copied beforehand, so the request does not depend on the store's members.
    QPointer<AnalyticsSetupStore> self(this);
    std::optional<AnalyticsKeyRotation> rotation;
    const qint64 inbox = m_app.inboxID();
    auto rotating = rotate;
    QCoro::Task<bool> framing = run(Busy::of(Busy::Kind::rotate), Section::of(Section::Kind::appKey), [this, self, inbox, rotating, &rotation]() -> QCoro::Task<void> {
        std::function<QCoro::Task<AnalyticsKeyRotation>()> call = [rotating, inbox]() { return rotating(inbox); };
        QCoro::Task<AnalyticsKeyRotation> request = written<AnalyticsKeyRotation>(QStringLiteral("setup.rotate"), call);
        rotation = co_await std::move(request);
    });
    const bool done = co_await std::move(framing);
    if (!self || !done || !rotation)
        co_return false;
    // Puts the new key on the page before the reload. If the answer carries no key, the payload
    // waits for load() below.
    if (rotation->appKey && m_payload)
        m_payload = m_payload->rotatingKey(*rotation->appKey, rotation->previousAppKey, rotation->previousKeyExpiresAt);
    m_app.toasts().show(QStringLiteral("New key issued. The old key keeps working for %1 days.").arg(rotation->graceDays));
    emit changed();
    QCoro::Task<void> reloading = load();
    co_await std::move(reloading);
    // True means that the key was rotated. The reload handles its own failure and does not change
    // this result.
    co_return true;
}

// Sends one settings patch after the writes that were asked for before it. With three writes A, B
// and C, B waits for A and C waits for B. The busy key is set before the wait, so the control is
// busy while queued and a repeat of the same action is refused.
QCoro::Task<bool> AnalyticsSetupStore::writeSettings(AnalyticsSettingsPatch patch, Busy busy, Section section, QStringList clearing)
{
    if (m_busy.contains(busy))
        co_return false;
    QPointer<AnalyticsSetupStore> self(this);
    m_busy.insert(busy);
    // Old errors of the fields being written go away at once, before the wait, so they do not
    // stand beside a value that is already on its way.
    for (const QString &name : clearing)
        m_fieldErrors.remove(name);
    emit changed();
    // Take a place in the queue: wait for the write before this one to finish.
    QPointer<AnalyticsSettingsTurn> predecessor = m_settingsTail;
    // The turn belongs to this coroutine and the tail only points to it. With no earlier turn
    // left, the pointer is null and the write goes straight on.
    auto turn = std::make_unique<AnalyticsSettingsTurn>();
    m_settingsTail = turn.get();
    if (predecessor)
        co_await predecessor->done();
    if (!self)
        co_return false;  // the store went away while this write waited: nothing is sent
    // run() refuses a key that is already set, so the one held during the wait is released just
    // before run() takes it again.
    m_busy.remove(busy);
    QCoro::Task<bool> framing = run(busy, section, [this, patch, busy]() { return patchSettings(patch, busy); });
    const bool done = co_await std::move(framing);
    // Reached after success and after failure alike, since run() catches what the operation
    // throws. Without it the next write would go on waiting. It touches only the local turn, so it
    // also works when the store is gone.
    turn->finish();  // lets the next write go
    co_return self && done;
}

// The operation of a settings write, run inside the frame that writeSettings() opens. What it
// throws becomes the section's notice.
QCoro::Task<void> AnalyticsSetupStore::patchSettings(AnalyticsSettingsPatch patch, Busy busy)
{
    QPointer<AnalyticsSetupStore> self(this);
    const auto svc = &m_app.service();
    const qint64 inbox = m_app.inboxID();
    QM_OPTIONAL_COPIES_BEGIN  // the copy of the patch's variant
    std::function<QCoro::Task<AnalyticsSetupEnvelope>()> call = [svc, inbox, patch]() {
        return svc->send<AnalyticsSetupEnvelope>(inbox, QStringLiteral("settings"), HTTPMethod::patch, AnyEncodable(patch));
    };
    QM_OPTIONAL_COPIES_END
    QCoro::Task<AnalyticsSetupEnvelope> request = written<AnalyticsSetupEnvelope>(QString(QStringLiteral("setup.") + busy.name()), call);
    const AnalyticsSetupEnvelope answer = co_await std::move(request);
    if (!self)
        throw AnalyticsTaskCancelled();
    // Only the setup part is replaced by the answer; the alerts and the rest of the payload stay
    // as loaded.
    if (m_payload)
        m_payload->setup = answer.setup;
    m_app.toasts().show(QStringLiteral("Analytics settings saved."));
    emit changed();
    // A steps write skips the header refresh. For the others it is awaited inside the operation,
    // so the control stays busy, and the next queued write waits, until the header is back.
    if (busy.kind != Busy::Kind::steps) {
        QCoro::Task<void> header = m_app.refreshHeader();
        co_await std::move(header);
    }
}

QCoro::Task<bool> AnalyticsSetupStore::setAccepting(bool on)
{
    return writeSettings(AnalyticsSettingsPatch::accepting(on), Busy::of(Busy::Kind::accepting), Section::of(Section::Kind::collection), {});
}

QCoro::Task<bool> AnalyticsSetupStore::saveSampling(AnalyticsSampleMode mode, QString rateText)
{
    // Stays empty unless the mode is fixed; then the typed percent becomes a fraction, so "25"
    // gives 0.25.
    std::optional<double> rate;
    if (mode == AnalyticsSampleMode::fixed) {
        // The lower limit comes from the loaded settings, or from 0.05 before anything is loaded.
        const double minRate = m_payload ? m_payload->setup.settings.minRate : 0.05;
        const auto [lower, upper] = AnalyticsSetupFormat::samplePercentRange(minRate);
        const auto percent = AnalyticsSetupFormat::wholeNumber(rateText, lower, upper);
        // A text that is no whole number in the range is refused here: the error goes beside the
        // input, nothing is sent and no busy key is set.
        if (!percent) {
            m_fieldErrors.insert(QStringLiteral("events_sample_rate"), AnalyticsSetupFormat::percentRangeError(lower, upper));
            emit changed();
            co_return false;
        }
        rate = double(*percent) / 100.0;
    }
    QCoro::Task<bool> writing = writeSettings(AnalyticsSettingsPatch::sampling(mode, rate), Busy::of(Busy::Kind::sampling),
                                              Section::of(Section::Kind::collection),
                                              {QStringLiteral("events_sample_mode"), QStringLiteral("events_sample_rate")});
    co_return co_await std::move(writing);
}

QCoro::Task<bool> AnalyticsSetupStore::saveSteps(AnalyticsStepsDraft draft)
{
    QPointer<AnalyticsSetupStore> self(this);
    // Collects the errors to clear while the draft is still intact, since it is moved into the
    // patch below. Two steps give "steps", "custom_order", "steps.0.label" and "steps.1.label".
    QStringList clearing{QStringLiteral("steps"), QStringLiteral("custom_order")};
    for (qsizetype i = 0; i < draft.steps.size(); ++i)
        clearing.append(QStringLiteral("steps.%1.label").arg(i));
    QCoro::Task<bool> writing = writeSettings(AnalyticsSettingsPatch::steps(std::move(draft)), Busy::of(Busy::Kind::steps),
                                              Section::of(Section::Kind::steps), clearing);
    const bool done = co_await std::move(writing);
    if (done && self) {
        // Counts successful steps writes only. A section can compare this with the count it last
        // saw and so notice a save even when the saved steps look the same.
        ++m_stepsSaves;
        emit changed();
    }
    co_return done && self;
}

// ---- revenue and alerts --------------------------------------------------------------------------

QCoro::Task<bool> AnalyticsSetupStore::connectRevenue(QString provider)
{
    // The provider code becomes a path segment: anything but a plain code is never sent.
    if (!isSendableProvider(provider))
        co_return false;
    QPointer<AnalyticsSetupStore> self(this);
    // The secret of an earlier connect is dropped before the new request starts, and it stays
    // dropped if that request fails.
    if (m_revenueSecret) {
        m_revenueSecret.reset();
        emit changed();
    }
    const auto svc = &m_app.service();
    const qint64 inbox = m_app.inboxID();
    // Uses the same busy key as disconnectRevenue() for this provider, so one is refused while the
    // other runs.
    QCoro::Task<bool> framing = run(Busy::revenue(provider), Section::of(Section::Kind::revenue), [this, self, svc, inbox, provider]() -> QCoro::Task<void> {
        std::function<QCoro::Task<AnalyticsRevenueSecret>()> call = [svc, inbox, provider]() {
            return svc->send<AnalyticsRevenueSecret>(inbox, QStringLiteral("revenue/") + provider, HTTPMethod::post);
        };
        QCoro::Task<AnalyticsRevenueSecret> request = written<AnalyticsRevenueSecret>(QString(QStringLiteral("setup.revenue.") + provider), call);
        AnalyticsRevenueSecret answer = co_await std::move(request);
        if (!self)
            throw AnalyticsTaskCancelled();
        // The setup part is optional in this answer. It is copied out first, because the whole
        // answer is then moved into m_revenueSecret, where it stays until it is dismissed,
        // replaced or made void by a disconnect or by turning analytics off.
        if (answer.setup && m_payload)
            m_payload->setup = *answer.setup;
        m_revenueSecret = std::move(answer);
        emit changed();
    });
    co_return co_await std::move(framing);
}

QCoro::Task<bool> AnalyticsSetupStore::disconnectRevenue(QString provider)
{
    if (!isSendableProvider(provider))
        co_return false;
    QPointer<AnalyticsSetupStore> self(this);
    const auto svc = &m_app.service();
    const qint64 inbox = m_app.inboxID();
    QCoro::Task<bool> framing = run(Busy::revenue(provider), Section::of(Section::Kind::revenue), [this, self, svc, inbox, provider]() -> QCoro::Task<void> {
        std::function<QCoro::Task<AnalyticsSetupEnvelope>()> call = [svc, inbox, provider]() {
            return svc->send<AnalyticsSetupEnvelope>(inbox, QStringLiteral("revenue/") + provider, HTTPMethod::delete_);
        };
        QCoro::Task<AnalyticsSetupEnvelope> request = written<AnalyticsSetupEnvelope>(QString(QStringLiteral("setup.revenue.") + provider), call);
        const AnalyticsSetupEnvelope answer = co_await std::move(request);
        if (!self)
            throw AnalyticsTaskCancelled();
        if (m_payload)
            m_payload->setup = answer.setup;
        // Only the secret of the provider just disconnected is dropped; one shown for another
        // provider stays.
        if (m_revenueSecret && m_revenueSecret->provider == provider)
            m_revenueSecret.reset();
        m_app.toasts().show(QStringLiteral("Disconnected. Revenue it already reported stays."));
        emit changed();
    });
    co_return co_await std::move(framing);
}

// Shared by saveAlert() and setAlertEnabled(): sends the patch and puts the rule from the answer
// in the list, so the row shows what the server stored rather than what was typed.
QCoro::Task<void> AnalyticsSetupStore::patchAlert(AnalyticsAlertRule rule, AnalyticsAlertPatch patch)
{
    QPointer<AnalyticsSetupStore> self(this);
    const auto svc = &m_app.service();
    const qint64 inbox = m_app.inboxID();
    const QString path = QStringLiteral("alerts/") + QString::number(rule.id);
    std::function<QCoro::Task<AnalyticsAlertEnvelope>()> call = [svc, inbox, path, patch]() {
        return svc->send<AnalyticsAlertEnvelope>(inbox, path, HTTPMethod::patch, AnyEncodable(patch));
    };
    QCoro::Task<AnalyticsAlertEnvelope> request = written<AnalyticsAlertEnvelope>(QString(QStringLiteral("setup.alert.") + QString::number(rule.id)), call);
    const AnalyticsAlertEnvelope answer = co_await std::move(request);
    if (!self)
        throw AnalyticsTaskCancelled();
    replaceAlert(answer.alert);
    m_app.toasts().show(QStringLiteral("Alert saved."));
}

QCoro::Task<bool> AnalyticsSetupStore::saveAlert(AnalyticsAlertRule rule, AnalyticsAlertKind kind, std::optional<qint64> threshold)
{
    // The first value is left empty so that the on/off state is not part of this patch. The kind
    // `stopped` has no threshold: a 30 left over from another kind is not passed on.
    const AnalyticsAlertPatch patch{std::nullopt, kind, kind == AnalyticsAlertKind::stopped ? std::nullopt : threshold};
    return run(Busy::alert(rule.id), Section::alert(rule.id), [this, rule, patch]() { return patchAlert(rule, patch); });
}

QCoro::Task<bool> AnalyticsSetupStore::setAlertEnabled(AnalyticsAlertRule rule, bool on)
{
    // Sets only the on/off state; kind and threshold stay empty in the patch.
    const AnalyticsAlertPatch patch{on, std::nullopt, std::nullopt};
    return run(Busy::alert(rule.id), Section::alert(rule.id), [this, rule, patch]() { return patchAlert(rule, patch); });
}

QCoro::Task<bool> AnalyticsSetupStore::deleteAlert(AnalyticsAlertRule rule)
{
    QPointer<AnalyticsSetupStore> self(this);
    const auto svc = &m_app.service();
    const qint64 inbox = m_app.inboxID();
    const qint64 id = rule.id;
    // Everything the lambda needs is captured by value, because this function returns the task at
    // once and its own locals are gone while the request runs.
    return run(Busy::alert(id), Section::alert(id), [this, self, svc, inbox, id]() -> QCoro::Task<void> {
        const QString path = QStringLiteral("alerts/") + QString::number(id);
        std::function<QCoro::Task<AnalyticsDeletedResponse>()> call = [svc, inbox, path]() {
            return svc->send<AnalyticsDeletedResponse>(inbox, path, HTTPMethod::delete_);
        };
        std::optional<AnalyticsDeletedResponse> answer;
        std::optional<AnalyticsFailure> failure;
        // Only an AnalyticsFailure is caught, to be checked further below; a cancellation passes
        // straight on to run(). The failure is stored first because C++ does not allow co_await
        // inside a handler.
        try {
            QCoro::Task<AnalyticsDeletedResponse> request = written<AnalyticsDeletedResponse>(QString(QStringLiteral("setup.alert.") + QString::number(id)), call);
            answer = co_await std::move(request);
        } catch (const AnalyticsFailure &f) {
            failure = f;
        }
        if (!self)
            throw AnalyticsTaskCancelled();
        if (answer) {
            // A server that kept the rule says so: the rule and the row's confirmation stay.
            if (!answer->deleted)
                throw AnalyticsFailure::message(QString::fromUtf8(deleteNotConfirmedText));
            m_app.toasts().show(QStringLiteral("Alert deleted."));
            removeAlert(id);
            co_return;
        }
        // A failed delete may mean that the rule is already gone. confirmAlertMissing() returns
        // the failure that remains: if there is one it is thrown and the row stays, if there is
        // none the row is removed without a toast.
        QCoro::Task<std::optional<AnalyticsFailure>> confirming = m_app.confirmAlertMissing(*failure, id);
        const std::optional<AnalyticsFailure> remaining = co_await std::move(confirming);
        if (!self)
            throw AnalyticsTaskCancelled();
        if (remaining)
            throw *remaining;
        removeAlert(id);
    });
}

void AnalyticsSetupStore::replaceAlert(const AnalyticsAlertRule &rule)
{
    if (!m_payload)
        return;
    // A rule that is no longer in the list is not added back; changed() is emitted either way.
    for (AnalyticsAlertRule &r : m_payload->alerts)
        if (r.id == rule.id)
            r = rule;
    emit changed();
}

void AnalyticsSetupStore::removeAlert(qint64 id)
{
    if (!m_payload)
        return;
    // Removing an id that is not there does no harm to the list, and changed() is still emitted.
    m_payload->alerts.removeIf([id](const AnalyticsAlertRule &r) { return r.id == id; });
    emit changed();
}

// ---- erase, off and on ---------------------------------------------------------------------------

QCoro::Task<bool> AnalyticsSetupStore::erase(AnalyticsEraseKind kind, QString value)
{
    // The id is sent without surrounding spaces. One made of spaces only is refused before errors
    // are cleared or a request is made.
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    QPointer<AnalyticsSetupStore> self(this);
    m_fieldErrors.remove(QStringLiteral("value"));
    m_fieldErrors.remove(QStringLiteral("kind"));
    const auto svc = &m_app.service();
    const qint64 inbox = m_app.inboxID();
    const AnalyticsEraseBody body{kind, trimmed};
    QCoro::Task<bool> framing = run(Busy::of(Busy::Kind::erase), Section::of(Section::Kind::erase), [this, self, svc, inbox, body]() -> QCoro::Task<void> {
        std::function<QCoro::Task<AnalyticsEraseResponse>()> call = [svc, inbox, body]() {
            return svc->send<AnalyticsEraseResponse>(inbox, QStringLiteral("users"), HTTPMethod::delete_, AnyEncodable(body));
        };
        QCoro::Task<AnalyticsEraseResponse> request = written<AnalyticsEraseResponse>(QStringLiteral("setup.erase"), call);
        const AnalyticsEraseResponse answer = co_await std::move(request);
        if (!self)
            throw AnalyticsTaskCancelled();
        // A server that deleted nothing and queued nothing says so: the section's notice, not a toast.
        if (!answer.erased && !answer.queued.value_or(false))
            throw AnalyticsFailure::message(QString::fromUtf8(eraseNotConfirmedText));
        // Reached when the data was erased or the erasure was queued; a missing `queued` counts as
        // false. The server's own message comes first, and the fixed texts stand in only when it
        // sends none.
        m_app.toasts().show(answer.message.value_or(body.kind == AnalyticsEraseKind::install
                                                        ? QStringLiteral("Deleted everything stored for that install.")
                                                        : QStringLiteral("Deleted everything stored for that user.")));
    });
    co_return co_await std::move(framing);
}

// The result has three states: empty when the request failed or the store went away, true when
// analytics is off and data is held, false when it is off and no data is held.
QCoro::Task<std::optional<bool>> AnalyticsSetupStore::turnOff()
{
    QPointer<AnalyticsSetupStore> self(this);
    const auto svc = &m_app.service();
    const qint64 inbox = m_app.inboxID();
    // Filled by reference from inside the operation; this frame stays alive until run() has ended.
    bool holdsData = false;
    QCoro::Task<bool> framing = run(Busy::of(Busy::Kind::disable), Section::of(Section::Kind::turnOff), [this, svc, inbox, &holdsData]() -> QCoro::Task<void> {
        std::function<QCoro::Task<AnalyticsDisableResponse>()> call = [svc, inbox]() {
            return svc->send<AnalyticsDisableResponse>(inbox, QStringLiteral("disable"), HTTPMethod::post);
        };
        QCoro::Task<AnalyticsDisableResponse> request = written<AnalyticsDisableResponse>(QStringLiteral("setup.disable"), call);
        holdsData = (co_await std::move(request)).holdsData;
    });
    const bool done = co_await std::move(framing);
    if (!self || !done)
        co_return std::nullopt;
    m_app.toasts().show(QStringLiteral("Analytics is off for this app. Its data is kept."));
    m_revenueSecret.reset();
    emit changed();
    QCoro::Task<void> header = m_app.refreshHeader();
    co_await std::move(header);
    if (!self)
        co_return std::nullopt;
    // Set after the header refresh, so that the value from the disable answer is the one that
    // stands at this point. The reload that follows is made only when there is data left to show.
    m_app.setAvailability(AnalyticsAvailability::off(holdsData));
    if (holdsData) {
        QCoro::Task<void> reloading = load();
        co_await std::move(reloading);
    }
    co_return holdsData;
}

std::optional<qint64> AnalyticsSetupStore::enableTarget() const
{
    // A loaded payload decides alone: if it is not disabled there is no target, even if the index
    // lists the app. The index is asked only while nothing is loaded.
    if (m_payload)
        return m_payload->disabled ? m_payload->disabled->trackedAppId : std::nullopt;
    const auto available = m_app.index().availableApp(m_app.inboxID());
    return available ? std::optional<qint64>(available->trackedAppId) : std::nullopt;
}

QCoro::Task<bool> AnalyticsSetupStore::turnOn()
{
    // Without a tracked app to enable, nothing is sent and no notice appears.
    const auto target = enableTarget();
    if (!target)
        co_return false;
    QPointer<AnalyticsSetupStore> self(this);
    // This request goes through the store's own service, not the app's, since it names a tracked
    // app rather than an inbox. The shared pointer is copied, so the service lives as long as the
    // request does.
    const std::shared_ptr<AnalyticsService> svc = service;
    const qint64 trackedAppId = *target;
    QCoro::Task<bool> framing = run(Busy::of(Busy::Kind::enable), Section::of(Section::Kind::turnOn), [this, svc, trackedAppId]() -> QCoro::Task<void> {
        std::function<QCoro::Task<AnalyticsEnableResponse>()> call = [svc, trackedAppId]() { return svc->enable(trackedAppId); };
        QCoro::Task<AnalyticsEnableResponse> request = written<AnalyticsEnableResponse>(QStringLiteral("setup.enable"), call);
        co_await std::move(request);
    });
    const bool done = co_await std::move(framing);
    if (!self || !done)
        co_return false;
    // Availability is switched on before the header refresh and the reload, so both run with the
    // app already counted as on. The store is checked again after each, and false is returned if
    // it has gone, although the server has enabled analytics by then.
    m_app.setAvailability(AnalyticsAvailability::on());
    QCoro::Task<void> header = m_app.refreshHeader();
    co_await std::move(header);
    if (!self)
        co_return false;
    QCoro::Task<void> reloading = load();
    co_await std::move(reloading);
    if (!self)
        co_return false;
    // This function may be unset. It is called last, and no member is used after it, so no further
    // check of the store is needed.
    if (refreshUser) {
        QCoro::Task<void> refreshing = refreshUser();
        co_await std::move(refreshing);
    }
    co_return true;
}

#include "moc_AnalyticsSetupStore.cpp"
