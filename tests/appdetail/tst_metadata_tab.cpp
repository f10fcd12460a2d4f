// The Metadata tab's listing card: the effective listing per market, the en_US price text, the
// summary line, the remembered listing toggle, and the keyword history card's place.
#include "appdetail/metadata/MetadataTab.h"
#include "appdetail/metadata/MetadataTimeline.h"
#include "appdetail/performance/PanelPieces.h"
#include "support/LayoutCheck.h"
#include "support/UserTime.h"
#include "ui/Formatting.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTimeZone>


using namespace appdetail;

namespace {
// Builds one app record with a us and a de listing and checks it at two levels: free functions
// that turn it into an effective listing, a price text and a summary line, and a live MetadataTab
// that draws it. The tab tests change one input at a time, such as scope, market or platform, and
// look the cards up again, since a change can replace them. Whether the listing is open is shared
// between tabs, so the test that opens it closes it again. Locale, zone and clock are pinned
// before the tests because the expected texts depend on them.
AppDetail detail()
{
    AppDetail d;
    d.trackedApp.platform = StorePlatform::ios;
    d.trackedApp.country = QStringLiteral("us");
    d.trackedApp.version = QStringLiteral("2.3");
    d.trackedApp.price = 2.99;
    d.trackedApp.currency = QStringLiteral("EUR");
    d.trackedApp.notOnMac = true;
    d.trackedApp.genres = QList<QString>{QStringLiteral("Health")};
    MarketListing us;
    us.country = QStringLiteral("us");
    us.version = QStringLiteral("2.4");
    us.genres = QList<QString>{QStringLiteral("Productivity"), QStringLiteral("Health"), QStringLiteral("Lifestyle")};
    us.syncedAt = QStringLiteral("2026-12-15 06:00");
    // Zero is a price of its own, not a missing one: the us listing reads "Free" instead of taking
    // the app's 2.99, while de leaves the price unset and does take it.
    us.price = 0;
    MarketListing de;
    de.country = QStringLiteral("de");
    de.notOnMac = true;
    // A version next to notOnMac lets the summary test see that "v2.4" is dropped for a market
    // where the app is not on the Mac store.
    de.version = QStringLiteral("2.4");
    d.marketListings = {us, de};
    return d;
}
} // namespace

// Qt Test runs initTestCase once before the other slots, and calls a slot once for each row made
// by the slot of the same name ending in _data.
class MetadataTabTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The two names decide which settings a plain QSettings() opens, so they have to be set
        // before the clear below.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_metadata_tab"));
        QSettings().clear();
        // Times read in the locale's short style: this test reads en_US's. Sync days are told
        // relative to the screens' clock: pinned to Dec 16, 2026, noon, in UTC.
        testsupport::pinUserTimeZoneAndLocale("UTC", QStringLiteral("en_US"));
        // One day after the us record's sync time of 2026-12-15 06:00, which makes the summary say
        // "yesterday".
        setDisplayClockForTesting([] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc()); });
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void priceText_data()
    {
        // A QVariant can be invalid, which lets a row say "no price" apart from 0.0; an empty
        // currency likewise stands for no currency.
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QVariant() << "" << "Free";
        QTest::newRow("zero") << QVariant(0.0) << "USD" << "Free";
        QTest::newRow("negative") << QVariant(-1.0) << "" << "Free";
        // Without a currency the price is written in dollars, padded to two decimals.
        QTest::newRow("dollars") << QVariant(0.5) << "" << "$0.50";
        QTest::newRow("euros") << QVariant(2.99) << "EUR" << "€2.99";
        // The en_US currency style with the listing's own code, never a symbol of another country.
        QTest::newRow("swiss francs") << QVariant(2.99) << "CHF" << "CHF\u00A02.99";
        QTest::newRow("canadian dollars") << QVariant(2.99) << "CAD" << "CA$2.99";
        QTest::newRow("australian dollars") << QVariant(2.99) << "AUD" << "A$2.99";
        QTest::newRow("mexican pesos") << QVariant(2.99) << "MXN" << "MX$2.99";
        // The amount is rounded to the currency's digits, not cut: 2.99 yen becomes 3.
        QTest::newRow("yen, no fraction") << QVariant(2.99) << "JPY" << "¥3";
        QTest::newRow("pounds") << QVariant(2.99) << "GBP" << "£2.99";
        QTest::newRow("won, no fraction") << QVariant(1200.0) << "KRW" << "₩1,200";
        QTest::newRow("rupees") << QVariant(2.99) << "INR" << "₹2.99";
        QTest::newRow("reais") << QVariant(2.99) << "BRL" << "R$2.99";
        // The code is read in any case and shown in capitals; like CHF it has no en_US symbol, so
        // the code and a no-break space come before the amount.
        QTest::newRow("lower-case code") << QVariant(2.99) << "sek" << "SEK\u00A02.99";
        QTest::newRow("grouped dollars") << QVariant(1234.5) << "USD" << "$1,234.50";
        // Two letters are no currency code, so the bare number is left, still with two decimals.
        QTest::newRow("not a code") << QVariant(2.5) << "US" << "2.50";
    }
    void priceText()
    {
        QFETCH(QVariant, price);
        QFETCH(QString, currency);
        QFETCH(QString, text);
        QCOMPARE(listingPriceText(price.isValid() ? std::optional(price.toDouble()) : std::nullopt,
                                  currency.isEmpty() ? std::nullopt : std::optional(currency)),
                 text);
    }

    void effectiveListingPerMarket()
    {
        const AppDetail d = detail();
        // The filter value "all" names no single market; here it resolves to us, the app's own
        // country.
        const EffectiveListing us = effectiveListing(d, QStringLiteral("all"));
        QCOMPARE(us.market, QStringLiteral("us"));
        QCOMPARE(us.version, QStringLiteral("2.4"));
        QVERIFY(!us.notOnMac);  // the record has none: the app's own flag does not apply
        QCOMPARE(listingSummary(us), QString(QStringLiteral("🇺🇸 US · v2.4 · Productivity · Health · Free · 0 screenshots · synced yesterday at 6:00\u202fAM")));
        const EffectiveListing de = effectiveListing(d, QStringLiteral("de"));
        QCOMPARE(de.price, std::optional(2.99));  // from the app
        QVERIFY(listingSummary(de).contains(QStringLiteral("Not on the Mac App Store in this storefront")));
        QVERIFY(!listingSummary(de).contains(QStringLiteral("v2.4")));
        const EffectiveListing fr = effectiveListing(d, QStringLiteral("fr"));
        QCOMPARE(fr.notOnMac, std::optional(true));  // no record: the app's own fields
        QCOMPARE(fr.genres, QList<QString>{QStringLiteral("Health")});
    }

    void toggleAndHistorySlot()
    {
        MetadataTab tab;
        tab.setDetail(detail());
        tab.resize(960, 700);
        tab.show();
        QM_VERIFY_LAYOUT(&tab);
        auto *toggle = tab.listingCard()->findChild<QAbstractButton *>(QStringLiteral("listingToggle"));
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Show listing"));
        toggle->click();
        // Asks the shared state rather than this tab; the second tab below starts open because of
        // it.
        QVERIFY(listingOpen());
        QCOMPARE(tab.listingCard()->findChild<QAbstractButton *>(QStringLiteral("listingToggle"))->accessibleName(), QStringLiteral("Hide listing"));
        QM_VERIFY_LAYOUT(&tab);
        MetadataTab other;
        other.setDetail(detail());
        QCOMPARE(other.listingCard()->findChild<QAbstractButton *>(QStringLiteral("listingToggle"))->accessibleName(), QStringLiteral("Hide listing"));
        // Closes the listing again, so tests that run later start from the closed state.
        toggleListingOpen();

        auto *card = new QWidget;
        tab.setKeywordHistoryCard(card);
        QVERIFY(!tab.keywordHistorySlot()->isHidden());
        // Only the platform differs from the detail shown before, so the slot hides because of the
        // store, even though a card is still set.
        AppDetail play = detail();
        play.trackedApp.platform = StorePlatform::android;
        tab.setDetail(play);
        QVERIFY(tab.keywordHistorySlot()->isHidden());
        QM_VERIFY_LAYOUT(&tab);
    }

    // Each step compares card addresses: the same pointer means the card was kept, another one
    // that it was built anew. Pointers saved before a rebuild are only compared, not followed, and
    // are fetched again before the next step.
    void changesRemakeOnlyTheCardsTheyFeed()
    {
        AppDetail d = detail();
        // detail() leaves the availability empty; this entry gives the markets card a market to
        // show.
        d.availability = {MarketAvailability{QStringLiteral("us"), true, false, false}};
        MetadataTab tab;
        tab.setDetail(d);
        tab.resize(960, 700);
        tab.show();
        QM_VERIFY_LAYOUT(&tab);
        QWidget *listing = tab.listingCard();
        MetadataChangesBody *changes = tab.changesBody();
        QWidget *markets = tab.findChild<QWidget *>(QStringLiteral("markets"));
        // All three must exist first, or a later comparison of null with null would pass without
        // proving anything.
        QVERIFY(listing && changes && markets);
        // A scope or field filter feeds the timeline alone.
        tab.setScope(MetadataTimelineFilter::Scope::competitors);
        QCOMPARE(tab.listingCard(), listing);
        QVERIFY(tab.changesBody() != changes);
        QM_VERIFY_LAYOUT(&tab);
        changes = tab.changesBody();
        // The market feeds the listing as well; the markets card stays.
        tab.setMarket(QStringLiteral("de"));
        QVERIFY(tab.listingCard() != listing);
        QVERIFY(tab.changesBody() != changes);
        QCOMPARE(tab.findChild<QWidget *>(QStringLiteral("markets")), markets);
        QM_VERIFY_LAYOUT(&tab);
        // The same detail again remakes nothing; the order stays.
        listing = tab.listingCard();
        changes = tab.changesBody();
        const QStringList names = tab.cardNames();
        tab.setDetail(d);
        QCOMPARE(tab.listingCard(), listing);
        QCOMPARE(tab.changesBody(), changes);
        QCOMPARE(tab.cardNames(), names);
        // No detail: only the (hidden) history slot is left.
        tab.setDetail(std::nullopt);
        // The accessors return null once the cards are gone, so callers have to check them when no
        // detail is set.
        QVERIFY(!tab.listingCard());
        QVERIFY(!tab.changesBody());
        QCOMPARE(tab.cardNames(), QStringList());
        QM_VERIFY_LAYOUT(&tab);
    }
};

// Supplies main() with an application object and runs the slots. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MetadataTabTest)
#include "tst_metadata_tab.moc"
