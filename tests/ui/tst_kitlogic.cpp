// Sort state, keyword filter state, country helpers, flow layout, store marks and desktop helpers.
#include "platform/Desktop.h"
#include "ui/Countries.h"
#include "ui/FlowLayout.h"
#include "ui/KeywordFilterState.h"
#include "ui/SortState.h"
#include "ui/StoreMarks.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QClipboard>
#include <QVBoxLayout>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QWidget>
#include <QtTest>

// Runs the logic beneath the interface kit under Qt Test: parsing, filtering, ordering, layout
// geometry, path building and a few desktop calls, mostly by comparing returned values with
// worked-out ones. A slot with a _data partner runs once for each row of that table and fetches
// its columns by name. The test class has no fields, so what the slots share is process-wide: the
// application fonts, the clipboard and the URL handlers. UrlCatcher takes the place of the desktop
// in the last slot, so opened addresses can be counted there without a browser starting.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they arrived. The count shows that a refused address never got as far
    // as the desktop.
    QList<QUrl> opened;
public slots:
    // Qt calls this by the name given to setUrlHandler as a string, so the name, the single QUrl
    // parameter and its being a slot have to stay.
    void open(const QUrl &url) { opened << url; }
};

// Qt Test calls the private slots in the order they are declared. Since no slot leaves a result in
// a field, each can also be run alone by name.
class KitLogicTest : public QObject {
    Q_OBJECT
private slots:
    // A widget shown or hidden before it is placed never becomes a window: the shown one appears
    // with the parent it goes into, the hidden one stays hidden there, and once placed both follow.
    void shownInPlace()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Made without a parent on purpose: an ordinary show() here would open a top-level window.
        // Adding them to the column hands them to the page, which then owns them.
        auto *shown = new QWidget;
        auto *hidden = new QWidget;
        kit::setShownInPlace(hidden, true);  // taken back below, before it is placed
        kit::setShownInPlace(shown, false);
        kit::setShownInPlace(shown, true);
        kit::setShownInPlace(hidden, false);
        // This attribute stays set after a window is hidden again, so it also catches one that
        // only flashed up, which isVisible() would miss.
        QVERIFY(!shown->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!hidden->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!shown->isVisible());
        column->addWidget(shown);
        column->addWidget(hidden);
        // The layout of a visible parent shows a new child through a queued call, so events must
        // run before visibility is checked.
        QCoreApplication::processEvents();
        QVERIFY(shown->isVisible());
        QVERIFY(!hidden->isVisible());
        kit::setShownInPlace(hidden, true);
        kit::setShownInPlace(shown, false);
        QVERIFY(hidden->isVisible());
        QVERIFY(!shown->isVisible());
    }

    void storedSort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // "term:a", "term:d" or "" for nothing
        QTest::newRow("a") << "term:a" << "term:a";
        QTest::newRow("d") << "term:d" << "term:d";
        // A direction other than "a" still gives a sort, read as descending; what makes the text
        // invalid is a missing or unknown column or a wrong number of pieces.
        QTest::newRow("x") << "term:x" << "term:d";
        QTest::newRow("no direction") << "term" << "";
        QTest::newRow("no column") << ":a" << "";
        QTest::newRow("three pieces") << "term:a:b" << "";
        QTest::newRow("case") << "Term:a" << "";
        QTest::newRow("empty") << "" << "";
        // Empty pieces don't count: "term::a" and "term:a:" both come down to "term" and "a",
        // while ":a" above leaves a single piece and fails.
        QTest::newRow("double colon") << "term::a" << "term:a";
        QTest::newRow("trailing colon") << "term:a:" << "term:a";
    }
    void storedSort()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto s = parseStoredSort(text, {QStringLiteral("term"), QStringLiteral("score")});
        // A rejected text becomes a null QString, which compares equal to the "" in the table.
        // Accepted text is written back out, so the row checks parsing and writing together.
        QCOMPARE(s ? storedSortText(s->column, s->ascending) : QString(), expected);
    }

    void sortSelection()
    {
        enum class F { term, score };
        using S = SortState<F>;
        // One table serves both directions, stored() and fromStored(), so the text written for a
        // column is the text that finds it again.
        const S::Names names{{F::term, QStringLiteral("term")}, {F::score, QStringLiteral("score")}};
        // With no sort yet, the last argument sets the direction: false gives descending.
        auto s = S::select(std::nullopt, F::score, false);
        QCOMPARE(s, (S{F::score, false}));
        // Choosing the current column again flips its direction and disregards the last argument:
        // it is false here, yet the result is ascending.
        s = S::select(s, F::score, false);
        QCOMPARE(s, (S{F::score, true}));
        s = S::select(s, F::score, false);
        QCOMPARE(s, (S{F::score, false}));
        s = S::select(S{F::score, true}, F::term, true);
        QCOMPARE(s, (S{F::term, true}));
        QCOMPARE(s.stored(names), QStringLiteral("term:a"));
        QCOMPARE(S::fromStored(QStringLiteral("score:d"), names), std::optional<S>(S{F::score, false}));
    }

    void filterCountsAndMatches()
    {
        KeywordFilterState f;
        QCOMPARE(f.activeCount(), 0);
        f.popMax = 80;
        QCOMPARE(f.activeCount(), 1);
        KeywordFilterState two;
        two.popMin = 10;
        two.diffMin = 10;
        // Two lower bounds in two different ranges count as two; a country and a listing scope add
        // one each, which makes the four below.
        QCOMPARE(two.activeCount(), 2);
        KeywordFilterState four = two;
        four.country = QStringLiteral("us");
        four.listing = KeywordFilterState::ListingScope::gaps;
        QCOMPARE(four.activeCount(), 4);
        KeywordFilterState zero;
        // A bound of 0 is still a bound. The fields are optional, so "0" and "not set" must stay
        // distinct, and the equality operator has to see it.
        zero.popMin = 0;
        QVERIFY(zero != KeywordFilterState{});

        using Row = KeywordFilterState::Row;
        // A filter with nothing set lets through even a row that knows nothing. A row's fields
        // are, in order, country, whether it is in the listing, popularity and difficulty.
        QVERIFY(KeywordFilterState{}.matches(Row{}));
        KeywordFilterState c;
        c.country = QStringLiteral("us");
        QVERIFY(c.matches(Row{QStringLiteral("US"), {}, {}, {}}));
        QVERIFY(!c.matches(Row{QStringLiteral("de"), {}, {}, {}}));
        KeywordFilterState gaps;
        gaps.listing = KeywordFilterState::ListingScope::gaps;
        // An unknown listing state counts as a gap, the same as a plain false; for the inListing
        // scope below, unknown is not enough.
        QVERIFY(gaps.matches(Row{{}, std::nullopt, {}, {}}));
        QVERIFY(gaps.matches(Row{{}, false, {}, {}}));
        QVERIFY(!gaps.matches(Row{{}, true, {}, {}}));
        KeywordFilterState in;
        in.listing = KeywordFilterState::ListingScope::inListing;
        QVERIFY(!in.matches(Row{{}, std::nullopt, {}, {}}));
        KeywordFilterState diff;
        diff.diffMin = 0;
        // A missing value fails any bound on it, even a minimum of 0 that every real score would
        // meet. The 50 is popularity and doesn't help.
        QVERIFY(!diff.matches(Row{{}, {}, 50, std::nullopt}));
        QVERIFY(diff.matches(Row{{}, {}, {}, 0}));
        KeywordFilterState pop;
        pop.popMin = 20;
        pop.popMax = 40;
        // Both ends belong to the range: with 20 to 40, the value 40 passes while 41 and 19 don't.
        QVERIFY(pop.matches(Row{{}, {}, 40, {}}));
        QVERIFY(!pop.matches(Row{{}, {}, 41, {}}));
        QVERIFY(!pop.matches(Row{{}, {}, 19, {}}));
    }

    void bounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bound");  // -1: none
        QTest::newRow("spaces") << " \t42 " << 42;
        // Halves round up, so 42.5 gives 43. Numbers outside 0 to 100 are then pulled to the
        // nearer end and not rejected.
        QTest::newRow("half up") << "42.5" << 43;
        QTest::newRow("negative") << "-7" << 0;
        QTest::newRow("too big") << "250" << 100;
        QTest::newRow("exponent") << "1e9" << 100;
        // Too large for a double, yet still a number: it ends at the upper bound, and its negative
        // at 0. Only text that isn't a number, nan included, gives no bound.
        QTest::newRow("beyond double") << "1e999" << 100;
        QTest::newRow("below double") << "-1e999" << 0;
        QTest::newRow("underflow") << "1e-999" << 0;
        QTest::newRow("infinity") << "inf" << 100;
        QTest::newRow("exponent without digits") << "1e" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        // Grouping and decimal commas are refused whatever the locale, so "1,000" is neither 1 nor
        // 1000.
        QTest::newRow("grouped") << "1,000" << -1;
        QTest::newRow("nan") << "nan" << -1;
        QTest::newRow("comma decimal") << "4,5" << -1;
    }
    void bounds()
    {
        QFETCH(QString, text);
        QFETCH(int, bound);
        const auto b = KeywordFilterState::parseBound(text);
        // -1 can stand for "no bound" because a parsed bound is never below 0.
        QCOMPARE(b.value_or(-1), bound);
    }

    void demandPills()
    {
        const auto &options = KeywordFilterState::demandOptions();
        QCOMPARE(options.size(), 5);
        QCOMPARE(options[0].label, QStringLiteral("Any"));
        KeywordFilterState f;
        // An upper bound is set first so that choosing a pill has something to clear: a pill
        // replaces the whole popularity range, not just its lower end.
        f.popMax = 90;
        f.selectDemandOption(options[2]);  // Medium+
        QCOMPARE(f.popMin, std::optional<int>(42));
        QVERIFY(!f.popMax);
        QVERIFY(f.isDemandOptionSelected(options[2]));
        QVERIFY(!f.isDemandOptionSelected(options[0]));
        f.selectDemandOption(options[0]);
        QVERIFY(!f.popMin && !f.popMax);
        QCOMPARE(options[4].value(), std::optional<int>(75));
        // Both heights fit 27 for each country plus one more 27: 3 × 27 = 81 and 5 × 27 = 135.
        QCOMPARE(KeywordFilterState::countryListHeight(2), 81.0);
        QCOMPARE(KeywordFilterState::countryListHeight(4), 135.0);
        QCOMPARE(KeywordFilterState::listingScopeFromRaw(QStringLiteral("inListing")),
                 std::optional<KeywordFilterState::ListingScope>(KeywordFilterState::ListingScope::inListing));
        // Raw names are matched with case, unlike country codes.
        QVERIFY(!KeywordFilterState::listingScopeFromRaw(QStringLiteral("InListing")));
        QCOMPARE(KeywordFilterState::segmentLabel(KeywordFilterState::ListingScope::inListing), QStringLiteral("In listing"));
    }

    void countries()
    {
        // Each letter becomes a regional indicator, counted from U+1F1E6 for A: U is 20 further
        // on, U+1F1FA, and S is 18 further on, U+1F1F8.
        QCOMPARE(flagEmoji(QStringLiteral("us")), QString::fromUcs4(U"\U0001F1FA\U0001F1F8"));
        QCOMPARE(flagEmoji(QStringLiteral("US")), flagEmoji(QStringLiteral("uS")));
        QCOMPARE(flagEmoji(QStringLiteral("usa")), QString());
        QCOMPARE(flagEmoji(QStringLiteral("u")), QString());
        QCOMPARE(flagEmoji(QString()), QString());
        // Uppercasing turns "ß" into "SS", so one character passes as a two-letter code. The
        // length is therefore judged after uppercasing.
        QCOMPARE(flagEmoji(QStringLiteral("ß")).size(), flagEmoji(QStringLiteral("ss")).size());
        QVERIFY(!flagEmoji(QStringLiteral("ß")).isEmpty());

        QVERIFY(localizedOrder(QStringLiteral("apple"), QStringLiteral("Banana"), true));
        QVERIFY(!localizedOrder(QStringLiteral("apple"), QStringLiteral("Banana"), false));
        // Texts that differ only in case are equal, and neither comes first in either direction. A
        // sort comparator must answer false for equals, so descending can't simply be the negation
        // of ascending.
        QVERIFY(!localizedOrder(QStringLiteral("apple"), QStringLiteral("APPLE"), true));
        QVERIFY(!localizedOrder(QStringLiteral("apple"), QStringLiteral("APPLE"), false));

        QCOMPARE(countryFrequencies({QStringLiteral("us"), QStringLiteral("US"), QStringLiteral("de")}),
                 (QList<CountryFrequency>{{QStringLiteral("us"), 2}, {QStringLiteral("de"), 1}}));
        // Equal counts fall back to the order of the codes, so "de" comes before "fr" although it
        // was given second.
        QCOMPARE(countryFrequencies({QStringLiteral("fr"), QStringLiteral("de")}),
                 (QList<CountryFrequency>{{QStringLiteral("de"), 1}, {QStringLiteral("fr"), 1}}));
        QVERIFY(countryFrequencies({}).isEmpty());
    }

    // A storefront label's advance is measured once per font and text, and is what measuring it
    // gives: in every font the screens draw storefronts in, with and without a flag.
    void flagTextAdvances_data()
    {
        registerAppFonts();
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, QFont>> fonts{{"11", appFont(11)},
                                                      {"12", appFont(12)},
                                                      {"13 medium", appFont(13, 500)},
                                                      {"13 tabular", tabularDigits(appFont(13, 600))}};
        for (const auto &[name, font] : fonts) {
            QTest::addRow("%s us", name) << font << (flagEmoji(QStringLiteral("us")) + QStringLiteral(" US"));
            QTest::addRow("%s de flag", name) << font << flagEmoji(QStringLiteral("de"));
            QTest::addRow("%s plain", name) << font << QStringLiteral("GB");
        }
    }
    void flagTextAdvances()
    {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        const qreal measured = QFontMetricsF(font).horizontalAdvance(text);
        QVERIFY(measured > 0);
        QCOMPARE(flagTextAdvance(font, text), measured);
        QCOMPARE(flagTextAdvance(font, text), measured);  // the remembered one
        // Another size of the same face is its own entry.
        QFont larger = font;
        // Doubling works only while the font is sized in pixels; for one sized in points,
        // pixelSize() is -1.
        larger.setPixelSize(font.pixelSize() * 2);
        QCOMPARE(flagTextAdvance(larger, text), QFontMetricsF(larger).horizontalAdvance(text));
        QVERIFY(flagTextAdvance(larger, text) > measured);
    }

    // A flag label drawn from its kept layout is the same, pixel for pixel, as the painter's own
    // drawing of it in that rectangle: fitting, clipped at the bottom or at the right, in either
    // direction, the first time and from what was kept.
    void flagTextDrawsAsThePainter_data()
    {
        registerAppFonts();
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("rightToLeft");
        const QString us = flagEmoji(QStringLiteral("us")) + QStringLiteral(" US");
        const QString jp = flagEmoji(QStringLiteral("jp"));
        // Measured in the same font the first row draws with; the extra 1 in that row's rectangle
        // leaves the label room to fit.
        const qreal usWidth = QFontMetricsF(appFont(11)).horizontalAdvance(us);
        QTest::newRow("mover row") << appFont(11) << us << QRectF(16.3, 29, usWidth + 1, 15) << false;
        QTest::newRow("apps table") << appFont(12) << us << QRectF(58, 31.5, 80, 16) << false;
        QTest::newRow("picker flag") << appFont(13, 500) << jp << QRectF(12, 0, flagTextAdvance(appFont(13, 500), jp) + 1, 32) << false;
        QTest::newRow("low rect") << appFont(13) << us << QRectF(4, 6, 90, 9) << false;
        QTest::newRow("narrow rect") << appFont(12) << us << QRectF(4, 6, 14, 16) << false;
        QTest::newRow("right to left") << appFont(12) << us << QRectF(20, 10, 80, 16) << true;
    }
    void flagTextDrawsAsThePainter()
    {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QFETCH(QRectF, rect);
        QFETCH(bool, rightToLeft);
        // Both ways of drawing share the image, direction, font and pen, so a differing pixel can
        // only come from the text call.
        const auto draw = [&](bool kept) {
            QImage image(120, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            // Qt::AlignLeft without AlignAbsolute changes sides in a right-to-left painter, so the
            // kept drawing has to mirror its position as well.
            p.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            p.setFont(font);
            p.setPen(QColor(30, 60, 90));
            if (kept)
                drawFlagText(p, rect, text);
            else
                p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
            p.fillRect(QRectF(0, 0, 2, 2), Qt::red);  // the clip, if any, was taken back
            return image;
        };
        const QImage painted = draw(false);
        QCOMPARE(draw(true), painted);
        QCOMPARE(draw(true), painted);
        // Guards against both drawings being empty, which would make them equal. The blank gets
        // the same red corner, so only the text can make the difference.
        QImage blank(painted.size(), painted.format());
        blank.fill(Qt::white);
        QPainter(&blank).fillRect(QRectF(0, 0, 2, 2), Qt::red);
        QVERIFY(painted != blank);
    }

    void flowRows()
    {
        const QList<QSizeF> sizes{{40, 10}, {30, 20}, {50, 10}};
        // 40 + 8 + 30 = 78; + 8 + 50 = 136.
        QCOMPARE(FlowLayout::breakRows(sizes, 136, 8), (QList<QList<int>>{{0, 1, 2}}));
        // One unit short of the 136 needed, so the last item wraps.
        QCOMPARE(FlowLayout::breakRows(sizes, 135, 8), (QList<QList<int>>{{0, 1}, {2}}));
        // An item wider than the line still gets a row to itself, with no empty row before it.
        QCOMPARE(FlowLayout::breakRows({{200, 5}, {10, 5}}, 100, 8), (QList<QList<int>>{{0}, {1}}));
        // With no width proposed, or an infinite one, everything goes on one row: its full width
        // by the tallest item.
        QCOMPARE(FlowLayout::sizeThatFits(std::nullopt, sizes, 8, 6), QSizeF(136, 20));
        QCOMPARE(FlowLayout::sizeThatFits(std::numeric_limits<double>::infinity(), sizes, 8, 6), QSizeF(136, 20));
        // A finite proposal comes back as the width, whether the rows fill it or not; only the
        // height depends on the content.
        QCOMPARE(FlowLayout::sizeThatFits(500.0, sizes, 8, 6), QSizeF(500, 20));
        QCOMPARE(FlowLayout::sizeThatFits(100.0, sizes, 8, 6), QSizeF(100, 20 + 6 + 10));
        QCOMPARE(FlowLayout::sizeThatFits(100.0, {}, 8, 6), QSizeF(100, 0));
        QCOMPARE(FlowLayout::sizeThatFits(std::nullopt, {}, 8, 6), QSizeF(0, 0));
        const auto frames = FlowLayout::placeSubviews(QRectF(10, 20, 100, 200), sizes, 8, 6);
        QCOMPARE(frames[0], QRectF(10, 25, 40, 10));  // centred on the row of height 20
        // x is 10 + 40 + 8 = 58. The next row starts at 20 + 20 + 6 = 46, below the tallest item
        // of the first row.
        QCOMPARE(frames[1], QRectF(58, 20, 30, 20));
        QCOMPARE(frames[2], QRectF(10, 46, 50, 10));
        const auto wide = FlowLayout::placeSubviews(QRectF(0, 0, 100, 50), {{300, 10}}, 8, 6);
        // The item is cut to the width of the bounds, 300 to 100, and keeps its height.
        QCOMPARE(wide[0], QRectF(0, 0, 100, 10));
    }

    void flowLayoutWidget()
    {
        QWidget host;
        auto *layout = new FlowLayout(8, 8, &host);
        QList<QWidget *> chips;
        for (int i = 0; i < 5; ++i) {
            auto *w = new QWidget(&host);
            w->setFixedSize(60, 20);
            layout->addWidget(w);
            chips << w;
        }
        QVERIFY(layout->hasHeightForWidth());
        // Two chips take 60 + 8 + 60 = 128 and a third would need 196, so five chips make rows of
        // two, two and one.
        QCOMPARE(layout->heightForWidth(136), 20 + 8 + 20 + 8 + 20);
        host.resize(136, layout->heightForWidth(136));
        // The host is never shown, so the layout is run by hand.
        layout->setGeometry(host.rect());
        QCOMPARE(chips[1]->geometry(), QRect(68, 0, 60, 20));
        QCOMPARE(chips[2]->geometry(), QRect(0, 28, 60, 20));
        // A hidden chip gives up its place and the next one moves to the origin. No chip is
        // visible in an unshown host, so the layout has to go by explicit hiding, not by
        // isVisible().
        chips[0]->hide();
        layout->setGeometry(host.rect());
        QCOMPARE(chips[1]->geometry().topLeft(), QPoint(0, 0));
    }

    void svgPaths()
    {
        auto parse = [](const char *d) { return StoreMarkShape::parseSVGPath(QString::fromLatin1(d)); };
        QVERIFY(parse("").isEmpty());
        // Path data has to begin with a move; otherwise nothing is drawn.
        QVERIFY(parse("10 10 L 5 5").isEmpty());
        // Further pairs after M are lines. The four elements are the move, two lines and the line
        // that closes the shape.
        const QPainterPath tri = parse("M0 0 10 0 10 10z");
        QCOMPARE(tri.boundingRect(), QRectF(0, 0, 10, 10));
        QCOMPARE(tri.elementCount(), 4);
        const QPainterPath rel = parse("m1 1 2 0");
        QCOMPARE(rel.elementAt(1).x, 3.0);
        QCOMPARE(rel.elementAt(1).y, 1.0);
        // Numbers after Z have no command to repeat, so the trailing pair adds nothing: a move, a
        // line and the closing line remain.
        QCOMPARE(parse("M0 0L10 10 Z 5 5").elementCount(), 3);
        QCOMPARE(parse("M0 0 h5 V5 H0 z").boundingRect(), QRectF(0, 0, 5, 5));
        const QPainterPath arc = parse("M0 0A5 5 0 0 1 10 0");
        // One move plus a half circle in two cubic curves, each stored as three elements.
        QCOMPARE(arc.elementCount(), 1 + 2 * 3);
        QCOMPARE(parse("M0 0A5 5 0 1 1 10 0").elementCount(), 1 + 2 * 3);
        // A zero radius turns the arc into a straight line: a move and one line.
        QCOMPARE(parse("M0 0A0 5 0 0 1 10 0").elementCount(), 2);
        // Arc flags are single digits that may run together, so "01" is the two flags 0 and 1, not
        // the number 1.
        QCOMPARE(parse("M0 0a1.49 1.49 0 01 0 2.594"), parse("M0 0a1.49 1.49 0 0 1 0 2.594"));
        const QPainterPath small = parse("M0 0A1 1 0 0 1 10 0");
        // A radius of 1 can't span a chord of 10, so it is scaled up to 5 and the arc is a half
        // circle 5 high. The tolerance covers the cubic approximation.
        QVERIFY(qAbs(small.boundingRect().height() - 5) < 0.05);
        const QPainterPath s1 = parse("M0 0 C1 1 2 2 3 3 S5 5 6 6");
        // Element 4 is the first control point of the second curve: (2, 2) reflected through the
        // current point (3, 3) gives (4, 4).
        QCOMPARE(QPointF(s1.elementAt(4).x, s1.elementAt(4).y), QPointF(4, 4));
        const QPainterPath s2 = parse("M0 0 Q1 1 2 2 S5 5 6 6");
        // After a quadratic curve the S curve starts with the current point as control point (not
        // the reflection of the quadratic's control point, which would be (3, 3)).
        QCOMPARE(s2.elementCount(), 1 + 3 + 3);
        QCOMPARE(QPointF(s2.elementAt(4).x, s2.elementAt(4).y), QPointF(2, 2));
        QCOMPARE(QPointF(s2.elementAt(5).x, s2.elementAt(5).y), QPointF(5, 5));
        // And a T after a cubic curve starts from the current point too.
        const QPainterPath t1 = parse("M0 0 C1 1 2 2 3 3 T6 6");
        QCOMPARE(t1.elementCount(), 1 + 3 + 3);
        QCOMPARE(t1.currentPosition(), QPointF(6, 6));
        const QPainterPath e = parse("M1e1 2E-1");
        QCOMPARE(e.currentPosition(), QPointF(10, 0.2));
        // An exponent without digits spoils the number, and the move that needed it is not made.
        QVERIFY(parse("M1e 2").isEmpty());
        // A second point or a minus sign starts a new number, so no separator is needed.
        QCOMPARE(parse("M.5.5").currentPosition(), QPointF(0.5, 0.5));
        QCOMPARE(parse("M2.25-4.07").currentPosition(), QPointF(2.25, -4.07));
        QVERIFY(!StoreMarkShape::markPath(StorePlatform::ios).isEmpty());
        QVERIFY(!StoreMarkShape::markPath(StorePlatform::android).isEmpty());
        QVERIFY(QRectF(0, 0, 24, 24).contains(StoreMarkShape::markPath(StorePlatform::android).boundingRect()));
        // A 48 × 24 rect: scale 1, the box 12 points in from the left.
        const QPainterPath placed = StoreMarkShape(StorePlatform::android).path(QRectF(0, 0, 48, 24));
        QCOMPARE(placed.boundingRect(), StoreMarkShape::markPath(StorePlatform::android).boundingRect().translated(12, 0));
    }

    void storeIconNames()
    {
        StoreIcon mac(StorePlatform::mac, 12);
        StoreIcon play(StorePlatform::android, 12);
        QCOMPARE(mac.accessibleName(), QStringLiteral("Mac App Store"));
        QCOMPARE(play.accessibleName(), QStringLiteral("Google Play"));
        QCOMPARE(mac.sizeHint(), QSize(12, 12));
        StoreBadge badge(StorePlatform::ios);
        QCOMPARE(badge.accessibleName(), QStringLiteral("App Store"));
        QVERIFY(badge.sizeHint().width() > 30);
    }

    void desktopHelpers()
    {
        // sha256Hex only writes the bytes it is given as hex, leading zeros kept; sha256HexOf is
        // the one that hashes.
        QCOMPARE(sha256Hex(QByteArray::fromHex("0a00ff")), QStringLiteral("0a00ff"));
        QCOMPARE(sha256HexOf("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(sha256HexOf("").size(), 64);

        // The caller owns the returned data, hence the unique_ptr.
        std::unique_ptr<QMimeData> plain(pasteboardData(QStringLiteral("hello"), false));
        QCOMPARE(plain->formats(), QStringList{QStringLiteral("text/plain")});
        std::unique_ptr<QMimeData> secret(pasteboardData(QStringLiteral("s3cret"), true));
        QCOMPARE(secret->text(), QStringLiteral("s3cret"));
        // The marker formats work by being present, so their data is empty; the KDE hint is told
        // by its value instead.
        QVERIFY(secret->hasFormat(QStringLiteral("org.nspasteboard.ConcealedType")));
        QCOMPARE(secret->data(QStringLiteral("org.nspasteboard.ConcealedType")).size(), 0);
        QCOMPARE(secret->data(QStringLiteral("org.nspasteboard.TransientType")).size(), 0);
        QCOMPARE(secret->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        copyToPasteboard(QStringLiteral("copied"), true);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));

        UrlCatcher catcher;
        // The refused schemes get the handler too: if one slipped through, it would land in the
        // catcher and raise the count above 2, and not open on the machine.
        for (const char *scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        QVERIFY(openInDefaultBrowser(QUrl(QStringLiteral("https://example.com/a"))));
        // QUrl lowercases the scheme when it parses, so HTTP is accepted as http.
        QVERIFY(openInDefaultBrowser(QUrl(QStringLiteral("HTTP://example.com/b"))));
        QVERIFY(!openInDefaultBrowser(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(!openInDefaultBrowser(QUrl(QStringLiteral("javascript:alert(1)"))));
        QVERIFY(!openInDefaultBrowser(QUrl(QStringLiteral("ftp://example.com/"))));
        QVERIFY(!openInDefaultBrowser(QUrl()));
        QCOMPARE(catcher.opened.size(), 2);
        // Handlers belong to the process, not to this slot, so they are taken down while the
        // catcher still exists.
        for (const char *scheme : {"http", "https", "file", "javascript", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
};

// Supplies main() with the application object that the widgets, fonts and clipboard need. The moc
// file comes after it because both Q_OBJECT classes are declared in this source file.
QTEST_MAIN(KitLogicTest)
#include "tst_kitlogic.moc"
