// The focus ring of the kit's buttons and check boxes, read from their pixels in both appearances:
// focused by the keyboard, a control draws a ring whose pixels stand out at 3:1 from what the same
// place shows unfocused (the fill of a filled button, the page around a check box), all round it.
// The focused pictures are kept under the artefacts' focus-rings folder.
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SelectionControls.h"
#include "ui/lux/LuxButton.h"
#include "ui/setup/SetupControls.h"
#include "support/TestSupport.h"

#include <QHBoxLayout>
#include <QTest>

#include <functional>

namespace {

struct RingReading {
    int strong = 0;    // pixels that differ from the unfocused picture by 3:1 or more
    int perimeter = 0; // the perimeter of the box that every changed pixel lies in
};

RingReading readRing(const QImage &plain, const QImage &focused)
{
    RingReading out;
    QRect changed;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor a = plain.pixelColor(x, y);
            const QColor b = focused.pixelColor(x, y);
            if (a == b)
                continue;
            changed |= QRect(x, y, 1, 1);
            if (Theme::contrastRatio(a, b) >= 3.0)
                ++out.strong;
        }
    }
    out.perimeter = 2 * (changed.width() + changed.height());
    return out;
}

} // namespace

class FocusRingTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void ringReadsOnFillAndPage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        const QStringList controls{QStringLiteral("primary"), QStringLiteral("destructive"),
                                   QStringLiteral("secondary"), QStringLiteral("outline"), QStringLiteral("ghost"),
                                   QStringLiteral("lux primary"), QStringLiteral("lux secondary"),
                                   QStringLiteral("selection off"), QStringLiteral("selection on"),
                                   QStringLiteral("setup off"), QStringLiteral("setup on")};
        for (const bool dark : {false, true})
            for (const QString &control : controls)
                QTest::newRow(qPrintable((dark ? QStringLiteral("dark ") : QStringLiteral("light ")) + control))
                    << dark << control;
    }

    void ringReadsOnFillAndPage()
    {
        QFETCH(bool, dark);
        QFETCH(QString, control);
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        const std::map<QString, AppButtonVariant> variants{
            {QStringLiteral("primary"), AppButtonVariant::primary},
            {QStringLiteral("destructive"), AppButtonVariant::destructive},
            {QStringLiteral("secondary"), AppButtonVariant::secondary},
            {QStringLiteral("outline"), AppButtonVariant::outline},
            {QStringLiteral("ghost"), AppButtonVariant::ghost}};
        QWidget window;
        QColor page = Theme::pageBackground();
        QWidget *focusable = nullptr;
        if (variants.count(control)) {
            focusable = new AppButton(QStringLiteral("Save changes"), std::nullopt, variants.at(control),
                                      AppButtonSize::regular);
        } else if (control.startsWith(QStringLiteral("lux"))) {
            page = Theme::luxBackground();
            focusable = new LuxButton(QStringLiteral("Sign In"), control.endsWith(QStringLiteral("primary"))
                                          ? LuxButtonVariant::primary : LuxButtonVariant::secondary,
                                      LuxButtonSize::large);
        } else if (control.startsWith(QStringLiteral("selection"))) {
            auto *box = new SelectionCheckbox(false);
            box->setFixedSize(24, 24);
            box->setState(control.endsWith(QStringLiteral("on")), false);
            focusable = box;
        } else {
            auto *box = new SetupCheckBox(QStringLiteral("Dark theme"), 13);
            box->setChecked(control.endsWith(QStringLiteral("on")));
            focusable = box;
        }
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, page);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(12, 12, 12, 12);
        row->addWidget(focusable);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        focusable->clearFocus();
        const QImage plain = window.grab().toImage();
        focusable->setFocus(Qt::TabFocusReason);
        QVERIFY(focusable->hasFocus());
        const QImage focused = window.grab().toImage();
        focused.save(testsupport::artifactsDir(QStringLiteral("focus-rings")) + QLatin1Char('/')
                     + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                     + QStringLiteral(".png"));
        const RingReading ring = readRing(plain, focused);
        // A ring two points wide all round has about twice the perimeter in pixels that changed
        // strongly; a faded ring, or one in a colour close to the fill, has next to none.
        QVERIFY2(ring.perimeter > 0, "focus changes nothing");
        QVERIFY2(ring.strong >= ring.perimeter,
                 qPrintable(QStringLiteral("%1 pixels at 3:1 for a ring of perimeter %2")
                                .arg(ring.strong).arg(ring.perimeter)));
    }
};

QTEST_MAIN(FocusRingTest)
#include "tst_focus_rings.moc"
