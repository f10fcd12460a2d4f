// One way to read a sync time on every screen that shows one: the app page's header ("· updated"),
// its Performance header ("· synced"), the Metadata tab's listing line ("synced") and the
// Dashboard's app rows ("· "), each read as drawn, for a time of today, of yesterday, of this
// year and of an earlier year, in the written forms the service sends.
#include "AppDetailPageFixture.h"
#include "appdetail/metadata/MetadataTab.h"
#include "appdetail/performance/PerformancePanel.h"
#include "dashboard/DashboardAppsTable.h"
#include "support/DrawnText.h"
#include "support/LayoutCheck.h"
#include "support/UserTime.h"
#include "ui/Formatting.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTimeZone>


using namespace appdetail;

namespace {
// Every text a QLabel under `root` shows.
QStringList syncTimesLabelTexts(QWidget *root)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root))
            out.append(l->text());
    return out;
}

// The room, in pixels, between the end of the text drawn just left of the label that starts with
// `piece` (on its row) and that label's first character, and the width of a blank in the piece's
// font; -1 and 0 when there is no such pair.
std::pair<int, int> syncTimesGapBefore(QWidget *root, const QString &piece)
{
    const QLabel *dot = nullptr;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root) && l->text().startsWith(piece))
            dot = l;
    if (!dot)
        return {-1, 0};
    const QRect at(dot->mapTo(root, dot->contentsRect().topLeft()), dot->contentsRect().size());
    int textEnd = -1;
    for (const QLabel *l : root->findChildren<QLabel *>()) {
        if (l == dot || !l->isVisibleTo(root) || l->text().isEmpty())
            continue;
        const QRect r(l->mapTo(root, l->contentsRect().topLeft()), l->contentsRect().size());
        if (r.left() >= at.left() || r.bottom() < at.top() || r.top() > at.bottom())
            continue;
        textEnd = std::max(textEnd, r.left() + QFontMetrics(l->font()).horizontalAdvance(l->text()));
    }
    if (textEnd < 0)
        return {-1, 0};
    return {at.left() - textEnd, QFontMetrics(dot->font()).horizontalAdvance(QLatin1Char(' '))};
}

bool syncTimesAnyContains(const QStringList &texts, const QString &needle)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(needle); });
}
} // namespace

class SyncTimesTest : public QObject {
    Q_OBJECT
private slots:
    // Dec 28, 2026, 15:00 in Tokyo (no summer time), whatever the machine runs in.
    void initTestCase()
    {
        testsupport::pinUserTimeZoneAndLocale("Asia/Tokyo", QStringLiteral("en_US"));
        setDisplayClockForTesting([] { return QDateTime(QDate(2026, 12, 28), QTime(6, 0), QTimeZone::utc()); });
    }
    void cleanupTestCase() { setDisplayClockForTesting({}); }

    void everyScreenReadsOneWay_data()
    {
        QTest::addColumn<QString>("synced");
        QTest::addColumn<QString>("when");
        QTest::newRow("an instant today") << "2026-12-27T22:30:00Z" << "today at 7:30\u202fAM";
        QTest::newRow("a wall time yesterday") << "2026-12-27 06:00" << "yesterday at 6:00\u202fAM";
        QTest::newRow("an instant with a fraction this year") << "2026-03-05T00:15:00.250Z" << "Mar 5 at 9:15\u202fAM";
        QTest::newRow("a day of an earlier year") << "2025-12-28" << "Dec 28, 2025";
    }
    void everyScreenReadsOneWay()
    {
        QFETCH(QString, synced);
        QFETCH(QString, when);

        // The app page's header, as the stand-in's page with the time of this row.
        ShownAppPage shown({QStringLiteral("habit tracker")});
        AppDetail detail = *shown.page->model().detail();
        detail.trackedApp.syncedAt = synced;
        shown.page->model().setDetail(detail);
        QTRY_VERIFY2(syncTimesLabelTexts(shown.page.get()).contains(QStringLiteral("\u00B7 updated ") + when),
                     qPrintable(syncTimesLabelTexts(shown.page.get()).join(QStringLiteral(" | "))));
        QM_VERIFY_LAYOUT(shown.page.get());
        // The dot stands one blank after the fact before it, as it does one blank before "updated".
        const auto [headerGap, headerBlank] = syncTimesGapBefore(shown.page.get(), QStringLiteral("\u00B7 updated "));
        QVERIFY2(headerGap >= 0 && std::abs(headerGap - headerBlank) <= 1, qPrintable(QStringLiteral("%1 px before the dot, a blank is %2").arg(headerGap).arg(headerBlank)));

        // The Performance header of an App Store app and of a Google Play app.
        for (const bool play : {false, true}) {
            PerformancePanel panel;
            AppDetail d;
            if (play) {
                d.trackedApp.platform = StorePlatform::android;
                PlayConsolePanel p;
                p.available = p.connected = p.owned = true;
                p.lastSyncedAt = synced;
                PlaySummary summary;
                summary.from = QStringLiteral("2026-11-28");
                summary.through = QStringLiteral("2026-12-27");
                p.summary = summary;
                QList<PlayDay> days;
                for (int i = 0; i < 30; ++i) {
                    PlayDay day;
                    day.date = QDate(2026, 11, 28).addDays(i).toString(Qt::ISODate);
                    day.installs = 40 + i % 7;
                    day.visitors = 250 + i % 13;
                    days << day;
                }
                p.series = days;
                d.playConsole = p;
            } else {
                d.trackedApp.platform = StorePlatform::ios;
                AppStorePanel a;
                a.connected = true;
                a.owned = true;
                a.lastSyncedAt = synced;
                d.appStore = a;
            }
            panel.setDetail(d, {});
            panel.resize(1000, 800);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            QVERIFY2(syncTimesLabelTexts(&panel).contains(QStringLiteral("· synced ") + when), qPrintable(syncTimesLabelTexts(&panel).join(QStringLiteral(" | "))));
            QM_VERIFY_LAYOUT(&panel);
            const auto [gap, blank] = syncTimesGapBefore(&panel, QStringLiteral("· synced "));
            QVERIFY2(gap >= 0 && std::abs(gap - blank) <= 1, qPrintable(QStringLiteral("%1 px before the dot, a blank is %2").arg(gap).arg(blank)));
        }

        // The Metadata tab's listing line.
        {
            MetadataTab tab;
            AppDetail d;
            d.trackedApp.platform = StorePlatform::ios;
            d.trackedApp.country = QStringLiteral("us");
            MarketListing us;
            us.country = QStringLiteral("us");
            us.version = QStringLiteral("2.4");
            us.syncedAt = synced;
            d.marketListings = {us};
            tab.setDetail(d);
            tab.resize(1000, 800);
            tab.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tab));
            QVERIFY2(syncTimesAnyContains(syncTimesLabelTexts(&tab), QStringLiteral(" · synced ") + when), qPrintable(syncTimesLabelTexts(&tab).join(QStringLiteral(" | "))));
            QM_VERIFY_LAYOUT(&tab);
        }

        // The Dashboard's row, as its delegate paints it.
        {
            DashboardAppsModel model;
            DashboardApp app;
            app.id = 1;
            app.name = QStringLiteral("Habit Forge");
            app.country = QStringLiteral("us");
            app.keywordsCount = 12;
            app.syncedAt = synced;
            model.setApps({app});
            DashboardAppsView view;
            view.setModel(&model);
            view.setItemDelegate(new DashboardRowDelegate(&view));
            view.resize(1000, DashboardRowDelegate::rowHeight);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            const QStringList drawn = testsupport::drawnTexts(view.viewport());
            QVERIFY2(drawn.join(QString()).contains(QStringLiteral("\u00B7 ") + when), qPrintable(drawn.join(QStringLiteral(" | "))));
        }
    }
};

QTEST_MAIN(SyncTimesTest)
#include "tst_sync_times.moc"
