// The card report of a saved view as the service sends it and as the saved copy keeps it: which
// report a kind selects, when a card carries none, and what fails the whole answer.
#include "analytics/data/AnalyticsService.h"
#include "analytics/overview/AnalyticsViewCard.h"

#include <QJsonDocument>
#include <QTest>

namespace {
// Decodes the text as an answer of the service. Malformed input is reported by an exception, which
// the callers below catch where they expect one.
AnalyticsViewCard card(const QByteArray &text) { return AnalyticsService::decodeAnalytics<AnalyticsViewCard>(text); }

// Deliberately incomplete: the report object is still open at the end. The row that uses it
// appends two braces, one for the report and one for the card around it.
const char *kTrendReport = R"("report": {"name": "share_trail", "events": 3, "daily": [{"date": "2024-03-09", "events": 3}])";
} // namespace

Q_DECLARE_METATYPE(std::optional<AnalyticsViewCard::ReportCase>)

class TestViewCardWire : public QObject {
    Q_OBJECT
private slots:
    void selectsTheReportByKind_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reportCase");  // -1: no report
        QTest::newRow("failed funnel") << QByteArray(R"({"status": "failed", "kind": "funnel"})") << "funnel" << -1;
        // The report is ignored unless the status says ok, so a missing status gives a card
        // without a report and not an error.
        QTest::newRow("no status") << QByteArray(R"({"kind": "retention", "report": {"cohorts": []}})") << "retention" << -1;
        // The status is compared exactly: "OK" does not count as "ok".
        QTest::newRow("status in other case") << QByteArray(R"({"status": "OK", "kind": "retention", "report": {"cohorts": []}})") << "retention" << -1;
        QTest::newRow("ok without report") << QByteArray(R"({"status": "ok", "kind": "retention"})") << "retention" << -1;
        // For an unknown kind the report is not read at all, so even the number 12 does no harm,
        // and the kind keeps its raw text.
        QTest::newRow("unknown kind") << QByteArray(R"({"status": "ok", "kind": "heatmap", "report": 12})") << "heatmap" << -1;
        // A string in prop selects the trend by property. The next two rows show that null or a
        // number there falls back to the plain trend and does not fail the answer.
        QTest::newRow("prop trend") << QByteArray(R"({"status": "ok", "kind": "trend", "report": {"name": "share_trail", "prop": "target", "values": [], "daily": []}})")
                                    << "trend" << int(AnalyticsViewCard::ReportCase::propTrend);
        QTest::newRow("prop null") << (QByteArray(R"({"status": "ok", "kind": "trend", "report": {"prop": null, "name": "share_trail"}})")) << "trend"
                                   << int(AnalyticsViewCard::ReportCase::trend);
        QTest::newRow("prop number") << QByteArray(R"({"status": "ok", "kind": "trend", "report": {"prop": 5, "name": "share_trail"}})") << "trend"
                                     << int(AnalyticsViewCard::ReportCase::trend);
        QTest::newRow("event trend") << (QByteArray(R"({"status": "ok", "kind": "trend", )") + kTrendReport + "}}") << "trend"
                                     << int(AnalyticsViewCard::ReportCase::trend);
        QTest::newRow("activity") << QByteArray(R"({"status": "ok", "kind": "activity", "report": {"filters": {"from": "2024-03-01", "to": "2024-03-10"}}})")
                                  << "activity" << int(AnalyticsViewCard::ReportCase::activity);
        QTest::newRow("paths") << QByteArray(R"({"status": "ok", "kind": "paths", "report": {"event": "paywall_view", "tree": []}})") << "paths"
                               << int(AnalyticsViewCard::ReportCase::paths);
    }
    void selectsTheReportByKind()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, kind);
        QFETCH(int, reportCase);
        AnalyticsViewCard c;
        // An exception is turned into a test failure that shows its message, so the row tells why
        // decoding stopped.
        try {
            c = card(text);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(c.kind.rawValue(), kind);
        QCOMPARE(c.report.has_value(), reportCase >= 0);
        // reportCase() is only dereferenced when a report is expected; the line above has already
        // checked that one exists.
        if (reportCase >= 0)
            QCOMPARE(int(*c.reportCase()), reportCase);
        // The saved copy reads back equal, whatever the case.
        const QJsonValue saved = json::Codec<AnalyticsViewCard>::write(c, json::Keys::plain);
        const AnalyticsViewCard back = json::Codec<AnalyticsViewCard>::read(saved, json::Keys::plain);
        QCOMPARE(back, c);
        // Equal cards must have equal hashes, or looking one up in a hash container would miss it.
        QCOMPARE(qHash(back), qHash(c));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("text");
        // A null report fails, while the table above accepts a card that has no report key at all.
        QTest::newRow("paths report null") << QByteArray(R"({"status": "ok", "kind": "paths", "report": null})");
        QTest::newRow("trend report a number") << QByteArray(R"({"status": "ok", "kind": "trend", "report": 3})");
        QTest::newRow("no kind") << QByteArray(R"({"status": "failed", "view": null})");
        QTest::newRow("kind not a string") << QByteArray(R"({"status": "failed", "kind": 4})");
        // The view is decoded whatever the status, so a broken one fails even a card whose report
        // had failed anyway.
        QTest::newRow("bad view") << QByteArray(R"({"status": "failed", "kind": "funnel", "view": {"name": "x"}})");
        // This report has no filters. The activity row above has nothing but filters and passes,
        // so they are the required part.
        QTest::newRow("bad activity report") << QByteArray(R"({"status": "ok", "kind": "activity", "report": {"daily": []}})");
    }
    void failures()
    {
        QFETCH(QByteArray, text);
        bool failed = false;
        try {
            // The decoded card is dropped; only whether an exception is thrown counts.
            card(text);
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void keepsTheViewAndWritesOnlyWhatItHas()
    {
        const AnalyticsViewCard failed = card(R"({"status": "failed", "kind": "funnel",
            "view": {"id": 7, "kind": "funnel", "name": "Onboarding", "position": 0}})");
        QVERIFY(failed.view);
        QCOMPARE(failed.view->id, 7);
        QVERIFY(!failed.report);
        AnalyticsViewCard bare;
        bare.kind = AnalyticsViewKind::known(AnalyticsViewKind::Known::funnel);
        // A card with only its kind set is written with the status "failed", and the keys for view
        // and report are left out instead of being written as null. QJsonObject sorts its keys, so
        // the text is stable.
        QCOMPARE(QJsonDocument(json::Codec<AnalyticsViewCard>::write(bare, json::Keys::plain).toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"kind":"funnel","status":"failed"})"));
        AnalyticsViewCard withView = bare;
        withView.view = failed.view;
        // The two cards differ only in the view, so equality has to take it into account.
        QVERIFY(!(withView == bare));
    }

    void kindTextsAndPeriods()
    {
        QCOMPARE(analyticsViewKindLabel(AnalyticsViewKind::fromRaw(QStringLiteral("activity"))), QStringLiteral("DAU, WAU and MAU"));
        QCOMPARE(analyticsViewKindLabel(AnalyticsViewKind::fromRaw(QStringLiteral("Funnel"))), QStringLiteral("Funnel"));  // unknown: as sent
        // A kind that is not known still gets an icon, the general grid.
        QCOMPARE(analyticsViewKindIcon(AnalyticsViewKind::fromRaw(QStringLiteral("heatmap"))), QStringLiteral("square.grid.2x2"));
        AnalyticsSavedView v;
        v.defaultDays = 1;
        // With no period of its own, the view takes its default: one day reads "Today".
        QCOMPARE(analyticsViewPeriodLabel(v), QStringLiteral("Today"));
        v.periodDays = 7;
        QCOMPARE(analyticsViewPeriodLabel(v), QStringLiteral("Last 7 days"));
        v.periodDays = 1;
        v.defaultDays = 30;
        // The view's own period wins over the default: 1 against 30 still gives "Today".
        QCOMPARE(analyticsViewPeriodLabel(v), QStringLiteral("Today"));
        v.periodDays = 1000;
        // The number of days is written without a thousands separator.
        QCOMPARE(analyticsViewPeriodLabel(v), QStringLiteral("Last 1000 days"));
    }
};

QTEST_MAIN(TestViewCardWire)
#include "tst_view_card_wire.moc"
