// The ranking apps list against the in-process stand-in server: paging, merging, errors, offline.
#include "core/Api.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/Keychain.h"
#include "support/TestSupport.h"
#include "ui/IconImageCache.h"
#include "ui/RankingAppsList.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ControlStyle.h"
#include "ui/Theme.h"
#include "service/APIError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

#include <mutex>

namespace {

struct RankingAppsListEnv {
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    // Signs the client in without going through a login: a user is created directly in the
    // server's state and a token issued for it goes into the keychain. A client given another,
    // empty keychain counts as signed out against the same server.
    RankingAppsListEnv()
    {
        auto &api = server.server().api();
        // Held to the end of the constructor, so creating the user and issuing its token happen as
        // one step on the server's state.
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        keychain.write(api.issueToken(user), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
    }
};

// Takes the query as "key=value" items joined by "&" and turns it into the map the client wants.
// Nothing is percent-decoded, so values are written plainly ("photo editor"), and each item needs
// an "=", since the part after it is read without a check.
QJsonObject fetchPage(RankingAppsListEnv &env, const QString &query)
{
    // The server's own answer, read straight from the wire, to compare the list with.
    const QByteArray bytes = testsupport::run(env.client.request(QStringLiteral("keywords/competitors"), HTTPMethod::get,
        [&] {
            QueryMap q;
            for (const QString &item : query.split(u'&')) {
                const auto kv = item.split(u'=');
                q.insert(kv[0], kv[1]);
            }
            return q;
        }()));
    // An answer that isn't JSON gives an empty object here, so it shows up in the caller's checks
    // on the keys.
    return QJsonDocument::fromJson(bytes).object();
}

// Sets just the store id and the name; a test that needs an App Store id, or no id at all, fills
// in a CompetitorApp itself.
CompetitorApp app(const QString &storeId, const QString &name)
{
    CompetitorApp a;
    a.storeId = storeId;
    a.name = name;
    return a;
}

} // namespace

// Each test that talks to the server builds its own environment, so a test may stop the server or
// page to the end without touching the next one. Merging, decoding and the delete button are
// tested without a server.
class RankingAppsListTest : public QObject {
    Q_OBJECT
private slots:
    // The wire format of the stand-in server: 30 per page, has_more, snake_case keys.
    void serverPages()
    {
        RankingAppsListEnv env;
        const QJsonObject first = fetchPage(env, QStringLiteral("term=photo editor&country=us&platform=ios&offset=0"));
        const QJsonArray apps = first.value(QStringLiteral("competitors")).toArray();
        QVERIFY(first.contains(QStringLiteral("has_more")));
        // The check for an empty array must come before first() below, which needs at least one
        // element.
        QVERIFY(apps.size() <= 30 && !apps.isEmpty());
        const QJsonObject a = apps.first().toObject();
        // The key doubles as the failure message, so a failing run names the key that is absent.
        for (const char *key : {"itunes_id", "name", "seller_name", "icon_url", "store_id", "platform"})
            QVERIFY2(a.contains(QLatin1String(key)), key);
        // Deterministic: the same question gets the same answer.
        QCOMPARE(fetchPage(env, QStringLiteral("term=photo editor&country=us&platform=ios&offset=0")), first);
        // The same term on the other store: Android rows carry installs and go without itunes_id,
        // so code reading a row can't count on that id.
        const QJsonObject android = fetchPage(env, QStringLiteral("term=photo editor&country=us&platform=android&offset=0"));
        const QJsonObject g = android.value(QStringLiteral("competitors")).toArray().first().toObject();
        QVERIFY(g.contains(QStringLiteral("installs")));
        QVERIFY(!g.contains(QStringLiteral("itunes_id")));
        QCOMPARE(g.value(QStringLiteral("platform")).toString(), QStringLiteral("android"));
    }

    // Opened without apps: offset 0 at once, then "Load more" walks the pages until has_more is false.
    void pagesThroughTheRanking()
    {
        RankingAppsListEnv env;
        RankingAppsList list(QStringLiteral("budget"), QStringLiteral("us"), StorePlatform::ios, {}, &env.client);
        list.resize(600, 500);
        RankingAppsListModel *m = list.model();
        // True before any request has gone out, as nothing has yet said that the ranking ends.
        QVERIFY(m->hasMore());
        list.show();
        // Checked with no turn of the event loop after show(), so the load has to begin within
        // show() itself.
        QVERIFY(m->isLoading());
        QVERIFY(list.showsSpinner());
        QTRY_VERIFY(!m->isLoading());
        QVERIFY(m->loadedLive());
        QVERIFY(!m->errorMessage());
        const int firstPage = int(m->apps().size());
        QCOMPARE(m->offset(), firstPage);
        QCOMPARE(list.rowsView()->model()->rowCount(), firstPage);
        int pages = 1;
        while (m->hasMore()) {
            QVERIFY(list.loadMoreButton()->isVisibleTo(&list));
            // Reached only when there is a second page, in which case the first must have been a
            // full one.
            QCOMPARE(firstPage, 30);
            const int before = m->offset();
            list.loadMoreButton()->click();
            QTRY_VERIFY(!m->isLoading());
            // Each page has to move the offset on; otherwise the next click would ask for the same
            // page again.
            QVERIFY(m->offset() > before);
            ++pages;
            // Bounds the loop should has_more stay true: nine pages pass, the tenth fails the
            // test.
            QVERIFY(pages < 10);
        }
        QVERIFY(!list.loadMoreButton()->isVisibleTo(&list));
        QCOMPARE(list.rowsView()->model()->rowCount(), int(m->apps().size()));
        QCOMPARE(m->offset(), int(m->apps().size()));  // the catalogue ranking has no repeats
        // Every app listed once.
        QSet<QString> ids;
        // Gathering the ids in a set drops repeats, so equal sizes mean that no id occurs twice.
        for (const auto &a : m->apps())
            ids.insert(a.id());
        QCOMPARE(ids.size(), m->apps().size());
    }

    // Apps handed in are shown without a request; "Load more" fetches offset 0 and replaces them.
    void handedInAppsAreReplacedByTheFirstPage()
    {
        RankingAppsListEnv env;
        QList<CompetitorApp> cached;
        for (int i = 0; i < 10; ++i)
            cached << app(QStringLiteral("cached.%1").arg(i), QStringLiteral("Cached %1").arg(i));
        RankingAppsList list(QStringLiteral("timer"), QStringLiteral("de"), StorePlatform::android, cached, &env.client);
        list.show();
        RankingAppsListModel *m = list.model();
        QCOMPARE(m->apps().size(), 10);
        // show() has already run here, so this tells that handed-in apps keep the list from
        // loading by itself.
        QVERIFY(!m->isLoading());
        QVERIFY(list.loadMoreButton()->isVisibleTo(&list));
        list.loadMoreButton()->click();
        QVERIFY(m->isLoading());
        QTRY_VERIFY(!m->isLoading());
        QVERIFY(m->loadedLive());
        QVERIFY(!m->apps().isEmpty());
        // The "cached." prefix marks the rows handed in; finding none proves that the page
        // replaced them and wasn't appended.
        for (const auto &a : m->apps())
            QVERIFY(!a.storeId->startsWith(QLatin1String("cached.")));
        // The offset counts fetched rows only. With a page of 30 it is 30, not 40, although ten
        // rows were listed before.
        QCOMPARE(m->offset(), int(m->apps().size()));
    }

    // Merging of later pages: apps already listed are skipped, the offset grows by the page.
    void mergeRules()
    {
        const QList<CompetitorApp> current{app(QStringLiteral("a"), QStringLiteral("A")), app(QStringLiteral("b"), QStringLiteral("B"))};
        CompetitorApp byItunes;
        byItunes.itunesId = 42;
        CompetitorApp noKey;
        noKey.name = QStringLiteral("No ids");
        // Page rows are compared with the rows already listed, not with each other: "b" is dropped
        // because the current list has it, while both "c" rows stay. Rows without any id can't be
        // matched, so both of them stay as well. Two current rows and five of the six page rows
        // make seven.
        const QList<CompetitorApp> page{app(QStringLiteral("b"), QStringLiteral("B again")), app(QStringLiteral("c"), QStringLiteral("C")),
                                        app(QStringLiteral("c"), QStringLiteral("C twice")), byItunes, noKey, noKey};
        const auto merged = RankingAppsListModel::merged(current, page, false);
        QStringList names;
        // The row with only an App Store id has no name and appears as "42" in the comparison.
        for (const auto &a : merged)
            names << a.name.value_or(QString::number(a.itunesId.value_or(-1)));
        QCOMPARE(names, (QStringList{"A", "B", "C", "C twice", "42", "No ids", "No ids"}));
        // A later page repeating an app already listed by its App Store id.
        QList<CompetitorApp> withItunes = merged;
        const auto again = RankingAppsListModel::merged(withItunes, {byItunes}, false);
        QCOMPARE(again.size(), merged.size());
        // With the last argument true the current rows are discarded and the page comes back
        // whole, its repeats included.
        QCOMPARE(RankingAppsListModel::merged(current, page, true), page);
    }

    // A failing request keeps the rows, shows the error text and "Retry" with the same offset.
    void failureAndRetry()
    {
        RankingAppsListEnv env;
        RankingAppsList list(QStringLiteral("notes"), QStringLiteral("us"), StorePlatform::mac, {}, &env.client);
        list.show();
        RankingAppsListModel *m = list.model();
        // The first page must have arrived before the server stops, or there would be no rows and
        // no offset to compare with after the failure.
        QTRY_VERIFY(m->loadedLive() && !m->isLoading());
        const int rows = int(m->apps().size());
        const int offset = m->offset();
        QVERIFY(m->hasMore() || rows > 0);
        env.server.stop();
        m->loadMore();
        QTRY_VERIFY(!m->isLoading());
        QVERIFY(m->errorMessage().has_value());
        QVERIFY(!m->errorMessage()->isEmpty());
        QCOMPARE(int(m->apps().size()), rows);
        QCOMPARE(m->offset(), offset);
        // isHidden() reads the widget's own hidden flag, so these checks tell which of the two
        // rows, error or "Load more", the list has switched on, whatever is on screen.
        QVERIFY(!list.errorLabel()->parentWidget()->isHidden());
        QCOMPARE(list.errorLabel()->text(), *m->errorMessage());
        // Error text can come from the server, so it must appear literally, with any markup in it
        // left uninterpreted.
        QCOMPARE(list.errorLabel()->textFormat(), Qt::PlainText);
        QVERIFY(list.loadMoreButton()->parentWidget()->isHidden());
        QVERIFY(!list.retryButton()->isHidden());
    }

    // An answer that doesn't decode is a decoding failure; a signed-out request shows its text too.
    void decodingAndUnauthorized()
    {
        RankingAppsListEnv env;
        InMemoryKeychain empty;
        APIClient signedOut(env.server.siteAddress(), &empty);
        RankingAppsListModel model(QStringLiteral("notes"), QStringLiteral("us"), StorePlatform::ios, {}, &signedOut);
        // Runs the load to its end with no widget involved, so the model's state can be read on
        // the next line.
        testsupport::run(model.load());
        QVERIFY(model.errorMessage().has_value());
        QVERIFY(!model.loadedLive());
        // A failed first load must not look like the end of the ranking, or nothing could be
        // loaded afterwards.
        QVERIFY(model.hasMore());

        // This client is signed in, so the request gets as far as the server's check of the term,
        // and the model passes on the server's message word for word.
        RankingAppsListModel bad(QString(), QStringLiteral("us"), StorePlatform::ios, {}, &env.client);
        testsupport::run(bad.load());
        QCOMPARE(bad.errorMessage(), std::optional<QString>(QStringLiteral("The term field is required.")));
    }

    // No second request while one runs.
    void noOverlappingLoads()
    {
        RankingAppsListEnv env;
        RankingAppsListModel m(QStringLiteral("radio"), QStringLiteral("us"), StorePlatform::ios, {}, &env.client);
        QSignalSpy spy(&m, &RankingAppsListModel::appsChanged);
        // The event loop doesn't turn between the three calls, so the second and third arrive
        // while the first is still running and have to be ignored.
        m.loadMore();
        m.loadMore();
        m.loadMore();
        QTRY_VERIFY(!m.isLoading());
        // Gives a late second signal the chance to arrive before the count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m.offset(), int(m.apps().size()));
    }

    // The decoding rules for a page: has_more may be absent and then stays unset, platform names
    // match in any case used here ("Android"), but competitors is required and a value of the
    // wrong type in one row fails the whole page. The display texts round and shorten: 4.26
    // becomes "4.3", 1200000 becomes "1.2M+ installs", and row 0 is "#1". An app with neither
    // ratings nor installs has an empty second line.
    void pageDecoding()
    {
        const auto page = APIClient::decode<RankingAppsListModel::CompetitorsPage>(
            R"({"competitors":[{"itunes_id":12,"name":"A","rating":4.26,"rating_count":1234,"platform":"IOS"},{"store_id":"com.x","platform":"Android","installs":1200000}]})");
        QCOMPARE(page.competitors.size(), 2);
        QVERIFY(!page.hasMore.has_value());
        QCOMPARE(page.competitors[1].platform, std::optional<StorePlatform>(StorePlatform::android));
        QCOMPARE(RankingAppsItemModel::ratingText(page.competitors[0]), QStringLiteral("4.3"));
        QCOMPARE(RankingAppsItemModel::secondLine(page.competitors[0], StorePlatform::ios), QStringLiteral("1,234 ratings"));
        QCOMPARE(RankingAppsItemModel::secondLine(page.competitors[1], StorePlatform::ios), QStringLiteral("1.2M+ installs"));
        CompetitorApp plain;
        QCOMPARE(RankingAppsItemModel::secondLine(plain, StorePlatform::ios), QString());
        QCOMPARE(RankingAppsItemModel::positionText(0), QStringLiteral("#1"));
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<RankingAppsListModel::CompetitorsPage>(R"({"has_more":true})"));
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<RankingAppsListModel::CompetitorsPage>(R"({"competitors":[{"name":5}]})"));
    }

    // An empty first page shows "No apps found"; an empty later page leaves the rows.
    void emptyPages()
    {
        RankingAppsListEnv env;
        RankingAppsList empty(QStringLiteral("!!!"), QStringLiteral("us"), StorePlatform::ios, {}, &env.client);
        // Before the list is shown nothing has been asked, so having no rows doesn't yet count as
        // an empty result.
        QVERIFY(!empty.showsEmptyState());
        empty.show();
        QTRY_VERIFY(!empty.model()->isLoading());
        // A failed request would leave the rows empty too, so the error is ruled out first, with
        // its text as the failure message.
        QVERIFY2(!empty.model()->errorMessage(), qPrintable(empty.model()->errorMessage().value_or(QString())));
        QVERIFY(empty.model()->loadedLive());
        QVERIFY(empty.model()->apps().isEmpty());
        QVERIFY(empty.showsEmptyState());
        QVERIFY(empty.loadMoreButton()->parentWidget()->isHidden());

        RankingAppsList list(QStringLiteral("budget"), QStringLiteral("us"), StorePlatform::ios, {}, &env.client);
        RankingAppsListModel *m = list.model();
        list.show();
        QTRY_VERIFY(m->loadedLive() && !m->isLoading());
        while (m->hasMore()) {
            m->loadMore();
            QTRY_VERIFY(!m->isLoading());
        }
        const int rows = int(m->apps().size());
        const int offset = m->offset();
        // Called once more past the end of the ranking: rows and offset must stay as they were,
        // and the empty state must not appear over the rows.
        m->loadMore();
        QTRY_VERIFY(!m->isLoading());
        QCOMPARE(int(m->apps().size()), rows);
        QCOMPARE(m->offset(), offset);
        QVERIFY(!list.showsEmptyState());
        QVERIFY(list.loadMoreButton()->parentWidget()->isHidden());
    }

    void deleteButtonHover()
    {
        DeleteButton button(QStringLiteral("Remove keyword"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Remove keyword"));
        QCOMPARE(button.toolTip(), QStringLiteral("Remove keyword"));
        // A 12-point glyph in at least the kit's minimum target.
        QCOMPARE(button.sizeHint(), QSize(kit::kMinimumTarget, kit::kMinimumTarget));
        QCOMPARE(button.currentColor(), Theme::textSecondary());
        // Enter and leave are sent by hand, so the result doesn't depend on where the real pointer
        // is, and the button needn't be shown.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(button.currentColor(), Theme::negativeRed());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(button.currentColor(), Theme::textSecondary());
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        button.click();
        QCOMPARE(clicked.count(), 1);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated .moc has to be included after
// it.
QTEST_MAIN(RankingAppsListTest)
#include "tst_rankingappslist.moc"
