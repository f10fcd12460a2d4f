// The configuration page's settings sections offscreen over the in-process stand-in: the
// collection checkbox that shows the saved value until the server has the change (pausing asks
// first), sampling (a settings answer rebuilds only what changed), alert rules edited in place,
// revenue sources and their secrets (one whose code cannot be sent stays inert), erasing a user's
// data and turning analytics off (each asks first), and the privacy cards (an address of another
// scheme left unlinked).
#include "SetupPageTestKit.h"

#include "analytics/setup/page/AnalyticsSetupFrameViews.h"
#include "ui/controls/RadioCard.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/setup/SetupControls.h"

#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/QuietNetwork.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

// Drives the configuration page's settings sections through their own widgets and checks the
// result in the widgets, the page's store and, in places, the server's database. Apart from the
// alerts summary test, each test builds a fresh SetupPageEnv, so changes to settings or rows do
// not carry over; settings and forced answers that the first load must show go in before load(). A
// changed section may be replaced by a new widget, so pointers into it go stale and tests look
// sections and controls up again by Part and object name, often inside a polling wait. The
// metatype declaration here lets a list of alert rules serve as a test data column.
Q_DECLARE_METATYPE(QList<AnalyticsAlertRule>)

class TestSetupPageSettings : public QObject {
    Q_OBJECT
private slots:
    // Runs the full round trip: a click opens the question, the confirm button sends the pause,
    // and the box loses its tick only once the change is in. The way back has no question, so the
    // same click on a paused inbox goes straight to the server.
    void collectionBoxShowsTheSavedValueUntilTheServerHasIt()
    {
        SetupPageEnv env;
        env.load();
        auto *box = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
        QVERIFY(box && box->isChecked());
        box->click();
        QVERIFY(box->isChecked());  // the click is reverted; pausing asks first
        QVERIFY(env.page->isConfirmingPause());
        auto *confirm = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm"));
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        // The box is looked up anew on each poll because the answer can replace the whole section;
        // the pointer taken before the click may belong to a deleted widget. The null check covers
        // a moment without a box.
        QVERIFY(env.waitUntil([&] {
            auto *now = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
            return now && !now->isChecked();
        }));
        QCOMPARE(env.page->store().payload()->setup.settings.accepting, false);
        // Polled rather than checked once: the store can hold the new value before the page has
        // closed its question.
        QTRY_VERIFY(!env.page->isConfirmingPause());
        // Ticking it again resumes at once, without a question.
        auto *paused = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
        paused->click();
        QVERIFY(!env.page->isConfirmingPause());
        QVERIFY(env.waitUntil([&] { return env.page->store().payload()->setup.settings.accepting; }));
    }

    // The Cancel path. Besides the question going away, it has to show that no request was made,
    // which takes a look at the server's own row and not just at the page.
    void pausingAsksFirstAndCancelSendsNothing()
    {
        SetupPageEnv env;
        env.load();
        auto *box = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<SetupCheckBox *>();
        box->click();
        QWidget *collection = nullptr;
        FeedbackInlineConfirm *confirm = nullptr;
        // The assignments inside the macro are deliberate: each retry fetches the section and the
        // question again, so both pointers belong to the same, current section when the wait ends.
        QTRY_VERIFY((collection = env.page->section(AnalyticsSetupFormat::Part::collection))
                    && (confirm = collection->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm"))));
        QVERIFY(confirm && confirm->isVisible());
        // While the question is open nothing has been saved, so the box must still show the
        // collecting state.
        QVERIFY(collection->findChild<SetupCheckBox *>()->isChecked());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::collection));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-pause-confirm")));
        confirm->cancelButton()->click();
        QTRY_VERIFY(!env.page->isConfirmingPause());
        QTRY_VERIFY(!env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<FeedbackInlineConfirm *>(QStringLiteral("pauseConfirm")));
        // Nothing reached the server: it still collects. Read once the client has nothing on its
        // way (a pause sent by the Cancel would still be in flight otherwise).
        QVERIFY(testsupport::waitForQuietNetwork(env.client));
        {
            // The lock covers only this block's direct database read and is released at the
            // closing brace, so it is not held while the test's environment is taken down.
            std::lock_guard guard(env.api().lock());
            // Reads the stored flag itself: 1 means the inbox still accepts events, whatever the
            // page shows.
            QCOMPARE(env.api().db().one(QStringLiteral("SELECT accepting FROM analytics_inboxes WHERE id = ?"), {env.inbox})
                         ->value(QStringLiteral("accepting")).toInt(), 1);
        }
    }

    // Tells kept sections from rebuilt ones by widget identity. Saving the sampling mode touches
    // only the collection settings, so the steps and code widgets must be the same objects
    // afterwards, while the collection widget must be a new one.
    void aSettingsAnswerRebuildsOnlyWhatChanged()
    {
        SetupPageEnv env;
        env.load();
        // QPointer turns null when its widget is destroyed. That gives both checks below: a kept
        // section still equals its pointer, and the replaced one leaves a null pointer instead of
        // a dangling address.
        QPointer<QWidget> steps = env.page->section(AnalyticsSetupFormat::Part::steps);
        QPointer<QWidget> code = env.page->section(AnalyticsSetupFormat::Part::code);
        QPointer<QWidget> collection = env.page->section(AnalyticsSetupFormat::Part::collection);
        QPointer<QWidget> column = steps->parentWidget();
        // Only the width is compared later. The collection section above may change height with
        // its new mode, which would rightly move the steps section down.
        const QRect stepsBox = steps->geometry();
        // Saves through the store and not by clicking a card, so the rebuild seen here comes from
        // the settings answer alone and not from a draft edited on the page.
        QVERIFY(testsupport::run(env.page->store().saveSampling(AnalyticsSampleMode::off, QString())));
        env.settle();
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::steps), steps.data());
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::code), code.data());
        // Applied in place: the page keeps its column, the new section takes the old one's place.
        QCOMPARE(steps->parentWidget(), column.data());
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::collection)->parentWidget(), column.data());
        QCOMPARE(steps->geometry().width(), stepsBox.width());
        // Checks the order within the column: a new section appended at the end would have the
        // right parent but would sit below the steps.
        QVERIFY(env.page->section(AnalyticsSetupFormat::Part::collection)->geometry().bottom() < steps->geometry().top());
        // A reload that brings the same snippets keeps the code section as well.
        env.load();
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::code), code.data());
        QVERIFY(!collection);  // built again from the new settings
        // The saved mode's card is the chosen one.
        auto *off = env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<QAbstractButton *>(QStringLiteral("sampleMode:off"));
        QVERIFY(off && off->isChecked());
        // The kit's one radio card, as on the feedback setup page: a radio button checked when chosen.
        for (const char *mode : {"auto", "fixed", "off"}) {
            auto *card = qobject_cast<RadioCard *>(env.page->section(AnalyticsSetupFormat::Part::collection)->findChild<QAbstractButton *>(
                QStringLiteral("sampleMode:") + QLatin1String(mode)));
            QVERIFY2(card, mode);
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::RadioButton);
            QCOMPARE(QAccessible::queryAccessibleInterface(card)->state().checked, card == off);
        }
        QM_VERIFY_LAYOUT(env.page);
    }

    // The alert rows edit in place: a firing rule's marks, the threshold checked against its
    // range as one types, Save only for a real change, and an inline question before deleting.
    void alertRowsEditInPlace()
    {
        SetupPageEnv env;
        {
            // Both rows are changed before the answer is fetched below, so the answer already
            // carries two rules, one enabled and one disabled. The lock is held for this block
            // only, since the following request needs the server.
            std::lock_guard guard(env.api().lock());
            // A "stopped" rule besides the demo's purchase drop, which is switched off.
            env.api().db().exec(QStringLiteral("INSERT INTO analytics_alerts(inbox_id, event, direction, threshold) VALUES(?, 'app_open', 'stopped', 0)"),
                                {env.inbox});
            env.api().db().exec(QStringLiteral("UPDATE analytics_alerts SET enabled = 0 WHERE inbox_id = ? AND event = 'purchase'"), {env.inbox});
        }
        // Both rules fire in the answer: the one that is off shows no firing marks.
        QJsonObject answer = QJsonDocument::fromJson(testsupport::run(env.service->getRaw(env.inbox, QStringLiteral("setup"), AnalyticsQuery{}))).object();
        QJsonArray firingAlerts;
        // Iterating gives copies of the JSON values, so changing one does not change the answer.
        // The altered objects are collected in a new array, which then replaces the old one.
        for (const QJsonValue &v : answer.value(QStringLiteral("alerts")).toArray()) {
            QJsonObject o = v.toObject();
            o.insert(QStringLiteral("state"), QStringLiteral("firing"));
            o.insert(QStringLiteral("last_fired_at"), QStringLiteral("2024-03-10T06:00:00Z"));
            firingAlerts.append(o);
        }
        answer.insert(QStringLiteral("alerts"), firingAlerts);
        // Must stand before load(): the page has to receive the altered answer on its first
        // request.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/setup").arg(env.inbox), standin::Reply::json(answer));
        env.load();
        const auto &rules = env.page->store().payload()->alerts;
        QCOMPARE(rules.size(), 2);
        QStringList states;
        for (const AnalyticsAlertRule &r : rules)
            states << r.event + QLatin1Char('=') + r.state;
        // Confirms the setup before anything is concluded from it. On failure the message lists
        // each rule as event=state, for instance "app_open=firing purchase=ok".
        QVERIFY2(std::all_of(rules.begin(), rules.end(), [](const AnalyticsAlertRule &r) { return r.state == QLatin1String("firing"); }),
                 qPrintable(states.join(QLatin1Char(' '))));
        // Both rules are in the firing state but purchase is switched off, so the count is 1 and
        // not 2.
        QCOMPARE(AnalyticsSetupFormat::alertsSummary(rules).second, QStringLiteral("1 firing"));
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::alerts));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::alerts);
        QVERIFY(section);
        QStringList eventNames;
        // The accessible name is where the firing mark can be read as text: the enabled rule has
        // "alert firing" in it, the disabled one goes straight from its event to "open in Events".
        for (auto *b : section->findChildren<QAbstractButton *>())
            if (b->accessibleName().endsWith(QStringLiteral(", open in Events")))
                eventNames << b->accessibleName();
        QVERIFY2(eventNames.contains(QStringLiteral("app_open, alert firing, open in Events")), qPrintable(eventNames.join(QLatin1Char('|'))));
        QVERIFY(eventNames.contains(QStringLiteral("purchase, open in Events")));

        // The purchase rule: drop by 40 within 10...100.
        const AnalyticsAlertRule purchase = *std::find_if(rules.begin(), rules.end(), [](const AnalyticsAlertRule &r) { return r.event == QLatin1String("purchase"); });
        // A row's object name is built from the rule's id, direction and saved threshold. An
        // unsaved draft leaves the name alone; a saved change gives a new one, which the test uses
        // below to see that the save has arrived.
        QWidget *row = section->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:40").arg(purchase.id));
        QVERIFY(row);
        auto *field = row->findChild<QLineEdit *>(QStringLiteral("alertThreshold"));
        auto *save = row->findChild<AppButton *>(QStringLiteral("alertSave"));
        auto *error = row->findChild<FeedbackSetupFieldError *>(QStringLiteral("alertRangeError"));
        QVERIFY(field && save && error);
        QCOMPARE(field->text(), QStringLiteral("40"));
        // isVisibleTo(row) asks whether the widget would show if the row did, so the result does
        // not depend on scrolling or on the state of the page around it.
        QVERIFY(!save->isVisibleTo(row) && !error->isVisibleTo(row));
        field->setFocus();
        // Selecting first makes the typed digit replace "40". The field then holds "5", which is
        // below the lower bound of 10, so Save appears for the change but stays disabled.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("5"));
        QVERIFY(save->isVisibleTo(row) && !save->isEnabled());
        QVERIFY(error->isVisibleTo(row));
        QCOMPARE(error->message(), QStringLiteral("Enter a whole number from 10% to 100%."));
        // Typing must update the row in place. If each key rebuilt it, the field would lose focus
        // and the next digit would go nowhere.
        QVERIFY(field->hasFocus());
        QM_VERIFY_LAYOUT(env.page);
        QTest::keyClick(field, Qt::Key_Return);  // not allowed: nothing is sent
        testsupport::deliverPostedEvents();
        QCOMPARE(env.page->store().payload()->alerts.size(), 2);
        // The caret is still behind the "5", so this key makes "50", within 10 to 100: the error
        // goes and Save becomes usable.
        QTest::keyClicks(field, QStringLiteral("0"));  // "50"
        QVERIFY(save->isEnabled() && !error->isVisibleTo(row));

        // The trash asks first; the question and the draft survive the rebuild it causes.
        auto *trash = row->findChildren<AppButton *>().first();
        for (AppButton *b : row->findChildren<AppButton *>())
            if (b->toolTip() == QStringLiteral("Delete"))
                trash = b;
        trash->click();
        // Opening the question replaces the section, so section and row are both fetched again,
        // and field, save and error from above must not be used any more. The row is still named
        // with 40, as the 50 is only a draft.
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::alerts))
                    && (row = section->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:40").arg(purchase.id)))
                    && row->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm")));
        env.settle();
        // The new field must be filled from the kept draft. Filling it from the saved rule would
        // show "40" here.
        QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("alertThreshold"))->text(), QStringLiteral("50"));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-alerts")));
        row->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm"))->cancelButton()->click();
        QTRY_VERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm")));

        // Save: the saved rule is a new row, with a fresh draft.
        row = env.page->section(AnalyticsSetupFormat::Part::alerts)->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:40").arg(purchase.id));
        QVERIFY(!row->findChild<FeedbackInlineConfirm *>(QStringLiteral("alertDeleteConfirm")));
        row->findChild<AppButton *>(QStringLiteral("alertSave"))->click();
        // The row named with 50 exists only once the page shows the saved rule, so finding it is
        // the sign that the save went through.
        QVERIFY(env.waitUntil([&] {
            return env.page->section(AnalyticsSetupFormat::Part::alerts)
                       ->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:50").arg(purchase.id)) != nullptr;
        }));
        row = env.page->section(AnalyticsSetupFormat::Part::alerts)->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:50").arg(purchase.id));
        // The new draft equals the saved rule, so there is no change to offer.
        QVERIFY(!row->findChild<AppButton *>(QStringLiteral("alertSave"))->isVisibleTo(row));

        // Choosing "Stopped" hides the threshold and offers Save.
        auto *pills = row->findChild<SegmentedPills *>();
        QVERIFY(pills);
        // The last pill is "Stopped", a rule that takes no threshold. The choice is a draft as
        // well, which is why the row is still looked up under its saved name, drop:50.
        pills->pills().last()->click();
        QTRY_VERIFY((row = env.page->section(AnalyticsSetupFormat::Part::alerts)->findChild<QWidget *>(QStringLiteral("alertRow:%1:drop:50").arg(purchase.id))));
        QVERIFY(!row->findChild<QLineEdit *>(QStringLiteral("alertThreshold")));
        QVERIFY(row->findChild<AppButton *>(QStringLiteral("alertSave"))->isVisibleTo(row));
        QM_VERIFY_LAYOUT(env.page);
    }

    // The columns are the rules, the summary text and the firing text. Disabled rules count
    // towards the number of rules but not towards the number firing, and the rows below keep these
    // two counts apart.
    void alertsSummaryMarksFiringRules_data()
    {
        QTest::addColumn<QList<AnalyticsAlertRule>>("rules");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("firing");  // empty: no firing mark
        // Builds a rule from just the two properties the rows vary; the event is the same
        // throughout and the other fields keep their defaults.
        const auto rule = [](bool enabled, const char *state) {
            AnalyticsAlertRule r;
            r.event = QStringLiteral("purchase");
            r.enabled = enabled;
            r.state = QString::fromLatin1(state);
            return r;
        };
        QTest::newRow("none") << QList<AnalyticsAlertRule>{} << QStringLiteral("None yet") << QString();
        QTest::newRow("one firing") << QList<AnalyticsAlertRule>{rule(true, "firing")} << QStringLiteral("1 rule") << QStringLiteral("1 firing");
        // Three rules, two of them in the firing state, one of those disabled: the total stays 3
        // and the firing count is 1.
        QTest::newRow("off rules do not count") << QList<AnalyticsAlertRule>{rule(true, "firing"), rule(false, "firing"), rule(true, "ok")}
                                                << QStringLiteral("3 rules") << QStringLiteral("1 firing");
        // The only firing rule is disabled, so there is no firing text at all, not a "0 firing".
        QTest::newRow("quiet") << QList<AnalyticsAlertRule>{rule(true, "ok"), rule(false, "firing")} << QStringLiteral("2 rules") << QString();
    }
    // Takes each row through both halves: the text made from the rules, then the header view that
    // shows it. Checking the view's own values also catches a header that drops or mixes up the
    // two texts.
    void alertsSummaryMarksFiringRules()
    {
        QFETCH(QList<AnalyticsAlertRule>, rules);
        QFETCH(QString, summary);
        QFETCH(QString, firing);
        // The folded alerts header draws the summary, then the red dot and the firing count.
        const auto [text, firingText] = AnalyticsSetupFormat::alertsSummary(rules);
        AnalyticsSetupFoldedHeader view(QStringLiteral("Alerts"), text, firingText);
        // At least 420 wide, with the height left to the size hint, since expanding to a height of
        // 0 changes nothing. This gives the header room for its whole summary.
        view.resize(view.sizeHint().expandedTo(QSize(420, 0)));
        view.show();
        QCOMPARE(view.summary(), summary);
        // The view reports the firing text as an optional; no value is mapped to an empty string
        // so that it matches the empty data column.
        QCOMPARE(view.firing().value_or(QString()), firing);
        QCOMPARE(view.shownSummary(), summary);
        QM_VERIFY_LAYOUT(&view);
        if (QByteArray(QTest::currentDataTag()) == "off rules do not count")
            QVERIFY(testsupport::saveInBothAppearances(view, QStringLiteral("analytics-setup-alerts-summary")));
    }

    // A connected provider's secret is shown once, with where to paste it, then only its address.
    void revenueSecretOnceWithTheProvidersInstructions()
    {
        SetupPageEnv env;
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::revenue);
        QWidget *row = section->findChild<QWidget *>(QStringLiteral("revenueRow:revenuecat"));
        QVERIFY(row);
        setupButtonTitled(row, QStringLiteral("Connect"))->click();
        // The box with the secret appears only after the server has answered the connect request,
        // hence a wait before anything in it is read.
        QVERIFY(env.waitUntil([&] { return env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox")) != nullptr; }));
        env.settle();
        auto *box = env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox"));
        auto *help = box->findChild<SetupRichLabel *>(QStringLiteral("revenueInstructions"));
        QVERIFY(help);
        QVERIFY(help->text().contains(QStringLiteral("In RevenueCat: Project settings")));
        // A backtick left in the text would mean that the code markup had been shown literally
        // instead of being turned into formatting.
        QVERIFY(!help->text().contains(QLatin1Char('`')));  // the attribute's name shows as code
        QCOMPARE(box->findChild<FeedbackCopyField *>(QStringLiteral("revenueSecretValue"))->value(), env.page->store().revenueSecret()->secret);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::revenue));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-revenue-secret")));

        // "I saved it": the address alone, and a new secret only after a question.
        for (auto *b : box->findChildren<SetupLinkButton *>())
            b->click();
        QTRY_VERIFY(!env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox")));
        QTRY_VERIFY((row = env.page->section(AnalyticsSetupFormat::Part::revenue)->findChild<QWidget *>(QStringLiteral("revenueRow:revenuecat"))));
        // With the secret box gone, a copy field inside the row can only be the one for the
        // address.
        QVERIFY(row->findChild<FeedbackCopyField *>());
        setupButtonTitled(row, QStringLiteral("New secret"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        QTRY_VERIFY((row = env.page->section(AnalyticsSetupFormat::Part::revenue)->findChild<QWidget *>(QStringLiteral("revenueRow:revenuecat")))
                    && (confirm = row->findChild<FeedbackInlineConfirm *>(QStringLiteral("revenueConfirm"))));
        QVERIFY(confirm);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-revenue-confirm")));
        // Read before confirming, so that the wait below can tell a new secret from an old one. If
        // the store holds none any more, this is an empty string and any non-empty secret counts
        // as new.
        const QString before = env.page->store().revenueSecret() ? env.page->store().revenueSecret()->secret : QString();
        confirm->confirmButton()->click();
        QVERIFY(env.waitUntil([&] { return env.page->store().revenueSecret() && env.page->store().revenueSecret()->secret != before; }));
        QTRY_VERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("revenueConfirm")));

        // Apple: the address carries the secret, so no header value, and afterwards a masked address.
        row = env.page->section(AnalyticsSetupFormat::Part::revenue)->findChild<QWidget *>(QStringLiteral("revenueRow:apple"));
        setupButtonTitled(row, QStringLiteral("Connect"))->click();
        // Checking the provider matters here: the store still holds the secret just made for the
        // other provider, so waiting for any secret would end at once with the wrong one.
        QVERIFY(env.waitUntil([&] { return env.page->store().revenueSecret() && env.page->store().revenueSecret()->provider == QLatin1String("apple"); }));
        QTRY_VERIFY((box = env.page->findChild<QWidget *>(QStringLiteral("revenueSecretBox"))));
        QVERIFY(!box->findChild<FeedbackCopyField *>(QStringLiteral("revenueSecretValue")));
        const QString appleSecret = env.page->store().revenueSecret()->secret;
        // This is what makes the Apple case different: the secret is the tail of the address, so
        // copying the address is enough and the address has to be masked later.
        QVERIFY(env.page->store().revenueSecret()->url.endsWith(appleSecret));
        // Dismisses through the store directly; the link in the box was already exercised above.
        env.page->store().dismissRevenueSecret();
        QLabel *masked = nullptr;
        QTRY_VERIFY((masked = env.page->findChild<QLabel *>(QStringLiteral("revenueMaskedAddress"))));
        QVERIFY(masked && masked->text().endsWith(QStringLiteral("/whsec_...")));
        // The mask itself shows the six characters "whsec_", so they are cut off first and the
        // check is that the rest of the secret appears nowhere in the label.
        QVERIFY(!masked->text().contains(appleSecret.mid(6)));
        QM_VERIFY_LAYOUT(env.page);
    }

    // The sampling row: the applied rate in bold, the mode cards, the share checked as typed.
    void samplingCardsAndShare()
    {
        SetupPageEnv env;
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::collection);
        auto *samplingRow = section->findChild<FeedbackSetupRow *>(QStringLiteral("samplingRow"));
        QVERIFY(samplingRow && samplingRow->hintLabel());
        // The rate is looked for with its bold tags, so the check covers the emphasis as well as
        // the number.
        QVERIFY2(samplingRow->hintLabel()->text().contains(QStringLiteral("<b>100%</b>")), qPrintable(samplingRow->hintLabel()->text()));
        auto *save = section->findChild<AppButton *>(QStringLiteral("saveSampling"));
        QVERIFY(save && !save->isEnabled());  // nothing changed yet
        section->findChild<QAbstractButton *>(QStringLiteral("sampleMode:fixed"))->click();
        QLineEdit *percent = nullptr;
        // Choosing "fixed" brings in the percent field, which belongs to the rebuilt section. The
        // section is assigned again too, because save and error are searched in it below.
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::collection))
                    && (percent = section->findChild<QLineEdit *>(QStringLiteral("samplePercent"))));
        QVERIFY(percent);
        save = section->findChild<AppButton *>(QStringLiteral("saveSampling"));
        QVERIFY(save->isEnabled());  // fixed at 50 differs from the saved automatic mode
        percent->setFocus();
        percent->selectAll();
        // "2" replaces the selected text and is under the minimum of 5, so the error shows and
        // Save is disabled, while the field keeps its focus for the next digit.
        QTest::keyClicks(percent, QStringLiteral("2"));
        auto *error = section->findChild<FeedbackSetupFieldError *>(QStringLiteral("samplePercentError"));
        QCOMPARE(error->message(), QStringLiteral("Enter a whole number from 5% to 100%."));
        QVERIFY(error->isVisibleTo(section) && !save->isEnabled() && percent->hasFocus());
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::collection));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-sampling")));
        // Added behind the "2", this makes 25, which is in range. The field works in percent and
        // the store in fractions, so the saved rate must be 25 / 100 = 0.25.
        QTest::keyClicks(percent, QStringLiteral("5"));
        QVERIFY(!error->isVisibleTo(section) && save->isEnabled());
        save->click();
        QVERIFY(env.waitUntil([&] { return env.page->store().payload()->setup.settings.sampleRate == 0.25; }));
    }

    // Erasing asks first, with the warning of the chosen kind; a success empties the field. Turning
    // off asks with the turn-off note.
    void eraseAndTurnOffAskFirst()
    {
        SetupPageEnv env;
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::erase));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::erase);
        auto *button = section->findChild<AppButton *>(QStringLiteral("eraseButton"));
        QVERIFY(button && !button->isEnabled());
        section->findChild<SegmentedPills *>()->pills().last()->click();  // install id
        QLineEdit *value = nullptr;
        // The value field exists for both kinds of id, so finding it proves nothing. The install
        // id's placeholder is what shows that the section has switched to the chosen kind.
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::erase))
                    && (value = section->findChild<QLineEdit *>(QStringLiteral("eraseValue")))
                    && value->placeholderText() == QStringLiteral("8f3c2b7e-0d3a-4f7b-9a51-2c8e5d4b1a90"));
        value->setFocus();
        QTest::keyClicks(value, QStringLiteral("   "));
        QTest::keyClick(value, Qt::Key_Return);  // spaces only: nothing to ask about
        testsupport::deliverPostedEvents();
        QVERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm")));
        // Typed behind the three spaces already there, so the field holds "   ab12cd34". The
        // warning below is expected with the bare "ab12cd34", which shows that the id is trimmed
        // before use.
        QTest::keyClicks(value, QStringLiteral("ab12cd34"));
        section->findChild<AppButton *>(QStringLiteral("eraseButton"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::erase))
                    && (confirm = section->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm"))));
        QVERIFY(confirm);
        // While the question is open its own button is the way forward, so the section's button is
        // disabled and cannot ask a second time.
        QVERIFY(!section->findChild<AppButton *>(QStringLiteral("eraseButton"))->isEnabled());
        const auto labels = confirm->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Delete everything for this install?"); }));
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
            return l->text() == AnalyticsSetupFormat::eraseWarning(AnalyticsEraseKind::install, QStringLiteral("ab12cd34"));
        }));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-erase-confirm")));
        confirm->confirmButton()->click();
        QVERIFY(env.waitUntil([&] { return !env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm")); }));
        // The field is fetched anew on each try and must end up empty: the success clears the kept
        // draft, not just the old widget.
        QTRY_COMPARE(env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"))->text(), QString());

        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::turnOff));
        setupButtonTitled(env.page->section(AnalyticsSetupFormat::Part::turnOff), QStringLiteral("Turn analytics off"))->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::turnOff))
                    && (confirm = section->findChild<FeedbackInlineConfirm *>(QStringLiteral("turnOffConfirm"))));
        QVERIFY(confirm);
        // The same rule as for erasing: the button that opened the question is disabled until the
        // question is answered.
        QVERIFY(!setupButtonTitled(section, QStringLiteral("Turn analytics off"))->isEnabled());
        const auto offLabels = confirm->findChildren<QLabel *>();
        QVERIFY(std::any_of(offLabels.begin(), offLabels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Turn analytics off for Trailhead?"); }));
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::turnOff));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-turn-off-confirm")));
        confirm->cancelButton()->click();
        QTRY_VERIFY(!env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("turnOffConfirm")));
        // Cancelling must leave the page in its normal state, so nothing was turned off.
        QCOMPARE(env.page->state(), AnalyticsSetupPage::State::normal);
    }

    // The id keeps its first 128 characters as a person counts them: an emoji is one, never halved.
    void eraseIdIsCutByCharacters()
    {
        SetupPageEnv env;
        env.load();
        env.page->go(AnalyticsSetupFormat::Part::erase);
        auto *value = env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"));
        // This emoji lies outside the basic plane and takes two UTF-16 units, so the 200 pasted
        // ones are 400 units long. The 128 kept characters are 256 units; a limit of 128 units
        // would keep only 64 emoji.
        QString pasted;
        for (int i = 0; i < 200; ++i)
            pasted += QStringLiteral("\U0001F600");
        // Inserted in one go like a paste, so the cut has to work on a text that overshoots the
        // limit by far and not just on one extra key.
        value->insert(pasted);
        QString kept;
        for (int i = 0; i < 128; ++i)
            kept += QStringLiteral("\U0001F600");
        QCOMPARE(value->text(), kept);
        // The field is looked up once more: if the edit caused a rebuild, the new field must show
        // the same cut text from the draft.
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"))->text(), kept);
    }

    // A server that deleted nothing and queued nothing: the section's error notice, no toast, and
    // the id stays in its field to try again.
    void eraseTheServerRefusedKeepsTheId()
    {
        SetupPageEnv env;
        env.load();
        // Set after the page has loaded, as only the erase request has to be refused.
        env.setSetting(QStringLiteral("analytics.erase_refused"), QStringLiteral("1"));
        QStringList toasts;
        // Collects every toast as it comes up. Looking only at the end could miss one that had
        // already gone away.
        QObject::connect(&env.toasts, &AnalyticsToasts::changed, &env.toasts, [&] {
            if (env.toasts.current())
                toasts << env.toasts.current()->message;
        });
        env.page->go(AnalyticsSetupFormat::Part::erase);
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::erase);
        auto *value = section->findChild<QLineEdit *>(QStringLiteral("eraseValue"));
        value->setFocus();
        QTest::keyClicks(value, QStringLiteral("u-77"));
        section->findChild<AppButton *>(QStringLiteral("eraseButton"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        QVERIFY(env.waitUntil([&] {
            confirm = env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("eraseConfirm"));
            return confirm != nullptr;
        }));
        confirm->confirmButton()->click();
        const QString refused = QString::fromUtf8(AnalyticsSetupStore::eraseNotConfirmedText);
        AnalyticsSetupNoticeText *notice = nullptr;
        // Waits for the exact refusal text, not for just any notice, since the section could show
        // a different one in the meantime.
        QVERIFY(env.waitUntil([&] {
            notice = env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<AnalyticsSetupNoticeText *>();
            return notice && notice->text() == refused;
        }));
        QCOMPARE(notice->symbolName(), QStringLiteral("exclamationmark.circle"));
        QVERIFY(notice->isVisibleTo(env.page.get()));
        // On success this field is emptied; after a refusal it must still hold the id, even if the
        // section was rebuilt to show the notice.
        QCOMPARE(env.page->section(AnalyticsSetupFormat::Part::erase)->findChild<QLineEdit *>(QStringLiteral("eraseValue"))->text(), QStringLiteral("u-77"));
        QVERIFY(toasts.isEmpty());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-erase-refused")));
    }

    // The privacy answers as cards, the store's "app_store_if" ones last; a card's copy button
    // copies its text (not its title) and says so for a moment.
    void privacyCardsCopyTheirText()
    {
        SetupPageEnv env;
        QStringList copied;
        // Replaces the store's copy function, so the test sees exactly what a button hands over
        // and does not depend on the system clipboard.
        env.page->store().copy = [&copied](const QString &text) { copied << text; };
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::privacy));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::privacy);
        const auto &labels = env.page->store().payload()->privacy->labels;
        QVERIFY(labels.size() >= 2);
        QStringList shown;
        // findChildren follows the order in which the cards were added to their parent, so the
        // list also serves to check that "app_store_if" comes last. The 13 characters cut off are
        // the prefix "privacyLabel:".
        for (QWidget *w : section->findChildren<QWidget *>())
            if (w->objectName().startsWith(QStringLiteral("privacyLabel:")))
                shown << w->objectName().mid(13);
        QCOMPARE(shown.size(), labels.size());
        QVERIFY(shown.contains(QStringLiteral("app_store_if")));
        QCOMPARE(shown.last(), QStringLiteral("app_store_if"));
        QWidget *card = section->findChild<QWidget *>(QStringLiteral("privacyLabel:") + labels.first().id);
        auto *copy = card->findChild<AppButton *>();
        QCOMPARE(copy->title(), QStringLiteral("Copy"));
        // Each card's button shows the same word, so its accessible label adds the card's title to
        // tell them apart.
        QCOMPARE(copy->accessibilityLabel(), QStringLiteral("Copy ") + labels.first().title);
        copy->click();
        QCOMPARE(copied, QStringList{labels.first().text});
        QCOMPARE(copy->title(), QStringLiteral("Copied"));
        QCOMPARE(copy->systemImage(), QStringLiteral("checkmark"));
        QM_VERIFY_LAYOUT(env.page);
        // The button must go back to "Copy" by itself within four seconds. title() returns an
        // optional, and the macro needs both sides to have the same type, hence the wrapped
        // expected value.
        QTRY_COMPARE_WITH_TIMEOUT(copy->title(), std::optional<QString>(QStringLiteral("Copy")), 4000);
    }

    // Gives the page two odd values from the server, a privacy address with a file scheme and a
    // provider code containing a path, and checks that neither becomes something one can click.
    // Both are set before load() so that the first answer carries them.
    void unsafeLinksAndCodesStayInert()
    {
        SetupPageEnv env;
        env.setSetting(QStringLiteral("analytics.setup.privacy_url"), QStringLiteral("file:///etc/passwd"));
        env.setSetting(QStringLiteral("analytics.setup.extra_provider"), QStringLiteral("../disable"));
        env.load();
        // A folded section has not built its content, so the note is absent here and present only
        // after goTo() has opened the section.
        QVERIFY(!env.page->findChild<SetupRichLabel *>(QStringLiteral("privacyNote")));  // folded at first
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::privacy));
        QVERIFY(env.page->isOpen(AnalyticsSetupFormat::Part::privacy));
        auto *note = env.page->findChild<SetupRichLabel *>(QStringLiteral("privacyNote"));
        QVERIFY(note);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-privacy-open")));
        // The note's text is still shown; what must be missing is the link around the address.
        QVERIFY(!note->text().contains(QStringLiteral("href")));
        // The row of the unknown source shows, but its button does nothing.
        QWidget *revenue = env.page->section(AnalyticsSetupFormat::Part::revenue);
        // Counts all Connect buttons and the enabled ones separately. Nothing is connected in this
        // fresh environment, so three usual providers plus the added one give 4 buttons, and only
        // the added one's is disabled, leaving 3.
        int connectButtons = 0, enabled = 0;
        for (AppButton *b : revenue->findChildren<AppButton *>())
            if (b->title() == QStringLiteral("Connect")) {
                ++connectButtons;
                enabled += b->isEnabled() ? 1 : 0;
            }
        QCOMPARE(connectButtons, 4);
        QCOMPARE(enabled, 3);
    }

    // Each provider row's buttons stand at its right end, 12 in from the edge, wide or narrow.
    void revenueButtonsStandAtTheRightEnd_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1180;
        QTest::newRow("narrow") << 640;
    }
    // Measures every provider row instead of one, as rows can differ in their text and buttons,
    // and does so at both page widths because a narrow page may lay a row out differently.
    void revenueButtonsStandAtTheRightEnd()
    {
        QFETCH(int, width);
        SetupPageEnv env(width);
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::revenue));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::revenue);
        // The pattern is anchored at the start of the object name, so only the rows themselves
        // match. The emptiness check matters, since a loop over no rows would pass without testing
        // anything.
        const auto rows = section->findChild<QWidget *>(QStringLiteral("revenueProviders"))->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^revenueRow:")));
        QVERIFY(!rows.isEmpty());
        for (QWidget *row : rows) {
            // Finds the rightmost button among the row's visible direct children. Buttons nested
            // deeper are left out because their x is relative to another parent and cannot be
            // compared.
            AppButton *last = nullptr;
            for (AppButton *b : row->findChildren<AppButton *>())
                if (b->parentWidget() == row && b->isVisibleTo(row) && (!last || b->x() > last->x()))
                    last = b;
            QVERIFY2(last, qPrintable(row->objectName()));
            // QRect::right() is x + width - 1, which explains the extra 1. In a row 600 wide the
            // last pixel column of the button must be 600 - 12 - 1 = 587.
            QCOMPARE(last->geometry().right(), row->width() - 12 - 1);
        }
        QM_VERIFY_LAYOUT(env.page);
        // The data tag ends the picture's name, giving one ending in "wide" and one in "narrow",
        // so the second run does not overwrite the first.
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-revenue-") + QString::fromLatin1(QTest::currentDataTag())));
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// moc output, required because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestSetupPageSettings)
#include "tst_setup_page_settings.moc"
