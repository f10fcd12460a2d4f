// The installs page and one install's timeline as the service sends them: defaults of every
// record, exact 64-bit ids, props keys kept as sent while record keys convert, a session
// without an end, unknown stage kinds, the failures, and the header's device line.
#include "analytics/users/InstallRecords.h"

#include <QTest>

namespace {
// Reads with the analytics key rule, the one for text from the service. The tests also use it to
// read back what they encode with plain keys, so the rule has to accept a record's own field names
// as well as snake case.
template <class T>
T decodeAs(const QByteArray &text)
{
    return json::decode<T>(text, json::Keys::analytics);
}
} // namespace

// Qt Test runs each private slot by itself, and a slot with a _data partner once per row of that
// table. No state is kept between slots, so they can be reordered or run singly.
class TestInstallRecords : public QObject {
    Q_OBJECT
private slots:
    void decodesAPageOfInstalls()
    {
        // The first row fills the fields and the second holds only an id, so one page covers both
        // the reading of values and the defaults.
        const auto page = decodeAs<AnalyticsInstallSearchResult>(R"({
            "query": "a1b2c3",
            "installs": [
              {"id": 9007199254740993, "install_id_short": "a1b2c3d4", "platform": "android", "app_version": "2.0.1",
               "country": "de", "first_seen_at": "2024-03-01T08:00:00Z", "last_seen_at": "2024-03-05T10:00:00Z",
               "sessions": 4, "debug": true, "external_user_id_present": true,
               "furthest": {"kind": "trial", "label": "Trial started", "at": "2024-03-02T09:00:00Z"}},
              {"id": 12}
            ],
            "next_before": "MTcwOTYzMjgwMA"
        })");
        QCOMPARE(page.query, std::optional<QString>(QStringLiteral("a1b2c3")));
        QCOMPARE(page.nextBefore, std::optional<QString>(QStringLiteral("MTcwOTYzMjgwMA")));
        QCOMPARE(page.installs.size(), 2);
        const AnalyticsInstallRow &full = page.installs[0];
        // The id is 2^53 + 1, which a double cannot hold: it would round to 9007199254740992. The
        // comparison fails if the number passes through a double anywhere on its way in.
        QCOMPARE(full.id, Q_INT64_C(9007199254740993));
        QCOMPARE(full.installIdShort, QStringLiteral("a1b2c3d4"));
        QCOMPARE(full.sessions, 4);
        QVERIFY(full.debug && full.externalUserIdPresent);
        QCOMPARE(full.furthest.kind, AnalyticsStageKind::trial);
        QCOMPARE(full.furthest.at, std::optional<QString>(QStringLiteral("2024-03-02T09:00:00Z")));

        // Only an id: every default.
        const AnalyticsInstallRow &bare = page.installs[1];
        // QString treats null and empty as equal, so this asks only for empty text, not for a null
        // string.
        QCOMPARE(bare.installIdShort, QString());
        QCOMPARE(bare.lastSeenAt, QString());
        QCOMPARE(bare.sessions, 0);
        // Platform and first seen are optionals and must hold no value, while last seen above is a
        // plain string that falls back to empty text.
        QVERIFY(!bare.debug && !bare.externalUserIdPresent && !bare.platform && !bare.firstSeenAt);
        // A missing furthest stage is not blank: it reads as the install stage with its label and
        // no time. The parentheses around the braced value keep its commas from splitting the
        // macro's arguments.
        QCOMPARE(bare.furthest, (AnalyticsInstallStage{AnalyticsStageKind::install, QStringLiteral("First open"), std::nullopt}));

        // Written back and read again: the same page, the id exact.
        const QByteArray plain = json::encode(page, json::Keys::plain);
        // Looks at the written digits before reading them again, so an id rounded by the writer is
        // told apart from one rounded by the reader.
        QVERIFY(plain.contains("9007199254740993"));
        // Equality covers the bare row too: defaults that were filled in while reading must
        // survive being written out and read again.
        QCOMPARE(decodeAs<AnalyticsInstallSearchResult>(plain), page);
        // The page itself requires no key; only the rows inside it do, as the failures table
        // shows.
        QVERIFY(decodeAs<AnalyticsInstallSearchResult>("{}").installs.isEmpty());
    }

    void decodesATimeline()
    {
        // The sample mixes good data with odd data on purpose: a stage kind nobody knows, props
        // that are text instead of an object, and a second session with nothing but its start.
        // None of these may make the whole timeline fail.
        const auto t = decodeAs<AnalyticsInstallTimeline>(R"({
            "header": {"install_id": "a1b2c3d4-0000-4000-8000-000000000001", "platform": "ios", "app_version": "2.1.0",
                       "os_version": "iOS 17.2", "device_model": "iPhone15,2", "locale": "en_US", "country": "us",
                       "first_seen_at": "2024-03-01T08:00:00Z", "last_seen_at": "2024-03-05T10:00:00Z", "sessions": 3,
                       "active_seconds": 1234.5, "debug": false, "external_user_id": "user-42",
                       "stages": [{"kind": "install", "label": "First open"}, {"kind": "mystery_kind", "label": "Odd"}],
                       "variants": [{"experiment": "paywall_copy", "variant": "benefits"}],
                       "user_props": [{"key": "plan", "value": "pro"}],
                       "revenue": {"usd_cents": 3999, "product": "annual", "refunded_at": "2024-03-06T00:00:00Z"}},
            "sessions": [
              {"started_at": "2024-03-05T09:50:00Z", "ended_at": "2024-03-05T10:00:00Z", "seconds": 600, "app_version": "2.1.0",
               "events": [{"id": 9007199254740997, "at": "2024-03-05T10:00:00Z", "name": "purchase",
                           "props": {"app_version": "2.1.0", "Plan_Name": "annual"}, "debug": true},
                          {"id": 5, "at": "2024-03-05T09:50:00Z", "name": "app_open", "props": "not an object"}]},
              {"started_at": "2024-03-04T08:00:00Z"}
            ],
            "next_before": "cursor-2",
            "retention_note": {"days": 45, "history_starts_at": "2024-01-20T00:00:00Z"},
            "session_gap_minutes": 20
        })");
        const AnalyticsInstallHeader &h = t.header;
        QCOMPARE(h.externalUserId, std::optional<QString>(QStringLiteral("user-42")));
        QCOMPARE(h.activeSeconds, 1234.5);
        QCOMPARE(h.stages[1].kind, AnalyticsStageKind::step);  // an unknown kind reads as a step
        QCOMPARE(h.variants.first().variant, QStringLiteral("benefits"));
        QCOMPARE(h.userProps.first().value, QStringLiteral("pro"));
        QCOMPARE(h.revenue.usdCents, 3999.0);
        QCOMPARE(h.revenue.refundedAt, std::optional<QString>(QStringLiteral("2024-03-06T00:00:00Z")));
        // 45 here and 20 for the session gap both differ from the default of 30, so a key that was
        // not read would show up.
        QCOMPARE(t.retentionNote.days, 45);
        QCOMPARE(t.sessionGapMinutes, 20);
        QCOMPARE(t.nextBefore, std::optional<QString>(QStringLiteral("cursor-2")));

        const AnalyticsTimelineSession &s = t.sessions[0];
        QCOMPARE(s.appVersion, std::optional<QString>(QStringLiteral("2.1.0")));
        const AnalyticsTimelineEvent &purchase = s.events[0];
        QCOMPARE(purchase.id, Q_INT64_C(9007199254740997));
        // Must come before the next check: a failed QVERIFY leaves the function, so the empty
        // optional is never dereferenced.
        QVERIFY(purchase.props);
        // The map sorts its keys by character code, so the capital P comes before the small a
        // although app_version was sent first. The same app_version key is converted on the
        // session but stays untouched inside props.
        QCOMPARE(purchase.props->keys(), (QList<QString>{"Plan_Name", "app_version"}));  // as sent
        QVERIFY(purchase.debug);
        QVERIFY(!s.events[1].props);  // props that don't decode are dropped, the event kept
        QCOMPARE(s.events[1].name, std::optional<QString>(QStringLiteral("app_open")));

        // A session without an end ends when it starts; no events, no seconds.
        const AnalyticsTimelineSession &open = t.sessions[1];
        QCOMPARE(open.endedAt, open.startedAt);
        QCOMPARE(open.seconds, 0.0);
        QVERIFY(open.events.isEmpty());

        // The filled-in end and the dropped props are part of the comparison: the encoded copy has
        // to read back to the same end and still have no props.
        QCOMPARE(decodeAs<AnalyticsInstallTimeline>(json::encode(t, json::Keys::plain)), t);
    }

    // The end is read under every spelling the key rule takes for it, and only a missing or null
    // end becomes the start.
    void sessionEnd_data()
    {
        // This column holds one member of the session object, without braces or a trailing comma,
        // because sessionEnd() splices it into a larger text.
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("endedAt");
        const QString start = QStringLiteral("2024-03-05T09:50:00Z");
        const QString end = QStringLiteral("2024-03-05T10:00:00Z");
        QTest::newRow("snake case") << QByteArray(R"("ended_at":"2024-03-05T10:00:00Z")") << end;
        QTest::newRow("field name") << QByteArray(R"("endedAt":"2024-03-05T10:00:00Z")") << end;
        QTest::newRow("capitalised pieces") << QByteArray(R"("Ended_At":"2024-03-05T10:00:00Z")") << end;
        QTest::newRow("upper case") << QByteArray(R"("ENDED_AT":"2024-03-05T10:00:00Z")") << end;
        // An extra underscore between the pieces makes no difference, whereas the trailing one in
        // the last row makes it a different key.
        QTest::newRow("doubled underscore") << QByteArray(R"("ended__at":"2024-03-05T10:00:00Z")") << end;
        // Empty text counts as a sent value, so the end stays empty instead of taking the start.
        // Only null and missing fall back.
        QTest::newRow("empty text") << QByteArray(R"("Ended_At":"")") << QString();
        QTest::newRow("null") << QByteArray(R"("Ended_At":null)") << start;
        // An unknown key is passed over without an error, which leaves this session with no end at
        // all.
        QTest::newRow("missing") << QByteArray(R"("ending":"2024-03-05T10:00:00Z")") << start;
        QTest::newRow("another key's spelling") << QByteArray(R"("ended_at_":"2024-03-05T10:00:00Z")") << start;
    }
    void sessionEnd()
    {
        QFETCH(QByteArray, session);
        QFETCH(QString, endedAt);
        // The prefix stops after a comma inside the open session object, so the row's member
        // completes it; the closing characters then end the session, the list and the document.
        QByteArray text(R"({"header":{"install_id":"x"},"sessions":[{"started_at":"2024-03-05T09:50:00Z",)");
        text.append(session).append("}]}");
        const auto t = decodeAs<AnalyticsInstallTimeline>(text);
        QCOMPARE(t.sessions.size(), 1);
        QCOMPARE(t.sessions[0].endedAt, endedAt);
        // The saved copy keeps the end as read.
        QCOMPARE(decodeAs<AnalyticsInstallTimeline>(json::encode(t, json::Keys::plain)), t);
    }

    void timelineDefaults()
    {
        // A null note counts as a missing one and gives the default 30 days. That default stands
        // for the note as a whole: an empty note object is an error, as the failures table shows.
        const auto t = decodeAs<AnalyticsInstallTimeline>(R"({"header":{"install_id":"x"},"retention_note":null})");
        QCOMPARE(t.retentionNote.days, 30);
        QVERIFY(!t.retentionNote.historyStartsAt);
        QCOMPARE(t.sessionGapMinutes, 30);
        QVERIFY(t.sessions.isEmpty() && !t.nextBefore);
        QCOMPARE(t.header.revenue, AnalyticsInstallHeader::Revenue{});
        QCOMPARE(t.header.sessions, 0);
        QVERIFY(t.header.stages.isEmpty() && t.header.userProps.isEmpty() && t.header.variants.isEmpty());
    }

    void failures_data()
    {
        // The flag picks the record to decode: true for a timeline, false for a page of installs.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("timeline");
        QTest::newRow("row without id") << QByteArray(R"({"installs":[{}]})") << false;
        // Numbers in quotes are not converted, so the text "3" fails where the number 3 would be
        // read.
        QTest::newRow("sessions as text") << QByteArray(R"({"installs":[{"id":1,"sessions":"3"}]})") << false;
        // The default label belongs to a stage that is missing altogether; once a stage is sent,
        // it must bring its own.
        QTest::newRow("stage without label") << QByteArray(R"({"installs":[{"id":1,"furthest":{"kind":"paid"}}]})") << false;
        // Optional means the value may be absent, not that it may have another type. Event props
        // are the exception, being dropped when they don't decode.
        QTest::newRow("optional of the wrong type") << QByteArray(R"({"installs":[{"id":1,"platform":3}]})") << false;
        QTest::newRow("no header") << QByteArray(R"({"sessions":[]})") << true;
        QTest::newRow("header without install id") << QByteArray(R"({"header":{}})") << true;
        // The end can fall back to the start, but the start has nothing to fall back to, so it is
        // required.
        QTest::newRow("session without start") << QByteArray(R"({"header":{"install_id":"x"},"sessions":[{"ended_at":"t"}]})") << true;
        QTest::newRow("event without id") << QByteArray(R"({"header":{"install_id":"x"},"sessions":[{"started_at":"t","events":[{}]}]})") << true;
        QTest::newRow("note without days") << QByteArray(R"({"header":{"install_id":"x"},"retention_note":{}})") << true;
        QTest::newRow("user prop without value") << QByteArray(R"({"header":{"install_id":"x","user_props":[{"key":"a"}]}})") << true;
    }
    void failures()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, timeline);
        // The record type is a template argument fixed at compile time, so the flag has to choose
        // between two written-out calls.
        if (timeline)
            QVERIFY_THROWS_EXCEPTION(json::DecodeError, decodeAs<AnalyticsInstallTimeline>(text));
        else
            QVERIFY_THROWS_EXCEPTION(json::DecodeError, decodeAs<AnalyticsInstallSearchResult>(text));
    }

    void deviceLine_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("line");
        // The empty locale adds neither text nor a trailing separator, and the platform code ios
        // is shown as iOS.
        QTest::newRow("platform, version, os") << QByteArray(R"({"install_id":"x","platform":"ios","app_version":"2.1.0","os_version":"iOS 17.2","locale":""})")
                                               << QStringLiteral("iOS \u00b7 2.1.0 \u00b7 iOS 17.2");
        // Gives the full order: platform, version, device, system, country, locale. The country
        // code de becomes a name, while the locale stays as sent.
        QTest::newRow("every part") << QByteArray(R"({"install_id":"x","platform":"android","app_version":"3.0","device_model":"Pixel 8","os_version":"Android 14","country":"de","locale":"de_DE"})")
                                    << QStringLiteral("Android \u00b7 3.0 \u00b7 Pixel 8 \u00b7 Android 14 \u00b7 Germany \u00b7 de_DE");
        QTest::newRow("unknown platform code kept") << QByteArray(R"({"install_id":"x","platform":"tvos"})") << QStringLiteral("tvos");
        QTest::newRow("nothing") << QByteArray(R"({"install_id":"x"})") << QString();
    }
    void deviceLine()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, line);
        QCOMPARE(decodeAs<AnalyticsInstallHeader>(header).deviceLine(), line);
    }
};

// Starts the tests without an application object, so the records must decode, encode and build the
// device line without one.
QTEST_APPLESS_MAIN(TestInstallRecords)
#include "tst_install_records.moc"
