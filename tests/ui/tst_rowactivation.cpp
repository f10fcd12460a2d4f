// A row that a click opens opens by keyboard and by a screen reader's default action too, and the
// focused row is painted: the shared mechanism (ui/table/RowActivation.h) on the two kinds of item
// view the screens use, a table of the kit and a list.
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/table/DataTableView.h"
#include "ui/table/RowActivation.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableWiring.h"
#include "support/ShownDeletions.h"

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window holding one view of three rows (a table of three columns, or a list) whose rows
// record what they were opened with, and a window shortcut on Return that must not take the key.
struct RowActivationFixture {
    QWidget window;
    QStandardItemModel model;
    QAbstractItemView *view = nullptr;
    QList<int> opened;          // rows, in the order they were opened
    QList<int> openedColumns;
    int shortcutFired = 0;

    explicit RowActivationFixture(const QString &kind)
    {
        const int columns = kind == QLatin1String("table") ? 3 : 1;
        model.setColumnCount(columns);
        model.setHorizontalHeaderLabels(QStringList({QStringLiteral("Name"), QStringLiteral("Rank"), QStringLiteral("Trend")}).mid(0, columns));
        for (int r = 0; r < 3; ++r) {
            QList<QStandardItem *> row;
            for (int c = 0; c < columns; ++c)
                row << new QStandardItem(QStringLiteral("row %1 cell %2").arg(r).arg(c));
            model.appendRow(row);
        }
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QWidget(&window);
        before->setObjectName(QStringLiteral("before"));
        before->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(before);
        if (kind == QLatin1String("table"))
            view = new DataTableView(&window);
        else
            view = new QListView(&window);
        view->setModel(&model);
        layout->addWidget(view);
        rowactivation::install(view, [this](const QModelIndex &index) {
            opened << index.row();
            openedColumns << index.column();
        });
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Return), &window);
        QObject::connect(shortcut, &QShortcut::activated, &window, [this] { ++shortcutFired; });
        window.resize(420, 320);
        window.show();
        window.activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowActive(&window); }

    // Focus arrives from the keyboard, as Tab brings it.
    void focusByKeyboard() { view->setFocus(Qt::TabFocusReason); }
    void makeCurrent(int row, int column) { view->selectionModel()->setCurrentIndex(model.index(row, column), QItemSelectionModel::NoUpdate); }
};

QAccessibleInterface *rowActivationCell(QAbstractItemView *view, int row, int column)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    return iface && iface->tableInterface() ? iface->tableInterface()->cellAt(row, column) : nullptr;
}

} // namespace

class RowActivationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::installAccessibility();
    }

    void opensTheRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        for (const char *kind : {"table", "list"}) {
            const int column = QByteArray(kind) == "table" ? 2 : 0;
            for (const char *way : {"Return", "Enter", "keypad Enter", "default action"})
                QTest::newRow(QByteArray(kind).append(" / ").append(way)) << QString::fromLatin1(kind) << QString::fromLatin1(way) << 1 << column;
        }
    }

    // Each way opens the row it is for, once, and leaves the window's own Return shortcut alone.
    void opensTheRow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        QFETCH(int, row);
        QFETCH(int, column);
        RowActivationFixture f(kind);
        QVERIFY(f.ready());
        if (way == QLatin1String("default action")) {
            QAccessibleInterface *cell = rowActivationCell(f.view, row, column);
            QVERIFY(cell && cell->actionInterface());
            const QStringList actions = cell->actionInterface()->actionNames();
            // The default (first) action is Press; the toolkit's Toggle stays behind it.
            QCOMPARE(actions.value(0), QAccessibleActionInterface::pressAction());
            QVERIFY(actions.contains(QAccessibleActionInterface::toggleAction()));
            QCOMPARE(cell->actionInterface()->keyBindingsForAction(actions.value(0)), QStringList{QStringLiteral("Return")});
            cell->actionInterface()->doAction(actions.value(0));
        } else {
            f.focusByKeyboard();
            QTRY_VERIFY(f.view->hasFocus());
            f.makeCurrent(row, column);
            const Qt::Key key = way == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Enter;
            const Qt::KeyboardModifiers mods = way == QLatin1String("keypad Enter") ? Qt::KeypadModifier : Qt::NoModifier;
            QTest::keyClick(f.view, key, mods);
        }
        // It opens once the key or action has been handled.
        QTRY_COMPARE(f.opened, QList<int>{row});
        QCOMPARE(f.openedColumns, QList<int>{column});
        QCOMPARE(f.shortcutFired, 0);
        QTest::qWait(0);
        QCOMPARE(f.opened.size(), 1);
    }

    // Return with no current row, or with a modifier, opens nothing and leaves the key to others.
    void nothingToOpen()
    {
        RowActivationFixture f(QStringLiteral("table"));
        QVERIFY(f.ready());
        f.focusByKeyboard();
        QTRY_VERIFY(f.view->hasFocus());
        f.makeCurrent(0, 0);
        QTest::keyClick(f.view, Qt::Key_Return, Qt::ControlModifier);
        f.view->selectionModel()->clearCurrentIndex();
        QTest::keyClick(f.view, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(f.opened.isEmpty());
        QTRY_COMPARE(f.shortcutFired, 1);
    }

    void focusedRowIsPainted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("table") << QStringLiteral("table");
        QTest::newRow("list") << QStringLiteral("list");
    }

    // Focus from the keyboard paints a ring on the current row, and it follows the arrow keys; a
    // mouse press hides it until a key is pressed, and leaving the view takes it away.
    void focusedRowIsPainted()
    {
        QFETCH(QString, kind);
        RowActivationFixture f(kind);
        QVERIFY(f.ready());
        f.window.findChild<QWidget *>(QStringLiteral("before"))->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage plain = f.view->grab().toImage();
        QVERIFY(!rowactivation::showsFocusRing(f.view));

        f.focusByKeyboard();
        QTRY_VERIFY(rowactivation::showsFocusRing(f.view));
        const QModelIndex first = f.view->currentIndex();
        QVERIFY(first.isValid());
        const QRect firstRow = rowBand(f.view, first);
        QImage ringed = f.view->grab().toImage();
        QVERIFY(differsInside(plain, ringed, firstRow));
        QVERIFY(!differsOutside(plain, ringed, firstRow, f.view->viewport()->geometry()));

        QTest::keyClick(f.view, Qt::Key_Down);
        QTRY_VERIFY(f.view->currentIndex().row() == first.row() + 1);
        const QRect secondRow = rowBand(f.view, f.view->currentIndex());
        QTRY_VERIFY(differsInside(plain, f.view->grab().toImage(), secondRow));
        QVERIFY(!differsInside(plain, f.view->grab().toImage(), firstRow.adjusted(0, 0, 0, -3)));

        QTest::mousePress(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, f.view->visualRect(f.model.index(2, 0)).center());
        QTest::mouseRelease(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, f.view->visualRect(f.model.index(2, 0)).center());
        QTRY_VERIFY(!rowactivation::showsFocusRing(f.view));

        // A key brings it back; leaving the view takes it away.
        QTest::keyClick(f.view, Qt::Key_Up);
        QTRY_VERIFY(rowactivation::showsFocusRing(f.view));
        f.window.findChild<QWidget *>(QStringLiteral("before"))->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!rowactivation::showsFocusRing(f.view));
    }

    // In front of the toolkit's interface the tree reads as before: the view's role and headers,
    // each cell's name, its place among the children, its parent; a cell of a removed row turns
    // invalid rather than pointing at another row.
    void cellsReadAsBefore()
    {
        RowActivationFixture f(QStringLiteral("table"));
        QVERIFY(f.ready());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(f.view);
        QVERIFY(iface && iface->tableInterface());
        QCOMPARE(iface->role(), QAccessible::Table);
        QCOMPARE(iface->object(), f.view);
        QCOMPARE(iface->tableInterface()->rowCount(), 3);
        QCOMPARE(iface->tableInterface()->columnCount(), 3);
        QStringList headers;
        int cells = 0;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            QVERIFY(child);
            QCOMPARE(iface->indexOfChild(child), i);
            QCOMPARE(child->parent(), iface);
            if (child->role() == QAccessible::ColumnHeader)
                headers << child->text(QAccessible::Name);
            if (child->role() == QAccessible::Cell) {
                ++cells;
                QVERIFY(child->actionInterface());
                QCOMPARE(child->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
            }
        }
        QCOMPARE(headers, (QStringList{QStringLiteral("Name"), QStringLiteral("Rank"), QStringLiteral("Trend")}));
        QCOMPARE(cells, 9);
        QAccessibleInterface *cell = iface->tableInterface()->cellAt(2, 1);
        QVERIFY(cell && cell->tableCellInterface());
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("row 2 cell 1"));
        QCOMPARE(cell->tableCellInterface()->rowIndex(), 2);
        QCOMPARE(cell->tableCellInterface()->columnIndex(), 1);
        QCOMPARE(cell->tableCellInterface()->table(), iface);
        QCOMPARE(iface->tableInterface()->cellAt(2, 1), cell);
        QVERIFY(!cell->rect().isEmpty());

        const QAccessible::Id removedId = QAccessible::uniqueId(cell);
        f.model.removeRow(2);
        QAccessibleInterface *removed = QAccessible::accessibleInterface(removedId);
        QVERIFY(!removed || !removed->isValid());
        QCOMPARE(iface->tableInterface()->rowCount(), 2);
        QAccessibleInterface *kept = iface->tableInterface()->cellAt(1, 1);
        QVERIFY(kept && kept->isValid());
        QCOMPARE(kept->text(QAccessible::Name), QStringLiteral("row 1 cell 1"));
        f.model.clear();
        QCOMPARE(iface->tableInterface()->rowCount(), 0);
        QVERIFY(!kept->isValid());
    }

    // A table whose cells open things of their own (a trend, a sheet): Return on the current cell
    // and Press on a cell open what its delegate opens; cells that open nothing offer no Press and
    // leave Return to the window; the ring goes around the current cell.
    void cellsOpenWhatTheirDelegateOpens()
    {
        RowActivationFixture f(QStringLiteral("table"));
        auto *table = static_cast<DataTableView *>(f.view);
        QList<QModelIndex> sheets;
        auto *opening = new FunctionDelegate([](QPainter &, const QStyleOptionViewItem &, const QModelIndex &) {}, table);
        opening->setOpenHandler([](const QModelIndex &index) { return index.row() != 2; }, [&sheets](const QModelIndex &index) { sheets << index; });
        table->setItemDelegateForColumn(2, new SkeletonDelegate(opening, 40, table, table));
        tablewiring::openCellsByKeyboard(table);
        QVERIFY(f.ready());

        QAccessibleInterface *plain = rowActivationCell(table, 0, 0);
        QVERIFY(plain && plain->actionInterface());
        QVERIFY(!plain->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QAccessibleInterface *closed = rowActivationCell(table, 2, 2);
        QVERIFY(!closed->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QAccessibleInterface *cell = rowActivationCell(table, 1, 2);
        QCOMPARE(cell->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
        cell->actionInterface()->doAction(cell->actionInterface()->actionNames().value(0));
        QTRY_COMPARE(sheets.size(), 1);
        QCOMPARE(sheets.at(0), f.model.index(1, 2));
        QVERIFY(f.opened.isEmpty());

        f.focusByKeyboard();
        QTRY_VERIFY(table->hasFocus());
        f.makeCurrent(0, 2);
        QTRY_VERIFY(rowactivation::showsFocusRing(table));
        // The ring is the row's, whichever of its cells is current (one that opens nothing too):
        // it runs beyond the current cell and stays inside the row's band; the current cell that
        // opens something is marked inside it.
        const QRect band = rowBand(table, f.model.index(0, 2));
        const QRect cellRect = table->visualRect(f.model.index(0, 2)).translated(table->viewport()->pos());
        const QRect plainCellRect = table->visualRect(f.model.index(0, 0)).translated(table->viewport()->pos());
        const QImage ringed = table->grab().toImage();
        f.makeCurrent(0, 0);
        QTRY_VERIFY(rowactivation::showsFocusRing(table));
        const QImage rowOnly = table->grab().toImage();
        table->window()->findChild<QWidget *>(QStringLiteral("before"))->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!rowactivation::showsFocusRing(table));
        const QImage plainImage = table->grab().toImage();
        const QRect viewport = table->viewport()->geometry();
        for (const QImage &focused : {ringed, rowOnly}) {
            QVERIFY(!differsOutside(plainImage, focused, band, viewport));
            QVERIFY(differsOutside(plainImage, focused, cellRect, viewport));
            QVERIFY(differsOutside(plainImage, focused, plainCellRect, viewport));
        }
        QVERIFY(differsInside(rowOnly, ringed, cellRect.adjusted(3, 3, -3, -3)));
        f.makeCurrent(0, 2);
        f.focusByKeyboard();
        QTRY_VERIFY(table->hasFocus());
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(1), f.model.index(0, 2));
        f.makeCurrent(0, 1);
        QTest::keyClick(table, Qt::Key_Return);
        f.makeCurrent(2, 2);
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_COMPARE(f.shortcutFired, 2);
        QCOMPARE(sheets.size(), 2);
        QVERIFY(f.opened.isEmpty());
    }

    void rowCheckboxTicksByKeyboard_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("column");
        QTest::newRow("Return") << false << int(Qt::Key_Return) << 0;
        QTest::newRow("Space") << false << int(Qt::Key_Space) << 0;
        QTest::newRow("Space on another cell of the row") << false << int(Qt::Key_Space) << 1;
        QTest::newRow("default action") << true << 0 << 0;
    }

    // A table's row checkbox (the selection's) ticks by Space on its row, by Return on its cell and
    // by a screen reader's press, as a click does, once the table opens its cells by keyboard.
    void rowCheckboxTicksByKeyboard()
    {
        QFETCH(bool, accessible);
        QFETCH(int, key);
        QFETCH(int, column);
        RowActivationFixture f(QStringLiteral("table"));
        auto *table = static_cast<DataTableView *>(f.view);
        for (int r = 0; r < 3; ++r) {
            f.model.item(r, 0)->setCheckable(true);
            f.model.item(r, 0)->setCheckState(Qt::Unchecked);
        }
        QList<int> ticked;
        tablewiring::SelectionActions actions;
        actions.toggle = [&ticked](int row) { ticked << row; };
        actions.extend = [](int) {};
        actions.toggleAll = [] {};
        tablewiring::connectSelection(table, 0, actions);
        tablewiring::openCellsByKeyboard(table);
        QVERIFY(f.ready());
        if (accessible) {
            QAccessibleInterface *cell = rowActivationCell(table, 1, 0);
            QVERIFY(cell && cell->actionInterface());
            QCOMPARE(cell->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
            cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            f.focusByKeyboard();
            QTRY_VERIFY(table->hasFocus());
            f.makeCurrent(1, column);
            QTRY_VERIFY(rowactivation::showsFocusRing(table));
            QTest::keyClick(table, Qt::Key(key));
        }
        QTRY_COMPARE(ticked, QList<int>{1});
        QCOMPARE(f.shortcutFired, 0);
        QVERIFY(f.opened.isEmpty());
    }

    // A view a screen reader reached before its rows were made to open still gets the action.
    void interfaceMadeBeforeInstalling()
    {
        QWidget window;
        QStandardItemModel model(2, 1);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("first")));
        model.setItem(1, 0, new QStandardItem(QStringLiteral("second")));
        auto *view = new QListView(&window);
        view->setModel(&model);
        window.show();
        QAccessibleInterface *early = QAccessible::queryAccessibleInterface(view);
        QVERIFY(early && early->tableInterface());
        QList<int> opened;
        rowactivation::install(view, [&opened](const QModelIndex &index) { opened << index.row(); });
        QAccessibleInterface *cell = rowActivationCell(view, 1, 0);
        QVERIFY(cell && cell->actionInterface());
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("second"));
        cell->actionInterface()->doAction(cell->actionInterface()->actionNames().value(0));
        QTRY_COMPARE(opened, QList<int>{1});
    }

    // The view may go while a press waits to be run: nothing opens, nothing crashes.
    void viewGoneBeforeTheOpen()
    {
        auto f = std::make_unique<RowActivationFixture>(QStringLiteral("list"));
        QVERIFY(f->ready());
        QAccessibleInterface *cell = rowActivationCell(f->view, 0, 0);
        QVERIFY(cell);
        const QAccessible::Id id = QAccessible::uniqueId(cell);
        bool opened = false;
        rowactivation::install(f->view, [&opened](const QModelIndex &) { opened = true; });
        cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        testsupport::deleteShown(f->view);
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QVERIFY(!QAccessible::accessibleInterface(id));
    }

private:
    static bool differsInside(const QImage &a, const QImage &b, const QRect &rect)
    {
        const QRect r = rect.intersected(a.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return true;
        return false;
    }
    // Within `area` but outside `rect`.
    static bool differsOutside(const QImage &a, const QImage &b, const QRect &rect, const QRect &area)
    {
        const QRect r = area.intersected(a.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (!rect.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                    return true;
        return false;
    }
    // The band of `index`'s row across the viewport, in the view's coordinates.
    static QRect rowBand(QAbstractItemView *view, const QModelIndex &index)
    {
        const QRect item = view->visualRect(index);
        const QRect viewport = view->viewport()->geometry();
        return QRect(viewport.left(), viewport.top() + item.top(), viewport.width(), item.height());
    }
};

QTEST_MAIN(RowActivationTest)
#include "tst_rowactivation.moc"
