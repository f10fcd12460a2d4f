// Replacing shown content: the check that finds a shown widget deleted outside kit::retire (what it
// names and what it leaves alone), and kit::replaceContent handing the focus to the successor of the
// control that held it, or keeping it in the frame until one can take it.
#include "support/ShownDeletions.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Retire.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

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

    // A successor that cannot take the focus yet (a button disabled while the work it started runs)
    // gets it from the replacement that brings it back enabled; a focus moved on meanwhile is left
    // where it went.
    void theFrameHoldsTheFocusUntilTheSuccessorCanTakeIt()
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
        QCOMPARE(QApplication::focusWidget(), frame);
        kit::replaceContent(frame, [&] { fill(false); });
        QCOMPARE(QApplication::focusWidget(), frame->findChild<AppButton *>());

        kit::replaceContent(frame, [&] { fill(true); });
        QCOMPARE(QApplication::focusWidget(), frame);
        f.other->setFocus(Qt::TabFocusReason);
        kit::replaceContent(frame, [&] { fill(false); });
        QCOMPARE(QApplication::focusWidget(), f.other);
    }
};

QTEST_MAIN(RetireTest)
#include "tst_retire.moc"
