/*
 * Checks the theme's colour values, its switching between light, dark and system appearance, and
 * the font faces registered for the interface. Table-driven tests take their rows from the slot of
 * the same name ending in _data, which Qt Test runs first. Colours are mostly read through static
 * getters, while the switching tests work on the one shared Theme. Those tests therefore begin by
 * setting a known appearance and end by setting light again, so that state does not carry over.
 */
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPalette>
#include <QResource>
#include <QSignalSpy>
#include <QtTest>

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots; the font tests below look families up by name
    // and need them registered by then.
    void initTestCase() { registerAppFonts(); }

    void colourValues_data()
    {
        // The role travels as a plain int, a type Qt's metatype system already knows, and is cast
        // back to the enum when the row is fetched.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        using R = Theme::Role;
        QTest::newRow("pageBackground") << int(R::pageBackground) << "#fafafa" << "#0b0b0b";
        QTest::newRow("cardBackground") << int(R::cardBackground) << "#ffffff" << "#181818";
        QTest::newRow("subtleFill") << int(R::subtleFill) << "#f4f4f4" << "#222222";
        QTest::newRow("textPrimary") << int(R::textPrimary) << "#171717" << "#f6f6f6";
        QTest::newRow("textSecondary") << int(R::textSecondary) << "#666666" << "#9e9e9e";
        QTest::newRow("textTertiary") << int(R::textTertiary) << "#6e6e6e" << "#8a8a8a";
        QTest::newRow("hairline") << int(R::hairline) << "#e2e2e2" << "#333333";
        QTest::newRow("accentBlue") << int(R::accentBlue) << "#1a75cc" << "#5cb2f2";
        QTest::newRow("positiveGreen") << int(R::positiveGreen) << "#0fb882" << "#33d499";
        QTest::newRow("warningAmber") << int(R::warningAmber) << "#eb9e29" << "#fabf2e";
        QTest::newRow("negativeRed") << int(R::negativeRed) << "#f0455e" << "#fa7385";
    }
    void colourValues()
    {
        QFETCH(int, role);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        const auto r = Theme::Role(role);
        // The hex columns are the nearest 8-bit values of the exact components.
        auto near = [](const QColor &a, const QColor &b) {
            // Allows one step per channel for rounding: an expected 250 accepts 249 to 251. Alpha
            // is not compared here, so opacity is checked separately below.
            return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
        };
        // The appearance is passed explicitly, so these checks do not depend on the shared theme's
        // current setting.
        QVERIFY2(near(Theme::color(r, false), QColor(light)), qPrintable(Theme::color(r, false).name()));
        QVERIFY2(near(Theme::color(r, true), QColor(dark)), qPrintable(Theme::color(r, true).name()));
        QCOMPARE(Theme::color(r, false).alphaF(), 1.0f);
        QCOMPARE(Theme::color(r, true).alphaF(), 1.0f);
    }

    void luxPalette()
    {
        QCOMPARE(Theme::luxBackground().name(), QStringLiteral("#0a0a0b"));
        QCOMPARE(Theme::luxSurface().name(), QStringLiteral("#131315"));
        QCOMPARE(Theme::luxText().name(), QStringLiteral("#f5f5f5"));
        // These two equal the dark variants of the roles, whichever appearance is active.
        QCOMPARE(Theme::luxError(), Theme::color(Theme::Role::negativeRed, true));
        QCOMPARE(Theme::luxSuccess(), Theme::color(Theme::Role::positiveGreen, true));
        // QColor equality includes alpha, so changing the opacity of one of these alone breaks the
        // test.
        QCOMPARE(Theme::luxTextSecondary(), Theme::luxBorderFocused());
        const struct { QColor c; float alpha; } whites[] = {
            {Theme::luxFieldFill(), 0.035f}, {Theme::luxBorder(), 0.08f}, {Theme::luxBorderStrong(), 0.14f},
            {Theme::luxTextSecondary(), 0.55f}, {Theme::luxTextTertiary(), 0.47f}, {Theme::luxFocusRing(), 0.10f}};
        for (const auto &w : whites) {
            // rgb() carries an opaque alpha in its top byte; the mask drops it and leaves the 24
            // colour bits, which must be pure white.
            QCOMPARE(w.c.rgb() & 0xffffff, 0xffffffu);
            // The tolerance just covers rounding to 8-bit alpha, at most half of 1/255, or about
            // 0.00196. For example, 0.035 becomes 9/255, about 0.0353.
            QVERIFY(qAbs(w.c.alphaF() - w.alpha) < 0.002f);
        }
    }

    // Switching the setting re-resolves every getter and tells the controls to repaint once.
    void appearanceSwitch()
    {
        Theme &theme = Theme::shared();
        theme.setAppearance(Theme::Appearance::light);
        // The spy is created after the first switch, so a signal from reaching the light starting
        // state is not counted.
        QSignalSpy spy(&theme, &Theme::changed);
        QCOMPARE(Theme::pageBackground().name(), QStringLiteral("#fafafa"));
        theme.setAppearance(Theme::Appearance::dark);
        QCOMPARE(spy.count(), 1);
        QVERIFY(theme.isDark());
        QCOMPARE(Theme::pageBackground().name(), QStringLiteral("#0b0b0b"));
        // The switch must also reach the application palette, from which standard widgets take
        // their colours.
        QCOMPARE(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#0b0b0b"));
        theme.setAppearance(Theme::Appearance::dark);
        QCOMPARE(spy.count(), 1);  // no change, no signal
        theme.setAppearance(Theme::Appearance::light);
        QCOMPARE(spy.count(), 2);
        QVERIFY(!theme.isDark());
    }

    // "System" follows the platform palette's lightness, also when the desktop switches later.
    void systemFollowsPalette()
    {
        Theme &theme = Theme::shared();
        theme.setAppearance(Theme::Appearance::light);
        theme.setAppearance(Theme::Appearance::system);
        // Created after both calls above, so only signals caused by the palette changes below are
        // counted.
        QSignalSpy spy(&theme, &Theme::changed);
        QPalette darkDesktop;
        darkDesktop.setColor(QPalette::Window, QColor(30, 30, 30));
        darkDesktop.setColor(QPalette::WindowText, QColor(230, 230, 230));
        // No event loop runs before the checks, so the theme must react, and emit exactly once,
        // within this call.
        QApplication::setPalette(darkDesktop);
        QVERIFY(theme.isDark());
        QCOMPARE(spy.count(), 1);
        QPalette lightDesktop;
        lightDesktop.setColor(QPalette::Window, QColor(240, 240, 240));
        lightDesktop.setColor(QPalette::WindowText, QColor(10, 10, 10));
        QApplication::setPalette(lightDesktop);
        QVERIFY(!theme.isDark());
        QCOMPARE(spy.count(), 2);
        // An explicit setting wins over the desktop.
        theme.setAppearance(Theme::Appearance::dark);
        // The last desktop palette was light, so dark can only come from the explicit setting.
        QVERIFY(theme.isDark());
        theme.setAppearance(Theme::Appearance::light);
    }

    void fontWeights_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("face");
        // Weights outside the range of the four faces go to the nearest end: 100 and 300 give 400,
        // while 800 and 900 give 700.
        QTest::newRow("thin") << 100 << 400;
        QTest::newRow("light") << 300 << 400;
        QTest::newRow("regular") << 400 << 400;
        QTest::newRow("medium") << 500 << 500;
        QTest::newRow("semibold") << 600 << 600;
        QTest::newRow("bold") << 700 << 700;
        QTest::newRow("heavy") << 800 << 700;
        QTest::newRow("black") << 900 << 700;
    }
    void fontWeights()
    {
        QFETCH(int, requested);
        QFETCH(int, face);
        QCOMPARE(appFontWeight(requested), face);
        const QFont font = appFont(13, requested);
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(int(font.weight()), face);
        // QFont holds what was asked for, while QFontInfo reports the font actually matched, so a
        // missing face shows up here as another family or weight.
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Instrument Sans"));
        QCOMPARE(int(info.weight()), face);
    }

    // The four faces are embedded and registered under one family.
    void fontsRegistered()
    {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Instrument Sans")));
        const QStringList styles = QFontDatabase::styles(QStringLiteral("Instrument Sans"));
        QVERIFY2(styles.size() >= 4, qPrintable(styles.join(u',')));
        // The monospaced face is the shipped one, fixed-pitch, in its four weights.
        QVERIFY2(QFontDatabase::styles(QStringLiteral("JetBrains Mono")).size() >= 4,
                 qPrintable(QFontDatabase::styles(QStringLiteral("JetBrains Mono")).join(u',')));
        for (const int weight : {400, 500, 600, 700}) {
            const QFontInfo info(monospacedFont(13, weight));
            QCOMPARE(info.family(), QStringLiteral("JetBrains Mono"));
            const QFontMetricsF metrics(monospacedFont(13, weight));
            // A narrow and a wide letter with equal advances show that the face is fixed-pitch.
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
            QCOMPARE(info.weight(), weight);
        }
        // Every face is embedded uncompressed, so that it is registered where it lies in the
        // binary rather than copied onto the heap.
        const QStringList faces = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")}, QDir::Files);
        // The count is exact, so adding or removing a .ttf under :/fonts means updating it.
        QCOMPARE(faces.size(), 12);  // Instrument Sans, its tabular companion, JetBrains Mono: 4 faces each
        for (const QString &face : faces) {
            const QResource resource(QStringLiteral(":/fonts/") + face);
            QVERIFY2(resource.compressionAlgorithm() == QResource::NoCompression, qPrintable(face));
        }
    }

    void tabularDigits_data()
    {
        QTest::addColumn<int>("weight");
        // Each of these weights has its own face, so the test can expect the requested weight back
        // unchanged.
        for (int weight : {400, 500, 600, 700})
            QTest::addRow("%d", weight) << weight;
    }

    // The companion family: every digit as wide as every other, in every face, while the
    // proportional family keeps its narrow 1; the same weight and size as the font it replaces.
    void tabularDigits()
    {
        QFETCH(int, weight);
        const QFont proportional = appFont(13, weight);
        // The leading :: is required: inside the class, the test slot of the same name hides the
        // free function.
        const QFont tabular = ::tabularDigits(proportional);
        const QFontInfo info(tabular);
        QCOMPARE(info.family(), QStringLiteral("Instrument Sans Tabular"));
        QCOMPARE(int(info.weight()), weight);
        QCOMPARE(tabular.pixelSize(), 13);
        const QFontMetricsF fm(tabular);
        QCOMPARE(fm.horizontalAdvance(QStringLiteral("1111")), fm.horizontalAdvance(QStringLiteral("8888")));
        const qreal zero = fm.horizontalAdvance(QStringLiteral("0"));
        for (char d = '1'; d <= '9'; ++d)
            QCOMPARE(fm.horizontalAdvance(QString(QLatin1Char(d))), zero);
        const QFontMetricsF pm(proportional);
        // Confirms that the proportional digits really differ in width; without that, equal widths
        // in the companion would prove nothing.
        QVERIFY(pm.horizontalAdvance(QStringLiteral("1111")) < pm.horizontalAdvance(QStringLiteral("8888")));
        // Letters are untouched.
        QCOMPARE(fm.horizontalAdvance(QStringLiteral("Popularity")), pm.horizontalAdvance(QStringLiteral("Popularity")));
        // Another family is left alone.
        QFont other(QStringLiteral("DejaVu Sans"));
        // family() returns the requested name, so this holds even where that font is not
        // installed.
        QCOMPARE(::tabularDigits(other).family(), QStringLiteral("DejaVu Sans"));
    }
};

// Creates the application object, which the palette and font calls need, before running the slots.
QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
