// The stand-in's app page variants decoded by the real client and drawn by the Performance tab:
// every Google Play state, the full App Store panel with and without a device, and the analytics
// states. Gallery PNGs of each under artifacts/appdetail/variants.
#include "AppDetailTestKit.h"
#include "appdetail/performance/PerformancePanel.h"
#include "routes/TrackedApps.h"
#include "support/LayoutCheck.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"

#include <QTest>

using testsupport::run;
using standin::PanelVariant;

// Walks the Performance tab through a table of server states, from API reply to drawn pixels. For
// each row a fresh environment tracks one app, the API object is told which panel and listing
// variant to serve, and the model then loads its detail. The variants are set before the load,
// because the panel is built from what that load brought back. The panel gets the detail once, and
// its card names are checked before it is drawn in both appearances.
class PerformanceVariantsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void variants_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("device");
        // A row passes when its cards are among those the panel names, so order doesn't matter and
        // extra cards don't fail it.
        QTest::addColumn<QStringList>("cards");  // must all be present
        QTest::newRow("play-ready") << "android" << int(PanelVariant::playReady) << ""
                                    << QStringList{"playSummary", "playFunnel", "playTrend", "playCountries"};
        QTest::newRow("play-not-connected") << "android" << int(PanelVariant::playNotConnected) << "" << QStringList{"playNotice"};
        QTest::newRow("play-pending") << "android" << int(PanelVariant::playPending) << "" << QStringList{"playNotice"};
        QTest::newRow("play-invalid") << "android" << int(PanelVariant::playInvalid) << "" << QStringList{"playNotice"};
        QTest::newRow("play-not-owned") << "android" << int(PanelVariant::playNotOwned) << "" << QStringList{"playNotice"};
        QTest::newRow("play-syncing") << "android" << int(PanelVariant::playSyncing) << "" << QStringList{"playNotice"};
        QTest::newRow("play-unavailable") << "android" << int(PanelVariant::playUnavailable) << "" << QStringList{"playNotice"};
        QTest::newRow("asc-full") << "ios" << int(PanelVariant::full) << ""
                                  << QStringList{"changeLegend", "summaryTiles", "conversionFunnel", "subscriptions", "proceeds",
                                                 "topCountries", "trafficSources", "conversionRate", "impressionsBySource",
                                                 "downloadsByDevice", "sessionsByAppVersion", "engagement", "changeImpact"};
        // With the Mac selected, three cards are expected under a NoSplit name and the note
        // deviceSplitNote joins them. The cards downloadsByDevice, engagement and subscriptions
        // keep the names they have in asc-full.
        QTest::newRow("asc-mac") << "ios" << int(PanelVariant::full) << "mac"
                                 << QStringList{"deviceSplitNote", "conversionFunnelNoSplit", "impressionsBySourceNoSplit", "downloadsByDevice",
                                                "sessionsByAppVersionNoSplit", "engagement", "subscriptions"};
        QTest::newRow("asc-analytics-off") << "ios" << int(PanelVariant::analyticsOff) << "" << QStringList{"analyticsNotRequested"};
        QTest::newRow("asc-analytics-waiting") << "mac" << int(PanelVariant::analyticsWaiting) << "" << QStringList{"analyticsWaiting"};
    }
    void variants()
    {
        QFETCH(QString, platform);
        QFETCH(int, variant);
        QFETCH(QString, device);
        QFETCH(QStringList, cards);
        AppDetailEnv env;
        // "Not in your Play Console" is the state of an app that is not the user's.
        const qint64 id = env.trackApp(QStringLiteral("Habit Forge"), platform, variant != int(PanelVariant::playNotOwned));
        {
            // The guard lives only in this block, so the lock is free again before the model
            // loads.
            std::lock_guard guard(env.api().lock());
            standin::setPanelVariant(env.api(), id, PanelVariant(variant));
            // Its listing has changed: the panel marks and measures the changes its timeline lists.
            standin::setListingVariant(env.api(), id, standin::ListingVariant::ownOnly);
        }
        auto model = env.model(id);
        run(model->load());
        // Ends the row here if the load left no detail, before a device is chosen or the panel is
        // filled.
        QVERIFY(model->detail());
        // An empty device leaves the model's own selection alone. The table uses only "mac";
        // another non-empty text would select mobile.
        if (!device.isEmpty())
            run(model->selectDevice(device == QLatin1String("mac") ? PerformanceDevice::mac : PerformanceDevice::mobile));
        PerformancePanel panel;
        panel.setDetail(model->detail(), {});
        const QStringList names = panel.cardNames();
        for (const QString &card : cards)
            QVERIFY2(names.contains(card), qPrintable(card + QStringLiteral(" missing from ") + names.join(u',')));
        // The button is checked only when the notice is the sole card. The play-ready row needs
        // four cards and so skips this.
        if (QByteArray(QTest::currentDataTag()).startsWith("play-") && names == QStringList{QStringLiteral("playNotice")}) {
            // Three notices must offer a button: not connected, pending and invalid. The
            // not-owned, syncing and unavailable notices must have none.
            const bool buttonState = variant == int(PanelVariant::playNotConnected) || variant == int(PanelVariant::playPending) ||
                                     variant == int(PanelVariant::playInvalid);
            QCOMPARE(panel.actionButton() != nullptr, buttonState);
        }
        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail/variants"));
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            // The height follows the content but is at least 400: a hint of 250 gives 400, a hint
            // of 1800 gives 1800.
            panel.resize(960, std::max(400, panel.sizeHint().height()));
            panel.show();
            // Lets queued layout and paint events run before the layout is checked and the panel
            // is grabbed.
            QCoreApplication::processEvents();
            const QString path = dir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) +
                                 (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            QM_VERIFY_LAYOUT(&panel);
            QVERIFY2(panel.grab().save(path), qPrintable(path));
        }
        // The theme is shared between rows, and the next row builds its panel before its own loop
        // sets an appearance.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

QTEST_MAIN(PerformanceVariantsTest)
#include "tst_performance_variants.moc"
