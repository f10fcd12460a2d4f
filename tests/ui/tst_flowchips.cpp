// FlowChips and FlowChipsInline, offscreen: tapping reports the item, inert chips are no
// buttons, chips wrap to the offered width, and the inline tags never wrap.
#include "ui/Theme.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KitPaint.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

class FlowChipsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void tappableChipsReportTheirItem()
    {
        QStringList tapped;
        FlowChips chips({QStringLiteral("habit"), QStringLiteral("tracker")},
                        [&tapped](const QString &item) { tapped.append(item); });
        chips.resize(400, 100);
        chips.show();
        QVERIFY(chips.isTappable());
        QCOMPARE(chips.chips().size(), 2);
        QSignalSpy spy(&chips, &FlowChips::chipTapped);
        QTest::mouseClick(chips.chips().at(1), Qt::LeftButton);
        QCOMPARE(tapped, QStringList{QStringLiteral("tracker")});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("tracker"));
        auto *iface = QAccessible::queryAccessibleInterface(chips.chips().at(0));
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("habit"));
    }

    void inertChipsAreTextAndNarrower()
    {
        FlowChips inert({QStringLiteral("habit")});
        FlowChips tappable({QStringLiteral("habit")}, [](const QString &) {});
        QVERIFY(!inert.isTappable());
        FlowChip *chip = inert.chips().at(0);
        QVERIFY(chip->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(QAccessible::queryAccessibleInterface(chip)->role(), QAccessible::StaticText);
        // The tappable chip carries the leading plus (9 points and a 4-point gap).
        QCOMPARE(tappable.chips().at(0)->sizeHint().width() - chip->sizeHint().width(), 13);
    }

    void chipsWrapToTheOfferedWidth()
    {
        QStringList items;
        for (int i = 0; i < 12; ++i)
            items << QStringLiteral("keyword %1").arg(i);
        FlowChips chips(items);
        const int oneChip = chips.chips().at(0)->sizeHint().height();
        QCOMPARE(chips.heightForWidth(100000), oneChip);
        QVERIFY(chips.heightForWidth(200) > 3 * oneChip);
        chips.setItems({});
        QCOMPARE(chips.chips().size(), 0);
    }

    void inlineTagsStayOnOneLine()
    {
        QStringList items;
        for (int i = 0; i < 10; ++i)
            items << QStringLiteral("tag %1").arg(i);
        FlowChipsInline line(items);
        line.resize(line.sizeHint());
        line.show();
        const int h = line.sizeHint().height();
        QVERIFY(line.sizeHint().width() > 300);
        QVERIFY(h < 30);
    }
};

QTEST_MAIN(FlowChipsTest)
#include "tst_flowchips.moc"
