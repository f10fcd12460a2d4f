// The keyboard's path through more sheets and popovers, each opened over the demo account's
// window as its screen opens it: Tab from its first control walks its whole focus chain, and
// every stop on it is a control a screen reader announces by name that shows, draws its focus and
// acts by its keys.
#include "FocusWalkDemo.h"

#include "app/signin/ForgotPasswordSheet.h"
#include "apps/AppPickerSheet.h"
#include "keywords/history/KeywordHistoryViews.h"
#include "keywords/research/CompetitorsSheet.h"
#include "support/FocusWalk.h"
#include "support/ShownDeletions.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SaveListDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTest>

namespace {
const QString kFocusChainMorePassword = QStringLiteral("focus-chain-more-demo-password-1");

QCoro::Task<void> keepNote(std::optional<KeywordVerdict>, QString)
{
    // The co_return makes this function a coroutine, so calling it yields a task even though it
    // saves nothing.
    co_return;
}

QCoro::Task<std::optional<QString>> pickNothing(TrackedAppListItem)
{
    // An empty optional ends the task without a result, whichever app was picked.
    co_return std::nullopt;
}
} // namespace

// One demo window serves all rows. For each row Qt Test runs the walk, which passes open() as a
// callback, and then cleanup(), so a sheet left by one row doesn't stand over the window in the
// next.
class TestFocusChainMore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_demo.open(QStringLiteral("tst_focus_chain_more"), kFocusChainMorePassword); }

    void cleanupTestCase() { m_demo.close(); }

    void everyStopIsANamedControlThatDrawsItsFocus_data()
    {
        QTest::addColumn<QString>("sheet");
        // Each name is both the row's tag and the key open() compares against, so a new row here
        // needs a matching branch there.
        for (const char *sheet : {"Save to list", "Keyword note", "Research competitors", "Forgot password", "App picker", "Country filter"})
            QTest::newRow(sheet) << QString::fromLatin1(sheet);
    }

    void everyStopIsANamedControlThatDrawsItsFocus()
    {
        QFETCH(QString, sheet);
        m_demo.window()->activateWindow();
        // Keyboard focus only reaches widgets of the active window, so the walk waits for
        // activation first.
        QVERIFY(QTest::qWaitForWindowActive(m_demo.window()));
        m_demo.walkOpened(sheet, [this, sheet] { open(sheet); });
    }

    void cleanup()
    {
        // This also runs after a failed row. What was opened closes before the bar that holds its
        // button is deleted.
        FocusWalkDemo::closeOpened();
        testsupport::deleteShown(m_host.data());
    }

private:
    // Opens `sheet` over the demo window, as its screen opens it.
    void open(const QString &sheet)
    {
        QWidget *screen = m_demo.window();
        QDialog *dialog = nullptr;
        if (sheet == QLatin1String("Save to list")) {
            dialog = new SaveListDialog(QStringLiteral("Keep these keywords together."), screen);
            // The dialog is a child of the long-lived window, so without this attribute a closed
            // one would stay in memory until the window goes.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
        } else if (sheet == QLatin1String("Keyword note")) {
            KeywordHistoryTerm term;
            term.term = QStringLiteral("weather radar");
            term.live = true;
            term.firstVersion = QStringLiteral("2.1");
            term.firstDate = QStringLiteral("2026-11-02");
            dialog = new KeywordNoteSheet(term, keepNote, screen);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
        } else if (sheet == QLatin1String("Research competitors")) {
            dialog = new CompetitorsSheet(QStringLiteral("weather"), QStringLiteral("us"), StorePlatform::ios, screen);
        } else if (sheet == QLatin1String("Forgot password")) {
            dialog = new ForgotPasswordSheet(QStringLiteral("demo@quenmoor.test"), APIClient::shared(), screen);
        } else if (sheet == QLatin1String("App picker")) {
            dialog = new AppPickerSheet(QStringLiteral("Choose an app"), QStringLiteral("Pick the app to compare."), {}, std::nullopt,
                                        pickNothing, &APIClient::shared(), screen);
        } else if (sheet == QLatin1String("Country filter")) {
            // The filter sits in a screen's header; here in a bar over the window's top.
            testsupport::deleteShown(m_host.data());
            // Kept in a member because this branch returns while the popover is still in use;
            // cleanup() removes the bar later.
            m_host = new QWidget(screen);
            auto *row = new QHBoxLayout(m_host);
            auto *filter = new CountryFilterButton({QStringLiteral("us"), QStringLiteral("de"), QStringLiteral("de")},
                                                   {{QStringLiteral("us"), QStringLiteral("United States")},
                                                    {QStringLiteral("de"), QStringLiteral("Germany")}},
                                                   QString(), m_host);
            row->addWidget(filter);
            // No layout of the window manages the bar, so it gets its place and size by hand, and
            // needs show() because its parent is already visible.
            m_host->setGeometry(0, 0, 400, 48);
            m_host->show();
            filter->setFocus(Qt::TabFocusReason);
            // Return is sent only once the button has the focus.
            QTRY_VERIFY(filter->hasFocus());
            QTest::keyClick(filter, Qt::Key_Return);
            // The key press opened the popover, so there is no dialog to open below.
            return;
        } else {
            // QFAIL returns from open() only, which keeps the null dialog from reaching the call
            // below.
            QFAIL(qPrintable(QStringLiteral("no such sheet: ") + sheet));
        }
        // QDialog::open() returns at once, unlike exec(), so the walk can go on while the sheet is
        // shown.
        dialog->open();
    }

    FocusWalkDemo m_demo;
    // A QPointer turns null when the bar is deleted, and stays null in rows that open a dialog.
    QPointer<QWidget> m_host;
};

QTEST_MAIN(TestFocusChainMore)
#include "tst_focus_chain_more.moc"
