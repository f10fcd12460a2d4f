// Popovers belong to the control that opens them: deleting a country picker, a country filter or a
// keyword filter button deletes its popover too, so screens rebuilt many times leave nothing behind
// in their window. Escape closes a sheet or a popover from any stop inside it, a table's rows and
// captions too, and the focus goes back to the control that opened it; a menu-like popover opens
// with the focus on its chosen stop (the country filter on its chosen row), and Up and Down walk its stops.
#include "ui/Theme.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Popover.h"
#include "ui/controls/AppButton.h"
#include "ui/table/DataTableView.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QStandardItemModel>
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

// A table of the kit with a few rows, as a sheet or a popover holds one.
DataTableView *smallTable(QWidget *parent)
{
    auto *table = new DataTableView(parent);
    auto *model = new QStandardItemModel(3, 2, table);
    model->setHorizontalHeaderLabels({QStringLiteral("Keyword"), QStringLiteral("Score")});
    table->setModel(model);
    table->dataHeader()->setSortableColumns({0, 1});
    table->setFocusPolicy(Qt::StrongFocus);
    table->dataHeader()->setFocusPolicy(Qt::StrongFocus);
    return table;
}

// A window with one focused button that opens a sheet or a popover.
struct OpenerWindow {
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    AppButton *opener = new AppButton(QStringLiteral("Open"), std::nullopt, AppButtonVariant::outline, AppButtonSize::regular, &window);

    bool shown()
    {
        column->addWidget(opener);
        window.resize(600, 400);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        opener->setFocus(Qt::TabFocusReason);
        return true;
    }
};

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

    // Escape on a table's row or on its captions closes the sheet or popover holding the table, and
    // the focus goes back to the button that opened it; a screen that uses Escape on its table keeps it.
    void escapeClosesFromATable_data()
    {
        QTest::addColumn<bool>("popover");
        QTest::addColumn<bool>("onCaptions");
        QTest::newRow("sheet, rows") << false << false;
        QTest::newRow("sheet, captions") << false << true;
        QTest::newRow("popover, rows") << true << false;
        QTest::newRow("popover, captions") << true << true;
    }

    void escapeClosesFromATable()
    {
        QFETCH(bool, popover);
        QFETCH(bool, onCaptions);
        OpenerWindow fixture;
        QVERIFY(fixture.shown());
        QWidget &window = fixture.window;
        AppButton *opener = fixture.opener;
        QPointer<QWidget> shown;
        DataTableView *table = nullptr;
        if (popover) {
            auto *menu = new Popover(opener);
            auto *content = new QWidget;
            auto *inside = new QVBoxLayout(content);
            table = smallTable(content);
            inside->addWidget(table);
            menu->setContent(content);
            menu->present();
            shown = menu;
        } else {
            auto *sheet = new QDialog(&window);
            auto *inside = new QVBoxLayout(sheet);
            table = smallTable(sheet);
            inside->addWidget(table);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
            shown = sheet;
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown.data()));
        QWidget *stop = onCaptions ? static_cast<QWidget *>(table->dataHeader()) : table;
        stop->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(stop->hasFocus());
        table->setCurrentIndex(table->model()->index(1, 0));
        QTest::keyClick(stop, Qt::Key_Escape);
        QTRY_VERIFY2(!shown || !shown->isVisible(), "Escape was kept by the table");
        // The window's focus is the opener's again (what the window gives back once it is active).
        QTRY_COMPARE(QApplication::activeWindow() == &window ? QApplication::focusWidget() : window.focusWidget(), opener);

        // A table whose screen empties its selection by Escape keeps the key.
        auto *page = smallTable(&window);
        fixture.column->addWidget(page);
        page->show();
        QSignalSpy escapes(page, &DataTableView::escapePressed);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(page->hasFocus());
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(escapes.count(), 1);
    }

    // A popover opened from the keyboard puts the focus on its initial stop; Down and Up walk its
    // stops and Return presses the focused one.
    void menuFocusOpensOnItsInitialStop()
    {
        OpenerWindow fixture;
        QVERIFY(fixture.shown());
        AppButton *opener = fixture.opener;
        auto *menu = new Popover(opener);
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        QList<AppButton *> choices;
        for (const char *label : {"All versions", "2.1", "2.0"})
            rows->addWidget(choices.emplace_back(new AppButton(QString::fromLatin1(label), std::nullopt, AppButtonVariant::ghost,
                                                                AppButtonSize::regular, content)));
        menu->setContent(content);
        menu->setInitialFocus(choices[1]);
        menu->present();
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTRY_COMPARE(QApplication::focusWidget(), choices[1]);
        QTest::keyClick(choices[1], Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), choices[2]);
        QTest::keyClick(choices[2], Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), choices[1]);
        QSignalSpy pressed(choices[1], &QAbstractButton::clicked);
        QTest::keyClick(choices[1], Qt::Key_Return);
        QCOMPARE(pressed.count(), 1);
        menu->close();
        QTRY_COMPARE(QApplication::focusWidget(), opener);
    }

    // The country filter's menu opens on the chosen country's row, "All countries" when none is.
    void countryFilterOpensOnItsChosenRow_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::newRow("a country") << QStringLiteral("de");
        QTest::newRow("none") << QString();
    }

    void countryFilterOpensOnItsChosenRow()
    {
        QFETCH(QString, selection);
        OpenerWindow fixture;
        QVERIFY(fixture.shown());
        auto *filter = new CountryFilterButton({QStringLiteral("us"), QStringLiteral("de")}, storefronts(), selection, &fixture.window);
        fixture.column->addWidget(filter);
        filter->show();
        filter->setFocus(Qt::TabFocusReason);
        filter->toggle();
        QPointer<Popover> menu = filter->findChild<Popover *>();
        QVERIFY(menu && QTest::qWaitForWindowExposed(menu.data()));
        auto *row = qobject_cast<CountryOptionRow *>(QApplication::focusWidget());
        QVERIFY2(row, "the menu opened with no row focused");
        QCOMPARE(row->code(), selection);
        QVERIFY(row->isSelected());
        menu->close();
    }
};

QTEST_MAIN(PopoversTest)
#include "tst_popovers.moc"
