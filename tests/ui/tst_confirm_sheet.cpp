// The confirmation sheet of destructive and other weighty actions: Cancel is the default (focused
// and ringed at open; Return, Enter, keypad Enter, space and Escape there cancel without acting),
// Return presses the button the keyboard moved to, the destructive action is drawn destructive and
// a plain one as the main button, and the sheet is drawn in the theme shown, also after a switch.
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ConfirmSheet.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A screen to open sheets over, and one open sheet of two actions: "Save & switch" (plain) and
// "Discard changes" (destructive).
struct ConfirmSheetScreen {
    QWidget screen;
    QPointer<ConfirmSheet> sheet;
    ConfirmSheetScreen(QList<ConfirmSheet::Action> actions = {{QStringLiteral("Save & switch"), ConfirmSheet::Role::plain},
                                                             {QStringLiteral("Discard changes"), ConfirmSheet::Role::destructive}})
    {
        screen.resize(600, 400);
        screen.show();
        sheet = new ConfirmSheet(QStringLiteral("You have unsaved changes for US."), QStringLiteral("Your edits are lost when you discard them."),
                                 std::move(actions), &screen);
        sheet->open();
    }
    ~ConfirmSheetScreen() { delete sheet.data(); }
    // A key pressed as the keyboard presses it: on the focused widget, which hands on what it ignores.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = sheet->focusWidget() ? sheet->focusWidget() : sheet.data();
        QTest::keyClick(target, key, modifiers);
    }
};

QImage confirmSheetDrawn(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

class TestConfirmSheet : public QObject {
    Q_OBJECT
private slots:
    void init() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void keysAtOpenCancel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }
    void keysAtOpenCancel()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ConfirmSheetScreen s;
        QVERIFY(QTest::qWaitForWindowExposed(s.sheet));
        QCOMPARE(s.sheet->focusWidget(), s.sheet->cancelButton());
        QSignalSpy chosen(s.sheet, &ConfirmSheet::actionChosen);
        QSignalSpy dismissed(s.sheet, &ConfirmSheet::dismissed);
        s.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(dismissed.count(), 1);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(s.sheet->chosenAction(), -1);
        QVERIFY(!s.sheet->isVisible());
    }

    // Return and Enter press the button the keyboard moved to; a click does the same.
    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("chosen");
        QTest::newRow("first action") << 1 << 0;
        QTest::newRow("second action") << 2 << 1;
        QTest::newRow("round to Cancel") << 3 << -1;
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(int, tabs);
        QFETCH(int, chosen);
        ConfirmSheetScreen s;
        QVERIFY(QTest::qWaitForWindowExposed(s.sheet));
        QSignalSpy choices(s.sheet, &ConfirmSheet::actionChosen);
        QSignalSpy dismissed(s.sheet, &ConfirmSheet::dismissed);
        for (int i = 0; i < tabs; ++i)
            s.press(Qt::Key_Tab);
        s.press(Qt::Key_Return);
        QTRY_COMPARE(dismissed.count(), 1);
        QCOMPARE(choices.count(), chosen < 0 ? 0 : 1);
        if (chosen >= 0)
            QCOMPARE(choices.first().first().toInt(), chosen);
        QCOMPARE(s.sheet->chosenAction(), chosen);
    }

    void buttonsReadAsTheirRoles()
    {
        ConfirmSheetScreen s;
        QVERIFY(QTest::qWaitForWindowExposed(s.sheet));
        AppButton *cancel = s.sheet->cancelButton();
        QCOMPARE(cancel->title(), std::optional<QString>(QStringLiteral("Cancel")));
        QCOMPARE(cancel->variant(), AppButtonVariant::secondary);
        QCOMPARE(s.sheet->actionButtons().size(), 2);
        QCOMPARE(s.sheet->button(QStringLiteral("Save & switch"))->variant(), AppButtonVariant::primary);
        QCOMPARE(s.sheet->button(QStringLiteral("Discard changes"))->variant(), AppButtonVariant::destructive);
        // Drawn in the red (its hue), the white label reading at 4.5:1 on it.
        const auto destructive = s.sheet->button(QStringLiteral("Discard changes"))->currentColors();
        QVERIFY(std::abs(destructive.fill.toHsl().hslHueF() - Theme::negativeRed().toHsl().hslHueF()) < 0.01);
        QCOMPARE(destructive.foreground, QColor(Qt::white));
        QVERIFY2(Theme::contrastRatio(destructive.foreground, destructive.fill) >= 4.5, qPrintable(destructive.fill.name()));
        QVERIFY(testsupport::saveInBothAppearances(*s.sheet, QStringLiteral("confirm-sheet")));
        // Cancel first, the actions after it in their order, all on one line.
        QVERIFY(cancel->x() < s.sheet->actionButtons()[0]->x());
        QVERIFY(s.sheet->actionButtons()[0]->x() < s.sheet->actionButtons()[1]->x());
        // What a screen reader meets: the question, its text, and buttons named as drawn.
        QCOMPARE(s.sheet->accessibleName(), QStringLiteral("You have unsaved changes for US."));
        QCOMPARE(s.sheet->accessibleDescription(), QStringLiteral("Your edits are lost when you discard them."));
        for (AppButton *b : s.sheet->findChildren<AppButton *>()) {
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(b);
            QVERIFY(button);
            QCOMPARE(button->role(), QAccessible::Button);
            QCOMPARE(button->text(QAccessible::Name), b->title().value_or(QString()));
        }
        QM_VERIFY_LAYOUT(s.sheet);
    }

    // A click on the destructive button acts once, then closes; the action may take the screen
    // (and the sheet) with it.
    void actionMayTakeTheScreen()
    {
        auto *screen = new QWidget;
        screen->show();
        QPointer<ConfirmSheet> sheet =
            new ConfirmSheet(QStringLiteral("Delete this conversation?"), QString(), {{QStringLiteral("Delete"), ConfirmSheet::Role::destructive}}, screen);
        int acted = 0;
        connect(sheet, &ConfirmSheet::actionChosen, screen, [&acted, screen] {
            ++acted;
            delete screen;
        });
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        sheet->button(QStringLiteral("Delete"))->click();
        QCOMPARE(acted, 1);
        QVERIFY(!sheet);
    }

    // A sheet that asks for a name opens in its field, and Return there is the field's own.
    void fieldKeepsItsReturn()
    {
        QWidget screen;
        screen.show();
        auto *sheet = new ConfirmSheet(QStringLiteral("Rename list"), QString(), {{QStringLiteral("Save"), ConfirmSheet::Role::plain}}, &screen);
        auto *field = new QLineEdit(sheet);
        sheet->extraLayout()->addWidget(field);
        sheet->setInitialFocus(field);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->focusWidget(), field);
        QSignalSpy dismissed(sheet, &ConfirmSheet::dismissed);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(sheet->isVisible());
        QCOMPARE(dismissed.count(), 0);
    }

    // Drawn on the card colour of the theme shown, also after a switch with the sheet open.
    void drawnInTheThemeShown()
    {
        ConfirmSheetScreen s;
        QVERIFY(QTest::qWaitForWindowExposed(s.sheet));
        const QString folder = testsupport::artifactsDir(QStringLiteral("confirm-sheet"));
        for (bool dark : {false, true, false}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            const QImage drawn = confirmSheetDrawn(s.sheet);
            QCOMPARE(drawn.pixel(2, 2), Theme::color(Theme::Role::cardBackground, dark).rgb());
            QVERIFY(drawn.save(folder + (dark ? QStringLiteral("/confirm-sheet-dark.png") : QStringLiteral("/confirm-sheet-light.png"))));
        }
    }
};

QTEST_MAIN(TestConfirmSheet)
#include "tst_confirm_sheet.moc"
