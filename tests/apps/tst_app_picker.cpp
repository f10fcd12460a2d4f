// The app picker sheet: the store filter, the saved copy when offline, one pick at a time, an
// error text keeping the sheet open, success closing it.
#include "apps/AppPickerSheet.h"
#include "apps/AppsTestKit.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/BusyIndicator.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace {

// Stands in for the work a pick starts. A QCoro task runs at once up to its first co_await, so the
// counter has gone up before the caller gets the task back. The answer is copied into the
// coroutine, while the counter is a pointer and must outlive it. An empty answer means success, a
// text means failure.
QCoro::Task<std::optional<QString>> answerLater(std::optional<QString> answer, int *calls, int delayMs = 30)
{
    ++*calls;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delayMs);
    // Needs a running event loop to resume. The timer lives in the coroutine frame, so it survives
    // the wait.
    co_await timer;
    co_return answer;
}

TrackedAppListItem appPickerItem(qint64 id, std::optional<StorePlatform> platform, qint64 keywords = 1)
{
    TrackedAppListItem a;
    a.id = id;
    a.name = QStringLiteral("App %1").arg(id);
    a.country = QStringLiteral("de");
    a.platform = platform;
    a.keywordsCount = keywords;
    return a;
}

} // namespace

class TestAppPicker : public QObject {
    Q_OBJECT
private slots:
    // Qt builds its default settings and data paths from these two names, so they are set before
    // the first test can touch stored state.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_app_picker"));
    }

    void storeFilterAndTexts()
    {
        // An app without a platform counts as an iOS one: the Android filter keeps only app 2, the
        // iOS filter keeps 1 and 3, and no filter keeps all three.
        const QList<TrackedAppListItem> apps{appPickerItem(1, std::nullopt), appPickerItem(2, StorePlatform::android), appPickerItem(3, StorePlatform::ios)};
        QCOMPARE(appsOfStore(apps, StorePlatform::android).size(), 1);
        QCOMPARE(appsOfStore(apps, StorePlatform::ios).size(), 2);
        QCOMPARE(appsOfStore(apps, std::nullopt).size(), 3);
        QCOMPARE(pickerDetailText(appPickerItem(1, {}, 1)), QStringLiteral("🇩🇪 DE · 1 keyword"));
        QCOMPARE(pickerDetailText(appPickerItem(1, {}, 1024)), QStringLiteral("🇩🇪 DE · 1,024 keywords"));
        QCOMPARE(pickerDetailText(appPickerItem(1, {}, 0)), QStringLiteral("🇩🇪 DE · 0 keywords"));
        QCOMPARE(pickerEmptyText(std::nullopt), QStringLiteral("No tracked apps yet."));
        QCOMPARE(pickerEmptyText(StorePlatform::android), QStringLiteral("No tracked Google Play apps yet."));
    }

    void offlineShowsTheSavedCopy()
    {
        AppsEnv env;
        saveCachedResponse(QList<TrackedAppListItem>{appPickerItem(1, std::nullopt), appPickerItem(2, StorePlatform::android)}, QLatin1String(appsIndexCacheKey));
        // The write has to be finished before the load below looks for the saved copy.
        waitForCacheWritesForTesting();
        // With the server gone, the row found below can only come from the cache.
        env.server.stop();
        auto *sheet = new AppPickerSheet(QStringLiteral("Add keywords to…"), QStringLiteral("Pick an app."), {}, StorePlatform::ios,
                                         [](TrackedAppListItem) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, &env.client);
        testsupport::run(sheet->load());
        QVERIFY(!sheet->isLoading());
        // Two apps were saved, but the iOS filter also applies to the saved copy and drops app 2.
        QCOMPARE(sheet->model()->rowCount(), 1);
        QVERIFY(!sheet->errorMessage());
        // The sheet has no parent here, and it was given a pointer to the client inside env, so it
        // goes before env does.
        delete sheet;
    }

    void picksOneAtATime()
    {
        AppsEnv env;
        const qint64 a = env.trackOnServer(QStringLiteral("1500007919"));
        const qint64 b = env.trackOnServer(QStringLiteral("1500015838"));
        const qint64 c = env.trackOnServer(QStringLiteral("1500031676"));
        int calls = 0;
        std::optional<QString> answer = QStringLiteral("That app has too many keywords.");
        int delayMs = 1500;  // the first pick stays busy long enough to be looked at
        // The QPointer turns null when the sheet is deleted, which the last check relies on. The
        // lambda captures by reference, so changing answer or delayMs between picks steers the
        // next pick, while a running one keeps its own copies.
        QPointer<AppPickerSheet> sheet = new AppPickerSheet(
            QStringLiteral("Add keywords to…"), QStringLiteral("Pick an app."), {c}, std::nullopt,
            [&](TrackedAppListItem) { return answerLater(answer, &calls, delayMs); }, &env.client);
        sheet->show();  // loads once shown
        // While loading: a spinner, not a "Loading…" text.
        if (sheet->isLoading()) {
            auto *spinner = sheet->findChild<BusyIndicator *>();
            QVERIFY(spinner && spinner->isVisible() && spinner->isSpinning());
        }
        for (QLabel *label : sheet->findChildren<QLabel *>())
            QVERIFY(!label->text().startsWith(QStringLiteral("Loading")));
        QTRY_VERIFY(!sheet->isLoading());
        QM_VERIFY_LAYOUT(sheet.data());
        QCOMPARE(sheet->model()->rowCount(), 3);
        QVERIFY(!sheet->model()->isPickable(2));  // "This app"
        sheet->pick(2);
        // Row 2 is app c, whose id was passed in as the one not to offer, so the pick is dropped
        // before the callback is called.
        QCOMPARE(calls, 0);
        sheet->pick(0);
        sheet->pick(1);  // refused while the first runs
        // The counter rises synchronously inside the pick, so no event loop turn is needed here;
        // an accepted second pick would have made it 2.
        QCOMPARE(calls, 1);
        QCOMPARE(sheet->model()->busyId(), std::optional<qint64>(a));
        // The busy row turns a small spinner (not a "…" text) on the shared spinner clock.
        QVERIFY(kit::SpinnerClock::shared().isRunning());
        QM_VERIFY_LAYOUT(sheet.data());
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("app-picker-busy")));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->errorMessage().has_value(), 5000);
        QVERIFY(!kit::SpinnerClock::shared().isRunning());  // the spinner left the clock with the pick
        QM_VERIFY_LAYOUT(sheet.data());
        delayMs = 30;
        QVERIFY(!sheet->model()->busyId());
        // An empty answer makes the next pick succeed.
        answer.reset();
        sheet->pick(1);
        // Checked before the event loop runs again, so the 30 ms answer cannot have arrived yet.
        QVERIFY(!sheet->errorMessage());  // a new pick clears the text
        QCOMPARE(sheet->model()->busyId(), std::optional<qint64>(b));
        QTRY_VERIFY(sheet.isNull());  // success closes the sheet
    }
};

QTEST_MAIN(TestAppPicker)
#include "tst_app_picker.moc"
