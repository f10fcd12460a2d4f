// The Competitors tab and the add competitor sheet, offscreen: rows with and without a store
// reference, the reverse lookup request, gap chips into research, removal, and the sheet's
// result rules (the tracked app left out, "Added" for existing competitors, body states).
#include "app/AppRouter.h"
#include "appdetail/sheets/AddCompetitorSheet.h"
#include "appdetail/competitors/CompetitorsTab.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace appdetail;

namespace {
// The name follows from the id, so id 1 is "Rival 1", which the lookup test expects back as the
// seed name. The rating is a whole 4 to show that the row still prints one decimal.
CompetitorRow competitor(qint64 id, std::optional<StorePlatform> platform, std::optional<QString> storeId, std::optional<qint64> itunesId)
{
    CompetitorRow c;
    c.id = id;
    c.platform = platform;
    c.storeId = std::move(storeId);
    c.itunesId = itunesId;
    c.name = QStringLiteral("Rival %1").arg(id);
    c.rating = 4;
    return c;
}

// Only competitor 1 can be looked up: it has no platform but an iTunes id, 555. Competitors 2 and
// 3 have a platform but neither kind of id, so they give no store reference. The two gap terms
// have different counts, 12 and 3, so a chip showing the wrong row's count would be noticed.
AppDetail competitorsTabDetail(std::optional<StorePlatform> platform = std::nullopt)
{
    AppDetail d;
    d.trackedApp.platform = platform;
    d.trackedApp.country = QStringLiteral("de");
    d.trackedApp.storeId = QStringLiteral("1400000001");
    d.competitors = {competitor(1, std::nullopt, std::nullopt, 555), competitor(2, StorePlatform::android, std::nullopt, std::nullopt),
                     competitor(3, StorePlatform::ios, std::nullopt, std::nullopt)};
    GapRow a;
    a.term = QStringLiteral("habit tracker");
    a.competitorCount = 12;
    GapRow b;
    b.term = QStringLiteral("streaks");
    b.competitorCount = 3;
    d.gap = {a, b};
    return d;
}

// A search result with just the fields that decide its store reference; the shared name plays no
// part in the rules tested here.
CompetitorApp result(std::optional<StorePlatform> platform, std::optional<QString> storeId, std::optional<qint64> itunesId)
{
    CompetitorApp a;
    a.platform = platform;
    a.storeId = std::move(storeId);
    a.itunesId = itunesId;
    a.name = QStringLiteral("Result");
    return a;
}
} // namespace

// Feeds hand-made details straight into the tab and the sheet, with no server or view model behind
// them. What the tab asks for is read back from the router's pending requests or from its signals.
class CompetitorsTabTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fonts come first because the layout checks depend on text widths.
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    // Gap chips past the first line are laid out in full and take clicks (they were cut off at
    // the card's one-line height).
    void manyGapChipsWrapAndTakeClicks()
    {
        AppRouter router;
        CompetitorsTab tab(&router);
        AppDetail d = competitorsTabDetail();
        const GapRow first = d.gap.first();
        d.gap.clear();
        // Forty terms are more than one line of a 900 pixel wide tab can hold, so the last chip
        // must wrap.
        for (int i = 0; i < 40; ++i) {
            GapRow row = first;
            row.term = QStringLiteral("gap term %1").arg(i);
            d.gap.append(row);
        }
        tab.setDetail(d);
        tab.resize(900, 400);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QM_VERIFY_LAYOUT(&tab);
        FlowChip *last = tab.gapChips()->chips().last();
        QVERIFY(last->y() > 0);  // on a later line
        // The chip has to lie wholly inside its container, since a child outside its parent's
        // rectangle is clipped and gets no clicks there.
        QVERIFY(tab.gapChips()->rect().contains(last->geometry()));
        QTest::mouseClick(last, Qt::LeftButton);
        QVERIFY(router.pendingResearch());
        // The terms count from 0, so the last of the forty is number 39.
        QCOMPARE(router.pendingResearch()->term, QStringLiteral("gap term 39"));
    }

    void rowsLookupAndGap()
    {
        AppRouter router;
        CompetitorsTab tab(&router);
        // The detail has no platform here, which also covers how the tab fills in a missing one
        // further down.
        tab.setDetail(competitorsTabDetail());
        tab.resize(960, 700);
        tab.show();
        QM_VERIFY_LAYOUT(&tab);
        QCOMPARE(tab.cardNames(), (QStringList{"competitors", "keywordGap"}));
        // The button exists only where a store reference can be made: row 1 has iTunes id 555,
        // rows 2 and 3 have no id at all.
        QVERIFY(tab.findChild<QWidget *>(QStringLiteral("competitor.1"))->findChild<QAbstractButton *>(QStringLiteral("lookup")));
        QVERIFY(!tab.findChild<QWidget *>(QStringLiteral("competitor.2"))->findChild<QAbstractButton *>(QStringLiteral("lookup")));
        QVERIFY(!tab.findChild<QWidget *>(QStringLiteral("competitor.3"))->findChild<QAbstractButton *>(QStringLiteral("lookup")));
        const auto *rating = tab.findChild<QWidget *>(QStringLiteral("competitor.1"))->findChild<SymbolLabel *>(QStringLiteral("rating"));
        QCOMPARE(rating->label()->text(), QStringLiteral("4.0"));
        QCOMPARE(rating->symbol()->name(), QStringLiteral("star.fill"));
        QCOMPARE(tab.addButton()->toolTip(), QStringLiteral("Find a competitor app"));

        tab.findChild<QWidget *>(QStringLiteral("competitor.1"))->findChild<QAbstractButton *>(QStringLiteral("lookup"))->click();
        QVERIFY(router.pendingReverseLookup());
        // The competitor has no platform, so it counts as an iOS app, and its iTunes id becomes
        // the store id "555". The country comes from the tracked app.
        QCOMPARE(router.pendingReverseLookup()->app, (StoreAppRef{StorePlatform::ios, QStringLiteral("555")}));
        QCOMPARE(router.pendingReverseLookup()->country, QStringLiteral("de"));
        QCOMPARE(router.pendingReverseLookup()->seed->name, QStringLiteral("Rival 1"));
        QCOMPARE(router.section(), AppSection::reverseLookup);

        // A chip's text is the term, two spaces and the number of competitors, so 12 competitors
        // give "habit tracker  ×12".
        QCOMPARE(tab.gapChips()->items(), (QStringList{QStringLiteral("habit tracker  ×12"), QStringLiteral("streaks  ×3")}));
        tab.gapChips()->chips().at(1)->click();
        QVERIFY(router.pendingResearch());
        // Research gets the bare term, without the count shown on the chip.
        QCOMPARE(router.pendingResearch()->term, QStringLiteral("streaks"));
        // The tracked app has no platform, and the request falls back to iOS.
        QCOMPARE(router.pendingResearch()->platform, std::optional(StorePlatform::ios));

        QSignalSpy removed(&tab, &CompetitorsTab::removeRequested);
        // Row 2 has no lookup button but can still be removed, because removal goes by the
        // competitor's id and needs no store reference.
        tab.findChild<QWidget *>(QStringLiteral("competitor.2"))->findChild<QAbstractButton *>(QStringLiteral("remove"))->click();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toLongLong(), 2);
        QM_VERIFY_LAYOUT(&tab);
    }

    // Without gap terms the keyword gap card goes away, while the competitors card stays even when
    // empty, as it holds the add button. That button's help text follows the tracked app's
    // platform.
    void emptyListsAndMacHelp()
    {
        AppRouter router;
        CompetitorsTab tab(&router);
        AppDetail d = competitorsTabDetail(StorePlatform::mac);
        d.competitors.clear();
        d.gap.clear();
        tab.setDetail(d);
        tab.resize(960, 700);
        tab.show();
        QM_VERIFY_LAYOUT(&tab);
        QCOMPARE(tab.cardNames(), QStringList{QStringLiteral("competitors")});
        QCOMPARE(tab.addButton()->toolTip(), QStringLiteral("Find a competitor on the Mac App Store"));
    }

    void sheetResultRules()
    {
        const AppDetail d = competitorsTabDetail(StorePlatform::mac);
        // The tracked app itself (mac, 1400000001) is left out; the same id on another store stays.
        const QList<CompetitorApp> results = {result(std::nullopt, QStringLiteral("1400000001"), std::nullopt),
                                              result(StorePlatform::ios, QStringLiteral("1400000001"), std::nullopt),
                                              result(StorePlatform::android, std::nullopt, std::nullopt)};
        // The first result has no platform and takes the tracked app's, mac, so it is the tracked
        // app and is dropped. The iOS result has the same id on another store, and the Android one
        // has no id to compare, so both stay: 3 results become 2.
        QCOMPARE(visibleResults(results, d).size(), 2);
        // With no detail there is no tracked app to leave out.
        QCOMPARE(visibleResults(results, std::nullopt).size(), 3);
        // A competitor stored without a platform counts as the App Store, even for a Mac app.
        QVERIFY(existingKeys(d).contains(StoreAppRef{StorePlatform::ios, QStringLiteral("555")}));
        // An iTunes id says nothing about a Google Play app, so an Android result with only that
        // id has no reference.
        QVERIFY(!resultRef(result(StorePlatform::android, std::nullopt, 7), StorePlatform::android));
        // The second argument is the platform used when the result has none, and the iTunes id 7
        // takes the place of the missing store id.
        QCOMPARE(resultRef(result(std::nullopt, std::nullopt, 7), StorePlatform::mac), (StoreAppRef{StorePlatform::mac, QStringLiteral("7")}));
        QCOMPARE(storeName(StorePlatform::android), QStringLiteral("Google Play"));
    }

    void sheetBodyStates()
    {
        // Without a view model no search can run, so the test passes the results in through
        // showResults.
        auto *sheet = new AddCompetitorSheet(nullptr);
        sheet->show();
        QM_VERIFY_LAYOUT(sheet);
        QCOMPARE(sheet->bodyState(), QStringLiteral("prompt"));
        QVERIFY(!sheet->searchButton()->isEnabled());
        // An empty result list differs from not having searched yet: the body moves from "prompt"
        // to "empty".
        sheet->showResults({});
        QCOMPARE(sheet->bodyState(), QStringLiteral("empty"));
        QM_VERIFY_LAYOUT(sheet);
        sheet->showResults({result(StorePlatform::ios, QStringLiteral("555"), std::nullopt), result(StorePlatform::ios, QStringLiteral("9"), std::nullopt)});
        QCOMPARE(sheet->bodyState(), QStringLiteral("results"));
        QCOMPARE(sheet->addButtons().size(), 2);
        QM_VERIFY_LAYOUT(sheet);
        delete sheet;
    }
};

// Creates the QApplication that widgets need and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(CompetitorsTabTest)
#include "tst_competitors_tab.moc"
