// Ctrl/Shift row selection with an anchor, and the select-all header rule.
#include "ui/table/RowSelection.h"

#include <QtTest>

namespace {
// "1 2 3" -> {1, 2, 3}
QList<qint64> ids(const QString &text)
{
    QList<qint64> out;
    // Skipping empty parts makes text without ids give an empty list; a kept empty part would
    // convert to 0 and add a false id.
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts))
        out.append(part.toInt());
    return out;
}

// QSet iterates in no fixed order, so the ids are sorted as numbers before joining; {10, 9} gives
// "9 10", which can be compared with a literal.
QString sortedText(const QSet<qint64> &set)
{
    QList<qint64> list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    QStringList parts;
    for (qint64 v : list)
        parts << QString::number(v);
    return parts.join(u' ');
}

// Runs clicks written as "<modifiers><id>": c = Ctrl, s = Shift, cs = both, p = plain.
void runClicks(RowSelection &sel, const QString &clicks, const QList<qint64> &visible)
{
    for (const QString &click : clicks.split(u' ', Qt::SkipEmptyParts)) {
        // Counts the characters before the first digit, so "cs3" splits into the modifiers "cs"
        // and the id 3.
        qsizetype digits = 0;
        while (digits < click.size() && !click.at(digits).isDigit())
            ++digits;
        const QString mods = click.left(digits);
        // Starts with no modifier. The letter p is not looked for below, so a plain click passes
        // on an empty set.
        Qt::KeyboardModifiers m;
        if (mods.contains(u'c'))
            m |= Qt::ControlModifier;
        if (mods.contains(u's'))
            m |= Qt::ShiftModifier;
        sel.click(click.mid(digits).toInt(), m, visible);
    }
}
} // namespace

class RowSelectionTest : public QObject {
    Q_OBJECT
private slots:
    void clicks_data()
    {
        QTest::addColumn<QString>("visible");   // row ids in display order
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("selected");  // expected, sorted
        QTest::addColumn<int>("anchor");        // expected, -1 for none

        QTest::newRow("shift with nothing selected toggles and anchors") << "1 2 3 4 5" << "s3" << "3" << 3;
        QTest::newRow("second shift selects the range") << "1 2 3 4 5" << "s2 s4" << "2 3 4" << 2;
        QTest::newRow("range upwards") << "1 2 3 4 5" << "c4 s1" << "1 2 3 4" << 4;
        // The range runs over positions in the visible list: from 3 to 4 in "5 3 1 4 2" it takes
        // in 3, 1 and 4. By id order, 1 would be missing.
        QTest::newRow("range follows display order, not id order") << "5 3 1 4 2" << "c3 s4" << "1 3 4" << 3;
        // The two Ctrl clicks select 2 and deselect it again, leaving an empty selection with the
        // anchor still on 2.
        QTest::newRow("shift on the anchor adds just it") << "1 2 3" << "c2 c2 s2" << "2" << 2;
        // After c2 c4 the third click removes 2 but anchors there, so s4 runs from 2 to 4 and
        // selects 2 again.
        QTest::newRow("ctrl deselects and still anchors") << "1 2 3 4 5" << "c2 c4 c2 s4" << "2 3 4" << 2;
        QTest::newRow("ranges keep earlier selections") << "1 2 3 4 5 6" << "c1 s2 c5 s6" << "1 2 5 6" << 5;
        // s5 gives 3 4 5, then s1 adds 1 2 3 from the unmoved anchor; 4 and 5 stay because a range
        // adds to the selection.
        QTest::newRow("further shift extends from the same anchor") << "1 2 3 4 5" << "c3 s5 s1" << "1 2 3 4 5" << 3;
        QTest::newRow("ctrl and shift together is a range") << "1 2 3 4" << "c1 cs3" << "1 2 3" << 1;
        QTest::newRow("plain click changes nothing") << "1 2 3" << "c1 p3" << "1" << 1;
        // With 9 absent from the visible ids there is no range to build, so 9 is toggled on and
        // becomes the anchor.
        QTest::newRow("clicked row not visible toggles it") << "1 2 3" << "c1 s9" << "1 9" << 9;
    }
    void clicks()
    {
        QFETCH(QString, visible);
        QFETCH(QString, clicks);
        QFETCH(QString, selected);
        QFETCH(int, anchor);
        RowSelection sel;
        runClicks(sel, clicks, ids(visible));
        QCOMPARE(sortedText(sel.selected()), selected);
        // No id in the data is negative, so -1 can stand for a missing anchor.
        QCOMPARE(int(sel.anchor().value_or(-1)), anchor);
    }

    void anchorHiddenByFilterTogglesInstead()
    {
        RowSelection sel;
        sel.toggle(2);                   // anchor 2
        // The range has no visible start, so 4 is toggled and takes over the anchor, while the
        // hidden 2 stays selected.
        sel.extend(4, ids("1 3 4 5"));  // 2 is filtered out now
        QCOMPARE(sortedText(sel.selected()), QStringLiteral("2 4"));
        QCOMPARE(sel.anchor(), std::optional<qint64>(4));
    }

    void noAnchorUsesASelectedId()
    {
        RowSelection sel;
        // A single id keeps the outcome certain, as it is the only one the range can start from.
        sel.replace({3});  // selected by select-all: no anchor
        sel.extend(5, ids("1 2 3 4 5"));
        QCOMPARE(sortedText(sel.selected()), QStringLiteral("3 4 5"));
        // Borrowing 3 as the start of the range does not make it, or the clicked 5, an anchor.
        QVERIFY(!sel.anchor());
    }

    void clearKeepsAnchor()
    {
        RowSelection sel;
        runClicks(sel, QStringLiteral("c2 s3"), ids("1 2 3 4"));
        sel.clear();
        QVERIFY(sel.isEmpty());
        // The range starts at 2 again. Had clear() dropped the anchor, this would only toggle 4.
        sel.extend(4, ids("1 2 3 4"));
        QCOMPARE(sortedText(sel.selected()), QStringLiteral("2 3 4"));
    }

    void header_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("rows");      // the ids the header covers
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("mixed");
        QTest::addColumn<QString>("afterClick");

        QTest::newRow("none selected") << "" << "1 2 3" << false << false << "1 2 3";
        QTest::newRow("some selected") << "2" << "1 2 3" << false << true << "1 2 3";
        QTest::newRow("all selected") << "1 2 3" << "1 2 3" << true << false << "";
        // Two selected against three rows reads as mixed, and the click replaces the selection, so
        // 7 goes.
        QTest::newRow("hidden ids selected drop out") << "1 7" << "1 2 3" << false << true << "1 2 3";
        // Counts are compared, not members: two hidden ids against two visible rows read as all.
        QTest::newRow("counts match with hidden ids") << "8 9" << "1 2" << true << false << "";
        QTest::newRow("no rows, nothing selected") << "" << "" << false << false << "";
        QTest::newRow("no rows, hidden ids selected") << "8 9" << "" << false << false << "";
        // Three selected against two rows is neither equal nor fewer, so both flags are off; the
        // click then selects just the covered rows.
        QTest::newRow("more selected than rows") << "1 2 8" << "1 2" << false << false << "1 2";
    }
    void header()
    {
        QFETCH(QString, selected);
        QFETCH(QString, rows);
        QFETCH(bool, on);
        QFETCH(bool, mixed);
        QFETCH(QString, afterClick);
        RowSelection sel;
        const QList<qint64> start = ids(selected);
        sel.replace(QSet<qint64>(start.cbegin(), start.cend()));
        // 42 appears in none of the data rows, so toggling it twice restores the starting
        // selection and leaves an anchor that toggleAll() must not move.
        sel.toggle(42);
        sel.toggle(42);  // anchor 42, selection unchanged
        const QList<qint64> covered = ids(rows);
        QCOMPARE(sel.headerCheck(covered.size()), (HeaderCheck{on, mixed}));
        sel.toggleAll(covered);
        QCOMPARE(sortedText(sel.selected()), afterClick);
        QCOMPARE(sel.anchor(), std::optional<qint64>(42));
    }

    void inOrderFollowsTheGivenOrder()
    {
        RowSelection sel;
        sel.replace({4, 1, 9});
        // The argument sets the order and the selection filters it: 3 is not selected and drops
        // out.
        QCOMPARE(sel.inOrder(ids("9 3 1 4")), ids("9 1 4"));
    }

    void textIds()
    {
        TextRowSelection sel;
        const QStringList rows{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
        sel.toggle(QStringLiteral("b"));
        // The range from b to c in display order includes a, which an alphabetical range would
        // leave out.
        sel.click(QStringLiteral("c"), Qt::ShiftModifier, rows);
        QCOMPARE(sel.inOrder(rows), rows);
    }
};

QTEST_GUILESS_MAIN(RowSelectionTest)
#include "tst_rowselection.moc"
