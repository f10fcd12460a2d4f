// The sections that get an app sending: its key, the AI prompt, the code, the standard events
// and the check that events arrive.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/page/AnalyticsSetupSourceBox.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/setup/FeedbackSetupControls.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A read-only block of code or prompt text, "EDIT:" lines tinted across the visible width.
QPlainTextEdit *setupCodeBox(const QString &text)
{
    auto *box = new QPlainTextEdit;
    box->setReadOnly(true);
    box->setPlainText(text);
    box->setFont(appFont(11.5));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setMinimumHeight(120);
    box->setMaximumHeight(220);
    QList<QTextEdit::ExtraSelection> marks;
    QTextBlock block = box->document()->firstBlock();
    while (block.isValid()) {
        if (block.text().contains(QLatin1String("EDIT:"))) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            QColor tint = Theme::color(Theme::Role::accentBlue);
            tint.setAlpha(48);  // readable over the light and the dark background alike
            mark.format.setBackground(tint);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
        block = block.next();
    }
    box->setExtraSelections(marks);
    return box;
}

// Items that wrap onto further lines, from the left edge of the section.
QWidget *setupFlow(FlowLayout *&flow)
{
    auto *box = new QWidget;
    flow = new FlowLayout(12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    box->setLayout(flow);
    return box;
}

} // namespace

QWidget *AnalyticsSetupPage::appKeySection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::appKey),
                                             QStringLiteral("The app sends its events with this key."), false);
    auto *key = new FeedbackCopyField(setup.appKey, QStringLiteral("App key"));
    connect(key, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Key"), std::nullopt, key, m_scroll->layoutContext()));
    auto *base = new FeedbackCopyField(setup.apiBase, QStringLiteral("API address"));
    connect(base, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("API address"), std::nullopt, base, m_scroll->layoutContext()));
    if (setup.previousAppKey) {
        // The previous key is the server's text: escaped before it goes into our Markdown.
        const QString text = QStringLiteral("The previous key `%1` keeps working until %2.")
                                 .arg(setupMarkdownEscaped(*setup.previousAppKey),
                                      setupMarkdownEscaped(setup.previousKeyExpiresAt.value_or(QStringLiteral("it expires"))));
        section->content()->addWidget(new SetupRichLabel([text] {
            return setupInlineMarkdownHtml(text, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        }, appFont(12)));
    }
    const QString feedbackLink = QStringLiteral("quenmoor-setup://feedback");
    const QString note = AnalyticsSetupFormat::appKeyNote(setup.feedbackThreads, feedbackLink);
    auto *noteLabel = new SetupRichLabel([note, feedbackLink] {
        const QString marker = QStringLiteral("\u0001");
        QString html = setupInlineMarkdownHtml(QString(note).replace(QStringLiteral("[Feedback](") + feedbackLink + QLatin1Char(')'), marker),
                                               Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        return html.replace(marker, QStringLiteral("<a href=\"%1\" style=\"color:%2\">Feedback</a>")
                                        .arg(feedbackLink, Theme::color(Theme::Role::accentBlue).name()));
    }, appFont(12));
    noteLabel->setObjectName(QStringLiteral("appKeyNote"));
    connect(noteLabel, &QLabel::linkActivated, this, &AnalyticsSetupPage::openLink);
    section->content()->addWidget(noteLabel);
    auto *rotate = setupButton(QStringLiteral("Issue new key"));
    rotate->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::rotate)));
    connect(rotate, &AppButton::clicked, this, [this] { startSetupAction(m_store->rotateKey()); });
    section->actions()->addWidget(rotate);
    if (QWidget *n = noticeFor(int(SetupSectionKind::appKey)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::promptSection()
{
    const QString prompt = m_store->payload()->prompt;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::aiPrompt),
                                             QStringLiteral("Paste this into your coding assistant to add analytics to the app."), false);
    section->content()->addWidget(setupCodeBox(prompt));
    auto *copy = setupButton(QStringLiteral("Copy prompt"), AppButtonVariant::primary);
    connect(copy, &AppButton::clicked, this, [this, prompt] { m_store->copy(prompt); });
    section->actions()->addWidget(copy);
    return section;
}

QWidget *AnalyticsSetupPage::codeSection()
{
    const auto &snippets = m_store->payload()->snippets;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::code), QStringLiteral("Or add it by hand."), false);
    if (snippets.isEmpty()) {
        section->content()->addWidget(setupText(QStringLiteral("No code for this app's platform yet.")));
        return section;
    }
    m_snippet = std::clamp(m_snippet, 0, int(snippets.size()) - 1);
    FlowLayout *tabs = nullptr;
    QWidget *tabsBox = setupFlow(tabs);
    for (int i = 0; i < snippets.size(); ++i) {
        auto *tab = setupButton(snippets[i].label, i == m_snippet ? AppButtonVariant::secondary : AppButtonVariant::ghost);
        connect(tab, &AppButton::clicked, this, [this, i] {
            m_snippet = i;
            rebuild();
        });
        tabs->addWidget(tab);
    }
    section->content()->addWidget(tabsBox);
    const AnalyticsSnippet &shown = snippets[m_snippet];
    section->content()->addWidget(setupText(shown.file, 11.5));
    section->content()->addWidget(new AnalyticsSetupSourceBox(shown.code, 380, shown.label + QStringLiteral(" code")));
    auto *copy = setupButton(QStringLiteral("Copy code"));
    const QString code = shown.code;
    connect(copy, &AppButton::clicked, this, [this, code] { m_store->copy(code); });
    section->actions()->addWidget(copy);
    return section;
}

QWidget *AnalyticsSetupPage::eventsSection()
{
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::events),
                                             QStringLiteral("The event names and props the reports are built from"), false);
    for (const AnalyticsStandardEvent &e : m_store->payload()->setup.standardEvents) {
        QStringList props;
        for (const auto &p : e.props)
            props << p.key + (p.required ? QString() : QStringLiteral(" (optional)"));
        auto *text = setupText(e.when + (props.isEmpty() ? QString() : QStringLiteral("\nProps: ") + props.join(QStringLiteral(", "))));
        section->content()->addWidget(new FeedbackSetupRow(e.name, std::nullopt, text, m_scroll->layoutContext()));
    }
    return section;
}

QWidget *AnalyticsSetupPage::checkSection()
{
    const bool received = m_store->payload()->app.received;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::check), std::nullopt, false);
    section->content()->addWidget(setupText(received ? QStringLiteral("Events are arriving. Open Live to watch them as they come in.")
                                                     : QStringLiteral("Run the app once. Its first events show up in Live within a minute.")));
    auto *live = setupButton(QStringLiteral("Open Live"));
    connect(live, &AppButton::clicked, this, [this] { m_app.open(AnalyticsPage::plain(AnalyticsPage::Kind::live)); });
    section->actions()->addWidget(live);
    return section;
}
