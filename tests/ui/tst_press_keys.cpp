// The keyboard and the screen reader press what a click presses: each kind of the kit's buttons
// clicks once on Return, Enter and Space (a held key's repeats and a disabled button nothing),
// a window's Return shortcut leaves the focused button its key, a sheet's buttons answer Return,
// and a text's links are children a screen reader can press. Tab follows a page's layout, whatever
// order its controls were made in.
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FocusOrder.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/LinkLabel.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SaveListDialog.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TextLinkButton.h"
#include "ui/lux/LuxButton.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

enum class Kind { app, lux, link, chip, tool };

std::unique_ptr<QAbstractButton> makeButton(Kind kind)
{
    switch (kind) {
    case Kind::app:
        return std::make_unique<AppButton>(QStringLiteral("Track app"), std::nullopt, AppButtonVariant::primary);
    case Kind::lux:
        return std::make_unique<LuxButton>(QStringLiteral("Sign in"));
    case Kind::link:
        return std::make_unique<TextLinkButton>(QStringLiteral("Forgot password?"), appFont(12), 4);
    case Kind::chip:
        return std::make_unique<FlowChip>(QStringLiteral("weather"), true);
    case Kind::tool: {
        auto tool = std::make_unique<RingedToolButton>();
        tool->setText(QStringLiteral("Copy the install id"));
        return tool;
    }
    }
    return {};
}

QAccessibleInterface *childNamed(QAccessibleInterface *parent, const QString &name)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (QAccessibleInterface *c = parent->child(i); c && c->text(QAccessible::Name) == name)
            return c;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class PressKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void buttonsPressByKey_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        const QList<std::pair<const char *, Kind>> kinds = {
            {"app button", Kind::app}, {"lux button", Kind::lux}, {"link button", Kind::link}, {"chip", Kind::chip}, {"tool button", Kind::tool}};
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s Return", name) << kind << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 1;
            QTest::addRow("%s Enter", name) << kind << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 1;
            QTest::addRow("%s Space", name) << kind << int(Qt::Key_Space) << int(Qt::NoModifier) << true << 1;
            QTest::addRow("%s Ctrl+Return", name) << kind << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << 0;
            QTest::addRow("%s disabled Return", name) << kind << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 0;
            QTest::addRow("%s disabled Space", name) << kind << int(Qt::Key_Space) << int(Qt::NoModifier) << false << 0;
        }
    }

    // The focused button clicks once, as a click does; a key held down does not click again.
    void buttonsPressByKey()
    {
        QFETCH(Kind, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        std::unique_ptr<QAbstractButton> owned = makeButton(kind);
        QAbstractButton *button = owned.release();
        row->addWidget(button);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        button->setEnabled(enabled);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), clicks);
        if (key != Qt::Key_Return || modifiers != Qt::NoModifier)
            return;
        // A held Return: the repeats press nothing.
        QTest::keyEvent(QTest::Press, button, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &repeat);
        QTest::keyEvent(QTest::Release, button, Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(clicked.count(), 2 * clicks);
    }

    void returnShortcutLeavesTheFocusedButtonItsKey_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("app button") << Kind::app;
        QTest::newRow("lux button") << Kind::lux;
        QTest::newRow("link button") << Kind::link;
        QTest::newRow("chip") << Kind::chip;
        QTest::newRow("tool button") << Kind::tool;
    }

    // A sheet's Save may answer Return anywhere in the window; Return on another focused button
    // presses that button, not Save.
    void returnShortcutLeavesTheFocusedButtonItsKey()
    {
        QFETCH(Kind, kind);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        QAbstractButton *focused = makeButton(kind).release();
        auto *save = new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary);
        save->setShortcut(QKeySequence(Qt::Key_Return));
        row->addWidget(focused);
        row->addWidget(save);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        focused->setFocus(Qt::TabFocusReason);
        QSignalSpy focusedClicks(focused, &QAbstractButton::clicked);
        QSignalSpy saveClicks(save, &QAbstractButton::clicked);
        // Through the window, as a real key arrives: the shortcut map sees it first.
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QCOMPARE(focusedClicks.count(), 1);
        QCOMPARE(saveClicks.count(), 0);
        // The shortcut still answers while the focus is on what does not take Return.
        save->setFocus(Qt::TabFocusReason);
        focused->setEnabled(false);
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QCOMPARE(saveClicks.count(), 1);
    }

    void saveListDialogButtonsAnswerReturn_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("result");
        QTest::newRow("Return in the name saves") << 0 << int(QDialog::Accepted);
        QTest::newRow("Return on Cancel cancels") << 1 << int(QDialog::Rejected);
        QTest::newRow("Return on Save saves") << 2 << int(QDialog::Accepted);
    }

    // The save-as-list sheet: the user tabs from the name to a button and presses Return.
    void saveListDialogButtonsAnswerReturn()
    {
        QFETCH(int, tabs);
        QFETCH(int, result);
        QWidget screen;
        screen.resize(600, 400);
        screen.show();
        auto *dialog = new SaveListDialog(QStringLiteral("Keep these keywords together."), &screen);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->nameField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(dialog->nameField(), QStringLiteral("Winter"));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (tabs > 0) {
            auto *button = qobject_cast<AppButton *>(focus);
            QVERIFY(button);
            QCOMPARE(button->title().value_or(QString()), tabs == 1 ? QStringLiteral("Cancel") : QStringLiteral("Save"));
        }
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
    }

    // Each link of a text is a child a screen reader finds by its words and presses: the label
    // answers as for a click on that link.
    void linkLabelLinksAreAccessibleChildren()
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *label = new LinkLabel(&window);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setText(QStringLiteral("Read the <a href=\"guide\">setup guide</a> or <a href=\"mail\">write to us</a>."));
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        row->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Read the setup guide or write to us."));
        QCOMPARE(iface->childCount(), 2);
        QSignalSpy activated(label, &QLabel::linkActivated);
        const QList<std::pair<QString, QString>> links = {{QStringLiteral("setup guide"), QStringLiteral("guide")},
                                                          {QStringLiteral("write to us"), QStringLiteral("mail")}};
        QRect previous;
        for (const auto &[name, href] : links) {
            QAccessibleInterface *link = childNamed(iface, name);
            QVERIFY2(link, qPrintable(name));
            QCOMPARE(link->role(), QAccessible::Link);
            QCOMPARE(link->parent(), iface);
            QCOMPARE(iface->indexOfChild(link), int(&name == &links.first().first ? 0 : 1));
            // Drawn inside the label, the second after the first.
            const QRect r = link->rect();
            QVERIFY(!r.isEmpty());
            QVERIFY(QRect(label->mapToGlobal(QPoint(0, 0)), label->size()).contains(r));
            QVERIFY(previous.isNull() || r.left() > previous.left() || r.top() > previous.top());
            previous = r;
            QAccessibleActionInterface *action = link->actionInterface();
            QVERIFY(action);
            QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
            action->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(activated.count(), 1);
            QCOMPARE(activated.takeFirst().first().toString(), href);
        }
        // A new text brings its own links.
        label->setText(QStringLiteral("Only <a href=\"one\">one link</a> now."));
        QCOMPARE(iface->childCount(), 1);
        QVERIFY(childNamed(iface, QStringLiteral("one link")));
        // A disabled label offers no press.
        label->setEnabled(false);
        QVERIFY(childNamed(iface, QStringLiteral("one link"))->actionInterface()->actionNames().isEmpty());
    }

    // A page whose controls are made out of reading order: its header row after the table below it,
    // a grid filled column by column, a scrolling part's content, a spin box (its field is the
    // stop), a framed field (it hands its focus to the line inside it), and a row of chips rebuilt
    // after the page shows. Tab goes top to bottom and along each row, the table's captions after
    // its rows, and round the page again from its end, however often the order is put right; and
    // Shift+Tab goes back the same way.
    void tabFollowsTheLayout()
    {
        QWidget page;
        page.resize(600, 700);
        auto *column = new QVBoxLayout(&page);
        const auto button = [&page](const QString &name) {
            auto *b = new QPushButton(name, &page);
            b->setObjectName(name);
            b->setFocusPolicy(Qt::StrongFocus);
            b->setMinimumSize(40, 20);
            return b;
        };
        // Made before everything, shown third: put in order, the line alone had left its frame
        // at its old place, where Tab from the page's last stop found it and went back to the line.
        auto *field = new AppTextField(QStringLiteral("Add keywords"), &page);
        field->setObjectName(QStringLiteral("field"));
        // Made first but one, shown last but one.
        auto *table = new QTableView(&page);
        table->setObjectName(QStringLiteral("table"));
        auto *model = new QStandardItemModel(2, 2, table);
        table->setModel(model);
        // Tab leaves the table, as the kit's tables do; the arrows move within it.
        table->setTabKeyNavigation(false);
        table->horizontalHeader()->setFocusPolicy(Qt::TabFocus);
        table->horizontalHeader()->setObjectName(QStringLiteral("captions"));
        auto *grid = new QGridLayout;
        grid->addWidget(button(QStringLiteral("g10")), 1, 0);
        grid->addWidget(button(QStringLiteral("g11")), 1, 1);
        grid->addWidget(button(QStringLiteral("g00")), 0, 0);
        grid->addWidget(button(QStringLiteral("g01")), 0, 1);
        auto *spin = new QSpinBox(&page);
        spin->setObjectName(QStringLiteral("spin"));
        auto *scroll = new QScrollArea(&page);
        scroll->setFocusPolicy(Qt::NoFocus);
        auto *content = new QWidget;
        auto *contentRow = new QHBoxLayout(content);
        contentRow->addWidget(button(QStringLiteral("inner")));
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        auto *header = new QHBoxLayout;
        header->addWidget(button(QStringLiteral("picker")));
        header->addWidget(button(QStringLiteral("refresh")));
        header->addWidget(field);
        auto *chips = new QHBoxLayout;
        column->addLayout(header);
        column->addLayout(chips);
        column->addLayout(grid);
        column->addWidget(spin);
        column->addWidget(scroll);
        column->addWidget(table);
        column->addWidget(button(QStringLiteral("last")));
        kit::keepFocusInReadingOrder(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // The chips, rebuilt once the page shows.
        for (const QString &name : {QStringLiteral("all"), QStringLiteral("covered")}) {
            QWidget *chip = button(name);
            chips->addWidget(chip);
            chip->show();
        }
        const auto nameOf = [spin, field](QWidget *w) -> QString {
            if (!w)
                return QStringLiteral("(none)");
            if (spin->isAncestorOf(w) || w == spin)
                return QStringLiteral("spin");
            if (field->isAncestorOf(w) || w == field)
                return QStringLiteral("field");
            return w->objectName();
        };
        const QStringList reading = {QStringLiteral("picker"), QStringLiteral("refresh"), QStringLiteral("field"), QStringLiteral("all"), QStringLiteral("covered"),
                                     QStringLiteral("g00"), QStringLiteral("g01"), QStringLiteral("g10"), QStringLiteral("g11"),
                                     QStringLiteral("spin"), QStringLiteral("inner"), QStringLiteral("table"), QStringLiteral("captions"),
                                     QStringLiteral("last")};
        // Twice round, each way: the path closes at both ends.
        const QStringList twice = reading + reading;
        page.findChild<QWidget *>(QStringLiteral("picker"))->setFocus(Qt::TabFocusReason);
        QStringList forward = {nameOf(QApplication::focusWidget())};
        for (int i = 1; i < twice.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << nameOf(QApplication::focusWidget());
        }
        QCOMPARE(forward, twice);
        QStringList backward = {nameOf(QApplication::focusWidget())};
        for (int i = 1; i < twice.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backward.prepend(nameOf(QApplication::focusWidget()));
        }
        QCOMPARE(backward, twice);
        // Putting the order right leaves each widget's own focus policy as it was.
        QCOMPARE(field->focusPolicy(), Qt::NoFocus);
        QCOMPARE(field->findChild<QLineEdit *>()->focusPolicy(), Qt::StrongFocus);
        // The order the page's own layouts give, hidden controls included, the view's cells not.
        QStringList stops;
        for (QWidget *w : kit::readingOrderStops(&page))
            stops << nameOf(w);
        QCOMPARE(stops, reading);
    }
};

QTEST_MAIN(PressKeysTest)
#include "tst_press_keys.moc"
