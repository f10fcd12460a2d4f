#pragma once
// The updater: one controller per process that reads the update feed ("appcast.xml" on the web
// site), compares its newest version with the running one, and reports the result. It never
// downloads or runs anything; a newer version is offered as its download page in the browser
// (the updater window does that, see UpdaterWindow).
//
// While a check runs, canCheckForUpdates() is false. Automatic checks (a setting of the
// updater, on by default) run shortly after start and then once a day, and report only a newer
// version.
#include "platform/Appcast.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QTimer;

class UpdaterController : public QObject {
    Q_OBJECT
public:
    struct Result {
        enum class Kind { upToDate, updateAvailable, failed };
        Kind kind = Kind::failed;
        std::optional<platform::AppcastItem> item;  // the newest version (updateAvailable, upToDate when known)
        QString message;                            // failed: what went wrong, for the user
        bool userInitiated = false;
    };

    // Fetches the feed's bytes; throws on failure.
    using Fetcher = std::function<QCoro::Task<QByteArray>(QUrl)>;

    UpdaterController(QUrl feedURL, QString runningVersion, Fetcher fetcher = {}, QObject *parent = nullptr);
    ~UpdaterController() override;

    // The controller of the application (the feed on the build's web site), made on first use.
    static UpdaterController &shared();

    // Begins automatic checks when they are on. Called once by the application start.
    void startUpdater();

    bool canCheckForUpdates() const { return !m_checking; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // A check the user asked for; the result is always reported. Nothing while a check runs.
    void checkForUpdates();
    // One check; returns its result (also reported through checkFinished).
    QCoro::Task<Result> runCheck(bool userInitiated);

    QUrl feedURL() const { return m_feedURL; }
    QString runningVersion() const { return m_runningVersion; }

    // The settings key of the automatic-check choice.
    static constexpr const char *automaticChecksKey = "updates.automaticChecks";

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool on);
    // A check ended. Automatic checks report only updateAvailable.
    void checkFinished(const UpdaterController::Result &result);

private:
    void setChecking(bool checking);
    void scheduleAutomaticCheck(int delayMs);

    QUrl m_feedURL;
    QString m_runningVersion;
    Fetcher m_fetcher;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_autoTimer = nullptr;
    bool m_checking = false;
};

// Mirrors the updater's state for one screen (the menu command, the Settings screen, the
// forced-update screen). canCheckForUpdates starts false and takes the updater's value as it is
// delivered through the event loop.
class UpdaterViewModel : public QObject {
    Q_OBJECT
public:
    explicit UpdaterViewModel(UpdaterController &updater = UpdaterController::shared(), QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheck; }
    bool automaticallyChecksForUpdates() const { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool on);
    // Asks the updater to check now.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();

private:
    void deliver(bool canCheck);

    UpdaterController &m_updater;
    bool m_canCheck = false;
    bool m_automatic = false;
};
