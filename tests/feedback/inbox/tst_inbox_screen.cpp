// The feedback inbox screen, offscreen: its whole-screen states, the list with its rows, filters,
// empty list and notice, the open conversation with its actions, messages, attachments and
// composer and its times on the list's clock, the attachment files, with screenshots in light and
// dark.
#include "FeedbackFixtures.h"
#include "FeedbackTestKit.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/SyncManager.h"
#include "feedback/inbox/FeedbackAttachmentFiles.h"
#include "feedback/inbox/FeedbackComposer.h"
#include "feedback/inbox/FeedbackImageLoader.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "feedback/inbox/FeedbackText.h"
#include "feedback/inbox/FeedbackThreadView.h"
#include "platform/Clock.h"
#include "support/AppearanceShots.h"
#include "support/FakePollClock.h"
#include "support/LayoutCheck.h"
#include "support/ShownToolTips.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/TextFields.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>

#include <QCoro/QCoroTimer>

#include <tuple>

Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
// Answers after a pause (free functions: coroutines never capture).
QCoro::Task<std::optional<QByteArray>> slowAnswer(std::optional<QByteArray> bytes, int ms = 30)
{
    // With 0 the coroutine runs straight to its co_return, so the task is already finished when
    // the caller receives it. With a pause the download stays in flight for a while, which the
    // tests for shared downloads and for the row's progress mark depend on.
    if (ms > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    // The bytes were taken by value and live in the coroutine's frame, so they are still there
    // after the pause; a reference to a caller's temporary would not be.
    co_return bytes;
}
// Stands for a save dialog that the user dismissed: no path was chosen, so the test learns which
// name was proposed without a file being saved.
QCoro::Task<std::optional<QString>> cancelled()
{
    co_return std::nullopt;
}

// The view is built from the model and the router, so both must stand above it: members are
// initialised in this order and destroyed in reverse, which takes the view down while the other
// two still exist.
struct Screen {
    FeedbackEnv env;
    AppRouter router;
    FeedbackInboxView view{*env.model, router};
    // Passing false for load leaves the view unshown. Showing it is what starts the first load, so
    // a test can first take the server's lock or stop the server and then watch the loading or
    // offline state from its beginning.
    explicit Screen(int conversations = 90, const QString &mode = QStringLiteral("conversation"), bool load = true)
        : env(conversations, mode)
    {
        view.resize(1180, 760);
        if (load) {
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            // Two answers are awaited here, the list and the inboxes, because tests go on to read
            // the rows as well as the app menu.
            env.waitUntil([this] { return env.model->listLoaded() && !env.model->isLoadingList() && env.model->inboxes(); });
        }
    }
    // The destructor's body runs before the members are destroyed, so polling ends while the
    // model, the view and the server are still whole.
    ~Screen() { env.model->stopPolling(); }
    // The row counts within the threads loaded so far and must exist, as at() accepts no index
    // outside the list. Posted events are delivered afterwards so that work the opening has queued
    // is done before the caller looks.
    void openRow(int row)
    {
        const qint64 id = env.model->threads().at(row).id;
        env.open(id);
        testsupport::deliverPostedEvents();
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name, which then runs once for each row.
class TestInboxScreen : public QObject {
    Q_OBJECT
private slots:
    // Default-constructed QSettings and the standard paths are derived from these names, so names
    // of the test's own keep its stored state apart from that of other programs.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_inbox_screen"));
    }

    // One screen goes through the whole path: list, paging, opening, images, viewer, reload and
    // reply. The steps build on each other, since the typed text must survive the reload before it
    // is sent, so moving one changes what the later ones check.
    void listAndConversation()
    {
        Screen s;
        QCOMPARE(s.view.state(), FeedbackInboxView::State::split);
        QCOMPARE(s.view.listPane()->width(), 360);
        QCOMPARE(s.view.listPane()->listModel()->rowCount(), 50);
        QCOMPARE(s.view.detailState(), FeedbackInboxView::DetailState::placeholder);
        QM_VERIFY_LAYOUT(&s.view);
        QVERIFY(testsupport::saveInBothAppearances(s.view, QStringLiteral("feedback-list")));

        // Rows: the unread one says so to assistive technology.
        auto *model = s.view.listPane()->listModel();
        // A read row must give an empty description. A missing value passes too, because an
        // invalid QVariant turns into an empty string.
        for (int i = 0; i < model->rowCount(); ++i)
            QCOMPARE(model->index(i).data(Qt::AccessibleDescriptionRole).toString(),
                     model->rowAt(i).unread ? QStringLiteral("Unread") : QString());

        // Paging: scrolling to the end asks for the next page and appends it.
        s.view.listPane()->listView()->scrollToBottom();
        // Of the 90 conversations made, the starting filter shows the open ones: 50 arrive on the
        // first page and scrolling adds 10, which makes 60.
        QVERIFY(s.env.waitUntil([&] { return s.env.model->threads().size() == 60 && !s.env.model->isLoadingMore(); }));
        QCOMPARE(model->rowCount(), 60);

        // A conversation with an image and a log file.
        const qint64 id = s.env.threadWhere(QStringLiteral("status = 'open' AND id IN (SELECT thread_id FROM fb_messages m JOIN fb_attachments a "
                                                           "ON a.message_id = m.id WHERE a.mime = 'image/png')"));
        s.env.open(id);
        QVERIFY(s.env.waitUntil([&] { return s.view.threadView() != nullptr; }));
        QCOMPARE(s.view.detailState(), FeedbackInboxView::DetailState::thread);
        auto *thread = s.view.threadView();
        QVERIFY(!thread->attachmentGrids().isEmpty());
        // One thumbnail without its picture makes the answer false, so the layout check and the
        // screenshots below see loaded images. With no thumbnails at all the wait ends at once.
        QVERIFY(s.env.waitUntil([&] {
            for (auto *g : thread->attachmentGrids())
                for (auto *t : g->thumbnails())
                    if (!t->hasImage())
                        return false;
            return true;
        }));
        // The view is 1180 wide and the list takes 360, which leaves about 820 for the
        // conversation. That is above the 720 from which the wide layout holds, as
        // conversationLayoutsAndActions checks, so the side panel is in place.
        QVERIFY(thread->isWide());
        QVERIFY(thread->sidePanel()->isVisible());
        QM_VERIFY_LAYOUT(&s.view);
        QVERIFY(testsupport::saveInBothAppearances(s.view, QStringLiteral("feedback-conversation")));

        // The clock renews the time texts in place: an open viewer stays open.
        FeedbackAttachmentGrid *grid = thread->attachmentGrids().front();
        // A grid can consist of file rows alone, and front() on an empty list is not allowed, so
        // the viewer is tried only when there is a picture to click.
        if (!grid->thumbnails().isEmpty()) {
            grid->thumbnails().front()->click();
            QVERIFY(grid->viewer());
            QM_VERIFY_LAYOUT(grid->viewer());
            QTRY_VERIFY(grid->viewer()->hasImage());
            QVERIFY(testsupport::saveInBothAppearances(*grid->viewer(), QStringLiteral("feedback-image-viewer")));
            // Three days are enough to change the age texts, so the renewal really has something
            // to rewrite. The viewer still being there and the grid being the same object show
            // that the texts were changed without rebuilding the messages around them.
            thread->setNow(platform::now().addDays(3));
            QVERIFY(grid->viewer());
            QCOMPARE(thread->attachmentGrids().front(), grid);
            grid->viewer()->close();
        }

        // A poll's newer copy keeps the composer and what is typed.
        FeedbackComposer *composer = thread->composer();
        QTest::keyClicks(composer->editor(), QStringLiteral("Thanks, looking into it"));
        // The draft is already in the model's store while the user types, filed under the
        // conversation's id. No send or loss of focus is needed for it.
        QCOMPARE(s.env.model->drafts().draft(id).message, QStringLiteral("Thanks, looking into it"));
        testsupport::run(s.env.model->loadDetail(id, true));
        // The same objects are expected, not merely equal contents: a rebuilt editor would lose
        // the cursor, the focus and the undo history even if the draft's text were put back into
        // it.
        QCOMPARE(s.view.threadView(), thread);
        QCOMPARE(thread->composer(), composer);
        QCOMPARE(composer->editor()->toPlainText(), QStringLiteral("Thanks, looking into it"));

        // Ctrl+Return sends; the reply lands and the draft empties.
        const int before = s.env.model->detail()->messages.size();
        QTest::keyClick(composer->editor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(s.env.waitUntil([&] { return s.env.model->detail()->messages.size() == before + 1; }));
        QVERIFY(s.env.waitUntil([&] { return composer->editor()->toPlainText().isEmpty(); }));
        // The whole store is expected to be empty, so a sent draft's entry is removed and not kept
        // as a blank one.
        QVERIFY(s.env.model->drafts().byThread().isEmpty());
    }

    // One clock for the screen: the open conversation's times (its messages and the user's other
    // conversations) are measured against the list's instant, when the conversation opens and
    // each time the list's clock renews it, so a message is as old in its row as beside it.
    void theConversationReadsTheListsClock()
    {
        Screen s;
        // A sender with more than one conversation in an inbox is needed, so that the side panel
        // has other conversations whose ages can be compared too.
        const qint64 id = s.env.threadWhere(QStringLiteral("sender IN (SELECT sender FROM fb_threads GROUP BY inbox_id, sender HAVING COUNT(*) > 1)"));
        QVERIFY(id > 0);
        // The list measured its rows a while ago; the desktop's clock has moved on since.
        QDateTime clock = s.view.listPane()->now().addSecs(2 * 86400 + 59);
        // The clock now runs 2 * 86400 + 59 = 172859 seconds ahead of the list's instant, two days
        // and nearly a minute. A conversation that read this clock instead of the list's would
        // show ages about two days too old.
        platform::setNowForTesting([&clock] { return clock; });
        // The replaced clock refers to a local variable, so it must be gone before that variable
        // is. The guard is declared after it and therefore runs first, on every way out of the
        // function, a failed check included.
        const auto restore = qScopeGuard([] { platform::setNowForTesting({}); });
        s.env.open(id);
        QVERIFY(s.env.waitUntil([&] { return s.view.threadView() != nullptr; }));
        QVERIFY(!s.view.threadView()->sidePanel()->findChildren<QLabel *>().isEmpty());
        // Labels carry their raw time as a dynamic property. The lambda formats that time again
        // with the given instant and compares the result with the text on show; it returns a list
        // of differences, so one failure message can name several labels.
        const auto wrongTimes = [&s](const QDateTime &now) {
            QStringList wrong;
            int judged = 0;
            for (QLabel *label : s.view.threadView()->findChildren<QLabel *>()) {
                QString expected;
                if (const QVariant age = label->property("qmAge"); age.isValid()) {
                    // This kind of label joins a status and an age, such as a word, a middle dot
                    // and the age. When the age formats to nothing, the dot goes with it and the
                    // status stands alone.
                    const QString ago = feedbackShortTimeText(age.toString(), now);
                    expected = label->property("qmStatus").toString() + (ago.isEmpty() ? QString() : QStringLiteral(" \u00b7 ") + ago);
                } else if (const QVariant stamp = label->property("qmTimestamp"); stamp.isValid()) {
                    // The same stored time can be written in a relative or a short form, and the
                    // label's own property says which. Using the wrong formatter here would report
                    // a difference although the clock is right.
                    expected = label->property("qmRelative").toBool() ? feedbackRelativeTimeText(stamp.toString(), now)
                                                                      : feedbackShortTimeText(stamp.toString(), now);
                } else {
                    continue;
                }
                ++judged;
                if (label->text() != expected)
                    wrong << QStringLiteral("\"%1\" where the list's clock reads \"%2\"").arg(label->text(), expected);
            }
            // Too few judged labels count as an error. Otherwise a label that lost its property
            // would be skipped by the loop, and the test could pass without having compared
            // anything.
            if (judged < 2)
                wrong << QStringLiteral("only %1 time texts").arg(judged);
            return wrong;
        };
        QStringList wrong = wrongTimes(s.view.listPane()->now());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // The list's clock renews: the conversation follows it.
        QSignalSpy renewed(s.view.listPane(), &FeedbackListPane::nowRenewed);
        // An interval of 0 makes the timer fire as soon as the event loop runs, so the test need
        // not wait out the real period. The normal interval is put back right after the signal, or
        // the timer would go on firing on each pass of the loop.
        s.view.listPane()->clockTimer()->start(0);
        QVERIFY(renewed.wait());
        s.view.listPane()->clockTimer()->start(FeedbackListPane::clockMs);
        QCOMPARE(s.view.listPane()->now(), clock);
        wrong = wrongTimes(clock);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // Each state gets a Screen of its own, with its own server and model, so a deleted inbox or a
    // stopped server in one block has no effect on the next.
    void wholeScreenStates()
    {
        // No inbox at all.
        {
            // Asking for no conversations still leaves an inbox in the database, which would give
            // an empty list and not the screen for having no inbox. That is why the inbox rows are
            // deleted as well.
            Screen s(0);
            {
                std::lock_guard guard(s.env.api().lock());
                s.env.api().db().exec(QStringLiteral("DELETE FROM fb_inboxes"));
            }
            testsupport::run(s.env.model->refreshInboxes());
            QCOMPARE(s.view.state(), FeedbackInboxView::State::noInboxes);
            QM_VERIFY_LAYOUT(&s.view);
            QVERIFY(testsupport::saveInBothAppearances(s.view, QStringLiteral("feedback-no-inbox")));
            s.view.noInboxesView()->setupButton()->click();
            QCOMPARE(s.router.currentRoute()->kind(), Route::Kind::feedbackSetup);
        }
        // Loading: the first answer is held at the stand-in while the page is checked.
        {
            Screen s(10, QStringLiteral("conversation"), false);
            std::unique_lock held(s.env.api().lock());
            s.view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&s.view));
            QCOMPARE(s.view.state(), FeedbackInboxView::State::loading);
            QM_VERIFY_LAYOUT(&s.view);
            // The lock has to go before the wait below, since the split state depends on the
            // answer it is holding back.
            held.unlock();
            QVERIFY(s.env.waitUntil([&] { return s.view.state() == FeedbackInboxView::State::split; }));
        }
        // Offline before anything is known: the message, "Try again" keeps it while offline.
        {
            Screen s(10, QStringLiteral("conversation"), false);
            // The server stops before the view is shown, so the very first request fails and the
            // view has no earlier rows to fall back on.
            s.env.server.stop();
            s.view.show();
            // The load starts with the view; its failure arrives through the event loop.
            QCOMPARE(s.view.state(), FeedbackInboxView::State::loading);
            QVERIFY(QTest::qWaitForWindowExposed(&s.view));
            QVERIFY(s.env.waitUntil([&] { return s.view.state() == FeedbackInboxView::State::message; }));
            QCOMPARE(s.view.messageLabel()->text(), QStringLiteral("You\u2019re offline. Feedback loads when you\u2019re back online."));
            QM_VERIFY_LAYOUT(&s.view);
            s.view.tryAgainButton()->click();
            // No event loop pass lies between the click and this check, so the message is expected
            // to stay and not to give way to the loading state for a moment.
            QCOMPARE(s.view.state(), FeedbackInboxView::State::message);
        }
    }

    void emptyListFollowsTheFilters_data()
    {
        QTest::addColumn<FeedbackFilters>("filters");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("body");
        QTest::addColumn<QStringList>("links");
        FeedbackFilters f;
        // Spaces alone do not count as a search. The list is therefore not called narrowed, and
        // the title, the body and the links are those of the plain open list.
        f.query = QStringLiteral("   ");
        QTest::newRow("blank search, open") << f << "No open conversations" << true << QStringList{"Setup and code snippets", "Show all"};
        f = {};
        // A category is a narrowing filter, so the list offers to clear it, and it drops the setup
        // text, which would not explain why nothing is shown.
        f.category = QStringLiteral("nothing-like-this");
        QTest::newRow("narrowed") << f << "No conversations match these filters" << false << QStringList{"Clear filters"};
        f = {};
        f.status = FeedbackStatusFilter::resolved;
        QTest::newRow("resolved") << f << "No resolved conversations" << false << QStringList{};
        // The object still holds the row before it with nothing else set, so changing the status
        // is enough; the earlier rows had to be reset because they set other fields.
        f.status = FeedbackStatusFilter::all;
        QTest::newRow("all") << f << "No conversations yet" << true << QStringList{"Setup and code snippets"};
    }
    void emptyListFollowsTheFilters()
    {
        QFETCH(FeedbackFilters, filters);
        QFETCH(QString, title);
        QFETCH(bool, body);
        QFETCH(QStringList, links);
        Screen s(0);
        s.env.model->setFilters(filters);
        // A reload started by setFilters is marked as loading before the call returns, as
        // reloadsDimAndNewActivity checks, so this wait does not end before the reload has begun.
        QVERIFY(s.env.waitUntil([&] { return !s.env.model->isLoadingList(); }));
        FeedbackEmptyList *empty = s.view.listPane()->emptyList();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->title()->text(), title);
        QCOMPARE(empty->body()->isVisible(), body);
        QStringList shown;
        for (auto *b : empty->links())
            shown << b->text();
        // The order of the links is compared as well as their texts, and a row that expects none
        // fails if any link is left over from another state.
        QCOMPARE(shown, links);
        QM_VERIFY_LAYOUT(&s.view);
        if (QByteArray(QTest::currentDataTag()) == "blank search, open")
            QVERIFY(testsupport::saveInBothAppearances(s.view, QStringLiteral("feedback-empty-list")));
        // One row of the table expects this link. The check for an empty list comes first because
        // the resolved row has no links and front() needs one. The click must bring back the
        // default filters as a whole, not just the category.
        if (!links.isEmpty() && links.front() == QLatin1String("Clear filters")) {
            empty->links().front()->click();
            QCOMPARE(s.env.model->filters(), FeedbackFilters{});
        }
    }

    // The switch, the clear button and the app menu each write one field into the model's filters.
    // The checks after each click confirm that what the other controls had set is still there.
    void filterBarChangesOneFieldAtATime()
    {
        Screen s;
        FeedbackFilterBar *bar = s.view.listPane()->filterBar();
        QCOMPARE(bar->appFace()->text(), QStringLiteral("All apps"));
        FeedbackFilters f = s.env.model->filters();
        f.category = QStringLiteral("bug");
        f.query = QStringLiteral("timer");
        s.env.model->setFilters(f);
        QVERIFY(s.env.waitUntil([&] { return !s.env.model->isLoadingList(); }));
        QCOMPARE(bar->categoryPicker()->face()->text(), QStringLiteral("Bug"));
        QVERIFY(bar->clearButton()->isVisible());
        bar->statusSwitch()->pills().at(1)->click();
        // Moving to another status keeps the category and the search text. A control that built
        // new filters from its own value alone would fail in the two lines below.
        QCOMPARE(s.env.model->filters().status, FeedbackStatusFilter::resolved);
        QCOMPARE(s.env.model->filters().category, QStringLiteral("bug"));
        QCOMPARE(s.env.model->filters().query, QStringLiteral("timer"));
        bar->clearButton()->click();
        QCOMPARE(s.env.model->filters().query, QString());
        // An inbox id the list doesn't hold reads "All apps"; the app menu lists the inboxes.
        f = s.env.model->filters();
        f.inbox = 999;
        s.env.model->setFilters(f);
        QCOMPARE(bar->appFace()->text(), QStringLiteral("All apps"));
        bar->toggleAppMenu();
        QVERIFY(bar->appMenu());
        QM_VERIFY_LAYOUT(bar->appMenu());
        const auto rows = bar->appMenu()->findChildren<FeedbackMenuRow *>();
        QCOMPARE(rows.size(), 2);
        QVERIFY(!rows[0]->isChecked() && !rows[1]->isChecked());
        rows[1]->click();
        QCOMPARE(s.env.model->filters().inbox, s.env.inboxId);
        // The menu goes away through the event loop, so the control's new text is read after it
        // has closed.
        QVERIFY(s.env.waitUntil([&] { return !bar->appMenu(); }));
        QCOMPARE(bar->appFace()->text(), QStringLiteral("Focus Timer"));
    }

    void reloadsDimAndNewActivity()
    {
        Screen s;
        FeedbackListPane *pane = s.view.listPane();
        QCOMPARE(pane->listOpacity(), 1.0);
        FeedbackFilters f = s.env.model->filters();
        f.needsReply = true;
        s.env.model->setFilters(f);
        // This is checked without waiting: the loading mark and the dimming must be in place as
        // soon as the filter is set, before the server has answered.
        QVERIFY(s.env.model->isLoadingList());
        QCOMPARE(pane->listOpacity(), 0.6);  // the old rows stay, dimmed
        QVERIFY(pane->listView()->isVisible());
        QVERIFY(s.env.waitUntil([&] { return !s.env.model->isLoadingList(); }));
        QCOMPARE(pane->listOpacity(), 1.0);
        // The poll's marker shows the pill; a click reloads the first page and the pill goes.
        QVERIFY(!pane->newActivityPill()->isVisible());
        f.needsReply = false;
        s.env.model->setFilters(f);
        QVERIFY(s.env.waitUntil([&] { return !s.env.model->isLoadingList(); }));
        // A second page is loaded on purpose. With more than 50 rows in the model, the count of 50
        // at the end shows that clicking the pill went back to the first page and let the later
        // rows go.
        s.env.model->loadMore();
        QVERIFY(s.env.waitUntil([&] { return s.env.model->threads().size() > 50 && !s.env.model->isLoadingMore(); }));
        {
            std::lock_guard guard(s.env.api().lock());
            // The open conversation with the oldest last message gets the server's current time,
            // which makes it newer than what the list has loaded. It changes an existing row, so
            // new activity is noticed without a new conversation.
            s.env.api().db().exec(QStringLiteral("UPDATE fb_threads SET last_message_at = ? WHERE id = (SELECT id FROM fb_threads WHERE status = 'open' ORDER BY last_message_at LIMIT 1)"),
                                  {s.env.api().now().toString(Qt::ISODate)});
        }
        testsupport::run(s.env.model->pollList());
        QVERIFY(s.env.model->hasNewer());
        QVERIFY(pane->newActivityPill()->isVisible());
        QM_VERIFY_LAYOUT(&s.view);
        pane->newActivityPill()->click();
        QVERIFY(s.env.waitUntil([&] { return !s.env.model->hasNewer(); }));
        QVERIFY(!pane->newActivityPill()->isVisible());
        QCOMPARE(s.env.model->threads().size(), 50);
    }

    void rowTexts()
    {
        // The texts come from static functions that take a plain row, so their rules can be tried
        // here without a list, a model or a server.
        FeedbackThreadRow row;
        row.endUser.label = QStringLiteral("Guest 7");
        row.platform = QStringLiteral("ios");
        row.appVersion = QStringLiteral("2.3");
        row.category = QStringLiteral("bug");
        QCOMPARE(FeedbackThreadRowDelegate::metaText(row), QStringLiteral("Guest 7 \u00b7 iOS 2.3 \u00b7 Bug"));
        // A platform the table of names does not know is shown as it was sent, and without a
        // version nothing follows it. Category keys are compared with their case, so "Bug" is not
        // "bug" and falls back to the general "Feedback".
        row.platform = QStringLiteral("tvos");
        row.appVersion = QString();
        row.category = QStringLiteral("Bug");
        QCOMPARE(FeedbackThreadRowDelegate::metaText(row), QStringLiteral("Guest 7 \u00b7 tvos \u00b7 Feedback"));
        // A part without a value takes its separator with it, so a row with no sender and no
        // platform reads as the category alone, without leading dots.
        row.endUser.label.clear();
        row.platform.reset();
        QCOMPARE(FeedbackThreadRowDelegate::metaText(row), QStringLiteral("Feedback"));
        row.status = QStringLiteral("resolved");
        row.needsReply = true;
        // A resolved conversation is tagged as resolved even when it is also marked as needing a
        // reply.
        QCOMPARE(FeedbackThreadRowDelegate::tag(row)->first, QStringLiteral("Resolved"));
        row.status = QStringLiteral("Resolved");
        // The status is compared with its case too: "Resolved" is not the known value, so the mark
        // for a needed reply decides the tag.
        QCOMPARE(FeedbackThreadRowDelegate::tag(row)->first, QStringLiteral("Needs reply"));
        QVERIFY(FeedbackThreadRowDelegate::tag(row)->second);
    }

    void noticeStaysItsOwnFourSeconds()
    {
        Screen s(5);
        auto *pane = s.view.listPane();
        s.env.model->setNotice(QStringLiteral("Marked as spam."));
        QVERIFY(pane->toast()->isVisible());
        // It fades in.
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(pane->toast()->graphicsEffect());
        QVERIFY(fade);
        // Read straight after the notice is set, before the fade has had time to finish, so a
        // toast that simply appeared at full strength would fail here.
        QVERIFY(fade->opacity() < 1.0);
        QTRY_COMPARE(fade->opacity(), 1.0);
        QM_VERIFY_LAYOUT(&s.view);
        // Each notice stays four seconds on the timer clock, counted from its own showing: the
        // first one's time running out leaves the second in place.
        FakeTimerClock timers;
        s.env.model->setNotice(QStringLiteral("Conversation deleted."));
        // The first notice would end at 4000 on the fake clock. The second is set at 3000 and
        // should end at 7000. Advancing by 3999 reaches 6999, past the first one's end, and the
        // last 1 reaches 7000, where the notice goes.
        timers.clock.advance(3000);
        s.env.model->setNotice(QStringLiteral("Conversation restored."));
        timers.clock.advance(3999);
        QCOMPARE(s.env.model->notice(), std::optional<QString>(QStringLiteral("Conversation restored.")));
        QVERIFY(pane->toast()->isVisible());
        timers.clock.advance(1);
        // The model drops the notice at once while the toast is still on screen, so the widget has
        // to keep showing its text until the fade is over.
        QVERIFY(!s.env.model->notice());
        // It fades out, then goes.
        QVERIFY(pane->toast()->isVisible());
        QTRY_VERIFY(fade->opacity() < 1.0);
        QTRY_VERIFY(!pane->toast()->isVisible());
        QCOMPARE(fade->opacity(), 0.0);
    }

    void conversationLayoutsAndActions()
    {
        Screen s;
        // A resolved conversation with an address brings out both choices being checked: "Reopen"
        // takes the place of "Resolve", and the email action is offered.
        const qint64 resolved = s.env.threadWhere(QStringLiteral("status = 'resolved' AND email IS NOT NULL"));
        s.env.open(resolved);
        QVERIFY(s.env.waitUntil([&] { return s.view.threadView() != nullptr; }));
        FeedbackThreadView *t = s.view.threadView();
        QStringList titles;
        for (auto *b : t->actionButtons())
            titles << *b->title();
        QVERIFY(titles.contains(QStringLiteral("Reopen")));
        QVERIFY(!titles.contains(QStringLiteral("Resolve")));
        QVERIFY(titles.contains(QStringLiteral("Reply by email")));
        // 720 wide is wide; 719 narrow with the Details button; 639 high is compact.
        {
            // A view of its own can be given an exact size. Inside the inbox its width would
            // depend on the window and the list beside it.
            FeedbackThreadView lone(*s.env.model->detail(), *s.env.model, s.router);
            lone.resize(720, 700);
            lone.show();
            QVERIFY(QTest::qWaitForWindowExposed(&lone));
            QVERIFY(lone.isWide() && !lone.detailsButton()->isVisibleTo(&lone));
            lone.resize(719, 639);
            QTRY_VERIFY(!lone.isWide() && lone.detailsButton()->isVisibleTo(&lone));
            testsupport::deliverPostedEvents();
            QVERIFY(lone.isCompact());
            QCOMPARE(lone.composer()->editor()->height(), 44);
            QM_VERIFY_LAYOUT(&lone);
            // The width stays at 719, so height alone decides here: 640 is already tall enough for
            // the normal layout, while 639 was not.
            lone.resize(719, 640);
            QTRY_VERIFY(!lone.isCompact());
        }
        // Both questions default to Cancel and draw their action as destructive: Return or Enter
        // as a question opens (the keyboard's first answer) removes nothing.
        for (auto [which, action, key] : {std::tuple{FeedbackThreadView::Confirmation::spam, "Mark as spam", Qt::Key_Return},
                                          std::tuple{FeedbackThreadView::Confirmation::delete_, "Delete", Qt::Key_Enter}}) {
            t->confirm(which);
            // The sheet may be deleted once it has been answered, and a QPointer turns null then,
            // where a plain pointer would dangle.
            QPointer<ConfirmSheet> question = t->confirmation();
            QVERIFY(question && QTest::qWaitForWindowExposed(question));
            QCOMPARE(question->focusWidget(), question->cancelButton());
            QCOMPARE(question->button(QString::fromLatin1(action))->variant(), AppButtonVariant::destructive);
            // The key goes to whichever widget has the focus, as a real key press would, so the
            // default answer is tried and not a button picked by the test.
            QTest::keyClick(question->focusWidget(), key);
            QVERIFY(!question->isVisible());
            QVERIFY(s.env.model->busy().isEmpty());
            // The view lets go of the sheet through the event loop. Waiting for that keeps the
            // next question from being opened while this one still counts as open.
            QTRY_VERIFY(!t->confirmation());
            QCOMPARE(s.env.model->selectedID(), std::optional<qint64>(resolved));
        }
        // Delete through the confirmation.
        t->confirm(FeedbackThreadView::Confirmation::delete_);
        QVERIFY(t->confirmation());
        QM_VERIFY_LAYOUT(t->confirmation());
        t->confirmation()->button(QStringLiteral("Delete"))->click();
        // Deleting clears the selection once the server has agreed. The notice and the empty
        // detail side follow from that, which is why they are read after this wait.
        QVERIFY(s.env.waitUntil([&] { return !s.env.model->selectedID(); }));
        QCOMPARE(s.env.model->notice(), QStringLiteral("Conversation deleted."));
        QCOMPARE(s.view.detailState(), FeedbackInboxView::DetailState::placeholder);
    }

    void feedbackOnlyConversation()
    {
        // In this mode conversations take feedback but no replies: the composer is absent, a
        // notice is shown, and the action that would ask the user for a review is not offered.
        Screen s(12, QStringLiteral("collect"));
        s.openRow(0);
        QVERIFY(s.env.waitUntil([&] { return s.view.threadView() != nullptr; }));
        FeedbackThreadView *t = s.view.threadView();
        QVERIFY(!t->composer());
        QVERIFY(t->collectNotice()->isVisible());
        for (auto *b : t->actionButtons())
            QVERIFY(*b->title() != QLatin1String("Resolve & ask for a review"));
        QM_VERIFY_LAYOUT(&s.view);
    }

    // "Reply" and "Reply & resolve" send the same draft: one rule enables both (a draft of more
    // than white space, no action running), and disabled they are drawn alike, faded.
    void replyPairFollowsOneRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("empty draft") << "" << false;
        QTest::newRow("spaces and line breaks") << "  \n \n" << false;
        QTest::newRow("a reply") << "Thanks, fixed in 2.1" << true;
    }
    void replyPairFollowsOneRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sendable);
        ShownComposer shown;
        QVERIFY(shown.exposed);
        FeedbackEnv &env = shown.env;
        FeedbackComposer &composer = *shown.composer;
        composer.editor()->setFocus();
        // The draft is typed key by key. Line breaks go in as the plain Return key, which also
        // confirms that Return by itself starts a new line and does not send.
        for (const QChar c : typed) {
            if (c == u'\n')
                QTest::keyClick(composer.editor(), Qt::Key_Return);
            else
                QTest::keyClicks(composer.editor(), QString(c));
        }
        QCOMPARE(composer.editor()->toPlainText(), typed);
        for (AppButton *button : {composer.replyButton(), composer.resolveButton()}) {
            QCOMPARE(button->isEnabled(), sendable);
            // Three sources must agree for each button: whether it can be used, how strongly it is
            // drawn, and what a screen reader is told. One of them alone could drift from the
            // others.
            QCOMPARE(button->currentColors().opacity, sendable ? 1.0 : 0.5);
            QCOMPARE(QAccessible::queryAccessibleInterface(button)->state().disabled, !sendable);
        }
        // Ctrl+Enter, the third way to send, obeys the same rule.
        QTest::keyClick(composer.editor(), Qt::Key_Return, Qt::ControlModifier);
        // An action is marked as running before the key press returns, so this needs no wait: a
        // sendable draft has one now, and a refused draft has none.
        QCOMPARE(env.model->busyAction(composer.threadID()).has_value(), sendable);
        // A send still under way is allowed to finish, so that the server and the composer are not
        // torn down beneath it at the end of the row.
        QVERIFY(env.waitUntil([&] { return !env.model->busyAction(composer.threadID()); }));
        const QString name = QStringLiteral("feedback-composer-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        // A sent draft is emptied, so the composer would no longer show the state that was
        // checked. The two refused drafts still do, and they give the pictures of the faded
        // buttons.
        if (!sendable)
            QVERIFY(testsupport::saveInBothAppearances(composer, name));
    }

    void composerRules()
    {
        ShownComposer shown;
        QVERIFY(shown.exposed);
        FeedbackEnv &env = shown.env;
        FeedbackComposer &composer = *shown.composer;
        QVERIFY(!composer.replyButton()->isEnabled());
        QCOMPARE(composer.replyButton()->toolTip(), QStringLiteral("Ctrl+Enter"));
        composer.editor()->setPlainText(QStringLiteral("  \n "));
        QVERIFY(!composer.replyButton()->isEnabled());
        QVERIFY(!env.model->drafts().byThread().isEmpty());  // kept, it is not empty
        composer.editor()->setPlainText(QString(12000, u'x'));
        // Of 12000 characters 10000 stay, and the editor and the stored draft must agree, since a
        // longer stored text would come back when the conversation is opened again.
        QCOMPARE(composer.editor()->toPlainText().size(), 10000);
        QCOMPARE(env.model->drafts().draft(composer.threadID()).message.size(), 10000);
        // The limit counts characters as the user sees them, and the cut never splits one.
        const QString face = QStringLiteral("\U0001F600");                                    // two UTF-16 units
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // eight units, one character
        for (const QString &character : {face, family, QStringLiteral("e\u0301")}) {
            // The leading "a" shifts what follows by one unit. A cut at 10000 UTF-16 units would
            // keep "a" and 4999 faces, 9999 units, and then half of the next face. Counted as
            // characters, "a" and 9999 whole faces remain.
            composer.editor()->setPlainText(QStringLiteral("a") + character.repeated(10000));
            const QString kept = QStringLiteral("a") + character.repeated(9999);
            QCOMPARE(composer.editor()->toPlainText(), kept);
            QCOMPARE(env.model->drafts().draft(composer.threadID()).message, kept);
            composer.editor()->setPlainText(character.repeated(10000));
            QCOMPARE(composer.editor()->toPlainText(), character.repeated(10000));  // exactly at the limit: kept
        }
        // A pasted picture becomes an attachment named pasted-image-1.png.
        QImage shot(40, 30, QImage::Format_RGB32);
        shot.fill(Qt::red);
        auto *mime = new QMimeData;
        mime->setImageData(shot);
        // The clipboard takes ownership of the data object, so it is made with new and not deleted
        // here.
        QGuiApplication::clipboard()->setMimeData(mime);
        composer.editor()->paste();
        QVERIFY(env.waitUntil([&] { return composer.chips().size() == 1; }));
        QCOMPARE(env.model->drafts().draft(composer.threadID()).files.front().name, QStringLiteral("pasted-image-1.png"));
        QM_VERIFY_LAYOUT(&composer);
        // Clicking an attachment's chip takes the attachment off the draft, and the chip goes at
        // once, with no wait.
        composer.chips().front()->click();
        QVERIFY(composer.chips().isEmpty());
        // Plain text pastes as text.
        composer.editor()->clear();
        auto *text = new QMimeData;
        // The clipboard offers the same word in two forms. The editor must take the plain one,
        // because a reply is sent as text and formatting in the editor would be lost or
        // misleading.
        text->setHtml(QStringLiteral("<b>bold</b>"));
        text->setText(QStringLiteral("bold"));
        QGuiApplication::clipboard()->setMimeData(text);
        composer.editor()->paste();
        QCOMPARE(composer.editor()->toPlainText(), QStringLiteral("bold"));
    }

    void openingAttachmentFiles()
    {
        QTemporaryDir dir;
        // The folder's name is chosen but the folder is not created, so the permissions checked
        // further down are those the attachment code itself gives it.
        const QString folder = dir.filePath(QStringLiteral("private"));
        feedbackfiles::setPrivateFolderForTesting(folder);
        QList<QUrl> opened;
        QStringList offered;
        // The opener records the link and reports success, so no program is started and the test
        // can look at exactly what would have been opened.
        feedbackfiles::setOpenerForTesting([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        feedbackfiles::setSaveChooserForTesting([&offered](QString name, QWidget *) {
            offered << name;
            return cancelled();
        });
        QByteArray served = "#!/bin/sh\necho hi\n";
        // The bytes are captured by reference, so giving the variable a new value later changes
        // what the next download returns without another fetcher being set.
        FeedbackImageLoader::shared().setFetchForTesting([&served](QUrl) { return slowAnswer(served, 0); });
        // The declared type is plain text, but the name ends in .desktop. The file is therefore
        // not opened but offered for saving under its own name, and dismissing that dialog still
        // counts as success.
        FeedbackAttachment desktop{1, QStringLiteral("run.desktop"), QStringLiteral("text/plain"), 20, {}, {}, QStringLiteral("https://files.example.test/1")};
        QVERIFY(testsupport::run(feedbackfiles::openAttachment(desktop, nullptr)));
        QVERIFY(opened.isEmpty());
        QCOMPARE(offered, QStringList{QStringLiteral("run.desktop")});
        served = "line 1\nline 2\n";
        // The directories and the leading dot fall away and the attachment's id goes in front, so
        // the path that was sent ends up as 2-crash.log directly inside the private folder.
        FeedbackAttachment log{2, QStringLiteral("../../.crash.log"), QStringLiteral("text/plain"), 14, {}, {}, QStringLiteral("https://files.example.test/2")};
        QVERIFY(testsupport::run(feedbackfiles::openAttachment(log, nullptr)));
        QCOMPARE(opened.size(), 1);
        const QFileInfo file(opened.front().toLocalFile());
        QCOMPARE(file.absolutePath(), QFileInfo(folder).absoluteFilePath());
        QCOMPARE(file.fileName(), QStringLiteral("2-crash.log"));
        // Neither the owner, the group nor others may execute the written file, and the folder
        // itself cannot be read by the group or by others.
        QVERIFY(!(file.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        // A 200-character name of each opened type keeps its extension; the stem is what is cut.
        const QList<std::pair<QString, QString>> longTypes{
            {QStringLiteral("image/png"), QStringLiteral("png")},   {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
            {QStringLiteral("image/webp"), QStringLiteral("webp")}, {QStringLiteral("image/gif"), QStringLiteral("gif")},
            {QStringLiteral("text/plain"), QStringLiteral("txt")},  {QStringLiteral("text/plain"), QStringLiteral("log")}};
        // The id is raised before each use, so the six files get 101 to 106 and none can be
        // mistaken for one written in an earlier round.
        qint64 longId = 100;
        for (const auto &[mime, ext] : longTypes) {
            // For png this makes 195 letters, one accented letter, the dot and three letters of
            // extension: 195 + 1 + 1 + 3 = 200.
            const QString name = QString(198 - ext.size(), QLatin1Char('n')) + QStringLiteral("\u00E9.") + ext;
            QCOMPARE(name.size(), 200);
            FeedbackAttachment longName{++longId, name, mime, 14, {}, {}, QStringLiteral("https://files.example.test/long")};
            const qsizetype before = opened.size();
            QVERIFY(testsupport::run(feedbackfiles::openAttachment(longName, nullptr)));
            QCOMPARE(opened.size(), before + 1);
            const QFileInfo longFile(opened.last().toLocalFile());
            QCOMPARE(longFile.suffix(), ext);
            QVERIFY2(longFile.fileName().startsWith(QString::number(longId) + QStringLiteral("-nnn")), qPrintable(longFile.fileName()));
            // The limit of 120 covers the id and the dash as well, so the stem of a written file
            // is cut a little shorter than in the name proposed for saving.
            QVERIFY(longFile.fileName().size() <= 120);
            QVERIFY(longFile.exists());
            // Saving proposes the same cut: the stem shortened, the extension kept.
            QVERIFY(feedbackfiles::safeFileName(name).endsWith(QLatin1Char('.') + ext));
            QCOMPARE(feedbackfiles::safeFileName(name).size(), 120);
        }
        // A name whose only dot starts a long tail is cut as a whole, never to an empty stem.
        QCOMPARE(feedbackfiles::safeFileName(QStringLiteral("a.") + QString(200, QLatin1Char('z'))).size(), 120);
        // A link that is not http(s) is never fetched.
        FeedbackImageLoader::shared().setFetchForTesting(nullptr);
        // The replacement fetcher has just been removed, so no canned answer can make this
        // succeed. The result is false, unlike a dismissed save dialog, and nothing reaches the
        // opener.
        FeedbackAttachment local{3, QStringLiteral("a.log"), QStringLiteral("text/plain"), 1, {}, {}, QStringLiteral("file:///etc/passwd")};
        const qsizetype openedBefore = opened.size();
        QVERIFY(!testsupport::run(feedbackfiles::openAttachment(local, nullptr)));
        QCOMPARE(opened.size(), openedBefore);
        // A symbolic link in place of the private folder is refused.
        QTemporaryDir other;
        // The link points to a real folder that could be written to, so the refusal comes from its
        // being a link and not from a missing target.
        QFile::link(other.path(), dir.filePath(QStringLiteral("linked")));
        feedbackfiles::setPrivateFolderForTesting(dir.filePath(QStringLiteral("linked")));
        QVERIFY(!feedbackfiles::writePrivateFile(QStringLiteral("x.log"), "x"));
        feedbackfiles::setPrivateFolderForTesting(QString());
        feedbackfiles::setOpenerForTesting(nullptr);
        feedbackfiles::setSaveChooserForTesting(nullptr);
    }

    // A name from outside is cut to what the file system holds (255 bytes of UTF-8), between
    // characters as the user sees them, keeping its extension; the file then opens, and Save As
    // proposes that same name.
    void attachmentNamesFitTheFileSystem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("expected");  // the cleaned name, or empty: a cut one
        QTest::addColumn<QString>("suffix");
        // The stated sizes are what the table turns on: the limit is in UTF-8 bytes, while QString
        // counts UTF-16 units and the user sees whole characters, and these three counts differ
        // for most of the rows.
        const QString han(QStringLiteral("\u65E5"));                  // 3 bytes
        const QString rocket(QStringLiteral("\U0001F680"));           // 4 bytes, 2 UTF-16 units
        const QString thumb(QStringLiteral("\U0001F44D\U0001F3FD"));  // 8 bytes, one character (a thumb and its skin tone)
        const QString flag(QStringLiteral("\U0001F1EB\U0001F1F7"));  // 8 bytes, one character
        QTest::newRow("ascii kept") << QStringLiteral("crash.log") << QStringLiteral("text/plain") << QStringLiteral("crash.log") << QStringLiteral(".log");
        // This name takes 82 * 3 + 4 = 250 bytes, under the limit of 255, so it must come through
        // unchanged.
        QTest::newRow("82 han fit") << han.repeated(82) + QStringLiteral(".log") << QStringLiteral("text/plain") << han.repeated(82) + QStringLiteral(".log")
                                    << QStringLiteral(".log");
        // The full name would take 304 bytes. With 4 kept for the extension, 251 are left for the
        // stem, which hold at most 83 characters: 249 + 4 = 253.
        QTest::newRow("100 han + .log") << han.repeated(100) + QStringLiteral(".log") << QStringLiteral("text/plain") << QString() << QStringLiteral(".log");
        QTest::newRow("90 emoji + .png") << rocket.repeated(90) + QStringLiteral(".png") << QStringLiteral("image/png") << QString() << QStringLiteral(".png");
        // At 8 bytes each, 31 thumbs fit beside the extension: 248 + 4 = 252. One more would reach
        // 260, and a cut after the thumb but before its skin tone would split a character.
        QTest::newRow("toned thumbs + .jpg") << thumb.repeated(40) + QStringLiteral(".jpg") << QStringLiteral("image/jpeg") << QString() << QStringLiteral(".jpg");
        QTest::newRow("flags + .gif") << flag.repeated(60) + QStringLiteral(".gif") << QStringLiteral("image/gif") << QString() << QStringLiteral(".gif");
        QTest::newRow("accents + .txt") << QStringLiteral("e\u0301").repeated(110) + QStringLiteral(".txt") << QStringLiteral("text/plain") << QString()
                                        << QStringLiteral(".txt");
        // What follows the dot takes 300 bytes, more than a whole name may have, so it cannot be
        // kept as an extension. The name is cut as one piece, and the expected suffix is empty.
        QTest::newRow("han extension") << QStringLiteral("a").repeated(10) + QStringLiteral(".") + han.repeated(100) << QStringLiteral("application/zip")
                                       << QString() << QString();
        QTest::newRow("no extension") << rocket.repeated(100) << QStringLiteral("application/zip") << QString() << QString();
    }

    void attachmentNamesFitTheFileSystem()
    {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(QString, expected);
        QFETCH(QString, suffix);
        const QString cleaned = feedbackfiles::safeFileName(name);
        QVERIFY2(cleaned.toUtf8().size() <= 255, qPrintable(QString::number(cleaned.toUtf8().size())));
        if (!expected.isEmpty()) {
            QCOMPARE(cleaned, expected);
        } else {
            QVERIFY(cleaned.size() < name.size());
            // Taking the suffix off leaves the stem, which must be the beginning of the name as
            // sent: characters are dropped from its end and none are replaced.
            QVERIFY2(name.startsWith(cleaned.chopped(suffix.size())), "the stem's start is kept");
            QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, name);
            // Because the stem is a prefix of the original name, its length is also the place of
            // the cut in that name, and the boundary finder can judge the cut there with the
            // dropped text still in view.
            boundaries.setPosition(cleaned.size() - suffix.size());
            QVERIFY2(boundaries.isAtBoundary(), "no character is split");
            // Cut no further than needed: the next character (8 bytes at most here) would not fit.
            QVERIFY2(cleaned.toUtf8().size() > 255 - 8, qPrintable(QString::number(cleaned.toUtf8().size())));
        }
        QVERIFY(cleaned.endsWith(suffix));
        QTemporaryDir dir;
        QFile file(dir.filePath(cleaned));
        // Creating a file puts the name to the real file system, which has the last word on
        // whether it is short enough.
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        file.close();

        // Opening writes it into the private folder (under its id); Save As proposes the cut name.
        feedbackfiles::setPrivateFolderForTesting(dir.filePath(QStringLiteral("private")));
        QList<QUrl> opened;
        QStringList offered;
        feedbackfiles::setOpenerForTesting([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        feedbackfiles::setSaveChooserForTesting([&offered](QString proposed, QWidget *) {
            offered << proposed;
            return cancelled();
        });
        FeedbackImageLoader::shared().setFetchForTesting([](QUrl) { return slowAnswer(QByteArray("x"), 0); });
        const FeedbackAttachment attachment{123456, name, mime, 1, {}, {}, QStringLiteral("https://files.example.test/long-name")};
        QVERIFY(testsupport::run(feedbackfiles::openAttachment(attachment, nullptr)));
        // Which way an attachment goes depends on its type and name. An openable one is written
        // and handed to the opener; any other goes to the save dialog, and there the proposed name
        // must be the cleaned one.
        if (feedbackfiles::openableExtension(attachment)) {
            QCOMPARE(opened.size(), 1);
            const QFileInfo written(opened.front().toLocalFile());
            QVERIFY(written.exists());
            QVERIFY(written.fileName().startsWith(QStringLiteral("123456-")));
            QCOMPARE(QLatin1Char('.') + written.suffix(), suffix);
            // The id and its dash add 7 bytes. A cleaned name of 253 bytes would then come to 260,
            // so the stem has to be cut once more when the file is written into the private
            // folder.
            QVERIFY(written.fileName().toUtf8().size() <= 255);
        } else {
            QCOMPARE(offered, QStringList{cleaned});
        }
        // The opening step may have proposed a name already, so the list is emptied to leave just
        // the one from the explicit save.
        offered.clear();
        QVERIFY(testsupport::run(feedbackfiles::saveAttachment(attachment, nullptr)));
        QCOMPARE(offered, QStringList{cleaned});
        FeedbackImageLoader::shared().setFetchForTesting(nullptr);
        feedbackfiles::setPrivateFolderForTesting(QString());
        feedbackfiles::setOpenerForTesting(nullptr);
        feedbackfiles::setSaveChooserForTesting(nullptr);
    }

    void imageLoaderSharesDownloadsAndRetriesFailures()
    {
        // A loader of its own starts with an empty memory, where the shared one could hold
        // pictures from earlier tests and upset the counts below.
        FeedbackImageLoader loader;
        int fetches = 0;
        bool fail = true;
        QImage picture(1200, 900, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // The lambda reads the counter, the flag and the picture by reference, so turning off the
        // flag later makes the same fetcher succeed.
        loader.setFetchForTesting([&](QUrl) {
            ++fetches;
            return slowAnswer(fail ? std::nullopt : std::optional<QByteArray>(png));
        });
        const FeedbackAttachment a{17, QStringLiteral("a.png"), QStringLiteral("image/png"), png.size(), 1200, 900, QStringLiteral("https://x.test/17")};
        QVERIFY(!testsupport::run(loader.image(a, 384)));
        fail = false;
        // A QCoro task starts running when it is called, so both requests are under way before
        // either is waited for. That overlap is what lets the second one join the first one's
        // download.
        QCoro::Task<std::optional<QImage>> one = loader.image(a, 384);
        QCoro::Task<std::optional<QImage>> two = loader.image(a, 384);
        const auto first = testsupport::run(std::move(one));
        const auto second = testsupport::run(std::move(two));
        QCOMPARE(fetches, 2);  // the failure was not remembered; the two callers shared one download
        QVERIFY(first && second);
        // The longer side is brought down to 384 and the other follows: 900 * 384 / 1200 = 288.
        QCOMPARE(first->size(), QSize(384, 288));
        // Pictures are kept under the attachment's id and the requested size, so a picture loaded
        // for 384 does not answer for another size.
        QVERIFY(loader.memoryImage(QStringLiteral("17@384")));
        QVERIFY(!loader.memoryImage(QStringLiteral("17@0")));
        // The cost counts four bytes per pixel of the scaled picture, 384 * 288 * 4 = 442368. The
        // downloaded picture would cost 1200 * 900 * 4 = 4320000, so it is not held as well.
        QCOMPARE(loader.memoryCost(), qint64(384) * 288 * 4);
    }

    void viewerSheetSizes_data()
    {
        QTest::addColumn<std::optional<qint64>>("w");
        QTest::addColumn<std::optional<qint64>>("h");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("sheet");
        QTest::newRow("1000x800") << std::optional<qint64>(1000) << std::optional<qint64>(800) << QSizeF(1180, 760) << QSizeF(731.5, 680);
        // A picture smaller than the sheet's least size does not shrink the sheet below 520 by
        // 300.
        QTest::newRow("small") << std::optional<qint64>(100) << std::optional<qint64>(100) << QSizeF(1180, 760) << QSizeF(520, 300);
        QTest::newRow("unknown") << std::optional<qint64>() << std::optional<qint64>() << QSizeF(1180, 760) << QSizeF(760, 640);
        // A width of 0 is handled like an unknown size even though the height is known, since no
        // usable proportion can be formed from it. The window is large here, so the expected 760
        // by 640 does not come from a lack of room.
        QTest::newRow("zero width") << std::optional<qint64>(0) << std::optional<qint64>(800) << QSizeF(2560, 1440) << QSizeF(760, 640);
    }
    void viewerSheetSizes()
    {
        QFETCH(std::optional<qint64>, w);
        QFETCH(std::optional<qint64>, h);
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, sheet);
        // The byte count is 412 * 1024 = 421888, which the details line below has to show as 412
        // KB.
        FeedbackAttachment a{1, QStringLiteral("a.png"), QStringLiteral("image/png"), 421888, w, h, QString()};
        const QSizeF got = FeedbackImageViewer::sheetSize(a, window);
        // The sizes are fractions worked out from a proportion, so they are compared within a
        // hundredth and not for equality.
        QVERIFY2(qAbs(got.width() - sheet.width()) < 0.01 && qAbs(got.height() - sheet.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
        a.width = 1170;
        a.height = 2532;
        QCOMPARE(FeedbackImageViewer::detailsText(a), QStringLiteral("1170 x 2532 \u00b7 412 KB"));
    }

    void shellSeams()
    {
        // The registries belong to the whole process. They are emptied first, so whatever is found
        // below was put there by registerFeedbackInbox, and again at the end, so that no later
        // test meets it.
        shellhooks::clearForTesting();
        clearScreenRegistryForTesting();
        registerFeedbackInbox();
        QVERIFY(hasSectionScreen(AppSection::feedback));
        // The cast brings the store to the interface type, so that two pointers of one type are
        // compared and the same object is required.
        QCOMPARE(shellhooks::unreadFeedbackSource(), static_cast<UnreadFeedbackSource *>(&FeedbackUnreadStore::shared()));
        bool step = false;
        for (const SyncStepEntry &entry : registeredSyncSteps())
            step = step || entry.order == syncorder::unreadFeedback;
        QVERIFY(step);
        bool banner = false;
        for (const auto &[order, factory] : shellhooks::banners())
            banner = banner || order == shellhooks::bannerorder::feedbackPrompt;
        QVERIFY(banner);
        shellhooks::clearForTesting();
        clearScreenRegistryForTesting();
    }

    void screenReaderReadsAndOpensConversationRows()
    {
        Screen s(8);
        QListView *list = s.view.listPane()->listView();
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table);
        auto *model = s.view.listPane()->listModel();
        // The cell is found by the row it reports and not by its place among the children, as a
        // view's accessible children need not correspond to its rows one to one.
        auto cellOf = [table](int row) -> QAccessibleInterface * {
            for (int i = 0; i < table->childCount(); ++i)
                if (QAccessibleInterface *c = table->child(i); c && c->tableCellInterface() && c->tableCellInterface()->rowIndex() == row)
                    return c;
            return nullptr;
        };
        // The row sought must be open, since a resolved one carries another tag, and must have an
        // app version, because that optional is read without a check further down.
        int needing = -1;
        for (int i = 0; i < model->rowCount() && needing < 0; ++i)
            if (model->rowAt(i).needsReply && model->rowAt(i).status == QLatin1String("open") && model->rowAt(i).appVersion)
                needing = i;
        QVERIFY(needing >= 0);
        // The row is copied, so its id and texts stay what they were when the model changes after
        // a conversation has been opened.
        const FeedbackThreadRow row = model->rowAt(needing);
        QAccessibleInterface *cell = cellOf(needing);
        QVERIFY(cell);
        // What the row draws, it reads: sender, app, age, the device and category line, the tag.
        const QString name = cell->text(QAccessible::Name);
        // The age is formatted with the model's own instant. With the current time it could differ
        // from the drawn text when a minute passes in between.
        for (const QString &part : {row.endUser.label, row.app.name, feedbackShortTimeText(row.lastMessageAt, model->now()), *row.appVersion,
                                    feedbackCategoryLabel(row.category), QStringLiteral("Needs reply")})
            QVERIFY2(name.contains(part), qPrintable(name + QStringLiteral(" lacks ") + part));
        // Its action opens the conversation, as a click does; so does the next row's.
        QVERIFY(cell->actionInterface());
        QVERIFY(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(s.env.model->selectedID(), std::optional<qint64>(row.id));
        // The second conversation is row 1 if the first was row 0, and row 0 otherwise, so it
        // always differs from the one just opened.
        const int other = needing == 0 ? 1 : 0;
        QAccessibleInterface *next = cellOf(other);
        QVERIFY(next && next->actionInterface());
        next->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(s.env.model->selectedID(), std::optional<qint64>(model->rowAt(other).id));
        // Back to the first: a row opened before opens again.
        cellOf(needing)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(s.env.model->selectedID(), std::optional<qint64>(row.id));
    }

    void attachmentsTakeFreshLinksAndTellTheirSize()
    {
        QTemporaryDir dir;
        feedbackfiles::setPrivateFolderForTesting(dir.filePath(QStringLiteral("private")));
        QList<QUrl> opened;
        feedbackfiles::setOpenerForTesting([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        QList<QUrl> fetched;
        // The path decides the answer: links under /old are refused and others succeed, so a
        // picture or a file can arrive only by way of a renewed link. The 20 ms pause leaves time
        // to see the row while it is opening.
        FeedbackImageLoader::shared().setFetchForTesting([&fetched](QUrl url) {
            fetched << url;
            return slowAnswer(url.path().startsWith(QLatin1String("/old")) ? std::nullopt : std::optional<QByteArray>("line\n"), 20);
        });
        const QList<FeedbackAttachment> first{
            {9021, QStringLiteral("shot.png"), QStringLiteral("image/png"), 2048, 640, 480, QStringLiteral("https://files.example.test/old/9021")},
            {9022, QStringLiteral("crash.log"), QStringLiteral("text/plain"), 2048, {}, {}, QStringLiteral("https://files.example.test/old/9022")}};
        FeedbackAttachmentGrid grid(first, false, {});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // These two pointers are kept across the reload, so the later checks also show that the
        // grid gives its existing widgets the new links and does not replace them.
        FeedbackThumbnail *thumb = grid.thumbnails().front();
        FeedbackLogRow *row = grid.fileRows().front();
        QTRY_VERIFY(thumb->hasFailed());  // the old link is refused

        // The file row's size is read with it.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Open crash.log"));
        // The attachment has 2048 bytes, and 2048 / 1024 gives the 2 KB that a screen reader hears
        // as the row's description.
        QCOMPARE(node->text(QAccessible::Description), QStringLiteral("2 KB"));

        // A reload brings fresh links: the thumbnail's retry and the row's open use them.
        QList<FeedbackAttachment> second = first;
        second[0].url = QStringLiteral("https://files.example.test/new/9021");
        second[1].url = QStringLiteral("https://files.example.test/new/9022");
        grid.setAttachments(second);
        QCOMPARE(thumb->attachment().url, second[0].url);
        QCOMPARE(row->attachment().url, second[1].url);
        // Fetches made before the reload are forgotten here, so finding an old link in the list
        // later would mean that a widget still used it.
        fetched.clear();
        thumb->click();
        QTRY_VERIFY(fetched.contains(QUrl(second[0].url)));
        row->click();
        // The mark is set during the click itself, while the download is still pausing, and it is
        // gone again once the file has been opened.
        QVERIFY(row->isOpening());
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(fetched.contains(QUrl(second[1].url)));
        QVERIFY(!fetched.contains(QUrl(first[1].url)));
        QTRY_VERIFY(!row->isOpening());

        // "Open" from the row's menu opens without the progress mark.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
        // The event is delivered directly and handled before sendEvent returns, so the menu can be
        // looked for among the row's children straight away.
        QApplication::sendEvent(row, &menuEvent);
        QMenu *menu = row->findChild<QMenu *>();
        QVERIFY(menu);
        QAction *open = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QLatin1String("Open"))
                open = action;
        QVERIFY(open);
        open->trigger();
        menu->close();
        // The progress mark is checked twice, just after the menu's action and again once the file
        // has opened, because it could otherwise appear with the download and be missed.
        QVERIFY(!row->isOpening());
        QTRY_COMPARE(opened.size(), 2);
        QVERIFY(!row->isOpening());

        FeedbackImageLoader::shared().setFetchForTesting(nullptr);
        feedbackfiles::setOpenerForTesting(nullptr);
        feedbackfiles::setPrivateFolderForTesting(QString());
    }

    void outsideTextInToolTipsShowsAsTyped()
    {
        // A sender, an app, context values and attachment names full of markup: every tooltip
        // of the conversation shows them as typed, never rendered.
        Screen s(3);
        const FeedbackThreadDetail detail = APIClient::decode<FeedbackThreadDetail>(fixtures::markupDetail);
        FeedbackImageLoader::shared().setFetchForTesting([](QUrl) { return slowAnswer(std::nullopt, 0); });
        FeedbackThreadView lone(detail, *s.env.model, s.router);
        // At 1000 wide the view is in its wide layout, so the context values in the side panel are
        // on show and their tooltips are part of the check.
        lone.resize(1000, 700);
        lone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lone));
        const QStringList typed{QStringLiteral("<b>Ann</b>"), QStringLiteral("<i>Timer</i>"), QStringLiteral("<u>2.3</u>"),
                                QStringLiteral("<b>shot</b>.png"), QStringLiteral("<i>crash</i>.log"), QStringLiteral("<s>18.1</s>"),
                                QStringLiteral("<h1>Phone</h1>"), QStringLiteral("<b>ann</b>@example.test"), QStringLiteral("<em>abc</em>")};
        // The thumbnail's failed load brings its other tooltip.
        QTRY_VERIFY(testsupport::checkToolTipsShowAsTyped(&lone, {QStringLiteral("<b>shot</b>.png could not be loaded")}).asTyped == 1);
        // The checker gets the values as they were sent, tags included, and reports the tooltips
        // in which they would not appear in that form.
        const testsupport::ToolTipCheck check = testsupport::checkToolTipsShowAsTyped(&lone, typed);
        QVERIFY2(check.wrong.isEmpty(), qPrintable(check.wrong.join(QStringLiteral("\n"))));
        // The sender, the subtitle, the thumbnail, the file row, the mail button and the context values.
        QVERIFY2(check.asTyped >= 9, qPrintable(QString::number(check.asTyped)));
        FeedbackImageLoader::shared().setFetchForTesting(nullptr);
    }

    void contextRows()
    {
        FeedbackContext c;
        c.appVersion = QStringLiteral("3.0");
        c.build = QStringLiteral("12");
        // A time that cannot be read and an empty platform produce no row. Version and build share
        // one, so a single row is left.
        c.createdAt = QStringLiteral("not a time");
        c.platform = QString();
        auto rows = FeedbackContextPanel::rows(c);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.front().second, QStringLiteral("3.0 (12)"));
        // Without a version the build stands alone in its brackets, with no space left in front of
        // it.
        c.appVersion.reset();
        QCOMPARE(FeedbackContextPanel::rows(c).front().second, QStringLiteral("(12)"));
    }
};

// The macro supplies main() with an application object. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestInboxScreen)
#include "tst_inbox_screen.moc"
