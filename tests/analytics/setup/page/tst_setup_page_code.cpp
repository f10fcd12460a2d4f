// The configuration page's integration sections offscreen over the in-process stand-in: the app
// key and its rotation, the AI prompt, the code snippets in their source box, the standard events
// and the check line, the funnel steps (edited, moved, hidden, a name the server refuses), and the
// copy button and status badge they share.
#include "SetupPageTestKit.h"

#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"
#include "analytics/setup/page/AnalyticsSetupSourceBox.h"
#include "feedback/setup/FeedbackSetupService.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"

#include "support/AppearanceShots.h"
#include "support/FakePollClock.h"
#include "support/LayoutCheck.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

// Drives the setup page through its own widgets and compares what they show with the payload held
// by the page's store. A case that needs the page builds its own SetupPageEnv, loads it, finds
// widgets by object name within a section, acts on them and waits for the outcome, so no state
// passes from one case to the next. Many actions rebuild a section, which leaves older widget
// pointers stale; the waits therefore fetch the section and its child again inside their
// condition. Other cases call static helpers or build a single widget without a page. Slots ending
// in _data feed rows to the slot of the same name.
class TestSetupPageCode : public QObject {
    Q_OBJECT
private slots:
    void sourceLines_data()
    {
        // Each row holds the code, the expected line texts and the indexes of the lines expected
        // to be marked.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("marked");
        // Splitting at line feeds gives "a", "", "b" and "", the last one from the final line
        // feed. An empty piece is expected as a single space, so the result has four entries and
        // none is an empty string.
        QTest::newRow("final line feed and an empty line") << QStringLiteral("a\n\nb\n") << QStringList{"a", " ", "b", " "} << QList<int>{};
        QTest::newRow("marker needs its colon and its case")
            << QStringLiteral("// EDIT: your key\n// EDIT your key\n// edit: your key\nlet x = 1 // EDIT:")
            << QStringList{"// EDIT: your key", "// EDIT your key", "// edit: your key", "let x = 1 // EDIT:"} << QList<int>{0, 3};
        // Only the line feed separates lines; a carriage return before it remains the last
        // character of the line's text.
        QTest::newRow("carriage returns stay") << QStringLiteral("a\r\nb") << QStringList{"a\r", "b"} << QList<int>{};
        // Even a null string gives one line, again a single space, so the box never has zero lines
        // to show.
        QTest::newRow("empty") << QString() << QStringList{" "} << QList<int>{};
    }
    void sourceLines()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, marked);
        // The splitting is a static function, so these rows need neither a box nor a page.
        const auto lines = AnalyticsSetupSourceBox::lines(code);
        QStringList gotTexts;
        QList<int> gotMarked;
        for (int i = 0; i < lines.size(); ++i) {
            // The id is the zero-based position, so ids stay unique even where two lines have the
            // same text, as the two blank lines of the first row do.
            QCOMPARE(lines[i].id, i);
            gotTexts << lines[i].text;
            if (lines[i].marked)
                gotMarked << i;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotMarked, marked);
    }

    // The code section's source box: the snippet as it came, its "EDIT:" lines tinted, long lines
    // scrolled sideways rather than wrapped, and a 3,000-line snippet opened quickly.
    void theSourceBoxShowsTheSnippet()
    {
        SetupPageEnv env;
        env.load();
        // The code starts folded and the source box does not exist until the disclosure is
        // pressed, so this click has to come before the search below.
        env.page->section(AnalyticsSetupFormat::Part::code)->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        AnalyticsSetupSourceBox *box = nullptr;
        // The assignment sits inside the condition so that each retry looks in the section as it
        // is at that moment, not in the one that was there before the click.
        QTRY_VERIFY((box = env.page->section(AnalyticsSetupFormat::Part::code)->findChild<AnalyticsSetupSourceBox *>()));
        env.settle();
        QCOMPARE(box->height(), 380);
        // The accessible name is built from the first snippet's label, which also shows that the
        // first snippet is the one chosen when nothing has been picked.
        QCOMPARE(box->accessibleName(), env.page->store().payload()->snippets.first().label + QStringLiteral(" code"));
        QCOMPARE(box->editor()->toPlainText(), env.page->store().payload()->snippets.first().code);
        QVERIFY(!box->markedLines().isEmpty());
        QCOMPARE(box->editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The box's top is mapped into the scrolled content's coordinates, and the page is
        // scrolled to 120 pixels above it, which brings the box into view for the screenshots.
        env.page->scroll()->verticalScrollBar()->setValue(box->mapTo(env.page->scroll()->widget(), QPoint(0, 0)).y() - 120);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-code")));

        QStringList longCode;
        // Every 50th line carries the marker: 0, 50, 100 and so on up to 2950, which makes 3000 /
        // 50 = 60 marked lines, the count compared below.
        for (int i = 0; i < 3000; ++i)
            longCode << (i % 50 == 0 ? QStringLiteral("// EDIT: value %1").arg(i) : QStringLiteral("Quenmoor.track(\"event_%1\") // a line long enough to scroll sideways in the box").arg(i));
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        host.resize(600, 420);
        host.show();
        auto *big = new AnalyticsSetupSourceBox(longCode.join(QLatin1Char('\n')), 380, QStringLiteral("Swift code"));
        // Adding the box to the layout makes the host its parent, so it is deleted together with
        // the host at the end of the case.
        column->addWidget(big);
        QCoreApplication::processEvents();
        // repaint() paints at once instead of queueing an update, so the long snippet has really
        // been drawn before the checks that follow.
        host.repaint();
        QCOMPARE(big->markedLines().size(), 60);
        // A maximum above 0 means the longest line is wider than the view and was not wrapped to
        // fit it.
        QVERIFY(big->editor()->horizontalScrollBar()->maximum() > 0);
        QM_VERIFY_LAYOUT(&host);
    }

    // The previous key's line: its first 10 characters as code, then the date (left out when absent
    // or unreadable, so the full stop follows at once).
    void previousKeyLine_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expires");  // empty: absent
        QTest::addColumn<QString>("line");
        // The first 10 characters of this key are "qm_pub_123"; the dots are added after them.
        QTest::newRow("long key, no date") << QStringLiteral("qm_pub_1234567890abc") << QString()
                                           << QStringLiteral("The previous key `qm_pub_123...` keeps working until .");
        // A key shorter than 10 characters is shown whole and still gets the dots. The unreadable
        // date has the same effect as an absent one.
        QTest::newRow("short key whole") << QStringLiteral("abc") << QStringLiteral("not a time")
                                         << QStringLiteral("The previous key `abc...` keeps working until .");
        // The key stands between back-quotes in the line, so one inside the key would close the
        // code early. It is dropped, and "ab`c" becomes "abc".
        QTest::newRow("a back-quote cannot end the code")  << QStringLiteral("ab`c") << QString() << QStringLiteral("The previous key `abc...` keeps working until .");
        // Asterisks and underscores have no effect between back-quotes, so they are neither
        // removed nor escaped.
        QTest::newRow("code kept as it stands") << QStringLiteral("a*b_c") << QString() << QStringLiteral("The previous key `a*b_c...` keeps working until .");
    }
    void previousKeyLine()
    {
        QFETCH(QString, key);
        QFETCH(QString, expires);
        QFETCH(QString, line);
        // The empty string in a row stands for no date and is turned into nullopt here; "not a
        // time" is passed on as a real value, so both ways of having no usable date are covered.
        QCOMPARE(AnalyticsSetupPage::previousKeyLine(key, expires.isEmpty() ? std::nullopt : std::optional<QString>(expires)), line);
        // Every row's key is also tried with a readable date. Only the year is compared, since the
        // rest depends on how the date is written; a time in the middle of March falls in 2024 in
        // any time zone.
        const QString dated = AnalyticsSetupPage::previousKeyLine(key, QStringLiteral("2024-03-17T10:00:00Z"));
        QVERIFY(dated.contains(QStringLiteral("2024")));
        // The line must still end in a full stop, but with something between "until " and that
        // stop.
        QVERIFY(dated.endsWith(QLatin1Char('.')) && !dated.endsWith(QStringLiteral("until .")));
    }

    // "Rotate" opens the question and is off while it is open; cancelling sends nothing; issuing
    // closes it and shows the new key and the previous one. The "Feedback" link opens the feedback
    // setup of this inbox, whatever its host.
    void appKeyRotatesAfterAsking()
    {
        SetupPageEnv env;
        // Rotation goes through the feedback setup service, because the app key is the public key
        // of the feedback inbox. The answer is reduced to the four values the page needs: grace
        // days, new key, previous key and its expiry.
        env.page->store().rotate = [&env](qint64 id) -> QCoro::Task<AnalyticsKeyRotation> {
            // The service is a local of the coroutine and so lives in its frame; it stays alive
            // across the co_await below until the request has finished.
            LiveFeedbackSetupService feedback(env.client);
            QCoro::Task<FeedbackRotateKeyResponse> t = feedback.rotateKey(id);
            const FeedbackRotateKeyResponse r = co_await std::move(t);
            co_return AnalyticsKeyRotation{r.keyGraceDays, r.inbox.publicKey, r.inbox.previousPublicKey, r.inbox.previousKeyExpiresAt};
        };
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::appKey);
        // Kept as a copy, because the payload's own key is replaced by the rotation and the old
        // one is compared several times afterwards.
        const QString oldKey = env.page->store().payload()->setup.appKey;
        QCOMPARE(section->findChild<FeedbackCopyField *>(QStringLiteral("appKeyField"))->value(), oldKey);
        QCOMPARE(section->findChild<FeedbackCopyField *>(QStringLiteral("apiBaseField"))->value(), env.page->store().payload()->setup.apiBase);
        QVERIFY(setupButtonTitled(section, QStringLiteral("Rotate"))->isEnabled());
        // No rotation has happened yet, so the line about a previous key must be absent altogether
        // rather than empty.
        QVERIFY(!section->findChild<QWidget *>(QStringLiteral("appKeyPrevious")));
        setupButtonTitled(section, QStringLiteral("Rotate"))->click();
        FeedbackInlineConfirm *confirm = nullptr;
        // Both pointers are assigned in the condition: opening the question rebuilds the section,
        // and the checks below need the new section as well as the question in it.
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::appKey))
                    && (confirm = section->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm"))));
        QVERIFY(!setupButtonTitled(section, QStringLiteral("Rotate"))->isEnabled());
        const auto labels = confirm->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("Issue a new App key?"); }));
        // The number of days is read from the payload, so the sentence is checked against what the
        // server sent and not against a fixed figure.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) {
            return l->text().startsWith(QStringLiteral("The current key keeps working for %1 days,").arg(env.page->store().payload()->setup.keyGraceDays));
        }));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-app-key-confirm")));
        confirm->cancelButton()->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::appKey))
                    && !section->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm")));
        // With the question gone and the key unchanged, cancelling has not replaced the key in the
        // store.
        QCOMPARE(env.page->store().payload()->setup.appKey, oldKey);
        setupButtonTitled(section, QStringLiteral("Rotate"))->click();
        QTRY_VERIFY(env.page->section(AnalyticsSetupFormat::Part::appKey)->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm")));
        env.settle();  // the section is rebuilt around the question
        // Looked up again after settling, since the question found by the wait may have belonged
        // to a section that has been replaced since.
        confirm = env.page->section(AnalyticsSetupFormat::Part::appKey)->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm"));
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        // The request is asynchronous, so nothing can be compared right after the click. Waiting
        // for the new key and for the question to vanish covers both the store's change and the
        // rebuild that follows it.
        QVERIFY(env.waitUntil([&] {
            return env.page->store().payload()->setup.appKey != oldKey
                   && !env.page->findChild<FeedbackInlineConfirm *>(QStringLiteral("appKeyConfirm"));
        }));
        QLabel *previous = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::appKey))
                    && (previous = section->findChild<QLabel *>(QStringLiteral("appKeyPrevious"))));
        // The label holds rich text, so the old key's first 10 characters are escaped as HTML
        // before they are searched for.
        QVERIFY(previous->text().contains(oldKey.left(10).toHtmlEscaped() + QStringLiteral("...")));
        QVERIFY(setupButtonTitled(section, QStringLiteral("Rotate"))->isEnabled());
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-app-key-rotated")));

        QList<qint64> opened;
        env.page->feedbackSetupAction = [&](qint64 inbox) { opened.append(inbox); };
        auto *note = section->findChild<QLabel *>(QStringLiteral("appKeyNote"));
        QVERIFY(note && note->text().contains(QStringLiteral("quenmoor-setup://feedback")));
        // Emitting the signal stands in for a click on the link and also checks that the label is
        // connected to the page.
        emit note->linkActivated(QStringLiteral("quenmoor-setup://feedback"));
        env.page->openAppKeyLink(QStringLiteral("quenmoor-setup://anything/else"));
        env.page->openAppKeyLink(QStringLiteral("file:///etc/passwd"));
        // Three links were followed but only two inbox ids arrive: the setup scheme is accepted
        // with any host, while the file link opens nothing. Both ids are the inbox of this
        // environment.
        QCOMPARE(opened, (QList<qint64>{env.inbox, env.inbox}));
    }

    // The prompt wraps in its box and its copy button says "Copied" for 2 seconds.
    void promptWrapsAndCopies()
    {
        SetupPageEnv env;
        QStringList copied;
        // The copy hook is replaced by one that only records the text, so the list shows what was
        // copied and how many times.
        env.page->store().copy = [&](const QString &text) { copied.append(text); };
        env.load();
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::aiPrompt);
        auto *box = section->findChild<AnalyticsSetupCodeBox *>();
        QVERIFY(box);
        QCOMPARE(box->accessibleName(), QStringLiteral("AI prompt preview"));
        QCOMPARE(box->height(), 290);
        // Unlike the source box, which does not wrap, the prompt is wrapped to the box's width;
        // the scroll bar's maximum of 0 below confirms that nothing sticks out sideways.
        QCOMPARE(box->editor()->lineWrapMode(), QTextEdit::WidgetWidth);
        QCOMPARE(box->editor()->toPlainText(), env.page->store().payload()->prompt);
        QVERIFY(box->editor()->horizontalScrollBar()->maximum() == 0);
        const auto features = section->findChild<QWidget *>(QStringLiteral("promptFeatures"))->findChildren<SymbolLabel *>();
        QCOMPARE(features.size(), 3);
        QCOMPARE(features.last()->label()->text(), QStringLiteral("Offline queue, retries and \"delete my data\""));
        auto *copy = section->findChild<AppButton *>(QStringLiteral("promptCopy"));
        QCOMPARE(copy->title(), QStringLiteral("Copy prompt"));
        QVERIFY(copy->isEnabled());
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::aiPrompt));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-prompt")));
        copy->click();
        QCOMPARE(copied, QStringList{env.page->store().payload()->prompt});
        QCOMPARE(copy->title(), QStringLiteral("Copied"));
        QCOMPARE(copy->systemImage(), QStringLiteral("checkmark"));
        // The button runs on real time here, so the limit of 3 seconds leaves a second to spare
        // beyond the 2 seconds that "Copied" stays.
        QTRY_COMPARE_WITH_TIMEOUT(copy->title(), std::optional<QString>(QStringLiteral("Copy prompt")), 3000);
        QCOMPARE(copy->systemImage(), QStringLiteral("doc.on.doc"));
    }

    void currentSnippet()
    {
        QList<AnalyticsSnippet> snippets(2);
        snippets[0].id = QStringLiteral("swift");
        snippets[1].id = QStringLiteral("kotlin");
        // The function returns a pointer into the list it was given, so the comparisons are by
        // address. An empty list has nothing to point to and gives null, even when an id was
        // chosen.
        QCOMPARE(AnalyticsSetupPage::currentSnippet({}, QStringLiteral("swift")), nullptr);
        QCOMPARE(AnalyticsSetupPage::currentSnippet(snippets, std::nullopt), &snippets[0]);
        QCOMPARE(AnalyticsSetupPage::currentSnippet(snippets, QStringLiteral("kotlin")), &snippets[1]);
        // An id that is no longer among the snippets falls back to the first one, just as no
        // choice does.
        QCOMPARE(AnalyticsSetupPage::currentSnippet(snippets, QStringLiteral("gone")), &snippets[0]);
    }

    // The code starts folded behind "Show the code"; open, the pills choose a snippet (a fresh box),
    // the file name and copy button stand at the right, "Copied" carries over to another snippet,
    // and folding and opening again keeps the choice.
    void codeDisclosureAndPills()
    {
        SetupPageEnv env;
        QStringList copied;
        env.page->store().copy = [&](const QString &text) { copied.append(text); };
        env.load();
        // A copy of the list, used as the expected values for the rest of the case. Two snippets
        // are needed because the second pill is pressed later.
        const auto snippets = env.page->store().payload()->snippets;
        QVERIFY(snippets.size() >= 2);
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::code);
        auto *disclosure = section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"));
        QCOMPARE(disclosure->accessibleName(), QStringLiteral("Show the code"));
        // While folded, the panel is not merely hidden: it does not exist, so searches for the
        // pills or the box would find nothing.
        QVERIFY(!section->findChild<QWidget *>(QStringLiteral("codePanel")));
        disclosure->click();
        // The disclosure's accessible name tells which state the rebuilt section is in, so it
        // serves as the sign that the panel is open.
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code))
                    && section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->accessibleName() == QStringLiteral("Hide the code"));
        auto *pills = section->findChild<SegmentedPills *>(QStringLiteral("codePills"));
        QCOMPARE(pills->pills().size(), snippets.size());
        QCOMPARE(pills->selection().toString(), snippets[0].id);
        QCOMPARE(section->findChild<QLabel *>(QStringLiteral("codeFile"))->text(), snippets[0].file);
        QCOMPARE(section->findChild<AnalyticsSetupSourceBox *>()->accessibleName(), snippets[0].label + QStringLiteral(" code"));
        auto *copy = section->findChild<AppButton *>(QStringLiteral("codeCopy"));
        QCOMPARE(copy->accessibilityLabel(), QStringLiteral("Copy the ") + snippets[0].label + QStringLiteral(" code"));
        // The file name and the copy button stand at the right end of the bar.
        QVERIFY(copy->mapTo(section, QPoint(copy->width(), 0)).x() > section->width() - 40);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::code));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-code-open")));
        copy->click();
        QCOMPARE(copied, QStringList{snippets[0].code});
        pills->pills()[1]->click();
        // The wait ends when the box carries the second snippet's name; the box of the first
        // snippet may still be there just after the click.
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code))
                    && section->findChild<AnalyticsSetupSourceBox *>()->accessibleName() == snippets[1].label + QStringLiteral(" code"));
        // The box is a new one, so it starts at the top whatever the position of the previous box
        // was.
        QCOMPARE(section->findChild<AnalyticsSetupSourceBox *>()->editor()->verticalScrollBar()->value(), 0);
        // The button has to be fetched again after the switch. That it still says "Copied" shows
        // that this state outlives the individual button.
        copy = section->findChild<AppButton *>(QStringLiteral("codeCopy"));
        QCOMPARE(copy->title(), QStringLiteral("Copied"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->title(), std::optional<QString>(QStringLiteral("Copy")), 3000);
        section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code)) && !section->findChild<QWidget *>(QStringLiteral("codePanel")));
        section->findChild<QAbstractButton *>(QStringLiteral("codeDisclosure"))->click();
        SegmentedPills *shown = nullptr;
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::code))
                    && (shown = section->findChild<SegmentedPills *>(QStringLiteral("codePills"))));
        // The panel was removed and built anew in between, so the second snippet can only still be
        // selected if the choice is kept outside the panel.
        QCOMPARE(shown->selection().toString(), snippets[1].id);
    }

    // The standard events as a grid (name, when, props with "required"), the note, and the check
    // line: "Nothing received yet." for a silent app, the time of the last event otherwise.
    void standardEventsAndCheck()
    {
        SetupPageEnv env;
        env.load();
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::events));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::events);
        const auto events = env.page->store().payload()->setup.standardEvents;
        QVERIFY(!events.isEmpty());
        // The labels' object names contain the event's name or the property's key, which ties each
        // entry of the payload to a label in the grid.
        for (const auto &e : events) {
            QVERIFY2(section->findChild<QLabel *>(QStringLiteral("standardEvent:") + e.name), qPrintable(e.name));
            for (const auto &prop : e.props) {
                auto *line = section->findChild<QLabel *>(QStringLiteral("standardEventProp:") + prop.key);
                QVERIFY(line);
                if (prop.required)
                    QVERIFY(line->text().contains(QStringLiteral("required")));
            }
        }
        // "none" must appear if at least one event has no properties, and must not appear
        // otherwise; comparing the two booleans covers both directions.
        const bool anyWithout = std::any_of(events.begin(), events.end(), [](const auto &e) { return e.props.isEmpty(); });
        const auto labels = section->findChildren<QLabel *>();
        QCOMPARE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("none"); }), anyWithout);
        QVERIFY(section->findChild<QLabel *>(QStringLiteral("standardEventsNote"))->text().contains(QStringLiteral("app_background")));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-events")));

        QWidget *check = env.page->section(AnalyticsSetupFormat::Part::check);
        auto *status = check->findChild<QLabel *>(QStringLiteral("checkStatus"));
        // Only the beginning and the end are compared, since the time between them depends on when
        // the events were received.
        QVERIFY(status->text().startsWith(QStringLiteral("Last event ")) && status->text().endsWith(QLatin1Char('.')));
        setupButtonTitled(check, QStringLiteral("Open Live"))->click();
        QCOMPARE(env.app->page().kind(), AnalyticsPage::Kind::live);

        // The second argument gives an app that has sent nothing. The first environment is still
        // alive here, so two pages exist side by side.
        SetupPageEnv silent(1180, true);
        silent.load();
        QCOMPARE(silent.page->section(AnalyticsSetupFormat::Part::check)->findChild<QLabel *>(QStringLiteral("checkStatus"))->text(),
                 QStringLiteral("Nothing received yet."));
        QVERIFY(silent.goTo(AnalyticsSetupFormat::Part::check));
        QM_VERIFY_LAYOUT(silent.page);
        QVERIFY(testsupport::saveInBothAppearances(*silent.page, QStringLiteral("analytics-setup-check-silent")));
    }

    // Steps: a name is cut to the longest label, "Save steps" only while the draft differs, moving
    // gives "Your order." and "Use the app's order", which brings the saved order back; hiding
    // tints the row. A silent app shows the dashed empty box and no footer.
    void stepsEditMoveAndHide()
    {
        SetupPageEnv env;
        env.load();
        const auto saved = env.page->store().payload()->setup.steps;
        QVERIFY(saved.size() >= 2);
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::steps));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::steps);
        auto *save = section->findChild<AppButton *>(QStringLiteral("stepsSave"));
        // The draft equals the saved steps after loading, so there is nothing to save yet.
        QVERIFY(!save->isEnabled());
        // The first step cannot go further up nor the last one further down, so the buttons at
        // both ends of the list are off.
        QVERIFY(!section->findChild<AppButton *>(QStringLiteral("stepUp:") + saved[0].key)->isEnabled());
        QVERIFY(!section->findChild<AppButton *>(QStringLiteral("stepDown:") + saved.last().key)->isEnabled());
        QCOMPARE(section->findChild<AppButton *>(QStringLiteral("stepUp:") + saved[0].key)->accessibilityLabel(),
                 QStringLiteral("Move ") + saved[0].key + QStringLiteral(" up"));
        auto *label = section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[0].key);
        QCOMPARE(label->accessibleName(), QStringLiteral("Name for ") + saved[0].key);
        label->setFocus();
        // The existing text is selected so that typing replaces it and the length below counts
        // typed characters only.
        label->selectAll();
        const qint64 max = env.page->store().payload()->setup.stepLabelMax;
        // Five characters more than allowed are typed. With a limit of 40, for example, 45 would
        // be typed and the field would keep 40.
        QTest::keyClicks(label, QString(int(max) + 5, QLatin1Char('x')));
        QCOMPARE(label->text().size(), max);
        QVERIFY(save->isEnabled());
        // Editing the draft turns on the save button without taking the focus from the field, so
        // typing is not interrupted.
        QVERIFY(label->hasFocus());
        section->findChild<AppButton *>(QStringLiteral("stepDown:") + saved[0].key)->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps))
                    && section->findChild<QLabel *>(QStringLiteral("stepsOrderNote"))->text()
                           == QStringLiteral("Your order. A hidden step is only left out of the funnel; its data stays."));
        QVERIFY(setupButtonTitled(section, QStringLiteral("Use the app's order")));
        // Rebuilding the section keeps the page where it was and the focus on the control.
        const int scrolled = env.page->scroll()->verticalScrollBar()->value();
        // At an offset of 0 the later comparison would hold even if the page had jumped to its
        // top, so the page has to be scrolled for it to mean anything.
        QVERIFY(scrolled > 0);
        auto *hideBox = section->findChild<SetupCheckBox *>(QStringLiteral("stepHide:") + saved[0].key);
        // click() does not move the focus by itself, so it is set first; otherwise there would be
        // no focus on this control to restore.
        hideBox->setFocus();
        hideBox->click();
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps))
                    && section->findChild<SetupCheckBox *>(QStringLiteral("stepHide:") + saved[0].key)->isChecked());
        env.settle();
        QCOMPARE(env.page->scroll()->verticalScrollBar()->value(), scrolled);
        // The check box with the focus is a new widget after the rebuild, so it is recognised by
        // its object name and not by its pointer.
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QStringLiteral("stepHide:") + saved[0].key);
        section = env.page->section(AnalyticsSetupFormat::Part::steps);
        QVERIFY(section->findChild<SetupCheckBox *>(QStringLiteral("stepHide:") + saved[0].key)->isChecked());
        // The typed name has survived the move and the hiding, each of which rebuilt the section,
        // so the draft does not live in the fields themselves.
        QCOMPARE(section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[0].key)->text().size(), max);
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-steps-edited")));
        setupButtonTitled(section, QStringLiteral("Use the app's order"))->click();
        // The button that restores the order is only offered while the order is the user's own, so
        // its absence shows that the restoring is done.
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps)) && !setupButtonTitled(section, QStringLiteral("Use the app's order")));
        QCOMPARE(section->findChild<QLabel *>(QStringLiteral("stepsOrderNote"))->text(),
                 QStringLiteral("Ordered by the index your app sends. A hidden step is only left out of the funnel; its data stays."));

        SetupPageEnv silent(1180, true);
        silent.load();
        QVERIFY(silent.page->store().payload()->setup.steps.isEmpty());
        QVERIFY(silent.goTo(AnalyticsSetupFormat::Part::steps));
        QWidget *empty = silent.page->section(AnalyticsSetupFormat::Part::steps);
        QVERIFY(empty->findChild<QWidget *>(QStringLiteral("stepsEmpty")));
        QVERIFY(!empty->findChild<AppButton *>(QStringLiteral("stepsSave")));
        QM_VERIFY_LAYOUT(silent.page);
        QVERIFY(testsupport::saveInBothAppearances(*silent.page, QStringLiteral("analytics-setup-steps-empty")));
    }

    // The copy button goes back to "Copy" 2 seconds after the first of two presses; its accessible
    // label stays. A badge keeps its one line.
    void copyButtonAndBadge()
    {
        // Declared before the button, the fake clock is destroyed after it and is there for as
        // long as the button's timer may run.
        FakeTimerClock timers;
        AnalyticsSetupCopyButton button(QStringLiteral("Data collected"));
        int copies = 0;
        connect(&button, &AppButton::clicked, [&] { ++copies; });
        button.show();
        button.click();
        QCOMPARE(button.title(), QStringLiteral("Copied"));
        QCOMPARE(button.systemImage(), QStringLiteral("checkmark"));
        timers.clock.advance(1000);
        button.click();
        QCOMPARE(copies, 2);
        // The presses came at 0 and 1000 ms and the clock now stands at 1999, so the title has not
        // changed back yet. Had the second press restarted the 2 seconds, "Copied" would last
        // until 3000.
        timers.clock.advance(999);
        QCOMPARE(button.title(), std::optional<QString>(QStringLiteral("Copied")));
        timers.clock.advance(1);  // two seconds after the first press
        QCOMPARE(button.title(), std::optional<QString>(QStringLiteral("Copy")));
        QCOMPARE(button.systemImage(), QStringLiteral("doc.on.doc"));
        QCOMPARE(button.accessibilityLabel(), QStringLiteral("Copy Data collected"));
        AnalyticsSetupStatusBadge badge(QStringLiteral("Waiting for the first event"), false);
        badge.show();
        QCOMPARE(badge.height(), badge.sizeHint().height());
        // The width must hold the whole text, measured in the font named here, plus 14 pixels;
        // anything narrower would cut the text or force it to wrap.
        QVERIFY(badge.width() >= QFontMetricsF(appFont(11.5, 500)).horizontalAdvance(badge.text()) + 14);
        QM_VERIFY_LAYOUT(&badge);
    }

    // The server refuses the third row's name: its message stands under that row only, at the
    // name field's edge, which turns red; the section shows no notice and the draft stays.
    void aRefusedStepNameStandsUnderItsRow()
    {
        SetupPageEnv env;
        env.load();
        const auto saved = env.page->store().payload()->setup.steps;
        QVERIFY(saved.size() >= 3);
        // The limit is lowered on the server only after the page has loaded, so the field still
        // works with the earlier limit and lets the 13 characters of "Choose a plan" through. The
        // refusal then has to come from the server.
        env.setSetting(QStringLiteral("analytics.setup.step_label_max"), QStringLiteral("4"));
        QVERIFY(env.goTo(AnalyticsSetupFormat::Part::steps));
        QWidget *section = env.page->section(AnalyticsSetupFormat::Part::steps);
        auto *label = section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[2].key);
        label->setFocus();
        // Nothing is selected beforehand: the field is expected to be empty, so that the typed
        // text is the whole name compared at the end.
        QTest::keyClicks(label, QStringLiteral("Choose a plan"));
        const int scrolled = env.page->scroll()->verticalScrollBar()->value();
        section->findChild<AppButton *>(QStringLiteral("stepsSave"))->setFocus();
        section->findChild<AppButton *>(QStringLiteral("stepsSave"))->click();
        // The server names the field by its zero-based position, so "steps.2.label" is the name of
        // the third row.
        QVERIFY(env.waitUntil([&] { return env.page->store().fieldError(QStringLiteral("steps.2.label")).has_value(); }));
        QTRY_VERIFY((section = env.page->section(AnalyticsSetupFormat::Part::steps)) && section->findChild<FeedbackSetupFieldError *>());
        env.settle();
        // The sections the answer rebuilt leave the page where it was.
        QCOMPARE(env.page->scroll()->verticalScrollBar()->value(), scrolled);
        section = env.page->section(AnalyticsSetupFormat::Part::steps);
        const auto errors = section->findChildren<FeedbackSetupFieldError *>();
        QCOMPARE(errors.size(), 1);
        QWidget *row = section->findChild<QWidget *>(QStringLiteral("stepRow:") + saved[2].key);
        QVERIFY(row->isAncestorOf(errors.first()));
        // The message's text starts where its contents margin ends, so the margin is added to its
        // position; the sum must be 12 + 188 = 200 pixels from the row's left edge.
        QCOMPARE(errors.first()->mapTo(row, QPoint(0, 0)).x() + errors.first()->contentsMargins().left(), 12 + 188);
        // The refused name stays in the field in full, so the user can shorten it instead of
        // typing it again.
        QCOMPARE(section->findChild<QLineEdit *>(QStringLiteral("stepLabel:") + saved[2].key)->text(), QStringLiteral("Choose a plan"));
        QVERIFY(!env.page->store().notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::steps)));
        QM_VERIFY_LAYOUT(env.page);
        QVERIFY(testsupport::saveInBothAppearances(*env.host, QStringLiteral("analytics-setup-steps-refused")));
    }
};

// The macro supplies main() and runs the private slots as test cases. The .moc include after it is
// needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestSetupPageCode)
#include "tst_setup_page_code.moc"
