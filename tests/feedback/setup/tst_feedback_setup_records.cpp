// The feedback setup records read from literal answers, the settings change body and its two
// builders, and every text the setup screens derive from the records.
#include "FeedbackSetupFixtures.h"
#include "feedback/setup/FeedbackSetupFormat.h"
#include "feedback/setup/FeedbackSetupService.h"
#include "service/APIClient.h"
#include "service/APIError.h"

#include <QTest>

using namespace FeedbackSetupFormat;

namespace {

// Decodes a literal answer, giving tests a complete record whose fields they then change one at a
// time.
FeedbackSetupInbox inbox(const QByteArray &json = fbsetup::inboxJson(1))
{
    return APIClient::decode<FeedbackSetupInbox>(json);
}

} // namespace

class TestFeedbackSetupRecords : public QObject {
    Q_OBJECT

private slots:
    void recordsDecodeByTheWireRules()
    {
        const auto setup = APIClient::decode<FeedbackSetupResponse>(fbsetup::setupJson(fbsetup::inboxJson(1) + "," + fbsetup::inboxJson(2, "collect")));
        QCOMPARE(setup.inboxes.size(), 2);
        QCOMPARE(setup.inboxes[1].mode, QStringLiteral("collect"));
        QCOMPARE(setup.ownershipHelp.hasAsc, true);
        // Null limits read as absent. Limits that are present but malformed are a different case,
        // tested below.
        QVERIFY(!setup.attachmentLimits);
        const FeedbackSetupInbox first = setup.inboxes.first();
        QCOMPARE(first.reviewStats.sent, 4);
        // The literal has just sent and clicked, so the other statistics are optional and their
        // absence does not fail the record.
        QVERIFY(!first.reviewStats.ctr && !first.reviewStats.ratingThen);
        QVERIFY(!first.webSetupUrl);
        // The key is missing in the check above and an explicit null here; both must read as no
        // address.
        QCOMPARE(inbox(fbsetup::inboxJson(3, "conversation", "k", R"({"url":null,"format":"json","has_secret":false,"failures":0})",
                                         R"(,"web_setup_url":null)"))
                     .webSetupUrl,
                 std::nullopt);
        // Unknown texts decode and stay text.
        const FeedbackSetupInbox odd = inbox(fbsetup::inboxJson(4, "broadcast", "k", R"({"url":null,"format":"teams","has_secret":false,"failures":0})"));
        // Mode and format are kept as text and turned into an enum separately, which gives nothing
        // for an unknown value. One inbox with a newer mode therefore cannot make the whole answer
        // unreadable.
        QVERIFY(!feedbackInboxModeFromRaw(odd.mode));
        QVERIFY(!feedbackWebhookFormatFromRaw(odd.webhook.format));
        // The whole answer fails without its web setup address, or with broken attachment limits.
        QByteArray noWeb = fbsetup::setupJson(fbsetup::inboxJson(1));
        // The text must match the fixture exactly, with its leading comma and escaped slashes. If
        // it did not, nothing would be removed, decoding would succeed and the next check would
        // fail.
        noWeb.replace(R"(,"web_setup_url":"https:\/\/quenmoor.example\/feedback\/setup")", "");
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<FeedbackSetupResponse>(noWeb));
        QByteArray badLimits = fbsetup::setupJson(fbsetup::inboxJson(1));
        // The object is there but holds text where a number belongs. That fails the whole answer
        // and is not read as no limits.
        badLimits.replace(R"("attachment_limits":null)", R"("attachment_limits":{"max_files":"five"})");
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<FeedbackSetupResponse>(badLimits));
        // A rating with only its average.
        const auto rated = APIClient::decode<FeedbackReviewStats>(R"({"sent":1,"clicked":0,"rating_then":{"average":4.2}})");
        QCOMPARE(rated.ratingThen->average, std::optional<double>(4.2));
        // Average and count are optional independently of each other; ratingText() has a rule for
        // either one missing.
        QVERIFY(!rated.ratingThen->count);
    }

    void bodiesLeaveAbsentFieldsOut()
    {
        FeedbackInboxPatch onlyAccepting;
        // False is a value, not an absence: a field is left out when it was not set, so switching
        // something off still reaches the server.
        onlyAccepting.accepting = false;
        QCOMPARE(json::encode(onlyAccepting, json::Keys::wire), QByteArray(R"({"accepting":false})"));
        QCOMPARE(json::encode(FeedbackInboxPatch{}, json::Keys::wire), QByteArray("{}"));
        QCOMPARE(json::encode(LiveFeedbackSetupService::EnableBody{7}, json::Keys::wire), QByteArray(R"({"tracked_app_id":7})"));
        // A null QString goes out as empty text, neither as null nor left out.
        QCOMPARE(json::encode(LiveFeedbackSetupService::DeleteBody{QString()}, json::Keys::wire), QByteArray(R"({"confirm":""})"));
        // The path has no leading slash; the suffix brings its own.
        QCOMPARE(LiveFeedbackSetupService::inboxPath(42, QStringLiteral("/verify")), QStringLiteral("inbox/inboxes/42/verify"));
    }

    void reviewBuilder()
    {
        // The fixture has no custom review text and automatic requests off, which the first checks
        // and the last one build on. The builder compares the form with this record and sets just
        // what differs.
        FeedbackSetupInbox i = inbox();
        // Blank field over no custom text: nothing changes.
        QVERIFY(FeedbackInboxPatch::review(i, QStringLiteral("  \n"), false).isEmpty());
        i.reviewRequestMessage = QStringLiteral("Rate us");
        // The field is trimmed before comparing, so "  Rate us" with a line break equals the
        // stored "Rate us".
        QVERIFY(FeedbackInboxPatch::review(i, QStringLiteral("  Rate us\n"), false).isEmpty());
        // Over a custom text, a cleared field goes back to the default.
        QCOMPARE(FeedbackInboxPatch::review(i, QString(), false).reviewRequestMessage, std::optional<QString>(QString()));
        // Canonically equivalent texts are the same text; case is not folded.
        i.reviewRequestMessage = QStringLiteral("Caf\u00E9");
        // One side has é as a single code point, the other as e plus a combining accent. A plain
        // QString comparison would call them different and send a change the user did not make.
        QVERIFY(FeedbackInboxPatch::review(i, QStringLiteral("Cafe\u0301"), false).isEmpty());
        QVERIFY(!FeedbackInboxPatch::review(i, QStringLiteral("CAF\u00C9"), false).isEmpty());
        const FeedbackInboxPatch sw = FeedbackInboxPatch::review(i, QStringLiteral("Caf\u00E9"), true);
        QCOMPARE(sw.autoReviewRequest, std::optional<bool>(true));
        // The text is the same and the switch is not, so the body carries the switch alone.
        QVERIFY(!sw.reviewRequestMessage);
    }

    void webhookBuilder()
    {
        FeedbackSetupInbox i = inbox();
        i.webhook.url = QStringLiteral("https://hooks.example/a");
        i.webhook.format = QStringLiteral("json");
        QVERIFY(FeedbackInboxPatch::webhook(i, QStringLiteral(" https://hooks.example/a "), FeedbackWebhookFormat::json).isEmpty());
        // No format means leave the stored one, so it adds nothing to the body.
        QVERIFY(FeedbackInboxPatch::webhook(i, QStringLiteral("https://hooks.example/a"), std::nullopt).isEmpty());
        // A disabled webhook saved with the same address comes back on.
        i.webhook.disabledAt = QStringLiteral("2026-05-01T00:00:00Z");
        // An unchanged address is normally left out. For a disabled webhook it is sent again,
        // since an empty body would give the server nothing to switch back on.
        QCOMPARE(FeedbackInboxPatch::webhook(i, QStringLiteral("https://hooks.example/a"), std::nullopt).webhookUrl,
                 std::optional<QString>(QStringLiteral("https://hooks.example/a")));
        QCOMPARE(FeedbackInboxPatch::webhook(i, QStringLiteral("https://hooks.example/a"), FeedbackWebhookFormat::slack).webhookFormat,
                 std::optional<QString>(QStringLiteral("slack")));
        // Blank stored address, disabled, blank field: no address change.
        i.webhook.url.reset();
        // Without this case the rule for disabled webhooks would send a blank address although
        // none was stored.
        QVERIFY(FeedbackInboxPatch::webhook(i, QStringLiteral("  "), std::nullopt).isEmpty());

        // A masked address saved unchanged never goes out as the new address; a format change does.
        FeedbackSetupInbox masked = inbox();
        masked.webhook.url = QStringLiteral("https://hooks.slack.com/services/T000/\u2022\u2022\u2022\u2022");
        masked.webhook.urlMasked = true;
        masked.webhook.format = QStringLiteral("slack");
        masked.webhook.disabledAt = QStringLiteral("2026-05-01T00:00:00Z");
        // Masking outranks the rule for disabled webhooks: disabledAt is set, yet the address
        // stays out. Sending it would replace the real address with one that ends in bullets.
        const FeedbackInboxPatch unchanged = FeedbackInboxPatch::webhook(masked, *masked.webhook.url, std::nullopt);
        QVERIFY(!unchanged.webhookUrl);
        const FeedbackInboxPatch reformat = FeedbackInboxPatch::webhook(masked, *masked.webhook.url, FeedbackWebhookFormat::discord);
        QVERIFY(!reformat.webhookUrl);
        QCOMPARE(reformat.webhookFormat, std::optional<QString>(QStringLiteral("discord")));
        // A text that differs from the masked one counts as a new address, even though the record
        // is still flagged as masked.
        QCOMPARE(FeedbackInboxPatch::webhook(masked, QStringLiteral("https://hooks.slack.com/services/T000/real"), std::nullopt).webhookUrl,
                 std::optional<QString>(QStringLiteral("https://hooks.slack.com/services/T000/real")));
    }

    void statusSummary_data()
    {
        // QFETCH finds the columns by name at run time, so names and types here must match those
        // in statusSummary().
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<QString>("summary");
        // Normal states add nothing, so a healthy inbox shows its platform alone. The next row has
        // every part at once and fixes their order and the separator.
        QTest::newRow("all well") << "ios" << "conversation" << true << true << false << QStringLiteral("iOS");
        QTest::newRow("everything") << "android" << "collect" << false << false << true
                                    << QStringLiteral("Android \u00B7 Feedback only \u00B7 Unverified \u00B7 Paused \u00B7 Suspended");
        QTest::newRow("capital Android") << "Android" << "conversation" << true << true << false << QStringLiteral("Android");
        // "Android" matches in spite of its capital, but "macOS" is neither "mac" nor "android"
        // and falls through to the default, iOS.
        QTest::newRow("macOS is not mac") << "macOS" << "conversation" << true << true << false << QStringLiteral("iOS");
        QTest::newRow("mac") << "mac" << "conversation" << true << false << false << QStringLiteral("Mac App Store \u00B7 Paused");
    }
    void statusSummary()
    {
        QFETCH(QString, platform);
        QFETCH(QString, mode);
        QFETCH(bool, verified);
        QFETCH(bool, accepting);
        QFETCH(bool, suspended);
        QFETCH(QString, summary);
        FeedbackSetupInbox i = inbox();
        i.platform = platform;
        i.mode = mode;
        i.verified = verified;
        i.accepting = accepting;
        i.suspended = suspended;
        // The qualified name is required: inside the class the test method of the same name hides
        // the function brought in by the using directive.
        QCOMPARE(FeedbackSetupFormat::statusSummary(i), summary);
    }

    void texts()
    {
        QCOMPARE(verificationSourceText(QStringLiteral("asc")), QStringLiteral("via App Store Connect"));
        QCOMPARE(verificationSourceText(QStringLiteral("play")), QStringLiteral("via Play Console"));
        QCOMPARE(verificationSourceText(QStringLiteral("admin")), QStringLiteral("by Quenmoor support"));
        // Sources are matched with case, and an unknown or missing one gives empty text rather
        // than a guess.
        QCOMPARE(verificationSourceText(QStringLiteral("ASC")), QString());
        QCOMPARE(verificationSourceText(std::nullopt), QString());

        // 0.125 is exact in binary, so this is a true tie at 12.5 and is rounded away from zero,
        // to 13; the negative case below goes to -13 in the same way.
        QCOMPARE(percentText(0.125), QStringLiteral("13%"));
        QCOMPARE(percentText(0.124), QStringLiteral("12%"));
        QCOMPARE(percentText(0), QStringLiteral("0%"));
        QCOMPARE(percentText(1), QStringLiteral("100%"));
        QCOMPARE(percentText(-0.125), QStringLiteral("-13%"));
        // An infinite value has no whole number to convert to, so the check asks just for some
        // text.
        QVERIFY(!percentText(std::numeric_limits<double>::infinity()).isEmpty());

        QCOMPARE(ratingText(FeedbackRating{4.5, 1234}), QStringLiteral("4.50 (1,234)"));
        // A missing count is shown as 0, but a missing average makes the whole text a dash, even
        // with a count of 12.
        QCOMPARE(ratingText(FeedbackRating{4.5, std::nullopt}), QStringLiteral("4.50 (0)"));
        QCOMPARE(ratingText(FeedbackRating{std::nullopt, 12}), QStringLiteral("-"));
        QCOMPARE(ratingText(std::nullopt), QStringLiteral("-"));

        FeedbackWebhookState hook;
        // The current time is passed in, so the result does not depend on when the test runs.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00Z"), Qt::ISODate);
        QCOMPARE(deliveryText(hook, now), QStringLiteral("none yet"));
        hook.lastDeliveryAt = QStringLiteral("2026-05-01T10:00:00Z");
        // Status 0 stands for a delivery that got no HTTP answer and must not read as "HTTP 0".
        // Only the start is compared, which leaves the wording of the time open.
        hook.lastStatus = 0;
        QVERIFY(deliveryText(hook, now).startsWith(QStringLiteral("no response \u00B7 ")));
        hook.lastStatus = 503;
        QVERIFY(deliveryText(hook, now).startsWith(QStringLiteral("HTTP 503 \u00B7 ")));

        // The space before and the comma after are part of the match, so "11 day" or "1 days"
        // would not pass.
        QVERIFY(keyGraceText(1).contains(QStringLiteral(" 1 day,")));
        QVERIFY(keyGraceText(2).contains(QStringLiteral(" 2 days,")));
        // Days are written without a thousands separator, unlike the conversation counts below.
        QVERIFY(keyGraceText(1000).contains(QStringLiteral(" 1000 days,")));
        QCOMPARE(keyGraceText(7), QStringLiteral("The current key keeps working for 7 days, so apps already in your users' hands have time to update. "
                                                 "After that, only the new key is accepted."));

        FeedbackSetupInbox i = inbox();
        i.threadCount = 0;
        // Zero takes the plural; 1 alone takes the singular, in noun and verb.
        QVERIFY(deleteWarningText(i).startsWith(QStringLiteral("0 conversations are deleted for good")));
        i.threadCount = 1;
        QVERIFY(deleteWarningText(i).startsWith(QStringLiteral("1 conversation is deleted")));
        i.threadCount = 1250;
        QVERIFY(deleteWarningText(i).startsWith(QStringLiteral("1,250 conversations are")));

        QVERIFY(appNameMatches(QStringLiteral("  acme NOTES\t"), QStringLiteral("Acme Notes")));
        QVERIFY(!appNameMatches(QStringLiteral("Acme Notes."), QStringLiteral("Acme Notes")));
        // Spaces and tabs around the typed name are ignored, but a line break is not, unlike in
        // the review text, where it is trimmed.
        QVERIFY(!appNameMatches(QStringLiteral("Acme Notes\n"), QStringLiteral("Acme Notes")));
        QVERIFY(appNameMatches(QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00E9")));

        // Scheme, host and leading slash go, path and query stay. An address without a path gets
        // the default one and keeps its query, and a question mark with nothing after it is
        // dropped.
        QCOMPARE(webSetupPath(QStringLiteral("https://q.example/feedback/setup/42?tab=keys")), QStringLiteral("feedback/setup/42?tab=keys"));
        QCOMPARE(webSetupPath(QStringLiteral("https://q.example")), QStringLiteral("feedback/setup"));
        QCOMPARE(webSetupPath(QStringLiteral("https://q.example/feedback/setup/42?")), QStringLiteral("feedback/setup/42"));
        QCOMPARE(webSetupPath(QStringLiteral("https://q.example?tab=keys")), QStringLiteral("feedback/setup?tab=keys"));
        QCOMPARE(webSetupPath(std::nullopt), QStringLiteral("feedback/setup"));
        QCOMPARE(promptVariantFromRaw(QStringLiteral("hosted")), std::optional<PromptVariant>(PromptVariant::hosted));
        QVERIFY(!promptVariantFromRaw(QStringLiteral("Hosted")));
    }
};

// Runs with a QCoreApplication, as records and texts need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFeedbackSetupRecords)
#include "tst_feedback_setup_records.moc"
