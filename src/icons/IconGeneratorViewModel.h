#pragma once
// The state and actions of the icon generator: loads the credits, styles and history, starts a
// generation, follows it by polling every 3 s (at most 40 polls per run, one run at a time, on an
// injected clock), reopens earlier generations and saves a chosen icon as a PNG file.
// One long-lived shared instance; sign-out resets it, and answers of requests made before a reset
// are dropped.
#include "icons/IconModels.h"
#include "service/PollClock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class APIClient;
class AuthStore;

// Asks the user where to save a file. The screen installs one built on a file dialog; tests
// install their own. Nothing means the user cancelled.
class SaveFileChooser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString proposedName) = 0;
};

class IconGeneratorViewModel : public QObject {
    Q_OBJECT
public:
    // The body of POST "icon-generator".
    struct GenerateBody {
        QString appName;
        QString description;
        QString style;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("appName", &GenerateBody::appName),
                                   json::field("description", &GenerateBody::description),
                                   json::field("style", &GenerateBody::style));
        }
    };
    struct ValidationResult {
        QHash<QString, QString> fieldErrors;
        std::optional<QString> message;
        bool operator==(const ValidationResult &) const = default;
    };

    static constexpr int generationCost = 4;
    static constexpr int pollIntervalMs = 3000;
    static constexpr int maxPolls = 40;
    static constexpr const char *contextCacheKey = "icons_context";
    static const QStringList fieldErrorKeys;  // "app_name", "description", "style"
    static constexpr const char *generateFallback = "Couldn\u2019t start generation.";
    static constexpr const char *saveFailedMessage = "Couldn\u2019t save the image.";
    static constexpr int maxFileBaseLength = 80;

    IconGeneratorViewModel(APIClient &api, AuthStore &auth, PollClock &clock = PollClock::system(),
                           QObject *parent = nullptr);
    ~IconGeneratorViewModel() override;

    static IconGeneratorViewModel &shared();

    // ---- state ----
    const std::optional<IconGeneratorContext> &context() const { return m_context; }
    const QString &appName() const { return m_appName; }
    void setAppName(const QString &name);
    const QString &prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt);
    const QString &style() const { return m_style; }
    void setStyle(const QString &style);
    const QHash<QString, QString> &fieldErrors() const { return m_fieldErrors; }
    const std::optional<IconGeneration> &activeGeneration() const { return m_activeGeneration; }
    bool isGenerating() const { return m_isGenerating; }
    bool pollStalled() const { return m_pollStalled; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Polls sent by the current or last run (tests and diagnostics).
    int pollsSent() const { return m_pollsSent; }

    void setSaveFileChooser(SaveFileChooser *chooser) { m_chooser = chooser; }

    // ---- operations ----
    QCoro::Task<void> load();
    QCoro::Task<void> generate();
    void checkStatus();
    QCoro::Task<void> select(IconGeneration generation);
    // Downloads the image (http/https only), asks where to save it and writes it atomically.
    QCoro::Task<void> saveImage(QString urlString);
    void reset();

    // The rules of a refused generation request.
    static ValidationResult mapValidation(const QMap<QString, QStringList> &fieldMessages,
                                          const std::optional<QString> &message, const QString &fallback);
    // The file name the save dialog proposes: "<base>-icon.png".
    QString proposedFileName() const;
    // A name reduced to one safe file-name component: lower-cased, spaces to "-", no path
    // separators, control characters or leading dots, at most maxFileBaseLength characters;
    // "app" when nothing is left.
    static QString fileNameBase(const QString &name);
    // Writes the bytes through a temporary file that replaces the target only when complete.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes);

signals:
    void changed();

private:
    void startPolling(qint64 id);
    static QCoro::Task<void> runPoll(QPointer<IconGeneratorViewModel> model, qint64 id, quint64 run, quint64 session);
    void setErrorMessage(std::optional<QString> message);
    void removeFieldError(const QString &key);

    APIClient &m_api;
    AuthStore &m_auth;
    PollClock &m_clock;
    QPointer<SaveFileChooser> m_chooser;

    std::optional<IconGeneratorContext> m_context;
    QString m_appName;
    QString m_prompt;
    QString m_style = QStringLiteral("flat");
    QHash<QString, QString> m_fieldErrors;
    std::optional<IconGeneration> m_activeGeneration;
    bool m_isGenerating = false;
    bool m_pollStalled = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;

    // A newer run (or a reset) moves this on; a run whose number is stale ends.
    quint64 m_pollRun = 0;
    // Moved on by reset: answers of requests started before it are dropped.
    quint64 m_session = 0;
    int m_pollsSent = 0;
};
