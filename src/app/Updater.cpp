/*
 * Fetches an update feed, picks its highest version and compares that with the running one. User
 * requests and the automatic timer both go through runCheck(), and m_checking, set there before
 * the first suspension, keeps either from starting a second check meanwhile. The view model passes
 * requests on to the controller and receives its availability through queued calls, so its copy
 * can lag behind.
 */
#include "app/Updater.h"

#include "app/UpdateGateStore.h"
#include "service/APIClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <stdexcept>

namespace {
constexpr int kFirstAutomaticCheckMs = 10 * 1000;
constexpr int kAutomaticCheckIntervalMs = 24 * 60 * 60 * 1000;
constexpr int kFeedTimeoutMs = 30 * 1000;
constexpr qint64 kMaxFeedBytes = 1024 * 1024;

// The newest of the feed's items by version.
std::optional<platform::AppcastItem> newest(const QList<platform::AppcastItem> &items)
{
    std::optional<platform::AppcastItem> best;
    for (const platform::AppcastItem &item : items) {
        // Only a strictly newer item replaces the best one, so the first of several equal versions
        // wins. An empty feed gives no item.
        if (!best || UpdateGateStore::isOlder(best->version, item.version))
            best = item;
    }
    return best;
}

// Reads the feed with a network manager of the updater's own: the feed is a page of the web
// site, not a backend call, and never carries the session token.
QCoro::Task<QByteArray> fetchFeed(QNetworkAccessManager *network, QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kFeedTimeoutMs);
    // Redirects are followed except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    co_await reply;
    // Scheduled before the error checks, so the reply is released on the throwing paths as well;
    // it stays readable until control returns to the event loop.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    // Asking for one byte above the limit tells a body of exactly 1,048,576 bytes, which is
    // accepted, from a longer one.
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    if (body.size() > kMaxFeedBytes)
        throw std::runtime_error("The update feed is too large.");
    co_return body;
}
} // namespace

UpdaterController::UpdaterController(QUrl feedURL, QString runningVersion, Fetcher fetcher, QObject *parent)
    : QObject(parent), m_feedURL(std::move(feedURL)), m_runningVersion(std::move(runningVersion)), m_fetcher(std::move(fetcher))
{
    // Without a caller's fetcher, the default one uses a network manager that is a child of this
    // controller and goes away with it.
    if (!m_fetcher) {
        m_network = new QNetworkAccessManager(this);
        QNetworkAccessManager *network = m_network;
        m_fetcher = [network](QUrl url) { return fetchFeed(network, std::move(url)); };
    }
}

UpdaterController::~UpdaterController() = default;

UpdaterController &UpdaterController::shared()
{
    static UpdaterController *controller =
        new UpdaterController(APIClient::shared().websiteURL(QStringLiteral("appcast.xml")), UpdateGateStore::currentVersion());
    return *controller;
}

void UpdaterController::startUpdater()
{
    if (automaticallyChecksForUpdates())
        scheduleAutomaticCheck(kFirstAutomaticCheckMs);
}

void UpdaterController::scheduleAutomaticCheck(int delayMs)
{
    // One single-shot timer serves all automatic checks. Starting it again replaces the pending
    // delay, so there is never more than one check waiting.
    if (!m_autoTimer) {
        m_autoTimer = new QTimer(this);
        m_autoTimer->setSingleShot(true);
        connect(m_autoTimer, &QTimer::timeout, this, [this] {
            // The setting is read again when the timer fires; if it is off, the chain ends because
            // nothing rearms the timer.
            if (!automaticallyChecksForUpdates())
                return;
            if (!m_checking)
                runCheck(false);
            // Rearmed even when a running check made this one unnecessary. The 24 hours count from
            // here, not from the end of the check.
            scheduleAutomaticCheck(kAutomaticCheckIntervalMs);
        });
    }
    m_autoTimer->start(delayMs);
}

bool UpdaterController::automaticallyChecksForUpdates() const
{
    return QSettings().value(QLatin1String(automaticChecksKey), true).toBool();
}

void UpdaterController::setAutomaticallyChecksForUpdates(bool on)
{
    QSettings().setValue(QLatin1String(automaticChecksKey), on);
    // Switching on, even when already on, restarts the wait at ten seconds. Switching off stops
    // the timer but leaves a check in progress to finish.
    if (on)
        scheduleAutomaticCheck(kFirstAutomaticCheckMs);
    else if (m_autoTimer)
        m_autoTimer->stop();
    emit automaticallyChecksForUpdatesChanged(on);
}

void UpdaterController::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    // The signal carries the opposite of the flag: checking true means a new check is not
    // possible.
    emit canCheckForUpdatesChanged(!checking);
}

void UpdaterController::checkForUpdates()
{
    if (m_checking)
        return;
    runCheck(true);
}

QCoro::Task<UpdaterController::Result> UpdaterController::runCheck(bool userInitiated)
{
    QPointer<UpdaterController> self = this;
    Result result;
    result.userInitiated = userInitiated;
    setChecking(true);
    // Stays empty when the fetch throws or the feed cannot be parsed; that alone makes the result
    // a failure. A feed parsed to no items counts as up to date.
    std::optional<QList<platform::AppcastItem>> items;
    QString failure;
    try {
        QCoro::Task<QByteArray> fetching = m_fetcher(m_feedURL);
        const QByteArray bytes = co_await std::move(fetching);
        items = platform::parseAppcast(bytes);
        if (!items)
            failure = QStringLiteral("The update information could not be read.");
    } catch (const std::exception &e) {
        failure = QStringLiteral("Couldn't reach the update server: %1").arg(QString::fromUtf8(e.what()));
    }
    // If the controller was destroyed during the fetch, the result goes back with its default
    // kind, failed, and no signal is emitted.
    if (!self)
        co_return result;
    if (items) {
        result.item = newest(*items);
        // With 1.4 running and a feed of 1.3 and 1.5, newest() gives 1.5 and the kind is
        // updateAvailable. With 1.5 running, the item is still filled in but the kind is upToDate.
        const bool newer = result.item && UpdateGateStore::isOlder(m_runningVersion, result.item->version);
        result.kind = newer ? Result::Kind::updateAvailable : Result::Kind::upToDate;
    } else {
        result.kind = Result::Kind::failed;
        result.message = failure;
    }
    // Cleared before the result is reported, so a slot on checkFinished can start another check.
    setChecking(false);
    if (userInitiated || result.kind == Result::Kind::updateAvailable)
        emit checkFinished(result);
    co_return result;
}

UpdaterViewModel::UpdaterViewModel(UpdaterController &updater, QObject *parent)
    : QObject(parent), m_updater(updater), m_automatic(updater.automaticallyChecksForUpdates())
{
    // Queued delivery means deliver() runs from the event loop, not inside the controller's
    // setChecking().
    connect(&m_updater, &UpdaterController::canCheckForUpdatesChanged, this, &UpdaterViewModel::deliver, Qt::QueuedConnection);
    // The current value arrives through the event loop, like every later one.
    QMetaObject::invokeMethod(this, [this] { deliver(m_updater.canCheckForUpdates()); }, Qt::QueuedConnection);
}

void UpdaterViewModel::deliver(bool canCheck)
{
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged();
}

void UpdaterViewModel::setAutomaticallyChecksForUpdates(bool on)
{
    // The copy is updated and announced first, and only then does the controller store the choice
    // and adjust its timer.
    m_automatic = on;
    emit automaticallyChecksForUpdatesChanged();
    m_updater.setAutomaticallyChecksForUpdates(m_automatic);
}

void UpdaterViewModel::checkForUpdates()
{
    m_updater.checkForUpdates();
}

#include "moc_Updater.cpp"
