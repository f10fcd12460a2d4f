// Every text/background pair the theme hands out reaches 4.5:1 in both appearances, and the kit's
// tinted badges, chips and deltas draw their text in those colours (measured on what they paint).
#include "ui/ThemeStyle.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Badges.h"
#include "ui/controls/Cards.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KitPainters.h"
#include "ui/controls/StatTiles.h"
#include "ui/controls/ThemedLabel.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

#include <functional>

namespace {

using R = Theme::Role;

constexpr qreal kTextContrastMinimum = 4.5;

const R kContrastAccents[] = {R::accentBlue, R::positiveGreen, R::warningAmber, R::negativeRed};

QString contrastRoleName(R role)
{
    return QString::fromLatin1(QMetaEnum::fromType<Theme::Role>().valueToKey(int(role)));
}

// The colour most of the image is painted in (the badge's tint or the surface), and the largest
// contrast any pixel of it has against that colour (the text's strokes).
qreal drawnTextContrast(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    qreal best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Theme::contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

// Renders a widget on a surface colour at twice the pixel density (the strokes of small text reach
// their full colour there as on the displays the app is read on).
QImage contrastRender(QWidget &widget, const QColor &surface)
{
    widget.ensurePolished();
    widget.resize(widget.sizeHint());
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(surface);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct ContrastSample {
    const char *name;
    std::function<QImage()> draw;
};

QList<ContrastSample> contrastSamples()
{
    auto onCard = [](std::function<QWidget *()> make) {
        return [make] {
            std::unique_ptr<QWidget> w(make());
            return contrastRender(*w, Theme::cardBackground());
        };
    };
    // The middle of a control drawn on a card: its label on its own fill, without its edges.
    auto onFill = [](std::function<QWidget *()> make) {
        return [make] {
            std::unique_ptr<QWidget> w(make());
            const QImage image = contrastRender(*w, Theme::cardBackground());
            const QSize inner(image.width() * 3 / 4, image.height() / 2);
            return image.copy(QRect(QPoint((image.width() - inner.width()) / 2, (image.height() - inner.height()) / 2), inner));
        };
    };
    QList<ContrastSample> out{
        {"rank badge, top 10", onCard([] { return new RankBadge(4, StorePlatform::ios, false); })},
        {"rank badge, top 50", onCard([] { return new RankBadge(31, StorePlatform::ios, false); })},
        {"score chip, low popularity", onCard([] { return new ScoreChip(22, ScoreKind::popularity); })},
        {"score chip, middle", onCard([] { return new ScoreChip(51, ScoreKind::popularity); })},
        {"score chip, high popularity", onCard([] { return new ScoreChip(83, ScoreKind::popularity); })},
        {"filter pill, active", onCard([] { return new FilterPill(QStringLiteral("Missing"), 6, true); })},
        {"delta, good", onCard([] { return new DeltaText(5.5, true); })},
        {"delta, bad", onCard([] { return new DeltaText(-3, true); })},
        // The destructive action of a confirmation (white on the red fill), at both sizes; the
        // label on the fill (the card at the rounded corners would stand out from it more).
        {"destructive button", onFill([] {
             return new AppButton(QStringLiteral("Stop tracking"), std::nullopt, AppButtonVariant::destructive, AppButtonSize::small);
         })},
        {"destructive button, regular", onFill([] {
             return new AppButton(QStringLiteral("Delete"), std::nullopt, AppButtonVariant::destructive, AppButtonSize::regular);
         })},
        {"label in the warning colour on its tint",
         [] {
             ThemedLabel label(QStringLiteral("The App Store now shows a newer listing"), appFont(12), R::warningAmber);
             return contrastRender(label, Theme::composite(Theme::opacity(Theme::warningAmber(), 0.12), Theme::cardBackground()));
         }},
    };
    for (const R role : kContrastAccents) {
        const QString name = contrastRoleName(role);
        out.append({"tag", onCard([role] { return new Tag(QStringLiteral("differs"), role); })});
        out.append({"capsule badge", [role] {
                        const kit::CapsuleBadge badge{QStringLiteral("Strong"), QString(), Theme::color(role)};
                        const QSizeF size = kit::capsuleBadgeSize(badge);
                        QImage image((size.toSize() + QSize(2, 2)) * 2, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(2);
                        image.fill(Theme::cardBackground());
                        QPainter p(&image);
                        kit::paintCapsuleBadge(p, QRectF(QPointF(1, 1), size), 1, badge);
                        return image;
                    }});
    }
    return out;
}

} // namespace

class TextContrastTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAppFonts(); }
    void cleanup() { Theme::shared().setAppearance(Theme::Appearance::light); }

    // Each text colour on each surface (the tertiary grey of placeholders, axis labels and missing
    // values too), and each accent's text on its own tint over each surface.
    void pairs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        for (const bool dark : {false, true}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            const R surfaces[] = {R::pageBackground, R::cardBackground, R::subtleFill};
            for (const R text : {R::textPrimary, R::textSecondary, R::textTertiary})
                for (const R surface : surfaces)
                    QTest::addRow("%s %s on %s", qPrintable(theme), qPrintable(contrastRoleName(text)), qPrintable(contrastRoleName(surface)))
                        << dark << Theme::textColor(text, dark) << Theme::color(surface, dark);
            for (const R accent : kContrastAccents)
                for (const R surface : surfaces) {
                    const QColor under = Theme::color(surface, dark);
                    QTest::addRow("%s %s text on %s", qPrintable(theme), qPrintable(contrastRoleName(accent)), qPrintable(contrastRoleName(surface)))
                        << dark << Theme::textColor(accent, dark) << under;
                    for (const qreal tint : {0.08, 0.12, 0.15, Theme::kMaxTextTint})
                        QTest::addRow("%s %s text on its %g tint over %s", qPrintable(theme), qPrintable(contrastRoleName(accent)), tint,
                                      qPrintable(contrastRoleName(surface)))
                            << dark << Theme::textColor(accent, dark) << Theme::composite(Theme::opacity(Theme::color(accent, dark), tint), under);
                }
        }
    }
    void pairs()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const qreal ratio = Theme::contrastRatio(text, background);
        QVERIFY2(ratio >= kTextContrastMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    // The always-dark kit of the sign-in, registration, two-factor, splash and onboarding screens:
    // each of its text colours (the faint grey of legal lines, hints and placeholders too) on its
    // background, its raised surface and a field's fill over either.
    void luxPairs_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        const std::pair<const char *, QColor> texts[] = {{"text", Theme::luxText()},
                                                         {"secondary", Theme::luxTextSecondary()},
                                                         {"tertiary", Theme::luxTextTertiary()},
                                                         {"error", Theme::luxError()},
                                                         {"success", Theme::luxSuccess()}};
        const std::pair<const char *, QColor> surfaces[] = {
            {"background", Theme::luxBackground()},
            {"surface", Theme::luxSurface()},
            {"field on the background", Theme::composite(Theme::luxFieldFill(), Theme::luxBackground())},
            {"field on the surface", Theme::composite(Theme::luxFieldFill(), Theme::luxSurface())}};
        for (const auto &[textName, text] : texts)
            for (const auto &[surfaceName, surface] : surfaces)
                QTest::addRow("%s on %s", textName, surfaceName) << Theme::composite(text, surface) << surface;
    }
    void luxPairs()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const qreal ratio = Theme::contrastRatio(text, background);
        QVERIFY2(ratio >= kTextContrastMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    // The standard widgets' palette: each text role on the surface it is drawn on.
    void palettePairs()
    {
        for (const bool dark : {false, true}) {
            const QPalette p = Theme::paletteFor(dark);
            const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
                {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
                {QPalette::ButtonText, QPalette::Button}, {QPalette::ToolTipText, QPalette::ToolTipBase},
                {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::Link, QPalette::Base},
                {QPalette::LinkVisited, QPalette::Base}};
            for (const auto &[text, background] : pairs) {
                const qreal ratio = Theme::contrastRatio(p.color(text), p.color(background));
                QVERIFY2(ratio >= kTextContrastMinimum, qPrintable(QStringLiteral("%1 %2 on %3: %4:1")
                                                                        .arg(dark ? "dark" : "light")
                                                                        .arg(int(text))
                                                                        .arg(int(background))
                                                                        .arg(ratio, 0, 'f', 2)));
            }
        }
    }

    // A fill colour given to a painter becomes its text variant, in either appearance, keeping its
    // alpha; any other colour is left alone. The variants keep their fill's hue.
    void textForMapsFills()
    {
        for (const bool dark : {false, true})
            for (const R accent : kContrastAccents) {
                QCOMPARE(Theme::textFor(Theme::color(accent, dark)), Theme::textColor(accent, dark));
                const QColor faded = Theme::textFor(Theme::opacity(Theme::color(accent, dark), 0.5));
                QCOMPARE(faded.rgb(), Theme::textColor(accent, dark).rgb());
                QVERIFY(std::abs(faded.alphaF() - 0.5f) < 0.01f);
                QVERIFY2(std::abs(Theme::textColor(accent, dark).hslHueF() - Theme::color(accent, dark).hslHueF()) < 0.02,
                         qPrintable(contrastRoleName(accent)));
            }
        for (const R text : {R::textPrimary, R::textSecondary, R::pageBackground})
            QCOMPARE(Theme::textFor(Theme::color(text, false)), Theme::color(text, false));
        QCOMPARE(Theme::textFor(QColor(Qt::white)), QColor(Qt::white));
    }

    // What the kit's tinted controls draw: the strongest stroke of the text against the tint.
    void drawnText_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<bool>("dark");
        const QList<ContrastSample> samples = contrastSamples();
        for (qsizetype i = 0; i < samples.size(); ++i)
            for (const bool dark : {false, true})
                QTest::addRow("%s %lld %s", samples[i].name, qlonglong(i), dark ? "dark" : "light") << int(i) << dark;
    }
    void drawnText()
    {
        QFETCH(int, sample);
        QFETCH(bool, dark);
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        const QImage image = contrastSamples().at(sample).draw();
        const qreal ratio = drawnTextContrast(image);
        QVERIFY2(ratio >= kTextContrastMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    // A label built in one appearance and switched to the other keeps its theme colour when a style
    // sheet is set again on it or on the box around it (as a theme callback does): a re-polish puts
    // back the palette of the previous polish, which held the other appearance's colour.
    void labelFollowsTheThemeUnderAStyleSheetSetAgain_data()
    {
        QTest::addColumn<bool>("builtDark");
        QTest::addColumn<bool>("onTheLabel");
        for (const bool builtDark : {false, true})
            for (const bool onTheLabel : {true, false})
                QTest::addRow("built %s, style sheet on the %s", builtDark ? "dark" : "light", onTheLabel ? "label" : "box")
                    << builtDark << onTheLabel;
    }
    void labelFollowsTheThemeUnderAStyleSheetSetAgain()
    {
        QFETCH(bool, builtDark);
        QFETCH(bool, onTheLabel);
        Theme::shared().setAppearance(builtDark ? Theme::Appearance::dark : Theme::Appearance::light);
        QWidget box;
        auto *label = new ThemedLabel(QStringLiteral("habit tracker"), appFont(11), R::textSecondary, 1.0, &box);
        label->move(8, 8);
        QWidget *styled = onTheLabel ? static_cast<QWidget *>(label) : &box;
        const auto restyle = [styled] {
            styled->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(Theme::subtleFill().name(QColor::HexArgb)));
        };
        restyle();
        box.resize(200, 40);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        Theme::shared().setAppearance(builtDark ? Theme::Appearance::light : Theme::Appearance::dark);
        restyle();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(label->palette().color(QPalette::WindowText), Theme::textColor(R::textSecondary, !builtDark));
        label->adjustSize();
        QImage image(label->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Theme::subtleFill());
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const qreal ratio = drawnTextContrast(image);
        QVERIFY2(ratio >= kTextContrastMinimum, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    // The scroll bar's thumb stands out from its track: darker in the light theme, lighter in the
    // dark one, as drawn.
    void scrollBarThumb()
    {
        ThemeStyle::install();
        QVERIFY(qobject_cast<ThemeStyle *>(QApplication::style()));
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            QScrollBar bar(Qt::Vertical);
            bar.setRange(0, 100);
            bar.setPageStep(100);
            bar.setValue(0);
            bar.resize(14, 400);
            QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::magenta);
            bar.render(&image);
            const QColor track = image.pixelColor(7, 390 - 20);
            const QColor thumb = image.pixelColor(7, 40);
            QCOMPARE(track.rgb(), ThemeStyle::trackColor(dark).rgb());
            QVERIFY2(dark ? thumb.lightnessF() > track.lightnessF() + 0.1 : thumb.lightnessF() < track.lightnessF() - 0.1,
                     qPrintable(thumb.name() + QLatin1Char(' ') + track.name()));
        }
    }
};

QTEST_MAIN(TextContrastTest)
#include "tst_text_contrast.moc"
