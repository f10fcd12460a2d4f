// The pure rules behind the kit's controls, as tables: app button sizes and colours, the submit
// rule of a typed input, score and rank colour bands, change texts, demand bars, competitor
// overflow, selection texts, storefront search, the progress bar's minimum and reading a chosen
// key file.
#include "ui/KeyFilePicker.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/CountryPickers.h"
#include "ui/lux/LuxKeyForm.h"

#include <QTemporaryDir>
#include <QTest>

using R = Theme::Role;
Q_DECLARE_METATYPE(AppButtonVariant)
Q_DECLARE_METATYPE(AppButtonSize)
Q_DECLARE_METATYPE(ScoreKind)
Q_DECLARE_METATYPE(Theme::Role)

class ControlStyleTest : public QObject {
    Q_OBJECT

private slots:
    void appButtonMetrics_data()
    {
        QTest::addColumn<AppButtonSize>("size");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("padding");
        QTest::addColumn<qreal>("title");
        QTest::newRow("regular") << AppButtonSize::regular << 36 << -1 << 16 << 14.0;
        QTest::newRow("small") << AppButtonSize::small << 32 << -1 << 12 << 13.0;
        QTest::newRow("large") << AppButtonSize::large << 40 << -1 << 24 << 14.0;
        QTest::newRow("icon") << AppButtonSize::icon << 36 << 36 << 0 << 14.0;
    }
    void appButtonMetrics()
    {
        QFETCH(AppButtonSize, size);
        const auto m = kit::appButtonMetrics(size);
        QTEST(m.height, "height");
        QTEST(m.width.value_or(-1), "width");
        QTEST(m.padding, "padding");
        QTEST(m.titleSize, "title");
        QCOMPARE(m.symbolSize, 14.0);
    }

    void appButtonColors_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("foreground");  // role name, "white"
        QTest::addColumn<QString>("fill");        // role name[@opacity], "none", "redUnderWhite[@opacity]"
        QTest::addColumn<QString>("border");
        QTest::addColumn<qreal>("opacity");
        QTest::newRow("primary") << AppButtonVariant::primary << false << true << "pageBackground" << "textPrimary" << "none" << 1.0;
        QTest::newRow("primary hover") << AppButtonVariant::primary << true << true << "pageBackground" << "textPrimary@0.9" << "none" << 1.0;
        QTest::newRow("primary disabled") << AppButtonVariant::primary << false << false << "textPrimary" << "subtleFill" << "hairline" << 0.5;
        QTest::newRow("primary disabled under pointer") << AppButtonVariant::primary << true << false << "textPrimary" << "subtleFill" << "hairline" << 0.5;
        QTest::newRow("secondary") << AppButtonVariant::secondary << false << true << "textPrimary" << "subtleFill" << "hairline" << 1.0;
        QTest::newRow("secondary hover") << AppButtonVariant::secondary << true << true << "textPrimary" << "hairline" << "hairline" << 1.0;
        QTest::newRow("secondary disabled") << AppButtonVariant::secondary << false << false << "textPrimary" << "subtleFill" << "hairline" << 0.5;
        QTest::newRow("outline") << AppButtonVariant::outline << false << true << "textPrimary" << "none" << "hairline" << 1.0;
        QTest::newRow("outline hover") << AppButtonVariant::outline << true << true << "textPrimary" << "subtleFill@0.6" << "hairline" << 1.0;
        QTest::newRow("outline disabled") << AppButtonVariant::outline << false << false << "textPrimary" << "none" << "hairline" << 0.5;
        QTest::newRow("ghost") << AppButtonVariant::ghost << false << true << "textSecondary" << "none" << "none" << 1.0;
        QTest::newRow("ghost hover") << AppButtonVariant::ghost << true << true << "textPrimary" << "subtleFill@0.6" << "none" << 1.0;
        QTest::newRow("ghost disabled") << AppButtonVariant::ghost << false << false << "textSecondary" << "none" << "none" << 0.5;
        QTest::newRow("destructive") << AppButtonVariant::destructive << false << true << "white" << "redUnderWhite" << "none" << 1.0;
        QTest::newRow("destructive hover") << AppButtonVariant::destructive << true << true << "white" << "redUnderWhite@0.9" << "none" << 1.0;
        QTest::newRow("destructive disabled") << AppButtonVariant::destructive << false << false << "white" << "redUnderWhite" << "none" << 0.5;
    }
    void appButtonColors()
    {
        QFETCH(AppButtonVariant, variant);
        QFETCH(bool, hovering);
        QFETCH(bool, enabled);
        QFETCH(QString, foreground);
        QFETCH(QString, fill);
        QFETCH(QString, border);
        QFETCH(qreal, opacity);
        const QMetaEnum roles = QMetaEnum::fromType<Theme::Role>();
        for (const bool dark : {false, true}) {
            auto expect = [&](const QString &colour) -> QColor {
                if (colour == QLatin1String("none"))
                    return QColor(Qt::transparent);
                if (colour == QLatin1String("white"))
                    return QColor(Qt::white);
                const QStringList parts = colour.split(QLatin1Char('@'));
                const auto role = Theme::Role(roles.keyToValue(parts.first().toLatin1().constData()));
                return Theme::opacity(Theme::color(role, dark), parts.size() > 1 ? parts.at(1).toDouble() : 1.0);
            };
            const auto c = kit::appButtonColors(variant, hovering, enabled, dark);
            QCOMPARE(c.foreground, expect(foreground));
            if (fill.startsWith(QLatin1String("redUnderWhite"))) {
                // The appearance's red, its hue and saturation kept, darkened only as far as the
                // white label reads at 4.5:1 on it, also hovered over the lightest surface.
                const qreal alpha = fill.contains(QLatin1Char('@')) ? fill.section(QLatin1Char('@'), 1).toDouble() : 1.0;
                QVERIFY(std::abs(c.fill.alphaF() - alpha) < 0.01);
                const QColor red = Theme::color(Theme::Role::negativeRed, dark).toHsl();
                QColor opaque = c.fill;
                opaque.setAlphaF(1);
                const QColor hsl = opaque.toHsl();
                QVERIFY2(std::abs(hsl.hslHueF() - red.hslHueF()) < 0.01, qPrintable(opaque.name()));
                QVERIFY2(std::abs(hsl.hslSaturationF() - red.hslSaturationF()) < 0.03, qPrintable(opaque.name()));
                QVERIFY(hsl.lightnessF() <= red.lightnessF());
                const QColor white(Qt::white);
                const auto reads = [&white](const QColor &under) {
                    return Theme::contrastRatio(white, under) >= 4.5
                        && Theme::contrastRatio(white, Theme::composite(Theme::opacity(under, 0.9), white)) >= 4.5;
                };
                QVERIFY2(reads(opaque), qPrintable(opaque.name()));
                const QColor lighter = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), std::min(1.0f, hsl.lightnessF() + 0.02f));
                QVERIFY2(!reads(lighter), qPrintable(lighter.name()));
            } else {
                QCOMPARE(c.fill.alpha() == 0 ? QColor(Qt::transparent) : c.fill, expect(fill));
            }
            QCOMPARE(c.border.alpha() == 0 ? QColor(Qt::transparent) : c.border, expect(border));
            QCOMPARE(c.opacity, opacity);
        }
    }

    // A submit button over a typed input: enabled only while the input holds more than white space.
    void submittableInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("submittable");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("tab") << "\t" << false;
        QTest::newRow("line breaks") << "\n \r\n" << false;
        QTest::newRow("no-break space") << "\u00a0" << false;
        QTest::newRow("a word") << "fitness" << true;
        QTest::newRow("a word among spaces") << "  fit ness\n" << true;
    }
    void submittableInput()
    {
        QFETCH(QString, input);
        QTEST(kit::submittable(input), "submittable");
    }

    void scoreBands_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<ScoreKind>("kind");
        QTest::addColumn<Theme::Role>("role");
        QTest::newRow("pop 0") << qint64(0) << ScoreKind::popularity << R::negativeRed;
        QTest::newRow("pop 39") << qint64(39) << ScoreKind::popularity << R::negativeRed;
        QTest::newRow("pop 40") << qint64(40) << ScoreKind::popularity << R::warningAmber;
        QTest::newRow("pop 59") << qint64(59) << ScoreKind::popularity << R::warningAmber;
        QTest::newRow("pop 60") << qint64(60) << ScoreKind::popularity << R::positiveGreen;
        QTest::newRow("diff 39") << qint64(39) << ScoreKind::difficulty << R::positiveGreen;
        QTest::newRow("diff 45") << qint64(45) << ScoreKind::difficulty << R::warningAmber;
        QTest::newRow("diff 60") << qint64(60) << ScoreKind::difficulty << R::negativeRed;
        QTest::newRow("diff 140") << qint64(140) << ScoreKind::difficulty << R::negativeRed;
    }
    void scoreBands()
    {
        QFETCH(qint64, value);
        QFETCH(ScoreKind, kind);
        QTEST(kit::scoreBandRole(value, kind), "role");
    }

    void rankBands_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<Theme::Role>("role");
        QTest::newRow("1") << qint64(1) << R::positiveGreen;
        QTest::newRow("10") << qint64(10) << R::positiveGreen;
        QTest::newRow("11") << qint64(11) << R::warningAmber;
        QTest::newRow("50") << qint64(50) << R::warningAmber;
        QTest::newRow("51") << qint64(51) << R::textSecondary;
    }
    void rankBands()
    {
        QFETCH(qint64, position);
        QTEST(kit::rankBadgeRole(position), "role");
    }

    void metricBar()
    {
        QCOMPARE(kit::metricBarFillWidth(0, 44), 3.0);
        QCOMPARE(kit::metricBarFillWidth(-5, 44), 3.0);
        QCOMPARE(kit::metricBarFillWidth(50, 44), 22.0);
        QCOMPARE(kit::metricBarFillWidth(100, 44), 44.0);
        QCOMPARE(kit::metricBarFillWidth(150, 44), 66.0);  // not capped
    }

    void deltaText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Theme::Role>("role");
        QTest::newRow("rise good") << 12.46 << true << QString::fromUtf8("\u2191 12.5%") << R::positiveGreen;
        QTest::newRow("fall good") << -3.0 << true << QString::fromUtf8("\u2193 3%") << R::negativeRed;
        QTest::newRow("rise bad") << 8.0 << false << QString::fromUtf8("\u2191 8%") << R::negativeRed;
        QTest::newRow("fall bad") << -8.0 << false << QString::fromUtf8("\u2193 8%") << R::positiveGreen;
        QTest::newRow("zero") << 0.0 << false << QStringLiteral(" 0%") << R::textSecondary;
        QTest::newRow("grouped") << 1234.5 << true << QString::fromUtf8("\u2191 1,234.5%") << R::positiveGreen;
    }
    void deltaText()
    {
        QFETCH(double, value);
        QFETCH(bool, good);
        const auto d = kit::deltaPresentation(value, good);
        QTEST(d.text, "text");
        QTEST(d.role, "role");
    }

    void demandBars()
    {
        // Band 3: three filled bars of 3.2, 6.4 and 9.6 and two empty ones of 12.8 and 16.
        const QList<qreal> heights = {3.2, 6.4, 9.6, 12.8, 16.0};
        for (int n = 1; n <= 5; ++n) {
            QVERIFY(qFuzzyCompare(kit::demandBarHeight(n, 16), heights.at(n - 1)));
            QCOMPARE(kit::demandBarFilled(n, 3), n <= 3);
            QVERIFY(!kit::demandBarFilled(n, 0));
            QVERIFY(kit::demandBarFilled(n, 7));
        }
        QCOMPARE(kit::demandHelpText(QStringLiteral("High"), StorePlatform::android),
                 QStringLiteral("High demand (estimate). Estimated from Google Play search signals. Google does not "
                                "publish search volume."));
        QCOMPARE(kit::demandNote(StorePlatform::ios), QStringLiteral("Estimated from App Store search signals."));
    }

    void competitorOverflow()
    {
        QCOMPARE(kit::competitorOverflowText(12, 3), QStringLiteral("+9"));
        QCOMPARE(kit::competitorOverflowText(3, 3), QString());
        QCOMPARE(kit::competitorOverflowText(4, 3), QStringLiteral("+1"));
        QCOMPARE(kit::competitorOverflowText(0, 3), QString());
        QCOMPARE(kit::competitorShownCount(5, 0), 0);
        QCOMPARE(kit::competitorShownCount(5, -2), 0);
        QCOMPARE(kit::competitorOverflowText(2, 0), QStringLiteral("+2"));
    }

    void selectionTexts()
    {
        QCOMPARE(kit::selectionCheckboxSymbol(true, true), QStringLiteral("minus.square.fill"));
        QCOMPARE(kit::selectionCheckboxSymbol(true, false), QStringLiteral("checkmark.square.fill"));
        QCOMPARE(kit::selectionCheckboxSymbol(false, false), QStringLiteral("square"));
        QCOMPARE(kit::selectionCheckboxValue(true, true), QStringLiteral("Partially selected"));
        QCOMPARE(kit::selectionCheckboxValue(true, false), QStringLiteral("Selected"));
        QCOMPARE(kit::selectionCheckboxValue(false, false), QStringLiteral("Not selected"));
        QCOMPARE(kit::selectionCountText(1), QStringLiteral("1 selected"));
        QCOMPARE(kit::selectionCountText(1204), QStringLiteral("1,204 selected"));
    }

    void storefrontSearch()
    {
        const QList<Storefront> all = {{QStringLiteral("us"), QStringLiteral("United States")},
                                       {QStringLiteral("de"), QStringLiteral("Germany")},
                                       {QStringLiteral("gb"), QStringLiteral("United Kingdom")},
                                       {QStringLiteral("fr"), QStringLiteral("France")},
                                       {QStringLiteral("bd"), QStringLiteral("Bangladesh")}};
        QCOMPARE(filterStorefronts(all, QStringLiteral("  Ger\t")).size(), 1);
        QCOMPARE(filterStorefronts(all, QStringLiteral("  Ger\t")).first().code, QStringLiteral("de"));
        // "de" matches the code de and every name that contains the letters (Bangla-de-sh).
        const auto de = filterStorefronts(all, QStringLiteral("DE"));
        QCOMPARE(de.size(), 2);
        QCOMPARE(de.at(0).code, QStringLiteral("de"));
        QCOMPARE(de.at(1).code, QStringLiteral("bd"));
        QCOMPARE(filterStorefronts(all, QStringLiteral("   ")).size(), all.size());
        QVERIFY(filterStorefronts(all, QStringLiteral("zz")).isEmpty());
        QCOMPARE(countryDisplayName(QStringLiteral("de"), all), QStringLiteral("Germany"));
        QCOMPARE(countryDisplayName(QStringLiteral("xx"), all), QStringLiteral("XX"));
        QCOMPARE(countryDisplayName(QStringLiteral("DE"), all), QStringLiteral("DE"));  // exact code match only
    }

    void progressBarMinimum()
    {
        QCOMPARE(LuxProgressBar::fillWidth(200, 1.5), 200.0);
        QCOMPARE(LuxProgressBar::fillWidth(200, -0.2), 4.0);
        QCOMPARE(LuxProgressBar::fillWidth(200, 0), 4.0);
        QCOMPARE(LuxProgressBar::fillWidth(200, 0.5), 100.0);
    }

    void readKeyFile()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("AuthKey_ABC.p8"));
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF-----BEGIN PRIVATE KEY-----\nMIGT\u00e9\n-----END PRIVATE KEY-----\n");
        f.close();
        const auto key = ::readKeyFile(good);
        QVERIFY(key);
        QCOMPARE(key->fileName, QStringLiteral("AuthKey_ABC.p8"));
        QVERIFY(key->text.startsWith(QStringLiteral("-----BEGIN")));

        const QString bad = dir.filePath(QStringLiteral("binary.p8"));
        QFile b(bad);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("\xff\xfe\x00\x01 not utf-8");
        b.close();
        QVERIFY(!::readKeyFile(bad));
        QVERIFY(!::readKeyFile(dir.filePath(QStringLiteral("missing.p8"))));
    }
};

QTEST_GUILESS_MAIN(ControlStyleTest)
#include "tst_controlstyle.moc"
