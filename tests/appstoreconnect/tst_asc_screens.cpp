// The App Store Connect section of Settings and the Admin key step, driven against the stand-in;
// screenshots go to artifacts/appstoreconnect.
#include "AscTestKit.h"
#include "appstoreconnect/ASCConnectView.h"
#include "appstoreconnect/ASCKeyForm.h"
#include "onboarding/OnboardingSteps.h"
#include "support/ConfirmSheetCheck.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxKeyForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDialog>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

using testsupport::run;

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

template <class T>
T *find(QWidget *root, const QString &name)
{
    settle();
    T *found = nullptr;
    for (T *w : root->findChildren<T *>(name))
        if (!w->isHidden() || !found)
            found = w;
    return found;
}

QStringList texts(QWidget *root)
{
    settle();
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root))
            out << l->text();
    for (Tag *t : root->findChildren<Tag *>())
        if (t->isVisibleTo(root))
            out << t->text();
    return out;
}

void fill(ASCKeyForm *form, const AdminKeyCredentials &key)
{
    form->setPicker([key](QWidget *, KeyFileHandler done) { done(PickedKeyFile{QStringLiteral("AuthKey_%1.p8").arg(key.keyId), key.privateKeyPEM}); });
    form->issuerField()->setText(key.issuerId);
    form->keyIdField()->setText(key.keyId);
    form->chooseFile();
}

void shoot(QWidget *w, const QString &name)
{
    w->resize(760, w->sizeHint().height() + 40);
    settle();
    QM_VERIFY_LAYOUT(w);
    w->grab().save(testsupport::artifactsDir(QStringLiteral("appstoreconnect")) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The host's reload: GET settings/integrations into the view.
struct Host {
    AscEnv &env;
    ASCConnectView *view = nullptr;
    int reloads = 0;      // started
    int reloadsShown = 0; // answered and put into the view
};

QCoro::Task<void> reloadInto(Host *host)
{
    ++host->reloads;
    QCoro::Task<QByteArray> request = host->env.client.request(QStringLiteral("settings/integrations"));
    const QByteArray body = co_await std::move(request);
    host->view->setIntegrations(APIClient::decode<IntegrationsResponse>(body));
    ++host->reloadsShown;
}

} // namespace

class TestAscScreens : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QSettings().remove(QLatin1String(ASCConnectView::autoSyncKey));
        QSettings().remove(QLatin1String(ASCConnectView::lastAutoSyncKey));
    }

    void connectBothKeysAndImport()
    {
        AscEnv env(3);
        Host host{env};
        ASCConnectView view(env.client, std::nullopt, [&host] { return reloadInto(&host); });
        host.view = &view;
        QVERIFY(find<QWidget>(&view, QStringLiteral("connectForm")));
        QVERIFY(!find<QWidget>(&view, QStringLiteral("importBlock")));
        QVERIFY(texts(&view).contains(QStringLiteral("Not set")));
        shoot(&view, QStringLiteral("section-empty"));

        // A read-only key: an Admin key is refused with the server's field message.
        const AdminKeyCredentials admin = env.makeKey();
        auto *roForm = find<ASCKeyForm>(&view, QStringLiteral("readOnlyKeyForm"));
        auto *submit = find<AppButton>(&view, QStringLiteral("readOnlySubmit"));
        QVERIFY(!submit->isEnabled());
        fill(roForm, admin);
        QVERIFY(submit->isEnabled());
        submit->click();
        QTRY_VERIFY_WITH_TIMEOUT(!find<AppButton>(&view, QStringLiteral("readOnlySubmit"))->isLoading(), 10000);
        QVERIFY(find<QWidget>(&view, QStringLiteral("connectForm")));
        QCOMPARE(host.reloads, 0);

        const AdminKeyCredentials finance = env.makeKey(QStringLiteral("finance"));
        fill(find<ASCKeyForm>(&view, QStringLiteral("readOnlyKeyForm")), finance);
        find<AppButton>(&view, QStringLiteral("readOnlySubmit"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>(&view, QStringLiteral("readOnlyBlock")), 10000);
        QCOMPARE(host.reloads, 1);
        QVERIFY(texts(&view).contains(finance.keyId));

        // The Admin key: a wrong issuer shows Apple's rejection under the form and keeps the fields.
        AdminKeyCredentials wrong = admin;
        wrong.issuerId = QStringLiteral("00000000-0000-0000-0000-000000000000");
        fill(find<ASCKeyForm>(&view, QStringLiteral("adminKeyForm")), wrong);
        find<AppButton>(&view, QStringLiteral("adminSubmit"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(texts(&view).contains(
                                     QStringLiteral("Apple rejected the Admin key (NOT_AUTHORIZED). Check the Issuer ID, Key ID and that it is an "
                                                    "Admin-role key. Apple says: The issuer is not this team's.")),
                                 10000);
        QCOMPARE(find<ASCKeyForm>(&view, QStringLiteral("adminKeyForm"))->keyId(), admin.keyId);
        QCOMPARE(env.keys.credentials(), std::nullopt);
        shoot(&view, QStringLiteral("section-admin-rejected"));

        auto *adminForm = find<ASCKeyForm>(&view, QStringLiteral("adminKeyForm"));
        adminForm->issuerField()->setText(admin.issuerId);
        find<AppButton>(&view, QStringLiteral("adminSubmit"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>(&view, QStringLiteral("importBlock")), 10000);
        QCOMPARE(env.keys.credentials(), admin);
        QVERIFY(texts(&view).contains(QStringLiteral("On this computer")));

        // "Sync owned apps" runs the shared importer and shows its summary.
        find<AppButton>(&view, QStringLiteral("syncOwnedApps"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>(&view, QStringLiteral("importSummary"))
                                     && find<QLabel>(&view, QStringLiteral("importSummary"))->isVisibleTo(&view),
                                 20000);
        QCOMPARE(find<QLabel>(&view, QStringLiteral("importSummary"))->text(), env.importer->lastSummary()->longText());
        QVERIFY(env.importer->lastSummary()->longText().startsWith(QStringLiteral("Imported 4 apps, 6 analytics requests, ")));
        QTRY_COMPARE_WITH_TIMEOUT(host.reloads, 2, 10000);
        // The shot shows the reloaded section, not one rebuilding as the answer comes in.
        QTRY_COMPARE_WITH_TIMEOUT(host.reloadsShown, 2, 20000);
        shoot(&view, QStringLiteral("section-imported"));

        // An import step changes the import block in place: the key form being filled in above it
        // keeps its typed text and its open key file dialog.
        AppButton *updateKey = nullptr;
        for (AppButton *b : view.findChildren<AppButton *>())
            if (b->title() == QStringLiteral("Update key") && b->isVisibleTo(&view))
                updateKey = b;
        QVERIFY(updateKey);
        updateKey->click();
        QPointer<ASCKeyForm> updateForm = find<ASCKeyForm>(&view, QStringLiteral("readOnlyKeyForm"));
        QVERIFY(updateForm);
        QPointer<QDialog> keyFileDialog;
        updateForm->setPicker([&keyFileDialog](QWidget *parent, KeyFileHandler) {
            keyFileDialog = new QDialog(parent);
            keyFileDialog->open();
        });
        updateForm->issuerField()->setText(QStringLiteral("typed issuer"));
        updateForm->chooseFile();
        QVERIFY(keyFileDialog && keyFileDialog->isVisible());
        QPointer<QWidget> importBlock = find<QWidget>(&view, QStringLiteral("importBlock"));
        for (int step = 0; step < 3; ++step) {
            emit env.importer->phaseChanged();
            emit env.importer->lastSummaryChanged();
            settle();
        }
        QVERIFY(updateForm);
        QCOMPARE(updateForm->issuerField()->text(), QStringLiteral("typed issuer"));
        QVERIFY(keyFileDialog && keyFileDialog->isVisible());
        QVERIFY(importBlock);
        QVERIFY(find<QLabel>(&view, QStringLiteral("importSummary"))->isVisibleTo(&view));
        QM_VERIFY_LAYOUT(&view);
        keyFileDialog->close();

        // Removing the Admin key hides the import block at once.
        env.keys.remove();
        QVERIFY(!find<QWidget>(&view, QStringLiteral("importBlock")));
    }

    // App Store Connect refuses every request while an agreement is missing: the key check and
    // the import say so (in Apple's words too) instead of calling the key wrong, and a saved key
    // stays saved.
    // The Admin key's file button says what it does once a file is chosen, by name too; and a key
    // Apple rejects leaves the focus on the form's "Connect Admin key" (made again under the
    // rejection), never on the card round it, where the next Tab starts again from the window's top.
    void aRejectedAdminKeyKeepsTheFocusOnItsButton()
    {
        AscEnv env(3);
        Host host{env};
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *view = new ASCConnectView(env.client, std::nullopt, [&host] { return reloadInto(&host); }, &window);
        column->addWidget(view);
        host.view = view;
        window.resize(760, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AdminKeyCredentials wrong = env.makeKey();
        wrong.issuerId = QStringLiteral("00000000-0000-0000-0000-000000000000");
        auto *form = find<ASCKeyForm>(view, QStringLiteral("adminKeyForm"));
        fill(form, wrong);
        QCOMPARE(form->fileButton()->accessibleName(), QStringLiteral("Replace .p8"));
        auto *submit = find<AppButton>(view, QStringLiteral("adminSubmit"));
        QVERIFY(submit->isEnabled());
        submit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(submit->hasFocus());
        QTest::keyClick(submit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(texts(view).contains(QStringLiteral("Apple rejected the Admin key (NOT_AUTHORIZED). Check the Issuer ID, Key ID and that "
                                                                    "it is an Admin-role key. Apple says: The issuer is not this team's.")),
                                 10000);
        settle();
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus, "the focus is on nothing");
        QCOMPARE(focus->objectName(), QStringLiteral("adminSubmit"));
        QVERIFY(focus->isVisible());
        QCOMPARE(focus->accessibleName(), QStringLiteral("Connect Admin key"));
        QCOMPARE(find<ASCKeyForm>(view, QStringLiteral("adminKeyForm"))->fileButton()->accessibleName(), QStringLiteral("Replace .p8"));
    }

    void missingAgreementIsShownAsSuch()
    {
        AscEnv env(2);
        env.connectReadOnlyKey();
        env.setSetting(QString::fromLatin1(standin::ascAgreementsMissingSetting), QStringLiteral("1"));
        Host host{env};
        const IntegrationsResponse integrations =
            APIClient::decode<IntegrationsResponse>(run(env.client.request(QStringLiteral("settings/integrations"))));
        ASCConnectView view(env.client, integrations, [&host] { return reloadInto(&host); });
        host.view = &view;
        view.resize(760, 900);
        view.show();
        const AdminKeyCredentials admin = env.makeKey();
        fill(find<ASCKeyForm>(&view, QStringLiteral("adminKeyForm")), admin);
        find<AppButton>(&view, QStringLiteral("adminSubmit"))->click();
        const auto agreementText = [&] {
            for (const QString &t : texts(&view))
                if (t.startsWith(QLatin1String("An App Store Connect agreement is missing or has expired")))
                    return t;
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!agreementText().isEmpty(), 10000);
        QVERIFY(agreementText().endsWith(QLatin1String("Apple says: This request requires an in-effect agreement that has not been signed or has expired.")));
        QVERIFY(!texts(&view).join(QLatin1Char('\n')).contains(QLatin1String("Check the Issuer ID")));
        QCOMPARE(env.keys.credentials(), std::nullopt);
        shoot(&view, QStringLiteral("section-admin-agreement-missing"));
        QM_VERIFY_LAYOUT(&view);

        // A key saved before the agreement lapsed: the import fails with the same reason; the key stays.
        testsupport::run(env.keys.save(admin));
        QTRY_VERIFY_WITH_TIMEOUT(find<QWidget>(&view, QStringLiteral("importBlock")), 10000);
        find<AppButton>(&view, QStringLiteral("syncOwnedApps"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(env.importer->phase().kind, OwnedAppsImporter::Phase::Kind::failed, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!agreementText().isEmpty(), 10000);
        QCOMPARE(env.keys.credentials(), admin);
        shoot(&view, QStringLiteral("section-import-agreement-missing"));
        QM_VERIFY_LAYOUT(&view);
    }

    void automaticImportWaitsTwelveHours_data()
    {
        QTest::addColumn<double>("sinceLast");
        QTest::addColumn<bool>("runs");
        QTest::newRow("exactly 12 h") << 43200.0 << false;
        QTest::newRow("just after") << 43200.5 << true;
    }
    void automaticImportWaitsTwelveHours()
    {
        QFETCH(double, sinceLast);
        QFETCH(bool, runs);
        AscEnv env(1);
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        IntegrationsResponse integrations = APIClient::decode<IntegrationsResponse>(run(env.client.request(QStringLiteral("settings/integrations"))));
        ASCConnectView view(env.client, integrations, nullptr);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        view.setNowForTesting([now] { return now; });
        QSettings().setValue(QLatin1String(ASCConnectView::autoSyncKey), true);
        QSettings().setValue(QLatin1String(ASCConnectView::lastAutoSyncKey), 1'800'000'000.0 - sinceLast);
        run(view.autoImport());
        QCOMPARE(env.importer->lastSummary().has_value(), runs);
        QCOMPARE(QSettings().value(QLatin1String(ASCConnectView::lastAutoSyncKey)).toDouble() == 1'800'000'000.0, runs);
    }

    // The automatic import's choice is a switch named by its label; Space turns it on and off, and
    // the choice is kept.
    void automaticImportIsASwitch()
    {
        AscEnv env(1);
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        IntegrationsResponse integrations = APIClient::decode<IntegrationsResponse>(run(env.client.request(QStringLiteral("settings/integrations"))));
        ASCConnectView view(env.client, integrations, nullptr);
        view.resize(760, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ToggleSwitch *toggle = nullptr;
        QTRY_VERIFY((toggle = view.findChild<ToggleSwitch *>(QStringLiteral("autoSync"))) && toggle->isVisible());
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Automatically import new apps when they appear"));
        QVERIFY(!toggle->isChecked());
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(toggle->isChecked());
        QCOMPARE(QSettings().value(QLatin1String(ASCConnectView::autoSyncKey)).toBool(), true);
        QTest::keyClick(toggle, Qt::Key_Space);
        QCOMPARE(QSettings().value(QLatin1String(ASCConnectView::autoSyncKey)).toBool(), false);
    }

    void automaticImportRecordsAFailedStartAndNeedsBothKeys()
    {
        AscEnv env(1);
        env.connectReadOnlyKey();
        IntegrationsResponse integrations = APIClient::decode<IntegrationsResponse>(run(env.client.request(QStringLiteral("settings/integrations"))));
        QSettings().setValue(QLatin1String(ASCConnectView::autoSyncKey), true);
        ASCConnectView view(env.client, integrations, nullptr);
        run(view.autoImport());  // no Admin key: nothing runs, nothing recorded
        QVERIFY(!QSettings().contains(QLatin1String(ASCConnectView::lastAutoSyncKey)));
        testsupport::run(env.keys.save(env.makeKey()));
        env.force(QStringLiteral("GET"), QStringLiteral("/asc/v1/apps"), standin::Reply::html("<html>down</html>", 503));
        run(view.autoImport());
        QCOMPARE(env.importer->phase().kind, OwnedAppsImporter::Phase::Kind::failed);
        QVERIFY(QSettings().value(QLatin1String(ASCConnectView::lastAutoSyncKey)).toDouble() > 0);
        QCOMPARE(view.importCountry(), QStringLiteral("us"));
    }

    void sectionTexts()
    {
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-16T12:00:00Z"), Qt::ISODate);
        QCOMPARE(ASCConnectView::lastSyncedTexts(QStringLiteral("2026-12-16T10:00:00Z"), now).first, QStringLiteral("2 hours ago"));
        QCOMPARE(ASCConnectView::lastSyncedTexts(QStringLiteral("2026-12-16T11:59:30.250Z"), now).first, QStringLiteral("29 seconds ago"));
        QCOMPARE(ASCConnectView::lastSyncedTexts(QStringLiteral("yesterday"), now), std::make_pair(QStringLiteral("yesterday"), QStringLiteral("yesterday")));
        QCOMPARE(ASCConnectView::phaseText(int(OwnedAppsImporter::Phase::Kind::processing), 3, 12, {}), QStringLiteral("Setting up 3/12\u2026"));
        QCOMPARE(ASCConnectView::phaseText(int(OwnedAppsImporter::Phase::Kind::done), 0, 0, {}), QString());
    }

    void connectionStates()
    {
        AscEnv env;
        IntegrationsResponse i;
        i.connection = IntegrationsResponse::Connection{};
        i.health = IntegrationsResponse::Health{QStringLiteral("vendor_unreadable"), QStringLiteral("We couldn't read your sales reports.")};
        ASCConnectView view(env.client, i, nullptr);
        QM_VERIFY_LAYOUT_SHOWN(view, 760, 600);
        QVERIFY(texts(&view).contains(QStringLiteral("Sales sync is paused")));
        QVERIFY(texts(&view).contains(QStringLiteral("We couldn't read your sales reports. Re-submit your key and vendor number with Update key to resume syncing.")));
        i.health = IntegrationsResponse::Health{QStringLiteral("ok"), QStringLiteral("fine")};
        i.connection->vendorError = QStringLiteral("Vendor number not found");
        view.setIntegrations(i);
        QM_VERIFY_LAYOUT(&view);
        QVERIFY(!texts(&view).contains(QStringLiteral("Sales sync is paused")));
        i.health.reset();
        i.connection->status.reset();
        i.connection->vendorError.reset();
        view.setIntegrations(i);
        QVERIFY(texts(&view).contains(QStringLiteral("Analytics")));
        shoot(&view, QStringLiteral("section-connected"));

        // Disconnecting asks first, Cancel the default: Return as the question opens keeps the connection.
        auto disconnectButton = [&view]() -> AppButton * {
            settle();
            for (AppButton *b : view.findChildren<AppButton *>())
                if (b->title() == QStringLiteral("Disconnect") && b->isVisibleTo(&view) && !qobject_cast<ConfirmSheet *>(b->window()))
                    return b;
            return nullptr;
        };
        QVERIFY(disconnectButton());
        disconnectButton()->click();
        QCOMPARE(testsupport::returnAtOpenCancels(view.findChild<ConfirmSheet *>(QStringLiteral("disconnectConfirmation")), QStringLiteral("Disconnect")),
                 QString());
        QVERIFY(disconnectButton());
        QVERIFY(disconnectButton()->isEnabled() && !disconnectButton()->isLoading());
    }

    void adminKeyStep()
    {
        kit::setInstantMotionForTesting(true);  // the step's entrance has played when it is shot
        AscEnv env;
        const AdminKeyCredentials key = env.makeKey();
        int connected = 0;
        AdminKeyStep step(key.issuerId, [&connected] { ++connected; });
        QCOMPARE(step.guide()->steps().at(2), QStringLiteral("The Issuer ID is the same as before, so it's already filled in below."));
        QVERIFY(!step.connectButton()->isEnabled());
        step.form()->keyIdField()->setText(QStringLiteral("  "));
        step.form()->setPicker([key](QWidget *, KeyFileHandler done) { done(PickedKeyFile{QStringLiteral("AuthKey.p8"), key.privateKeyPEM}); });
        step.form()->chooseFile();
        QVERIFY(step.connectButton()->isEnabled());  // a Key ID of spaces counts as typed

        run(step.connect());
        QCOMPARE(connected, 0);
        QCOMPARE(step.error(), QStringLiteral("Apple rejected the Admin key (NOT_AUTHORIZED). Check the Issuer ID, Key ID and that it is an "
                                              "Admin-role key. Apple says: The key id is unknown."));
        QCOMPARE(step.keyId(), QStringLiteral("  "));

        step.form()->keyIdField()->setText(key.keyId);
        run(step.connect());
        QCOMPARE(connected, 1);
        QCOMPARE(step.error(), std::nullopt);
        QCOMPARE(env.keys.credentials(), key);

        step.form()->issuerField()->setText(QString());
        QCOMPARE(step.guide()->steps().at(2), QStringLiteral("Enter the same Issuer ID you used for the read-only key."));
        // The wizard draws the dark backdrop the step sits on; the shot paints it itself.
        step.setAutoFillBackground(true);
        QPalette backdrop = step.palette();
        backdrop.setColor(QPalette::Window, Theme::luxBackground());
        step.setPalette(backdrop);
        step.show();
        shoot(&step, QStringLiteral("admin-key-step"));
    }
};

QTEST_MAIN(TestAscScreens)
#include "tst_asc_screens.moc"
