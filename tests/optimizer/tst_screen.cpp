// The optimizer screen offscreen against the in-process server: the first show (load, then one
// live read for App Store apps only), the editors' counters and save state, both dialogs, the
// coverage card left alone while typing, the screen's texts, and light and dark screenshots.
#include "OptimizerTestKit.h"
#include "app/AppRouter.h"
#include "optimizer/CoverageCard.h"
#include "optimizer/MetadataOptimizerView.h"
#include "optimizer/OptimizerWidgets.h"
#include "support/AppearanceShots.h"
#include "support/ConfirmSheetCheck.h"
#include "support/DrawnContrast.h"
#include "support/LayoutCheck.h"
#include "support/OutlineCheck.h"
#include "support/Settle.h"
#include "support/UserTime.h"
#include "ui/table/DataTableView.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <mutex>

namespace {
// A loaded optimizer screen with the server, clock and live source behind it. The constructor
// returns after the first analysis has arrived, the network is quiet and animations have ended, so
// a test can compare at once. Members are declared in the order they depend on each other: the
// view uses the router and the environment.
struct Screen {
    OptimizerEnv env;
    AppRouter router;
    MetadataOptimizerView *view = nullptr;

    // The order of steps counts. The hook runs first, while there is no model yet, so rows it
    // stores are there for the first load; the key and the live listing must also be in place
    // before show() starts the requests.
    explicit Screen(const QString &platform = QStringLiteral("ios"), bool adminKey = false, const std::function<void(OptimizerEnv &)> &before = {})
        : env(platform)
    {
        if (before)
            before(env);
        if (adminKey)
            env.saveAdminKey();
        // Set for Android too, so a read there would find a listing; the test that expects none
        // counts the calls, not their result.
        env.live->read = FakeLiveSource::listing(QStringLiteral("en-US"), QStringLiteral("Snapper"), QStringLiteral("Edit photos fast"),
                                                 QStringLiteral("photo,editor,snap"));
        auto *model = new MetadataOptimizerViewModel(env.appId, {env.client, env.auth, env.adminKey, env.clock, env.live});
        view = new MetadataOptimizerView(model, &router);
        view->resize(1180, 1500);
        view->show();
        // Both conditions are needed: an analysis alone could be there while a load is still
        // running.
        QTRY_VERIFY_WITH_TIMEOUT(view->model().analysis().has_value() && !view->model().isLoading(), 10000);
        // What the first answers led to (the live listing's read) has been answered and drawn.
        QTest::qVerify(testsupport::waitForQuietNetwork(env.client), "waitForQuietNetwork", "the screen kept asking the server", __FILE__, __LINE__);
        // qVerify is called as a function, so a failure is recorded with this message but does not
        // leave the constructor as the macro would.
        QTest::qVerify(testsupport::waitForAnimations(view), "waitForAnimations", "an animation never ended", __FILE__, __LINE__);
        testsupport::verifyLayout(view, __FILE__, __LINE__);  // the loaded screen, as first shown
    }
    // The view is deleted in the destructor's body, before the members go, so the router and the
    // environment are still alive while it is torn down.
    ~Screen() { delete view; }
    MetadataOptimizerViewModel &model() { return view->model(); }
    template <class T>
    T *named(const QString &accessibleName)
    {
        // Takes the first child of that type whose accessible name is equal, hidden ones included.
        // Callers that care whether it shows must ask isVisibleTo(), and one that may be missing
        // must be checked for null.
        for (T *w : view->findChildren<T *>())
            if (w->accessibleName() == accessibleName)
                return w;
        return nullptr;
    }
    // Counters are found by object name and not by accessible name: "Title" looks for "Title
    // counter".
    ThemedLabel *counter(const QString &field) { return view->findChild<ThemedLabel *>(field + QStringLiteral(" counter")); }
    AppButton *dialogButton(ConfirmSheet *box, const QString &text) { return box->button(text); }
};
} // namespace

// Tests of the whole screen each build their own Screen, so drafts and read counts do not carry
// over. The theme's appearance is shared by the process, so a test that changes it sets light
// again at its end.
class TestOptimizerScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test. QSettings and QStandardPaths build their
    // default locations from these names, so they must be set before a Screen is made, or the
    // tests would use other places than their own.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_optimizer_screen"));
    }

    void firstShowReadsTheLiveListingOnceForAppStoreApps()
    {
        {
            Screen s(QStringLiteral("ios"), true);
            // The screen is built with a key, so the first show alone must lead to this one read.
            QTRY_COMPARE(s.env.live->reads, 1);
            QTRY_VERIFY(s.model().liveForMarket().has_value());
            // A second show must not read again. The wait gives a wrong second read the time to be
            // counted before the comparison.
            s.view->hide();
            s.view->show();
            QVERIFY(testsupport::waitForQuietNetwork(s.env.client));
            QCOMPARE(s.env.live->reads, 1);
            QM_VERIFY_LAYOUT(s.view);
        }
        {
            Screen s(QStringLiteral("ios"), false);
            QVERIFY(s.named<QAbstractButton>(QStringLiteral("Add your Admin key")));  // history off, no key: the notice
            s.env.saveAdminKey();
            // Saving the key may remove the notice's button or just hide it; either counts as
            // gone. The name is looked up afresh on each try, so no pointer to a deleted button is
            // kept.
            QTRY_VERIFY(!s.named<QAbstractButton>(QStringLiteral("Add your Admin key")) || !s.named<QAbstractButton>(QStringLiteral("Add your Admin key"))->isVisibleTo(s.view));
            QM_VERIFY_LAYOUT(s.view);
        }
        {
            Screen s(QStringLiteral("android"), true);
            // Zero is true from the start, so the comparison means something only after the
            // network has gone quiet.
            QVERIFY(testsupport::waitForQuietNetwork(s.env.client));
            QCOMPARE(s.env.live->reads, 0);
        }
    }

    void countersFollowTypingWithoutResettingCoverage()
    {
        Screen s;
        auto *title = s.named<QLineEdit>(QStringLiteral("Title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Snapper"));
        // The baseline for the rest of the test. A model reset would make the table drop its
        // selection and scroll position, so typing must leave this count as it is.
        const int resets = s.view->coverageCard()->model().resetCount();
        QVERIFY(!s.view->saveButton()->isEnabled());  // a fresh draft has nothing to save
        // setText() does not emit textEdited, the signal of a user's edit, so it is sent by hand
        // on the next line.
        title->setText(QString(30, u'a'));
        emit title->textEdited(title->text());
        QCOMPARE(s.counter(QStringLiteral("Title"))->text(), QStringLiteral("30/30"));
        // Exactly at the limit is not over it: 30/30 keeps the ordinary colour.
        QCOMPARE(s.counter(QStringLiteral("Title"))->currentColor(), Theme::textSecondary());
        QVERIFY(s.view->saveButton()->isEnabled());
        QCOMPARE(s.view->coverageCard()->model().resetCount(), resets);
        QM_VERIFY_LAYOUT(s.view);
        // A real key press after the last character. It shows that the field accepts text beyond
        // the limit and reports it, instead of cutting it off at 30.
        QTest::keyClick(title, Qt::Key_A);
        QCOMPARE(s.counter(QStringLiteral("Title"))->text(), QStringLiteral("31/30"));
        QCOMPARE(s.counter(QStringLiteral("Title"))->currentColor(), Theme::negativeRedText());
        QCOMPARE(s.model().overBudgetFields().size(), 1);
        QM_VERIFY_LAYOUT(s.view);
        QCOMPARE(s.view->coverageCard()->model().resetCount(), resets);
    }

    // A stored draft with no-break spaces, CR LF and line separators loads as it was saved: no
    // unsaved changes, nothing to save, and typing changes only what is typed.
    void storedDraftLoadsUnchanged()
    {
        // An App Store draft has no description: the keyword field carries every case.
        const QString keywords = QStringLiteral("photo\u00A0editor\r\nsnap\u2028\r\n");
        const QString description = QString::fromLatin1("");
        // Runs before the model exists, so this row is what the first load finds.
        Screen s(QStringLiteral("ios"), false, [&](OptimizerEnv &env) {
            // The server lives in this process, so its lock is held while the test writes to its
            // database directly.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("INSERT OR REPLACE INTO optimizer_drafts(app_id, country, title, subtitle, keywords, description, updated_at) "
                                               "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                                {env.appId, QStringLiteral("us"), QStringLiteral("Snapper"), QStringLiteral("Edit photos fast"), keywords, description,
                                 QStringLiteral("2026-12-01T10:00:00Z")});
        });
        // QPlainTextEdit hands back no-break spaces as plain spaces and line separators as line
        // breaks. The model must therefore keep the stored text itself; taking the editor's
        // reading would make a fresh draft look edited.
        QCOMPARE(s.model().keywords(), keywords);
        QCOMPARE(s.model().description(), description);
        QVERIFY(!s.model().hasUnsavedChanges());
        QVERIFY(!s.view->saveButton()->isEnabled());
        // The load must not be taken for an edit that would make a change of market ask.
        QVERIFY(!s.view->pendingMarketDialog());
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(s.view->grab().save(testsupport::artifactsDir(QStringLiteral("optimizer")) + QStringLiteral("/stored-draft.png")));

        auto *field = s.named<QPlainTextEdit>(QStringLiteral("Keyword field"));
        QVERIFY(field);
        // The end is after the last CR LF, so the typed text comes behind all the special
        // characters.
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, QStringLiteral(",x"));
        // The strict test: two typed characters are added, and the no-break space, the CR LF pairs
        // and U+2028 before them are still the stored ones.
        QCOMPARE(s.model().keywords(), keywords + QStringLiteral(",x"));
        QVERIFY(s.model().hasUnsavedChanges());
        QM_VERIFY_LAYOUT(s.view);
    }

    void overBudgetSaveAsksFirst()
    {
        Screen s;
        // Goes straight to the model, one character over the limit of 30.
        s.model().setTitle(QString(31, u'x'));
        QTest::mouseClick(s.view->saveButton(), Qt::LeftButton);
        // The question is up as soon as the click returns, so no wait is needed; closing it takes
        // a wait below.
        QVERIFY(s.view->confirmingOverBudgetSave());
        ConfirmSheet *box = s.view->overBudgetDialog();
        QCOMPARE(box->titleText(), QStringLiteral("Save anyway?"));
        QCOMPARE(box->messageText(), MetadataOptimizerView::overBudgetMessage(false));
        s.dialogButton(box, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!s.view->confirmingOverBudgetSave());
        // Cancel must neither save nor drop the edit.
        QVERIFY(s.model().hasUnsavedChanges());
        QTest::mouseClick(s.view->saveButton(), Qt::LeftButton);
        s.dialogButton(s.view->overBudgetDialog(), QStringLiteral("Save draft"))->click();
        // A message alone is not enough: the wait also needs the save to have ended, so that the
        // title below is the one left after the answer.
        QTRY_VERIFY_WITH_TIMEOUT(s.model().message().has_value() && !s.model().isSaving(), 10000);
        QM_VERIFY_LAYOUT(s.view);
        QCOMPARE(s.model().title(), QString(31, u'x'));  // saved unchanged
        // At every limit: no question.
        s.model().setTitle(QString(30, u'y'));
        QTest::mouseClick(s.view->saveButton(), Qt::LeftButton);
        QVERIFY(!s.view->confirmingOverBudgetSave());
        // Waits for the save to finish, so that the screen is not torn down in the middle of a
        // request.
        QTRY_VERIFY_WITH_TIMEOUT(!s.model().hasUnsavedChanges() && !s.model().isSaving(), 10000);
    }

    // Goes through the ways out of the dialog in turn: Return at opening, Cancel and Discard
    // changes. The first two must leave the market and the edit alone, which lets the next round
    // start from the same unsaved "photo".
    void marketDialogClosesByAnyButton()
    {
        Screen s;
        // The unsaved edit is what makes the change of market ask.
        s.model().setKeywords(QStringLiteral("photo"));
        s.model().selectMarket(QStringLiteral("fr"));
        QTRY_VERIFY(s.view->pendingMarketDialog());
        QCOMPARE(s.view->pendingMarketDialog()->titleText(), QStringLiteral("You have unsaved changes for US."));
        QM_VERIFY_LAYOUT(s.view);
        // An empty string means that the check passed; otherwise its text appears in the failed
        // comparison. Return must not trigger "Discard changes", as that would lose the edit.
        QCOMPARE(testsupport::returnAtOpenCancels(s.view->pendingMarketDialog(), QStringLiteral("Discard changes")), QString());
        // The model's request and the dialog end separately, so each gets its own wait.
        QTRY_VERIFY(!s.model().pendingMarket());
        QCOMPARE(s.model().keywords(), QStringLiteral("photo"));
        QTRY_VERIFY(!s.view->pendingMarketDialog());
        // Asking for the same market again must open the dialog again; a cancelled request may not
        // linger as if already answered.
        s.model().selectMarket(QStringLiteral("fr"));
        QTRY_VERIFY(s.view->pendingMarketDialog());
        s.dialogButton(s.view->pendingMarketDialog(), QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!s.model().pendingMarket());
        QCOMPARE(s.model().country(), QStringLiteral("us"));
        QCOMPARE(s.model().keywords(), QStringLiteral("photo"));
        QTRY_VERIFY(!s.view->pendingMarketDialog());
        s.model().selectMarket(QStringLiteral("fr"));
        QTRY_VERIFY(s.view->pendingMarketDialog());
        s.dialogButton(s.view->pendingMarketDialog(), QStringLiteral("Discard changes"))->click();
        QTRY_COMPARE(s.model().country(), QStringLiteral("fr"));
        QVERIFY(!s.model().pendingMarket());
        // The text typed for US must not move into the editor of FR.
        QCOMPARE(s.named<QPlainTextEdit>(QStringLiteral("Keyword field"))->toPlainText(), QString());
        QM_VERIFY_LAYOUT(s.view);
    }

    // A market chip's code and its keyword count (thin digits at 11) measure 4.5:1 as drawn, on
    // the chip's fill and on the current market's accent, in both appearances.
    void marketChipDigitsReadAsDrawn()
    {
        // The chips are children of this host, which deletes them when the test ends.
        QWidget host;
        auto *row = new QHBoxLayout(&host);
        for (const qint64 count : {7, 1, 24, 1234})
            row->addWidget(new optimizerui::MarketChip(OptimizeMarket{QStringLiteral("us"), QStringLiteral("United States"), count, false}, false, &host));
        row->addWidget(new optimizerui::MarketChip(OptimizeMarket{QStringLiteral("fr"), QStringLiteral("France"), 7, false}, true, &host));
        // Gives the chips their natural size, so nothing is squeezed while it is measured.
        host.resize(host.sizeHint());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Its name says the count with its noun, one keyword in the singular.
        QStringList names;
        for (optimizerui::MarketChip *chip : host.findChildren<optimizerui::MarketChip *>())
            names << chip->accessibleName();
        // The list follows the order in which the chips were made. It covers the singular and the
        // thousands separator as well as plain counts.
        QCOMPARE(names, (QStringList{QStringLiteral("United States, 7 keywords"), QStringLiteral("United States, 1 keyword"),
                                     QStringLiteral("United States, 24 keywords"), QStringLiteral("United States, 1,234 keywords"),
                                     QStringLiteral("France, 7 keywords")}));
        for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            // Lets the chips take up the new colours before they are drawn and measured.
            QApplication::processEvents();
            for (optimizerui::MarketChip *chip : host.findChildren<optimizerui::MarketChip *>()) {
                int measured = 0;
                const QStringList low = testsupport::lowContrastRuns(chip, &measured);
                // A chip has at least two runs of text, its code and its count. Without this line
                // an empty list of failures would also pass when no text had been found at all.
                QVERIFY(measured >= 2);
                QVERIFY2(low.isEmpty(), qPrintable(chip->label() + QStringLiteral(": ") + low.join(QStringLiteral("; "))));
            }
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    // A market chip pressed by the keyboard keeps the focus: the chip it was is the chosen market's
    // now, and Tab goes on to the stop after it (not the window's first).
    void marketChipKeepsTheFocusItsKeyChose_data()
    {
        // The key travels as an int and is cast back to Qt::Key at the press.
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void marketChipKeepsTheFocusItsKeyChose()
    {
        QFETCH(int, key);
        Screen s;
        s.view->activateWindow();
        // Key focus needs an active window; without one focusWidget() would be null and the test
        // would fail for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(s.view));
        QList<optimizerui::MarketChip *> chips = s.view->findChildren<optimizerui::MarketChip *>();
        // findChildren() follows the order of the child list, which need not be the order on
        // screen. Sorted by x, chip 1 is the one right of the current market and chip 2 the stop
        // that Tab should reach.
        std::sort(chips.begin(), chips.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        // Three are needed: the current market, the one to press and the one after it.
        QVERIFY(chips.size() >= 3);
        QVERIFY(chips.first()->isCurrent() && !chips.at(1)->isCurrent());
        // Codes are kept instead of pointers, because a change of market may replace the chips.
        const QString code = chips.at(1)->code();
        const QString after = chips.at(2)->code();
        chips.at(1)->setFocus(Qt::TabFocusReason);
        // Turns null if the chip is deleted, which a plain pointer could not show.
        const QPointer<QWidget> pressed(chips.at(1));
        QTest::keyClick(chips.at(1), Qt::Key(key));
        QVERIFY2(pressed, "the chip was deleted inside its own press");
        // Waits for the new market's analysis too, since a redraw after the answer could still
        // take the focus away.
        QTRY_VERIFY_WITH_TIMEOUT(s.model().country() == code && !s.model().isLoading() && s.model().analysis(), 10000);
        QVERIFY(testsupport::waitForQuietNetwork(s.env.client));
        // Null when the focus is on nothing or on another kind of widget; the next line then names
        // what has it.
        auto *focused = qobject_cast<optimizerui::MarketChip *>(QApplication::focusWidget());
        QVERIFY2(focused, qPrintable(QStringLiteral("the focus is on ") + (QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : QStringLiteral("nothing"))));
        QCOMPARE(focused->code(), code);
        QVERIFY(focused->isCurrent());
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = qobject_cast<optimizerui::MarketChip *>(QApplication::focusWidget());
        QVERIFY(focused);
        // Had the focus been lost and set again from the window's start, Tab would land elsewhere
        // than on the third chip.
        QCOMPARE(focused->code(), after);
        QM_VERIFY_LAYOUT(s.view);
    }

    // "Resync from App Store Connect" starts a read that redraws the live panel inside its own press:
    // the pressed button outlives the press (it goes once the event has returned). The keyboard that
    // pressed it comes back to the new button once the read has answered and it can take it again;
    // a click leaves the focus where it was.
    void resyncOutlivesItsPress_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Return") << true;
    }
    void resyncOutlivesItsPress()
    {
        QFETCH(bool, byKeyboard);
        Screen s(QStringLiteral("ios"), true);
        // The read of the first show must be over, so that the press below accounts for exactly
        // the second one.
        QTRY_COMPARE(s.env.live->reads, 1);
        QVERIFY(testsupport::waitForQuietNetwork(s.env.client));
        s.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.view));
        const QString name = QStringLiteral("Resync from App Store Connect");
        auto *resync = s.named<AppButton>(name);
        QVERIFY(resync && resync->isVisibleTo(s.view) && resync->isEnabled());
        const QPointer<QWidget> pressed(resync);
        // What a click must leave focused. It may be null, and as a guarded pointer it turns null
        // if that widget goes.
        const QPointer<QWidget> focusBefore = QApplication::focusWidget();
        if (byKeyboard) {
            resync->setFocus(Qt::TabFocusReason);
            QTest::keyClick(resync, Qt::Key_Return);
        } else {
            QTest::mouseClick(resync, Qt::LeftButton);
        }
        // Checked straight after the press, before events are delivered: deletion inside the
        // handler would leave the button's own event code running on a dead object.
        QVERIFY2(pressed, "the button was deleted inside its own press");
        // The old button is already out of view although it still exists, so it cannot be pressed
        // twice.
        QVERIFY(!pressed->isVisibleTo(s.view));
        QTRY_VERIFY_WITH_TIMEOUT(s.env.live->reads == 2 && !s.model().isSyncingLive(), 10000);
        QVERIFY(testsupport::waitForQuietNetwork(s.env.client));
        // A deferred delete is a posted event. Delivering it here makes the next check certain
        // instead of a matter of timing.
        testsupport::deliverPostedEvents();
        QVERIFY(!pressed);
        // Looked up again by the same name, since the first button is gone by now.
        auto *successor = s.named<AppButton>(name);
        QVERIFY(successor && successor->isEnabled());
        // The two rows differ here: after Return the focus must be on the new button, after a
        // click on whatever had it before.
        QCOMPARE(QApplication::focusWidget(), byKeyboard ? successor : focusBefore.data());
        QM_VERIFY_LAYOUT(s.view);
    }

    // These functions get all they need as arguments, so no Screen is built. Just the default
    // locale and the time zone come from outside, and the test sets both itself.
    void texts()
    {
        QCOMPARE(MetadataOptimizerView::headerDescription(StorePlatform::mac, false),
                 QStringLiteral("Draft and score your Mac App Store metadata per market against your tracked keywords."));
        QCOMPARE(MetadataOptimizerView::marketTip(QStringLiteral("jp"), false),
                 QStringLiteral("Tip: the JP storefront also indexes your English (U.S.) localization - a second set of metadata indexed for free."));
        // Not every market has a tip: these two give no text rather than an empty one.
        QVERIFY(!MetadataOptimizerView::marketTip(QStringLiteral("us"), true));
        QVERIFY(!MetadataOptimizerView::marketTip(QStringLiteral("de"), false));
        QCOMPARE(MetadataOptimizerView::pendingMarketTitle(std::nullopt), QStringLiteral("You have unsaved changes for this market."));
        QCOMPARE(MetadataOptimizerView::counterText(4000, 4000), QStringLiteral("4,000/4,000"));
        // The time of day in the locale's short style.
        QDateTime at(QDate(2026, 12, 16), QTime(15, 45));
        // The status text follows the default locale, so it is set before each call. The space
        // before PM is U+202F, a narrow no-break space, which looks like a plain one in a failed
        // comparison.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(MetadataOptimizerView::saveStatusText(false, std::nullopt, at), QStringLiteral("Saved 3:45\u202fPM"));
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        QCOMPARE(MetadataOptimizerView::saveStatusText(false, std::nullopt, at), QStringLiteral("Saved 15:45"));
        // Puts US English back for the texts that follow.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Unsaved changes come first: neither the message of the last save nor its time may show
        // while the draft differs from what was saved.
        QCOMPARE(MetadataOptimizerView::saveStatusText(true, QStringLiteral("Draft saved and re-analyzed."), at), QStringLiteral("Unsaved changes"));
        // Nothing unsaved, no message and no time: there is no status at all.
        QVERIFY(!MetadataOptimizerView::saveStatusText(false, std::nullopt, std::nullopt));
        // The day of a sync in the user's zone: one instant is another day at either end of the world.
        const struct {
            // Kiritimati is 14 hours ahead of UTC and Pago Pago 11 behind. Noon UTC on 5 March is
            // 02:00 on the 6th in the first and 01:00 on the 5th in the second; 06:00 UTC is 20:00
            // on the 5th and 19:00 on the 4th. Each zone thus crosses midnight for one of the two
            // instants.
            const char *zone, *instant, *day;
        } captionDays[] = {{"UTC", "2025-03-05T12:00:00Z", "Mar 5, 2025"},
                           {"Pacific/Kiritimati", "2025-03-05T12:00:00Z", "Mar 6, 2025"},
                           {"Pacific/Pago_Pago", "2025-03-05T12:00:00Z", "Mar 5, 2025"},
                           {"UTC", "2025-03-05T06:00:00Z", "Mar 5, 2025"},
                           {"Pacific/Kiritimati", "2025-03-05T06:00:00Z", "Mar 5, 2025"},
                           {"Pacific/Pago_Pago", "2025-03-05T06:00:00Z", "Mar 4, 2025"}};
        for (const auto &c : captionDays) {
            // Must be alive while captionDate() runs, so it is made inside the loop, once for each
            // case.
            const testsupport::PinnedTimeZone pinned(c.zone);
            QCOMPARE(MetadataOptimizerView::captionDate(QString::fromLatin1(c.instant)), QString::fromLatin1(c.day));
        }
        // A time with fractions of a second gives no caption, the same as text that is no date.
        QVERIFY(!MetadataOptimizerView::captionDate(QStringLiteral("2025-03-05T12:00:00.250Z")));
        QVERIFY(!MetadataOptimizerView::captionDate(QStringLiteral("yesterday")));
        // Two things vary in the notice: without a known new title it speaks of "a newer listing",
        // and without a key it advises connecting one, as a resync is not possible yet.
        QCOMPARE(MetadataOptimizerView::staleNotice(StorePlatform::mac, std::nullopt, false),
                 QStringLiteral("The Mac App Store now shows a newer listing - this sync is outdated. Connect your Admin key in Settings to resync the subtitle and keywords."));
        QCOMPARE(MetadataOptimizerView::staleNotice(StorePlatform::ios, QStringLiteral("Snap Pro"), true),
                 QStringLiteral("The App Store now shows \"Snap Pro\" - this sync is outdated. Resync from App Store Connect to refresh the subtitle and keywords."));
        // Five keywords are unlocked but two are named, so the text ends in "+3 more", the count
        // less the names listed.
        SuggestionDetail d{QStringLiteral("photo"), 5, std::nullopt, std::nullopt, QStringList{"photo editor", "photo collage"}, std::nullopt};
        QCOMPARE(MetadataOptimizerView::suggestionHelp(d, false), QStringLiteral("Unlocks: photo editor, photo collage +3 more"));
        // With a count of 2 both are named and the ending goes.
        d.count = 2;
        QCOMPARE(MetadataOptimizerView::suggestionHelp(d, false), QStringLiteral("Unlocks: photo editor, photo collage"));
        // Without keywords to name, the help says where to put the word. The flag chooses between
        // the texts of a store with a description and the keyword field.
        d.keywords.reset();
        QCOMPARE(MetadataOptimizerView::suggestionHelp(d, true), QStringLiteral("Work \"photo\" into your title, short description or description."));
        QCOMPARE(MetadataOptimizerView::suggestionHelp(d, false), QStringLiteral("Add \"photo\" to the keyword field."));
    }

    void suggestedWordAddsToKeywordField()
    {
        Screen s;
        auto *chip = s.named<QAbstractButton>(QStringLiteral("Add maker"));
        QVERIFY(chip);
        // The trailing comma tests the joining: the chip must add "maker" without a second comma.
        s.model().setKeywords(QStringLiteral("photo,"));
        chip->click();
        QCOMPARE(s.model().keywords(), QStringLiteral("photo,maker"));
        // The click changes the model, and the editor has to follow it, or the next key press
        // would work on old text.
        QCOMPARE(s.named<QPlainTextEdit>(QStringLiteral("Keyword field"))->toPlainText(), QStringLiteral("photo,maker"));
        QM_VERIFY_LAYOUT(s.view);
    }

    // Enough tracked words to wrap the "Add these words" chips over several lines at the window's
    // width: the card gives every line of chips, and the wrapped subtitle, the height it needs.
    void manySuggestionsWrapInTheirCard()
    {
        Screen s(QStringLiteral("ios"), false, [](OptimizerEnv &env) {
            QStringList terms;
            // Sixteen terms of two words, all different, make 32 words. That is why at least 30
            // suggestions can be asked for below.
            for (const char *term : {"budget planner", "habit journal", "sleep sounds", "recipe organizer", "workout timer",
                                     "language flashcards", "expense splitter", "weather radar", "podcast player",
                                     "meditation guide", "calorie counter", "password vault", "grocery checklist",
                                     "travel itinerary", "piano lessons", "stargazing atlas"})
                terms << QString::fromLatin1(term);
            std::lock_guard guard(env.api().lock());
            standin::addTrackedKeywords(env.api(), env.appId, terms, QStringLiteral("us"));
        });
        // Lower than the first size but just as wide, so the chips wrap as before and the card has
        // to get its height in a shorter window.
        s.view->resize(1180, 760);
        QVERIFY(testsupport::waitForAnimations(s.view));
        auto *card = s.view->findChild<QWidget *>(QStringLiteral("suggestionsCard"));
        QVERIFY(card && card->isVisibleTo(s.view));
        // Checked in the model first, so a failure tells missing suggestions apart from chips that
        // were not drawn.
        QVERIFY(s.model().analysis()->suggestions.size() >= 30);
        // More than one line of chips: the last chip sits below the first.
        QList<QAbstractButton *> chips;
        for (auto *b : card->findChildren<QAbstractButton *>())
            if (b->accessibleName().startsWith(QStringLiteral("Add ")) && b->isVisibleTo(card))
                chips << b;
        QVERIFY(chips.size() >= 30);
        // Positions are mapped to the card, because y() alone is relative to each chip's own
        // parent.
        QVERIFY(chips.last()->mapTo(card, QPoint()).y() > chips.first()->mapTo(card, QPoint()).y());
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*card, QStringLiteral("optimizer-many-suggestions")));
    }

    // The coverage card's hairline shows all the way round, in both appearances: its table's
    // header and rows stay inside it (the header's fill covered the card's sides).
    void coverageTableStaysInsideItsCard()
    {
        Screen s;
        auto *coverage = s.view->findChild<CoverageCard *>();
        // Rows are required: an empty table could not cover the card's sides and would prove
        // nothing.
        QVERIFY(coverage && coverage->table()->isVisible() && coverage->table()->model()->rowCount() > 0);
        // The outline is drawn by the widget that holds the table, so that one is grabbed, not the
        // whole CoverageCard.
        QWidget *card = coverage->table()->parentWidget();
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            // Waits until the change of colours has ended; a picture taken midway would match
            // neither appearance.
            QVERIFY(testsupport::waitForAnimations(s.view));
            const QStringList gaps =
                testsupport::outlineGaps(card->grab().toImage(), QRectF(card->rect()), 12, Theme::hairline(), Theme::cardBackground());
            // Each gap found is listed in the failure, so it shows where the outline is broken.
            QVERIFY2(gaps.isEmpty(), qPrintable(gaps.join(QLatin1Char(' '))));
            QM_VERIFY_LAYOUT(s.view);
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void screenshots()
    {
        const QString dir = testsupport::artifactsDir(QStringLiteral("optimizer"));
        for (const QString &platform : {QStringLiteral("ios"), QStringLiteral("android")}) {
            // The Admin key is saved for iOS alone, so that picture shows the live listing's panel
            // with a key.
            Screen s(platform, platform == QLatin1String("ios"));
            // An edit without a save, so the pictures show the screen with unsaved changes.
            s.model().setTitle(s.model().title() + QStringLiteral(" Photo Editor"));
            // Moves the test's clock past the pause that typing leaves before a new analysis, so
            // the test need not wait for it in real time.
            s.env.clock.advance(MetadataOptimizerViewModel::analysisDelayMs);
            QTRY_VERIFY_WITH_TIMEOUT(!s.model().isAnalyzing(), 10000);
            for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
                Theme::shared().setAppearance(appearance);
                QVERIFY(testsupport::waitForAnimations(s.view));
                const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
                QM_VERIFY_LAYOUT(s.view);
                QVERIFY(s.view->grab().save(dir + QStringLiteral("/optimizer-") + platform + suffix));
            }
            // Inside the loop, so the next platform's screen is again built and first checked in
            // light.
            Theme::shared().setAppearance(Theme::Appearance::light);
        }
    }
};

// Widgets need a QApplication, which this macro makes before it runs the slots.
QTEST_MAIN(TestOptimizerScreen)
#include "tst_screen.moc"
