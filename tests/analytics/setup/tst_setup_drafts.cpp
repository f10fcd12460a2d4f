// The steps and alert drafts, and the texts that read the configuration's records.
#include "analytics/setup/AnalyticsSetupBodies.h"
#include "analytics/setup/AnalyticsSetupDrafts.h"
#include "analytics/setup/AnalyticsSetupFormat.h"

#include <QTest>

namespace {
// Builds a saved step carrying just what a test varies. An absent label stays nullopt, which is
// not the same as an empty text, and `hidden` keeps the record's own default.
AnalyticsSetupStep savedStep(const char *key, std::optional<double> mean = std::nullopt, std::optional<qint64> position = std::nullopt,
                             std::optional<QString> label = std::nullopt)
{
    AnalyticsSetupStep s;
    s.key = QString::fromLatin1(key);
    s.meanIndex = mean;
    s.position = position;
    s.label = label;
    return s;
}
// The threshold is optional because a `stopped` rule carries none. The defaults give an enabled
// rule that is not firing, so a test names a state only where it matters.
AnalyticsAlertRule draftRule(AnalyticsAlertKind kind, std::optional<qint64> threshold, bool enabled = true, const char *state = "ok")
{
    AnalyticsAlertRule r;
    r.id = 1;
    r.kind = kind;
    r.thresholdPercent = threshold;
    r.enabled = enabled;
    r.state = QString::fromLatin1(state);
    return r;
}
// Reduces a draft to its keys, so an order check compares nothing else and a failure prints the
// two orders.
QStringList draftKeys(const AnalyticsStepsDraft &d)
{
    QStringList keys;
    for (const auto &s : d.steps)
        keys << s.key;
    return keys;
}
} // namespace

// The slots share no members, so each can run alone and in any order. A slot with a `_data`
// partner runs once per row of that table, and QFETCH reads the row's columns by name. A column's
// name and type must therefore match in both methods.
class TestSetupDrafts : public QObject {
    Q_OBJECT
private slots:
    // A missing label becomes empty text in the draft and has to turn back into null when written.
    // Without that, opening and saving an untouched draft would send a label nobody typed.
    void stepsDraftFromSaved()
    {
        const QList<AnalyticsSetupStep> plain{savedStep("a"), savedStep("b", std::nullopt, std::nullopt, QStringLiteral("Bee"))};
        const auto draft = AnalyticsStepsDraft::fromSaved(plain);
        // Neither saved step has a position, and that absence is what makes the order count as not
        // custom.
        QCOMPARE(draft.customOrder, false);
        QCOMPARE(draft.steps[0].label, QString());
        QCOMPARE(draft.steps[1].label, QStringLiteral("Bee"));
        QVERIFY(!draft.differsFrom(plain));
        // Unchanged, an unlabelled step still goes out as null.
        QVERIFY(AnalyticsSettingsPatch::steps(draft).text().contains(QByteArray("{'key':'a','label':null,'hidden':false}").replace('\'', '"')));

        // Position 0 is still a position: its presence decides, not its value. Testing the number
        // for truth would take a lone first step for an unordered list.
        QVERIFY(AnalyticsStepsDraft::fromSaved({savedStep("a", std::nullopt, 0)}).customOrder);
        auto reordered = draft;
        // Only the flag changes here, with steps and labels as saved, so `differsFrom` has to
        // compare the order mode as well as the rows.
        reordered.customOrder = true;
        QVERIFY(reordered.differsFrom(plain));
    }

    void usageOrder_data()
    {
        QTest::addColumn<QList<AnalyticsSetupStep>>("saved");
        QTest::addColumn<QStringList>("order");
        // 0.5 comes before 2.5, so the step saved second moves to the front.
        QTest::newRow("by mean") << QList<AnalyticsSetupStep>{savedStep("late", 2.5), savedStep("early", 0.5)}
                                 << QStringList{"early", "late"};
        // Only z has a mean, so it leads although it was saved last. x and y have nothing to
        // compare and must keep the order they came in.
        QTest::newRow("missing last, server order kept")
            << QList<AnalyticsSetupStep>{savedStep("x"), savedStep("y"), savedStep("z", 3.0)} << QStringList{"z", "x", "y"};
        // Equal means must not swap steps, so the sort has to be stable.
        QTest::newRow("ties keep order") << QList<AnalyticsSetupStep>{savedStep("p", 1.0), savedStep("q", 1.0)} << QStringList{"p", "q"};
    }
    void usageOrder()
    {
        QFETCH(QList<AnalyticsSetupStep>, saved);
        QFETCH(QStringList, order);
        // The explicit QStringList gives both sides of QCOMPARE the same type.
        QCOMPARE(QStringList(AnalyticsStepsDraft::usageOrder(saved)), order);
    }

    void sortingIntoUsageOrder()
    {
        AnalyticsStepsDraft draft;
        draft.customOrder = true;
        draft.steps = {{"a", "", false}, {"b", "", false}, {"c", "", false}};
        // Saved order b, a by mean; c is unknown to the saved steps and stays at the end.
        const auto sorted = draft.inUsageOrder({savedStep("a", 2.0), savedStep("b", 1.0)});
        // b has mean 1.0 and a has 2.0, so b moves ahead of a.
        QCOMPARE(draftKeys(sorted), (QStringList{"b", "a", "c"}));
        // The draft went in with its custom flag set. Sorting into usage order clears the flag in
        // the result, since the order is no longer the user's own.
        QCOMPARE(sorted.customOrder, false);
        // With no saved steps the two are equal in rank, and a strict ordering must answer false
        // for equals. Answering true both ways would break a sort built on it.
        QVERIFY(!AnalyticsStepsDraft::usageOrderPrecedes(draft.steps[0], draft.steps[1], {}));
        // Without means the order stays as it was. This would read b, a, c if the earlier call had
        // sorted the draft in place instead of returning a new one.
        QCOMPARE(draftKeys(draft.inUsageOrder({})), (QStringList{"a", "b", "c"}));
    }

    void alertDraftKindSwitching()
    {
        const auto rule = draftRule(AnalyticsAlertKind::drop, 30);
        auto draft = AnalyticsAlertDraft::fromRule(rule);
        QCOMPARE(draft.threshold, QStringLiteral("30"));
        QVERIFY(!draft.differs(rule));
        // Spike is not the rule's saved kind, so the text becomes that kind's starting value, 200,
        // rather than keeping the 30 meant for a drop.
        draft.selectKind(AnalyticsAlertKind::spike, rule);
        QCOMPARE(draft.threshold, QStringLiteral("200"));
        // Back on the saved kind, the rule's own 30 returns. This is why `selectKind` needs the
        // rule as well as the kind.
        draft.selectKind(AnalyticsAlertKind::drop, rule);
        QCOMPARE(draft.threshold, QStringLiteral("30"));
        // Switching to `stopped` leaves the text alone, as that kind uses no threshold. The draft
        // still differs, because the kind itself has changed.
        draft.selectKind(AnalyticsAlertKind::stopped, rule);
        QCOMPARE(draft.threshold, QStringLiteral("30"));
        QVERIFY(draft.differs(rule));

        const auto stopped = draftRule(AnalyticsAlertKind::stopped, std::nullopt);
        auto fromStopped = AnalyticsAlertDraft::fromRule(stopped);
        QCOMPARE(fromStopped.threshold, QString());
        // Text left over under `stopped` has no meaning, so even an unreadable one is no
        // difference from the saved rule.
        fromStopped.threshold = QStringLiteral("junk");
        QVERIFY(!fromStopped.differs(stopped));
        // The saved rule has no drop threshold to restore, so the junk is replaced by the starting
        // value for a drop, 50.
        fromStopped.selectKind(AnalyticsAlertKind::drop, stopped);
        QCOMPARE(fromStopped.threshold, QStringLiteral("50"));
    }

    void alertDraftDiffersAndValid_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("allowed");
        QTest::addColumn<bool>("differs");  // against a saved drop/spike rule of 50
        QTest::addColumn<bool>("valid");
        const QList<qint64> drops{10, 20, 50};
        // The text is read as a number before comparing: " 50" gives 50, equal to the saved
        // threshold, so the extra space does not count as an edit.
        QTest::newRow("same with spaces") << int(AnalyticsAlertKind::drop) << QStringLiteral(" 50") << drops << false << true;
        QTest::newRow("unreadable") << int(AnalyticsAlertKind::drop) << QStringLiteral("abc") << drops << true << false;
        // An empty list gives no bounds, so validity does not refuse even text that is no number.
        // It still counts as a difference.
        QTest::newRow("no range to enforce") << int(AnalyticsAlertKind::drop) << QStringLiteral("abc") << QList<qint64>{} << true << true;
        // The list is not sorted first: that would give 10 to 50 and refuse 999. A list running
        // from 50 down to 10 enforces nothing.
        QTest::newRow("reversed list") << int(AnalyticsAlertKind::drop) << QStringLiteral("999") << QList<qint64>{50, 10} << true << true;
        // 51 is one past the top of 10 to 50.
        QTest::newRow("above range") << int(AnalyticsAlertKind::drop) << QStringLiteral("51") << drops << true << false;
        QTest::newRow("spike below") << int(AnalyticsAlertKind::spike) << QStringLiteral("75") << QList<qint64>{100, 500} << true << false;
    }
    void alertDraftDiffersAndValid()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QList<qint64>, allowed);
        QFETCH(bool, differs);
        QFETCH(bool, valid);
        const auto k = AnalyticsAlertKind(kind);
        // The rule takes the row's kind, so the `differs` column depends on the text alone.
        const auto rule = draftRule(k, 50);
        const AnalyticsAlertDraft draft{k, text};
        AnalyticsAlertThresholds thresholds;
        // Both kinds get the same list, so a row need not say which of the two it fills.
        thresholds.drop = thresholds.spike = allowed;
        QCOMPARE(draft.differs(rule), differs);
        QCOMPARE(draft.isValid(thresholds), valid);
    }

    void alertTexts()
    {
        // The 40 must not show up, since a `stopped` rule's text leaves its threshold out.
        QCOMPARE(AnalyticsSetupFormat::alertCondition(draftRule(AnalyticsAlertKind::stopped, 40)), QStringLiteral("Stopped arriving"));
        // A missing threshold shows as a dash, not as 0, which would read like a real setting.
        QCOMPARE(AnalyticsSetupFormat::alertCondition(draftRule(AnalyticsAlertKind::drop, std::nullopt)), QStringLiteral("Drop by -%"));
        QCOMPARE(AnalyticsSetupFormat::alertCondition(draftRule(AnalyticsAlertKind::spike, 150)), QStringLiteral("Spike by 150%"));
        using Summary = std::pair<QString, std::optional<QString>>;
        QCOMPARE(AnalyticsSetupFormat::alertsSummary({}), Summary(QStringLiteral("None yet"), std::nullopt));
        QCOMPARE(AnalyticsSetupFormat::alertsSummary({draftRule(AnalyticsAlertKind::drop, 5, true, "firing")}),
                 Summary(QStringLiteral("1 rule"), QStringLiteral("1 firing")));
        // Both rules count towards the total, but the one in state "firing" is disabled and so is
        // not reported as firing. The second text is then absent rather than "0 firing".
        QCOMPARE(AnalyticsSetupFormat::alertsSummary({draftRule(AnalyticsAlertKind::drop, 5), draftRule(AnalyticsAlertKind::drop, 5, false, "firing")}),
                 Summary(QStringLiteral("2 rules"), std::nullopt));
    }

    void partTexts()
    {
        const QString none = AnalyticsSetupFormat::appKeyNote(0, QStringLiteral("quenmoor-setup://feedback"));
        QVERIFY(none.startsWith(QStringLiteral("The same key as [Feedback](quenmoor-setup://feedback) for this app. Feedback stays idle")));
        QVERIFY(AnalyticsSetupFormat::appKeyNote(2, QStringLiteral("x")).contains(QStringLiteral("for this app, which already uses it.")));
        // The typed value is trimmed before it goes into the sentence, the line break included, so
        // the warning names exactly ab-12.
        QCOMPARE(AnalyticsSetupFormat::eraseWarning(AnalyticsEraseKind::install, QStringLiteral("  ab-12 \n")),
                 QStringLiteral("Every event and the onboarding path of install ab-12 go at once, including events still on their way. "
                                "This cannot be undone."));
        QVERIFY(AnalyticsSetupFormat::eraseWarning(AnalyticsEraseKind::user, QStringLiteral("u1"))
                    .startsWith(QStringLiteral("Every install that sent the user id u1 goes at once")));
        AnalyticsSetup setup;
        setup.recheckHours = 6;
        // The fragment runs on into "Your data" to check the join between the two sentences as
        // well as the hours.
        QVERIFY(AnalyticsSetupFormat::turnOffNote(setup).contains(QStringLiteral("within 6 hours; events in between are not collected. Your data")));
    }

    void samplingChanged_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("savedMode");
        QTest::addColumn<double>("savedRate");  // negative: none
        QTest::addColumn<bool>("changed");
        const int fixed = int(AnalyticsSampleMode::fixed), autoM = int(AnalyticsSampleMode::autoMode);
        // 25 equals the saved 0.25, so only the mode can make this row a change.
        QTest::newRow("other mode") << fixed << QStringLiteral("25") << autoM << 0.25 << true;
        // In auto mode the rate text has no effect, so junk in it is not a change.
        QTest::newRow("auto ignores text") << autoM << QStringLiteral("zz") << autoM << -1.0 << false;
        QTest::newRow("same percent") << fixed << QStringLiteral(" 25\t") << fixed << 0.25 << false;
        QTest::newRow("empty against rate") << fixed << QString() << fixed << 0.25 << true;
        QTest::newRow("no rate, number") << fixed << QStringLiteral("30") << fixed << -1.0 << true;
        // Neither side has a usable number, so there is nothing to call changed.
        QTest::newRow("no rate, junk") << fixed << QStringLiteral("x") << fixed << -1.0 << false;
        // 12.5 is no whole number and reads as no value, so it counts as changed although it
        // equals the saved rate.
        QTest::newRow("12.5 against 0.125") << fixed << QStringLiteral("12.5") << fixed << 0.125 << true;
        // The saved rate is compared as the whole percent shown for it: 0.125 is 12.5%, rounded to
        // 13. Comparing 0.13 with 0.125 would mark an untouched field as edited.
        QTest::newRow("13 against 0.125") << fixed << QStringLiteral("13") << fixed << 0.125 << false;
    }
    void samplingChanged()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(int, savedMode);
        QFETCH(double, savedRate);
        QFETCH(bool, changed);
        // A plain double column cannot be empty, so a negative number in the table stands for no
        // saved rate.
        const auto rate = savedRate < 0 ? std::nullopt : std::optional<double>(savedRate);
        QCOMPARE(AnalyticsSetupFormat::samplingChanged(AnalyticsSampleMode(mode), text, AnalyticsSampleMode(savedMode), rate), changed);
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc code for it has to be included after it.
QTEST_MAIN(TestSetupDrafts)
#include "tst_setup_drafts.moc"
