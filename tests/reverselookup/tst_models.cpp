// Reverse lookup records: the derived status, nested deepen first, rows kept once per keyword id,
// position notes, store references, the sort rules and the coverage line.
#include "ReverseFixtures.h"
#include "reverselookup/ReverseKeywordTableModel.h"
#include "reverselookup/ReverseLookupModels.h"
#include "reverselookup/ReverseLookupViewModel.h"

#include <QTest>

// Checks the value side of reverse lookup without a server: JSON fixtures are decoded into
// response records, ReverseRanking normalizes those, and hand-built rows go through the table
// model. The two halves share only the small row builder and the term extractor, so expected
// orders read as plain lists of terms. Each test builds its own records and models, and no state
// passes from one test to the next. Registering std::optional<int> as a metatype lets a
// data-driven test carry an absent number as a column value, distinct from zero.
Q_DECLARE_METATYPE(std::optional<int>)

using namespace reversefixtures;

namespace {
// Position and popularity default to absent, not zero, because the sort and the notes treat a
// missing value as a case of its own. Other fields keep their defaults, so a test that needs a
// demand band or a source sets it afterwards.
ReverseKeywordRow row(qint64 id, const QString &term, std::optional<qint64> position = {}, std::optional<int> popularity = {})
{
    ReverseKeywordRow r;
    r.keywordId = id;
    r.term = term;
    r.position = position;
    r.popularity = popularity;
    return r;
}
// Keeps the order of the rows, so one comparison checks both which rows are present and how they
// are sorted.
QStringList terms(const QList<ReverseKeywordRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r.term);
    return out;
}
} // namespace

class TestReverseModels : public QObject {
    Q_OBJECT

private slots:
    void lookupAnswer()
    {
        const auto answer = json::decode<ReverseLookupResponse>(lookupDuplicates);
        QVERIFY(answer.selectedAppStatus == ReverseLookupAppStatus::found);
        QCOMPARE(answer.selectedApp->itunesId, 123);
        // The conversion drops the repeated keyword rows but leaves the total alone: two rows
        // remain here while the total is still 9. The total must therefore not be recomputed from
        // the rows.
        const ReverseRanking ranking(answer);
        QCOMPARE(terms(ranking.rows), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(ranking.total, 9);
        QVERIFY(ranking.deepenPending);
        QCOMPARE(ranking.deepenThreshold, 50);
    }

    void derivedStatus_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        // A status text that is not recognized, or is absent, is settled by whether an app came
        // with the answer. A recognized one wins over that: the last row stays found although it
        // has no app. The enum travels as int, so it needs no metatype of its own.
        QTest::newRow("other text, app present") << lookupBlockedWithApp << int(ReverseLookupAppStatus::found);
        QTest::newRow("other text, no app") << lookupBlockedNoApp << int(ReverseLookupAppStatus::notFound);
        QTest::newRow("null app, no status") << lookupNullApp << int(ReverseLookupAppStatus::notFound);
        QTest::newRow("unavailable") << lookupUnavailable << int(ReverseLookupAppStatus::unavailable);
        QTest::newRow("found without app") << lookupFoundNoApp << int(ReverseLookupAppStatus::found);
    }
    void derivedStatus()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QCOMPARE(int(json::decode<ReverseLookupResponse>(bytes).selectedAppStatus), status);
    }

    void malformedLookups()
    {
        // Decoding is strict for these two answers and throws instead of falling back to a
        // default. An unknown status text is tolerated, as the derived status cases show, but a
        // status of the wrong JSON type is not.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<ReverseLookupResponse>(lookupStatusNumber));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<ReverseLookupResponse>(lookupNoDeepen));
    }

    void rankingKeywordsDeepenForms()
    {
        // With both forms present the nested deepen values win: not pending, threshold 50. The
        // top-level values count only when there is no nested object.
        const ReverseRanking nested(json::decode<RankingKeywordsResponse>(rankingBoth));
        QVERIFY(!nested.deepenPending);
        QCOMPARE(nested.deepenThreshold, 50);
        const ReverseRanking top(json::decode<RankingKeywordsResponse>(rankingTopLevel));
        QVERIFY(top.deepenPending);
        QCOMPARE(top.deepenThreshold, 40);
        // Unlike the lookup answer, this one may lack deepen details altogether. It then reads as
        // not pending with threshold 0, and the total still comes through.
        const ReverseRanking neither(json::decode<RankingKeywordsResponse>(rankingNeither));
        QVERIFY(!neither.deepenPending);
        QCOMPARE(neither.deepenThreshold, 0);
        QCOMPARE(neither.total, 3);
    }

    void positionNotes()
    {
        // The note depends on source, position and platform together. For a rank check without a
        // position, iOS says the check missed the app, Android gives no note and Mac has a wording
        // of its own.
        ReverseKeywordRow checked = row(1, QStringLiteral("a"));
        checked.positionSource = QStringLiteral("rank_check");
        QCOMPARE(checked.positionSourceNote(StorePlatform::ios),
                 QStringLiteral("A rank check of your tracked keyword did not find the app in the search results"));
        QVERIFY(!checked.positionSourceNote(StorePlatform::android));
        QCOMPARE(checked.positionSourceNote(StorePlatform::mac), QStringLiteral("This app was not among the results we check for this search."));
        // Once the same row has a position, the rank check wording applies on Android too, where
        // there was no note a moment ago.
        checked.position = 3;
        QCOMPARE(checked.positionSourceNote(StorePlatform::android), QStringLiteral("From a rank check of your tracked keyword"));
        QCOMPARE(row(2, QStringLiteral("b"), 4).positionSourceNote(StorePlatform::ios),
                 QStringLiteral("From our index snapshot of the search results"));
    }

    void storeReferences()
    {
        // A Mac app without a usable store id falls back to its numeric iTunes id, written as
        // text: 123 becomes "123".
        ReverseLookupApp mac;
        mac.platform = StorePlatform::mac;
        mac.storeId = QString();
        mac.itunesId = 123;
        QCOMPARE(storeAppRef(mac), (StoreAppRef{StorePlatform::mac, QStringLiteral("123")}));
        // The numeric id is no substitute on Android, so this app yields no reference at all, and
        // callers must handle the empty result.
        ReverseLookupApp play;
        play.platform = StorePlatform::android;
        play.itunesId = 5;
        QVERIFY(!storeAppRef(play));
        CompetitorApp result;
        result.itunesId = 77;
        QCOMPARE(storeAppRef(result, StorePlatform::ios), (StoreAppRef{StorePlatform::ios, QStringLiteral("77")}));
        // The result's own platform takes precedence over the one passed in. With iOS the id 77
        // would again give a reference; as an Android app without a store id it gives none.
        result.platform = StorePlatform::android;
        result.storeId = QString();
        QVERIFY(!storeAppRef(result, StorePlatform::ios));
    }

    void sortRules()
    {
        // Three kinds of demand have to share one order: a band, a number and a below-floor mark.
        // Band 3 sorts above popularity 30, and the below-floor row sorts under 30 but still ahead
        // of rows that know nothing.
        ReverseKeywordRow band = row(1, QStringLiteral("band"));
        band.demand = DemandBand{3, QStringLiteral("Moderate")};
        ReverseKeywordRow thirty = row(2, QStringLiteral("thirty"), {}, 30);
        ReverseKeywordRow floor = row(3, QStringLiteral("floor"));
        floor.popularitySource = QStringLiteral("below_floor");
        const QList<ReverseKeywordRow> rows{row(4, QStringLiteral("zed")), thirty, floor, row(5, QStringLiteral("Alpha")), band};
        ReverseKeywordTableModel model;
        model.setRows(rows);
        // A new table: popularity, highest first; rows without a value last, A to Z.
        QCOMPARE(terms(model.sortedRows()), (QStringList{QStringLiteral("band"), QStringLiteral("thirty"), QStringLiteral("floor"),
                                                         QStringLiteral("Alpha"), QStringLiteral("zed")}));
        // The first click on position sorts ascending, giving 1, 3, 3, none. The second reverses
        // the numbers only: the tied rows stay b3 before c3, and the row without a position stays
        // last both ways.
        model.setRows({row(1, QStringLiteral("none")), row(2, QStringLiteral("c3"), 3), row(3, QStringLiteral("one"), 1), row(4, QStringLiteral("b3"), 3)});
        model.headerClicked(ReverseKeywordSortField::position);
        QCOMPARE(terms(model.sortedRows()), (QStringList{QStringLiteral("one"), QStringLiteral("b3"), QStringLiteral("c3"), QStringLiteral("none")}));
        model.headerClicked(ReverseKeywordSortField::position);
        QCOMPARE(terms(model.sortedRows()), (QStringList{QStringLiteral("b3"), QStringLiteral("c3"), QStringLiteral("one"), QStringLiteral("none")}));
        // A newly chosen column starts in its own natural direction, descending for popularity and
        // ascending for term. Only a repeated click on the same column flips it.
        model.headerClicked(ReverseKeywordSortField::popularity);
        QVERIFY(!model.sort().ascending);
        model.headerClicked(ReverseKeywordSortField::popularity);
        QVERIFY(model.sort().ascending);
        model.headerClicked(ReverseKeywordSortField::term);
        QVERIFY(model.sort().ascending);
    }

    void selectionRules()
    {
        ReverseKeywordTableModel model;
        model.setRows({row(1, QStringLiteral("a")), row(2, QStringLiteral("b")), row(3, QStringLiteral("c")), row(4, QStringLiteral("d")),
                       row(5, QStringLiteral("e"))});
        // Sorting by term makes table rows 0 to 4 hold keyword ids 1 to 5, which the clicks below
        // rely on: rowClicked takes a row index, while toggle takes a keyword id.
        model.setSort({ReverseKeywordSortField::term, true});
        QVERIFY(!model.rowClicked(0, Qt::NoModifier));
        model.rowClicked(0, Qt::ControlModifier);
        model.rowClicked(1, Qt::ControlModifier);
        // Shift extends from the last clicked row, 1, through row 4 and adds to what was selected.
        // Row 0 lies outside that range, yet "a" stays selected.
        model.rowClicked(4, Qt::ShiftModifier);
        QCOMPARE(model.selectedTerms(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
        model.rowClicked(2, Qt::ControlModifier);
        QCOMPARE(model.selection().count(), 4);
        // The anchor is a keyword id, not a row index: row 2 holds id 3. It moves even when the
        // click deselects its row.
        QCOMPARE(model.selection().anchor(), 3);
        model.clearSelection();
        model.toggle(1);
        model.toggle(2);
        // Two of five rows give the mixed state. Toggling all from there selects everything first,
        // and only a second toggle clears it.
        QVERIFY(model.headerCheck().mixed);
        model.toggleAll();
        QVERIFY(model.headerCheck().on);
        model.toggleAll();
        QVERIFY(model.selection().isEmpty());
        // A reload keeps the selection; another country empties it.
        model.toggle(1);
        model.setRows({row(1, QStringLiteral("a")), row(6, QStringLiteral("f"))}, QString());
        QCOMPARE(model.selection().count(), 1);
        // Id 1 is still among the rows, so it is the changed second argument that empties the
        // selection, not a vanished row.
        model.setRows({row(1, QStringLiteral("a"))}, QStringLiteral("gb"));
        QVERIFY(model.selection().isEmpty());
    }

    // A screen reader reads the painted cells as drawn: the check box by its keyword, the verdict
    // capsule by its phrase (demand bands judge by the band), and the select-all header.
    void screenReaderReadsThePaintedCells_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<std::optional<int>>("popularity");
        QTest::addColumn<std::optional<int>>("band");
        QTest::addColumn<std::optional<int>>("difficulty");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("popularityText");
        QTest::newRow("worth targeting") << int(StorePlatform::ios) << std::optional<int>(40) << std::optional<int>() << std::optional<int>(30)
                                         << "Worth targeting" << "40";
        QTest::newRow("hard to rank") << int(StorePlatform::ios) << std::optional<int>(70) << std::optional<int>() << std::optional<int>(80)
                                      << "Hard to rank" << "70";
        QTest::newRow("no data") << int(StorePlatform::ios) << std::optional<int>() << std::optional<int>() << std::optional<int>()
                                 << "Not enough data" << "-";
        // Without a popularity number the band decides: band 1 reads as low demand even though a
        // difficulty of 20 is lower than in the first case.
        QTest::newRow("demand band") << int(StorePlatform::android) << std::optional<int>() << std::optional<int>(1) << std::optional<int>(20)
                                     << "Low demand" << "Very low demand";
    }
    void screenReaderReadsThePaintedCells()
    {
        QFETCH(int, platform);
        QFETCH(std::optional<int>, popularity);
        QFETCH(std::optional<int>, band);
        QFETCH(std::optional<int>, difficulty);
        QFETCH(QString, verdict);
        QFETCH(QString, popularityText);
        ReverseKeywordRow r = row(1, QStringLiteral("sleep sounds"), 3, popularity);
        r.difficulty = difficulty;
        if (band)
            r.demand = DemandBand{*band, QStringLiteral("Very low")};
        ReverseKeywordTableModel model;
        model.setPlatform(StorePlatform(platform));
        model.setRows({r});
        using M = ReverseKeywordTableModel;
        QCOMPARE(model.index(0, M::selectColumn).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Select sleep sounds"));
        QCOMPARE(model.index(0, M::verdictColumn).data(Qt::AccessibleTextRole).toString(), verdict);
        QCOMPARE(model.verdictBadge(model.sortedRows().first()).label, verdict);  // the capsule the column draws
        const QModelIndex pop = model.index(0, M::popularityColumn);
        const QString popRead = pop.data(Qt::AccessibleTextRole).toString();
        // An empty accessible text means the cell is read by its display text, the fallback Qt's
        // item views use, so either role may supply the expected words.
        QCOMPARE(popRead.isEmpty() ? pop.data(Qt::DisplayRole).toString() : popRead, popularityText);
        QCOMPARE(model.headerData(M::selectColumn, Qt::Horizontal, Qt::AccessibleTextRole).toString(), QStringLiteral("Select all"));
        QCOMPARE(model.headerData(M::verdictColumn, Qt::Horizontal, Qt::AccessibleTextRole).toString(), QStringLiteral("Verdict"));
    }

    void seenAndCoverage()
    {
        QCOMPARE(ReverseKeywordTableModel::seenText(QStringLiteral("2024-05-03T08:00:00Z")), QStringLiteral("May 3"));
        // Text that does not parse as a timestamp is shown unchanged instead of being blanked.
        QCOMPARE(ReverseKeywordTableModel::seenText(QStringLiteral("n/a")), QStringLiteral("n/a"));
        ReverseRanking ranking;
        // The first number counts rows that have a position, and "keyword" is singular or plural
        // by the total. Three positioned rows with a total of 1 give "3 of 1 ranking keyword",
        // with no clamping; the single row without a position below counts as 0.
        ranking.rows = {row(1, QStringLiteral("a"), 1), row(2, QStringLiteral("b"), 2), row(3, QStringLiteral("c"), 3)};
        ranking.total = 1;
        QCOMPARE(ranking.coverageSummary(), QStringLiteral("Showing 3 of 1 ranking keyword. Coverage grows as our index deepens."));
        ranking.rows = {row(1, QStringLiteral("a"))};
        ranking.total = 12;
        QCOMPARE(ranking.coverageSummary(), QStringLiteral("Showing 0 of 12 ranking keywords. Coverage grows as our index deepens."));
    }
};

// This main creates only a QCoreApplication, which is enough for records and an item model. A test
// that creates a widget would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestReverseModels)
#include "tst_models.moc"
