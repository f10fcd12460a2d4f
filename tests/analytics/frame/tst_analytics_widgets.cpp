// The shared analytics widgets as drawn and as they behave: number panels and their strip,
// notices and empty states, the method note, pill menus and their rows, small chart widgets,
// event chips and badges, trend bars and the toast overlay. Every state shown runs the layout
// check and is saved in both appearances under artifacts/screens.
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsToasts.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/frame/AnalyticsFlowGeometry.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/frame/AnalyticsToastOverlay.h"
#include "analytics/frame/AnalyticsTrendBars.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {
// A page-coloured host with a column of widgets.
struct WidgetsHost {
    // The top-level window that is shown, checked and saved as a picture. It owns the column and,
    // through it, the widgets a test adds.
    QWidget host;
    QVBoxLayout *column;
    WidgetsHost()
    {
        // Makes the host paint its palette's Window colour behind the widgets; the function below
        // keeps that colour in step with the theme.
        host.setAutoFillBackground(true);
        const auto paint = [this] {
            QPalette p = host.palette();
            p.setColor(QPalette::Window, Theme::pageBackground());
            host.setPalette(p);
        };
        paint();
        // The host is the context object, so the connection ends with it and the function, which
        // holds this struct's address, is not called afterwards.
        QObject::connect(&Theme::shared(), &Theme::changed, &host, paint);
        column = new QVBoxLayout(&host);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(14);
    }
    // Call this once, after all widgets are added: the stretch goes in last and takes the spare
    // height, so the widgets keep to the top. Returns whether the window was really exposed.
    bool show(int width, int height)
    {
        column->addStretch(1);
        host.resize(width, height);
        host.show();
        const bool exposed = QTest::qWaitForWindowExposed(&host);
        // Delivers events still queued by the show and resize, so that geometry read by the caller
        // is settled.
        testsupport::deliverPostedEvents();
        return exposed;
    }
};

// Fills a window figure for tests. Eligible has two parts, a fractional count and a whole number
// of installs; an empty rate stands for a window that cannot be judged yet.
AnalyticsWindowFigure windowFigure(qint64 days, double eligible, qint64 eligibleInstalls, double count, std::optional<double> rate)
{
    AnalyticsWindowFigure w;
    w.days = days;
    w.eligible = AnalyticsCount{eligible, eligibleInstalls};
    w.count = count;
    w.rate = rate;
    return w;
}

// The missing third value makes the drawn line cope with a day that has no figure.
QList<std::optional<double>> sparkValues()
{
    return {0.31, 0.35, std::nullopt, 0.29, 0.4, 0.38, 0.44, 0.41, 0.47};
}

// Builds one panel of each form: with a caption, with a sparkline, and with a conversion window.
// The argument is the number of columns used below 960 points; empty means the strip stays in one
// row. The strip has no parent, so the caller must place it in a layout or delete it.
AnalyticsPanelStrip *threePanels(std::optional<int> narrow)
{
    auto *strip = new AnalyticsPanelStrip(narrow, 960);
    strip->addPanel(new AnalyticsPanel(QStringLiteral("Installs"), QStringLiteral("New installs first opened in the period."),
                                       QStringLiteral("12,480"), QStringLiteral("+8% on the previous 30 days")));
    strip->addPanel(new AnalyticsPanel(QStringLiteral("Onboarding completed"), std::nullopt, QStringLiteral("41%"), std::nullopt,
                                       new AnalyticsSparkline(sparkValues(), [] { return Theme::accentBlue(); })));
    strip->addPanel(new AnalyticsWindowPanel(QStringLiteral("Paid"), 0.034, windowFigure(7, 9800, 9800, 333, 0.034)));
    return strip;
}
} // namespace

class TestAnalyticsWidgets : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and data row. It also restores instant motion if the fade
    // test, which turns it off, stops early at a failed check.
    void init() { kit::setInstantMotionForTesting(true); }

    // The column's margins take 48 points, so the 1080-point window leaves 1032 for the strip,
    // above the limit of 960, and the 720-point window leaves 672, below it.
    void panelStripWrapsBelowItsWidth()
    {
        WidgetsHost wide;
        AnalyticsPanelStrip *strip = threePanels(2);
        wide.column->addWidget(strip);
        QVERIFY(wide.show(1080, 420));
        QM_VERIFY_LAYOUT(&wide.host);
        // The cells are computed for the strip's real width after layout, so the rows checked are
        // those on screen.
        QList<QRect> cells = strip->cellRects(strip->width());
        QCOMPARE(cells[0].top(), cells[2].top());  // one row from 960 points
        QVERIFY(testsupport::saveInBothAppearances(wide.host, QStringLiteral("analytics-panels-wide")));

        WidgetsHost narrow;
        AnalyticsPanelStrip *wrapped = threePanels(2);
        narrow.column->addWidget(wrapped);
        QVERIFY(narrow.show(720, 460));
        QM_VERIFY_LAYOUT(&narrow.host);
        cells = wrapped->cellRects(wrapped->width());
        QCOMPARE(cells[0].top(), cells[1].top());
        QVERIFY(cells[2].top() > cells[0].bottom());             // a second row below a rule
        QCOMPARE(cells[2].width(), wrapped->width());            // the last alone spreads wide
        // QRect::right() is the last pixel inside the cell. The rule takes the pixel at right() +
        // 1, so the next cell begins at right() + 2.
        QCOMPARE(cells[1].left(), cells[0].right() + 2);          // one 1-point rule between
        QVERIFY(testsupport::saveInBothAppearances(narrow.host, QStringLiteral("analytics-panels-narrow")));

        // Without narrow columns the strip never wraps.
        AnalyticsPanelStrip *fixed = threePanels(std::nullopt);
        // This strip is neither shown nor given a parent, which is why it is deleted by hand. At
        // 500 points it is well below the limit, yet its three panels must stay in one row.
        fixed->resize(500, 100);
        QCOMPARE(fixed->gridFor(500).rows(3).size(), 1);
        delete fixed;
    }

    // Rows are the children divided by the columns, rounded up: three children in two columns need
    // two rows. Zero columns is treated as one, and nine columns for three children still make a
    // single row.
    void gridRows_data()
    {
        QTest::addColumn<int>("columns");  // -1: none
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::newRow("none: one row") << -1 << 5 << 1;
        QTest::newRow("zero counts as one") << 0 << 3 << 3;
        QTest::newRow("one") << 1 << 3 << 3;
        QTest::newRow("two of three") << 2 << 3 << 2;
        QTest::newRow("more than children") << 9 << 3 << 1;
    }
    void gridRows()
    {
        QFETCH(int, columns);
        QFETCH(int, count);
        QFETCH(int, rows);
        // The test table carries plain integers, so a negative number is turned into the empty
        // optional here.
        const AnalyticsPanelStrip::DividedGrid grid{columns < 0 ? std::nullopt : std::optional<int>(columns)};
        QCOMPARE(grid.rows(count).size(), rows);
    }

    void sparklinePoints()
    {
        // Four values across 96 points lie 32 apart. Missing values keep their place, so the two
        // fives land at x = 32 and x = 96. With no spread between them, both sit on the bottom
        // line, at y = 30.
        const QList<QPointF> pts = AnalyticsSparkline::points({std::nullopt, 5.0, std::nullopt, 5.0}, 96, 32);
        QCOMPARE(pts, (QList<QPointF>{QPointF(32, 30), QPointF(96, 30)}));
        // Missing, infinite and NaN values are all dropped. That leaves one usable point, which
        // cannot make a line, so nothing is returned.
        QVERIFY(AnalyticsSparkline::points({std::nullopt, 3.0, std::numeric_limits<double>::infinity(), std::nan("")}, 96, 32).isEmpty());
        // The lowest value sits at 30 and the highest at 2: a height of 32 with 2 points kept free
        // at each edge.
        const QList<QPointF> range = AnalyticsSparkline::points({1.0, 3.0}, 10, 32);
        QCOMPARE(range.first().y(), 30.0);
        QCOMPARE(range.last().y(), 2.0);
        // With nothing to draw, the widget hides itself and limits its size to zero, so it takes
        // no room in a panel.
        AnalyticsSparkline nothing({std::nullopt}, [] { return Theme::accentBlue(); });
        QVERIFY(nothing.isHidden());
        QCOMPARE(nothing.maximumSize(), QSize(0, 0));
    }

    // The one-in text is the reciprocal rounded to a whole number: 1 / 0.034 is 29.4 and gives 29,
    // while 1 / 0.6 is 1.67 and gives 2. Zero, negative and NaN rates have no such text.
    void oneInAndWindowTexts()
    {
        QCOMPARE(AnalyticsOneIn::text(0.034), std::optional<QString>(QStringLiteral("1 in 29")));
        QCOMPARE(AnalyticsOneIn::text(1), std::optional<QString>(QStringLiteral("1 in 1")));
        QCOMPARE(AnalyticsOneIn::text(0.6), std::optional<QString>(QStringLiteral("1 in 2")));
        QCOMPARE(AnalyticsOneIn::text(0.0), std::nullopt);
        QCOMPARE(AnalyticsOneIn::text(-0.2), std::nullopt);
        QCOMPARE(AnalyticsOneIn::text(std::nan("")), std::nullopt);

        // The window has a rate, so 0.034 is shown instead of the overall 0.05. The detail rounds
        // the count 33.5 up to 34 and sets it against 980 installs.
        const auto judged = AnalyticsWindowPanel::content(QStringLiteral("Paid"), 0.05, windowFigure(7, 980.4, 980, 33.5, 0.034));
        QCOMPARE(judged.label, QStringLiteral("Paid in 7 days"));
        QCOMPARE(judged.value, QStringLiteral("3.4%"));
        QCOMPARE(judged.detail, std::optional<QString>(QStringLiteral("34 of 980 installs")));
        QVERIFY(judged.hint->startsWith(QStringLiteral("Converted within 7 days of the first open")));
        // No install is old enough and the rate is empty, so the panel falls back to the overall
        // fraction and says so in its detail. One day also checks the singular wording.
        const auto early = AnalyticsWindowPanel::content(QStringLiteral("Trial"), 0.12, windowFigure(1, 0, 0, 0, std::nullopt));
        QCOMPARE(early.label, QStringLiteral("Trial in 1 day"));
        QCOMPARE(early.value, QStringLiteral("12%"));  // the overall fraction, not the window's
        QCOMPARE(early.detail, std::optional<QString>(QStringLiteral("So far, too early to compare")));
        QCOMPARE(early.hint, std::optional<QString>(QStringLiteral("No install in this period is 1 day old yet.")));
        QCOMPARE(early.oneInRate, std::optional<double>(0.12));
        // With neither an overall fraction nor a window, the value is a dash instead of a
        // misleading zero.
        const auto plain = AnalyticsWindowPanel::content(QStringLiteral("Paid"), std::nullopt, std::nullopt);
        QCOMPARE(plain.value, QStringLiteral("-"));
        QCOMPARE(AnalyticsWindowPanel::dayText(0), QStringLiteral("0 days"));
    }

    void panelLabelHint()
    {
        AnalyticsPanelLabel with(QStringLiteral("Installs"), QStringLiteral("<b>x</b>"));
        AnalyticsPanelLabel without(QStringLiteral("Installs"));
        QVERIFY(without.toolTip().isEmpty());
        // The hint shows as written: markup characters stay characters.
        QVERIFY(with.toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
        // The enter event is sent straight to the labels, so the result does not depend on where
        // the real pointer is or on the labels being shown.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&with, &enter);
        QCoreApplication::sendEvent(&without, &enter);
        QVERIFY(with.showsUnderline());
        // The underline announces a hint, so a label without one must stay plain even while
        // hovered.
        QVERIFY(!without.showsUnderline());
    }

    // Each row lists the expected notices by how their text starts, in order. A rate of 1.0 means
    // that nothing is sampled and adds no notice.
    void noticesFollowTheHeader_data()
    {
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("starts");
        // The app is both suspended and not accepting, but the reader gets a single notice, the
        // stronger one.
        QTest::newRow("stopped beats paused") << true << false << 1.0 << QStringList{"Analytics is stopped"};
        QTest::newRow("paused") << false << false << 1.0 << QStringList{"Collection is paused"};
        // The sampling notice is independent of the state notice, so both appear, with the state
        // first.
        QTest::newRow("stopped and sampled") << true << true << 0.5 << QStringList{"Analytics is stopped", "Sampled at 50%"};
        // 0.0005 is 0.05%, too small for the smallest percentage shown, so it reads as less than
        // 0.1% and not as zero.
        QTest::newRow("tiny sample") << false << true << 0.0005 << QStringList{"Sampled at <0.1%"};
        QTest::newRow("five per cent") << false << true << 0.05 << QStringList{"Sampled at 5%"};
        QTest::newRow("all well") << false << true << 1.0 << QStringList{};
    }
    void noticesFollowTheHeader()
    {
        QFETCH(bool, suspended);
        QFETCH(bool, accepting);
        QFETCH(double, rate);
        QFETCH(QStringList, starts);
        AnalyticsAppHeader h;
        h.suspended = suspended;
        h.accepting = accepting;
        h.sampleRate = rate;
        const QList<AnalyticsNotices::Notice> notices = AnalyticsNotices::notices(h);
        // The sizes must match before the loop, which uses one index for both lists; a mismatch
        // ends the test here.
        QCOMPARE(notices.size(), starts.size());
        for (int i = 0; i < starts.size(); ++i)
            QVERIFY2(notices[i].text.startsWith(starts[i]), qPrintable(notices[i].text));
        // In its column: shown with notices, hidden without.
        QWidget column;
        auto *view = new AnalyticsNotices(&column);
        view->setApp(h);
        // isHidden is asked instead of isVisible because the parent is not shown: isVisible would
        // be false in every row.
        QCOMPARE(view->isHidden(), starts.isEmpty());
    }

    // Paragraphs know two marks: double asterisks for medium weight and backticks for code.
    // Everything else, including HTML, single asterisks and links, must come out as readable text.
    void methodNoteStylesOnlyStrongAndCode()
    {
        const QString plain = QStringLiteral("Counts every install once.");
        QCOMPARE(AnalyticsMethodNote::styledParagraph(plain), plain);
        // One string mixes the two supported marks with raw HTML, a single-asterisk emphasis and a
        // link, so escaping and styling are tested together.
        const QString styled = AnalyticsMethodNote::styledParagraph(QStringLiteral("A **rate** of `trial_start` <b>x</b> *soft* [l](http://e)"));
        QVERIFY(styled.contains(QStringLiteral("font-weight:500;\">rate</span>")));
        // The code in the shipped monospaced face, never the machine's `monospace`.
        QVERIFY(styled.contains(QStringLiteral("font-family:'JetBrains Mono'; font-size:12px;\">trial_start</span>")));
        QVERIFY(styled.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
        QVERIFY(styled.contains(QStringLiteral("*soft* [l](http://e)")));  // other markup stays as written
        QVERIFY(!styled.contains(QStringLiteral("<a")));
        // Unpaired markers are text, not dropped.
        QCOMPARE(AnalyticsMethodNote::styledParagraph(QStringLiteral("a ** b ` c")), QStringLiteral("a ** b ` c"));
    }

    // Places notices, an empty state, both sizes of empty note and a method note on one page, then
    // opens and closes the note's popover.
    void emptyStatesAndNotesAsDrawn()
    {
        WidgetsHost page;
        auto *notices = new AnalyticsNotices;
        AnalyticsAppHeader h;
        // Suspended and sampled at a quarter give two notices at once, so the layout check covers
        // them stacked.
        h.suspended = true;
        h.sampleRate = 0.25;
        notices->setApp(h);
        page.column->addWidget(notices);
        page.column->addWidget(new AnalyticsEmptyState(QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("No events yet"),
                                                       QStringLiteral("Analytics is on for Fern, but the app has not sent anything.")));
        auto *notes = new QHBoxLayout;
        // The last argument asks for the compact form, whose margins of 16 and 24 points are
        // checked after the page is shown.
        auto *compact = new AnalyticsEmptyNote(QStringLiteral("No screens in this period"), std::nullopt, true);
        notes->addWidget(compact);
        notes->addWidget(new AnalyticsEmptyNote(QStringLiteral("No events match"), QStringLiteral("magnifyingglass"), false));
        page.column->addLayout(notes);
        auto *method = new AnalyticsMethodNote(QStringLiteral("How this is calculated"),
                                               {QStringLiteral("Each **install** counts once per day it sends `app_open`."),
                                                QStringLiteral("Plain text with <i>markup</i> shows as written.")});
        // Left alignment keeps the note at its own width; without it the column would stretch it
        // across the page.
        page.column->addWidget(method, 0, Qt::AlignLeft);
        QVERIFY(page.show(1000, 760));
        QM_VERIFY_LAYOUT(&page.host);
        QCOMPARE(compact->layout()->contentsMargins(), QMargins(16, 24, 16, 24));
        QVERIFY(testsupport::saveInBothAppearances(page.host, QStringLiteral("analytics-notices")));
        method->toggle();
        QVERIFY(method->isShowing());
        // Visibility is polled because the popover may appear a moment after toggle, whereas
        // isShowing changes at once in both directions.
        QTRY_VERIFY(method->popover()->isVisible());
        QCOMPARE(method->popover()->content()->width(), 440);
        QM_VERIFY_LAYOUT(method->popover());
        QVERIFY(testsupport::saveInBothAppearances(*method->popover(), QStringLiteral("analytics-method-note")));
        method->toggle();
        QVERIFY(!method->isShowing());
    }

    // Draws three pills in different styles, opens the first one's menu and follows a choice
    // through its action to the closing of the menu.
    void pillMenusCloseAfterEveryChoice()
    {
        WidgetsHost page;
        auto *row = new QHBoxLayout;
        // Counts the actions run by the rows in the menu and, later, by the loose row. The rows
        // capture it by reference, so it is declared before they are made.
        int chosen = 0;
        auto *pill = new AnalyticsMenuPill(QStringLiteral("Version"));
        pill->setPrefix(QStringLiteral("Version"));
        pill->setTitle(QStringLiteral("All versions"));
        pill->setPlaceholder(true);
        pill->setEmphasized(true);
        // The menu content comes from this function, which hands over newly made widgets, so no
        // row widget is shared between two openings.
        pill->items = [&chosen] {
            // The count 812.5 is displayed as a whole number; the check further down expects 813.
            return QList<QWidget *>{new AnalyticsMenuHeading(QStringLiteral("Recent")),
                                    new AnalyticsMenuChoice(QStringLiteral("2.4.0"), 812.5, true, true, [&chosen] { ++chosen; }),
                                    new AnalyticsMenuDivider,
                                    new AnalyticsMenuChoice(QStringLiteral("2.3.0"), std::nullopt, true, false, [&chosen] { ++chosen; })};
        };
        auto *active = new AnalyticsMenuPill(QStringLiteral("Country"));
        // Longer than the pill may grow, so that its width stops at 240 points and the title has
        // to be cut.
        active->setTitle(QStringLiteral("United States of America and its many outlying territories"));
        active->setActive(true);
        auto *fixed = new AnalyticsMenuPill(QStringLiteral("Event"));
        fixed->setTitle(QStringLiteral("onboarding_step"));
        fixed->setMonospaced(true);
        fixed->setDashed(true);
        // A set width replaces the one worked out from the title, which is why this pill must
        // measure exactly 224.
        fixed->setPillWidth(224);
        row->addWidget(pill);
        row->addWidget(active);
        row->addWidget(fixed);
        row->addStretch(1);
        page.column->addLayout(row);
        QVERIFY(page.show(900, 300));
        QM_VERIFY_LAYOUT(&page.host);
        QCOMPARE(active->width(), 240);             // grows to its largest width and cuts the title
        QVERIFY(active->face().elidesAt(active->width()));
        QCOMPARE(fixed->width(), 224);
        // Reads as an implication: the check passes outright if the face is not emphasized, and
        // otherwise demands weight 400 for the title.
        QVERIFY(!pill->face().emphasized || pill->face().titleFont().weight() == QFont::Weight(appFontWeight(400)));
        QVERIFY(testsupport::saveInBothAppearances(page.host, QStringLiteral("analytics-pills")));

        Popover *menu = pill->openMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->content()->width() >= 200);     // short labels still give a 200-point menu
        QM_VERIFY_LAYOUT(menu);
        QVERIFY(testsupport::saveInBothAppearances(*menu, QStringLiteral("analytics-pill-menu")));
        auto rows = menu->findChildren<AnalyticsMenuChoice *>();
        // The menu has four items, but the heading and the divider are of other types, so two
        // choices are found.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->countText(), QStringLiteral("813"));
        rows[0]->choose();  // the selected row: nothing changes, the menu still closes
        QCOMPARE(chosen, 1);
        // Closing may take a moment, so the pill's menu is polled until it is gone.
        QTRY_VERIFY(!pill->menu());

        // A row outside any menu runs its action and closes nothing.
        AnalyticsMenuChoice loose(QStringLiteral("Alone"), std::nullopt, false, false, [&chosen] { ++chosen; });
        loose.choose();
        QCOMPARE(chosen, 2);
        // A disabled row shows its state by the secondary text colour and gives no highlight.
        loose.setEnabled(false);
        QCOMPARE(loose.labelColor(), Theme::textSecondary());
        QVERIFY(!loose.showsHighlight());
    }

    // This menu is filled through rows, which describes the choices as values, where the test
    // above supplied finished widgets through items.
    void menuOfManyRowsScrolls()
    {
        AnalyticsMenuPill pill(QStringLiteral("Country"));
        pill.setTitle(QStringLiteral("All"));
        pill.rows = [] {
            QList<AnalyticsMenuRow> rows;
            // Forty rows are far more than fit, so the content stops at a height of 340 points and
            // the rest is reached by scrolling. The fourth row, index 3, is the selected one.
            for (int i = 0; i < 40; ++i)
                rows.append(AnalyticsMenuRow::choice(QStringLiteral("Country %1").arg(i), i == 3, [] {}));
            return rows;
        };
        pill.show();
        Popover *menu = pill.openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->content()->height(), 340);
    }

    void smallChartsAsDrawn()
    {
        WidgetsHost page;
        // The days include a tie for the highest count on 5 and 6 March, an empty day, and a day
        // of 2 beside 1,204, whose bar would be next to nothing in true proportion.
        const QList<AnalyticsDailyEvents> days{{QStringLiteral("2024-03-04"), 40},  {QStringLiteral("2024-03-05"), 1204},
                                               {QStringLiteral("2024-03-06"), 1204}, {QStringLiteral("2024-03-07"), 0},
                                               {QStringLiteral("2024-03-08"), 2},   {QStringLiteral("2024-03-09"), 600}};
        auto *bars = new AnalyticsDailyBars(days, 90, 24);
        // The only day has no events, so this chart draws a dash and offers no tooltip.
        auto *none = new AnalyticsDailyBars({{QStringLiteral("2024-03-04"), 0}}, 90, 24);
        auto *chartsRow = new QHBoxLayout;
        chartsRow->addWidget(bars);
        chartsRow->addWidget(none);
        auto *share = new AnalyticsShareBar(0.42, 4);
        // The stretch factor gives the share bar the width left over by the two charts.
        chartsRow->addWidget(share, 1);
        page.column->addLayout(chartsRow);
        // The long closing note makes the card wrap, so the layout check covers a tooltip of
        // several lines.
        page.column->addWidget(new AnalyticsChartTooltip(QStringLiteral("Tue, Mar 5"),
                                                         {{QStringLiteral("Daily"), QStringLiteral("1,204")},
                                                          {QStringLiteral("Weekly"), QStringLiteral("4,810")}},
                                                         QStringLiteral("Version 2.4.0 shipped this day; the paywall copy changed with it.")),
                               0, Qt::AlignLeft);
        auto *legend = new QHBoxLayout;
        legend->addWidget(new AnalyticsLegendItem(AnalyticsLegendItem::Swatch::square([] { return Theme::textPrimary(); }), QStringLiteral("Daily")));
        legend->addWidget(new AnalyticsLegendItem(AnalyticsLegendItem::Swatch::line([] { return Theme::textPrimary(); }), QStringLiteral("Weekly")));
        // Dashes of 4 with gaps of 3 need flat caps, as checked below: square or round caps extend
        // each dash and would eat into the gaps.
        auto *dashed = new AnalyticsLegendItem(AnalyticsLegendItem::Swatch::line([] { return Theme::textSecondary(); }, {4, 3}),
                                               QStringLiteral("Previous period"));
        legend->addWidget(dashed);
        legend->addStretch(1);
        page.column->addLayout(legend);
        auto *numbers = new AnalyticsAllNumbers(QStringLiteral("All numbers, step by step"),
                                                new QLabel(QStringLiteral("Install 1,000 · Start 800 · Paid 40")));
        page.column->addWidget(numbers);
        QVERIFY(page.show(760, 420));
        QM_VERIFY_LAYOUT(&page.host);
        QVERIFY(testsupport::saveInBothAppearances(page.host, QStringLiteral("analytics-small-charts")));
        // The content starts folded away. Showing it changes the height of the page, so the layout
        // is checked a second time.
        numbers->toggle();
        QCOMPARE(numbers->buttonText(), QStringLiteral("Hide all numbers"));
        QVERIFY(numbers->content()->isVisible());
        QM_VERIFY_LAYOUT(&page.host);

        QCOMPARE(AnalyticsDailyBars::tooltipText(days), QStringLiteral("Busiest day Mar 5: 1,204"));  // the earlier of a tie
        QVERIFY(none->showsDash());
        QVERIFY(none->toolTip().isEmpty());
        QCOMPARE(dashed->lineCap(), Qt::FlatCap);
        // Shares are clamped to the bar: 1.7 fills all 200 points and -0.2 fills none. NaN and a
        // missing share also give zero, so no invalid width reaches the painting.
        QCOMPARE(AnalyticsShareBar::fillWidth(1.7, 200), 200.0);
        QCOMPARE(AnalyticsShareBar::fillWidth(-0.2, 200), 0.0);
        QCOMPARE(AnalyticsShareBar::fillWidth(std::nan(""), 200), 0.0);
        QCOMPARE(AnalyticsShareBar::fillWidth(std::nullopt, 200), 0.0);
    }

    // Works on computed rectangles and sizes alone, so exact numbers can be compared without
    // showing a window.
    void dailyBarGeometry()
    {
        QList<AnalyticsDailyEvents> thirty;
        for (int i = 0; i < 30; ++i)
            thirty.append({QStringLiteral("2024-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')), i == 0 ? 0.001 : 100.0});
        // 90 points for 30 days gives steps of 3: a bar of 2 and a gap of 1. The first day's true
        // height would be 24 × 0.001 / 100, far below a pixel, so it is raised to 1.5.
        const QList<QRectF> wide = AnalyticsDailyBars::barRects(thirty, 90, 24);
        QCOMPARE(wide[1].width(), 2.0);
        QCOMPARE(wide[0].height(), 1.5);  // a tiny day still shows
        // 60 points for 30 days gives steps of 2. The bars keep their width of 2, so the third one
        // starts at 4 and touches its neighbour.
        const QList<QRectF> tight = AnalyticsDailyBars::barRects(thirty, 60, 24);
        QCOMPARE(tight[1].width(), 2.0);
        QCOMPARE(tight[2].left(), 4.0);  // no gap
        // A title alone is narrower than the card's smallest width, so the result is 150 points.
        const auto tooltip = AnalyticsChartTooltip::cardSize(QStringLiteral("Mar 5"), {}, std::nullopt);
        QCOMPARE(tooltip.width(), 150.0);
        // The long note widens the card to its limit of 220 and then wraps; the 40 points of extra
        // height show that it takes several lines.
        const auto wrapped = AnalyticsChartTooltip::cardSize(QStringLiteral("Mar 5"), {}, QStringLiteral("Version 2.4.0 shipped this day and the paywall copy changed with it, so compare the days before and after with care."));
        QCOMPARE(wrapped.width(), 220.0);
        QVERIFY(wrapped.height() > tooltip.height() + 40);
    }

    void chipsAndBadgesAsDrawn()
    {
        WidgetsHost page;
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(6, 6, chips);
        using T = AnalyticsEventChips::Tone;
        // Covers one chip in each listed tone. The text "open" is given a count of 1200 in the
        // loop below and the others 1, so chips with and without a count are drawn side by side.
        const QList<std::pair<QString, T>> all{{QStringLiteral("open"), T::open},       {QStringLiteral("plan"), T::step},
                                               {QStringLiteral("done"), T::done},       {QStringLiteral("paywall"), T::money},
                                               {QStringLiteral("paid"), T::paid},       {QStringLiteral("denied"), T::lost},
                                               {QStringLiteral("Settings"), T::screen}, {QStringLiteral("custom_event"), T::other}};
        for (const auto &[text, tone] : all)
            flow->addWidget(new AnalyticsEventChip(text, tone, text == QLatin1String("open") ? 1200 : 1));
        // This chip and the next each switch on one of the two optional flags at the end of the
        // constructor, so both variants are in the picture.
        flow->addWidget(new AnalyticsEventChip(QStringLiteral("debug_ping"), T::other, 1, true));
        flow->addWidget(new AnalyticsEventChip(QStringLiteral("purchase"), T::paid, 1, false, true));
        page.column->addWidget(chips);
        auto *badges = new QHBoxLayout;
        // The badge displays its text in capitals, but its accessible name keeps the original
        // spelling and adds the second text after a comma, as checked below.
        auto *strong = new AnalyticsBadge(QStringLiteral("Winner"), AnalyticsBadge::Style::strong, QStringLiteral("Likely better"));
        badges->addWidget(new AnalyticsBadge(QStringLiteral("Outline"), AnalyticsBadge::Style::outline));
        badges->addWidget(new AnalyticsBadge(QStringLiteral("Muted"), AnalyticsBadge::Style::muted));
        badges->addWidget(new AnalyticsBadge(QStringLiteral("Quiet"), AnalyticsBadge::Style::quiet));
        badges->addWidget(strong);
        badges->addStretch(1);
        page.column->addLayout(badges);
        auto *tiles = new AnalyticsColumnTiles(4, 1);
        tiles->setFixedHeight(60);
        page.column->addWidget(tiles);
        QVERIFY(page.show(640, 260));
        QM_VERIFY_LAYOUT(&page.host);
        QVERIFY(testsupport::saveInBothAppearances(page.host, QStringLiteral("analytics-chips")));
        QCOMPARE(strong->accessibleName(), QStringLiteral("Winner, Likely better"));
        QCOMPARE(strong->shownText(), QStringLiteral("WINNER"));
        AnalyticsEventChip single(QStringLiteral("open"), T::open, 1);
        // A single event needs no count, so the text is empty; for more than one it begins with a
        // space that separates it from the name.
        QCOMPARE(single.countText(), QString());
        AnalyticsEventChip many(QStringLiteral("open"), T::open, 1200);
        QCOMPARE(many.countText(), QStringLiteral(" ×1,200"));
    }

    // Draws a full chart with three series and an empty one, then moves the hover to both ends and
    // by a mouse event.
    void trendBarsAsDrawn()
    {
        WidgetsHost page;
        AnalyticsTrendBarsData data;
        for (int i = 0; i < 30; ++i) {
            // The remainders make the days uneven but the same on every run. Day 0 gives 20, 8 and
            // 0, a sum of 28; the third series is zero on every fourth day, which tests an empty
            // segment.
            const double a = 20 + (i * 7) % 13, b = 8 + (i * 5) % 7, c = i % 4;
            data.days.append({QStringLiteral("2024-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')), a + b + c, {a, b, c}});
        }
        data.max = AnalyticsTrendBarsData::maxOfDays(data.days);
        // The total is set independently of the days. It is what the bar area's accessible name
        // reports as "1,480 events by day".
        data.total = 1480;
        // The first name is too long for its place, to test the legend's layout, and the last
        // entry has no share at all.
        data.legend = {{QStringLiteral("monthly_premium_with_a_very_long_product_identifier"), 0.61},
                       {QStringLiteral("annual"), 0.3},
                       {QStringLiteral("Other"), std::nullopt}};
        auto *bars = new AnalyticsTrendBars(data, 96);
        page.column->addWidget(bars);
        AnalyticsTrendBarsData empty;
        // The total is 12 but the only day is zero. The bar area must still be hidden, so the
        // days' values decide this, not the total.
        empty.total = 12;
        empty.days = {{QStringLiteral("2024-03-01"), 0, {0}}};
        auto *none = new AnalyticsTrendBars(empty, 96);
        page.column->addWidget(none);
        QVERIFY(page.show(700, 460));
        QM_VERIFY_LAYOUT(&page.host);
        QVERIFY(testsupport::saveInBothAppearances(page.host, QStringLiteral("analytics-trend-bars")));
        QVERIFY(!none->barArea()->isVisible());

        // Hover the first and the last bar: the tooltip stays inside the bar area.
        bars->setHovered(0);
        // Centred on the first bar, the tooltip would stick out on the left, so its position is
        // held at zero.
        QCOMPARE(*bars->tooltipLeft(), 0.0);
        QVERIFY(bars->tooltip()->isVisible());
        QVERIFY(testsupport::saveInBothAppearances(page.host, QStringLiteral("analytics-trend-bars-hover")));
        bars->setHovered(29);
        // The tooltip widget is wider than its visible card by a shadow margin on each side. Both
        // are taken off before the card's right edge is compared with the end of the bar area.
        const double tipW = bars->tooltip()->width() - 2 * AnalyticsChartTooltip::shadowMargin;
        QCOMPARE(*bars->tooltipLeft() + tipW, double(bars->barArea()->width()));
        // Each bar has a thirtieth of the width, so 3.5 of these parts is the middle of the fourth
        // bar, which has index 3.
        const QPointF inFourth(bars->barArea()->width() / 30.0 * 3.5, 40);
        QMouseEvent move(QEvent::MouseMove, inFourth, bars->barArea()->mapToGlobal(inFourth), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bars->barArea(), &move);
        QCOMPARE(bars->hovered(), std::optional<int>(3));
        bars->setHovered(std::nullopt);
        QVERIFY(!bars->tooltip()->isVisible());
        QCOMPARE(bars->barArea()->accessibleName(), QStringLiteral("1,480 events by day"));
    }

    // Two windows share one toast model. A toast shown without an active window appears in both,
    // and one shown while a window is active appears there alone.
    void toastsBelongToTheirWindow()
    {
        AnalyticsToasts toasts;
        quintptr active = 0;
        // Stands for the system's notion of the active window: zero means none, and the test
        // changes the variable to move the focus without real activation.
        toasts.activeWindow = [&active]() -> std::optional<quintptr> {
            if (active == 0)
                return std::nullopt;
            return active;
        };
        QWidget first, second;
        first.resize(700, 400);
        second.resize(700, 400);
        // Each overlay is owned by its window and refers to the shared toasts. The toasts are
        // declared first, so they are still alive when the windows and overlays are destroyed.
        auto *firstOverlay = new AnalyticsToastOverlay(toasts, &first);
        auto *secondOverlay = new AnalyticsToastOverlay(toasts, &second);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));

        // A message of nothing but spaces is ignored, so no empty toast appears.
        toasts.show(QStringLiteral("   "));
        QVERIFY(!toasts.current());
        // No key window: every window shows it.
        toasts.show(QStringLiteral("Pinned to the Overview."));
        QVERIFY(firstOverlay->toastView() && secondOverlay->toastView());
        // Bound to the first window: only there.
        active = quintptr(&first);
        // The new toast takes the place of the one on screen and belongs to the window that is
        // active now, so the second overlay loses its view.
        toasts.show(QStringLiteral("Unpinned from the Overview."));
        QVERIFY(firstOverlay->toastView());
        QVERIFY(!secondOverlay->toastView());
        AnalyticsToastView *view = firstOverlay->toastView();
        QCOMPARE(view->message(), QStringLiteral("Unpinned from the Overview."));
        QVERIFY(first.rect().contains(view->geometry()));
        // right() is the last pixel inside, hence the extra 1. The widget carries a 12-point
        // shadow margin, so 20 points to the visible edge leave 8 to the widget's own.
        QCOMPARE(first.width() - view->geometry().right() - 1, 8);  // 20 points in, less the shadow margin
        QM_VERIFY_LAYOUT(&first);
        QVERIFY(testsupport::saveInBothAppearances(first, QStringLiteral("analytics-toast")));
        // A click outside the toast reaches the screen (the overlay only takes the toast's area).
        QVERIFY(!firstOverlay->mask().contains(QPoint(10, 10)));
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
        QVERIFY(!toasts.current());
        QTRY_VERIFY(!firstOverlay->toastView());

        // A long message wraps in a 420-point toast, at most three lines.
        toasts.show(QString(60, QLatin1Char('w')) + QStringLiteral(" ") + QString(60, QLatin1Char('v')));
        QVERIFY(firstOverlay->toastView());
        // The 24 points are the shadow margin of 12 on both sides, so the visible part measures
        // 420.
        QCOMPARE(firstOverlay->toastView()->width() - 24, 420);
        toasts.dismiss();
        toasts.dismiss();  // nothing on screen: nothing happens
        QVERIFY(!toasts.current());
    }

    // A screen reader reads the toast as one text with a "Dismiss" action that removes it; the
    // toast fades in as it moves up, and fades out as it moves down before it goes.
    void toastDismissActionAndFades()
    {
        // The fades have to take real time here, as with instant motion there would be no halfway
        // state to observe.
        kit::setInstantMotionForTesting(false);
        AnalyticsToasts toasts;
        QWidget window;
        window.resize(700, 400);
        auto *overlay = new AnalyticsToastOverlay(toasts, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        toasts.show(QStringLiteral("Pinned to the Overview."));
        AnalyticsToastView *view = overlay->toastView();
        QVERIFY(view);
        auto *fadeIn = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
        // Checked right after the toast is shown, while the opacity is still on its way up to 1.
        QVERIFY(fadeIn && fadeIn->isEnabled() && fadeIn->opacity() < 1);
        // The end of the fade is recognised by the effect being switched off, with its opacity
        // left at full.
        QTRY_VERIFY(!fadeIn->isEnabled());
        QCOMPARE(fadeIn->opacity(), 1.0);

        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(view);
        QVERIFY(a && a->actionInterface());
        QCOMPARE(a->role(), QAccessible::StaticText);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Pinned to the Overview."));
        QVERIFY(a->actionInterface()->actionNames().contains(QStringLiteral("Dismiss")));
        // Runs the named action through the accessibility interface, the way a screen reader
        // would, without any mouse event.
        a->actionInterface()->doAction(QStringLiteral("Dismiss"));
        // The model and the overlay's current view are cleared at once; the old view lives on as
        // the leaving one until its fade ends.
        QVERIFY(!toasts.current());
        QVERIFY(!overlay->toastView());
        // The view is deleted when its fade is over, so a guarded pointer is used, which becomes
        // null at that moment.
        QPointer<AnalyticsToastView> leaving = overlay->leavingView();
        QCOMPARE(leaving.data(), view);
        auto *fadeOut = qobject_cast<QGraphicsOpacityEffect *>(leaving->graphicsEffect());
        QVERIFY(fadeOut && fadeOut->isEnabled());
        // The order matters: the effect belongs to the view and is deleted with it, so its opacity
        // may be read only while the view still exists.
        QTRY_VERIFY(!leaving || fadeOut->opacity() < 0.5);
        QTRY_VERIFY(!leaving);
        // Once the last view has gone the overlay hides too, so nothing remains on top of the
        // window.
        QTRY_VERIFY(!overlay->isVisible());
        kit::setInstantMotionForTesting(true);
    }

    // Follows the reader through showing, minimizing and restoring a window, collecting each value
    // it reports.
    void visibilityReaderReportsChangesOnce()
    {
        QList<bool> reports;  // outlives the window, which reports once more as it closes
        QWidget window;
        auto *inner = new QWidget(&window);
        auto *reader = new AnalyticsWindowVisibilityReader(inner, [&reports](bool v) { reports.append(v); });
        // The reader reports once when it is made; the window is not shown yet, so that first
        // value is false.
        QCOMPARE(reports, (QList<bool>{false}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(reports, (QList<bool>{false, true}));
        // Asking twice for a report while nothing has changed must add nothing to the list.
        reader->report();
        reader->report();
        QCOMPARE(reports.size(), 2);
        window.showMinimized();
        QTRY_COMPARE(reports.last(), false);
        // The number of reports so far is taken as it stands, so the check below is only that
        // restoring the window adds exactly one.
        const int minimized = int(reports.size());
        window.showNormal();
        QTRY_COMPARE(reports.last(), true);
        QCOMPARE(int(reports.size()), minimized + 1);
    }
};

QTEST_MAIN(TestAnalyticsWidgets)
#include "tst_analytics_widgets.moc"
