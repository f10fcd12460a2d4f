// Replacing shown content: the check that finds a shown widget deleted outside kit::retire (what it
// names and what it leaves alone); kit::replaceContent handing the focus to the successor of the
// control that held it, disabled or not, or keeping it in the frame until one shows; a kit control
// disabled under the focus keeping it, and one hidden under it leaving it held for itself; a stacked
// page retired with the focus; a question and the button that asked it handing the focus to each
// other; the press check saying where a key left the focus.
#include "support/FocusPress.h"
#include "support/ShownDeletions.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/lux/LuxButton.h"
#include "ui/setup/SetupControls.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include <functional>

namespace {

// A page that deletes one of its parts first in its own destructor, as screens do to order their
// teardown.
class RetireTestPage : public QWidget {
public:
    explicit RetireTestPage(QWidget *parent) : QWidget(parent), m_part(new QWidget(this))
    {
        auto *l = new QVBoxLayout(this);
        l->addWidget(m_part);
    }
    ~RetireTestPage() override { delete m_part; }

private:
    QWidget *m_part;
};

AppButton *retireTestButton(const QString &title, QLayout *layout)
{
    auto *b = new AppButton(title, std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
    layout->addWidget(b);
    return b;
}

// A window with a button of its own above a frame whose content is replaced.
struct RetireTestFrame {
    QWidget window;
    AppButton *other;
    QWidget *frame = new QWidget;

    explicit RetireTestFrame(const QString &otherTitle)
    {
        auto *column = new QVBoxLayout(&window);
        other = retireTestButton(otherTitle, column);
        new QVBoxLayout(frame);
        column->addWidget(frame);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class RetireTest : public QObject {
    Q_OBJECT

private slots:
    // What the check names: a shown widget deleted at once or by a deleteLater of its own, once (not
    // its children again); not one retired, hidden, a window, or going with its parent.
    void shownDeletionsAreNamed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("named");
        const QStringList part{QStringLiteral("QWidget \"part\" in QWidget")};
        QTest::newRow("deleted at once (its shown children with it)") << QStringLiteral("delete") << part;
        QTest::newRow("deleteLater by hand") << QStringLiteral("deleteLater") << part;
        QTest::newRow("retired") << QStringLiteral("retire") << QStringList();
        QTest::newRow("retired in a layout") << QStringLiteral("retireAll") << QStringList();
        QTest::newRow("hidden first") << QStringLiteral("hide, delete") << QStringList();
        QTest::newRow("a sheet of its own") << QStringLiteral("delete sheet") << QStringList();
        QTest::newRow("parts deleted in the page's destructor") << QStringLiteral("delete page") << QStringList{QStringLiteral("QWidget \"page\" in QWidget")};
        QTest::newRow("a test taking away its own fixture") << QStringLiteral("deleteShown") << QStringList();
    }
    void shownDeletionsAreNamed()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, named);
        QStringList found;
        const testsupport::ShownDeletionReport before = testsupport::reportShownDeletions([&found](const QString &what) { found << what; });
        {
            QWidget window;
            auto *column = new QVBoxLayout(&window);
            auto *part = new QWidget;
            part->setObjectName(QStringLiteral("part"));
            auto *inner = new QVBoxLayout(part);
            inner->addWidget(new QWidget);
            inner->addWidget(new QWidget);
            column->addWidget(part);
            auto *sheet = new QDialog(&window);
            QWidget *page = new RetireTestPage(&window);
            page->setObjectName(QStringLiteral("page"));
            column->addWidget(page);
            window.show();
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(part->isVisible() && page->isVisible());
            const QPointer<QWidget> watched(how == QLatin1String("delete sheet") ? sheet : how == QLatin1String("delete page") ? page : part);
            if (how == QLatin1String("delete") || how == QLatin1String("delete sheet") || how == QLatin1String("delete page"))
                delete watched.data();
            else if (how == QLatin1String("deleteLater"))
                part->deleteLater();
            else if (how == QLatin1String("retire"))
                kit::retire(part);
            else if (how == QLatin1String("retireAll"))
                kit::retireAll(column);
            else if (how == QLatin1String("hide, delete")) {
                part->hide();
                delete part;
            }
            else if (how == QLatin1String("deleteShown"))
                testsupport::deleteShown(part);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            QVERIFY(!watched);
        }
        QCoreApplication::processEvents();
        testsupport::reportShownDeletions(before);
        QCOMPARE(found, named);
    }

    // Replaced content hands the focus to the control of the same name in what replaces it (an
    // object name first: two rows' buttons may read alike), unringed and at once.
    void replacedContentHandsTheFocusToItsSuccessor()
    {
        RetireTestFrame f(QStringLiteral("Before"));
        QWidget *frame = f.frame;
        const auto fill = [frame](int rows) {
            for (int i = 0; i < rows; ++i)
                retireTestButton(QStringLiteral("Open"), frame->layout())->setObjectName(QStringLiteral("row %1").arg(i));
        };
        kit::replaceContent(frame, [&] { fill(3); });
        QVERIFY(f.show());
        QWidget *pressed = frame->findChild<QWidget *>(QStringLiteral("row 1"));
        pressed->setFocus(Qt::TabFocusReason);
        const QPointer<QWidget> gone(pressed);
        kit::replaceContent(frame, [&] { fill(3); });
        QVERIFY(gone && !gone->isVisibleTo(&f.window));
        QWidget *successor = frame->findChild<QWidget *>(QStringLiteral("row 1"));
        QVERIFY(successor && successor != pressed);
        QCOMPARE(QApplication::focusWidget(), successor);
        // Without a successor the frame keeps the focus: Tab goes on from the content's place.
        kit::replaceContent(frame, [&] { fill(1); });
        QCOMPARE(QApplication::focusWidget(), frame);
        QVERIFY(!f.other->hasFocus());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
    }

    // A successor disabled while the work its predecessor started runs takes the focus too (it stays
    // where the user left it, as a disabled control keeps it), and keeps it once enabled again; a
    // focus moved on meanwhile is left where it went.
    void aSuccessorDisabledWhileItsWorkRunsTakesTheFocus()
    {
        RetireTestFrame f(QStringLiteral("Elsewhere"));
        QWidget *frame = f.frame;
        const auto fill = [frame](bool busy) {
            auto *b = retireTestButton(QStringLiteral("Resync"), frame->layout());
            b->setLoading(busy);
            b->setEnabled(!busy);
        };
        kit::replaceContent(frame, [&] { fill(false); });
        QVERIFY(f.show());
        frame->findChild<AppButton *>()->setFocus(Qt::TabFocusReason);
        kit::replaceContent(frame, [&] { fill(true); });
        QCOMPARE(QApplication::focusWidget(), frame->findChild<AppButton *>());
        QVERIFY(!frame->findChild<AppButton *>()->isEnabled());
        kit::replaceContent(frame, [&] { fill(false); });
        QCOMPARE(QApplication::focusWidget(), frame->findChild<AppButton *>());

        f.other->setFocus(Qt::TabFocusReason);
        kit::replaceContent(frame, [&] { fill(false); });
        QCOMPARE(QApplication::focusWidget(), f.other);
    }

    // A kit control disabled while it holds the focus (the work it started runs) keeps it, where
    // the toolkit passed it on to the next control, ringed; Tab still leaves it.
    void aControlDisabledUnderTheFocusKeepsIt_data() { kitControls(); }
    void aControlDisabledUnderTheFocusKeepsIt()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(retireTestButton(QStringLiteral("Before"), column));
        QWidget *control = makeKitControl(kind);
        column->addWidget(control);
        auto *after = retireTestButton(QStringLiteral("After"), column);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
        control->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), control);
        control->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), control);
        control->setEnabled(false);
        QTest::keyClick(control, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
    }

    // A kit control hidden while it holds the focus (a "show more" while the rows come, a clear
    // button with the text it cleared) leaves it with the widget round it, unringed, where the
    // toolkit passed it on as Tab does; it takes it back when it shows again, or the control named
    // as its successor takes it.
    void aHiddenControlLeavesTheFocusHeldForIt_data() { kitControls(); }
    void aHiddenControlLeavesTheFocusHeldForIt()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(retireTestButton(QStringLiteral("Before"), column));
        auto *box = new QWidget;
        auto *row = new QVBoxLayout(box);
        QWidget *control = makeKitControl(kind);
        row->addWidget(control);
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        row->addWidget(field);
        column->addWidget(box);
        retireTestButton(QStringLiteral("After"), column);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus(Qt::TabFocusReason);
        control->hide();
        QCOMPARE(QApplication::focusWidget(), box);
        control->show();
        QTRY_COMPARE(QApplication::focusWidget(), control);

        kit::setFocusSuccessor(control, {QStringLiteral("field")});
        control->hide();
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }

    // A page of a stacked widget retired while a control of it holds the focus: the stack holds it
    // (taking the page out of the stack hid it first, which passed the focus on as Tab does), and the
    // control of the same name on the page that replaces it takes it.
    void aStackedPageRetiredWithTheFocusHoldsIt()
    {
        RetireTestFrame f(QStringLiteral("Outside"));
        auto *stack = new QStackedWidget;
        f.frame->layout()->addWidget(stack);
        const auto page = [stack](const QString &title) {
            auto *w = new QWidget;
            auto *l = new QVBoxLayout(w);
            retireTestButton(QStringLiteral("Other conversation"), l);
            retireTestButton(title, l);
            stack->addWidget(w);
            return w;
        };
        QWidget *first = page(QStringLiteral("Reply"));
        QVERIFY(f.show());
        first->findChildren<AppButton *>().last()->setFocus(Qt::TabFocusReason);
        kit::retire(first);
        QCOMPARE(QApplication::focusWidget(), stack);
        QWidget *next = page(QStringLiteral("Reply"));
        stack->setCurrentWidget(next);
        QTRY_COMPARE(QApplication::focusWidget(), next->findChildren<AppButton *>().last());
    }

    // A question asked in place of content (rebuilt with it) takes the focus from the button that
    // asked it on its Cancel, and either answer gives it back to that button, or to the control named
    // next where the answer took the button away.
    void aQuestionAndTheButtonThatAskedItHandTheFocusToEachOther()
    {
        RetireTestFrame f(QStringLiteral("Elsewhere"));
        QWidget *frame = f.frame;
        enum class State { asking, idle, gone };
        const auto fill = [frame](State state) {
            if (state == State::gone) {
                retireTestButton(QStringLiteral("Connect"), frame->layout())->setObjectName(QStringLiteral("connect"));
                return;
            }
            AppButton *rotate = retireTestButton(QStringLiteral("Rotate"), frame->layout());
            rotate->setObjectName(QStringLiteral("rotate"));
            FeedbackInlineConfirm::asks(rotate);
            rotate->setEnabled(state != State::asking);
            if (state == State::asking) {
                auto *question = new FeedbackInlineConfirm(QStringLiteral("Rotate the key?"), QString(), QStringLiteral("Rotate key"), true);
                question->askedBy(rotate->objectName(), {QStringLiteral("connect")});
                frame->layout()->addWidget(question);
            }
        };
        kit::replaceContent(frame, [&] { fill(State::idle); });
        QVERIFY(f.show());
        frame->findChild<AppButton *>(QStringLiteral("rotate"))->setFocus(Qt::TabFocusReason);
        kit::replaceContent(frame, [&] { fill(State::asking); });
        QTRY_COMPARE(QApplication::focusWidget(), frame->findChild<FeedbackInlineConfirm *>()->cancelButton());
        kit::replaceContent(frame, [&] { fill(State::idle); });
        QTRY_COMPARE(QApplication::focusWidget(), frame->findChild<AppButton *>(QStringLiteral("rotate")));
        kit::replaceContent(frame, [&] { fill(State::asking); });
        QTRY_VERIFY(QApplication::focusWidget() == frame->findChild<FeedbackInlineConfirm *>()->cancelButton());
        frame->findChild<FeedbackInlineConfirm *>()->confirmButton()->setFocus(Qt::TabFocusReason);
        kit::replaceContent(frame, [&] { fill(State::gone); });
        QTRY_COMPARE(QApplication::focusWidget(), frame->findChild<AppButton *>(QStringLiteral("connect")));
    }

    // What replaced a control, named by its owner, takes the focus held for it; where no control of
    // the held name shows, a named page takes it itself (a page that opened, a page whose state
    // turned), and a part that is no page gives it to its first control.
    void anOwnerHandsTheHeldFocusToWhatReplacedTheControl_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("focused");
        QTest::newRow("named by its owner") << QStringLiteral("take") << QStringLiteral("Unpin Weekly return");
        // Hidden while the work its predecessor started runs (a spinner in its place), it takes the
        // focus once it shows again, however long after its owner named it.
        QTest::newRow("named by its owner while hidden") << QStringLiteral("hidden") << QStringLiteral("Unpin Weekly return");
        QTest::newRow("a page, where none of the name shows") << QStringLiteral("page") << QStringLiteral("Live");
        QTest::newRow("a part's first control") << QStringLiteral("part") << QStringLiteral("Set up the app");
        QTest::newRow("a control of the held name first") << QStringLiteral("same") << QStringLiteral("Pin Weekly return");
    }
    void anOwnerHandsTheHeldFocusToWhatReplacedTheControl()
    {
        QFETCH(QString, how);
        QFETCH(QString, focused);
        RetireTestFrame f(QStringLiteral("Elsewhere"));
        QWidget *frame = f.frame;
        kit::replaceContent(frame, [&] { retireTestButton(QStringLiteral("Pin Weekly return"), frame->layout()); });
        QVERIFY(f.show());
        frame->findChild<AppButton *>()->setFocus(Qt::TabFocusReason);
        QWidget *to = nullptr;
        kit::replaceContent(frame, [&] {
            auto *part = new QWidget;
            auto *l = new QVBoxLayout(part);
            l->addWidget(new ThemedLabel(QStringLiteral("Nothing has arrived yet"), appFont(12), Theme::Role::textSecondary, 1.0, part));
            const bool take = how == QLatin1String("take") || how == QLatin1String("hidden");
            if (how == QLatin1String("hidden")) {
                // In a spot of its own size (a toggle's square), where its showing changes no layout.
                auto *spot = new QWidget(part);
                spot->setFixedSize(120, 40);
                l->addWidget(spot);
                auto *b = new AppButton(QStringLiteral("Unpin Weekly return"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, spot);
                b->setGeometry(0, 0, 120, 32);
            } else {
                retireTestButton(take ? QStringLiteral("Unpin Weekly return")
                                      : how == QLatin1String("same") ? QStringLiteral("Pin Weekly return") : QStringLiteral("Set up the app"),
                                 l);
            }
            if (how == QLatin1String("page"))
                kit::namePage(part, QStringLiteral("Live"));
            frame->layout()->addWidget(part);
            to = take ? static_cast<QWidget *>(part->findChild<AppButton *>()) : part;
            if (how == QLatin1String("hidden"))
                to->hide();
        });
        // A control of the held name takes it at once, before its owner names anything.
        if (how == QLatin1String("same")) {
            QVERIFY(!kit::focusIsHeld());
            QVERIFY(!kit::takeHeldFocusUnlessNamed(to, frame));
        } else {
            QCOMPARE(QApplication::focusWidget(), frame);
            QVERIFY(kit::focusIsHeld());
        }
        if (how == QLatin1String("same"))
            ;
        else if (how == QLatin1String("take"))
            QVERIFY(kit::takeHeldFocus(to, frame));
        else if (how == QLatin1String("hidden")) {
            QVERIFY(kit::takeHeldFocus(to, frame));
            // Every turn that a layout or a late answer brings goes by before it shows.
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), frame);
            to->show();
        }
        else
            QVERIFY(kit::takeHeldFocusUnlessNamed(to, frame));
        QTRY_VERIFY(QApplication::focusWidget() != frame);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), focused);
        QVERIFY(!kit::focusIsHeld());
    }

    // The press check judges where a key left the focus: on the stop, on what replaced it (by name)
    // or a page it opened, named; not on its frame, unnamed, nor passed on by the toolkit to the next
    // stop (the stop hidden or disabled under the focus), nor back on the window's first stop; and a
    // button whose name was its text is named by what it says after the key.
    void thePressCheckSaysWhereAKeyLeftTheFocus_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("fault");
        QTest::newRow("stays on the stop") << QStringLiteral("stays") << QString();
        QTest::newRow("its successor by name") << QStringLiteral("replaced") << QString();
        QTest::newRow("a named page it opened") << QStringLiteral("page") << QString();
        QTest::newRow("its frame, with nothing of its name") << QStringLiteral("emptied") << QStringLiteral("no name");
        QTest::newRow("passed on, hidden under the focus") << QStringLiteral("hidden") << QStringLiteral("passed on as Tab passes it");
        QTest::newRow("nothing, its part disabled under the focus") << QStringLiteral("disabled") << QStringLiteral("left on nothing");
        QTest::newRow("a kit button disabled under the focus keeps it") << QStringLiteral("kitDisabled") << QString();
        QTest::newRow("the window's first stop") << QStringLiteral("first") << QStringLiteral("window's first stop");
        QTest::newRow("a name that stays what the text was") << QStringLiteral("renamed") << QStringLiteral("is still named \"Alert me\"");
        QTest::newRow("a name that follows the text") << QStringLiteral("retitled") << QString();
    }
    void thePressCheckSaysWhereAKeyLeftTheFocus()
    {
        QFETCH(QString, press);
        QFETCH(QString, fault);
        // The stop's name is the row's, so that each row's stop is pressed (a control of one class
        // and name is pressed in the first walk of a run only).
        const QString title = press == QLatin1String("renamed") || press == QLatin1String("retitled") ? QStringLiteral("Alert me") : QStringLiteral("Press to ") + press;
        auto window = std::make_unique<QWidget>();
        QPointer<QWidget> stop;
        QPointer<QWidget> first;
        auto *column = new QVBoxLayout(window.get());
        auto *frame = new QWidget;
        new QVBoxLayout(frame);
        const auto build = [&] {
            first = retireTestButton(QStringLiteral("First ") + press, column);
            QObject::connect(static_cast<AppButton *>(first.data()), &QAbstractButton::clicked, first, [] {});
            auto *box = new QWidget;
            new QVBoxLayout(box);
            frame->layout()->addWidget(box);
            if (press == QLatin1String("renamed")) {
                auto *b = new QPushButton(title);
                b->setAccessibleName(title);
                QObject::connect(b, &QPushButton::clicked, b, [b] { b->setText(QStringLiteral("Update")); });
                box->layout()->addWidget(b);
                stop = b;
            } else {
                AppButton *b = retireTestButton(title, box->layout());
                stop = b;
                QObject::connect(b, &QAbstractButton::clicked, frame, [&, b, box] {
                    if (press == QLatin1String("replaced"))
                        kit::replaceContent(frame, [&] { retireTestButton(title, frame->layout()); });
                    else if (press == QLatin1String("page"))
                        kit::replaceContent(frame, [&] {
                            auto *page = new QWidget;
                            new QVBoxLayout(page);
                            page->layout()->addWidget(new QLabel(QStringLiteral("The page")));
                            kit::namePage(page, QStringLiteral("Live"));
                            frame->layout()->addWidget(page);
                            kit::takeHeldFocusUnlessNamed(page, frame);
                        });
                    else if (press == QLatin1String("emptied"))
                        kit::replaceContent(frame, [&] { frame->layout()->addWidget(new QLabel(QStringLiteral("Nothing left"))); });
                    else if (press == QLatin1String("hidden"))
                        box->hide();
                    else if (press == QLatin1String("disabled"))
                        box->setEnabled(false);
                    else if (press == QLatin1String("kitDisabled"))
                        b->setEnabled(false);
                    else if (press == QLatin1String("first"))
                        first->setFocus(Qt::OtherFocusReason);
                    else if (press == QLatin1String("retitled"))
                        b->setTitle(QStringLiteral("Update"));
                    else
                        b->setToolTip(QStringLiteral("pressed"));
                });
            }
            column->addWidget(frame);
            auto *after = retireTestButton(QStringLiteral("After ") + press, column);
            QObject::connect(after, &QAbstractButton::clicked, after, [] {});
        };
        build();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        testsupport::FocusPressHooks hooks;
        // The stop pressed once: a screen it changed is not built again for the others.
        hooks.reshow = []() -> QWidget * { return nullptr; };
        QWidget *start = first;
        const QStringList faults = testsupport::pressEveryStop(start, hooks).filter(title + QStringLiteral("\": "));
        const QStringList landing = faults.filter(QRegularExpression(QStringLiteral("the focus|still named")));
        if (fault.isEmpty())
            QVERIFY2(landing.isEmpty(), qPrintable(landing.join(QLatin1Char('\n'))));
        else
            QVERIFY2(!landing.filter(fault).isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private:
    static void kitControls()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"AppButton", "LuxButton", "Chip", "RingedToolButton", "SetupCheckBox"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    static QWidget *makeKitControl(const QString &kind)
    {
        if (kind == QLatin1String("AppButton"))
            return new AppButton(QStringLiteral("Save"));
        if (kind == QLatin1String("LuxButton"))
            return new LuxButton(QStringLiteral("Connect Admin key"));
        if (kind == QLatin1String("Chip"))
            return new Chip(QStringLiteral("habit tracker"));
        if (kind == QLatin1String("RingedToolButton")) {
            auto *tool = new RingedToolButton;
            tool->setAccessibleName(QStringLiteral("Clear the search"));
            return tool;
        }
        return new SetupCheckBox(QStringLiteral("Collect new events from this app"), 13);
    }
};

QTEST_MAIN(RetireTest)
#include "tst_retire.moc"
