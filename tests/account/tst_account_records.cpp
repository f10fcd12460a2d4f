// The account records as the backend sends them and as the saved copies hold them, the helpers
// that read a validation failure and a passkey's timestamps, and the steps of turning on
// two-factor sign-in.
#include "account/AccountRecords.h"
#include "account/EnrollmentFlow.h"
#include "account/SecurityRecords.h"
#include "account/SecuritySectionViewModel.h"
#include "account/SettingsViewModel.h"
#include "appstoreconnect/IntegrationsResponse.h"
#include "service/APIClient.h"
#include "service/APIError.h"

#include <QTest>

// Lets QTest::addColumn and QFETCH carry an optional string, as the accountCredit table does. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Reads text as an answer from the backend, with snake_case keys such as "two_factor". Text that
// does not fit the record throws APIError.
template <class T>
T wire(const char *text)
{
    return APIClient::decode<T>(QByteArray(text));
}
// Reads text as a saved copy, whose keys are the C++ field names, such as "twoFactor".
template <class T>
T plain(const QByteArray &text)
{
    return json::decode<T>(text, json::Keys::plain);
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name then runs once for each row, fetching columns by the exact names given to
// addColumn.
class TestAccountRecords : public QObject {
    Q_OBJECT
private slots:
    // Takes one record through the whole path: decoded from the backend's keys, encoded with field
    // names, then decoded again and compared with the first.
    void securityAnswerInBothKeyForms()
    {
        // The input mixes the cases a decoder must accept: an unknown key ("extra"), slashes
        // written as \/, an explicit null for `authenticator`, and `created_at` left out
        // altogether.
        const auto security = wire<SecurityResponse>(R"({"two_factor":{"available":true,"enabled":false,"pending_confirmation":true},
            "passkeys":[{"id":7,"name":"MacBook Pro","authenticator":"iCloud Keychain","created_at":"2026-01-02T03:04:05Z",
                         "last_used_at":"2026-02-01T10:00:00Z"},
                        {"id":8,"name":"YubiKey","authenticator":null}],
            "web_security_url":"https:\/\/quenmoor.example/settings/security","extra":1})");
        QVERIFY(security.twoFactor.available && !security.twoFactor.enabled && security.twoFactor.pendingConfirmation);
        // A failed QCOMPARE returns from the test, so the indexing below runs only with two
        // passkeys present.
        QCOMPARE(security.passkeys.size(), 2);
        QCOMPARE(security.passkeys[0].lastUsedAt, std::optional<QString>(QStringLiteral("2026-02-01T10:00:00Z")));
        // A null and a missing key must both read as no value.
        QCOMPARE(security.passkeys[1].authenticator, std::nullopt);
        QCOMPARE(security.passkeys[1].createdAt, std::nullopt);

        // The saved copy: field names, absent optionals left out, read back equal.
        const QByteArray saved = json::encode(security, json::Keys::plain);
        QVERIFY(saved.contains("\"twoFactor\":{\"available\":true,\"enabled\":false,\"pendingConfirmation\":true}"));
        QVERIFY(saved.contains("\"webSecurityUrl\""));
        // The closing brace right after the name shows that the three absent fields are left out
        // rather than written as null.
        QVERIFY(saved.contains("{\"id\":8,\"name\":\"YubiKey\"}"));
        QCOMPARE(plain<SecurityResponse>(saved), security);

        // An empty passkey list is a list.
        QVERIFY(wire<SecurityResponse>(R"({"two_factor":{"available":true,"enabled":true,"pending_confirmation":false},"passkeys":[],
            "web_security_url":"x"})").passkeys.isEmpty());
    }

    // The rows leave out one required key at a time and are otherwise complete, so a row that
    // decodes points to the key that was not enforced.
    void aSecurityAnswerMissingARequiredKeyIsNotARecord_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no web address") << QByteArray(R"({"two_factor":{"available":true,"enabled":false,"pending_confirmation":false},"passkeys":[]})");
        QTest::newRow("no passkeys") << QByteArray(R"({"two_factor":{"available":true,"enabled":false,"pending_confirmation":false},"web_security_url":"x"})");
        QTest::newRow("no pending flag") << QByteArray(R"({"two_factor":{"available":true,"enabled":false},"passkeys":[],"web_security_url":"x"})");
        // The missing key sits inside a list element, which must fail the whole answer and not
        // just drop that passkey.
        QTest::newRow("passkey without name") << QByteArray(R"({"two_factor":{"available":true,"enabled":false,"pending_confirmation":false},"passkeys":[{"id":1}],"web_security_url":"x"})");
    }
    void aSecurityAnswerMissingARequiredKeyIsNotARecord()
    {
        QFETCH(QByteArray, body);
        try {
            // Only the exception matters here. If decoding succeeds, QFAIL on the next line ends
            // the test.
            APIClient::decode<SecurityResponse>(body);
            QFAIL("decoded");
        } catch (const APIError &e) {
            // The kind is checked too, so an APIError raised for another reason does not pass.
            QCOMPARE(e.kind(), APIError::Kind::decoding);
        }
    }

    void settingsRecordsInBothKeyForms()
    {
        const auto profile = wire<ProfileResponse>(
            R"({"user":{"id":9007199254740993,"name":"Ada","email":"ada@example.test","email_verified":false,"must_verify_email":true}})");
        // The id is 2^53 + 1, the first whole number a double cannot hold. A decoder that went
        // through double would give 9007199254740992.
        QCOMPARE(profile.user.id, Q_INT64_C(9007199254740993));
        QVERIFY(profile.user.mustVerifyEmail && !profile.user.emailVerified);
        QCOMPARE(profile.message, std::nullopt);
        // A body of just null is valid when the record is optional, and gives no record instead of
        // an error.
        QVERIFY(APIClient::decode<std::optional<ProfileResponse>>("null") == std::nullopt);

        const auto prefs = wire<NotificationPreferences>(R"({"digest":false,"marketing":true,"message":"Saved."})");
        const QByteArray savedPrefs = json::encode(prefs, json::Keys::plain);
        // Comparing the whole text also fixes the order of the keys and the absence of spaces.
        // These names are single words, so they look the same in both key forms.
        QCOMPARE(savedPrefs, QByteArray(R"({"digest":false,"marketing":true,"message":"Saved."})"));
        QCOMPARE(plain<NotificationPreferences>(savedPrefs), prefs);
        try {
            // A text where a flag belongs must throw; it is not converted to true.
            wire<NotificationPreferences>(R"({"digest":"yes","marketing":true})");
            QFAIL("a text for a flag decoded");
        } catch (const APIError &) {
        }

        const auto referrals = wire<ReferralResponse>(
            R"({"code":"QM12AB","link":"https:\/\/quenmoor.example/r/QM12AB","signups":3,"rewarded":1,"prompt_dismissed":false,"balance":"-$12.00"})");
        QCOMPARE(referrals.accountCredit(), std::optional<QString>(QStringLiteral("$12.00")));
        const QByteArray savedReferrals = json::encode(std::optional<ReferralResponse>(referrals), json::Keys::plain);
        QVERIFY(savedReferrals.contains("\"promptDismissed\":false"));
        // The optional wrapper must add nothing to the saved form, so a present record reads back
        // equal through the same optional type.
        QCOMPARE(plain<std::optional<ReferralResponse>>(savedReferrals), std::optional<ReferralResponse>(referrals));
        // No record is saved as null and read back as none.
        QCOMPARE(json::encode(std::optional<ReferralResponse>(), json::Keys::plain), QByteArray("null"));
        QCOMPARE(plain<std::optional<ReferralResponse>>("null"), std::nullopt);
        QCOMPARE(json::encode(std::optional<IntegrationsResponse>(), json::Keys::plain), QByteArray("null"));
        try {
            // A code and a signup count alone do not make a referral record.
            wire<ReferralResponse>(R"({"code":"QM12AB","signups":3})");
            QFAIL("a referral answer without rewarded decoded");
        } catch (const APIError &) {
        }
    }

    // A balance with a leading minus is credit and is returned without the sign; any other balance
    // gives no credit.
    void accountCredit_data()
    {
        QTest::addColumn<std::optional<QString>>("balance");
        QTest::addColumn<std::optional<QString>>("credit");
        QTest::newRow("credit") << std::optional<QString>(QStringLiteral("-$12.00")) << std::optional<QString>(QStringLiteral("$12.00"));
        QTest::newRow("owed") << std::optional<QString>(QStringLiteral("$5.00")) << std::optional<QString>();
        // Nothing remains once the sign is removed, and that counts as no credit rather than as an
        // empty text.
        QTest::newRow("only the sign") << std::optional<QString>(QStringLiteral("-")) << std::optional<QString>();
        // Only the minus goes. The space after it stays, so the text is passed on otherwise
        // unchanged.
        QTest::newRow("no trimming") << std::optional<QString>(QStringLiteral("- 3 €")) << std::optional<QString>(QStringLiteral(" 3 €"));
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    }
    void accountCredit()
    {
        QFETCH(std::optional<QString>, balance);
        QFETCH(std::optional<QString>, credit);
        ReferralResponse r;
        r.balance = balance;
        QCOMPARE(r.accountCredit(), credit);
    }

    // Checks the exact JSON of the request bodies. An absent optional drops its key, while an
    // empty string is still sent as "".
    void requestBodiesLeaveAnAbsentPasswordOut()
    {
        using M = SecuritySectionViewModel;
        QCOMPARE(json::encode(M::PasswordBody{}, json::Keys::wire), QByteArray("{}"));
        QCOMPARE(json::encode(M::PasswordBody{QStringLiteral("pw")}, json::Keys::wire), QByteArray(R"({"current_password":"pw"})"));
        // Both cases meet in one body: the current password is nullopt and vanishes, while the two
        // new ones are empty and stay.
        QCOMPARE(json::encode(M::PasswordChangeBody{std::nullopt, QString(), QString()}, json::Keys::wire),
                 QByteArray(R"({"password":"","password_confirmation":""})"));
        QCOMPARE(json::encode(M::CodeBody{QString()}, json::Keys::wire), QByteArray(R"({"code":""})"));
        // The name is a single space and must arrive as one, since encoding does not trim.
        QCOMPARE(json::encode(SettingsViewModel::ProfileBody{QStringLiteral(" "), QStringLiteral("a@b.c")}, json::Keys::wire),
                 QByteArray(R"({"name":" ","email":"a@b.c"})"));
        QCOMPARE(json::encode(SettingsViewModel::NotificationsBody{false, true}, json::Keys::wire), QByteArray(R"({"digest":false,"marketing":true})"));
    }

    // The candidates are tried in the order of `keys`, and the first message of the first key that
    // has a usable one wins.
    void firstFieldErrorWalksTheCandidates()
    {
        using Map = QMap<QString, QStringList>;
        // Both spellings of one field are offered, so a message is found under either key form.
        const QStringList keys{QStringLiteral("currentPassword"), QStringLiteral("current_password")};
        QCOMPARE(firstFieldError(keys, {}), std::nullopt);
        QCOMPARE(firstFieldError(keys, Map{{"current_password", {"Wrong.", "Second."}}}), std::optional<QString>(QStringLiteral("Wrong.")));
        // An empty list or an empty first message passes on to the next key.
        QCOMPARE(firstFieldError(keys, Map{{"currentPassword", {}}, {"current_password", {"B"}}}), std::optional<QString>(QStringLiteral("B")));
        // An empty first message skips the whole key: the "x" behind it is not used, and the
        // search goes on to "B".
        QCOMPARE(firstFieldError(keys, Map{{"currentPassword", {"", "x"}}, {"current_password", {"B"}}}), std::optional<QString>(QStringLiteral("B")));
        QCOMPARE(firstFieldError(keys, Map{{"currentPassword", {"A"}}, {"current_password", {"B"}}}), std::optional<QString>(QStringLiteral("A")));
        // A message under a key that is not a candidate is not picked up.
        QCOMPARE(firstFieldError(keys, Map{{"password", {"P"}}}), std::nullopt);

        // Here one map is split over three fields, and a field without a message stays empty
        // instead of borrowing a neighbour's.
        const PasswordFieldErrors spread = passwordFieldErrors(Map{{"password_confirmation", {"Mismatch."}}, {"password", {"Short."}}});
        QCOMPARE(spread.currentPassword, std::nullopt);
        QCOMPARE(spread.password, std::optional<QString>(QStringLiteral("Short.")));
        QCOMPARE(spread.passwordConfirmation, std::optional<QString>(QStringLiteral("Mismatch.")));
    }

    void passkeyDates_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::addColumn<QString>("shown");
        // Seen from 2026-06-15 12:00:00 UTC.
        QTest::newRow("two days ago") << "2026-06-13T12:00:00Z" << "2 days ago";
        // 13:00 at +01:00 is 12:00 UTC, exactly 24 hours before the reference time. Ignoring the
        // offset would leave 23 hours.
        QTest::newRow("one day, with an offset") << "2026-06-14T13:00:00+01:00" << "1 day ago";
        QTest::newRow("in three hours") << "2026-06-15T15:00:00Z" << "in 3 hours";
        QTest::newRow("one minute ago") << "2026-06-15T11:59:00Z" << "1 minute ago";
        // No difference at all is worded as the future, so it reads "in 0 seconds" and not "0
        // seconds ago".
        QTest::newRow("now") << "2026-06-15T12:00:00Z" << "in 0 seconds";
        QTest::newRow("45 seconds ago") << "2026-06-15T11:59:15Z" << "45 seconds ago";
        // 31 May to 15 June is 15 days, and 15 / 7 is cut down to 2 whole weeks.
        QTest::newRow("weeks") << "2026-05-31T12:00:00Z" << "2 weeks ago";
        QTest::newRow("months") << "2026-03-15T12:00:00Z" << "3 months ago";
        // Some thirteen and a half months have passed, and only the full year is named.
        QTest::newRow("a year") << "2025-05-01T12:00:00Z" << "1 year ago";
        // Other forms are shown as received.
        QTest::newRow("fractions") << "2026-06-13T12:00:00.123Z" << "2026-06-13T12:00:00.123Z";
        QTest::newRow("no zone") << "2026-06-13T12:00:00" << "2026-06-13T12:00:00";
        QTest::newRow("a day only") << "2026-06-13" << "2026-06-13";
        QTest::newRow("not a date") << "yesterday" << "yesterday";
        // The text has the accepted shape, but 30 February does not exist, so it is shown as
        // received and not moved into March.
        QTest::newRow("invalid day") << "2026-02-30T12:00:00Z" << "2026-02-30T12:00:00Z";
    }
    void passkeyDates()
    {
        QFETCH(QString, timestamp);
        QFETCH(QString, shown);
        // A fixed reference time keeps the expected texts independent of the day the test runs.
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
        QCOMPARE(passkeydates::display(timestamp, now), shown);
    }

    void enrollmentSteps_data()
    {
        // Each row: whether the account has a password, what happens, and where the flow ends with
        // which effects of the last event. Events: a appeared, c continue, t try again, S start ok,
        // F start failed, v verify, K confirm ok, X confirm failed, x close, d codes done.
        QTest::addColumn<bool>("needsPassword");
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("lastEffects");  // s start, c confirm, w withdraw, d dismiss
        using S = EnrollmentFlow::Step;
        QTest::newRow("password: appearing waits") << true << "a" << int(S::password) << "";
        QTest::newRow("password: continue starts") << true << "ac" << int(S::password) << "s";
        // The first start has not been answered yet, so a second press must not send another.
        QTest::newRow("password: a second press while starting") << true << "acc" << int(S::password) << "";
        QTest::newRow("password: start ok") << true << "acS" << int(S::scan) << "";
        // The refusal F ends the pending start, which is why the second c may start again.
        QTest::newRow("password: start refused, try again") << true << "acFc" << int(S::password) << "s";
        // The start was sent but not answered, so the flow is still in the password step and
        // closing only dismisses.
        QTest::newRow("password: close never withdraws") << true << "acx" << int(S::closed) << "d";
        QTest::newRow("scan: verify confirms") << true << "acSv" << int(S::scan) << "c";
        QTest::newRow("scan: refused code stays") << true << "acSvX" << int(S::scan) << "";
        // Once the start has succeeded, closing before a code is confirmed also asks for the
        // withdrawal. After the codes are shown, as in the recovery rows, it does not.
        QTest::newRow("scan: close withdraws") << true << "acSx" << int(S::closed) << "wd";
        QTest::newRow("scan: codes") << true << "acSvK" << int(S::recovery) << "";
        QTest::newRow("recovery: done dismisses") << true << "acSvKd" << int(S::closed) << "d";
        QTest::newRow("recovery: close only dismisses") << true << "acSvKx" << int(S::closed) << "d";
        QTest::newRow("no password: starts on appearing") << false << "a" << int(S::password) << "s";
        // Opening the view again, as when it reappears, must not start a second enrolment after
        // the first has succeeded.
        QTest::newRow("no password: appearing twice starts once") << false << "aSa" << int(S::scan) << "";
        // Without a password there is nothing to continue with; after a refusal only "try again"
        // starts anew, as the next row shows.
        QTest::newRow("no password: continue does nothing") << false << "aFc" << int(S::password) << "";
        QTest::newRow("no password: try again") << false << "aFt" << int(S::password) << "s";
        QTest::newRow("no password: close in scan withdraws") << false << "aSx" << int(S::closed) << "wd";
        // Closed is final: an answer that arrives late must not bring the scan step back.
        QTest::newRow("late start answer after close") << false << "axS" << int(S::closed) << "";
    }
    // Plays a row's letters into a fresh flow and compares the final step and the last effects.
    // For "acSv", c asks for a start, S moves to the scan step and v asks to confirm, which gives
    // "c".
    void enrollmentSteps()
    {
        QFETCH(bool, needsPassword);
        QFETCH(QString, events);
        QFETCH(int, step);
        QFETCH(QString, lastEffects);
        EnrollmentFlow flow(needsPassword);
        // Closing in the scan step withdraws only if the typed password is known, so the rows
        // expecting "wd" for such an account depend on this.
        if (needsPassword)
            flow.setPassword(QStringLiteral("secret-pass-1"));
        // The blanks around the code are deliberate: the confirm effect below must carry the
        // trimmed "123456".
        flow.setCode(QStringLiteral(" 123456\t"));
        EnrollmentFlow::Effects last;
        for (QChar e : events) {
            // Clears the effects of the event before, so only those of the last letter count. The
            // S, F, K and X calls give none and leave this empty.
            last = {};
            switch (e.toLatin1()) {
            case 'a': last = flow.appeared(); break;
            case 'c': last = flow.continuePressed(); break;
            case 't': last = flow.tryAgainPressed(); break;
            case 'S': flow.startSucceeded({QStringLiteral("KEY"), QStringLiteral("otpauth://totp/x?secret=KEY")}); break;
            case 'F': flow.startFailed(QStringLiteral("The provided password is incorrect.")); break;
            case 'v': last = flow.verifyPressed(); break;
            case 'K': flow.confirmSucceeded({QStringLiteral("a"), QStringLiteral("b")}); break;
            case 'X': flow.confirmFailed(QStringLiteral("Invalid code.")); break;
            case 'x': last = flow.closePressed(); break;
            case 'd': last = flow.codesDone(); break;
            }
        }
        QCOMPARE(int(flow.step()), step);
        // The letters are added in the fixed order s, c, w, d, and the expected texts in the table
        // must follow it, as "wd" does.
        QString effects;
        if (last.start)
            effects += QLatin1Char('s');
        if (last.confirm) {
            effects += QLatin1Char('c');
            QCOMPARE(*last.confirm, QStringLiteral("123456"));
        }
        if (last.withdraw)
            effects += QLatin1Char('w');
        if (last.dismiss)
            effects += QLatin1Char('d');
        QCOMPARE(effects, lastEffects);
    }

    // Follows one flow through a refused password and a refused code, checking what stays typed
    // and which messages clear.
    void enrollmentKeepsWhatWasTyped()
    {
        EnrollmentFlow flow(true);
        QVERIFY(!flow.canContinue());
        flow.setPassword(QStringLiteral("pw"));
        QVERIFY(flow.canContinue());
        // Return in an empty field still begins (the server decides).
        EnrollmentFlow empty(true);
        // The start is asked for although canContinue() is false for an empty password: that check
        // describes the button, and continuePressed does not enforce it.
        QVERIFY(empty.continuePressed().start);
        flow.continuePressed();
        flow.startFailed(QStringLiteral("Wrong."));
        QCOMPARE(flow.errorText(), std::optional<QString>(QStringLiteral("Wrong.")));
        // A refusal keeps the password, so it can be corrected instead of typed again.
        QCOMPARE(flow.password(), QStringLiteral("pw"));
        flow.continuePressed();
        QCOMPARE(flow.errorText(), std::nullopt);  // a new attempt clears the message
        flow.startSucceeded({QStringLiteral("K"), QStringLiteral("u")});
        flow.setCode(QStringLiteral("12345"));
        QVERIFY(!flow.canVerify());
        QCOMPARE(*flow.verifyPressed().confirm, QStringLiteral("12345"));  // Return sends fewer than six
        flow.confirmFailed(QStringLiteral("Invalid."));
        flow.setCode(QStringLiteral("  12 34"));
        // "  12 34" has seven characters but only five once trimmed, so the count that enables the
        // button uses the raw text.
        QVERIFY(flow.canVerify());  // counted before trimming
        // Only spaces and tabs are taken from the ends. The line feed is neither, so trimming
        // stops there and it stays.
        QCOMPARE(EnrollmentFlow::trimmedCode(QStringLiteral(" \tab12\n \t")), QStringLiteral("ab12\n"));
        // Closing in the scan step of an account with a password that was never typed sends nothing.
        EnrollmentFlow untyped(true);
        untyped.continuePressed();
        untyped.startSucceeded({QStringLiteral("K"), QStringLiteral("u")});
        // The same steps as the "scan: close withdraws" row, but without setPassword, and so
        // without a withdrawal.
        QVERIFY(!untyped.closePressed().withdraw);
    }
};

// Runs the tests with a core application only, so no display is needed. The .moc include after it
// is required because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAccountRecords)
#include "tst_account_records.moc"
