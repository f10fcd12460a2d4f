// Text fields: the plain field's binding and Return, and the debounced field's draft, pause,
// Return, outside changes and the one process-wide pending commit.
#include "ui/controls/DraftTextEdit.h"
#include "ui/controls/SaveListDialog.h"
#include "ui/controls/TextFields.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QLineEdit>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

class TextFieldsTest : public QObject {
    Q_OBJECT

private:
    static void type(DebouncedTextField &field, const QString &text)
    {
        QTest::keyClicks(field.lineEdit(), text);
    }

    // Ends the field's pause now, as if the user had stopped typing for the whole debounce.
    static void endPause(DebouncedTextField &field)
    {
        QVERIFY(field.isCommitScheduled());
        field.commitTimer()->start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!field.isCommitScheduled(), 5000);
    }

private slots:
    // A sheet that asks for a name types it in the kit's field (rounded, with the kit's ring), not
    // in a line edit with the style's square frame.
    void nameSheetsUseTheKitsField()
    {
        QWidget screen;
        auto *dialog = new SaveListDialog(QStringLiteral("Keep these keywords together."), &screen);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 1);
        QVERIFY(qobject_cast<KitTextFieldBase *>(edits.first()->parentWidget()));
        QVERIFY(!edits.first()->hasFrame());
        QCOMPARE(edits.first()->accessibleName(), QStringLiteral("List name"));
        delete dialog;
    }

    void init()
    {
        // Nothing pending leaks from one test into the next.
        DebouncedTextField::flushPendingCommit();
    }

    void appTextFieldWritesEveryEditAndSubmitsOnReturn()
    {
        AppTextField field(QStringLiteral("Search apps"));
        QSignalSpy changed(&field, &AppTextField::textChanged);
        QSignalSpy submitted(&field, &AppTextField::submitted);
        QTest::keyClicks(field.lineEdit(), QStringLiteral("ab"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(field.text(), QStringLiteral("ab"));
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(field.lineEdit()->placeholderText(), QStringLiteral("Search apps"));
        QCOMPARE(field.lineEdit()->accessibleName(), QStringLiteral("Search apps"));
        QCOMPARE(field.height(), 36);
    }

    // A field named by its screen is announced by that name: its text box holds the focus, so the
    // name reaches the box (the placeholder, an example, names it only until then).
    void aNamedFieldsTextBoxIsAnnouncedByItsName()
    {
        AppTextField plain(QStringLiteral("e.g. Focus Timer"));
        DebouncedTextField debounced(QStringLiteral("e.g. photo editor"), QStringLiteral("magnifyingglass"));
        for (KitTextFieldBase *field : {static_cast<KitTextFieldBase *>(&plain), static_cast<KitTextFieldBase *>(&debounced)}) {
            field->setAccessibleName(QStringLiteral("App name"));
            QCOMPARE(field->accessibleName(), QStringLiteral("App name"));
            QCOMPARE(field->lineEdit()->accessibleName(), QStringLiteral("App name"));
            QCOMPARE(field->lineEdit()->placeholderText(), field->placeholder());
            field->setAccessibleName(QString());
            QCOMPARE(field->lineEdit()->accessibleName(), field->placeholder());
        }
    }

    // Both fields ring their frame while Tab brought the focus, as the kit's other stops do, and
    // not after a click or once the focus has gone: the frame's top edge, midway, is where the
    // ring shows (the caret stands in the text, never there).
    void fieldRingsItsFrameWhileTheKeyboardFocusesIt_data()
    {
        QTest::addColumn<bool>("debounced");
        QTest::newRow("plain") << false;
        QTest::newRow("debounced") << true;
    }

    void fieldRingsItsFrameWhileTheKeyboardFocusesIt()
    {
        QFETCH(bool, debounced);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        KitTextFieldBase *field = debounced ? static_cast<KitTextFieldBase *>(new DebouncedTextField(QStringLiteral("Filter"), QStringLiteral("magnifyingglass")))
                                            : new AppTextField(QStringLiteral("Search apps"));
        column->addWidget(before);
        column->addWidget(field);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto edge = [&] {
            return window.grab(QRect(field->mapTo(&window, QPoint(field->width() / 2, 0)), QSize(1, 2))).toImage().pixelColor(0, 1);
        };
        const QColor plain = edge();
        before->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(before->hasFocus());
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QVERIFY2(edge() != plain, qPrintable(edge().name()));
        QTest::keyClick(field->lineEdit(), Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_VERIFY(before->hasFocus());
        QCOMPARE(edge(), plain);
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QCOMPARE(edge(), plain);
    }

    void typingQuicklyCommitsOnceAfterThePause()
    {
        DebouncedTextField field(QStringLiteral("Filter"), QStringLiteral("magnifyingglass"), 120);
        QSignalSpy changed(&field, &DebouncedTextField::textChanged);
        type(field, QStringLiteral("abc"));
        QCOMPARE(field.draft(), QStringLiteral("abc"));
        QCOMPARE(field.text(), QString());
        QVERIFY(DebouncedTextField::hasPendingCommit());
        // One pause of the field's length, restarted by every keystroke, and nothing written yet.
        QTimer *pause = field.commitTimer();
        QVERIFY(pause->isActive() && pause->isSingleShot());
        QCOMPARE(pause->interval(), 120);
        QCOMPARE(changed.count(), 0);
        endPause(field);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("abc"));
        QCOMPARE(field.text(), QStringLiteral("abc"));
        QVERIFY(!DebouncedTextField::hasPendingCommit());
        // Nothing else is scheduled: no second commit can follow.
        QVERIFY(!field.isCommitScheduled());
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    void returnCommitsAtOnceAndTheTaskDoesNotWriteAgain()
    {
        DebouncedTextField field(QStringLiteral("Keywords"), std::nullopt, 100);
        QSignalSpy committed(&field, &DebouncedTextField::committed);
        QSignalSpy submitted(&field, &DebouncedTextField::submitted);
        type(field, QStringLiteral("fit"));
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        QCOMPARE(field.text(), QStringLiteral("fit"));
        QCOMPARE(committed.count(), 1);
        QCOMPARE(submitted.count(), 1);
        QVERIFY(!DebouncedTextField::hasPendingCommit());
        QVERIFY(!field.isCommitScheduled());
        QCOMPARE(committed.count(), 1);
        // Return commits even when the draft already equals the text.
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        QCOMPARE(committed.count(), 2);
        QCOMPARE(submitted.count(), 2);
    }

    void typingBackTheCommittedTextDropsTheCommit()
    {
        DebouncedTextField field(QStringLiteral("Filter"), std::nullopt, 80);
        QSignalSpy committed(&field, &DebouncedTextField::committed);
        type(field, QStringLiteral("a"));
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        QVERIFY(!DebouncedTextField::hasPendingCommit());
        QVERIFY(!field.isCommitScheduled());
        QCoreApplication::processEvents();
        QCOMPARE(committed.count(), 0);
    }

    void outsideChangeWinsOverAPendingEdit()
    {
        DebouncedTextField field(QStringLiteral("Filter"), std::nullopt, 80);
        QSignalSpy committed(&field, &DebouncedTextField::committed);
        type(field, QStringLiteral("abc"));
        field.setText(QStringLiteral("xyz"));
        QCOMPARE(field.draft(), QStringLiteral("xyz"));
        QCOMPARE(field.lineEdit()->text(), QStringLiteral("xyz"));
        QVERIFY(!DebouncedTextField::hasPendingCommit());
        QVERIFY(!field.isCommitScheduled());
        QCOMPARE(committed.count(), 0);
        QCOMPARE(field.text(), QStringLiteral("xyz"));

        // Setting the text to the draft's value leaves the pending edit alone.
        type(field, QStringLiteral("1"));
        QVERIFY(field.isCommitScheduled());
        field.setText(QStringLiteral("xyz1"));
        QCOMPARE(field.draft(), QStringLiteral("xyz1"));
        QCOMPARE(field.lineEdit()->text(), QStringLiteral("xyz1"));
    }

    void flushCommitsThePendingDraftOnce()
    {
        DebouncedTextField field(QStringLiteral("Filter"), std::nullopt, 5000);
        QSignalSpy committed(&field, &DebouncedTextField::committed);
        // An empty slot: nothing happens.
        DebouncedTextField::flushPendingCommit();
        QCOMPARE(committed.count(), 0);
        type(field, QStringLiteral("hello"));
        DebouncedTextField::flushPendingCommit();
        QCOMPARE(committed.count(), 1);
        QCOMPARE(field.text(), QStringLiteral("hello"));
        QVERIFY(!field.isCommitScheduled());
        DebouncedTextField::flushPendingCommit();
        QCOMPARE(committed.count(), 1);
    }

    void flushCommitsOnlyTheLatestFieldTheOtherKeepsItsPause()
    {
        DebouncedTextField first(QStringLiteral("One"), std::nullopt, 150);
        DebouncedTextField second(QStringLiteral("Two"), std::nullopt, 5000);
        type(first, QStringLiteral("a"));
        type(second, QStringLiteral("b"));
        DebouncedTextField::flushPendingCommit();
        QCOMPARE(second.text(), QStringLiteral("b"));
        QCOMPARE(first.text(), QString());
        endPause(first);
        QCOMPARE(first.text(), QStringLiteral("a"));
    }

    void aFiredCommitEmptiesTheSlotWhateverFieldItHolds()
    {
        DebouncedTextField fast(QStringLiteral("Fast"), std::nullopt, 60);
        DebouncedTextField slow(QStringLiteral("Slow"), std::nullopt, 400);
        type(fast, QStringLiteral("x"));
        type(slow, QStringLiteral("y"));
        endPause(fast);
        QCOMPARE(fast.text(), QStringLiteral("x"));
        // The fast field's commit emptied the slot: a flush now does nothing, the slow field
        // still commits after its own pause.
        QVERIFY(!DebouncedTextField::hasPendingCommit());
        DebouncedTextField::flushPendingCommit();
        QCOMPARE(slow.text(), QString());
        endPause(slow);
        QCOMPARE(slow.text(), QStringLiteral("y"));
    }

    void hiddenFieldStillCommitsDeletedFieldLeavesNothingBehind()
    {
        auto *field = new DebouncedTextField(QStringLiteral("Filter"), std::nullopt, 60);
        field->show();
        type(*field, QStringLiteral("q"));
        field->hide();
        endPause(*field);
        QCOMPARE(field->text(), QStringLiteral("q"));
        type(*field, QStringLiteral("r"));
        QVERIFY(DebouncedTextField::hasPendingCommit());
        delete field;
        QVERIFY(!DebouncedTextField::hasPendingCommit());
        DebouncedTextField::flushPendingCommit();
    }

    // The draft editor splices what the user changed into the stored text: characters the editor
    // shows differently (no-break spaces, CR LF, line separators) stay as stored outside the edit.
    void draftEditorKeepsTheUntouchedText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("at");         // where the user types, in shown characters
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("erase");      // characters deleted forward from there first
        QTest::addColumn<QString>("expected");
        const QString stored = QStringLiteral("a\u00A0b\r\nc\u2028d");
        QTest::newRow("typed at the end") << stored << 7 << QStringLiteral("!") << 0 << stored + QStringLiteral("!");
        QTest::newRow("typed at the start") << stored << 0 << QStringLiteral(">") << 0 << QStringLiteral(">") + stored;
        QTest::newRow("typed after the CR LF") << stored << 4 << QStringLiteral("x") << 0 << QStringLiteral("a\u00A0b\r\nxc\u2028d");
        QTest::newRow("the CR LF deleted") << stored << 3 << QString() << 1 << QStringLiteral("a\u00A0bc\u2028d");
        QTest::newRow("the no-break space replaced") << stored << 1 << QStringLiteral("-") << 1 << QStringLiteral("a-b\r\nc\u2028d");
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << 3 << QStringLiteral("c") << 0 << QStringLiteral("a\rbc");
    }
    void draftEditorKeepsTheUntouchedText()
    {
        QFETCH(QString, stored);
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(int, erase);
        QFETCH(QString, expected);
        DraftTextEdit edit;
        QSignalSpy edits(&edit, &DraftTextEdit::draftEdited);
        edit.setDraftText(stored);
        QCOMPARE(edit.draftText(), stored);
        QCOMPARE(edits.count(), 0);  // showing a text is not an edit
        QTextCursor cursor(edit.document());
        cursor.setPosition(at);
        cursor.setPosition(at + erase, QTextCursor::KeepAnchor);
        cursor.insertText(typed);
        QCOMPARE(edit.draftText(), expected);
        QVERIFY(edits.count() >= 1);
        QCOMPARE(edits.last().first().toString(), expected);
    }

    // An assistive tool sets or inserts text through the accessibility interface, without key
    // presses: the field takes it as an edit (draft, pause, commit), as it takes typing.
    void textFromAssistiveToolsIsAnEdit()
    {
        DebouncedTextField field(QStringLiteral("Add keywords"), std::nullopt, 60);
        field.show();
        QSignalSpy committed(&field, &DebouncedTextField::committed);
        QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(field.lineEdit());
        QVERIFY(edit);
        edit->setText(QAccessible::Value, QStringLiteral("photo"));
        QCOMPARE(field.draft(), QStringLiteral("photo"));
        endPause(field);
        QCOMPARE(field.text(), QStringLiteral("photo"));
        QCOMPARE(committed.count(), 1);
        QVERIFY(edit->editableTextInterface());
        edit->editableTextInterface()->insertText(5, QStringLiteral(" editor"));
        QCOMPARE(field.draft(), QStringLiteral("photo editor"));
        endPause(field);
        QCOMPARE(field.text(), QStringLiteral("photo editor"));
        // A change from the program is no edit: nothing is scheduled.
        field.setText(QStringLiteral("camera"));
        QVERIFY(!field.isCommitScheduled());
        QCOMPARE(field.draft(), QStringLiteral("camera"));
    }
};

QTEST_MAIN(TextFieldsTest)
#include "tst_textfields.moc"
