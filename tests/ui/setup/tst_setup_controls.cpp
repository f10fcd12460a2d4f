// The setup page controls on their own: rows and button rows that rearrange at the page's narrow
// width without remaking their content, the copy field's two-second "Copied" per press, the
// secret box that stays until dismissed, the busy confirmation, the editor's placeholder, the
// section card's optional description and danger look, and inline Markdown made safe.
#include "support/FakePollClock.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

// Builds setup page controls one at a time or in small groups, drives them through their own
// buttons, keys and setters, and reads back their state, signals and geometry. Tests that depend
// on visibility or size show the widget and wait for its window first, because an unshown widget
// reports itself as not visible whatever its settings. The last two tests need no widget: they
// pass Markdown through setupInlineMarkdownHtml and check the resulting HTML, or the font a text
// document gives it. Slots ending in _data supply the rows for the slot of the same name.
class TestSetupControls : public QObject {
    Q_OBJECT
private slots:
    // Rows on both sides of the limit: 639 is the last compact width and 640 the first wide one,
    // so an off-by-one in the comparison fails one of them.
    void narrowWidthRearrangesInPlace_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("639") << 639 << true;
        QTest::newRow("640") << 640 << false;
        QTest::newRow("wide") << 900 << false;
    }
    void narrowWidthRearrangesInPlace()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        // Created first because the row and the button row below take its layout context, through
        // which they learn whether the page is narrow.
        FeedbackSetupScroll scroll;
        auto *section = new FeedbackSetupSection(QStringLiteral("Keys and links"), std::nullopt, false);
        auto *field = new QLineEdit;
        auto *row = new FeedbackSetupRow(QStringLiteral("Publishable key"), QStringLiteral("Safe to ship inside your app: `pk_` keys only."), field,
                                         scroll.layoutContext());
        section->content()->addWidget(row);
        auto *actions = new FeedbackSetupActions(scroll.layoutContext());
        actions->add(new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small));
        actions->add(new AppButton(QStringLiteral("Send test"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small));
        section->content()->addWidget(actions);
        scroll.addContent(section);
        // Starts wide in every row. Only the later resize to 639 crosses the limit, so the compact
        // case tests a change of a live page and not just a first layout.
        scroll.resize(800, 500);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        // Typed before the resize: a row that rebuilt its field while rearranging would lose this
        // text.
        field->setText(QStringLiteral("typed"));
        field->setFocus();
        scroll.resize(width, 500);
        // The new width may reach the scroll only after events have run, so this polls. The plain
        // comparisons below rely on that having happened.
        QTRY_COMPARE(scroll.measuredWidth(), width);
        QCOMPARE(scroll.layoutContext()->isCompact(), compact);
        QCOMPARE(row->isStacked(), compact);
        QCOMPARE(actions->indent(), compact ? 0 : FeedbackSetupActions::wideIndent);
        // The content is the same widget, with what was typed into it.
        QCOMPARE(row->contentWidget(), field);
        QCOMPARE(field->text(), QStringLiteral("typed"));
        // The fixed label width holds only when label and content sit side by side; a stacked row
        // is not checked for it.
        if (!compact)
            QCOMPARE(row->labelBlock()->width(), FeedbackSetupRow::labelWidth);
        // The section was given no description. Its label still exists but is hidden, and as the
        // window is exposed here, this is not just the effect of an unshown parent.
        QVERIFY(!section->descriptionLabel()->isVisible());
        // The hint's backticks went through the inline Markdown, so its code span names the
        // monospaced face.
        QVERIFY(row->hintLabel()->text().contains(QStringLiteral("font-family:'JetBrains Mono'")));
        QM_VERIFY_LAYOUT(&scroll);
    }

    void sectionLook()
    {
        FeedbackSetupSection plain(QStringLiteral("Status"), std::nullopt, false);
        FeedbackSetupSection danger(QStringLiteral("Danger zone"), QStringLiteral("Careful."), true);
        QCOMPARE(plain.titleLabel()->currentColor(), Theme::textPrimary());
        QCOMPARE(danger.titleLabel()->currentColor(), Theme::negativeRedText());
        QVERIFY(danger.isDanger());
        danger.resize(500, 200);
        danger.show();
        // Needed before the next check: the description would count as not visible until its
        // section is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&danger));
        QVERIFY(danger.descriptionLabel()->isVisible());
        QM_VERIFY_LAYOUT(&danger);
    }

    void copyFieldShowsCopiedPerPress()
    {
        // Time is moved by the advance calls below, so the two-second limit can be tested to the
        // millisecond without waiting.
        FakeTimerClock timers;
        // 8 + 120 + 4 = 132 characters, too many for a field 360 pixels wide; the distinct ending
        // shows where the text was cut.
        FeedbackCopyField field(QStringLiteral("pk_live_") + QString(120, QLatin1Char('x')) + QStringLiteral("_end"), QStringLiteral("Publishable key"));
        field.resize(360, 40);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QSignalSpy copies(&field, &FeedbackCopyField::copyRequested);
        QCOMPARE(field.copyButton()->accessibilityLabel(), std::optional<QString>(QStringLiteral("Copy publishable key")));
        // A long value stays on one line, shortened in the middle; the copy is whole.
        QTRY_VERIFY(field.valueLabel()->text().contains(QStringLiteral("\u2026")));
        // With the ellipsis found above, this shows the cut is not at the end: shortening on the
        // right would have lost the ending.
        QVERIFY(field.valueLabel()->text().endsWith(QStringLiteral("_end")));
        field.copyButton()->click();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.at(0).at(0).toString(), field.value());
        QVERIFY(field.isCopied());
        QCOMPARE(field.copyButton()->title(), std::optional<QString>(QStringLiteral("Copied")));
        timers.clock.advance(1000);
        QVERIFY(field.isCopied());
        // Pressed at 1000 ms. Were the time restarted, the label would last until 3000 ms and the
        // check at 2000 ms would fail. The press still asks for a copy, hence the count of two.
        field.copyButton()->click();  // a second press does not extend the first one's time
        QCOMPARE(copies.size(), 2);
        timers.clock.advance(999);
        QVERIFY(field.isCopied());
        timers.clock.advance(1);  // two seconds after the first press
        QVERIFY(!field.isCopied());
        QCOMPARE(field.copyButton()->title(), std::optional<QString>(QStringLiteral("Copy")));
        QM_VERIFY_LAYOUT(&field);
    }

    void secretBoxStaysUntilDismissed()
    {
        FeedbackSecretBox box(QStringLiteral("Identity secret"), QStringLiteral("idsec_abc"));
        box.resize(480, 220);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QSignalSpy copies(&box, &FeedbackSecretBox::copyRequested);
        QSignalSpy dismissed(&box, &FeedbackSecretBox::dismissed);
        box.field()->copyButton()->click();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.at(0).at(0).toString(), QStringLiteral("idsec_abc"));
        QVERIFY(box.isVisible());
        // Copying must not count as dismissing: the secret stays on screen until the saved button
        // is pressed.
        QCOMPARE(dismissed.size(), 0);
        QM_VERIFY_LAYOUT(&box);
        box.savedButton()->click();
        QCOMPARE(dismissed.size(), 1);
    }

    void confirmationWhileBusy()
    {
        FeedbackInlineConfirm confirm(QStringLiteral("Issue a new publishable key?"), QStringLiteral("The old key keeps working for 7 days."),
                                      QStringLiteral("Issue new key"), false);
        QCOMPARE(confirm.confirmButton()->variant(), AppButtonVariant::primary);
        FeedbackInlineConfirm destructive(QStringLiteral("Turn off?"), QStringLiteral("Gone."), QStringLiteral("Turn off"), true);
        QCOMPARE(destructive.confirmButton()->variant(), AppButtonVariant::destructive);
        QSignalSpy confirmed(&confirm, &FeedbackInlineConfirm::confirmed);
        QSignalSpy cancelled(&confirm, &FeedbackInlineConfirm::cancelled);
        confirm.setBusy(true);
        QVERIFY(confirm.confirmButton()->isLoading());
        confirm.confirmButton()->click();
        confirm.cancelButton()->click();
        // Neither count can be negative, so a sum of zero means that both buttons ignored their
        // press while busy.
        QCOMPARE(confirmed.size() + cancelled.size(), 0);
        confirm.setBusy(false);
        confirm.confirmButton()->click();
        // Exactly one: the press made while busy was dropped, not kept and delivered once the busy
        // state ended.
        QCOMPARE(confirmed.size(), 1);
        confirm.resize(420, 140);
        confirm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&confirm));
        QM_VERIFY_LAYOUT(&confirm);
    }

    void textAreaAndNotice()
    {
        QWidget host;
        // The layout gives the widgets added to it to the host, which deletes them when the test
        // ends.
        auto *column = new QVBoxLayout(&host);
        auto *area = new FeedbackTextArea(QStringLiteral("Enjoying the app? A review helps."));
        column->addWidget(area);
        auto *notice = new FeedbackSetupNotice(QStringLiteral("checkmark.circle"), QStringLiteral("Saved"), std::nullopt, FeedbackSetupNotice::Tone::neutral);
        column->addWidget(notice);
        auto *error = new FeedbackSetupFieldError(QStringLiteral("The message may not be longer than 600 characters."));
        column->addWidget(error);
        auto *badge = new FeedbackSetupBadge(QStringLiteral("Unverified"));
        column->addWidget(badge);
        host.resize(420, 320);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(!notice->textLabel()->isVisible());
        QSignalSpy edits(area, &FeedbackTextArea::edited);
        area->setText(QStringLiteral(" "));  // from outside: no edit
        QCOMPARE(edits.size(), 0);
        QTest::keyClicks(area, QStringLiteral("x"));
        QCOMPARE(edits.size(), 1);
        QVERIFY(area->height() >= 80 && area->height() <= 140);
        area->setInvalid(true);
        QVERIFY(area->isInvalid());
        QVERIFY(badge->width() >= badge->sizeHint().width());
        QM_VERIFY_LAYOUT(&host);
    }

    // A code span is set in the shipped monospaced face, as a rich text label lays it out: the
    // same on every machine, whatever its own `monospace` is.
    void codeSpanDrawsInTheShippedFace_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("code");
        QTest::newRow("alone") << QStringLiteral("`user_hash`") << QStringLiteral("user_hash");
        QTest::newRow("in a sentence") << QStringLiteral("Send **both** `debug: true` and `app_open` once.") << QStringLiteral("debug: true");
        QTest::newRow("after an escape") << QStringLiteral("\\*plain\\* then `x_1`") << QStringLiteral("x_1");
    }
    void codeSpanDrawsInTheShippedFace()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, code);
        QTextDocument document;
        document.setDefaultFont(appFont(13));
        document.setHtml(setupInlineMarkdownHtml(markdown, Qt::black, Qt::gray));
        std::optional<QFont> drawn;
        // A fragment is a run of text in one format, so an exact match means the code span stands
        // apart from the words around it. The search stops at the first match; with none, the
        // check below fails and prints the code.
        for (QTextBlock block = document.begin(); block.isValid() && !drawn; block = block.next())
            for (auto it = block.begin(); !it.atEnd() && !drawn; ++it)
                if (it.fragment().text() == code)
                    drawn = it.fragment().charFormat().font();
        QVERIFY2(drawn, qPrintable(code));
        // QFontInfo reports the font really used, not the one asked for. Comparing it with the
        // literal name first matters: if the face were not loaded, both sides could fall back to
        // the same other font and still agree.
        const QString shipped = QFontInfo(monospacedFont(13)).family();
        QCOMPARE(shipped, QStringLiteral("JetBrains Mono"));
        QCOMPARE(QFontInfo(*drawn).family(), shipped);
    }

    void markdownIsMadeSafe_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        QTest::newRow("code") << QStringLiteral("send `user_hash` now") << QStringLiteral("send <span style=\"font-family:'JetBrains Mono'; background-color:#808080;\">user_hash</span> now");
        QTest::newRow("markup escaped") << QStringLiteral("<b>&</b>") << QStringLiteral("&lt;b&gt;&amp;&lt;/b&gt;");
        QTest::newRow("strong") << QStringLiteral("Type **it**") << QStringLiteral("Type <b>it</b>");
        // Escaped stars come out as plain stars and open no bold run.
        QTest::newRow("escaped stars") << QStringLiteral("\\*\\*x\\*\\*") << QStringLiteral("**x**");
        QTest::newRow("https link") << QStringLiteral("[Docs](https://a.test/x)")
                                    << QStringLiteral("<a href=\"https://a.test/x\" style=\"color:#000000; text-decoration:underline;\">Docs</a>");
        // The whole source text is kept, brackets included, and no anchor is made.
        QTest::newRow("other schemes stay text") << QStringLiteral("[x](javascript:alert)") << QStringLiteral("[x](javascript:alert)");
    }
    void markdownIsMadeSafe()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        // Both colours show up in the expected HTML: black as the link colour, the grey as the
        // code background. The grey is spelled out because Qt::gray is #a0a0a4, not #808080.
        QCOMPARE(setupInlineMarkdownHtml(markdown, Qt::black, QColor(0x80, 0x80, 0x80)), html);
        // Escaped outside text renders as itself.
        const QString outside = QStringLiteral("**a** `b` [c](https://d.test) <e>");
        // Escaping and then rendering must equal plain HTML escaping: the stars, backticks and
        // brackets stay as typed and <e> becomes &lt;e&gt;. It does not use the row's data, so it
        // repeats unchanged for each row.
        QCOMPARE(setupInlineMarkdownHtml(setupMarkdownEscaped(outside), Qt::black, Qt::gray), outside.toHtmlEscaped());
    }
};

QTEST_MAIN(TestSetupControls)
#include "tst_setup_controls.moc"
