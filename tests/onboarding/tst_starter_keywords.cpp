// Starter keywords: which rows are offered and in what order, the own-name keyword, the track
// button's title, the table's ticks, sorting and width rule, and the panel's states against the
// stand-in's ranking keywords (with screenshots).
#include "keywords/research/PopularityTrendViews.h"
#include "onboarding/StarterKeywords.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/SignedInEnv.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/table/DataTableView.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {

// Builds a row with just the values that ordering depends on. No position means the app isn't
// ranked for the term; the capture time is fixed, so rows differ only in what a test passes.
ReverseKeywordRow row(qint64 id, const QString &term, std::optional<qint64> position, std::optional<int> popularity,
                      std::optional<QString> source = std::nullopt, std::optional<qint64> band = std::nullopt)
{
    ReverseKeywordRow r;
    r.keywordId = id;
    r.term = term;
    r.position = position;
    r.popularity = popularity;
    r.popularitySource = std::move(source);
    // Without a band the row has no demand at all, which is different from a low band: the Google
    // Play order below relies on the distinction.
    if (band)
        r.demand = DemandBand{*band, QString()};
    r.capturedAt = QStringLiteral("2026-03-05T10:00:00Z");
    return r;
}

// Reduces rows to their terms in the same order, so that one comparison checks both the content
// and the sequence.
QStringList terms(const QList<ReverseKeywordRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.term;
    return out;
}

} // namespace

class TestStarterKeywords : public QObject {
    Q_OBJECT

private slots:
    // Set once, before any view is built, and left on for the whole run.
    void initTestCase() { kit::setInstantMotionForTesting(true); }

    void offersTheTwentyWithTheHighestDemand()
    {
        QList<ReverseKeywordRow> rows;
        // Builds k0 to k34. k34 has popularity 34 and position 6, k0 has popularity 0 and position
        // 40, so 35 ranked rows compete for 20 places.
        for (int i = 0; i < 35; ++i)
            rows << row(i + 1, QStringLiteral("k%1").arg(i), 40 - i, i);  // popularity i, position 40 - i
        // Has the highest popularity of all, 99, but no position. Its absence from the result
        // therefore comes from the rule that only ranked terms are offered, not from the limit.
        rows << row(100, QStringLiteral("unranked"), std::nullopt, 99);
        const auto offered = starter::starterRows(rows, StorePlatform::ios);
        // Twenty rows in falling popularity run from 34 down to 15, hence k34 first and k15 last.
        QCOMPARE(offered.size(), 20);
        QCOMPARE(offered.first().term, QStringLiteral("k34"));
        QCOMPARE(offered.last().term, QStringLiteral("k15"));
        QVERIFY(!terms(offered).contains(QStringLiteral("unranked")));

        // Equal values: better position first, then the ranking's order.
        const auto ties = starter::starterRows({row(1, QStringLiteral("a"), 9, 30), row(2, QStringLiteral("b"), 3, 30),
                                                row(3, QStringLiteral("c"), 3, 30)},
                                               StorePlatform::ios);
        // All three have popularity 30. b and c share position 3 and keep the order they came in;
        // a, at position 9, goes last although it was first in the input.
        QCOMPARE(terms(ties), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
        // App Store: no popularity and "below_floor" sorts as 5.
        const auto floor = starter::starterRows({row(1, QStringLiteral("four"), 1, 4), row(2, QStringLiteral("floor"), 2, std::nullopt, QStringLiteral("below_floor")),
                                                 row(3, QStringLiteral("six"), 3, 6), row(4, QStringLiteral("none"), 4, std::nullopt)},
                                                StorePlatform::ios);
        // The sort values are 6, 5, 4 and none. Positions run the other way for the first three,
        // with "four" at 1 and "six" at 3, so sorting by position would fail here.
        QCOMPARE(terms(floor), (QStringList{QStringLiteral("six"), QStringLiteral("floor"), QStringLiteral("four"), QStringLiteral("none")}));
        // Google Play: a row without a band comes after every banded row, whatever its popularity.
        const auto play = starter::starterRows({row(1, QStringLiteral("popular"), 1, 90), row(2, QStringLiteral("band1"), 2, 10, std::nullopt, 1),
                                                row(3, QStringLiteral("band4"), 3, 10, std::nullopt, 4)},
                                               StorePlatform::android);
        // "popular" has both the best position and popularity 90, yet ends up last for want of a
        // band. The other two share popularity 10, so the higher band decides between them.
        QCOMPARE(terms(play), (QStringList{QStringLiteral("band4"), QStringLiteral("band1"), QStringLiteral("popular")}));
    }

    // The keyword is the lower-cased part of the name before a separator. A separator only counts
    // with a space beside it: "Acme: Photo Editor" is cut, while "Acme:Notes" and "Acme-Notes"
    // stay whole.
    void ownNameKeyword_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("en dash") << QStringLiteral("Acme Notes \u2013 Daily Journal") << QStringLiteral("acme notes");
        QTest::newRow("colon") << QStringLiteral("Acme: Photo Editor") << QStringLiteral("acme");
        QTest::newRow("hyphen inside a word") << QStringLiteral("Acme-Notes") << QStringLiteral("acme-notes");
        QTest::newRow("colon without space") << QStringLiteral("Acme:Notes") << QStringLiteral("acme:notes");
        QTest::newRow("bar") << QStringLiteral("Acme | Notes") << QStringLiteral("acme");
        // A name without any text gives an empty keyword, not one made of spaces.
        QTest::newRow("spaces only") << QStringLiteral("   ") << QString();
    }
    void ownNameKeyword()
    {
        QFETCH(QString, name);
        QFETCH(QString, keyword);
        QCOMPARE(starter::ownNameKeyword(name), keyword);
    }

    void titlesAndMore()
    {
        // Only exactly one keyword takes the singular, so zero reads as a plural.
        QCOMPARE(starter::trackButtonTitle(0), QStringLiteral("Track 0 keywords"));
        QCOMPARE(starter::trackButtonTitle(1), QStringLiteral("Track 1 keyword"));
        QCOMPARE(starter::trackButtonTitle(3), QStringLiteral("Track 3 keywords"));
        ReverseRanking r;
        // More rows may still come while a deeper lookup is pending and the total is under the
        // threshold: 10 of 50 qualifies, 50 of 50 no longer does even though the lookup is still
        // pending.
        r.deepenPending = true;
        r.total = 10;
        r.deepenThreshold = 50;
        QVERIFY(starter::moreMayAppear(r));
        r.total = 50;
        QVERIFY(!starter::moreMayAppear(r));  // the threshold is reached
    }

    // Return on the popularity cell and a screen reader's press open the trend as the sparkline's
    // click does; the next click on the row still ticks it (no click followed the opening).
    void trendOpensByKeyboardAndScreenReader()
    {
        StarterKeywordsTable table;
        QList<ReverseKeywordRow> rows{row(1, QStringLiteral("alpha"), 3, 50), row(3, QStringLiteral("gamma"), 2, 70)};
        // Only gamma gets a trend. Its popularity of 70 also sorts it above alpha's 50, so view
        // row 0 has a sparkline and row 1 has none; both halves of the test depend on this.
        rows[1].popularityTrend = QList<PopularityPoint>{{QStringLiteral("2026-02-16"), 60}, {QStringLiteral("2026-02-23"), 66},
                                                         {QStringLiteral("2026-03-02"), 70}};
        table.setRows(rows, StorePlatform::ios, QStringLiteral("us"));
        table.resize(1000, 300);
        table.show();
        table.activateWindow();
        // Key presses reach the view only when its window is active and the view has the focus, so
        // both are waited for before the first key.
        QVERIFY(QTest::qWaitForWindowActive(&table));
        QCOMPARE(table.model().sortedRows().first().term, QStringLiteral("gamma"));
        ReverseKeywordTableView *view = table.view();
        const QModelIndex trend = table.model().index(0, ReverseKeywordTableModel::popularityColumn);

        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        // Moves the current cell without touching the selection, so the Return key has a cell to
        // act on and nothing else has changed.
        view->selectionModel()->setCurrentIndex(trend, QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(table.trendSheet() && table.trendSheet()->isVisible());
        // The set holds the ids of unticked rows; empty means that every row is still ticked and
        // Return did not act as a click on the row.
        QVERIFY(table.unticked().isEmpty());
        table.trendSheet()->close();
        // The sheet goes away some time after close(), so the test waits until the table has let
        // go of it before it clicks the row.
        QTRY_VERIFY(!table.trendSheet());
        const QRect keyword = view->visualRect(table.model().index(0, ReverseKeywordTableModel::keywordColumn));
        // visualRect() answers in the viewport's coordinates, so the click has to be sent to the
        // viewport and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, keyword.center());
        // Row 0 is gamma, whose keyword id is 3. The set is keyed by that id, not by the row
        // number.
        QCOMPARE(table.unticked(), QSet<qint64>{3});

        // From here on the same cell is reached as assistive software does it: from the view to
        // its table interface, then to the cell and its actions.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QVERIFY(iface && iface->tableInterface());
        QAccessibleInterface *cell = iface->tableInterface()->cellAt(trend.row(), trend.column());
        QVERIFY(cell && cell->actionInterface());
        // Press has to be the first action listed, since value(0) gives an empty string when there
        // are none.
        QCOMPARE(cell->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
        cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(table.trendSheet() && table.trendSheet()->isVisible());
        table.trendSheet()->close();
        QTRY_VERIFY(!table.trendSheet());
        // A row without a trend offers no press on its popularity.
        QAccessibleInterface *flat = iface->tableInterface()->cellAt(1, ReverseKeywordTableModel::popularityColumn);
        QVERIFY(flat && !flat->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The second click ticks gamma again and empties the set. Had opening the trend through
        // the press action swallowed or added a toggle, the id 3 would still be there.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, keyword.center());
        QVERIFY(table.unticked().isEmpty());
    }

    void tableTicksSortsAndNarrows()
    {
        StarterKeywordsTable table;
        // alpha and beta share popularity 50, and beta has the better position. The table still
        // lists alpha first, so its ties go by name, unlike the offered rows, whose ties go by
        // position.
        QList<ReverseKeywordRow> rows{row(1, QStringLiteral("alpha"), 3, 50), row(2, QStringLiteral("beta"), 1, 50),
                                      row(3, QStringLiteral("gamma"), 2, 70)};
        rows[2].popularityTrend = QList<PopularityPoint>{{QStringLiteral("2026-02-16"), 60}, {QStringLiteral("2026-02-23"), 66},
                                                         {QStringLiteral("2026-03-02"), 70}};
        table.setRows(rows, StorePlatform::ios, QStringLiteral("us"));
        table.resize(1000, 300);
        table.show();
        QVERIFY(StarterKeywordsTable::allTicked(rows, table.unticked()));
        // The first value means that all rows are ticked, the second that the ticks are mixed. A
        // fresh table is all ticked, and unticking one row turns the pair around.
        QCOMPARE(table.model().headerCheck(), (HeaderCheck{true, false}));
        QM_VERIFY_LAYOUT(&table);
        // Popularity, highest first; equal values A to Z.
        QCOMPARE(terms(table.model().sortedRows()), (QStringList{QStringLiteral("gamma"), QStringLiteral("alpha"), QStringLiteral("beta")}));

        table.toggleRow(2);
        QCOMPARE(table.model().headerCheck(), (HeaderCheck{false, true}));
        table.toggleAll();  // mixed → all ticked
        QVERIFY(table.unticked().isEmpty());
        table.toggleAll();  // all → none
        // "None ticked" is judged against the rows: the set must contain every one of their ids.
        QVERIFY(StarterKeywordsTable::noneTicked(rows, table.unticked()));
        // Goes from none back to all, so the clicks below start from an empty set again.
        table.toggleAll();

        // A click anywhere on the row toggles it.
        const QRect cell = table.view()->visualRect(table.model().index(0, ReverseKeywordTableModel::keywordColumn));
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(table.unticked(), QSet<qint64>{3});
        // The popularity column is part of the line: a click beside the sparkline toggles too.
        const QRect popularity = table.view()->visualRect(table.model().index(0, ReverseKeywordTableModel::popularityColumn));
        // The sparkline fills only part of the popularity cell. Its own rectangle is needed to
        // tell a click on it from a click beside it.
        const QRect spark = table.view()->trendRect(0);
        QVERIFY(spark.isValid() && popularity.contains(spark.center()));
        // Aims four points inside the cell's left edge, away from the sparkline. It is the second
        // toggle of gamma, so the set is empty again.
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, QPoint(popularity.left() + 4, popularity.center().y()));
        QVERIFY(table.unticked().isEmpty());
        // The sparkline opens the keyword's popularity history and leaves the tick alone.
        QVERIFY(!table.trendSheet());
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, spark.center());
        // The set was empty before this click and must stay so: opening the history takes the
        // click for itself instead of also toggling the row.
        QVERIFY(table.unticked().isEmpty());
        QVERIFY(table.trendSheet());
        QVERIFY(table.trendSheet()->isVisible());
        table.trendSheet()->close();
        QTRY_VERIFY(!table.trendSheet());
        // After the sheet has closed, the very first click on the row must toggle it; the earlier
        // click on the sparkline may leave nothing behind that swallows this one.
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(table.unticked(), QSet<qint64>{3});

        // Rows arriving later come in ticked; unticked ones stay unticked.
        table.setRows(rows + QList<ReverseKeywordRow>{row(4, QStringLiteral("delta"), 5, 10)}, StorePlatform::ios, QStringLiteral("us"));
        QCOMPARE(table.unticked(), QSet<qint64>{3});
        QVERIFY(table.model().selection().contains(4));
        QM_VERIFY_LAYOUT(&table);

        // Header clicks: popularity (already sorted, descending) flips; position starts ascending.
        table.model().headerClicked(ReverseKeywordSortField::popularity);
        QVERIFY(table.model().sort().ascending);
        table.model().headerClicked(ReverseKeywordSortField::position);
        QCOMPARE(table.model().sortedRows().first().term, QStringLiteral("beta"));
        table.model().headerClicked(ReverseKeywordSortField::difficulty);
        QVERIFY(!table.model().sort().ascending);

        // 959 points is compact, 960 is not.
        table.resize(959, 300);
        QTRY_VERIFY(table.view()->isCompact());
        QM_VERIFY_LAYOUT(&table);
        table.resize(960, 300);
        QTRY_VERIFY(!table.view()->isCompact());
        // Every row is laid out: no scrolling of its own.
        QVERIFY(table.view()->height() >= 4 * 40);
    }

    void panelAgainstTheStandIn()
    {
        SignedInEnv env;
        const qint64 appId = env.addTrackedApp(QStringLiteral("1234567"));
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        const auto request = ReverseRankingRequest::trackedApp(appId, StoreAppRef{StorePlatform::ios, QStringLiteral("1234567")}, QStringLiteral("us"));
        QStringList tracked;
        QString trackedCountry;
        int research = 0;
        // The callbacks write to locals by reference. Those are declared before the panel and so
        // outlive it, which matters if a callback is called late.
        StarterKeywordsView panel(store, request, QStringLiteral("Acme Notes \u2013 Daily Journal"), StorePlatform::ios,
                                  [&](QStringList t, QString c) {
                                      tracked = t;
                                      trackedCountry = c;
                                  },
                                  [&] { ++research; });
        panel.resize(1100, 900);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(panel.display() == StarterKeywordsView::Display::list || panel.display() == StarterKeywordsView::Display::empty, 10000);
        if (panel.display() == StarterKeywordsView::Display::list) {
            const int offered = int(panel.rows().size());
            QVERIFY(offered > 0 && offered <= 20);
            // All offered rows start ticked, so the button counts every one. The title is
            // optional, and QCOMPARE needs the expected text wrapped in the same type.
            QCOMPARE(panel.trackButton()->title(), std::optional<QString>(starter::trackButtonTitle(offered)));
            QM_VERIFY_LAYOUT(&panel);
            QVERIFY(testsupport::saveInBothAppearances(panel, QStringLiteral("starter-keywords")));
            // One click must hand over as many terms as were offered, along with the country of
            // the request.
            QTest::mouseClick(panel.trackButton(), Qt::LeftButton);
            QCOMPARE(tracked.size(), offered);
            QCOMPARE(trackedCountry, QStringLiteral("us"));
            // While keywords are being added the button changes its text and is disabled, so the
            // same list can't be submitted twice.
            panel.setTracking(true);
            QCOMPARE(panel.trackButton()->title(), std::optional<QString>(QStringLiteral("Adding...")));
            QVERIFY(!panel.trackButton()->isEnabled());
        }

        // A store that holds another request shows the loading state here, never its rows.
        const auto other = ReverseRankingRequest::trackedApp(appId + 1, std::nullopt, QStringLiteral("us"));
        // The store still holds the answer for the first app. The panel has to compare that
        // request with its own, or it would show one app's keywords under another.
        panel.setRequest(other);
        QCOMPARE(panel.display(), StarterKeywordsView::Display::loading);
    }

    void emptyAndFailedPanels()
    {
        SignedInEnv env;
        const qint64 appId = env.addTrackedApp(QStringLiteral("7654321"));
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        const auto request = ReverseRankingRequest::trackedApp(appId, StoreAppRef{StorePlatform::ios, QStringLiteral("7654321")}, QStringLiteral("us"));
        int research = 0;
        QStringList tracked;
        // Nothing ranked: the own name and keyword research are offered.
        standin::Reply none = standin::Reply::json(QJsonObject{{QStringLiteral("rows"), QJsonArray{}},
                                                               {QStringLiteral("total"), 0},
                                                               {QStringLiteral("country"), QStringLiteral("us")},
                                                               {QStringLiteral("deepen"), QJsonObject{{QStringLiteral("threshold"), 50}, {QStringLiteral("pending"), false}}}});
        // The reply is put in place before the panel exists, so even its first load gets the empty
        // ranking.
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(appId), none);
        StarterKeywordsView panel(store, request, QStringLiteral("Acme: Photo Editor"), StorePlatform::ios,
                                  [&](QStringList t, QString) { tracked = t; }, [&] { ++research; });
        panel.resize(900, 400);
        panel.show();
        QTRY_COMPARE(panel.display(), StarterKeywordsView::Display::empty);
        QCOMPARE(panel.emptyTitleLabel()->text(), QStringLiteral("No ranking keywords found for this app yet"));
        // The title comes from the own-name rule: "Acme: Photo Editor" is cut at the colon and
        // lower-cased, which leaves "acme".
        QCOMPARE(panel.ownNameButton()->title(), std::optional<QString>(QStringLiteral("Track \"acme\"")));
        QM_VERIFY_LAYOUT(&panel);
        QVERIFY(testsupport::saveInBothAppearances(panel, QStringLiteral("starter-keywords-empty")));
        QTest::mouseClick(panel.ownNameButton(), Qt::LeftButton);
        // The own-name button uses the same callback as the track button, with a list of just this
        // one term.
        QCOMPARE(tracked, QStringList{QStringLiteral("acme")});
        QTest::mouseClick(panel.researchButton(), Qt::LeftButton);
        QCOMPARE(research, 1);

        // A failed load: the store's message and "Try again", which loads again.
        ReverseRankingStore failing(&env.client, &env.auth, &env.clock);
        // Replaces the empty answer for the same address with a server error.
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(appId), standin::Reply::error(500, QStringLiteral("Ranking service down")));
        // The callbacks can be empty because the only button pressed in this part is the one that
        // loads again.
        StarterKeywordsView failed(failing, request, QStringLiteral("Acme"), StorePlatform::ios, {}, {});
        failed.resize(900, 300);
        failed.show();
        QTRY_COMPARE(failed.display(), StarterKeywordsView::Display::failure);
        QVERIFY(!failed.errorLabel()->text().isEmpty());
        QM_VERIFY_LAYOUT(&failed);
        QTest::mouseClick(failed.retryButton(), Qt::LeftButton);
        // Leaving the failure state is enough to show that the click started another load; which
        // state comes next is left open.
        QTRY_VERIFY(failed.display() != StarterKeywordsView::Display::failure);
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestStarterKeywords)
#include "tst_starter_keywords.moc"
