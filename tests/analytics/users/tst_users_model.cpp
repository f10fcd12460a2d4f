// The installs list against the in-process stand-in: the first page and paging, searching by install id prefix and user id after a pause in typing, what typing does not
// send, coming back from an install, failures for the shown and for a new term, and stale pages.
#include "analytics/users/AnalyticsUsersModel.h"

#include "UsersTestEnv.h"

#include <QSet>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
struct ModelEnv : UsersEnv {
    qint64 inbox = appWithBigIds(true);
    std::unique_ptr<AnalyticsAppStore> appStore = store(inbox);
    AnalyticsUsersModel model{*appStore, std::chrono::milliseconds(40)};

    int requests() const { return counting->count(QStringLiteral("installs")); }
    bool loaded() { return waitUntil([&] { return !model.isLoading() && !model.isLoadingMore() && !model.isWaitingToSearch(); }); }
    void failNext(int status, const QString &message = QStringLiteral("The installs could not be read."))
    {
        force(QStringLiteral("GET"), apiPath(inbox, QStringLiteral("installs")), standin::Reply::error(status, message));
    }
    static QSet<qint64> ids(const QList<AnalyticsInstallRow> &rows)
    {
        QSet<qint64> out;
        for (const auto &r : rows)
            out.insert(r.id);
        return out;
    }
};
} // namespace

class TestUsersModel : public QObject {
    Q_OBJECT
private slots:
    void listsPagesWithoutRepeats()
    {
        ModelEnv env;
        env.model.appear(std::nullopt);
        QVERIFY(env.loaded());
        QVERIFY(env.model.rows());
        const QList<AnalyticsInstallRow> first = *env.model.rows();
        QCOMPARE(first.size(), 40);
        QCOMPARE(env.model.listTitle(), QStringLiteral("Recently seen"));
        QVERIFY(env.model.nextBefore());
        QVERIFY(first.first().id > (qint64(1) << 53));  // ids exact end to end
        QVERIFY(first.first().lastSeenAt >= first.last().lastSeenAt);
        QVERIFY(!env.counting->queries.last().contains(QStringLiteral("q")));

        // The next page starts after the last row of this one.
        testsupport::run(env.model.loadMore());
        QCOMPARE(env.model.rows()->size(), 80);
        QCOMPARE(env.ModelEnv::ids(*env.model.rows()).size(), 80);
        QCOMPARE(env.model.rows()->mid(0, 40), first);
        QCOMPARE(env.counting->queries.last().value(QStringLiteral("before")).isEmpty(), false);

        // Coming back from an install keeps everything; from any other page loads again.
        const int before = env.requests();
        env.model.appear(AnalyticsPage::user(first.first().id));
        QCOMPARE(env.requests(), before);
        QCOMPARE(env.model.rows()->size(), 80);
        env.model.appear(AnalyticsPage::plain(AnalyticsPage::Kind::live));
        QVERIFY(env.loaded());
        QCOMPARE(env.requests(), before + 1);
        QCOMPARE(env.model.rows()->size(), 40);
    }

    void searchesAfterAPauseInTyping()
    {
        ModelEnv env;
        env.model.appear(std::nullopt);
        QVERIFY(env.loaded());
        const int shown = env.requests();
        // Typing and deleting back within the pause sends nothing; spaces around the term neither.
        env.model.updateTyped(QStringLiteral("abc"));
        env.model.updateTyped(QString());
        QVERIFY(!env.model.isWaitingToSearch());
        env.model.updateTyped(QStringLiteral("   "));
        QVERIFY(!env.model.isWaitingToSearch());  // no search is due: nothing can be sent later
        QVERIFY(env.waitForQuietNetwork());
        QCOMPARE(env.requests(), shown);
        QCOMPARE(env.model.typed(), QStringLiteral("   "));

        // A user id, found exactly.
        testsupport::run(env.model.loadMore());
        QString userIdTerm;
        for (const auto &r : *env.model.rows())
            if (r.externalUserIdPresent) {
                userIdTerm = QStringLiteral("user-%1").arg((r.id - ((qint64(1) << 53) + 1)) % 100000);
                break;
            }
        QVERIFY(!userIdTerm.isEmpty());
        env.model.updateTyped(QStringLiteral("  ") + userIdTerm + QStringLiteral("\n"));
        QVERIFY(env.model.isWaitingToSearch());
        QVERIFY(env.loaded());
        QCOMPARE(env.model.searched(), userIdTerm);
        QCOMPARE(env.counting->queries.last().value(QStringLiteral("q")), userIdTerm);
        QCOMPARE(env.model.listTitle(), QStringLiteral("Found"));
        QVERIFY(!env.model.rows()->isEmpty());
        for (const auto &r : *env.model.rows())
            QVERIFY(r.externalUserIdPresent);

        // A short term is sent as it is; the answer decides.
        env.model.updateTyped(QStringLiteral("ab"));
        QVERIFY(env.loaded());
        QCOMPARE(env.counting->queries.last().value(QStringLiteral("q")), QStringLiteral("ab"));
        QVERIFY(env.model.rows()->isEmpty());
        QCOMPARE(env.model.emptyText(), QStringLiteral("No install has that id or user id. An install id needs at least 6 characters."));
        QVERIFY(!env.model.nextBefore());
    }

    void findsAnInstallByItsIdPrefix()
    {
        ModelEnv env;
        env.model.appear(std::nullopt);
        QVERIFY(env.loaded());
        const QString prefix = env.model.rows()->at(5).installIdShort.left(6);
        env.model.updateTyped(prefix.toUpper());
        QVERIFY(env.loaded());
        bool found = false;
        for (const auto &r : *env.model.rows())
            found |= r.installIdShort.startsWith(prefix);
        QVERIFY(found);
    }

    void termsAreCutToTwoHundredCharacters()
    {
        ModelEnv env;
        // Flags are two code points each: the cut never splits one.
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        QString pasted;
        for (int i = 0; i < 250; ++i)
            pasted += flag;
        env.model.updateTyped(pasted);
        QCOMPARE(env.model.typed().size(), 200 * flag.size());
        QVERIFY(env.loaded());
        QCOMPARE(env.model.searched(), env.model.typed());
        QCOMPARE(AnalyticsUsersModel::termOf(QStringLiteral("  ") + QString(220, QLatin1Char('a'))), QString(200, QLatin1Char('a')));
    }

    void failures()
    {
        ModelEnv env;
        env.model.appear(std::nullopt);
        QVERIFY(env.loaded());
        const auto shown = *env.model.rows();
        const auto cursor = env.model.nextBefore();

        // A failed reload of the shown term keeps the rows and their cursor.
        env.failNext(500);
        testsupport::run(env.model.load());
        QCOMPARE(env.model.errorMessage(), std::optional<QString>(QStringLiteral("The installs could not be read.")));
        QCOMPARE(*env.model.rows(), shown);
        QCOMPARE(env.model.nextBefore(), cursor);

        // A failed next page keeps everything and can be asked again with the same cursor.
        env.failNext(500, QStringLiteral("Paging failed."));
        testsupport::run(env.model.loadMore());
        QCOMPARE(env.model.moreError(), std::optional<QString>(QStringLiteral("Paging failed.")));
        QCOMPARE(env.model.nextBefore(), cursor);
        testsupport::run(env.model.loadMore());
        QVERIFY(!env.model.moreError());
        QVERIFY(env.model.rows()->size() > shown.size());

        // A failed first page for a new term empties the list.
        env.failNext(500);
        env.model.updateTyped(QStringLiteral("zzzzzzzz"));
        QVERIFY(env.loaded());
        QVERIFY(!env.model.rows());
        QVERIFY(!env.model.nextBefore());
        QCOMPARE(env.model.searched(), QStringLiteral("zzzzzzzz"));

        // Analytics turned off: its own words, and the store knows.
        env.failNext(409, QStringLiteral("Analytics is off."));
        testsupport::run(env.model.load());
        QCOMPARE(env.model.errorMessage(), std::optional<QString>(QStringLiteral("Analytics is off for this app.")));
        QCOMPARE(env.appStore->availability().kind(), AnalyticsAvailability::Kind::off);
    }

    void aFirstPageDropsARunningNextPage()
    {
        ModelEnv env;
        env.model.appear(std::nullopt);
        QVERIFY(env.loaded());
        env.setSetting(QStringLiteral("analytics.delay_ms.installs"), QStringLiteral("300"));
        QCoro::Task<void> more = env.model.loadMore();
        QVERIFY(env.model.isLoadingMore());
        env.setSetting(QStringLiteral("analytics.delay_ms.installs"), QStringLiteral("0"));
        QCoro::Task<void> first = env.model.load();
        QVERIFY(!env.model.isLoadingMore());
        testsupport::run(std::move(first));
        testsupport::run(std::move(more));
        QCOMPARE(env.model.rows()->size(), 40);  // the older next page was dropped
        QVERIFY(!env.model.isLoadingMore());
    }

    void appendingKeepsTheNewRowsOwnRepeats()
    {
        auto row = [](qint64 id) {
            AnalyticsInstallRow r;
            r.id = id;
            return r;
        };
        const auto out = AnalyticsUsersModel::appendingUniqueRows({row(1), row(2)}, {row(2), row(3), row(3), row(1), row(4)});
        QList<qint64> ids;
        for (const auto &r : out)
            ids << r.id;
        QCOMPARE(ids, (QList<qint64>{1, 2, 3, 3, 4}));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestUsersModel)
#include "tst_users_model.moc"
