// Renders every chart in the light and the dark appearance, with a hover read-out shown, into PNGs
// under the build's artefacts ("gallery/charts") for a visual check; every text a chart draws (its
// axes' labels, its read-out) measures 4.5:1 on what it is drawn on, as drawn.
#include "support/DrawnContrast.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/charts/BarListView.h"
#include "ui/charts/DualTrendChart.h"
#include "ui/charts/RankTrendChart.h"
#include "ui/charts/WebSparkline.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

namespace {

// A card of the page's colours around one chart, as screens show them.
class Card : public QWidget {
public:
    // The margins keep the chart inside the drawn card, whose border stands 4.5 px in from the
    // widget's edge.
    explicit Card(const QString &title)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(10);
        m_title = new QLabel(title, this);
        m_title->setTextFormat(Qt::PlainText);
        layout->addWidget(m_title);
    }
    // The cast holds because the constructor installs a QVBoxLayout and nothing replaces it.
    // Adding the widget makes it a child of the card, which deletes it when the card goes out of
    // scope.
    void add(QWidget *w) { static_cast<QVBoxLayout *>(layout())->addWidget(w); }
    void addSpacing(int h) { static_cast<QVBoxLayout *>(layout())->addSpacing(h); }

protected:
    // Colours are asked of Theme at each paint, so the card follows the appearance then set. The
    // title's font and colour are set here too, before the label, a child, paints itself on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::pageBackground());
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Theme::cardBackground());
        p.setPen(QPen(Theme::hairline(), 1));
        // The half pixel puts the middle of the 1 px pen on a pixel's centre, so the straight
        // edges fill whole pixels instead of blurring over two.
        p.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 10, 10);
        m_title->setFont(appFont(13, 600));
        QPalette pal = m_title->palette();
        pal.setColor(QPalette::WindowText, Theme::textPrimary());
        m_title->setPalette(pal);
    }

private:
    QLabel *m_title;
};

// Day keys, oldest first, the last one being `last`. With the default, 30 days run from 2025-03-02
// to 2025-03-31 and 90 days start at 2025-01-01.
QList<QString> days(int count, QDate last = QDate(2025, 3, 31))
{
    QList<QString> out;
    for (int i = count - 1; i >= 0; --i)
        out.append(last.addDays(-i).toString(QStringLiteral("yyyy-MM-dd")));
    return out;
}

// A slope with two waves of different length on it, cut off at zero. Nothing in it is random, so
// each run draws the same picture: wave(90, 800, 180, 9) starts at 800 + 0.4 * 180 = 872.
QList<double> wave(int count, double base, double amplitude, double trend)
{
    QList<double> out;
    for (int i = 0; i < count; ++i)
        out.append(std::max(0.0, base + trend * i + amplitude * std::sin(i / 3.1) + amplitude * 0.4 * std::cos(i / 1.7)));
    return out;
}

} // namespace

// Draws one set of scenes twice, once for each appearance. Every scene is saved as a picture and
// measured for contrast, and the findings are gathered and judged after the last scene, so one bad
// text doesn't keep the other pictures from being written.
class TestChartGallery : public QObject {
    Q_OBJECT

private:
    // Set once in initTestCase and read by save().
    QString m_dir;
    // One line for each text found too faint, led by the picture's name and its mode; emptied at
    // the start of each appearance.
    QStringList m_lowContrast;
    // How many text runs were measured, so that an empty list of findings can be told from a
    // measurement that looked at nothing.
    int m_measuredRuns = 0;

    // Writes the widget as "name-light.png" or "name-dark.png", then adds its contrast findings to
    // the two members. The picture is written first, so it is there to look at when the contrast
    // fails.
    void save(QWidget *w, const QString &name)
    {
        // Lets the repaints and layout work a hover has posted run before the picture is taken.
        QApplication::processEvents();
        const QString mode = Theme::shared().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
        const QImage image = w->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(m_dir + QLatin1Char('/') + name + QLatin1Char('-') + mode + QStringLiteral(".png")));
        int measured = 0;
        for (const QString &low : testsupport::lowContrastRuns(w, &measured))
            m_lowContrast << name + QLatin1Char(' ') + mode + QStringLiteral(": ") + low;
        m_measuredRuns += measured;
    }

    // Every chart rendered, then what measured below the bar.
    void renderAllAndMeasure()
    {
        // One test object serves both appearances, so the findings of the first must not count in
        // the second.
        m_lowContrast.clear();
        m_measuredRuns = 0;
        renderAll();
        // Without this floor a measurement that finds no text would pass with an empty list.
        QVERIFY(m_measuredRuns > 20);
        QVERIFY2(m_lowContrast.isEmpty(), qPrintable(m_lowContrast.join(QLatin1Char('\n'))));
    }

    // Shows the card at a fixed width with the height its content asks for. It comes after the
    // chart is added and before a hover, because hover points are worked out from the chart's
    // laid-out size.
    void showCard(Card &card, int width)
    {
        // This height is only a first guess: the hint is taken before the first paint, which is
        // what gives the title its font.
        card.resize(width, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Takes the height again now that the card is on screen. adjustSize may change the width
        // as well, so the wanted width is set once more.
        card.adjustSize();
        card.resize(width, card.height());
        QApplication::processEvents();
    }

    // Each scene has a block of its own, so its card and chart are gone before the next is built.
    // The steps keep one order: fill the chart, add it, show the card, hover, save.
    void renderAll()
    {
        // Area trend: 90 days with two change notes, hovering a flagged day.
        {
            Card card(QStringLiteral("Installs"));
            auto *chart = new AreaTrendChart(wave(90, 800, 180, 9));
            chart->setLabel(QStringLiteral("Installs"));
            chart->setDates(days(90));
            chart->setChanges({{QStringLiteral("2025-02-14"), QStringLiteral("Subtitle and keywords updated")},
                               {QStringLiteral("2025-03-20"), QStringLiteral("New screenshots")}});
            chart->setChartHeight(160);
            card.add(chart);
            showCard(card, 640);
            // January's 31 days and 13 of February come before the note, so this is index 44.
            const int flagged = days(90).indexOf(QStringLiteral("2025-02-14"));
            chart->hoverAt(chart->pointOf(flagged, 0) - QPointF(0, 20));
            // Makes sure the picture shows a read-out; a hover that selects nothing would save a
            // bare chart.
            QVERIFY(chart->selected().has_value());
            save(&card, QStringLiteral("area-trend"));
        }
        // Area trend with a fixed percent range, hovered at the left edge (tooltip kept inside), and a long note.
        {
            Card card(QStringLiteral("Conversion rate"));
            QList<double> values;
            // The values stay between about 39 and 67, so the fixed range of 20 to 80 leaves room
            // above and below the line.
            for (int i = 0; i < 30; ++i)
                values.append(40 + 12 * std::sin(i / 4.0) + i * 0.6);
            auto *chart = new AreaTrendChart(values);
            chart->setAccent(Theme::Role::positiveGreen);
            chart->setFormat(ChartValueFormat::percent());
            chart->setYDomain(chart::Range{20, 80});
            chart->setLabel(QStringLiteral("Conversion"));
            chart->setDates(days(30));
            // The note sits on day 1, 2025-03-03, the same day that is hovered below, so its long
            // text has to be laid out right beside the left edge.
            chart->setChanges({{days(30)[1], QStringLiteral("Price lowered for the spring sale, with a new promotional text and a "
                                                            "reworked first screenshot that shows the widget")}});
            chart->setChartHeight(180);
            card.add(chart);
            showCard(card, 520);
            chart->hoverAt(chart->pointOf(1, 30));
            save(&card, QStringLiteral("area-trend-fixed-range"));
        }
        // Area trend with no dates and currency values, hovered at the right edge.
        {
            Card card(QStringLiteral("Revenue (no day labels)"));
            auto *chart = new AreaTrendChart(wave(14, 2400, 900, 120));
            chart->setFormat(ChartValueFormat::currency());
            chart->setLabel(QStringLiteral("Revenue"));
            chart->setChartHeight(140);
            card.add(chart);
            showCard(card, 420);
            // Three pixels in from the right edge and halfway down the 140 px chart.
            chart->hoverAt(QPointF(chart->width() - 3, 70));
            save(&card, QStringLiteral("area-trend-no-dates"));
        }
        // Placeholders: area, dual and rank charts with too little data.
        {
            Card card(QStringLiteral("Placeholders"));
            // Each chart falls short in its own way: a single value, an empty primary series
            // beside a filled secondary one, and two rank days of which one has a rank. No hover
            // is set.
            auto *area = new AreaTrendChart({42});
            area->setChartHeight(90);
            card.add(area);
            auto *dual = new DualTrendChart({}, {1, 2, 3});
            dual->setChartHeight(70);
            card.add(dual);
            auto *rank = new RankTrendChart({{QDate(2025, 3, 1).startOfDay(), 4}, {QDate(2025, 3, 2).startOfDay(), std::nullopt}}, 70);
            card.add(rank);
            showCard(card, 420);
            save(&card, QStringLiteral("placeholders"));
        }
        // Dual trend: a line over bars, with a change on the hovered day.
        {
            Card card(QStringLiteral("Impressions and downloads"));
            const QList<double> primary = wave(30, 12000, 2500, 150);
            // Four values fewer than the 30 days, so days 26 to 29 have impressions but no
            // downloads.
            QList<double> secondary = wave(26, 3000, 900, 60);
            auto *chart = new DualTrendChart(primary, secondary);
            chart->setPrimaryLabel(QStringLiteral("Impressions"));
            chart->setSecondaryLabel(QStringLiteral("Downloads"));
            chart->setPrimaryColor(Theme::Role::accentBlue);
            chart->setSecondaryColor(Theme::Role::positiveGreen);
            chart->setDates(days(30));
            chart->setChanges({{days(30)[15], QStringLiteral("Version 2.4 released")}});
            chart->setChartHeight(180);
            card.add(chart);
            showCard(card, 640);
            // Day 15 is 2025-03-17, the day that carries the release note.
            chart->hoverAt(chart->pointOf(15, 0) - QPointF(0, 20));
            save(&card, QStringLiteral("dual-trend"));
            // Hovering a day past the end of the secondary series shows "-".
            chart->hoverAt(QPointF(chart->width() - 12, 120));
            save(&card, QStringLiteral("dual-trend-missing-secondary"));
        }
        // Rank trend: 45 days, unranked gaps, change flags, hovered.
        {
            Card card(QStringLiteral("Rank for \u201Chabit tracker\u201D"));
            QList<RankTrendChart::Point> points;
            const QDate start(2025, 2, 15);
            for (int i = 0; i < 45; ++i) {
                // Gives ranks from 20 at worst to 7 at best, so the formula never reaches zero or
                // below, which would not be a rank.
                std::optional<int> rank = int(std::lround(18 - i * 0.3 + 4 * std::sin(i / 5.0)));
                // Days 7 and 8 make a gap of two days and day 30 one of a single day. Day 30,
                // 2025-03-17, also carries the "Title changed" note, so one flag stands on a day
                // without a rank.
                if (i == 7 || i == 8 || i == 30)
                    rank.reset();
                points.append({start.addDays(i).startOfDay(Qt::LocalTime), rank});
            }
            ChangeMap changes{{start.addDays(12).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("Keywords field changed")},
                              {start.addDays(30).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("Title changed")}};
            auto *chart = new RankTrendChart(points, 200, changes);
            card.add(chart);
            showCard(card, 640);
            chart->hoverAt(QPointF(chart->width() * 0.36, 40));
            QVERIFY(chart->selected().has_value());
            save(&card, QStringLiteral("rank-trend"));
        }
        // Rank trend with rank 1 on every day (half-step ticks) and only a few days.
        {
            Card card(QStringLiteral("Rank, always #1"));
            QList<RankTrendChart::Point> points;
            // An unchanging rank gives the scale no spread of its own to work from.
            for (int i = 0; i < 5; ++i)
                points.append({QDate(2025, 3, 10).addDays(i).startOfDay(Qt::LocalTime), 1});
            auto *chart = new RankTrendChart(points, 160);
            card.add(chart);
            showCard(card, 420);
            chart->hoverAt(QPointF(chart->width() - 5, 40));
            save(&card, QStringLiteral("rank-trend-top"));
        }
        // Bar list: emoji, secondary numbers, a tertiary column, and the popout of the hovered row.
        {
            Card card(QStringLiteral("Downloads by country"));
            // Opens 70 px between the title and the list, above the row whose popout is shown.
            card.addSpacing(70);
            QList<BarListView::Row> rows;
            // The rows differ on purpose: Japan has no share, Brazil a label too long for its
            // space, and France zeros for both numbers.
            const QList<std::tuple<QString, QString, double, double, QString>> data{
                {QStringLiteral("\U0001F1FA\U0001F1F8"), QStringLiteral("United States"), 12840, 5400, QStringLiteral("42%")},
                {QStringLiteral("\U0001F1E9\U0001F1EA"), QStringLiteral("Germany"), 4210, 1900, QStringLiteral("14%")},
                {QStringLiteral("\U0001F1EF\U0001F1F5"), QStringLiteral("Japan"), 3080, 2200, QString()},
                {QStringLiteral("\U0001F1E7\U0001F1F7"), QStringLiteral("Brazil with a rather long country label that truncates"), 950, 120,
                 QStringLiteral("3%")},
                {QStringLiteral("\U0001F1EB\U0001F1F7"), QStringLiteral("France"), 0, 0, QStringLiteral("0%")},
            };
            for (const auto &[emoji, label, value, secondary, tertiary] : data) {
                BarListView::Row row;
                row.label = label;
                row.value = value;
                row.secondary = secondary;
                // Japan's row leaves the field at its default, which is not the same as storing an
                // empty text in it. Its popout still gets a "Share" line with an empty value.
                if (!tertiary.isEmpty())
                    row.tertiary = tertiary;
                row.leadingEmoji = emoji;
                row.popoutTitle = label;
                // The third pair is empty on both sides, so the popout also has to lay out a line
                // without any text.
                row.popout = QList<QPair<QString, QString>>{{QStringLiteral("Downloads"), QString::number(value)},
                                                            {QStringLiteral("Revenue"), QStringLiteral("$%1").arg(secondary)},
                                                            {QString(), QString()},
                                                            {QStringLiteral("Share"), tertiary}};
                rows.append(row);
            }
            auto *list = new BarListView(rows, false, true);
            card.add(list);
            showCard(card, 520);
            // Called directly, so no mouse has to be moved over the list. Rows count from 0, which
            // makes this Germany.
            list->rowEntered(1);
            QApplication::processEvents();
            save(&card, QStringLiteral("bar-list"));
        }
        // Sparklines: rising and falling, rank series (inverted), flat and placeholder.
        {
            Card card(QStringLiteral("Sparklines"));
            // Made without a parent; card.add() below gives it one.
            auto *row = new QWidget;
            auto *layout = new QHBoxLayout(row);
            layout->setSpacing(18);
            layout->addWidget(new WebSparkline({3, 5, 4, 8, 9, 12}, true, false, 80, 24));
            layout->addWidget(new WebSparkline({12, 10, 11, 6, 4}, true, false, 80, 24));
            // For ranks a smaller number is better, so these pass the two flags the other way
            // round: 30 to 12 is an improvement and 12 to 30 in the next line a decline.
            layout->addWidget(new WebSparkline({30, 24, 26, 18, 12}, false, true, 80, 24));
            layout->addWidget(new WebSparkline({12, 14, 20, 30}, false, true, 80, 24));
            layout->addWidget(new WebSparkline({7, 7, 7}, false, true, 80, 24));
            // One value doesn't make a line, so this one is given a text to show instead.
            layout->addWidget(new WebSparkline({5}, true, false, 80, 24, QStringLiteral("No data")));
            // Takes up the spare width, so the sparklines stay together at the left.
            layout->addStretch();
            card.add(row);
            showCard(card, 640);
            save(&card, QStringLiteral("sparklines"));
        }
    }

private slots:
    // Runs once before the other slots, and a failure here keeps them from running. The fonts are
    // registered before any card is built, so that sizes and contrast are measured on the text as
    // the app draws it.
    void initTestCase()
    {
        registerAppFonts();
        m_dir = testsupport::artifactsDir(QStringLiteral("gallery/charts"));
        QVERIFY(QDir(m_dir).exists());
    }

    // The appearance is set before any card is built, as both the colours and the file names are
    // read from the shared theme. Each slot sets its own, so neither relies on the order they run
    // in.
    void light()
    {
        Theme::shared().setAppearance(Theme::Appearance::light);
        renderAllAndMeasure();
    }

    void dark()
    {
        Theme::shared().setAppearance(Theme::Appearance::dark);
        renderAllAndMeasure();
    }
};

// The class is declared in this .cpp and not in a header, so the code moc generates for it is
// included below.
QTEST_MAIN(TestChartGallery)
#include "tst_chart_gallery.moc"
