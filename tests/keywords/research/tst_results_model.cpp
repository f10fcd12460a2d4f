// The results table's rows and selection: sort orders with missing values, the filter, the
// status text, ⌘/⇧-click rules, select-all, copy texts, and removed terms leaving the selection.
#include "keywords/research/KeywordResultsModel.h"
#include "keywords/research/ResearchTestKit.h"
#include "ui/table/TableRoles.h"

#include <QTest>

class TestResultsModel : public QObject {
    Q_OBJECT

    // A model with results for `terms` (resolved by the server), plus `pending` terms that stay pending.
    struct Fixture {
        // env must stay above rows, because rows is constructed from the model that env owns.
        ResearchEnv env;
        KeywordResultsModel rows{*env.model};
        Fixture(const QStringList &terms, const QStringList &pending = {})
        {
            // The terms travel as one comma-separated input, so a term in a Fixture cannot itself
            // contain a comma.
            env.model->setInput(terms.join(QLatin1Char(',')));
            testsupport::run(env.model->submitInput());
            if (!pending.isEmpty()) {
                // Raised only after the first batch has been resolved, so just the second batch is
                // held back. The value is about eleven and a half days in milliseconds, far longer
                // than a test runs.
                env.setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("1000000000"));
                env.model->setInput(pending.join(QLatin1Char(',')));
                testsupport::run(env.model->submitInput());
            }
            // With the loops stopped, no poll runs in the background; a test that wants polling
            // calls startLoops itself.
            env.model->cancelLoops();
        }
    };

private slots:
    void initTestCase()
    {
        // ResearchEnv uses a QSettings without arguments, which finds its storage through these
        // two names, so they must be set before the first Fixture is built.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_research_results_model"));
    }

    void sortOrders()
    {
        Fixture f({QStringLiteral("b term"), QStringLiteral("A term"), QStringLiteral("c term"), QStringLiteral("d term"),
                   QStringLiteral("e term"), QStringLiteral("f term")},
                  {QStringLiteral("pending one")});
        auto &rows = f.rows;
        // This term was submitted second, so its place at the top shows that the table starts in
        // keyword order, not input order.
        QCOMPARE(rows.displayedTerms().first(), QStringLiteral("A term"));
        QCOMPARE(rows.displayedTerms().size(), 7);

        using F = KeywordResultsModel::ResearchSortField;
        for (bool ascending : {false, true}) {
            rows.setSort({F::popularity, ascending});
            const QStringList shown = rows.displayedTerms();
            QCOMPARE(shown.last(), QStringLiteral("pending one"));  // missing values last, both ways
            // The server's numbers are not written down here, so neighbours are compared instead
            // of a fixed list. Terms without a value are skipped, and previous keeps the last real
            // one.
            std::optional<int> previous;
            for (const QString &t : shown) {
                const auto r = f.env.model->result(t);
                if (!r)
                    continue;
                const auto v = popularitySortValue(StorePlatform::ios, r->popularity, r->popularitySource, r->demand);
                if (!v)
                    continue;
                // Equal values are allowed in both directions, since ties say nothing about the
                // order.
                if (previous)
                    QVERIFY(ascending ? *previous <= *v : *previous >= *v);
                previous = v;
            }
        }
        // Header clicks: difficulty starts ascending, again flips, popularity starts descending.
        rows.setSort({F::keyword, true});
        rows.sortBy(F::difficulty);
        QCOMPARE(rows.sort(), (KeywordResultsModel::Sort{F::difficulty, true}));
        rows.sortBy(F::difficulty);
        QCOMPARE(rows.sort(), (KeywordResultsModel::Sort{F::difficulty, false}));
        rows.sortBy(F::popularity);
        QCOMPARE(rows.sort(), (KeywordResultsModel::Sort{F::popularity, false}));
        rows.sortBy(F::competitors);
        QCOMPARE(rows.sort(), (KeywordResultsModel::Sort{F::competitors, false}));
        // The competitors column is now descending, so the first row must have the largest
        // resultsCount. It is read unchecked below, which needs a term with a result in first
        // place.
        const auto first = f.env.model->result(rows.displayedTerms().first());
        for (const QString &t : rows.displayedTerms())
            if (const auto r = f.env.model->result(t))
                QVERIFY(r->resultsCount <= first->resultsCount);
    }

    void filterHidesPendingAndCounts()
    {
        Fixture f({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")}, {QStringLiteral("later")});
        KeywordFilterState filter;
        // Bounds of 0 and 100 are there to catch the term without any difficulty: once a bound is
        // set, a missing value does not pass.
        filter.diffMin = 0;
        filter.diffMax = 100;
        f.rows.setFilter(filter);
        QVERIFY(!f.rows.displayedTerms().contains(QStringLiteral("later")));
        for (const QString &t : f.rows.displayedTerms())
            QVERIFY(f.env.model->result(t)->difficulty.has_value());
        // The minimum of 101 now lies above the maximum of 100, so no number can satisfy both and
        // the table is empty.
        filter.diffMin = 101;
        f.rows.setFilter(filter);
        QVERIFY(f.rows.displayedTerms().isEmpty());
        QCOMPARE(f.rows.displayedText(), QString());
        QCOMPARE(KeywordResultsModel::resultsStatusText(0, 5, true), QStringLiteral("0 of 5 keywords"));
        // A default filter has no bounds, so the four resolved terms and the pending one are back,
        // which makes five.
        f.rows.setFilter({});
        QCOMPARE(f.rows.displayedTerms().size(), 5);
        QCOMPARE(f.rows.pendingCount(), 1);
    }

    void statusText_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("filtering");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 12 << 12 << false << "12 keywords";
        QTest::newRow("filtered") << 3 << 12 << true << "3 of 12 keywords";
        // The noun follows the total and not the number shown: 0 of 1 gives "keyword", not
        // "keywords".
        QTest::newRow("singular") << 0 << 1 << true << "0 of 1 keyword";
        // A filter that hides nothing leaves out the "of" form, although filtering is true.
        QTest::newRow("all pass") << 5 << 5 << true << "5 keywords";
        QTest::newRow("grouped") << 1204 << 1204 << false << "1,204 keywords";
    }
    void statusText()
    {
        QFETCH(int, shown);
        QFETCH(int, total);
        QFETCH(bool, filtering);
        QFETCH(QString, text);
        QCOMPARE(KeywordResultsModel::resultsStatusText(shown, total, filtering), text);
    }

    void commandAndShiftClicks()
    {
        Fixture f({QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r4"), QStringLiteral("r5")});
        auto &rows = f.rows;
        QCOMPARE(rows.displayedTerms(), QStringList({"r1", "r2", "r3", "r4", "r5"}));
        // ⇧-click with nothing selected behaves as ⌘-click.
        rows.extendSelection(QStringLiteral("r3"));
        QCOMPARE(rows.selectedTerms(), QSet<QString>({"r3"}));
        rows.toggleSelection(QStringLiteral("r3"));
        QVERIFY(rows.selectedTerms().isEmpty());
        QCOMPARE(*rows.selectionAnchor(), QStringLiteral("r3"));  // deselecting still anchors

        rows.toggleSelection(QStringLiteral("r2"));
        rows.extendSelection(QStringLiteral("r5"));
        QCOMPARE(rows.selectedTerms(), QSet<QString>({"r2", "r3", "r4", "r5"}));
        // The range from the anchor r2 up to r1 is added to the selection; r3 to r5 stay selected,
        // and the anchor does not move to the clicked row.
        rows.extendSelection(QStringLiteral("r1"));
        QCOMPARE(rows.selectedTerms(), QSet<QString>({"r1", "r2", "r3", "r4", "r5"}));
        QCOMPARE(*rows.selectionAnchor(), QStringLiteral("r2"));

        // Escape empties but keeps the anchor.
        rows.clearSelection();
        // The anchor is still r2 although nothing is selected, so the range runs from r2 to r4.
        rows.extendSelection(QStringLiteral("r4"));
        QCOMPARE(rows.selectedTerms(), QSet<QString>({"r2", "r3", "r4"}));

        // The range follows the displayed order.
        rows.clearSelection();
        rows.setSort({KeywordResultsModel::ResearchSortField::keyword, false});
        // Descending order shows r5 first and r4 next. This click moves the anchor from r2 to r5,
        // so the range to r4 holds just those two; from r2 it would have taken in r3 as well.
        rows.toggleSelection(QStringLiteral("r5"));
        rows.extendSelection(QStringLiteral("r4"));
        QCOMPARE(rows.selectedTerms(), QSet<QString>({"r4", "r5"}));
    }

    void selectAllAndCopy()
    {
        Fixture f({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
        auto &rows = f.rows;
        rows.toggleSelection(QStringLiteral("a"));
        rows.toggleSelection(QStringLiteral("c"));
        QCOMPARE(rows.headerCheckState(), Qt::PartiallyChecked);
        // From a partial selection the header click selects the rest; only a click on a full
        // selection, as further down, empties it.
        rows.toggleSelectAll();
        QCOMPARE(rows.headerCheckState(), Qt::Checked);
        QCOMPARE(rows.selectedText(), QStringLiteral("b, a, c"));  // working order
        QCOMPARE(rows.displayedText(), QStringLiteral("a, b, c"));  // table order
        rows.toggleSelectAll();
        QCOMPARE(rows.headerCheckState(), Qt::Unchecked);
        QVERIFY(rows.selectedTerms().isEmpty());
    }

    void removedTermsLeaveTheSelection()
    {
        Fixture f({QStringLiteral("keep"), QStringLiteral("drop"), QStringLiteral("other")});
        auto &rows = f.rows;
        rows.toggleSelection(QStringLiteral("drop"));
        rows.toggleSelection(QStringLiteral("keep"));
        f.env.model->removeTerm(QStringLiteral("drop"));  // the row's remove button
        // Nothing was called on rows in between, so the selection has to follow the research
        // model's own change.
        QCOMPARE(rows.selectedTerms(), QSet<QString>({"keep"}));
        QCOMPARE(rows.selectedText(), QStringLiteral("keep"));
        f.env.model->clearTerms();  // the toolbar's Clear
        QVERIFY(rows.selectedTerms().isEmpty());
        QCOMPARE(rows.selectedText(), QString());
    }

    void removeSelectedRemovesInWorkingOrder()
    {
        Fixture f({QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("x3")});
        f.rows.toggleSelection(QStringLiteral("x3"));
        f.rows.toggleSelection(QStringLiteral("x1"));
        f.rows.removeSelected();
        // The list of terms lives in the research model, so the removal asked for on rows has to
        // arrive there too.
        QCOMPARE(f.env.model->workingTerms(), QStringList({QStringLiteral("x2")}));
        QVERIFY(f.rows.selectedTerms().isEmpty());
        QCOMPARE(f.rows.rowCount(), 1);
    }

    void pendingRowsAndNotes()
    {
        Fixture f({QStringLiteral("done")}, {QStringLiteral("waiting")});
        // The row number is used again after the polling below. It still fits then, because no
        // term is added or removed and the table stays in keyword order.
        const int row = f.rows.rowOf(QStringLiteral("waiting"));
        QVERIFY(f.rows.index(row, 0).data(tableroles::RowPendingRole).toBool());
        QVERIFY(f.rows.index(row, 0).data(tableroles::RowNoteRole).toString().isEmpty());
        QVERIFY(!f.rows.index(f.rows.rowOf(QStringLiteral("done")), 0).data(tableroles::RowPendingRole).toBool());
        // Each step is 3,605,000 ms, an hour and five seconds, taken once before the loops start
        // and once after. The term remains pending throughout, as the server holds it for
        // 1,000,000,000 ms.
        f.env.clock.advance(3600 * 1000 + 5000);
        f.env.model->startLoops();
        f.env.clock.advance(3600 * 1000 + 5000);
        // Moving the clock only sets polls going; their requests finish in the event loop, so the
        // test waits before it asks whether polling has given up.
        QVERIFY(f.env.settleTasks());
        QVERIFY(f.env.model->pollExhausted());
        QCOMPARE(f.rows.index(row, 0).data(tableroles::RowNoteRole).toString(), QStringLiteral("Couldn’t load yet - tap Retry above"));
    }
};

QTEST_MAIN(TestResultsModel)
#include "tst_results_model.moc"
