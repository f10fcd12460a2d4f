// The active-installs chart: which lines are drawn, the isolated-day dots, the toggles, the empty
// text, the hover read-out kept inside the chart, the compact form, and its paint and hover cost.
#include "analytics/overview/ActiveInstallsChart.h"

#include "support/LayoutCheck.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {
// The date is i days after 2024-01-01, so index 19 is 2024-01-20. The daily value is used twice
// more, as the fifth field and, times 60, as the sixth. Weekly and monthly values default to 0, so
// a test about daily values alone can leave them out.
ActivityDay activeDay(int i, double active, double a7 = 0, double a28 = 0)
{
    return ActivityDay{QDate(2024, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd")), active, a7, a28, active, active * 60};
}

// The three series sit in separate ranges: daily 80 to 190, weekly 520 to 680, monthly 1800 and up
// by one a day. No value is zero, so these days give no gaps; a test that needs one overwrites a
// day.
QList<ActivityDay> wavyDays(int n)
{
    QList<ActivityDay> out;
    for (int i = 0; i < n; ++i)
        out.append(activeDay(i, 120 + 40 * std::sin(i / 6.0) + (i % 7 == 5 ? 30 : 0), 600 + 80 * std::sin(i / 20.0), 1800 + i));
    return out;
}

// The height comes from the size hint, so only the width is the test's choice.
void showAt(QWidget &w, int width)
{
    w.resize(width, w.sizeHint().height());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}
} // namespace

// Each test builds its own chart, so toggled lines and selected days don't carry over; only the
// appearance set in initTestCase is shared.
class TestActiveInstallsChart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void isolatedDaysAndBrokenLines()
    {
        // 5, 0, 7: no mark on the middle day; both ends stand alone. A negative value is 0.
        const QList<ActivityDay> days = {activeDay(0, 5), activeDay(1, 0), activeDay(2, 7), activeDay(3, 4), activeDay(4, -3), activeDay(5, 2)};
        // Days 2 and 3 (7 and 4) join into a line, so neither is isolated. Day 0 has only the zero
        // of day 1 beside it, and day 5 only the -3 that counts as zero.
        QCOMPARE(activeInstallsIsolatedDays(days, ActiveInstallsSeries::active), (QSet<int>{0, 5}));
        QCOMPARE(activeInstallsIsolatedDays({activeDay(0, 5)}, ActiveInstallsSeries::active), QSet<int>{0});
        // Each series is judged by its own values: the weekly ones are all 0 here, and a zero day
        // is never a dot.
        QCOMPARE(activeInstallsIsolatedDays(days, ActiveInstallsSeries::active7d), QSet<int>{});
    }

    void togglesAndPlottedSeries()
    {
        // The toggles' figures are passed in apart from the days. Weekly has none and reads "-";
        // 1829.5 is rounded and grouped to "1,830".
        ActiveInstallsChart chart(wavyDays(30), {{ActiveInstallsSeries::active, 140}, {ActiveInstallsSeries::active28d, 1829.5}}, false, {});
        showAt(chart, 760);
        // The set of shown lines passed in is empty, yet the daily line is plotted.
        QCOMPARE(chart.plottedSeries(), QList<ActiveInstallsSeries>{ActiveInstallsSeries::active});
        QCOMPARE(chart.toggleButton(ActiveInstallsSeries::active)->figureText(), QStringLiteral("140"));
        QCOMPARE(chart.toggleButton(ActiveInstallsSeries::active7d)->figureText(), QStringLiteral("-"));
        QCOMPARE(chart.toggleButton(ActiveInstallsSeries::active28d)->figureText(), QStringLiteral("1,830"));
        QM_VERIFY_LAYOUT(&chart);
        // Clicking DAU changes nothing; WAU twice returns to the former state.
        QTest::mouseClick(chart.toggleButton(ActiveInstallsSeries::active), Qt::LeftButton);
        QCOMPARE(chart.shown(), QSet<ActiveInstallsSeries>{ActiveInstallsSeries::active});
        QTest::mouseClick(chart.toggleButton(ActiveInstallsSeries::active7d), Qt::LeftButton);
        QTest::mouseClick(chart.toggleButton(ActiveInstallsSeries::active28d), Qt::LeftButton);
        QCOMPARE(chart.plottedSeries(), allActiveInstallsSeries());
        QVERIFY(chart.toggleButton(ActiveInstallsSeries::active7d)->isChecked());
        chart.plot()->select(10);
        QCOMPARE(chart.plot()->tooltipFor(10).rows.size(), 3);
        // Checked again now that all three lines are on and day 10 is selected.
        QM_VERIFY_LAYOUT(&chart);
        chart.grab().save(testsupport::artifactsDir(QStringLiteral("analytics")) + QStringLiteral("/active-installs-three-lines.png"));
        QTest::mouseClick(chart.toggleButton(ActiveInstallsSeries::active7d), Qt::LeftButton);
        QCOMPARE(chart.plottedSeries(), (QList<ActiveInstallsSeries>{ActiveInstallsSeries::active, ActiveInstallsSeries::active28d}));
        // New days keep the user's choice.
        chart.setContent(wavyDays(10), {});
        QCOMPARE(chart.plottedSeries(), (QList<ActiveInstallsSeries>{ActiveInstallsSeries::active, ActiveInstallsSeries::active28d}));
        // The choice of lines outlives setContent but the figures do not: the empty map replaces
        // the earlier 140.
        QCOMPARE(chart.toggleButton(ActiveInstallsSeries::active)->figureText(), QStringLiteral("-"));
    }

    void togglesByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        // Qt gives the main Return key and the keypad's Enter different codes, so each needs its
        // own row.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    // The weekly and monthly toggles are stops of the keyboard's path that a key toggles as a
    // click does; the daily one is no stop.
    void togglesByKeyboard()
    {
        QFETCH(int, key);
        ActiveInstallsChart chart(wavyDays(30), {{ActiveInstallsSeries::active, 140}}, false, {});
        showAt(chart, 760);
        QCOMPARE(chart.toggleButton(ActiveInstallsSeries::active)->focusPolicy(), Qt::NoFocus);
        ActiveInstallsToggle *weekly = chart.toggleButton(ActiveInstallsSeries::active7d);
        // The policy is a set of flags, so this tests the Tab bit alone and also accepts policies
        // that add click focus.
        QVERIFY(weekly->focusPolicy() & Qt::TabFocus);
        weekly->setFocus(Qt::TabFocusReason);
        QTest::keyClick(weekly, Qt::Key(key));
        QCOMPARE(chart.plottedSeries(), (QList<ActiveInstallsSeries>{ActiveInstallsSeries::active, ActiveInstallsSeries::active7d}));
        QVERIFY(weekly->isChecked());
        QTest::keyClick(weekly, Qt::Key(key));
        QCOMPARE(chart.plottedSeries(), QList<ActiveInstallsSeries>{ActiveInstallsSeries::active});
    }

    void emptyTextWithoutDailyValues_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("height");
        QTest::newRow("full") << false << 240;
        QTest::newRow("compact") << true << 144;
    }
    void emptyTextWithoutDailyValues()
    {
        QFETCH(bool, compact);
        // Both days have a daily value of 0, so the plot stays hidden although the weekly 5 and
        // monthly 9 are there.
        QFETCH(int, height);
        // Weekly and monthly values alone do not count.
        ActiveInstallsChart chart({activeDay(0, 0, 5, 9), activeDay(1, 0, 5, 9)}, {}, compact, {});
        showAt(chart, 600);
        QVERIFY(!chart.showsPlot());
        QVERIFY(chart.emptyLabel()->isVisible());
        QCOMPARE(chart.emptyLabel()->text(), QStringLiteral("No active installs counted yet"));
        QCOMPARE(chart.emptyLabel()->height(), height);
        // The compact form has no toggles and toggleButton returns null there, so a caller must
        // know the form before using the result.
        QCOMPARE(chart.toggleButton(ActiveInstallsSeries::active) != nullptr, !compact);
        QM_VERIFY_LAYOUT(&chart);
        // A list without days ends in the same empty text as days without daily values.
        chart.setContent({}, {});
        QVERIFY(chart.emptyLabel()->isVisible());
    }

    void compactFormDrawsTheDailyLineAlone()
    {
        // Weekly and monthly are asked for, but the compact form leaves them out of both the lines
        // and the tooltip.
        ActiveInstallsChart chart(wavyDays(30), {}, true, {ActiveInstallsSeries::active7d, ActiveInstallsSeries::active28d});
        showAt(chart, 420);
        QCOMPARE(chart.plottedSeries(), QList<ActiveInstallsSeries>{ActiveInstallsSeries::active});
        QCOMPARE(chart.plot()->tooltipFor(3).rows.size(), 1);
        QCOMPARE(chart.plot()->height(), 144 + 8);
        QM_VERIFY_LAYOUT(&chart);
    }

    void hoverTooltipStaysInsideAndReadsTheDay()
    {
        QList<ActivityDay> days = wavyDays(20);
        // The last day has no daily value but a monthly one, so its tooltip shows a "-" beside a
        // number.
        days[19] = activeDay(19, 0, 0, 1900);
        // A date that can't be parsed becomes the tooltip's title unchanged.
        days[3].date = QStringLiteral("not a day");
        ActiveInstallsChart chart(days, {}, false, {ActiveInstallsSeries::active28d});
        showAt(chart, 500);
        ActiveInstallsPlot *plot = chart.plot();
        // The last day at the right edge: the card is moved inside the chart.
        plot->hoverAt(plot->pointOf(19, 100));
        QCOMPARE(plot->selected(), std::optional<int>(19));
        QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is saved and painted on again; an
            // image takes one active painter at a time.
            QPainter p(&image);
            plot->paintContent(p);
        }
        // Painting is what places the tooltip, so its rectangle is read only after paintContent.
        QVERIFY(!plot->lastTooltipRect().isEmpty());
        QVERIFY(QRectF(plot->rect()).contains(plot->lastTooltipRect()));
        const ActiveInstallsTooltip last = plot->tooltipFor(19);
        QCOMPARE(last.title, QStringLiteral("Sat, Jan 20"));
        // Daily and monthly are shown, weekly is not, so there are two rows; the zero daily value
        // keeps its row.
        QCOMPARE(last.rows.size(), 2);
        QCOMPARE(last.rows[0].label, QStringLiteral("Daily active"));
        QCOMPARE(last.rows[0].value, QStringLiteral("-"));
        QCOMPARE(last.rows[1].value, QStringLiteral("1,900"));
        QCOMPARE(plot->tooltipFor(3).title, QStringLiteral("not a day"));
        image.save(testsupport::artifactsDir(QStringLiteral("analytics")) + QStringLiteral("/active-installs-hover-edge.png"));
        // A hover index beyond a shortened list draws nothing.
        chart.setContent(wavyDays(5), {});
        // Five days leave indexes 0 to 4, so 12 points past the end. Painting must cope with that
        // and leave the tooltip's rectangle empty.
        plot->select(12);
        QPainter p(&image);
        plot->paintContent(p);
        QVERIFY(plot->lastTooltipRect().isEmpty());
    }
};

QTEST_MAIN(TestActiveInstallsChart)
#include "tst_active_installs_chart.moc"
