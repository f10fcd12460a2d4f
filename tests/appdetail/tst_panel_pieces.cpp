// The panel pieces the app page provides: breakdown row texts, the timeline filters and the
// listing toggle.
#include "appdetail/AppDetailTypes.h"
#include "appdetail/performance/PanelPieces.h"

#include <QSettings>
#include <QtTest>

using namespace appdetail;

// Checks the texts and settings behind the panel pieces, building no widget. initTestCase runs
// before the other slots and gives the test its own, emptied settings store; the listing toggle
// slot depends on that, since it expects the listing to start closed. The remaining slots build
// their own input and share nothing.
class PanelPiecesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_appdetail_panel_pieces"));
        // Clearing has to follow the two names above, because a default QSettings picks its store
        // by them. A run that stopped halfway may have left the listing stored as open.
        QSettings().clear();
    }

    // Installs are left out when the table does not show them, but a missing value in a table that
    // does is written as 0, while a missing rate becomes a dash.
    void breakdownCells_data()
    {
        QTest::addColumn<double>("visitors");
        QTest::addColumn<QVariant>("rate");
        QTest::addColumn<QVariant>("installs");
        QTest::addColumn<bool>("showInstalls");
        QTest::addColumn<QString>("expected");  // "visitors|conversion|installs"
        QTest::newRow("small numbers stay whole") << 950.0 << QVariant(12.345) << QVariant() << false << "950|12.3%|";
        QTest::newRow("thousands in k") << 1234.0 << QVariant() << QVariant() << false << "1.2k|-|";
        QTest::newRow("missing installs show 0 when the table has installs") << 10.0 << QVariant(5.0) << QVariant() << true << "10|5.0%|0";
        QTest::newRow("installs") << 10.0 << QVariant(5.0) << QVariant(2500.0) << true << "10|5.0%|2.5k";
    }
    void breakdownCells()
    {
        QFETCH(double, visitors);
        QFETCH(QVariant, rate);
        QFETCH(QVariant, installs);
        QFETCH(bool, showInstalls);
        QFETCH(QString, expected);
        PlayBreakdownRow row;
        row.value = QStringLiteral("us");
        row.visitors = visitors;
        if (rate.isValid())
            row.conversionRate = rate.toDouble();
        if (installs.isValid())
            row.installs = installs.toDouble();
        // The row's raw value is named through the function passed in, here turning us into US.
        const auto c = appdetail::breakdownCells(row, [](const QString &v) { return v.toUpper(); }, showInstalls);
        QCOMPARE(c.name, QStringLiteral("US"));
        QCOMPARE(c.visitors + QLatin1Char('|') + c.conversion + QLatin1Char('|') + c.installs.value_or(QString()), expected);
    }

    void timelineFilters()
    {
        MetadataFilters f;
        f.setScope(MetadataTimelineFilter::Scope::selfOnly);
        f.market = QStringLiteral("de");
        f.toggleField(QStringLiteral("title"));
        f.toggleField(QStringLiteral("subtitle"));
        f.toggleField(QStringLiteral("subtitle"));  // twice: back as before
        QCOMPARE(f.fields, QSet<QString>{QStringLiteral("title")});
        // clear() must undo the three settings made above: scope and market go back to all, and
        // the field set is emptied.
        f.clear();
        QCOMPARE(f.scope, MetadataTimelineFilter::Scope::all);
        QCOMPARE(f.market, QStringLiteral("all"));
        QVERIFY(f.fields.isEmpty());
    }

    void listingToggleIsRemembered()
    {
        QVERIFY(!listingOpen());
        QCOMPARE(listingToggleTitle(listingOpen()), QStringLiteral("Show listing"));
        QVERIFY(toggleListingOpen());
        // A new QSettings object reads the value, which shows that the toggle wrote it to the
        // store and did not just return it. The last toggle closes the listing again.
        QCOMPARE(QSettings().value(QLatin1String(listingOpenSettingKey)).toBool(), true);
        QCOMPARE(listingToggleTitle(listingOpen()), QStringLiteral("Hide listing"));
        QCOMPARE(listingToggleSymbol(true), QStringLiteral("chevron.up"));
        QVERIFY(!toggleListingOpen());
    }

    void addCompetitorHelpByStore()
    {
        QCOMPARE(addCompetitorHelp(StorePlatform::android), QStringLiteral("Find a competitor on Google Play"));
        QCOMPARE(addCompetitorHelp(StorePlatform::mac), QStringLiteral("Find a competitor on the Mac App Store"));
        QCOMPARE(addCompetitorHelp(std::nullopt), QStringLiteral("Find a competitor app"));
    }
};

QTEST_MAIN(PanelPiecesTest)
#include "tst_panel_pieces.moc"
