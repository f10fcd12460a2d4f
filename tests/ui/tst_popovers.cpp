// Popovers belong to the control that opens them: deleting a country picker, a country filter or a
// keyword filter button deletes its popover too, so screens rebuilt many times leave nothing behind
// in their window.
#include "ui/Theme.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Popover.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

using Opener = std::function<QWidget *(QWidget *window)>;

QList<Storefront> storefronts()
{
    return {Storefront{QStringLiteral("us"), QStringLiteral("United States")},
            Storefront{QStringLiteral("de"), QStringLiteral("Germany")}};
}

int livePopovers()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += qobject_cast<Popover *>(w) != nullptr;
    return n;
}

} // namespace

Q_DECLARE_METATYPE(Opener)

class PopoversTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void ownedByTheirControl_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::newRow("country picker") << Opener([](QWidget *window) {
            auto *picker = new CountryPicker(storefronts(), QStringLiteral("us"), window);
            picker->show();
            picker->open();
            return static_cast<QWidget *>(picker);
        });
        QTest::newRow("country filter") << Opener([](QWidget *window) {
            auto *filter = new CountryFilterButton({QStringLiteral("us"), QStringLiteral("de"), QStringLiteral("us")}, storefronts(),
                                                   QString(), window);
            filter->show();
            filter->toggle();
            return static_cast<QWidget *>(filter);
        });
        QTest::newRow("keyword filter") << Opener([](QWidget *window) {
            auto *filter = new KeywordFilterButton(window);
            filter->setCountries({QStringLiteral("us"), QStringLiteral("de")});
            filter->show();
            filter->toggle();
            return static_cast<QWidget *>(filter);
        });
    }

    void ownedByTheirControl()
    {
        QFETCH(Opener, open);
        QWidget window;
        new QVBoxLayout(&window);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(livePopovers(), 0);
        for (int i = 0; i < 3; ++i) {
            QWidget *control = open(&window);
            QCOMPARE(livePopovers(), 1);
            QPointer<Popover> popover = control->findChild<Popover *>();
            QVERIFY2(popover, "the popover is the control's child");
            popover->close();
            delete control;
            QVERIFY(!popover);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(window.findChildren<Popover *>().size(), 0);
        QCOMPARE(livePopovers(), 0);
    }
};

QTEST_MAIN(PopoversTest)
#include "tst_popovers.moc"
