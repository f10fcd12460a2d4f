// The live cards' kept shapes: a card's rounded shape drawn from what was kept looks as drawn
// directly, for each size, colour pair and pixel ratio, and a change of colours (the appearance)
// or size is drawn anew rather than taken from what was kept for the old ones. The pulse card's
// bars likewise: copied from their kept picture they look as filled in place, and a tick that
// leaves the counts as they were fills no bar again.
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/users/LiveCards.h"
#include "analytics/users/LivePainting.h"
#include "platform/MotionPreference.h"
#include "ui/Theme.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <cstdlib>

namespace {

QImage livePaintingDirect(QSize size, qreal dpr, qreal radius, const QColor &fill, const QColor &stroke)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    p.drawRoundedRect(rect, radius, radius);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    return image;
}

QImage livePaintingKept(QSize size, qreal dpr, qreal radius, const QColor &fill, const QColor &stroke)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    livepaint::paintCardShape(p, QRectF(QPointF(0, 0), QSizeF(size)), radius, fill, stroke);
    return image;
}

// The largest difference of any channel of any pixel.
int livePaintingDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                              std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return worst;
}

QImage livePaintingCanvas(QSize size, qreal dpr)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(250, 250, 250));
    return image;
}

// Texts drawn by QPainter::drawText, or from their kept layouts, at each baseline in turn.
QImage livePaintingTexts(const QFont &font, const QStringList &texts, const QList<QPointF> &baselines, qreal dpr, bool kept)
{
    QImage image = livePaintingCanvas(QSize(420, 40 * int(baselines.size())), dpr);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(60, 60, 67, 153));
    for (qsizetype i = 0; i < baselines.size(); ++i) {
        const QPointF baseline = baselines[i] + QPointF(0, 40 * qreal(i));
        for (const QString &text : texts) {
            if (kept)
                livepaint::drawText(p, baseline, text);
            else
                p.drawText(baseline, text);
        }
    }
    return image;
}

// Bars of `heights` (points) from a fractional left edge, every third one faint and one left out.
livepaint::BarStrip::Look livePaintingBars(const QList<qreal> &heights, QPointF baseline)
{
    livepaint::BarStrip::Look look{.baseline = baseline, .barWidth = 12.58, .gap = 3, .radius = 2, .bars = {}};
    for (qsizetype i = 0; i < heights.size(); ++i) {
        const QColor colour = i == 1 ? QColor(Qt::transparent) : QColor(20, 20, 22, i % 3 == 0 ? 38 : 153);
        look.bars.append({.height = heights[i], .colour = colour});
    }
    return look;
}

// Each bar filled in place, at its colour's opacity times `opacity`.
QImage livePaintingBarsInPlace(const livepaint::BarStrip::Look &look, QSize size, qreal dpr, QPoint translation, qreal opacity)
{
    QImage image = livePaintingCanvas(size, dpr);
    QPainter p(&image);
    p.translate(translation);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < look.bars.size(); ++i) {
        QColor colour = look.bars[i].colour;
        colour.setAlphaF(colour.alphaF() * float(opacity));
        p.setBrush(colour);
        const qreal h = look.bars[i].height;
        p.drawRoundedRect(QRectF(look.baseline.x() + qreal(i) * (look.barWidth + look.gap), look.baseline.y() - h, look.barWidth, h), look.radius,
                          look.radius);
    }
    return image;
}

QImage livePaintingBarsKept(livepaint::BarStrip &strip, const livepaint::BarStrip::Look &look, QSize size, qreal dpr, QPoint translation, qreal opacity)
{
    QImage image = livePaintingCanvas(size, dpr);
    QPainter p(&image);
    p.translate(translation);
    strip.paint(p, look, opacity);
    return image;
}

// A paint device that counts what is drawn on it: shapes filled or stroked (paths, polygons,
// rectangles and ellipses all arrive as paths) and pictures copied.
class LivePaintingCounter final : public QPaintEngine {
public:
    LivePaintingCounter() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPath(const QPainterPath &) override { ++shapes; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++shapes; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++pictures; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++pictures; }
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return QPaintEngine::User; }
    int shapes = 0;
    int pictures = 0;
};

class LivePaintingCountingDevice final : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &counter; }
    mutable LivePaintingCounter counter;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 1400;
        case PdmHeight: return 200;
        case PdmWidthMM: return 370;
        case PdmHeightMM: return 53;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }
};

const QDateTime kLivePaintingNow(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);

// Events every 2 s over the last minutes, the newest in the pulse's newest slot.
QList<LiveEvent> livePaintingEvents(int count)
{
    QList<LiveEvent> events;
    for (int i = 0; i < count; ++i) {
        LiveEvent e;
        e.id = 1000 - i;
        e.at = kLivePaintingNow.addSecs(-2 * i).toString(Qt::ISODate);
        e.name = QStringLiteral("app_open");
        e.install = QStringLiteral("inst%1").arg(i % 7);
        events.append(e);
    }
    return events;
}

} // namespace

class TestLivePainting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAppFonts(); }

    void keptShapeLooksAsDrawn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("stroke");
        QTest::newRow("light card") << QSize(1140, 96) << 1.0 << QColor(255, 255, 255) << QColor(0, 0, 0, 26);
        QTest::newRow("dark card, same size") << QSize(1140, 96) << 1.0 << QColor(28, 28, 30) << QColor(255, 255, 255, 30);
        QTest::newRow("red box, ratio 2") << QSize(560, 38) << 2.0 << QColor(255, 59, 48, 10) << QColor(255, 59, 48, 77);
        QTest::newRow("resized") << QSize(560, 120) << 2.0 << QColor(255, 59, 48, 10) << QColor(255, 59, 48, 77);
    }
    void keptShapeLooksAsDrawn()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        QFETCH(QColor, fill);
        QFETCH(QColor, stroke);
        const QImage direct = livePaintingDirect(size, dpr, 12, fill, stroke);
        // Drawn twice: once made and kept, once from what was kept.
        QVERIFY(livePaintingDifference(livePaintingKept(size, dpr, 12, fill, stroke), direct) <= 2);
        QVERIFY(livePaintingDifference(livePaintingKept(size, dpr, 12, fill, stroke), direct) <= 2);
    }

    // A shape off the pixel grid or under a scale is drawn directly, as before.
    void shapeOffTheGridIsDrawnDirectly()
    {
        QImage kept(200, 100, QImage::Format_ARGB32_Premultiplied), direct(kept.size(), kept.format());
        kept.fill(Qt::white);
        direct.fill(Qt::white);
        {
            QPainter p(&kept);
            p.scale(1.5, 1.5);
            livepaint::paintCardShape(p, QRectF(2.5, 3, 100, 50), 12, Qt::blue, Qt::red);
        }
        {
            QPainter p(&direct);
            p.scale(1.5, 1.5);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::blue);
            p.drawRoundedRect(QRectF(2.5, 3, 100, 50), 12, 12);
            p.setPen(QPen(Qt::red, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(2.5, 3, 100, 50).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        }
        QCOMPARE(kept, direct);
    }

    // The bars copied from their kept picture look as each filled in place: at each pixel ratio,
    // off the pixel grid, under a translation, short and tall (tall ones are filled in bands), and
    // at an opacity (the newest bar's breath).
    void barsLookAsFilledInPlace_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QPointF>("baseline");
        QTest::addColumn<QPoint>("translation");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("ratio 1") << 1.0 << QPointF(515.37, 72) << QPoint(0, 0) << 1.0;
        QTest::newRow("ratio 2") << 2.0 << QPointF(515.37, 72) << QPoint(0, 0) << 1.0;
        QTest::newRow("ratio 1.5") << 1.5 << QPointF(33.8, 70.5) << QPoint(0, 0) << 1.0;
        QTest::newRow("translated") << 1.0 << QPointF(20.25, 60) << QPoint(7, 9) << 1.0;
        QTest::newRow("breathing, ratio 2") << 2.0 << QPointF(40.6, 66) << QPoint(3, 1) << 0.8;
    }
    void barsLookAsFilledInPlace()
    {
        QFETCH(qreal, dpr);
        QFETCH(QPointF, baseline);
        QFETCH(QPoint, translation);
        QFETCH(qreal, opacity);
        const QSize size(720, 90);
        const auto look = livePaintingBars({48, 2.88, 47.3, 31.9, 24.5, 12, 40.1, 48, 3.5, 20}, baseline);
        const QImage inPlace = livePaintingBarsInPlace(look, size, dpr, translation, opacity);
        livepaint::BarStrip strip;
        // Drawn twice: once made and kept, once from what was kept.
        QVERIFY(livePaintingDifference(livePaintingBarsKept(strip, look, size, dpr, translation, opacity), inPlace) <= 2);
        QVERIFY(livePaintingDifference(livePaintingBarsKept(strip, look, size, dpr, translation, opacity), inPlace) <= 2);
        QCOMPARE(strip.renders(), 1);
    }

    // The picture is drawn anew for new heights or colours, a new pixel ratio and a move off the
    // pixel grid, and only then.
    void barsAreDrawnAnewOnlyForANewLook()
    {
        livepaint::BarStrip strip;
        const QSize size(400, 80);
        auto look = livePaintingBars({48, 20, 30}, QPointF(10.5, 60));
        const QImage first = livePaintingBarsKept(strip, look, size, 1, QPoint(0, 0), 1);
        QCOMPARE(strip.renders(), 1);
        // A whole-pixel move, or another opacity, copies the same picture.
        livePaintingBarsKept(strip, look, size, 1, QPoint(5, 2), 0.5);
        look.baseline += QPointF(1, 1);
        livePaintingBarsKept(strip, look, size, 1, QPoint(0, 0), 1);
        QCOMPARE(strip.renders(), 1);
        look.bars[2].height = 31;
        QVERIFY(livePaintingDifference(livePaintingBarsKept(strip, look, size, 1, QPoint(0, 0), 1),
                                       livePaintingBarsInPlace(look, size, 1, QPoint(0, 0), 1)) <= 2);
        QCOMPARE(strip.renders(), 2);
        look.bars[0].colour = QColor(52, 199, 89);
        QVERIFY(livePaintingDifference(livePaintingBarsKept(strip, look, size, 1, QPoint(0, 0), 1),
                                       livePaintingBarsInPlace(look, size, 1, QPoint(0, 0), 1)) <= 2);
        QCOMPARE(strip.renders(), 3);
        look.baseline += QPointF(0.25, 0);
        QVERIFY(livePaintingDifference(livePaintingBarsKept(strip, look, size, 1, QPoint(0, 0), 1),
                                       livePaintingBarsInPlace(look, size, 1, QPoint(0, 0), 1)) <= 2);
        QCOMPARE(strip.renders(), 4);
        livePaintingBarsKept(strip, look, size, 2, QPoint(0, 0), 1);
        QCOMPARE(strip.renders(), 5);
        QVERIFY(first != livePaintingBarsKept(strip, look, size, 1, QPoint(0, 0), 1));
    }

    // A text drawn from its kept layout looks as QPainter::drawText draws it, in each of the
    // faces the live cards use, on and off the pixel grid, at whole and fractional pixel ratios
    // (where a face's own rounding of glyph positions shows); so does one set
    // otherwise in a layout (line breaks, tabs, right-to-left), drawn directly. A cut is the cut
    // of the font's metrics.
    void keptTextLooksAsDrawn_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<qreal>("dpr");
        QFont spaced = appFont(11, 500);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        QFont rate = tabularDigits(appFont(24, 600));
        rate.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        QTest::newRow("text, ratio 1") << appFont(12) << 1.0;
        QTest::newRow("tabular digits, ratio 2") << tabularDigits(appFont(12)) << 2.0;
        QTest::newRow("monospaced, ratio 1.5") << monospacedFont(13) << 1.5;
        QTest::newRow("monospaced semibold, ratio 1.25") << monospacedFont(14, 600) << 1.25;
        QTest::newRow("monospaced, ratio 1.75") << monospacedFont(12) << 1.75;
        QTest::newRow("text, ratio 1.25") << appFont(13) << 1.25;
        QTest::newRow("letter-spaced heading") << spaced << 1.0;
        QTest::newRow("letter-spaced heading, ratio 1.5") << spaced << 1.5;
        QTest::newRow("tight rate, ratio 2") << rate << 2.0;
        QTest::newRow("tight rate, ratio 3") << rate << 3.0;
    }
    void keptTextLooksAsDrawn()
    {
        QFETCH(QFont, font);
        QFETCH(qreal, dpr);
        const QStringList texts = {QStringLiteral("0s ago"), QStringLiteral("screen=home \u00b7 step=0"), QStringLiteral("1,234"),
                                   QStringLiteral("events / min"), QStringLiteral("onboarding_step"), QStringLiteral("R&D <b>bold</b>"),
                                   QStringLiteral("two\nlines"), QStringLiteral("tab\there"), QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627 hi")};
        const QList<QPointF> baselines = {QPointF(4, 24),      QPointF(4.5, 24.25),  QPointF(3.3, 27.7),
                                          QPointF(0.75, 20.5), QPointF(7.125, 22.9), QPointF(1.49, 21.51)};
        // Twice: once laid out and kept, once from what was kept.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(livePaintingDifference(livePaintingTexts(font, texts, baselines, dpr, true), livePaintingTexts(font, texts, baselines, dpr, false)),
                     0);
        }
        for (const int width : {0, 30, 70, 400})
            QCOMPARE(livepaint::elidedText(font, texts[1], width), QFontMetrics(font).elidedText(texts[1], Qt::ElideRight, width));
    }

    // Chips and badges drawn from their kept pictures look as the widgets draw themselves, each
    // look its own picture: tone, count, debug, highlight, text and appearance all tell them
    // apart, whichever was kept first.
    void keptChipsLookAsTheirWidgets()
    {
        using Tone = AnalyticsEventChips::Tone;
        struct Chip {
            QString text;
            Tone tone;
            int count;
            bool debug;
            bool highlighted;
        };
        const QList<Chip> chips = {{QStringLiteral("paywall"), Tone::money, 1, false, false}, {QStringLiteral("paywall"), Tone::paid, 1, false, false},
                                   {QStringLiteral("paywall"), Tone::paid, 3, false, false},  {QStringLiteral("paywall"), Tone::paid, 3, true, false},
                                   {QStringLiteral("paywall"), Tone::paid, 3, true, true},    {QStringLiteral("open"), Tone::paid, 3, true, true}};
        const auto grabbed = [](QWidget *widget) {
            std::unique_ptr<QWidget> owned(widget);
            owned->setAttribute(Qt::WA_DontShowOnScreen);
            owned->resize(owned->sizeHint());
            QImage image = livePaintingCanvas(owned->size(), 1);
            owned->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const auto kept = [](const QSize &size, const std::function<void(QPainter &)> &paint) {
            QImage image = livePaintingCanvas(size, 1);
            QPainter p(&image);
            paint(p);
            return image;
        };
        const Theme::Appearance before = Theme::shared().appearance();
        for (const Theme::Appearance appearance : {Theme::Appearance::light, Theme::Appearance::dark, Theme::Appearance::light}) {
            Theme::shared().setAppearance(appearance);
            for (const Chip &c : chips) {
                const QImage widget = grabbed(new AnalyticsEventChip(c.text, c.tone, c.count, c.debug, c.highlighted));
                const QImage picture = kept(widget.size(), [&](QPainter &p) { livepaint::paintChip(p, QPoint(), c.text, c.tone, c.count, c.debug, c.highlighted); });
                QVERIFY(livePaintingDifference(picture, widget) <= 2);
            }
            const QImage badge = grabbed(new AnalyticsBadge(QStringLiteral("debug"), AnalyticsBadge::Style::strong));
            QVERIFY(livePaintingDifference(kept(badge.size(), [](QPainter &p) { livepaint::paintBadge(p, QPoint(), QStringLiteral("debug")); }), badge) <= 2);
        }
        Theme::shared().setAppearance(before);
    }

    // The pulse card on the clock's tick: while the counts stay, its 40 bars (the newest one
    // breathing) are copied, never filled again; only the status dot and its ring are shapes.
    void pulseTicksFillNoBarAgain()
    {
        MotionPreference::instance().setReduceMotion(false);
        AnalyticsClock::shared().setNowSource([] { return kLivePaintingNow; });
        LivePulseCard card;
        card.resize(1160, card.sizeHint().height());
        card.setEvents(livePaintingEvents(300));
        card.setStatus(true, false);
        QVERIFY(card.currentPulse().buckets[LiveMath::kPulseSlots - 1] > 0);
        LivePaintingCountingDevice device;
        // The card alone, without a window's background under it.
        const auto render = [&] { card.render(&device, QPoint(), QRegion(), QWidget::DrawChildren); };
        render();
        for (int tick = 0; tick < 3; ++tick) {
            AnalyticsClock::shared().tickNow();
            device.counter.shapes = 0;
            device.counter.pictures = 0;
            render();
            QVERIFY2(device.counter.shapes <= 2, qPrintable(QStringLiteral("%1 shapes filled").arg(device.counter.shapes)));
            QVERIFY(device.counter.pictures >= 2);  // the card's shape and the bars
        }
        AnalyticsClock::shared().setNowSource({});
    }

    // A list's scroll bar at rest is copied from a picture kept per state, and looks as the style
    // draws it in place (as it does while the pointer is over it), before and after a scroll.
    void listScrollBarAtRestIsCopied()
    {
        QStringList rows;
        for (int i = 0; i < 200; ++i)
            rows << QStringLiteral("row %1").arg(i);
        QStringListModel model(rows);
        LiveListView list;
        list.setModel(&model);
        list.setHeightMode(LiveListHeight::fill());
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QScrollBar *bar = list.verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        for (const int value : {0, bar->maximum() / 2}) {
            bar->setValue(value);
            bar->setAttribute(Qt::WA_UnderMouse, true);
            const QImage inPlace = bar->grab().toImage();
            bar->setAttribute(Qt::WA_UnderMouse, false);
            QCOMPARE(livePaintingDifference(bar->grab().toImage(), inPlace), 0);
            LivePaintingCountingDevice device;
            bar->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
            QCOMPARE(device.counter.shapes, 0);
            QCOMPARE(device.counter.pictures, 1);
        }
    }
};

QTEST_MAIN(TestLivePainting)
#include "tst_live_painting.moc"
