// The stand-in's listing variants decoded by the real client and drawn by the Metadata and
// Ratings & reviews tabs: the timeline with changes of the app and a competitor (or none), the
// market picker, the markets and localizations cards, and the rating histogram sent as a map or as
// a list. Gallery PNGs of both tabs, the timeline filtered and a change preview, light and dark,
// under artifacts/appdetail/metadata.
#include "AppDetailTestKit.h"
#include "appdetail/metadata/ChangePreview.h"
#include "appdetail/metadata/MetadataTab.h"
#include "appdetail/metadata/MetadataTimeline.h"
#include "appdetail/ratings/RatingsTab.h"
#include "routes/TrackedApps.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSettings>
#include <QTest>

using testsupport::run;
using standin::ListingVariant;

namespace {
void save(QWidget &widget, const QString &name, int width)
{
    const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail/metadata"));
    for (const bool dark : {false, true}) {
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        widget.setAutoFillBackground(true);
        QPalette pal = widget.palette();
        pal.setColor(QPalette::Window, Theme::pageBackground());
        widget.setPalette(pal);
        widget.resize(width, 200);
        widget.show();
        QCoreApplication::processEvents();
        widget.resize(width, std::max(200, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height()));
        QCoreApplication::processEvents();
        const QString path = dir + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        QM_VERIFY_LAYOUT(&widget);
        QVERIFY2(widget.grab().save(path), qPrintable(path));
    }
    Theme::shared().setAppearance(Theme::Appearance::light);
}
} // namespace

// The app tracks Rival Planner as a competitor: a rich timeline holds its changes too. Call under
// the Api lock.
static void trackRival(AppDetailEnv &env, qint64 appId)
{
    env.api().db().exec(QStringLiteral("INSERT INTO tracked_competitors (app_id, platform, store_id, name) VALUES (?, 'ios', '900000001', 'Rival Planner')"),
                        {appId});
}

class MetadataVariantsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_metadata_variants"));
        QSettings().clear();
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void variants_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<bool>("competitorChanges");
        QTest::addColumn<bool>("picker");
        QTest::newRow("rich") << int(ListingVariant::rich) << QStringList{"listing", "metadataChangesCard", "markets", "localizations"} << true << true;
        QTest::newRow("quiet") << int(ListingVariant::quiet) << QStringList{"listing", "metadataChangesCard", "markets", "localizations"} << false << false;
        QTest::newRow("own-only") << int(ListingVariant::ownOnly) << QStringList{"listing", "metadataChangesCard", "localizations"} << false << true;
    }
    void variants()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, cards);
        QFETCH(bool, competitorChanges);
        QFETCH(bool, picker);
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Habit Forge"), QStringLiteral("ios"));
        {
            std::lock_guard guard(env.api().lock());
            standin::setListingVariant(env.api(), id, ListingVariant(variant));
            trackRival(env, id);
        }
        auto model = env.model(id);
        run(model->load());
        QVERIFY(model->detail());
        const AppDetail &detail = *model->detail();

        MetadataTab tab;
        tab.setDetail(detail);
        QCOMPARE(tab.cardNames(), cards);
        MetadataChangesBody *body = tab.changesBody();
        QCOMPARE(body->scopePills().isEmpty(), detail.metadataChanges.isEmpty());
        if (!body->scopePills().isEmpty())
            QCOMPARE(body->scopePills().at(2)->isEnabled(), competitorChanges);
        QCOMPARE(body->marketPicker() != nullptr, picker);

        // Both forms of the histogram arrive as five counts, adding up to the rating count shown
        // beside them, so the Ratings card draws it.
        QVERIFY(detail.ratingHistogram && detail.ratingHistogram->size() == 5);
        qint64 starred = 0;
        for (const int n : *detail.ratingHistogram)
            starred += n;
        QCOMPARE(std::optional<qint64>(starred), detail.trackedApp.ratingCount);
        RatingsTab ratings;
        ratings.setDetail(detail, model->localRatingSeries());
        QVERIFY(ratings.findChild<QWidget *>(QStringLiteral("histogram")));

        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        save(tab, QStringLiteral("metadata-") + tag, 960);
        save(ratings, QStringLiteral("ratings-") + tag, 960);
    }

    // The rich variant's timeline: every day block in the order sent, the competitor filter, a
    // market, and the listing that follows the market.
    void richTimelineFiltered()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Habit Forge"), QStringLiteral("ios"));
        {
            std::lock_guard guard(env.api().lock());
            standin::setListingVariant(env.api(), id, ListingVariant::rich);
            trackRival(env, id);
        }
        auto model = env.model(id);
        run(model->load());
        QVERIFY(model->detail());
        MetadataTab tab;
        tab.setDetail(model->detail());
        const int all = model->detail()->metadataChanges.size();
        QVERIFY(tab.changesBody()->dayBlockCount() >= 4);
        QCOMPARE(tab.changesBody()->fieldPills().size(), MetadataTimelineFilter::fields(model->detail()->metadataChanges).size());
        save(tab, QStringLiteral("metadata-timeline-open"), 960);
        tab.listingCard()->findChild<QAbstractButton *>(QStringLiteral("listingToggle"))->click();
        // One thumbnail for each screenshot the listing had at its read.
        const auto shots = tab.listingCard()->findChildren<RoundedRemoteImage *>();
        QVERIFY(!model->detail()->trackedApp.screenshots.isEmpty());
        QCOMPARE(shots.size(), model->detail()->trackedApp.screenshots.size());
        // The stand-in serves the images; give them a moment to arrive before the picture.
        QVERIFY(QTest::qWaitFor([&shots] { return std::all_of(shots.begin(), shots.end(), [](auto *s) { return s->hasImage(); }); }, 15000));
        save(tab, QStringLiteral("metadata-listing-open"), 960);
        tab.listingCard()->findChild<QAbstractButton *>(QStringLiteral("listingToggle"))->click();

        tab.changesBody()->scopePills().at(2)->click();
        QVERIFY(tab.changesBody()->findChild<QLabel *>(QStringLiteral("countLine")));
        tab.changesBody()->marketPicker()->pick(QStringLiteral("de"));
        QVERIFY(tab.listingCard()->findChild<QLabel *>(QStringLiteral("summary"))->text().contains(QStringLiteral("Not on the Mac App Store")));
        // The competitor's German changes (one a cycle of its listing), and every captured event
        // but those that found no change.
        qsizetype rivalInDe = 0, unchanged = 0;
        for (const MetadataChangeItem &item : model->detail()->metadataChanges) {
            const bool changed = item.changes && !item.changes->isEmpty();
            rivalInDe += !item.isSelf && item.country == QStringLiteral("de") && changed;
            unchanged += !changed;
        }
        QVERIFY(rivalInDe >= 1 && unchanged >= 1);
        QCOMPARE(tab.changesBody()->findChildren<QWidget *>(QStringLiteral("entry")).size(), rivalInDe);
        save(tab, QStringLiteral("metadata-timeline-filtered"), 960);
        tab.clearFilters();
        QCOMPARE(tab.changesBody()->findChildren<QWidget *>(QStringLiteral("entry")).size(), all - unchanged);

        // One entry with its previews, close up.
        // (the release's: its version, notes, title and screenshots).
        const QList<QWidget *> entries = tab.changesBody()->findChildren<QWidget *>(QStringLiteral("entry"));
        QWidget *entry = *std::max_element(entries.begin(), entries.end(), [](QWidget *a, QWidget *b) {
            return a->findChildren<ChangePreview *>().size() < b->findChildren<ChangePreview *>().size();
        });
        QVERIFY(entry->findChildren<ChangePreview *>().size() >= 3);
        QWidget frame;
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(16, 16, 16, 16);
        for (const MetadataChangeItem &item : model->detail()->metadataChanges)
            if (item.changes)
                for (const MetadataChange &c : *item.changes)
                    layout->addWidget(new ChangePreview(c));
        save(frame, QStringLiteral("change-previews"), 560);
    }
};

QTEST_MAIN(MetadataVariantsTest)
#include "tst_metadata_variants.moc"
