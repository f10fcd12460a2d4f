// The reduce-motion wish: the desktop is read once, on a worker, while the main thread goes on
// with the default; its answer then arrives as a change, and so do the changes the desktop's
// settings portal announces later. Held with a gate, never timed.
#include "platform/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// A desktop whose answer is held until the test opens the gate (opened at the latest when the
// test ends, so that no worker is left waiting).
class MotionGate {
public:
    ~MotionGate() { m_state->gate.release(1000); }
    MotionPreference::Reader reader() const
    {
        return [state = m_state] {
            ++state->reads;
            state->thread = QThread::currentThread();
            state->gate.acquire();
            return state->answer.load();
        };
    }
    void open() { m_state->gate.release(); }
    int reads() const { return m_state->reads; }
    QThread *thread() const { return m_state->thread; }
    void setAnswer(bool reduce) { m_state->answer = reduce; }

private:
    struct State {
        QSemaphore gate;
        std::atomic<int> reads = 0;
        std::atomic<QThread *> thread = nullptr;
        std::atomic<bool> answer = true;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

class TestMotionPreference : public QObject {
    Q_OBJECT
public slots:
    // Every SettingChanged signal on the bus, whoever sent it.
    void heardSettingChanged() { ++m_heard; }

private slots:
    void cleanup()
    {
        MotionPreference::instance().setReduceMotion(std::nullopt);
        MotionPreference::instance().readDesktopForTesting(nullptr);
    }

    void desktopIsReadOnceOffTheMainThread()
    {
        MotionGate desktop;
        MotionPreference &preference = MotionPreference::instance();
        preference.readDesktopForTesting(desktop.reader());
        QSignalSpy changes(&preference, &MotionPreference::changed);
        QVERIFY(!preference.reduceMotion());  // returns at once with the default
        QTRY_COMPARE(desktop.reads(), 1);
        QVERIFY(desktop.thread() != QThread::currentThread());
        // The main thread goes on while the desktop's answer is held, and asks again freely.
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            QVERIFY(!reduceMotion());
        }
        QCOMPARE(changes.count(), 0);
        desktop.open();
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.front().front().toBool(), true);
        QVERIFY(preference.reduceMotion());
        QCOMPARE(desktop.reads(), 1);  // read once

        // A setting by hand wins, and gives way to the desktop's answer again without a new read.
        preference.setReduceMotion(false);
        QCOMPARE(changes.count(), 2);
        QVERIFY(!preference.reduceMotion());
        preference.setReduceMotion(std::nullopt);
        QCOMPARE(changes.count(), 3);
        QVERIFY(preference.reduceMotion());
        QCOMPARE(desktop.reads(), 1);
    }

    // The portal's SettingChanged signal, sent on the session bus by a stand-in that owns the
    // portal's name; the same signal from anyone else is not listened to.
    void followsThePortalsChanges()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (scripts/test starts one)");
        QDBusConnection portal = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("motion-portal"));
        QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("motion-stranger"));
        QVERIFY(portal.isConnected() && stranger.isConnected());
        QVERIFY(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        MotionGate desktop;
        desktop.setAnswer(false);
        MotionPreference &preference = MotionPreference::instance();
        preference.readDesktopForTesting(desktop.reader());
        QSignalSpy changes(&preference, &MotionPreference::changed);
        QVERIFY(!preference.reduceMotion());
        desktop.open();
        QTRY_COMPARE(desktop.reads(), 1);  // listening since before the read

        const auto send = [](QDBusConnection &from, const QString &group, const QString &key, const QVariant &value) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                             QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
            signal << group << key << QVariant::fromValue(QDBusVariant(value));
            QVERIFY(from.send(signal));
        };
        struct Step {
            QString group;
            QString key;
            QVariant value;
            bool reduce;
        };
        const QList<Step> steps{
            {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false, true},
            {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true, false},
            {QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"), 1u, true},
            {QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"), 0u, false},
            {QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), 0.0, true},
            {QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"), 0.5, false},
        };
        QVERIFY(QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"),
                                                      this, SLOT(heardSettingChanged())));
        // Sends, and waits until the app's connection has delivered the signal.
        const auto deliver = [&](QDBusConnection &from, const QString &group, const QString &key, const QVariant &value) {
            const int before = m_heard;
            send(from, group, key, value);
            QTRY_VERIFY(m_heard > before);
            QCoreApplication::processEvents();
        };
        for (const Step &step : steps) {
            const bool was = preference.reduceMotion();
            // Another program sending the same signal is not the portal, and a setting that is
            // not about motion says nothing: neither changes the wish.
            deliver(stranger, step.group, step.key, step.value);
            QCOMPARE(preference.reduceMotion(), was);
            deliver(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
            QCOMPARE(preference.reduceMotion(), was);
            deliver(portal, step.group, step.key, step.value);
            QCOMPARE(preference.reduceMotion(), step.reduce);
        }
        QCOMPARE(changes.count(), steps.size());
        for (qsizetype i = 0; i < steps.size(); ++i)
            QCOMPARE(changes.at(i).front().toBool(), steps.at(i).reduce);
        QCOMPARE(desktop.reads(), 1);
        portal.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("motion-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("motion-stranger"));
    }

private:
    int m_heard = 0;
};

QTEST_GUILESS_MAIN(TestMotionPreference)
#include "tst_motion_preference.moc"
