// A table's column headers work by keyboard and by screen reader as a click does: the header is
// one stop of the keyboard path, after the table's rows and before the next control, Left and
// Right move between its sortable captions and the select-all box, Return, Enter and Space act as
// a click on the current one (which is drawn with the focus ring), and a screen reader meets each
// sortable caption as a column header that says its sort and sorts on "Press", and the select-all
// box as the check box "Select all" that ticks on "Toggle" and "Press".
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/table/DataTableView.h"
#include "ui/table/RowActivation.h"
#include "ui/table/TableWiring.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>

namespace {

struct Word {
    QString name;
    int volume = 0;
};

// Words with a selection and a sort; column 0 holds the row check boxes.
class WordModel : public QAbstractTableModel {
public:
    QList<Word> rows{{QStringLiteral("banana"), 30}, {QStringLiteral("apple"), 10}, {QStringLiteral("cherry"), 20}};
    QSet<QString> selected;
    int sortColumn = -1;
    bool ascending = true;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const Word &w = rows.at(index.row());
        switch (index.column()) {
        case 1: return w.name;
        case 2: return w.volume;
        case 3: return QStringLiteral("note");
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal)
            return {};
        if (role == Qt::CheckStateRole && section == 0)
            return int(selected.isEmpty() ? Qt::Unchecked : selected.size() == rows.size() ? Qt::Checked : Qt::PartiallyChecked);
        if (role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 1: return QStringLiteral("Keyword");
        case 2: return QStringLiteral("Volume");
        case 3: return QStringLiteral("Note");
        default: return {};
        }
    }
    // The header rule: a click on the sorted column flips it, on another sorts it ascending.
    void sortBy(int column)
    {
        ascending = column == sortColumn ? !ascending : true;
        sortColumn = column;
        beginResetModel();
        std::sort(rows.begin(), rows.end(), [this](const Word &a, const Word &b) {
            const bool less = sortColumn == 1 ? a.name < b.name : a.volume < b.volume;
            const bool more = sortColumn == 1 ? b.name < a.name : b.volume < a.volume;
            return ascending ? less : more;
        });
        endResetModel();
    }
    void toggleAll()
    {
        if (selected.size() == rows.size()) {
            selected.clear();
        } else {
            for (const Word &w : rows)
                selected.insert(w.name);
        }
        headerDataChanged(Qt::Horizontal, 0, 0);
    }
    QStringList order() const
    {
        QStringList out;
        for (const Word &w : rows)
            out << w.name;
        return out;
    }
};

struct Fixture {
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    DataTableView *table = new DataTableView(&window);
    QLineEdit *after = new QLineEdit(&window);
    WordModel model;

    Fixture()
    {
        auto *layout = new QVBoxLayout(&window);
        before->setAccessibleName(QStringLiteral("Before"));
        after->setAccessibleName(QStringLiteral("After"));
        layout->addWidget(before);
        layout->addWidget(table);
        layout->addWidget(after);
        table->setAccessibleName(QStringLiteral("Words"));
        table->setModel(&model);
        tablewiring::connectSorts(table, {{1, [this] { sort(1); }}, {2, [this] { sort(2); }}});
        tablewiring::SelectionActions actions;
        actions.toggleAll = [this] { model.toggleAll(); };
        tablewiring::connectSelection(table, 0, actions);
        tablewiring::setContentWidths(table, {{0, 18}, {1, 160}, {2, 90}, {3, 80}});
        window.resize(460, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
    void sort(int column)
    {
        model.sortBy(column);
        table->dataHeader()->setActiveSort(model.sortColumn, model.ascending);
    }
    DataTableHeader *header() const { return table->dataHeader(); }
    // The header's focus, reached by Tab from the control before the table and its rows.
    void tabIntoHeader()
    {
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), table);
        QTest::keyClick(table, Qt::Key_Tab);
    }
    QAccessibleInterface *section(const QString &name) const
    {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(header());
        for (int i = 0; row && i < row->childCount(); ++i)
            if (row->child(i)->text(QAccessible::Name) == name)
                return row->child(i);
        return nullptr;
    }
};

// What a screen reader last heard as the focus: the role and the name of the node.
QString &tableHeaderLastFocus()
{
    static QString last;
    return last;
}

void tableHeaderRecordFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    // The node itself, or the child of it the event names.
    if (QAccessibleInterface *iface = event->accessibleInterface())
        tableHeaderLastFocus() = QStringLiteral("0x%1 %2").arg(int(iface->role()), 0, 16).arg(iface->text(QAccessible::Name));
}

} // namespace

class TestTableHeader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QAccessible::setActive(true); }

    // The header is the stop after the table's rows, named after the table, and draws its focus;
    // Tab goes on out of the table, Shift+Tab back to the rows.
    void headerIsOneStopOfThePath()
    {
        Fixture f;
        const QImage unfocused = f.header()->grab().toImage();
        f.tabIntoHeader();
        QVERIFY(f.header()->hasFocus());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(f.header());
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Words, column headers"));
        QCOMPARE(iface->role(), QAccessible::Row);
        QVERIFY(iface->focusChild());
        QCOMPARE(iface->focusChild()->text(QAccessible::Name), QStringLiteral("Select all"));
        QVERIFY(f.header()->showsFocusRing());
        QVERIFY(f.header()->grab().toImage() != unfocused);
        QVERIFY(testsupport::saveInBothAppearances(f.window, QStringLiteral("table-header-focus")));
        QTest::keyClick(f.header(), Qt::Key_Right);
        QVERIFY(testsupport::saveInBothAppearances(f.window, QStringLiteral("table-header-focus-keyword")));
        QTest::keyClick(f.header(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.after);
        QTest::keyClick(f.after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), f.header());
        QTest::keyClick(f.header(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), f.table);
        // Down goes to the rows; Up there stays put.
        QTest::keyClick(f.table, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.header());
        QTest::keyClick(f.header(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.header());
        QTest::keyClick(f.header(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.table);
        // A click on a caption gives no focus ring.
        f.header()->clearFocus();
        f.header()->setFocus(Qt::MouseFocusReason);
        QVERIFY(!f.header()->showsFocusRing());
    }

    // A header with nothing to act on is no stop.
    void plainHeaderTakesNoFocus()
    {
        Fixture f;
        f.header()->setSortableColumns({});
        f.header()->setCheckboxColumn(-1);
        f.before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(f.before, Qt::Key_Tab);
        QTest::keyClick(f.table, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.after);
    }

    void sortsAsAClickDoes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("again");
        const QStringList byName{QStringLiteral("apple"), QStringLiteral("banana"), QStringLiteral("cherry")};
        const QStringList byVolume{QStringLiteral("apple"), QStringLiteral("cherry"), QStringLiteral("banana")};
        auto reversed = [](QStringList l) { std::reverse(l.begin(), l.end()); return l; };
        for (const QString &way : {QStringLiteral("Return"), QStringLiteral("Enter"), QStringLiteral("Space"), QStringLiteral("Press")}) {
            QTest::addRow("%s on Keyword", qPrintable(way)) << way << QStringLiteral("Keyword") << byName << reversed(byName);
            QTest::addRow("%s on Volume", qPrintable(way)) << way << QStringLiteral("Volume") << byVolume << reversed(byVolume);
        }
    }
    // Acting on a sortable caption sorts by it ascending; again, flips it; the caption says so.
    void sortsAsAClickDoes()
    {
        QFETCH(QString, way);
        QFETCH(QString, caption);
        QFETCH(QStringList, first);
        QFETCH(QStringList, again);
        Fixture f;
        f.tabIntoHeader();
        QAccessibleInterface *section = f.section(caption);
        QVERIFY(section);
        QCOMPARE(section->role(), QAccessible::ColumnHeader);
        QCOMPARE(section->text(QAccessible::Description), QString());
        QVERIFY(!f.section(QStringLiteral("Note"))->actionInterface() || f.section(QStringLiteral("Note"))->actionInterface()->actionNames().isEmpty());
        auto act = [&] {
            if (way == QLatin1String("Press")) {
                QVERIFY(section->actionInterface());
                QCOMPARE(section->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
                section->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                return;
            }
            // Right from the select-all box to the caption, past nothing that says nothing.
            while (f.header()->currentSection() != (caption == QLatin1String("Keyword") ? 1 : 2))
                QTest::keyClick(f.header(), Qt::Key_Right);
            const Qt::Key key = way == QLatin1String("Return") ? Qt::Key_Return : way == QLatin1String("Enter") ? Qt::Key_Enter : Qt::Key_Space;
            QTest::keyClick(f.header(), key);
        };
        act();
        QCOMPARE(f.model.order(), first);
        QCOMPARE(section->text(QAccessible::Description), QStringLiteral("Sorted ascending"));
        QCOMPARE(section->text(QAccessible::Value), QStringLiteral("Sorted ascending"));
        QVERIFY(section->state().focused);
        act();
        QCOMPARE(f.model.order(), again);
        QCOMPARE(section->text(QAccessible::Description), QStringLiteral("Sorted descending"));
        QVERIFY(f.header()->hasFocus());
    }

    // The header's focus is the section the keyboard is on, as a screen reader hears it: Tab into
    // the header announces the select-all box (a check box that says whether it is checked), Right
    // a caption (a column header that sorts on "Press"); the rows under it no longer say a cell
    // of theirs holds the focus.
    void theFocusIsTheSectionTheKeyboardIsOn()
    {
        QPlatformAccessibility *reader = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(reader);
        const bool wasActive = reader->isActive();
        reader->setActive(true);
        const QAccessible::UpdateHandler earlier = QAccessible::installUpdateHandler(tableHeaderRecordFocus);
        const auto restore = qScopeGuard([reader, earlier, wasActive] {
            QAccessible::installUpdateHandler(earlier);
            reader->setActive(wasActive);
        });
        Fixture f;
        rowactivation::install(f.table, [](const QModelIndex &) {});
        f.model.selected.insert(QStringLiteral("apple"));
        // The rows hold the focus first, on their second row.
        f.before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(f.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.table);
        f.table->setCurrentIndex(f.model.index(1, 1));
        testsupport::deliverPostedEvents();
        QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(f.table);
        QVERIFY(rows && rows->tableInterface());
        QVERIFY(rows->focusChild());
        QTest::keyClick(f.table, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.header());
        testsupport::deliverPostedEvents();
        QCOMPARE(tableHeaderLastFocus(), QStringLiteral("0x%1 Select all").arg(int(QAccessible::CheckBox), 0, 16));
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(f.header())->focusChild();
        QVERIFY(box);
        QVERIFY(box->state().checkable && box->state().checkStateMixed && box->state().focused);
        QVERIFY2(!rows->focusChild(), qPrintable(rows->focusChild() ? rows->focusChild()->text(QAccessible::Name) : QString()));
        for (int row = 0; row < rows->tableInterface()->rowCount(); ++row)
            for (int column = 0; column < rows->tableInterface()->columnCount(); ++column)
                if (QAccessibleInterface *cell = rows->tableInterface()->cellAt(row, column))
                    QVERIFY2(!cell->state().focused, qPrintable(QStringLiteral("cell %1,%2 says it holds the focus").arg(row).arg(column)));
        QTest::keyClick(f.header(), Qt::Key_Right);
        testsupport::deliverPostedEvents();
        QCOMPARE(tableHeaderLastFocus(), QStringLiteral("0x%1 Keyword").arg(int(QAccessible::ColumnHeader), 0, 16));
        QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(f.header())->focusChild();
        QVERIFY(caption && caption->actionInterface());
        QCOMPARE(caption->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // Back down in the rows, their cell holds the focus again.
        QTest::keyClick(f.header(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.table);
        QVERIFY(rows->focusChild() && rows->focusChild()->state().focused);
    }

    void selectsAllAsAClickDoes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Space") << QStringLiteral("Space");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("Toggle") << QAccessibleActionInterface::toggleAction();
        QTest::newRow("Press") << QAccessibleActionInterface::pressAction();
    }
    // The select-all box ticks every row and unticks them again, and says so.
    void selectsAllAsAClickDoes()
    {
        QFETCH(QString, way);
        Fixture f;
        f.tabIntoHeader();
        QAccessibleInterface *box = f.section(QStringLiteral("Select all"));
        QVERIFY(box);
        QCOMPARE(box->role(), QAccessible::CheckBox);
        QVERIFY(box->state().checkable);
        QVERIFY(box->actionInterface());
        QCOMPARE(box->actionInterface()->actionNames(), (QStringList{QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}));
        auto act = [&] {
            if (way == QLatin1String("Space"))
                QTest::keyClick(f.header(), Qt::Key_Space);
            else if (way == QLatin1String("Return"))
                QTest::keyClick(f.header(), Qt::Key_Return);
            else
                box->actionInterface()->doAction(way);
        };
        f.model.selected.insert(QStringLiteral("apple"));
        QVERIFY(box->state().checkStateMixed);
        act();
        QCOMPARE(f.model.selected.size(), 3);
        QVERIFY(box->state().checked);
        QVERIFY(!box->state().checkStateMixed);
        act();
        QVERIFY(f.model.selected.isEmpty());
        QVERIFY(!box->state().checked);
    }
};

QTEST_MAIN(TestTableHeader)
#include "tst_tableheader.moc"
