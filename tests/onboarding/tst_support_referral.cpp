// The support sheet (page addresses, the message rules, sending against the stand-in, failures,
// screenshots) and the referral prompt store (decoding, the banner rule, copying, dismissal, and
// only the newest load applying its answer).
#include "account/AccountRecords.h"
#include "app/AppSection.h"
#include "onboarding/ReferralPromptStore.h"
#include "onboarding/SupportSheet.h"
#include "support/AppearanceShots.h"
#include "support/DrawnText.h"
#include "support/LayoutCheck.h"
#include "support/SignedInEnv.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

class TestSupportReferral : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { kit::setInstantMotionForTesting(true); }

    // The address is sent along with a support message. It isn't always built from the section's
    // name: keywords becomes "research", and reverse lookup keeps a plain space, unescaped.
    void pageAddressesPerSection_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<QString>("address");
        QTest::newRow("dashboard") << AppSection::dashboard << QStringLiteral("mac://dashboard");
        QTest::newRow("keywords") << AppSection::keywords << QStringLiteral("mac://research");
        QTest::newRow("apps") << AppSection::apps << QStringLiteral("mac://apps");
        QTest::newRow("reverse lookup") << AppSection::reverseLookup << QStringLiteral("mac://reverse lookup");
        QTest::newRow("lists") << AppSection::lists << QStringLiteral("mac://lists");
        QTest::newRow("icons") << AppSection::icons << QStringLiteral("mac://icons");
        QTest::newRow("feedback") << AppSection::feedback << QStringLiteral("mac://feedback");
        QTest::newRow("analytics") << AppSection::analytics << QStringLiteral("mac://analytics");
        QTest::newRow("settings") << AppSection::settings << QStringLiteral("mac://settings");
    }
    void pageAddressesPerSection()
    {
        QFETCH(AppSection, section);
        QFETCH(QString, address);
        QCOMPARE(SupportSheet::pageURL(section), address);
    }

    void messageRules()
    {
        // Without a known email the text speaks of the account's address in general; with one it
        // names it, so the reader sees where the reply will go.
        QCOMPARE(SupportSheet::introText(std::nullopt),
                 QStringLiteral("Question, problem or idea - write it here and we'll reply to your account email."));
        QCOMPARE(SupportSheet::introText(QStringLiteral("ada@example.test")),
                 QStringLiteral("Question, problem or idea - write it here and we'll reply to ada@example.test."));
        using S = SupportSheet::SendState;
        // Text counts only after trimming, so spaces and line breaks alone can't be sent. Trimming
        // is also applied to what goes out.
        QVERIFY(!SupportSheet::canSend(S::idle, QStringLiteral("   \n")));
        QVERIFY(SupportSheet::canSend(S::idle, QStringLiteral(" x \n")));
        QCOMPARE(SupportSheet::outgoingMessage(QStringLiteral(" \n x \n")), QStringLiteral("x"));
        // The state matters as much as the text: a running send blocks another one, while a failed
        // send may be repeated.
        QVERIFY(!SupportSheet::canSend(S::sending, QStringLiteral("x")));
        QVERIFY(SupportSheet::canSend(S::failed, QStringLiteral("x")));
        // Characters as a reader counts them: a flag is one.
        const QString flag = QStringLiteral("\U0001F1E8\U0001F1ED");
        // The x's already fill the limit, so the flag is dropped completely and no half of it is
        // left at the end.
        QCOMPARE(SupportSheet::outgoingMessage(QString(SupportSheet::maxLength, u'x') + flag), QString(SupportSheet::maxLength, u'x'));
        // One place is free here. The first flag takes it as a single character, the second falls
        // away, and the result may hold more code units than the limit's number.
        QCOMPARE(SupportSheet::outgoingMessage(QString(SupportSheet::maxLength - 1, u'x') + flag + flag),
                 QString(SupportSheet::maxLength - 1, u'x') + flag);
    }

    // The limit also applies to text set in the editor, which cuts it instead of refusing it:
    // 6,000 letters become 5,000.
    void editorKeepsAtMostFiveThousandCharacters()
    {
        SignedInEnv env;
        SupportSheet sheet(env.client, QStringLiteral("mac://apps"), std::nullopt);
        sheet.setMessage(QString(6000, QLatin1Char('a')));
        QCOMPARE(sheet.message().size(), 5000);
        const QString emoji = QStringLiteral("\U0001F600");
        QString many;
        for (int i = 0; i < 5003; ++i)
            many += emoji;
        // Each emoji is a surrogate pair of two code units. Of 5,003 emoji the first 5,000 stay,
        // so size() gives 10,000; a limit on code units would have kept only 2,500.
        sheet.setMessage(many);
        QCOMPARE(sheet.message().size(), 5000 * 2);  // 5,000 emoji, not 5,000 code units
    }

    // "Or email" and the address after it read as one sentence: between the end of the one and the
    // start of the other, as drawn, stands one word's space.
    void emailLinkStandsOneSpaceAfterItsSentence()
    {
        SignedInEnv env;
        SupportSheet sheet(env.client, QStringLiteral("mac://apps"), std::nullopt);
        sheet.show();
        // Visibility and drawn positions mean something only once the window is on screen, so
        // nothing is searched or measured before.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QLabel *hint = nullptr;
        // The label is recognised by the end of its text and the link below by its "@". Rewording
        // either one makes the search come back empty and the test fail there.
        for (QLabel *label : sheet.findChildren<QLabel *>())
            if (label->isVisible() && label->text().endsWith(QStringLiteral("Or email")))
                hint = label;
        QVERIFY(hint);
        QWidget *link = nullptr;
        for (QAbstractButton *button : sheet.findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text().contains(QLatin1Char('@')))
                link = button;
        QVERIFY(link);
        // Joins the rectangles of the text a widget really draws and moves them into the sheet's
        // coordinates. Widget edges wouldn't do, as they include margins and padding that the
        // reader doesn't see as distance.
        const auto drawnText = [&sheet](QWidget *w) {
            QRectF all;
            for (const testsupport::DrawnItem &item : testsupport::drawnItems(w))
                if (item.isText())
                    all |= item.rect.translated(w->mapTo(&sheet, QPoint(0, 0)));
            return all;
        };
        const QRectF sentence = drawnText(hint);
        const QRectF address = drawnText(link);
        // If no text was found, the rectangle is empty and the gap computed from it would be a
        // meaningless number.
        QVERIFY(!sentence.isEmpty() && !address.isEmpty());
        // The expected distance is the width of a space in the sentence's own font. One point of
        // tolerance absorbs rounding in the layout.
        const qreal space = QFontMetricsF(hint->font()).horizontalAdvance(QLatin1Char(' '));
        const qreal gap = address.left() - sentence.right();
        QVERIFY2(std::abs(gap - space) <= 1, qPrintable(QStringLiteral("%1 between, a space is %2").arg(gap).arg(space)));
    }

    void sendsTheMessageWithItsPage()
    {
        SignedInEnv env;
        SupportSheet sheet(env.client, QStringLiteral("mac://reverse lookup"), QStringLiteral("ada@example.test"));
        sheet.show();
        // No message has been typed yet, so there is nothing to send and the button is off.
        QVERIFY(!sheet.sendButton()->isEnabled());
        QM_VERIFY_LAYOUT(&sheet);
        QVERIFY(testsupport::saveInBothAppearances(sheet, QStringLiteral("support-sheet-empty")));
        sheet.setMessage(QStringLiteral("  The chart is empty.\n"));
        QVERIFY(sheet.sendButton()->isEnabled());
        testsupport::run(sheet.send());
        QCOMPARE(sheet.state(), SupportSheet::SendState::sent);
        // Success clears the editor, so the text that was sent can't go out a second time.
        QVERIFY(sheet.message().isEmpty());
        QVERIFY(sheet.sentView()->isVisible());
        QM_VERIFY_LAYOUT(&sheet);
        QVERIFY(testsupport::saveInBothAppearances(sheet, QStringLiteral("support-sheet-sent")));
        std::lock_guard guard(env.api().lock());
        const auto rows = env.api().db().query(QStringLiteral("SELECT message, page_url FROM support_messages WHERE user_id = ?"), {env.userId});
        // Exactly one row for this user: the message arrived, and it arrived once.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("message")).toString(), QStringLiteral("The chart is empty."));
        QCOMPARE(rows.first().value(QStringLiteral("page_url")).toString(), QStringLiteral("mac://reverse lookup"));
    }

    // A successful answer needs no content. Neither a body of zero bytes, which isn't valid JSON,
    // nor an empty object may turn a delivered message into a failure.
    void emptyAnswersCountAsSent_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("empty object") << QByteArray("{}");
    }
    void emptyAnswersCountAsSent()
    {
        QFETCH(QByteArray, body);
        SignedInEnv env;
        // Only the body is set; the other parts of the reply keep their defaults.
        standin::Reply reply;
        reply.body = body;
        env.force(QStringLiteral("POST"), QStringLiteral("support"), reply);
        SupportSheet sheet(env.client, QStringLiteral("mac://apps"), std::nullopt);
        sheet.setMessage(QStringLiteral("Hello"));
        testsupport::run(sheet.send());
        QCOMPARE(sheet.state(), SupportSheet::SendState::sent);
    }

    void aFailureKeepsTheMessage()
    {
        SignedInEnv env;
        env.force(QStringLiteral("POST"), QStringLiteral("support"), standin::Reply::error(500, QStringLiteral("Mail is down")));
        SupportSheet sheet(env.client, QStringLiteral("mac://apps"), std::nullopt);
        sheet.resize(440, 400);
        sheet.show();
        sheet.setMessage(QStringLiteral("Hello"));
        testsupport::run(sheet.send());
        QCOMPARE(sheet.state(), SupportSheet::SendState::failed);
        // The server's own message is appended in brackets to the general sentence, so the user
        // sees both what to do and why it failed.
        QCOMPARE(sheet.failureText(), QStringLiteral("Could not send your message. Please try again. (Mail is down)"));
        // The text stays in the editor and the button stays enabled, so trying again takes one
        // click and no retyping.
        QCOMPARE(sheet.message(), QStringLiteral("Hello"));
        QVERIFY(sheet.failureLabel()->isVisible());
        QVERIFY(sheet.sendButton()->isEnabled());
        QM_VERIFY_LAYOUT(&sheet);
        QVERIFY(testsupport::saveInBothAppearances(sheet, QStringLiteral("support-sheet-failed")));
        // An over-long message is refused by the server too.
        SignedInEnv other;
        SupportSheet again(other.client, QStringLiteral("mac://apps"), std::nullopt);
        // Written by hand and sent through the client directly, since the sheet would cut the text
        // to 5,000 characters and never send the 5,001 needed here.
        const QByteArray body = "{\"message\":\"" + QByteArray(5001, 'a') + "\",\"page_url\":\"mac://apps\"}";
        try {
            testsupport::run(other.client.request(QStringLiteral("support"), HTTPMethod::post, {}, body));
            // Reached only when the request didn't throw, in which case the server took a message
            // it should have refused.
            QFAIL("a message over the limit was accepted");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::validation);
        }
    }

    void referralRecordDecodesAndCredits()
    {
        // The slashes are escaped as JSON allows. A balance with a leading minus means money owed
        // to the user, so "-$12.00" is shown as a credit of "$12.00".
        const auto full = APIClient::decode<std::optional<ReferralResponse>>(
            "{\"code\":\"QM1\",\"link\":\"https:\\/\\/q.example\\/r\\/QM1\",\"signups\":4,\"rewarded\":1,\"prompt_dismissed\":false,\"balance\":\"-$12.00\"}");
        QVERIFY(full);
        QCOMPARE(full->accountCredit(), std::optional<QString>(QStringLiteral("$12.00")));
        // A JSON null is a valid answer meaning that there is no record; it gives an empty
        // optional instead of an error.
        QVERIFY(!APIClient::decode<std::optional<ReferralResponse>>("null"));
        // The counts are required: this answer lacks "signups", so decoding throws even though the
        // code is there.
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<std::optional<ReferralResponse>>(R"({"code":"QM1","rewarded":1})"));
        ReferralResponse r;
        // Credit exists only when text follows a leading minus: "-15" gives "15", a lone "-" gives
        // nothing, and amounts without the sign are no credit.
        for (const auto &[balance, credit] : std::initializer_list<std::pair<std::optional<QString>, std::optional<QString>>>{
                 {QStringLiteral("-15"), QStringLiteral("15")},
                 {QStringLiteral("-"), std::nullopt},
                 {QStringLiteral("0"), std::nullopt},
                 {QStringLiteral("$5.00"), std::nullopt},
                 {std::nullopt, std::nullopt}}) {
            r.balance = balance;
            QCOMPARE(r.accountCredit(), credit);
        }
        // The saved copy uses the field names and leaves absent values out.
        ReferralResponse plain;
        plain.code = QStringLiteral("QM1");
        plain.signups = 2;
        // The counts are always written, even a "rewarded" of zero, which keeps the copy decodable
        // given that the counts are required.
        QCOMPARE(json::encode(plain, json::Keys::plain), QByteArray(R"({"code":"QM1","signups":2,"rewarded":0})"));
    }

    // The banner needs a decoded record with a code that hasn't been dismissed. A missing
    // dismissal key counts as not dismissed, and an empty code still counts as a code, while null
    // doesn't.
    void bannerRule_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("shows");
        QTest::newRow("code, no dismissal key") << QByteArray(R"({"code":"A","signups":0,"rewarded":0})") << true;
        QTest::newRow("dismissed") << QByteArray(R"({"code":"A","signups":0,"rewarded":0,"prompt_dismissed":true})") << false;
        QTest::newRow("not dismissed") << QByteArray(R"({"code":"A","signups":0,"rewarded":0,"prompt_dismissed":false})") << true;
        QTest::newRow("empty code") << QByteArray(R"({"code":"","signups":0,"rewarded":0})") << true;
        QTest::newRow("null code") << QByteArray(R"({"code":null,"link":"x","signups":0,"rewarded":0})") << false;
        // Fails one step earlier than the others: without the required count the answer can't be
        // decoded, so the store has no record to show.
        QTest::newRow("no signups") << QByteArray(R"({"code":"A","rewarded":0})") << false;
        QTest::newRow("null answer") << QByteArray("null") << false;
    }
    void bannerRule()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, shows);
        SignedInEnv env;
        standin::Reply reply;
        reply.body = answer;
        env.force(QStringLiteral("GET"), QStringLiteral("referrals"), reply);
        ReferralPromptStore store(env.client);
        testsupport::run(store.load());
        QCOMPARE(store.shouldShow(), shows);
    }

    void copyDismissAndReload()
    {
        SignedInEnv env;
        ReferralPromptStore store(env.client);
        QClipboard *clipboard = QApplication::clipboard();
        // Known text is placed first, so the test can tell a copy that did nothing from one that
        // put an empty string there.
        clipboard->setText(QStringLiteral("before"));
        store.copyLink();  // nothing loaded: the clipboard keeps its text
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
        testsupport::run(store.load());
        QVERIFY(store.shouldShow());
        store.copyLink();
        QCOMPARE(clipboard->text(), *store.referrals()->link);
        QVERIFY(!clipboard->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));  // meant to be shared

        // Dismissed: hidden at once, before the server has answered.
        store.setDismissedLocally(true);
        QVERIFY(!store.shouldShow());
        // Now the server is told. The load that follows clears the local flag, and the banner
        // stays hidden because the server's record says it was dismissed.
        testsupport::run(store.dismissPrompt());
        testsupport::run(store.load());  // the next load reads the server's record
        QVERIFY(!store.dismissedLocally());
        QCOMPARE(store.referrals()->promptDismissed, std::optional<bool>(true));
        QVERIFY(!store.shouldShow());

        // A failed load empties the record.
        env.server.stop();
        // The record isn't kept from the earlier load: after a failure the store has none, and
        // with it goes the banner.
        testsupport::run(store.load());
        QVERIFY(!store.referrals());
    }

    void onlyTheNewestLoadApplies()
    {
        SignedInEnv env;
        ReferralPromptStore store(env.client);
        env.setSetting(QStringLiteral("referrals.delay_ms"), QStringLiteral("800"));
        // The coroutine starts running when it is called; keeping the task without waiting leaves
        // its request open in the background.
        QCoro::Task<void> first = store.load();  // reads "not dismissed", answers late
        // Waits until the server has done the first read. Otherwise that read might happen after
        // the dismissal, and both answers would be alike. The lock is taken afresh for each poll,
        // so the server can work in between.
        QVERIFY(env.waitUntil([&] {
            std::lock_guard guard(env.api().lock());
            return env.api().setting(QStringLiteral("referrals.reads")) == QLatin1String("1");
        }));
        env.setSetting(QStringLiteral("referrals.delay_ms"), QStringLiteral("0"));
        // Sent through the client and not the store, so the store's local flag stays out of it and
        // only the loaded records decide the outcome.
        testsupport::run(env.client.request(QStringLiteral("referrals/dismiss-prompt"), HTTPMethod::post));
        testsupport::run(store.load());
        QCOMPARE(store.referrals()->promptDismissed, std::optional<bool>(true));
        // Lets the old answer arrive last. It still says "not dismissed", and applying it would
        // bring the banner back. A task can only be moved, not copied, into the helper that waits
        // for it.
        testsupport::run(std::move(first));
        QCOMPARE(store.referrals()->promptDismissed, std::optional<bool>(true));
        QVERIFY(!store.shouldShow());
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestSupportReferral)
#include "tst_support_referral.moc"
