// The ranking keyword table at scale (5,000 rows: sorting by each column, a Shift range selection)
// and the keyword history's terms table (3,000 terms: filtering on each keystroke of a search).
#include "keywords/history/KeywordTermsModel.h"
#include "reverselookup/ReverseKeywordTableModel.h"

#include <QCoreApplication>

#include "BenchSupport.h"

#include <cstdio>

namespace {

using bench::measure;

// The worst run, not the median, must fit in a frame here.
void reportByWorst(const char *name, const bench::Stats &s)
{
    bench::reportWorst(name, s, bench::kFrameMs);
}

// Missing values come at different steps: row 0 has no position, popularity or difficulty, row 6
// lacks only popularity, and row 12 lacks it with a source that says why. The 4,000 rows with a
// position share 160 values, so sorting meets many ties.
QList<ReverseKeywordRow> rankingRows(int count)
{
    QList<ReverseKeywordRow> rows;
    for (int i = 0; i < count; ++i) {
        ReverseKeywordRow r;
        r.keywordId = i + 1;
        r.term = QStringLiteral("keyword %1 %2").arg(QChar('a' + i % 26)).arg(i);
        if (i % 5)
            r.position = 1 + (i * 17) % 200;
        if (i % 6)
            r.popularity = (i * 37) % 101;
        else if (i % 12 == 0)
            r.popularitySource = QStringLiteral("below_floor");
        if (i % 7)
            r.difficulty = (i * 53) % 101;
        r.capturedAt = QStringLiteral("2026-12-15T06:00:00Z");
        rows.append(r);
    }
    return rows;
}

QList<KeywordHistoryTerm> historyTerms(int count)
{
    QList<KeywordHistoryTerm> terms;
    for (int i = 0; i < count; ++i) {
        KeywordHistoryTerm t;
        // The accent is stored as one precomposed character, while the query typed below spells it
        // as a letter and a combining mark.
        t.term = QStringLiteral("term %1 caf\u00E9 %2").arg(QChar('a' + i % 26)).arg(i);
        t.live = i % 3 != 0;
        t.versions = 1 + i % 9;
        terms.append(t);
    }
    return terms;
}

} // namespace

int main(int argc, char **argv)
{
    // Only models are used, with no widgets, so the core application is enough.
    QCoreApplication app(argc, argv);
    {
        std::printf("ranking keyword table, 5,000 rows\n");
        ReverseKeywordTableModel model;
        model.setRows(rankingRows(5000));
        for (ReverseKeywordSortField field : allReverseKeywordSortFields()) {
            for (bool ascending : {true, false}) {
                const QByteArray name = "sort by " + rawValue(field).toUtf8() + (ascending ? " ascending" : " descending");
                reportByWorst(name.constData(), measure(9, [&] {
                           // Sorting the other way first makes the second call a real change of
                           // order on every run; the figure therefore covers two sorts.
                           model.setSort({field, !ascending});
                           model.setSort({field, ascending});
                       }));
            }
        }
        reportByWorst("Shift range selection (row 10 to 4,990)", measure(9, [&] {
                   model.clearSelection();
                   // The Ctrl click sets the start of the range and the Shift click its end, both
                   // included: 4,990 - 10 + 1 = 4,981 rows.
                   model.rowClicked(10, Qt::ControlModifier);
                   model.rowClicked(4990, Qt::ShiftModifier);
               }));
        // Reads the selection left by the last run above, so it must come after it.
        reportByWorst("selected terms of 4,981 rows", measure(9, [&] { (void)model.selectedTerms(); }));
    }
    {
        std::printf("keyword history terms table, 3,000 terms\n");
        KeywordTermsModel model;
        model.setTerms(historyTerms(3000));
        // Seven code units, the accent being one of its own: the fourth prefix is "Cafe" and the
        // fifth adds the mark.
        const QString typed = QStringLiteral("Cafe\u0301 2");
        reportByWorst("a 7-letter query typed key by key (7 filters)", measure(9, [&] {
                   for (qsizetype n = 1; n <= typed.size(); ++n)
                       model.setQuery(typed.left(n));
                   // Clearing lets the next run start from the full table, and is timed with the
                   // rest.
                   model.setQuery(QString());
               }));
        reportByWorst("a single keystroke", measure(21, [&] {
                   // Steps back to the text before the last letter, so that the next call is that
                   // letter being typed; both are timed.
                   model.setQuery(QStringLiteral("term a caf"));
                   model.setQuery(QStringLiteral("term a cafe"));
               }));
    }
    return 0;
}
