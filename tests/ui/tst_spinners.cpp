// Every busy indicator leaves the shared spinner clock when it is deleted while spinning, so a
// screen torn down during a load does not keep the clock ticking for the rest of the session.
#include "core/Api.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/Keychain.h"
#include "support/TestSupport.h"
#include "ui/RankingAppsList.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/lux/LuxButton.h"

#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>
#include <mutex>

namespace {

struct Env {
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    // A server that takes the connection and never answers: a load against it stays under way for
    // as long as a test looks, however quickly the machine would have answered it.
    QTcpServer silent;
    std::unique_ptr<APIClient> pendingClient;
    APIClient &neverAnswered()
    {
        if (!pendingClient) {
            if (!silent.listen(QHostAddress::LocalHost))
                qFatal("no loopback port for the silent server");
            pendingClient = std::make_unique<APIClient>(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), &keychain);
        }
        return *pendingClient;
    }
    Env()
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        keychain.write(api.issueToken(user), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
    }
};

using Maker = std::function<QWidget *(Env &)>;

} // namespace

Q_DECLARE_METATYPE(Maker)

class SpinnersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerAppFonts(); }

    void deletedWhileSpinning_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("app button") << Maker([](Env &) {
            auto *b = new AppButton(QStringLiteral("Save"));
            b->setLoading(true);
            return static_cast<QWidget *>(b);
        });
        QTest::newRow("lux button") << Maker([](Env &) {
            auto *b = new LuxButton(QStringLiteral("Continue"));
            b->setLoading(true);
            return static_cast<QWidget *>(b);
        });
        // The list's footer spinner shows while the first page loads.
        QTest::newRow("ranking apps list") << Maker([](Env &env) {
            auto *list = new RankingAppsList(QStringLiteral("budget"), QStringLiteral("us"), StorePlatform::ios, {}, &env.neverAnswered());
            list->resize(600, 500);
            return static_cast<QWidget *>(list);
        });
    }

    void deletedWhileSpinning()
    {
        QFETCH(Maker, make);
        Env env;
        auto &clock = kit::SpinnerClock::shared();
        QVERIFY(!clock.isRunning());
        std::unique_ptr<QWidget> widget(make(env));
        widget->show();
        QCoreApplication::processEvents();
        QVERIFY2(clock.isRunning(), "the indicator spins while shown");
        widget.reset();
        QVERIFY2(!clock.isRunning(), "the clock stops once its last indicator is gone");
    }

    // Hiding and showing again joins the clock once, not twice.
    void hideAndShowKeepOneMembership()
    {
        auto &clock = kit::SpinnerClock::shared();
        auto button = std::make_unique<AppButton>(QStringLiteral("Save"));
        button->setLoading(true);
        button->show();
        button->hide();
        QVERIFY(!clock.isRunning());
        button->show();
        button->show();
        QVERIFY(clock.isRunning());
        button->setLoading(false);
        QVERIFY(!clock.isRunning());
    }
};

QTEST_MAIN(SpinnersTest)
#include "tst_spinners.moc"
