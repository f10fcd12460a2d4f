// The kit's one radio drawing, the radio card of the setup pages' mode choices: a ring with a
// filled dot while selected (not a thin ring around a 2-point dot, as one page drew it), a bare
// ring otherwise, in the appearance's colours at paint time; a screen reader meets a radio button
// checked while selected, and Return picks it as a click does.
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/RadioCard.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

namespace {
// The colour drawn at a point of the card, the card on the card colour.
QColor radioPixel(QWidget &host, RadioCard &card, QPointF at)
{
    const QImage image = host.grab().toImage();
    return image.pixelColor(card.mapTo(&host, at.toPoint()) * image.devicePixelRatio());
}

bool radioNear(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 && std::abs(a.blue() - b.blue()) <= 24;
}
} // namespace

class TestRadioCard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::installAccessibility();
        kit::setInstantMotionForTesting(true);
    }
    void cleanup() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void markAsDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        QTest::newRow("light, selected") << false << true;
        QTest::newRow("light, not selected") << false << false;
        QTest::newRow("dark, selected") << true << true;
        QTest::newRow("dark, not selected") << true << false;
    }
    void markAsDrawn()
    {
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        QWidget host;
        kit::paintOnCard(&host);
        auto *row = new QHBoxLayout(&host);
        auto *card = new RadioCard(QStringLiteral("Automatic"), QStringLiteral("Counts are scaled up."), &host);
        row->addWidget(card);
        host.resize(320, 90);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        card->setSelected(selected);
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        QCoreApplication::processEvents();
        const QRectF mark = card->markRect();
        // The dot fills the ring's middle out to 3.5 points in from its edge.
        const QColor centre = radioPixel(host, *card, mark.center());
        const QColor offCentre = radioPixel(host, *card, mark.center() + QPointF(2.0, 0));
        const QColor ink = selected ? Theme::textPrimary() : Theme::cardBackground();
        QVERIFY2(radioNear(centre, ink), qPrintable(centre.name()));
        QVERIFY2(radioNear(offCentre, ink), qPrintable(offCentre.name()));
        // The ring: between the dot and the edge the card shows through.
        const QColor gap = radioPixel(host, *card, mark.center() + QPointF(4.0, 0));
        QVERIFY2(radioNear(gap, Theme::cardBackground()), qPrintable(gap.name()));
        const QColor ring = radioPixel(host, *card, QPointF(mark.right() - 1.0, mark.center().y()));
        QVERIFY2(!radioNear(ring, Theme::cardBackground()), qPrintable(ring.name()));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(card);
        QCOMPARE(iface->role(), QAccessible::RadioButton);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Automatic"));
        QCOMPARE(iface->state().checked, selected);
        QM_VERIFY_LAYOUT(&host);
        if (!dark)
            QVERIFY(testsupport::saveInBothAppearances(host, selected ? QStringLiteral("radio-card-selected") : QStringLiteral("radio-card")));
    }

    // The owner holds the choice; the card asks by clicked(), by keyboard and by a reader's press.
    void pickedByKeyboardAndReader()
    {
        RadioCard card(QStringLiteral("Fixed share"), QStringLiteral("Always the same share."));
        card.resize(300, 70);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QSignalSpy clicked(&card, &QAbstractButton::clicked);
        card.setFocus();
        QTest::keyClick(&card, Qt::Key_Return);
        QTest::keyClick(&card, Qt::Key_Space);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&card);
        QVERIFY(iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 3);
        QVERIFY(!card.isSelected());  // until the owner says so
        card.setSelected(true);
        QVERIFY(iface->state().checked);
        card.setSaving(true);
        QVERIFY(!card.isEnabled());
    }
};

QTEST_MAIN(TestRadioCard)
#include "tst_radio_card.moc"
