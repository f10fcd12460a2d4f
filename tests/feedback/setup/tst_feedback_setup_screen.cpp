// The feedback setup screen against the in-process server: its four states, the inbox page in
// the wide and the narrow layout, what the developer edits surviving the store's newer records
// (and starting afresh for another inbox), the review message's caps and forbidden wording, the
// webhook's caps, secret and masked address, deletion with the typed name, and the enable panel.
#include "app/AppRouter.h"
#include "feedback/setup/FeedbackSetupFormat.h"
#include "feedback/setup/FeedbackSetupPage.h"
#include "feedback/setup/FeedbackSetupView.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "routes/FeedbackInbox.h"
#include "support/SignedInEnv.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/RadioCard.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {

// Each test builds its own Screen, so servers, routers and recorded calls are not carried from one
// test to the next. The callbacks capture this and write into the lists, so the object must stay
// where it was built. The view is declared last and so is destroyed first, while the lists, the
// router and the environment its callbacks use still exist.
struct Screen {
    SignedInEnv env;
    AppRouter router;
    QStringList copied;
    QStringList secrets;
    QStringList webPaths;
    QList<QUrl> mails;
    QList<QUrl> browsed;
    QList<qint64> openedInboxes;
    std::unique_ptr<FeedbackSetupView> view;

    // Stands in for everything that would leave the process: each callback only notes its argument
    // in a list, and a test then checks the list's size or last entry. Only the clock is real, in
    // UTC, so relative times on the page are measured from the moment of the run.
    FeedbackSetupPageActions actions()
    {
        FeedbackSetupPageActions a;
        a.openWebPath = [this](const QString &path) { webPaths << path; };
        a.openBrowser = [this](const QUrl &url) { browsed << url; };
        a.openMail = [this](const QUrl &url) { mails << url; };
        a.openInbox = [this](qint64 id) { openedInboxes << id; };
        a.now = [] { return QDateTime::currentDateTimeUtc(); };
        return a;
    }
    // Builds the view without showing it, so a test can look at the state before the window
    // appears. Must run before store() or page(), which both go through view.
    void make(std::optional<qint64> inboxID = std::nullopt)
    {
        // The two text callbacks fill different lists, so a test can tell an ordinary copy from a
        // copied secret. The last two callbacks do nothing here.
        auto store = std::make_unique<FeedbackSetupStore>(
            inboxID, std::make_shared<LiveFeedbackSetupService>(env.client), [this](const QString &t) { copied << t; },
            [this](const QString &t) { secrets << t; }, [](std::optional<qint64>) {}, [] {});
        view = std::make_unique<FeedbackSetupView>(std::move(store), router, actions());
        // Wide enough for the wide layout: the sidebar and its divider take 231, which leaves 949
        // for the detail pane, well above the 640 where the rows start to stack.
        view->resize(1180, 760);
    }
    // Returns false when the window never appears or the wait runs out, so callers wrap it in
    // QVERIFY. Give it an inbox id to start on that inbox, as a route would.
    bool open(std::optional<qint64> inboxID = std::nullopt)
    {
        make(inboxID);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        // Loaded alone is not enough, since the tests go on to use what is selected. The selection
        // can also be the enable panel when there is no inbox, so success does not promise that
        // page() returns a page.
        return env.waitUntil([this] { return view->state() == FeedbackSetupView::State::loaded && view->store().selection().has_value(); });
    }
    FeedbackSetupStore &store() { return view->store(); }
    FeedbackInboxSettingsView *page() { return view->settingsPage(); }
    // An app with its inbox, enabled through the server; the inbox id.
    qint64 enabledApp(const QString &storeId, bool owned = true, const QString &platform = QStringLiteral("ios"))
    {
        // The inbox is made through a separate service object, so a store that is already open
        // hears nothing of it. Call this before open(), and the first load brings the inbox along.
        // With owned set to false the page shows its unverified block.
        const qint64 app = env.addTrackedApp(storeId, platform, owned);
        LiveFeedbackSetupService service(env.client);
        return testsupport::run(service.enable(app)).inbox.id;
    }
    bool settle(const std::function<bool()> &done) { return env.waitUntil(done); }
};

// Counts the spontaneous show and hide events a widget receives (its window minimised, restored).
struct SetupSpontaneousShows : QObject {
    int shows = 0;
    int hides = 0;
    // Qt drops an event filter when the filter object is destroyed, so a counter may live in a
    // small block while the watched widget lives on.
    explicit SetupSpontaneousShows(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt marks an event as spontaneous when it comes from the window system. Minimising gives
        // such a hide event, while calling hide() in code gives one that is not marked and is not
        // counted here.
        if (event->spontaneous() && event->type() == QEvent::Show)
            ++shows;
        if (event->spontaneous() && event->type() == QEvent::Hide)
            ++hides;
        // Returning true would swallow the event, and the watched widget would never handle its
        // own show or hide.
        return false;
    }
};

// A click on a disabled button silently does nothing in Qt, so the checks come first to make that
// a failure. A failed QVERIFY returns only from this helper: the test is marked as failed, yet the
// caller runs on. Where a click is meant to have no effect, the tests call click() directly.
void press(QAbstractButton *button)
{
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    button->click();
}

} // namespace

// Qt Test runs the private slots one by one, and a slot with a _data partner once per row. The
// screen tests share no Screen, but FeedbackSetupNoticeLine::noticeMs is static and carries over
// between them, which is why deletion() sets it back.
class TestFeedbackSetupScreen : public QObject {
    Q_OBJECT
private slots:
    void incentiveWording_data()
    {
        // Each row gives a message and the exact piece that must be named, in the letters the user
        // typed. That piece ends up in the on-screen warning, so "FIVE-STAR" must not come back in
        // lower case.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("named");  // empty: nothing flagged
        QTest::newRow("five stars in digits") << QStringLiteral("Rate us 5 stars!") << QStringLiteral("5 stars");
        QTest::newRow("capitals and hyphen, as typed") << QStringLiteral("FIVE-STAR service") << QStringLiteral("FIVE-STAR");
        QTest::newRow("no space") << QStringLiteral("Give 5stars") << QStringLiteral("5stars");
        QTest::newRow("one star word") << QStringLiteral("a five star day") << QStringLiteral("five star");
        QTest::newRow("gift card") << QStringLiteral("win a gift card") << QStringLiteral("gift card");
        QTest::newRow("giftcards") << QStringLiteral("Giftcards for all") << QStringLiteral("Giftcards");
        QTest::newRow("rewarded") << QStringLiteral("you will be rewarded") << QStringLiteral("rewarded");
        QTest::newRow("coupon") << QStringLiteral("a coupon awaits") << QStringLiteral("coupon");
        QTest::newRow("discounts") << QStringLiteral("Discounts inside") << QStringLiteral("Discounts");
        QTest::newRow("in exchange") << QStringLiteral("a review in exchange for") << QStringLiteral("in exchange");
        // The first hit by position in the text wins, not by any order of the words in the
        // pattern: "coupon" stands before "5 stars" and is the one named.
        QTest::newRow("first of several") << QStringLiteral("coupon and 5 stars") << QStringLiteral("coupon");
        QTest::newRow("rewarding") << QStringLiteral("a rewarding app") << QString();
        // Guards the left edge of the match. Without it, the "5 stars" inside "55 stars" would be
        // flagged.
        QTest::newRow("55 stars") << QStringLiteral("55 stars") << QString();
        QTest::newRow("exchange alone") << QStringLiteral("exchange rates") << QString();
        QTest::newRow("inside a word") << QStringLiteral("rediscounted prices") << QString();
        // The letter on each side is outside ASCII. A word boundary that knows only ASCII letters
        // would see an edge there and flag the word in the middle.
        QTest::newRow("letters around in another script") << QStringLiteral("ŻcouponŻ") << QString();
        QTest::newRow("plain thanks") << QStringLiteral("Thanks for the feedback! A review helps.") << QString();
    }
    void incentiveWording()
    {
        QFETCH(QString, message);
        QFETCH(QString, named);
        // Checked before matching, because a broken pattern finds nothing, and then the rows that
        // expect an empty name would pass for the wrong reason.
        QVERIFY(FeedbackReviewSection::incentivePattern().isValid());
        const auto match = FeedbackReviewSection::incentiveMatch(message);
        // No match becomes an empty string, which is how the rows write "nothing flagged".
        QCOMPARE(match.value_or(QString()), named);
    }

    void outsideTextIsEscaped()
    {
        // A name full of markup shows as typed, in bold, inside "Type ... to confirm".
        const QString name = QStringLiteral("**Evil** <b>x</b> [a](https://x.test) `c` \\");
        // The name holds bold marks, a tag, a link, code marks and a closing backslash. The
        // backslash matters most: it stands right before whatever ends the bold, and if it acted
        // as an escape the bold would run on into "to confirm".
        const QString html = setupInlineMarkdownHtml(FeedbackDangerSection::instructionMarkdown(name), Qt::black, Qt::gray);
        QCOMPARE(html, QStringLiteral("Type <b>**Evil** &lt;b&gt;x&lt;/b&gt; [a](https://x.test) `c` \\</b> to confirm"));

        // The ownership help: our own links only, the app name escaped and encoded in the mail.
        FeedbackSetupInbox inbox;
        // Capitals on purpose: other tests use "ios", and both spellings must lead to the App
        // Store wording.
        inbox.platform = QStringLiteral("IOS");
        inbox.app.name = QStringLiteral("A&B <script>");
        const QString help = FeedbackStatusSection::ownershipHelpHtml(inbox, FeedbackOwnershipHelp{false, false}, Qt::black);
        QVERIFY(help.contains(QStringLiteral("href=\"quenmoor-setup://connect\"")));
        QVERIFY(help.contains(QStringLiteral(">Connect App Store Connect</a>")));
        QVERIFY(!help.contains(QStringLiteral("<script>")));
        // The ampersand must be encoded as %26, since a bare one would end the subject and begin
        // another field of the mail address.
        QVERIFY(help.contains(QStringLiteral("?subject=Verify%20feedback%20for%20A%26B%20%3Cscript%3E")));
        // The two links are the connect link and the mail link. A third would mean that something
        // in the app's name had turned into one.
        QCOMPARE(help.count(QStringLiteral("<a ")), 2);

        // An Android app whose Play account is connected: the plain sentence, no connect link.
        inbox.platform = QStringLiteral("ANDROID");
        // Besides the platform, only the second flag has changed, the one for a connected Play
        // account. With it set, offering to connect again would be pointless, so the text must
        // hold no connect link.
        const QString android = FeedbackStatusSection::ownershipHelpHtml(inbox, FeedbackOwnershipHelp{false, true}, Qt::black);
        QVERIFY(android.contains(QStringLiteral("Your connected Play Console account does not list this app.")));
        QVERIFY(!android.contains(QStringLiteral("quenmoor-setup")));

        // The previous key's head is shown as code, escaped, cut to ten characters.
        inbox.previousPublicKey = QStringLiteral("<k>&abcdefghijk");
        inbox.previousKeyExpiresAt = QStringLiteral("2026-03-05T10:00:00Z");
        const QString previous = FeedbackKeysSection::previousKeyHtml(inbox, Qt::gray);
        // The cut comes before the escaping. The first ten characters of the raw key end at the
        // letter f, and only then are the special ones replaced. Escaping first would let the cut
        // fall in the middle of the escaped ampersand.
        QVERIFY(previous.contains(QStringLiteral("&lt;k&gt;&amp;abcdef...")));
        QVERIFY(previous.startsWith(QStringLiteral("The previous key ")));
        inbox.previousPublicKey = QStringLiteral("pk_1");
        // A key shorter than ten characters is shown whole and still gets the dots.
        QVERIFY(FeedbackKeysSection::previousKeyHtml(inbox, Qt::gray).contains(QStringLiteral(">pk_1...</span>")));
    }

    void promptChoice_data()
    {
        using V = FeedbackSetupFormat::PromptVariant;
        // The first two columns say which identity texts the prompts carry, the next two what the
        // user has picked. The variant travels as an int and is cast back in promptChoice().
        QTest::addColumn<bool>("nativeIdentity");
        QTest::addColumn<bool>("hostedIdentity");
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("identity");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no identity texts, checked") << false << true << int(V::hosted) << true << QStringLiteral("hosted");
        QTest::newRow("native identity") << true << false << int(V::native) << true << QStringLiteral("native-id");
        // An identity text exists, but for the other variant. The choice must stay with the picked
        // variant and use its plain text, not jump to the native one.
        QTest::newRow("hosted without its identity text") << true << false << int(V::hosted) << true << QStringLiteral("hosted");
        QTest::newRow("both, hosted") << true << true << int(V::hosted) << true << QStringLiteral("hosted-id");
        QTest::newRow("unchecked") << true << true << int(V::native) << false << QStringLiteral("native");
    }
    void promptChoice()
    {
        QFETCH(bool, nativeIdentity);
        QFETCH(bool, hostedIdentity);
        QFETCH(int, variant);
        QFETCH(bool, identity);
        QFETCH(QString, shown);
        // The optional texts are left out as nullopt, not passed as empty strings, so the rows
        // test a missing text and not a blank prompt.
        FeedbackIntegrationPrompts p{QStringLiteral("native"), QStringLiteral("hosted"),
                                     nativeIdentity ? std::optional<QString>(QStringLiteral("native-id")) : std::nullopt,
                                     hostedIdentity ? std::optional<QString>(QStringLiteral("hosted-id")) : std::nullopt};
        QCOMPARE(FeedbackIntegrateSection::promptText(p, FeedbackSetupFormat::PromptVariant(variant), identity), shown);
    }

    void headerTexts()
    {
        FeedbackSetupInbox inbox;
        inbox.storeId = QStringLiteral("com.example");
        inbox.platform = QStringLiteral("ANDROID");
        inbox.threadCount = 1;
        // The three platforms cover the labels: ANDROID and mac get their own, and tvos is shown
        // as iOS. The counts cover the wording: 1 takes the singular, 0 and 1234 the plural, and
        // 1234 is grouped as 1,234.
        QCOMPARE(FeedbackInboxSettingsView::subtitle(inbox), QStringLiteral("Android \u00B7 com.example \u00B7 1 conversation"));
        inbox.platform = QStringLiteral("tvos");
        inbox.threadCount = 0;
        QCOMPARE(FeedbackInboxSettingsView::subtitle(inbox), QStringLiteral("iOS \u00B7 com.example \u00B7 0 conversations"));
        inbox.platform = QStringLiteral("mac");
        inbox.threadCount = 1234;
        QCOMPARE(FeedbackInboxSettingsView::subtitle(inbox), QStringLiteral("Mac App Store \u00B7 com.example \u00B7 1,234 conversations"));
        inbox.storeId.clear();
        // Without a store id its separator must go as well, or the line would show two dots in a
        // row.
        QCOMPARE(FeedbackInboxSettingsView::subtitle(inbox), QStringLiteral("Mac App Store \u00B7 1,234 conversations"));
    }

    void screenStates()
    {
        Screen s;
        // Loading: the skeleton until the first answer.
        s.env.force(QStringLiteral("GET"), QStringLiteral("inbox/setup"), standin::Reply::error(500, QStringLiteral("The setup is resting.")));
        s.make();
        // The view starts out as loading even before it is shown, so there is no moment in which
        // another state could flash up.
        QCOMPARE(s.view->state(), FeedbackSetupView::State::loading);
        {
            // The server waits while the test holds its lock: the skeleton stays on screen.
            std::unique_lock stall(s.env.api().lock());
            // The lock is held to the end of this block, so no answer can arrive inside it. Any
            // check that waits for the server belongs after the closing brace; in here it would
            // wait until it timed out.
            s.view->show();
            QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
            QCOMPARE(s.view->state(), FeedbackSetupView::State::loading);
            QM_VERIFY_LAYOUT(s.view);
            QVERIFY(testsupport::saveInBothAppearances(*s.view, QStringLiteral("feedback-setup-loading")));
            // Asked again after the pictures, so that both are known to show the skeleton and not
            // a state that came in between.
            QCOMPARE(s.view->state(), FeedbackSetupView::State::loading);
        }
        // A failed first load: the message and "Try again", which loads again.
        QTRY_COMPARE(s.view->state(), FeedbackSetupView::State::loadError);
        QVERIFY(s.view->messageLabel()->text().contains(QStringLiteral("resting")));
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*s.view, QStringLiteral("feedback-setup-error")));
        // The forced error has been used up by the first load, so this second one gets the
        // server's normal answer: an account without apps or inboxes.
        press(s.view->tryAgainButton());
        QTRY_COMPARE(s.view->state(), FeedbackSetupView::State::loaded);
        // No inbox and nothing to enable: the empty sidebar and the panel's way to the apps.
        QVERIFY(s.view->picker()->emptyLabel()->isVisible());
        QVERIFY(!s.view->picker()->enableRow()->isVisible());
        QTRY_VERIFY(s.view->enablePanel());
        FeedbackEnablePanel *panel = s.view->enablePanel();
        QCOMPARE(panel->section()->titleLabel()->text(), QStringLiteral("Enable feedback"));
        // There is no inbox to go back to, so the panel offers no cancel. enablePanel() checks the
        // opposite case, where an inbox exists.
        QVERIFY(!panel->cancelButton()->isVisible());
        QCOMPARE(panel->emptyText()->text(), QStringLiteral("Track your app first, then come back to enable feedback for it."));
        QM_VERIFY_LAYOUT(s.view);
        press(panel->appsButton());
        QCOMPARE(s.router.section(), AppSection::apps);

        // Offline before the first answer: the offline text with "Try again".
        Screen offline;
        // Stopped before the view is made, so even the first request finds no server.
        offline.env.server.stop();
        // open() waits for a loaded state that cannot come and returns false once its wait is
        // over. The second half then accepts the state this test is after, so the line takes the
        // full length of that wait.
        QVERIFY(offline.open() || offline.view->state() == FeedbackSetupView::State::offline);
        QTRY_COMPARE(offline.view->state(), FeedbackSetupView::State::offline);
        QCOMPARE(offline.view->messageLabel()->text(), QStringLiteral("You\u2019re offline. Feedback setup loads when you\u2019re back online."));
        QM_VERIFY_LAYOUT(offline.view);
    }

    void inboxPageWideAndNarrow()
    {
        // Three kinds of app are needed: an owned one with an inbox, one with an inbox that is not
        // owned and so shows the unverified block, and one without an inbox, which gives the
        // sidebar its enable row.
        Screen s;
        const qint64 first = s.enabledApp(QStringLiteral("700001"));
        const qint64 second = s.enabledApp(QStringLiteral("700002"), false);
        s.env.addTrackedApp(QStringLiteral("700003"));
        // The route's inbox opens, not the first one.
        QVERIFY(s.open(second));
        QCOMPARE(s.store().selection(), FeedbackSetupStore::Selection::inbox(second));
        QVERIFY(s.page());
        // The prompts come in a request of their own after the page, so the preview has to be
        // waited for; the pictures below would otherwise show it missing.
        QTRY_VERIFY(s.page()->integrate()->preview()->isVisible());
        FeedbackInboxSettingsView *page = s.page();
        QCOMPARE(page->nameLabel()->text(), QStringLiteral("App 700002"));
        QVERIFY(page->status()->unverifiedBlock()->isVisible());
        QVERIFY(page->review()->isVisible());
        QVERIFY(page->identity()->isVisible());
        QVERIFY(s.view->picker()->row(first)->isVisible());
        QVERIFY(s.view->picker()->enableRow()->isVisible());
        QCOMPARE(s.view->picker()->width(), FeedbackSetupView::sidebarWidth);
        // The pane is about 949 wide here, yet the column inside it stops at 820 and does not
        // stretch along.
        QVERIFY(s.view->detailScroll()->widget()->findChild<QWidget *>()->width() <= 820);
        QVERIFY(!s.view->detailScroll()->layoutContext()->isCompact());
        auto *row = page->findChild<FeedbackSetupRow *>();
        QVERIFY(!row->isStacked());
        QCOMPARE(row->labelBlock()->width(), FeedbackSetupRow::labelWidth);
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*s.view, QStringLiteral("feedback-setup-page-wide")));
        // Takes the page widget itself, which also covers the part that is scrolled out of view in
        // the picture before.
        QVERIFY(testsupport::saveInBothAppearances(*page, QStringLiteral("feedback-setup-page-wide-whole")));

        // Below 640 the rows stack, the buttons lose their indent, the cards and the statistics
        // rearrange; the typed message (the rows' content) stays.
        page->review()->editor()->setPlainText(QStringLiteral("Thanks for writing!"));
        // Keeps the pointer to compare after the resize. The same address then shows that the
        // editor was moved into the new layout and not built again, which would have lost the
        // typed text and the cursor.
        QWidget *editor = page->review()->editor();
        // 230 and 1 are the sidebar and its divider, so the pane gets 639, one below the limit.
        // Further down 640 must be wide again, which pins the limit from both sides.
        s.view->resize(230 + 1 + 639, 760);
        QTRY_COMPARE(s.view->detailScroll()->measuredWidth(), 639);
        QVERIFY(s.view->detailScroll()->layoutContext()->isCompact());
        QVERIFY(row->isStacked());
        QVERIFY(page->status()->modeChoice()->isStacked());
        QCOMPARE(page->findChild<FeedbackSetupActions *>()->indent(), 0);
        QCOMPARE(page->review()->statsGrid()->columnCount() >= 2, true);
        // An item in the second row of the grid is the sign that the statistics have wrapped; the
        // columns are checked just above.
        QCOMPARE(page->review()->statsGrid()->itemAtPosition(1, 0) != nullptr, true);
        QCOMPARE(page->review()->editor(), editor);
        QCOMPARE(page->review()->editor()->text(), QStringLiteral("Thanks for writing!"));
        QM_VERIFY_LAYOUT(s.view);
        // The typed text has done its work and is cleared so that the pictures show the page in
        // its resting state.
        page->review()->editor()->setPlainText(QString());
        QVERIFY(testsupport::saveInBothAppearances(*s.view, QStringLiteral("feedback-setup-page-compact")));
        QVERIFY(testsupport::saveInBothAppearances(*page, QStringLiteral("feedback-setup-page-compact-whole")));
        s.view->resize(230 + 1 + 640, 760);
        QTRY_VERIFY(!s.view->detailScroll()->layoutContext()->isCompact());
        QVERIFY(!row->isStacked());
        QCOMPARE(page->findChild<FeedbackSetupActions *>()->indent(), FeedbackSetupActions::wideIndent);

        // The help's connect link opens Settings at App Store Connect; "Open inbox" filters.
        QVERIFY(page->status()->openHelpLink(QStringLiteral("quenmoor-setup://connect")));
        QCOMPARE(s.router.section(), AppSection::settings);
        // The anchor is optional, and QCOMPARE wants the same type on both sides, so the expected
        // value is wrapped too. Other comparisons with an optional in these tests do the same.
        QCOMPARE(s.router.settingsAnchor(), std::optional<SettingsAnchor>(SettingsAnchor::appStoreConnect));
        // For a mail link the result is false although the link does reach openMail, as the next
        // line shows. A false result therefore does not mean that nothing was done.
        QVERIFY(!page->status()->openHelpLink(QStringLiteral("mailto:help@example.test")));
        QCOMPARE(s.mails.size(), 1);
        press(page->openInboxButton());
        QCOMPARE(s.openedInboxes, QList<qint64>{second});
    }

    void editsSurviveUpdatesAndStartAfreshPerInbox()
    {
        Screen s;
        const qint64 first = s.enabledApp(QStringLiteral("710001"));
        const qint64 second = s.enabledApp(QStringLiteral("710002"));
        QVERIFY(s.open(first));
        FeedbackInboxSettingsView *page = s.page();
        // Both fields are changed and deliberately not saved, so they differ from the record from
        // here on.
        page->review()->editor()->setPlainText(QStringLiteral("Glad it works now."));
        page->webhook()->urlField()->setText(QStringLiteral("https://hooks.example.test/in"));
        // A change elsewhere on the page brings a newer record; the edits stay, "Save" too.
        press(page->status()->acceptingBox());
        // The store is awaited first and the box after it. The box is meant to follow the server's
        // answer, so the second wait covers the step from the store to the screen.
        QTRY_VERIFY(!s.store().selectedInbox()->accepting);
        QTRY_VERIFY(!page->status()->acceptingBox()->isChecked());
        QCOMPARE(page->review()->editor()->text(), QStringLiteral("Glad it works now."));
        QCOMPARE(page->webhook()->urlField()->text(), QStringLiteral("https://hooks.example.test/in"));
        QVERIFY(page->review()->saveButton()->isEnabled());
        QVERIFY(page->webhook()->saveButton()->isEnabled());
        // A screen reader's Toggle sends the change too, and the box follows the server's answer.
        {
            // Qt owns and caches the interface, so it must not be deleted here. Its state is read
            // anew with each call to state(), which is why one pointer serves for both toggles.
            QAccessibleInterface *box = QAccessible::queryAccessibleInterface(page->status()->acceptingBox());
            QVERIFY(box && box->actionInterface());
            QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Accept new feedback"));
            QVERIFY(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QTRY_VERIFY(s.store().selectedInbox()->accepting);
            QTRY_VERIFY(page->status()->acceptingBox()->isChecked());
            QVERIFY(box->state().checked);
            // The second toggle puts the inbox back to paused, the state the test was in before
            // this block.
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QTRY_VERIFY(!s.store().selectedInbox()->accepting);
            QTRY_VERIFY(!page->status()->acceptingBox()->isChecked());
        }
        // The mode: pressing the selected card does nothing; the other one switches and hides
        // the review and identity sections.
        page->status()->modeChoice()->card(FeedbackInboxMode::conversation)->click();
        // Asked without waiting: had the click sent a change, the request would still be under way
        // at this point.
        QVERIFY(!s.store().isBusy(FeedbackSetupStore::Busy::mode));
        press(page->status()->modeChoice()->card(FeedbackInboxMode::collect));
        QTRY_COMPARE(s.store().selectedInbox()->mode, QStringLiteral("collect"));
        QTRY_VERIFY(!page->review()->isVisible());
        QVERIFY(!page->identity()->isVisible());
        QVERIFY(page->status()->modeChoice()->isSelected(FeedbackInboxMode::collect));
        // The kit's one radio card, as on the analytics setup page: a radio button checked when chosen.
        for (FeedbackInboxMode mode : {FeedbackInboxMode::conversation, FeedbackInboxMode::collect}) {
            // The cast gives null for any other kind of button, so this also fails if the mode
            // choice stops using the shared card.
            auto *card = qobject_cast<RadioCard *>(page->status()->modeChoice()->card(mode));
            QVERIFY(card);
            QCOMPARE(card->isSelected(), mode == FeedbackInboxMode::collect);
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::RadioButton);
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->state().checked, mode == FeedbackInboxMode::collect);
        }
        QVERIFY(testsupport::saveInBothAppearances(*page->status()->modeChoice(), QStringLiteral("feedback-setup-mode-choice")));

        // Another inbox: a fresh page with that inbox's own (empty) values.
        press(s.view->picker()->row(second));
        // The page may be gone for a moment while the other inbox is being opened, so the pointer
        // is tested before its id is read.
        QTRY_VERIFY(s.page() && s.page()->inboxID() == second);
        QVERIFY(s.page() != page || s.page()->inboxID() != first);
        // Read through s.page() and not through the older page variable, whose widget may have
        // been deleted by the switch.
        QCOMPARE(s.page()->review()->editor()->text(), QString());
        QCOMPARE(s.page()->webhook()->urlField()->text(), QString());
        QVERIFY(!s.page()->review()->saveButton()->isEnabled());
    }

    void reviewMessage()
    {
        Screen s;
        // The comma runs enabledApp() first and passes on the result of open(). The inner
        // parentheses keep the macro from taking the comma as a separator between two arguments.
        QVERIFY((s.enabledApp(QStringLiteral("720001")), s.open()));
        FeedbackReviewSection *review = s.page()->review();
        // Pasting 700 characters keeps 600.
        review->editor()->setPlainText(QString(700, QLatin1Char('a')));
        QCOMPARE(review->editor()->text().size(), 600);
        QCOMPARE(review->counter()->text(), QStringLiteral("600/600"));
        // Characters are counted as the reader sees them: a flag is one.
        const QString flag = QStringLiteral("\U0001F1F5\U0001F1F1");
        // One flag is two code points and four QChars, but counts as one character. 599 letters
        // and the first flag make 600, so the second flag is dropped whole. A limit on
        // QString::size() would cut in the middle of a flag, as the kept text is 603 long.
        review->editor()->setPlainText(QString(599, QLatin1Char('b')) + flag + flag);
        QCOMPARE(review->editor()->text(), QString(599, QLatin1Char('b')) + flag);
        QCOMPARE(review->counter()->text(), QStringLiteral("600/600"));
        // Forbidden wording: the warning names it as typed, the editor is red, no saving.
        review->editor()->setPlainText(QStringLiteral("Loved it? Give us FIVE-STARS!"));
        QVERIFY(review->warning()->isVisible());
        // The exclamation mark after the word is not part of the match, and the capitals are kept
        // as typed.
        QCOMPARE(review->warning()->text(), QStringLiteral("Remove \"FIVE-STARS\": stores do not allow asking for a rating or rewarding a review."));
        QVERIFY(review->editor()->isInvalid());
        QVERIFY(!review->saveButton()->isEnabled());
        QM_VERIFY_LAYOUT(s.view);
        // Blank edits around nothing change nothing; the switch does.
        review->editor()->setPlainText(QStringLiteral("  \n "));
        // Only blanks count as no message, and the record has none either, so there is no
        // difference to save.
        QVERIFY(!review->saveButton()->isEnabled());
        review->editor()->setPlainText(QStringLiteral("  Thanks! A review helps others find us.\n"));
        press(review->saveButton());
        // The mark is awaited as the sign that the answer is in. The editor and the record are
        // compared right after it without further waiting.
        QTRY_VERIFY(review->savedMark()->isVisible());
        QM_VERIFY_LAYOUT(s.view);
        // The blanks at both ends are trimmed for saving, and the editor takes over the trimmed
        // text. If it kept the typed one, it would differ from the record and Save would stay
        // enabled.
        QCOMPARE(review->editor()->text(), QStringLiteral("Thanks! A review helps others find us."));
        QCOMPARE(s.store().selectedInbox()->reviewRequestMessage, std::optional<QString>(QStringLiteral("Thanks! A review helps others find us.")));
        QVERIFY(!review->saveButton()->isEnabled());
        review->automaticBox()->click();
        QVERIFY(review->saveButton()->isEnabled());
        // The mark goes away by itself. This is checked last, since the checks above need it on
        // screen.
        QTRY_VERIFY_WITH_TIMEOUT(!review->savedMark()->isVisible(), 4000);
    }

    void keysAndPrompt()
    {
        Screen s;
        QVERIFY((s.enabledApp(QStringLiteral("730001")), s.open()));
        FeedbackKeysSection *keys = s.page()->keys();
        const QString oldKey = s.store().selectedInbox()->publicKey;
        QVERIFY(!keys->previousKey()->isVisible());
        press(keys->rotateButton());
        // confirm() is null until the button has been pressed, and null again once the rotation is
        // done. The tests use it both as the question itself and as the sign that it is open.
        QVERIFY(keys->confirm());
        // While the question is open the button behind it is off, so a second rotation cannot be
        // started beside the first.
        QVERIFY(!keys->rotateButton()->isEnabled());
        QM_VERIFY_LAYOUT(s.view);
        press(keys->confirm()->confirmButton());
        QTRY_VERIFY(!keys->confirm());
        QVERIFY(keys->keyField()->value() != oldKey);
        QVERIFY(keys->previousKey()->isVisible());
        // The key saved before the rotation is compared by its first ten characters, escaped like
        // the page does it.
        QVERIFY(keys->previousKey()->text().contains(oldKey.left(10).toHtmlEscaped() + QStringLiteral("...")));
        QM_VERIFY_LAYOUT(s.view);
        press(keys->keyField()->copyButton());
        QCOMPARE(s.copied.last(), keys->keyField()->value());
        press(keys->openButton());
        QCOMPARE(s.browsed.size(), 1);

        // The prompt card: the copied text is the shown one; hosted variant; code examples.
        FeedbackIntegrateSection *integrate = s.page()->integrate();
        QTRY_VERIFY(integrate->preview()->isVisible());
        // Must be the key from after the rotation. A prompt that still held the old one would give
        // the user a key that is about to expire.
        QVERIFY(integrate->preview()->toPlainText().contains(keys->keyField()->value()));
        press(integrate->copyButton());
        QCOMPARE(s.copied.last(), integrate->preview()->toPlainText());
        QCOMPARE(integrate->copyButton()->title(), std::optional<QString>(QStringLiteral("Copied")));
        // The second pill is the hosted variant; the description below changes at once, without a
        // new request.
        integrate->variantPicker()->pills().at(1)->click();
        QCOMPARE(integrate->cardDescription()->text(), QStringLiteral("Adds one button that opens the hosted form. No API calls, the least code."));
        QM_VERIFY_LAYOUT(s.view);
        press(integrate->codeExamplesLink());
        QCOMPARE(s.webPaths.size(), 1);
        // The inbox's own setup address comes first, and the store's general one serves when the
        // inbox has none.
        QCOMPARE(s.webPaths.last(), FeedbackSetupFormat::webSetupPath(s.store().selectedInbox()->webSetupUrl ? s.store().selectedInbox()->webSetupUrl
                                                                                                           : s.store().webSetupURL()));
    }

    void promptLoadFails()
    {
        // The first prompt fetch fails: the error and "Try again" instead of the placeholder;
        // two quick presses fetch once, and the preview comes.
        Screen s;
        // The id is part of the forced path, so the inbox must exist before the error can be set,
        // and both must be done before open() triggers the first fetch.
        const qint64 inbox = s.enabledApp(QStringLiteral("735001"));
        s.env.force(QStringLiteral("GET"), QStringLiteral("inbox/inboxes/%1/integration-prompts").arg(inbox),
                    standin::Reply::error(500, QStringLiteral("The prompts are resting.")));
        // open() still succeeds: failing prompts concern only their own card and do not turn the
        // whole screen into an error.
        QVERIFY(s.open());
        FeedbackIntegrateSection *integrate = s.page()->integrate();
        QTRY_VERIFY(integrate->errorLine()->isVisible());
        QCOMPARE(integrate->errorLine()->message(), QStringLiteral("The prompts are resting."));
        QVERIFY(!integrate->placeholder()->isVisible());
        QVERIFY(!integrate->copyButton()->isEnabled());
        QVERIFY(!integrate->identityBox()->isVisible());
        QM_VERIFY_LAYOUT(s.view);
        press(integrate->retryButton());
        // The press marks the inbox as loading at once, so the second click falls into a fetch
        // that is already running.
        QVERIFY(s.store().loadingPrompts().contains(inbox));
        // A plain click(), because press() would fail the test if the button is already hidden or
        // disabled, and this click is allowed to do nothing.
        integrate->retryButton()->click();
        QTRY_VERIFY(integrate->preview()->isVisible());
        QVERIFY(!integrate->errorLine()->isVisible());
        QVERIFY(integrate->copyButton()->isEnabled());
        QM_VERIFY_LAYOUT(s.view);
    }

    void identitySecret()
    {
        Screen s;
        QVERIFY((s.enabledApp(QStringLiteral("740001")), s.open()));
        FeedbackIdentitySection *identity = s.page()->identity();
        QVERIFY(identity->generateButton()->isVisible());
        QVERIFY(!identity->onBadge()->isVisible());
        QVERIFY(!identity->examplesLink()->isVisible());
        press(identity->generateButton());
        QTRY_VERIFY(identity->secretBox());
        QVERIFY(identity->onBadge()->isVisible());
        QVERIFY(identity->examplesLink()->isVisible());
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*identity, QStringLiteral("feedback-setup-identity-secret")));
        const QString secret = identity->secretBox()->field()->value();
        press(identity->secretBox()->field()->copyButton());
        // The secret goes through the callback for secrets, and the list of ordinary copies stays
        // empty. Mixing up the two callbacks would fail one of these lines.
        QCOMPARE(s.secrets, QStringList{secret});
        QVERIFY(s.copied.isEmpty());
        // "I saved it" drops only the identity secret: the webhook's stays.
        s.page()->webhook()->urlField()->setText(QStringLiteral("https://hooks.example.test/id"));
        // Puts a second one-time secret next to the first, so that dropping one can be told apart
        // from dropping both.
        press(s.page()->webhook()->saveButton());
        QTRY_VERIFY(s.page()->webhook()->secretBox());
        identity->secretBox()->savedButton()->click();
        QTRY_VERIFY(!identity->secretBox());
        QVERIFY(s.store().selectedOneTime()->webhookSecret);
        QVERIFY(s.page()->webhook()->secretBox());
        // Replace: the confirmation, then a new secret in a new box.
        press(identity->replaceButton());
        QCOMPARE(identity->confirming(), std::optional<FeedbackIdentitySection::Confirm>(FeedbackIdentitySection::Confirm::replace));
        // While one question is open, the other action is off, so replacing and turning off cannot
        // be asked for together.
        QVERIFY(!identity->turnOffButton()->isEnabled());
        QM_VERIFY_LAYOUT(s.view);
        press(identity->confirm()->confirmButton());
        // The old box was already gone before this, so a box that appears now can only belong to
        // the new secret.
        QTRY_VERIFY(identity->secretBox());
        QVERIFY(identity->secretBox()->field()->value() != secret);
        QVERIFY(!identity->confirming());
        // Minimising the window is not leaving: the secret stays on screen, nothing reloads.
        {
            const QString shown = identity->secretBox()->field()->value();
            SetupSpontaneousShows shows(s.view.get());
            s.view->showMinimized();
            // Waits until the window system's hide event has really arrived. Without it the check
            // that the secret is still there could run before anything had happened and prove
            // nothing.
            QTRY_VERIFY(shows.hides > 0);
            QVERIFY(s.store().selectedOneTime() && s.store().selectedOneTime()->identitySecret);
            s.view->showNormal();
            QTRY_VERIFY(shows.shows > 0);
            QVERIFY(identity->secretBox());
            QCOMPARE(identity->secretBox()->field()->value(), shown);
            // Coming back from the minimised state must not start a load either.
            QVERIFY(!s.store().isLoading());
        }
        // Leaving the screen forgets it.
        s.view->hide();
        // hide() in code sends a hide event that is not spontaneous, and that is the one that
        // counts as leaving. It is delivered during the call, so no waiting is needed.
        QVERIFY(s.store().oneTimes().isEmpty());
    }

    void webhook()
    {
        Screen s;
        QVERIFY((s.enabledApp(QStringLiteral("750001")), s.open()));
        FeedbackWebhookSection *hook = s.page()->webhook();
        QVERIFY(!hook->saveButton()->isEnabled());
        QVERIFY(!hook->testButton()->isVisible());
        QVERIFY(!hook->deliveryBlock()->isVisible());
        // 3000 characters keep 2048.
        hook->urlField()->setText(QString(3000, QLatin1Char('h')));
        // The surplus is cut as the text is set, so the field never holds more than 2048
        // characters to be sent.
        QCOMPARE(hook->urlField()->text().size(), 2048);
        // A local address is refused under the field, with the red edge.
        hook->urlField()->setText(QStringLiteral("https://127.0.0.1/hook"));
        // Save is enabled for this address: the refusal appears only after the press, and not
        // while typing.
        press(hook->saveButton());
        QTRY_VERIFY(hook->urlError()->isVisible());
        QVERIFY(hook->urlEdge()->isVisible());
        QM_VERIFY_LAYOUT(s.view);
        // A good address: the signing secret shows once, then the signing note.
        hook->urlField()->setText(QStringLiteral("  https://hooks.example.test/feedback "));
        press(hook->saveButton());
        QTRY_VERIFY(hook->secretBox());
        // The blanks around the address are gone from the field after saving, as with the review
        // message.
        QCOMPARE(hook->urlField()->text(), QStringLiteral("https://hooks.example.test/feedback"));
        QVERIFY(!hook->urlError()->isVisible());
        QVERIFY(hook->savedMark()->isVisible());
        // The note about signing stands in for the secret box and must not be on screen together
        // with it; it appears once the box is put away.
        QVERIFY(!hook->signingNote()->isVisible());
        QVERIFY(hook->testButton()->isVisible());
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*hook, QStringLiteral("feedback-setup-webhook-secret")));
        hook->secretBox()->savedButton()->click();
        QTRY_VERIFY(!hook->secretBox());
        QVERIFY(hook->signingNote()->isVisible());
        QCOMPARE(hook->lastDelivery()->text(), QStringLiteral("none yet"));
        press(hook->testButton());
        QTRY_VERIFY(hook->testResult()->isVisible());
        // Slack addresses come back shortened: the line under the field says how to re-enable.
        hook->urlField()->setText(QStringLiteral("https://hooks.slack.com/services/T000/B000/XXXXXXXXXXXX"));
        hook->formatMenu()->setCurrentIndex(hook->formatMenu()->findText(QStringLiteral("Slack")));
        // Qt sends activated only when the user picks an entry, not when code sets the index, so
        // the test sends it by hand. Without it the section would not hear of the new format.
        emit hook->formatMenu()->activated(hook->formatMenu()->currentIndex());
        press(hook->saveButton());
        QTRY_VERIFY(s.store().selectedInbox()->webhook.urlMasked.value_or(false));
        // At once, without a rebuild: the field shows the record's shortened form, so there is
        // nothing to save again, and the line under it says why.
        const QString shortened = *s.store().selectedInbox()->webhook.url;
        // The last part of a Slack address is what makes it secret, so the record that comes back
        // must not hold it.
        QVERIFY(!shortened.contains(QStringLiteral("XXXXXXXXXXXX")));
        QTRY_COMPARE(hook->urlField()->text(), shortened);
        QVERIFY(hook->maskedLine()->isVisible());
        // The field now equals the record. Had it kept the full typed address, it would differ and
        // Save would stay enabled.
        QVERIFY(!hook->saveButton()->isEnabled());
        QM_VERIFY_LAYOUT(s.view);
        press(hook->removeButton());
        QTRY_COMPARE(hook->urlField()->text(), QString());
        QTRY_VERIFY(!hook->deliveryBlock()->isVisible());
    }

    void disabledWebhook()
    {
        // Inboxes made elsewhere get their setup on first use; the second one's webhook was
        // turned off after failures.
        Screen s;
        // Zero means that none was found; the check after the loop then stops the test before it
        // opens the wrong inbox.
        qint64 disabled = 0;
        {
            // The inboxes are made directly in the server's data, so its lock is needed. It is
            // released at the end of the block, before open(), whose requests could not be
            // answered otherwise.
            std::lock_guard guard(s.env.api().lock());
            for (int i = 0; i < 2; ++i) {
                const qint64 id = createFeedbackInbox(s.env.api(), s.env.userId, {QStringLiteral("Made %1").arg(i), QStringLiteral("ios"),
                                                                                   QStringLiteral("conversation"), 3});
                // The test needs the inbox with the even id, the one whose webhook the checks
                // below expect to be disabled. Two are made so that one of them has such an id.
                if (id % 2 == 0)
                    disabled = id;
            }
        }
        QVERIFY(disabled);
        QVERIFY(s.open(disabled));
        FeedbackWebhookSection *hook = s.page()->webhook();
        QVERIFY(hook->disabledNotice()->isVisible());
        QVERIFY(hook->disabledNotice()->textLabel()->text().startsWith(QStringLiteral("Deliveries kept failing, so we stopped sending them 2d ago.")));
        QCOMPARE(hook->lastDelivery()->text(), QStringLiteral("HTTP 503 \u00B7 2d ago"));
        QVERIFY(!hook->failuresLine()->isVisible());  // hidden while disabled, whatever the count
        QVERIFY(hook->signingNote()->isVisible());
        // The same address again turns it back on.
        QVERIFY(hook->saveButton()->isEnabled());
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*hook, QStringLiteral("feedback-setup-webhook-disabled")));
        // Normally an unchanged address leaves nothing to save. Here Save is how the deliveries
        // are started again, so it is enabled until the record has no disabledAt any more.
        press(hook->saveButton());
        QTRY_VERIFY(!hook->disabledNotice()->isVisible());
        QVERIFY(!s.store().selectedInbox()->webhook.disabledAt);
        QVERIFY(!hook->saveButton()->isEnabled());
    }

    void deletion()
    {
        Screen s;
        const qint64 keep = s.enabledApp(QStringLiteral("760001"));
        const qint64 gone = s.enabledApp(QStringLiteral("760002"));
        QVERIFY(s.open(gone));
        // Shortened before any notice exists, so the one shown after the deletion goes after 400
        // ms and fits well within the 1500 ms allowed below.
        FeedbackSetupNoticeLine::noticeMs = 400;
        FeedbackDangerSection *danger = s.page()->danger();
        press(danger->openButton());
        QVERIFY(danger->panel()->isVisible());
        QVERIFY(!danger->deleteButton()->isEnabled());
        QCOMPARE(danger->panelTitle()->text(), QStringLiteral("Delete feedback for App 760002?"));
        danger->field()->setText(QStringLiteral("App 7600"));
        // The start of the name is not enough; the whole name must be typed.
        QVERIFY(!danger->deleteButton()->isEnabled());
        // The Enter key does not pass through the button, so the disabled button gives no
        // protection here. The handler has to compare the name by itself.
        emit danger->field()->submitted();  // no match: nothing
        QVERIFY(!s.store().isBusy(FeedbackSetupStore::Busy::deleteInbox));
        // Another case and blanks around it match; cancelling empties the next opening.
        danger->field()->setText(QStringLiteral("  app 760002\t"));
        QVERIFY(danger->deleteButton()->isEnabled());
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*danger, QStringLiteral("feedback-setup-delete")));
        press(danger->cancelButton());
        press(danger->openButton());
        // The name typed before cancelling must not still be there, or the next opening would have
        // Delete enabled from the start.
        QCOMPARE(danger->field()->text(), QString());
        danger->field()->setText(QStringLiteral("APP 760002"));
        emit danger->field()->submitted();
        // After the deletion the remaining inbox is opened, so the user does not end up on a page
        // whose inbox is gone.
        QTRY_VERIFY(s.page() && s.page()->inboxID() == keep);
        QVERIFY(!s.view->picker()->row(gone));
        QTRY_VERIFY(s.page()->noticeLine()->isVisible());
        QVERIFY(s.page()->noticeLine()->notice()->titleLabel()->text().contains(QStringLiteral("760002")));
        // The notice goes by itself (here after a shortened time).
        QTRY_VERIFY_WITH_TIMEOUT(!s.store().notice(), 1500);
        QVERIFY(!s.page()->noticeLine()->isVisible());
        // The value is static, so it is set to five seconds again for the tests that run after
        // this one.
        FeedbackSetupNoticeLine::noticeMs = 5000;
    }

    void enablePanel()
    {
        Screen s;
        s.enabledApp(QStringLiteral("770000"));
        // Keeps the ids in the order of creation: index 2 is App 770003 and index 4 is App 770005.
        // The checks below rely on that.
        QList<qint64> apps;
        for (int i = 1; i <= 9; ++i)
            apps << s.env.addTrackedApp(QStringLiteral("77000%1").arg(i));
        QVERIFY(s.open());
        press(s.view->picker()->enableRow());
        QTRY_VERIFY(s.view->enablePanel());
        FeedbackEnablePanel *panel = s.view->enablePanel();
        QCOMPARE(panel->section()->titleLabel()->text(), QStringLiteral("Enable feedback for an app"));
        QVERIFY(panel->cancelButton()->isVisible());
        QVERIFY(panel->searchField()->isVisible());
        // Ten apps are tracked, but the one that already has an inbox is not offered again.
        QCOMPARE(panel->shownIDs().size(), 9);
        QM_VERIFY_LAYOUT(s.view);
        QVERIFY(testsupport::saveInBothAppearances(*s.view, QStringLiteral("feedback-setup-enable")));
        panel->searchField()->setText(QStringLiteral("  app 770003 "));
        QCOMPARE(panel->shownIDs(), QList<qint64>{apps[2]});
        panel->searchField()->setText(QStringLiteral("nothing like it"));
        QVERIFY(panel->noMatch()->isVisible());
        // The note about a shortened list would make no sense next to "no match", so only one of
        // the two shows.
        QVERIFY(!panel->note()->isVisible());
        QM_VERIFY_LAYOUT(s.view);
        panel->searchField()->setText(QString());
        press(panel->enableButton(apps[4]));
        // The busy state is set during the press, so the button text and the other, disabled
        // buttons can be checked before the answer comes.
        QVERIFY(s.store().isEnabling());
        QCOMPARE(panel->enableButton(apps[4])->title(), std::optional<QString>(QStringLiteral("Enabling...")));
        QVERIFY(!panel->enableButton(apps[0])->isEnabled());
        QTRY_VERIFY(s.page());
        QCOMPARE(s.page()->nameLabel()->text(), QStringLiteral("App 770005"));
    }

    // What a person does on the demo, one step after another on one screen.
    void walkThrough()
    {
        Screen s;
        const qint64 app = s.env.addTrackedApp(QStringLiteral("790001"));
        QVERIFY(s.open());
        QTRY_VERIFY(s.view->enablePanel());
        press(s.view->enablePanel()->enableButton(app));
        QTRY_VERIFY(s.page());
        // One pointer serves for nearly the whole walk, because changes to the record update the
        // page in place. It is no longer valid after the deletion at the end.
        FeedbackInboxSettingsView *page = s.page();
        const qint64 inbox = page->inboxID();

        // Pause, then rotate the key.
        press(page->status()->acceptingBox());
        QTRY_VERIFY(!s.store().selectedInbox()->accepting);
        const QString key = s.store().selectedInbox()->publicKey;
        press(page->keys()->rotateButton());
        press(page->keys()->confirm()->confirmButton());
        // Waits for the key to change and not just for the question to close, since the copied
        // prompt is later compared with the key in the store.
        QTRY_VERIFY(s.store().selectedInbox()->publicKey != key);
        QTRY_VERIFY(page->keys()->previousKey()->isVisible());

        // Verify: the app is not the account's own, so the answer says so under the button.
        press(page->status()->verifyButton());
        QTRY_VERIFY(page->status()->verifyMessage()->isVisible());
        QVERIFY(!page->status()->verifyMessage()->text().isEmpty());

        // Copy the prompt; save a review message.
        QTRY_VERIFY(page->integrate()->copyButton()->isEnabled());
        press(page->integrate()->copyButton());
        // The prompt is copied after the rotation, so it must hold the new key.
        QVERIFY(s.copied.last().contains(s.store().selectedInbox()->publicKey));
        page->review()->editor()->setPlainText(QStringLiteral("Thanks for helping us improve!"));
        press(page->review()->saveButton());
        QTRY_COMPARE(s.store().selectedInbox()->reviewRequestMessage, std::optional<QString>(QStringLiteral("Thanks for helping us improve!")));

        // Make an identity secret, then replace it.
        press(page->identity()->generateButton());
        QTRY_VERIFY(page->identity()->secretBox());
        page->identity()->secretBox()->savedButton()->click();
        QTRY_VERIFY(page->identity()->replaceButton()->isVisible());
        press(page->identity()->replaceButton());
        press(page->identity()->confirm()->confirmButton());
        QTRY_VERIFY(page->identity()->secretBox());
        QTRY_VERIFY(!page->identity()->confirm());

        // Save, test and remove a webhook.
        page->webhook()->urlField()->setText(QStringLiteral("https://hooks.example.test/walk"));
        press(page->webhook()->saveButton());
        // The test button is there only for a saved webhook, so its appearance marks the end of
        // saving, and its disappearance below the end of removing.
        QTRY_VERIFY(page->webhook()->testButton()->isVisible());
        press(page->webhook()->testButton());
        QTRY_VERIFY(page->webhook()->testResult()->isVisible());
        press(page->webhook()->removeButton());
        QTRY_VERIFY(!page->webhook()->testButton()->isVisible());
        QCOMPARE(page->webhook()->urlField()->text(), QString());

        // Feedback only, then delete the inbox: the app can be enabled again.
        press(page->status()->modeChoice()->card(FeedbackInboxMode::collect));
        QTRY_VERIFY(!page->review()->isVisible());
        press(page->danger()->openButton());
        page->danger()->field()->setText(QStringLiteral("App 790001"));
        press(page->danger()->deleteButton());
        // That was the only inbox, so the screen falls back to the enable panel.
        QTRY_VERIFY(s.view->enablePanel());
        QVERIFY(!s.view->picker()->row(inbox));
        // A button for the app means that it is in the list again; for an app that is not listed
        // there would be none.
        QVERIFY(s.view->enablePanel()->enableButton(app));
        QM_VERIFY_LAYOUT(s.view);
    }

    void enableMatching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        const QStringList all{QStringLiteral("Calendar"), QStringLiteral("Notes"), QStringLiteral("iCal Sync")};
        QTest::newRow("empty") << QString() << all;
        QTest::newRow("blanks") << QStringLiteral("  \t ") << all;
        // The query is trimmed and the case ignored, so it finds "Cal" at the start of one name
        // and in the middle of another. The order of the list is kept, with no ranking by where
        // the match is.
        QTest::newRow("anywhere, any case, in order") << QStringLiteral(" CAL") << QStringList{QStringLiteral("Calendar"), QStringLiteral("iCal Sync")};
        QTest::newRow("none") << QStringLiteral("zzz") << QStringList{};
    }
    void enableMatching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QList<FeedbackTrackableApp> apps;
        for (const QString &name : {QStringLiteral("Calendar"), QStringLiteral("Notes"), QStringLiteral("iCal Sync")})
            apps.append(FeedbackTrackableApp{apps.size() + 1, name, std::nullopt, QStringLiteral("ios")});
        QStringList names;
        for (const FeedbackTrackableApp &app : FeedbackEnablePanel::matches(apps, query))
            names << app.name;
        QCOMPARE(names, found);
    }

    void enableListCapsAtFifty()
    {
        Screen s;
        // One app more than the list shows. The number is padded to four digits, which gives ids
        // from 780000 to 780050, all of the same length and none twice.
        for (int i = 0; i < 51; ++i)
            s.env.addTrackedApp(QStringLiteral("78%1").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(s.open());
        QTRY_VERIFY(s.view->enablePanel());
        FeedbackEnablePanel *panel = s.view->enablePanel();
        // The cap cuts the list, not the count: the note still speaks of 51, and the search is the
        // way to the one left out.
        QCOMPARE(panel->shownIDs().size(), 50);
        QVERIFY(panel->note()->isVisible());
        QCOMPARE(panel->note()->text(), QStringLiteral("Showing 50 of 51. Search to find the others."));
        QM_VERIFY_LAYOUT(s.view);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFeedbackSetupScreen)
#include "tst_feedback_setup_screen.moc"
