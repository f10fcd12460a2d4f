// The events table, the prop value table, the alert panel and the breakdown sheet's parts over
// literal reports and rules, as drawn: each state runs the layout check.
#include "analytics/events/AnalyticsAlertPanel.h"
#include "analytics/events/AnalyticsBreakdownSheet.h"
#include "analytics/events/AnalyticsEventTable.h"
#include "analytics/events/AnalyticsValueTable.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "EventsTestSupport.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/DataTableView.h"
#include "ui/table/TableRoles.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Shows single widgets over a fake service whose requests wait until the test answers them.
// Widgets added to `column` become children of `host`, which is destroyed before the base class,
// so they are gone before the model they refer to.
struct WidgetFixture : EventsFakeStore {
    QWidget host;
    // Owned by `host`, as its layout.
    QVBoxLayout *column;

    WidgetFixture()
    {
        host.setAutoFillBackground(true);
        column = new QVBoxLayout(&host);
        column->setContentsMargins(24, 20, 24, 20);
    }
    // Call it after the widgets are in the column. A failed check in here returns from this helper
    // only; the test is marked as failed but its body goes on.
    void show(int width, int height)
    {
        host.resize(width, height);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }
    // Loads the rules from a literal answer.
    void rules(const QByteArray &answer)
    {
        model->loadRules();
        // The request has to be pending before it can be answered.
        settleUntil([&] { return !service->pending().isEmpty(); });
        service->pending().last()->answer(answer);
        // Waits for the end of loading, not for success, so a malformed answer can be used to
        // bring the rules into the failed state.
        settleUntil([&] { return model->rulesState() != AnalyticsEventsModel::RulesState::loading; });
    }
};

AnalyticsEventsReport eventsReport(const char *text)
{
    // Decoding the text, not filling in the struct, lets the tests leave keys out and see what the
    // decoder and the widgets make of that.
    return AnalyticsService::decodeAnalytics<AnalyticsEventsReport>(QByteArray(text));
}

// Each row is a case of its own: figures with a standard event, an event without installs and with
// no days, one with zeros, and a name too long for its cell. The installs window starts on Mar 5,
// later than the period's Feb 10, which brings up the footnote.
constexpr const char *kTableReport = R"({
  "filters": {"from": "2024-02-10", "to": "2024-03-10"}, "sampled": true,
  "installs_window": {"from": "2024-03-05", "to": "2024-03-10"},
  "events": [
    {"name": "purchase", "standard": true, "events": 1234.5, "installs": 321, "daily": [{"date": "2024-03-05", "events": 40}, {"date": "2024-03-06", "events": 90}]},
    {"name": "share_trail", "events": 2.5, "daily": []},
    {"name": "quiet_event", "events": 0, "installs": 0},
    {"name": "a_very_long_custom_event_name_that_the_app_chose_for_its_settings_screen_button", "events": 12, "installs": 4}
  ]})";
// One enabled rule that fires, one enabled rule that is quiet, and one that is disabled although
// its state says firing.
constexpr const char *kFiringRules = R"({"alerts": [
  {"id": 1, "event": "purchase", "kind": "drop", "threshold_percent": 40, "min_daily": 20, "enabled": true, "state": "firing"},
  {"id": 2, "event": "share_trail", "kind": "spike", "threshold_percent": 200, "min_daily": 20, "enabled": true, "state": "ok"},
  {"id": 3, "event": "quiet_event", "kind": "stopped", "threshold_percent": null, "min_daily": 5, "enabled": false, "state": "firing"}
]})";
// Asks the viewport for its help at a point, as hovering does, and returns what the tooltip
// then reads to a person (its markup resolved), or nothing when none shows.
QString eventsWidgetsHelpAt(QWidget *viewport, QPoint pos)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    // sendEvent() delivers at once, so the tooltip can be read on the next line. The event goes to
    // the viewport, where an item view gets its hover help.
    QApplication::sendEvent(viewport, &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    // Plain text, the empty string included, comes back untouched. Markup goes through a document,
    // so an escaped "R&amp;D" comes back as "R&D", as a person would read it.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

// What a widget's own tooltip reads to a person.
QString eventsWidgetsReadTip(const QString &tip)
{
    // The same reading as for hover help, but for a tooltip string taken from a widget's property.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}
} // namespace

// Checks widgets one at a time over literal data, with no server. Functions ending in _data supply
// the rows for the test of the same name, which runs once per row.
class TestEventsWidgets : public QObject {
    Q_OBJECT
private slots:
    void tableRowsCarryTheirFiguresAndMarkers()
    {
        WidgetFixture f;
        // The rules must be loaded before setInputs(), which is handed the model's rules below.
        f.rules(kFiringRules);
        auto *table = new AnalyticsEventTable;
        f.column->addWidget(table);
        const auto report = eventsReport(kTableReport);
        // Covers three cases: purchase has a share of 0.1234, share_trail has an entry without a
        // share, and quiet_event has no entry at all.
        QHash<QString, std::optional<AnalyticsEventAdoption>> adoption{
            {QStringLiteral("purchase"), AnalyticsEventAdoption{50, 50, 0.1234, 75, 40}},
            {QStringLiteral("share_trail"), AnalyticsEventAdoption{1, 1, std::nullopt, std::nullopt, 0}}};
        table->setInputs(report, AnalyticsDateRange{"2024-02-10", "2024-03-10"}, adoption, f.model->rules(), QStringLiteral("share_trail"));
        f.show(1132, 520);
        const auto &rows = table->model()->rows();
        QCOMPARE(rows.size(), 4);
        // 1234.5 events read as 1,235 and the share of 0.1234 as 12%.
        QCOMPARE(rows[0].accessibilitySummary(), QStringLiteral("purchase, alert firing, 1,235 events, 321 installs, 12% of new installs, opens the event's details"));
        // 2.5 rounds up to 3. The report gives no installs for this event, which reads as not
        // known, and the entry without a share reads as a dash.
        QCOMPARE(rows[1].accessibilitySummary(), QStringLiteral("share_trail, 3 events, installs not known, - of new installs, opens the event's details"));
        // Zero installs were reported, so they are stated as 0. With no adoption entry, the phrase
        // about new installs is left out altogether.
        QCOMPARE(rows[2].accessibilitySummary(), QStringLiteral("quiet_event, 0 events, 0 installs, opens the event's details"));
        QCOMPARE(rows[0].alert, AnalyticsEventsModel::AlertState::firing);
        QCOMPARE(rows[1].alert, AnalyticsEventsModel::AlertState::watched);
        QVERIFY(!rows[2].alert);  // only a disabled rule
        // The selected row follows from the event name passed last to setInputs().
        QVERIFY(rows[1].isSelected && !rows[0].isSelected);
        QVERIFY(table->sampledLine()->isVisible());
        QCOMPARE(table->footnote()->text(), QStringLiteral("Installs count the days since Mar 5: single events are kept for 30 days."));
        // Mar 6 has 90 events against 40 on Mar 5. An event without days gives no help at all, as
        // the next line checks.
        QCOMPARE(AnalyticsEventRowDelegate::busiestDayHelp(report.events[0].daily), QStringLiteral("Busiest day Mar 6: 90"));
        QVERIFY(!AnalyticsEventRowDelegate::busiestDayHelp(report.events[1].daily));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-events-table")));

        // Adoption still loading: skeleton cells; then a map without the event: dashes.
        table->setInputs(report, AnalyticsDateRange{"2024-02-10", "2024-03-10"}, std::nullopt, f.model->rules(), std::nullopt);
        // No map at all means that adoption is still loading; a map without the event means that
        // it has been loaded and has nothing for it.
        QVERIFY(table->model()->rows()[0].adoptionLoading);
        // Only the adoption cell is pending. The event count is already known and must not turn
        // into a skeleton.
        QVERIFY(table->model()->index(0, AnalyticsEventTableModel::adoption).data(tableroles::RowPendingRole).toBool());
        QVERIFY(!table->model()->index(0, AnalyticsEventTableModel::events).data(tableroles::RowPendingRole).toBool());
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-events-table-adoption-loading")));
        // An empty map and no rules: compared with the first summary, both the alert and the share
        // of new installs are gone.
        table->setInputs(report, AnalyticsDateRange{"2024-02-10", "2024-03-10"}, QHash<QString, std::optional<AnalyticsEventAdoption>>{}, {}, std::nullopt);
        QCOMPARE(table->model()->rows()[0].accessibilitySummary(), QStringLiteral("purchase, 1,235 events, 321 installs, opens the event's details"));
    }

    void clickingAnywhereOnARowOpensItOnce()
    {
        WidgetFixture f;
        auto *table = new AnalyticsEventTable;
        f.column->addWidget(table);
        table->setInputs(eventsReport(kTableReport), AnalyticsDateRange{"2024-02-10", "2024-03-10"}, std::nullopt, {}, std::nullopt);
        f.show(1132, 520);
        QStringList opened;
        connect(table, &AnalyticsEventTable::opened, this, [&](const QString &e) { opened << e; });
        auto *view = table->view();
        // The first column, one in the middle and the last, all on row 1, which is share_trail.
        for (int column : {AnalyticsEventTableModel::name, AnalyticsEventTableModel::perDay, AnalyticsEventTableModel::chevron}) {
            const QRect cell = view->visualRect(view->model()->index(1, column));
            // Two pixels inside the cell's right edge, so that the empty part of a cell is shown
            // to open the row as well.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
        }
        // Three clicks give exactly three signals, so no click is lost and none is reported twice.
        QCOMPARE(opened, (QStringList{"share_trail", "share_trail", "share_trail"}));
    }

    void installsWindowNotes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("note");
        // An empty `from` stands for a report without an installs window.
        QTest::newRow("none") << QString() << QString()
                              << "Installs and values are only known for the last 30 days (single events are kept that long), so they are not shown for this period.";
        // The window covers the whole period, so there is nothing to explain; the empty string
        // stands for no note.
        QTest::newRow("whole period") << "2024-02-10" << "2024-03-10" << QString();
        // The window starts on Mar 5, inside a period that starts on Feb 10, so the note names the
        // first day counted.
        QTest::newRow("partial") << "2024-03-05" << "2024-03-10" << "Installs count the days since Mar 5: single events are kept for 30 days.";
    }
    void installsWindowNotes()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, note);
        const std::optional<AnalyticsDateRange> window = from.isEmpty() ? std::nullopt : std::optional<AnalyticsDateRange>(AnalyticsDateRange{from, to});
        // value_or() turns an absent note into the empty string, so the three rows can share one
        // comparison.
        QCOMPARE(AnalyticsEventTable::installsWindowNote(window, AnalyticsDateRange{"2024-02-10", "2024-03-10"}).value_or(QString()), note);
    }

    void valueTableCaptionsAndRows_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<QString>("phrase");
        // One value has a wording of its own; zero goes with the general "All" form.
        QTest::newRow("one") << 1 << "The only value";
        QTest::newRow("none") << 0 << "All 0 values";
        QTest::newRow("nineteen") << 19 << "All 19 values";
        // The wording changes at 20 itself: 19 values are still "All 19", while 20 and 25 both
        // read "Top 20".
        QTest::newRow("twenty") << 20 << "Top 20 values";
        QTest::newRow("twenty-five") << 25 << "Top 20 values";
    }
    void valueTableCaptionsAndRows()
    {
        QFETCH(int, values);
        QFETCH(QString, phrase);
        QCOMPARE(AnalyticsValueTable::countPhrase(values), phrase);
    }

    void valueTableShowsValuesInTheReportsOrder()
    {
        WidgetFixture f;
        // The rows are deliberately out of order by count, 2.5 before 600, so a table that sorted
        // them would fail the row checks below. One value is null and one is too long for its
        // column.
        const auto report = AnalyticsService::decodeAnalytics<AnalyticsEventBreakdownReport>(R"({"name": "purchase", "prop": "plan", "total_events": 986.5,
            "window": {"from": "2024-03-05", "to": "2024-04-02"},
            "values": [{"value": "monthly", "events": 2.5, "installs": 0.4, "share": 0.0567},
                       {"value": "annual", "events": 600, "installs": 200, "share": 0.61},
                       {"value": null, "events": 7},
                       {"value": "a plan whose name is far too long to fit on one line of the value column of this table", "events": 1, "share": 0.001}]})");
        // The window is optional in the report and is dereferenced here, so the literal has to
        // contain one.
        auto *table = new AnalyticsValueTable(report, *report.window);
        f.column->addWidget(table);
        f.column->addStretch(1);
        f.show(560, 420);
        // Four values are fewer than 20, hence "All 4", and the total of 986.5 reads as 987.
        QCOMPARE(table->caption()->accessibleName(), QStringLiteral("All 4 values of plan, received Mar 5 - Apr 2, 2024 (987 events)."));
        // 2.5 events read as 3, 0.4 installs as 0, and the share of 0.0567 as 5.7%.
        QCOMPARE(table->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("monthly, 3 events, 5.7%, 0 installs"));
        // The share of 0.61 reads as 61%, with no trailing decimal.
        QCOMPARE(table->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("annual, 600 events, 61%, 200 installs"));
        // A null value reads as "not set" and an absent share as a dash. Absent installs count as
        // 0 here, whereas the events table calls them not known.
        QCOMPARE(table->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("not set, 7 events, -, 0 installs"));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-events-value-table")));
    }

    // A value cut at its tail is read in full from the hover help, as written ("R&D" reads
    // "R&D"); a value without text and the figures' cells have none.
    void valueTableHelpShowsTheWholeValue()
    {
        WidgetFixture f;
        // Holds an ampersand and tags on purpose: help shown as unescaped markup would lose the
        // tags and no longer match.
        const QString longValue = QStringLiteral("R&D <b>team</b> plan, whose name is far too long to fit on one line of the value column");
        AnalyticsEventBreakdownReport report = AnalyticsService::decodeAnalytics<AnalyticsEventBreakdownReport>(R"({"name": "purchase", "prop": "plan",
            "total_events": 20, "window": {"from": "2024-03-05", "to": "2024-04-02"},
            "values": [{"value": "x", "events": 12, "share": 0.6}, {"value": null, "events": 8, "share": 0.4}]})");
        // Replaces the short "x" from the literal, so the text needs no escaping inside the JSON.
        report.values[0].value = longValue;
        auto *table = new AnalyticsValueTable(report, *report.window);
        f.column->addWidget(table);
        f.column->addStretch(1);
        f.show(560, 320);
        // The model hands out the raw value.
        QCOMPARE(table->model()->index(0, AnalyticsValueTableModel::value).data(Qt::ToolTipRole).toString(), longValue);
        QVERIFY(table->model()->index(1, AnalyticsValueTableModel::value).data(Qt::ToolTipRole).toString().isEmpty());
        QVERIFY(table->model()->index(0, AnalyticsValueTableModel::events).data(Qt::ToolTipRole).toString().isEmpty());
        DataTableView *view = table->view();
        const QRect cut = view->visualRect(table->model()->index(0, AnalyticsValueTableModel::value));
        // Compares what the hover really shows with the raw value, so the text must survive being
        // displayed as well as being stored.
        QCOMPARE(eventsWidgetsHelpAt(view->viewport(), cut.center()), longValue);
    }

    // The whole of a cut event name in the table, and the sheet's title, read as written.
    void eventNameHelpReadsAsWritten()
    {
        WidgetFixture f;
        const QString name = QStringLiteral("R&D_<b>budget</b>_a_very_long_custom_event_name_that_the_app_chose_for_its_settings_screen");
        AnalyticsEventsReport report = eventsReport(kTableReport);
        // Takes the place of the long name in the last row, which is row 3 below.
        report.events[3].name = name;
        auto *table = new AnalyticsEventTable;
        f.column->addWidget(table);
        table->setInputs(report, AnalyticsDateRange{"2024-02-10", "2024-03-10"}, std::nullopt, {}, std::nullopt);
        f.show(1132, 520);
        DataTableView *view = table->view();
        const QRect cell = view->visualRect(view->model()->index(3, AnalyticsEventTableModel::name));
        QCOMPARE(eventsWidgetsHelpAt(view->viewport(), QPoint(cell.left() + 40, cell.center().y())), name);

        auto *sheet = new AnalyticsBreakdownSheet(*f.model, name, &f.host);
        // The sheet is never shown, so its title's tooltip is read from the property and not by
        // hovering.
        QCOMPARE(eventsWidgetsReadTip(sheet->titleLabel()->toolTip()), name);
        sheet->deleteLater();
    }

    void alertPanelChecksTheThreshold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("default") << "50" << true;
        // Spaces around the number and a leading plus are accepted; a percent sign and a fraction
        // are not.
        QTest::newRow("spaces") << " 75 " << true;
        QTest::newRow("plus") << "+75" << true;
        QTest::newRow("percent sign") << "75%" << false;
        QTest::newRow("fraction") << "7.5" << false;
        QTest::newRow("empty") << "" << false;
        // A whole number, but under the minimum of 10.
        QTest::newRow("below the range") << "5" << false;
    }
    void alertPanelChecksTheThreshold()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        WidgetFixture f;
        // With no rule for the event the field starts at the default of 50, which can be saved as
        // it stands.
        f.rules(R"({"alerts": []})");
        auto *panel = new AnalyticsAlertPanel(*f.model, QStringLiteral("purchase"));
        f.column->addWidget(panel);
        f.column->addStretch(1);
        f.show(520, 240);
        QCOMPARE(panel->threshold(), QStringLiteral("50"));
        QVERIFY(panel->canSave());
        panel->thresholdField()->setFocus();
        panel->thresholdField()->selectAll();
        // Empties the field through real key presses. In the "empty" row nothing is typed
        // afterwards, so this key alone makes the edit.
        QTest::keyClick(panel->thresholdField(), Qt::Key_Backspace);
        QTest::keyClicks(panel->thresholdField(), text);
        // The text is kept exactly as typed: " 75 " keeps its spaces although it counts as valid.
        QCOMPARE(panel->threshold(), text);
        // Typing counts as an edit even when the result equals the default, as in the row that
        // types 50 over 50.
        QVERIFY(panel->isEdited());
        QCOMPARE(panel->thresholdValid(), valid);
        QCOMPARE(panel->saveButton()->isEnabled(), valid);
        QCOMPARE(panel->rangeErrorLabel()->isVisible(), !valid);
        QCOMPARE(panel->rangeErrorLabel()->text(), QStringLiteral("Enter a whole number from 10% to 100%."));
        QCOMPARE(panel->thresholdField()->toolTip(), QStringLiteral("From 10% to 100%"));
        // Return saves only when the button would.
        QTest::keyClick(panel->thresholdField(), Qt::Key_Return);
        // Loading the rules was the first alerts request. A valid threshold adds the save as the
        // second; an invalid one sends nothing.
        QCOMPARE(f.service->count(QStringLiteral("alerts")), valid ? 2 : 1);
        if (!valid) {
            QM_VERIFY_LAYOUT(&f.host);
            // One picture of the invalid state is enough, so only one of the invalid rows takes
            // it.
            if (text == QLatin1String("5"))
                QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-alert-panel-invalid")));
        }
    }

    void alertPanelKindsAndRules()
    {
        WidgetFixture f;
        f.rules(kFiringRules);
        auto *panel = new AnalyticsAlertPanel(*f.model, QStringLiteral("purchase"));
        f.column->addWidget(panel);
        f.column->addStretch(1);
        f.show(520, 260);
        // The existing drop rule's threshold, and "Update".
        QCOMPARE(panel->threshold(), QStringLiteral("40"));
        QCOMPARE(panel->saveButton()->title(), QStringLiteral("Update"));
        // Three rules are loaded, but only the one for purchase is listed in its panel.
        QCOMPARE(panel->ruleRows().size(), 1);
        QCOMPARE(panel->kindPills()->accessibleName(), QStringLiteral("Alert when"));
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-alert-panel")));
        // Typed text goes when the kind changes: the spike default, then back to the rule's value.
        panel->editThreshold(QStringLiteral("77"));
        panel->pickKind(AnalyticsAlertKind::spike);
        QCOMPARE(panel->threshold(), QStringLiteral("200"));
        // purchase has no spike rule, so the button offers a new alert and not an update.
        QCOMPARE(panel->saveButton()->title(), QStringLiteral("Alert me"));
        QVERIFY(!panel->isEdited());
        panel->pickKind(AnalyticsAlertKind::drop);
        // Back to 40 from the stored rule: the typed 77 was dropped and is not remembered for this
        // kind.
        QCOMPARE(panel->threshold(), QStringLiteral("40"));
        // Stopped: no threshold group, no range error, saves without a threshold.
        panel->pickKind(AnalyticsAlertKind::stopped);
        QVERIFY(!panel->thresholdGroup()->isVisible());
        QVERIFY(!panel->rangeErrorLabel()->isVisible());
        QVERIFY(panel->canSave());
        panel->save();
        // purchase has no rule of this kind yet, so the save is a POST to alerts.
        const auto post = f.service->last(QStringLiteral("alerts"));
        QCOMPARE(post->method, QStringLiteral("POST"));
        // Compared byte for byte, so the order of the keys counts too. The threshold is sent as
        // null and not left out.
        QCOMPARE(*post->body, QByteArray(R"({"event":"purchase","kind":"stopped","threshold_percent":null,"enabled":true})"));
        // The request is out but not answered. The button stays disabled for that time, so a
        // second press cannot send the alert again.
        QVERIFY(panel->isBusy());
        QVERIFY(!panel->saveButton()->isEnabled());
        // The answer carries the stored rule with its new id. It joins the existing drop rule,
        // which makes two rows.
        post->answer(R"({"alert": {"id": 9, "event": "purchase", "kind": "stopped", "threshold_percent": null, "min_daily": 5, "enabled": true, "state": "ok"}})");
        QVERIFY(settleUntil([&] { return !panel->isBusy(); }));
        QCOMPARE(panel->ruleRows().size(), 2);
        QVERIFY(!panel->error());
        QM_VERIFY_LAYOUT(&f.host);
    }

    void alertPanelFailures()
    {
        WidgetFixture f;
        // "alerts" is a string where a list is expected, so decoding fails and the rules end up in
        // the failed state.
        f.rules(R"({"alerts": "broken"})");
        auto *panel = new AnalyticsAlertPanel(*f.model, QStringLiteral("purchase"));
        f.column->addWidget(panel);
        f.column->addStretch(1);
        f.show(520, 240);
        // Rules not loaded: nothing filled in, saving off, the failure with its retry.
        QCOMPARE(f.model->rulesState(), AnalyticsEventsModel::RulesState::failed);
        // Empty, not the default of 50: that default belongs to rules that were loaded and hold
        // none for the event.
        QCOMPARE(panel->threshold(), QString());
        QVERIFY(!panel->canSave());
        QVERIFY(panel->rulesFailure()->isVisible());
        QM_VERIFY_LAYOUT(&f.host);
        QVERIFY(testsupport::saveInBothAppearances(f.host, QStringLiteral("analytics-alert-panel-rules-failed")));
        // The panel built before the failure picks up the new rules by itself. A disabled rule
        // still fills in its threshold of 40.
        f.rules(R"({"alerts": [{"id": 1, "event": "purchase", "kind": "drop", "threshold_percent": 40, "min_daily": 20, "enabled": false, "state": "firing"}]})");
        QCOMPARE(panel->threshold(), QStringLiteral("40"));
        QVERIFY(!panel->rulesFailure()->isVisible());
        // A failed save keeps the typed text, shows the message and clears `edited`.
        panel->editThreshold(QStringLiteral("60"));
        panel->save();
        // The rule with id 1 already exists for this kind, so the save goes to that rule's path.
        f.service->last(QStringLiteral("alerts/1"))->fail(APIError::validation({}, QStringLiteral("Enter a whole number from 10% to 100%.")));
        QVERIFY(settleUntil([&] { return !panel->isBusy(); }));
        // The text stays at 60, not back at the stored 40, so that the user can try again without
        // retyping it.
        QCOMPARE(panel->threshold(), QStringLiteral("60"));
        QVERIFY(!panel->isEdited());
        QVERIFY(panel->errorLabel()->isVisible());
        QM_VERIFY_LAYOUT(&f.host);
        // A failed delete shows its message; the rule stays.
        panel->deleteRule(f.model->rules()[0]);
        // The request itself succeeds, but an answer of false is still treated as a failed delete.
        f.service->last(QStringLiteral("alerts/1"))->answer(R"({"deleted": false})");
        QVERIFY(settleUntil([&] { return !panel->isBusy(); }));
        QCOMPARE(*panel->error(), QStringLiteral("Could not delete the alert. Try again."));
        QCOMPARE(panel->ruleRows().size(), 1);
    }

    void sheetPartsFollowTheEvent()
    {
        // These parts are static functions, so they are checked without building a sheet.
        QVERIFY(!AnalyticsBreakdownSheet::offersWhatHappensNext(QStringLiteral("app_open")));
        QVERIFY(!AnalyticsBreakdownSheet::offersWhatHappensNext(QStringLiteral("app_background")));
        QVERIFY(AnalyticsBreakdownSheet::offersWhatHappensNext(QStringLiteral("purchase")));
        // With no figures for the event, the subtitle falls back to a general sentence.
        QCOMPARE(AnalyticsBreakdownSheet::subtitleText(std::nullopt), QStringLiteral("Values of one prop of this event."));
        AnalyticsEventStat stat{QStringLiteral("e"), false, 1234.5, std::nullopt, {}, {}, {}};
        // Installs that are not known show as a dash inside the sentence, and 1234.5 again reads
        // as 1,235.
        QCOMPARE(AnalyticsBreakdownSheet::subtitleText(stat), QStringLiteral("1,235 events from - installs in this period."));
        // A known figure is rounded like the events: 2.5 reads as 3.
        stat.installs = 2.5;
        QCOMPARE(AnalyticsBreakdownSheet::subtitleText(stat), QStringLiteral("1,235 events from 3 installs in this period."));
        // The chosen prop, tier, is not among the props listed for the event. It is put first, so
        // the menu can still show the current choice, and the others keep their order.
        const AnalyticsEventBreakdown chosenElsewhere{QStringLiteral("e"), QStringLiteral("tier"), {"plan", "source"}, std::nullopt};
        QCOMPARE(AnalyticsBreakdownBody::propChoices(chosenElsewhere), (QStringList{"tier", "plan", "source"}));
    }
};

QTEST_MAIN(TestEventsWidgets)
#include "tst_events_widgets.moc"
