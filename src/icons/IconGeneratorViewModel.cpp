/*
 * Runs the icon generator against the service and keeps the state the screen shows. generate()
 * posts the form and hands the new id to startPolling(); the runPoll() loop then asks for that
 * generation until it is finished or the polls run out, and a finished one ends with load(). Two
 * counters guard the coroutines: m_session moves on with reset(), m_pollRun with reset() and each
 * new run. After a network or clock wait, a stale counter or a destroyed model ends the work
 * before members are touched. changed() carries no detail, so listeners read the getters again.
 */
#include "icons/IconGeneratorViewModel.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"
#include "ui/ImageLoader.h"

#include <QSaveFile>

// These keys belong to the validation answer and differ from the names in the posted body
// ("app_name" against "appName"). mapValidation() stores errors under them and the setters remove
// them by the same text, so both must change together.
const QStringList IconGeneratorViewModel::fieldErrorKeys = {QStringLiteral("app_name"), QStringLiteral("description"),
                                                            QStringLiteral("style")};

IconGeneratorViewModel::IconGeneratorViewModel(APIClient &api, AuthStore &auth, PollClock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_auth(auth), m_clock(clock)
{
}

IconGeneratorViewModel::~IconGeneratorViewModel() = default;

IconGeneratorViewModel &IconGeneratorViewModel::shared()
{
    // The static is initialised once, on the first call, so the reset handler is registered only
    // once too. The model has no parent and lives on, which keeps the captured pointer valid.
    static IconGeneratorViewModel *instance = [] {
        auto *model = new IconGeneratorViewModel(APIClient::shared(), AuthStore::shared());
        AuthStore::shared().registerReset(AuthStore::ResetOrder::iconGenerator, [model] { model->reset(); }, model);
        return model;
    }();
    return *instance;
}

namespace {
QString generationPath(qint64 id)
{
    return QStringLiteral("icon-generator/") + QString::number(id);
}

// A JSON null answers an unknown generation.
std::optional<IconGenerationEnvelope> decodeOptionalEnvelope(const QByteArray &bytes)
{
    const QJsonValue value = json::parse(bytes);
    if (value.isNull())
        return std::nullopt;
    // A body that is not null but does not fit the envelope leaves as an APIError instead of a
    // json error; only a null becomes an empty result.
    try {
        return json::fromJson<IconGenerationEnvelope>(value, json::Keys::wire);
    } catch (const json::DecodeError &e) {
        throw APIError::decoding(QString::fromUtf8(e.what()));
    }
}
} // namespace

// ---- bindings ---------------------------------------------------------------------------------

void IconGeneratorViewModel::removeFieldError(const QString &key)
{
    m_fieldErrors.remove(key);
}

void IconGeneratorViewModel::setAppName(const QString &name)
{
    m_appName = name;
    // Editing a field withdraws its own error and leaves those of the other fields alone.
    removeFieldError(QStringLiteral("app_name"));
    emit changed();
}

void IconGeneratorViewModel::setPrompt(const QString &prompt)
{
    m_prompt = prompt;
    removeFieldError(QStringLiteral("description"));
    emit changed();
}

void IconGeneratorViewModel::setStyle(const QString &style)
{
    m_style = style;
    removeFieldError(QStringLiteral("style"));
    emit changed();
}

void IconGeneratorViewModel::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    emit changed();
}

// ---- load -------------------------------------------------------------------------------------

QCoro::Task<void> IconGeneratorViewModel::load()
{
    QPointer<IconGeneratorViewModel> self(this);
    const quint64 session = m_session;
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("icon-generator"));
    QCoro::Task<Fetched<IconGeneratorContext>> fetching = fetchDecoded<IconGeneratorContext>(std::move(request));
    const Fetched<IconGeneratorContext> fetched = co_await std::move(fetching);
    if (!self || session != m_session)
        co_return;
    const std::optional<IconGeneratorContext> &context = fetched.value;

    if (context) {
        m_context = context;
        // The chosen style must be one of those offered: with "flat" chosen and only "3d" and
        // "pixel" offered, it becomes "3d", and an error about the old choice goes too. An empty
        // offer changes nothing.
        if (!context->styles.isEmpty() && !context->styles.contains(m_style)) {
            m_style = context->styles.first();
            m_fieldErrors.remove(QStringLiteral("style"));
        }
        // Only fills an empty preview, so the reload at the end of a poll run does not replace the
        // generation being shown.
        if (!m_activeGeneration && !context->history.isEmpty())
            m_activeGeneration = context->history.first();
        saveCachedResponse(*context, QLatin1String(contextCacheKey));
        m_isOffline = false;
        emit changed();
    } else if (fetched.failedWith(APIError::Kind::offline)) {
        m_context = readCachedResponse<IconGeneratorContext>(QLatin1String(contextCacheKey));
        m_isOffline = true;
        emit changed();
    } else if (fetched.failedWith(APIError::Kind::unauthorized)) {
        m_auth.signOut();
    } else {
        setErrorMessage(fetched.errorText());
    }
}

// ---- generate ---------------------------------------------------------------------------------

IconGeneratorViewModel::ValidationResult IconGeneratorViewModel::mapValidation(const QMap<QString, QStringList> &fieldMessages,
                                                                               const std::optional<QString> &message,
                                                                               const QString &fallback)
{
    ValidationResult out;
    const auto firstOf = [&](const QString &key) -> std::optional<QString> {
        const auto it = fieldMessages.constFind(key);
        if (it == fieldMessages.constEnd() || it->isEmpty() || it->first().isEmpty())
            return std::nullopt;
        return it->first();
    };
    for (const QString &key : fieldErrorKeys)
        if (auto first = firstOf(key))
            out.fieldErrors.insert(key, *first);
    // The order decides which text wins. A credits message comes first, even beside field errors:
    // "Pick one" for style and "Too few" for credits give a style error and the message "Too few".
    // Field errors alone leave no general message. After that come the service's own message, the
    // first entry of the map in key order, and the fallback.
    if (auto credits = firstOf(QStringLiteral("credits"))) {
        out.message = credits;
    } else if (!out.fieldErrors.isEmpty()) {
        out.message = std::nullopt;
    } else if (message) {
        out.message = message;
    } else if (!fieldMessages.isEmpty()) {
        const QStringList &first = fieldMessages.constBegin().value();
        out.message = first.isEmpty() ? fallback : first.first();
    } else {
        out.message = fallback;
    }
    return out;
}

QCoro::Task<void> IconGeneratorViewModel::generate()
{
    // With a cost of 4, a balance of 3 stops here and 4 goes on. Without a loaded context the
    // balance is unknown and nothing is sent.
    if (m_appName.isEmpty() || m_prompt.isEmpty() || !m_context || m_context->credits < generationCost)
        co_return;
    m_isGenerating = true;
    m_pollStalled = false;
    m_errorMessage = std::nullopt;
    m_fieldErrors.clear();
    emit changed();

    QPointer<IconGeneratorViewModel> self(this);
    const quint64 session = m_session;
    const GenerateBody body{m_appName, m_prompt, m_style};
    QCoro::Task<QByteArray> request = m_api.post(QStringLiteral("icon-generator"), body);
    QCoro::Task<Fetched<IconGenerationEnvelope>> fetching = fetchDecoded<IconGenerationEnvelope>(std::move(request));
    const Fetched<IconGenerationEnvelope> fetched = co_await std::move(fetching);
    if (!self || session != m_session)
        co_return;
    const std::optional<IconGenerationEnvelope> &envelope = fetched.value;

    if (envelope) {
        m_activeGeneration = envelope->generation;
        emit changed();
        // m_isGenerating stays true here; the poll run clears it when the generation finishes or
        // the polls run out.
        startPolling(envelope->generation.id);
        co_return;
    }
    m_isGenerating = false;
    if (fetched.failedWith(APIError::Kind::validation)) {
        ValidationResult mapped = mapValidation(fetched.failure->messages(), fetched.failure->message(),
                                                QString::fromUtf8(generateFallback));
        m_fieldErrors = std::move(mapped.fieldErrors);
        m_errorMessage = std::move(mapped.message);
    } else {
        m_errorMessage = fetched.errorText();
    }
    emit changed();
}

// ---- polling ----------------------------------------------------------------------------------

void IconGeneratorViewModel::startPolling(qint64 id)
{
    ++m_pollRun;  // ends the previous run at its next check
    m_pollsSent = 0;
    // The task is not awaited: a QCoro task starts at once and keeps running after its handle is
    // dropped. With no owner to stop it, the run relies on the QPointer and the counters to end
    // itself.
    runPoll(QPointer<IconGeneratorViewModel>(this), id, m_pollRun, m_session);
}

QCoro::Task<void> IconGeneratorViewModel::runPoll(QPointer<IconGeneratorViewModel> model, qint64 id, quint64 run,
                                                  quint64 session)
{
    // Has to be asked again after a co_await, since the model can be destroyed, reset or given a
    // newer run while this one is suspended. A stale run leaves m_isGenerating alone, because the
    // flag then belongs to the newer run or was cleared by reset().
    const auto current = [&model, run, session] { return model && model->m_pollRun == run && model->m_session == session; };
    if (!current())
        co_return;
    PollClock &clock = model->m_clock;
    int attempts = 0;
    for (;;) {
        // The wait comes before the request, so the first poll goes out 3 s after the start and
        // the 40th after at least 120 s.
        QCoro::Task<void> sleeping = clock.sleep(std::chrono::milliseconds(pollIntervalMs));
        co_await std::move(sleeping);
        if (!current())
            co_return;
        std::optional<IconGenerationEnvelope> envelope;
        ++model->m_pollsSent;
        try {
            QCoro::Task<QByteArray> request = model->m_api.request(generationPath(id));
            const QByteArray bytes = co_await std::move(request);
            envelope = decodeOptionalEnvelope(bytes);
        } catch (const std::exception &) {
            // A failed poll only counts as an attempt: no message, no sign-out, no offline state.
        }
        if (!current())
            co_return;
        if (envelope) {
            model->m_activeGeneration = envelope->generation;
            emit model->changed();
            // Tested before the limit, so a generation that finishes on the 40th poll counts as
            // finished, not stalled.
            if (envelope->generation.isFinished()) {
                model->m_isGenerating = false;
                emit model->changed();
                QCoro::Task<void> reload = model->load();
                co_await std::move(reload);
                co_return;
            }
        }
        // attempts is 0 during the first poll and 39 during the 40th, where 39 + 1 equals maxPolls
        // and the run stops. Failed polls and null answers count as well.
        if (attempts + 1 == maxPolls) {
            model->m_isGenerating = false;
            model->m_pollStalled = true;
            emit model->changed();
            co_return;
        }
        ++attempts;
        if (!current())
            co_return;
    }
}

void IconGeneratorViewModel::checkStatus()
{
    if (!m_activeGeneration)
        return;
    m_pollStalled = false;
    m_isGenerating = true;
    emit changed();
    // The new run counts from zero, so up to 40 more polls follow.
    startPolling(m_activeGeneration->id);
}

// ---- select -----------------------------------------------------------------------------------

QCoro::Task<void> IconGeneratorViewModel::select(IconGeneration generation)
{
    m_activeGeneration = generation;
    emit changed();
    QPointer<IconGeneratorViewModel> self(this);
    const quint64 session = m_session;
    std::optional<IconGenerationEnvelope> envelope;
    try {
        QCoro::Task<QByteArray> request = m_api.request(generationPath(generation.id));
        const QByteArray bytes = co_await std::move(request);
        envelope = decodeOptionalEnvelope(bytes);
    } catch (const std::exception &) {
        // The given generation stays shown.
    }
    if (!self || session != m_session || !envelope)
        co_return;
    m_activeGeneration = envelope->generation;
    emit changed();
}

// ---- saving -----------------------------------------------------------------------------------

QString IconGeneratorViewModel::fileNameBase(const QString &name)
{
    // For example, "..My App/2" becomes "my-app2": the letters are lowered, the space turns into
    // "-", the slash is dropped and the leading dots are cut last.
    QString out;
    out.reserve(name.size());
    for (const QChar c : name.toLower()) {
        if (c == QLatin1Char(' '))
            out.append(QLatin1Char('-'));
        else if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            continue;
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            continue;
        else
            out.append(c);
    }
    // Runs after the filter, so a dot that stood behind a dropped control character is caught too.
    // Plain spaces are already "-" here; isSpace() catches other kinds, such as a no-break space.
    qsizetype lead = 0;
    while (lead < out.size() && (out.at(lead) == QLatin1Char('.') || out.at(lead).isSpace()))
        ++lead;
    out = out.mid(lead);
    if (out.size() > maxFileBaseLength) {
        // The limit counts UTF-16 units. If the cut splits a surrogate pair, its lone first half
        // is removed as well, leaving 79 units instead of 80.
        out.truncate(maxFileBaseLength);
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out.isEmpty() ? QStringLiteral("app") : out;
}

QString IconGeneratorViewModel::proposedFileName() const
{
    QString name;
    if (m_activeGeneration && m_activeGeneration->appName && !m_activeGeneration->appName->isEmpty())
        name = *m_activeGeneration->appName;
    else
        name = m_appName;
    return fileNameBase(name) + QStringLiteral("-icon.png");
}

bool IconGeneratorViewModel::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting(), commit() discards the temporary file, so a short write, as on a
        // full disk, leaves an existing target untouched.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

QCoro::Task<void> IconGeneratorViewModel::saveImage(QString urlString)
{
    const std::optional<QUrl> url = ImageLoader::fetchableURL(urlString);
    if (!url)
        co_return;  // not an http(s) address: nothing is fetched
    QPointer<IconGeneratorViewModel> self(this);
    const quint64 session = m_session;
    // The download comes before the dialog, so the user is not asked for a place when there is
    // nothing to save.
    QCoro::Task<std::optional<QByteArray>> downloading = ImageLoader::shared().download(*url);
    const std::optional<QByteArray> bytes = co_await std::move(downloading);
    if (!self || session != m_session)
        co_return;
    if (!bytes) {
        setErrorMessage(QString::fromUtf8(saveFailedMessage));
        co_return;
    }
    if (!m_chooser)
        co_return;
    QCoro::Task<std::optional<QString>> choosing = m_chooser->chooseSaveFile(proposedFileName());
    const std::optional<QString> path = co_await std::move(choosing);
    if (!self || !path || path->isEmpty())
        co_return;  // cancelled: nothing more
    if (!writeFileAtomically(*path, *bytes))
        setErrorMessage(QString::fromUtf8(saveFailedMessage));
}

// ---- reset ------------------------------------------------------------------------------------

void IconGeneratorViewModel::reset()
{
    // Moving the counters makes suspended requests and poll runs stale, so they cannot refill the
    // cleared state. changed() follows once, after the clearing, so listeners do not see a
    // half-reset model.
    ++m_pollRun;
    ++m_session;
    m_context = std::nullopt;
    m_appName.clear();
    m_prompt.clear();
    m_activeGeneration = std::nullopt;
    m_isGenerating = false;
    m_pollStalled = false;
    m_isOffline = false;
    m_errorMessage = std::nullopt;
    m_fieldErrors.clear();
    emit changed();
}

#include "moc_IconGeneratorViewModel.cpp"
