// The sections that get an app sending: its key, the AI prompt, the code, the standard events
// and the check that events arrive.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/page/AnalyticsSetupSourceBox.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/setup/SetupControls.h"

#include "analytics/frame/AnalyticsClock.h"
#include "analytics/setup/page/AnalyticsSetupSectionState.h"
#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"
#include "feedback/inbox/FeedbackText.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A copy button's two faces: "Copied" with a check mark for 2 seconds after a copy.
void showSetupCopied(AppButton *button, bool copied, const QString &idleTitle)
{
    // The lookup by name gives null once the button is gone, for instance when the code is folded
    // within 2 seconds of pressing Copy. The reset still runs then and simply has no face to
    // change.
    if (!button)
        return;
    button->setTitle(copied ? QStringLiteral("Copied") : idleTitle);
    button->setSystemImage(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

// The prompt's or the code's copy button, found again by `name` after the section is rebuilt.
// `copied` is the section state's flag, so a rebuilt button still reads "Copied" until the first
// running reset ends it.
AppButton *setupTimedCopyButton(QWidget *page, const QString &name, const QString &idleTitle, AppButtonVariant variant, bool &copied,
                                std::function<void()> copy)
{
    // The button is made without a parent; the caller places it in a layout inside the page, which
    // is what lets the page's findChild reach it by name later.
    auto *button = new AppButton(idleTitle, QStringLiteral("doc.on.doc"), variant, AppButtonSize::small);
    button->setObjectName(name);
    // The face is drawn from the flag and not from the idle title, which is how a button built
    // halfway through the 2 seconds starts out as "Copied".
    showSetupCopied(button, copied, idleTitle);
    // The button is captured by name because a rebuild may replace it before the timer fires.
    // `copied` refers to the caller's own bool, not to this function's parameter, so it stays
    // valid after the return for as long as that bool lives; passing a local variable here would
    // leave it dangling.
    QObject::connect(button, &AppButton::clicked, page, [page, name, idleTitle, &copied, copy] {
        copy();
        copied = true;
        showSetupCopied(page->findChild<AppButton *>(name), true, idleTitle);
        // The page is the timer's context object, so destroying the page cancels the pending reset
        // before it can touch the page or the flag.
        QTimer::singleShot(2000, page, [page, name, idleTitle, &copied] {
            copied = false;
            // The flag is cleared on the line before, even when no button is found, so a section
            // built later starts with the idle title.
            showSetupCopied(page->findChild<AppButton *>(name), false, idleTitle);
        });
    });
    return button;
}

// The previous key, its first 10 characters as code, and until when it keeps working.
QString previousKeyMarkdown(const QString &previousKey, const std::optional<QString> &expiresAt)
{
    // A code span shows its text as it stands; only a back-quote would end it early.
    QString start = previousKey.left(10);
    // Removing back-quotes after the cut can leave fewer than 10 characters: "ab`cd1234567" is cut
    // to "ab`cd12345" and shown as "abcd12345". A key shorter than 10 characters is taken whole.
    start.remove(QLatin1Char('`'));
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls, a "%2" inside the key would be taken for the date's place.
    return QStringLiteral("The previous key `%1...` keeps working until %2.").arg(start, setupMarkdownEscaped(feedbackDateTimeText(expiresAt)));
}

} // namespace

// Gives code outside this file the same sentence that the App key section shows, since the helper
// that builds it is local to this file.
QString AnalyticsSetupPage::previousKeyLine(const QString &previousKey, const std::optional<QString> &expiresAt)
{
    return previousKeyMarkdown(previousKey, expiresAt);
}

// Builds the section afresh from the payload and the section state. Handlers change nothing in the
// widgets themselves: they set a flag in the state and call rebuildSection, which shows the
// result. The payload must be loaded, as it is dereferenced without a check.
QWidget *AnalyticsSetupPage::appKeySection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    AnalyticsSetupSectionState &state = sectionState();
    // Read once per build: Rotate's enabled state and the question's busy state below both show
    // what the store was doing when the section was built.
    const bool rotating = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::rotate));
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::appKey),
                                             QStringLiteral("Identifies this app. Safe to ship inside your app: it can send events, never read them."),
                                             false);
    auto *rotate = new AppButton(QStringLiteral("Rotate"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    // The name has to be set before the question is built, because askedBy below receives this
    // name and not the button.
    rotate->setObjectName(QStringLiteral("appKeyRotate"));
    FeedbackInlineConfirm::asks(rotate);
    // Disabled while the question is open, so a second press can't ask again. After a failed
    // rotation it therefore stays disabled until the question is cancelled or a later attempt
    // succeeds.
    rotate->setEnabled(!state.appKeyConfirming && !rotating);
    // A press does not rotate anything yet. It opens the question, and the rotation starts from
    // the question's confirmed signal.
    connect(rotate, &AppButton::clicked, this, [this] {
        sectionState().appKeyConfirming = true;
        rebuildSection(Part::appKey);
    });
    auto *key = new FeedbackCopyField(setup.appKey, QStringLiteral("App key"), rotate);
    key->setObjectName(QStringLiteral("appKeyField"));
    // The field just reports the text to copy; the copying goes through the store, as it does for
    // the other copy controls here.
    connect(key, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
    auto *keyColumn = new QWidget;
    auto *keyStack = new QVBoxLayout(keyColumn);
    keyStack->setContentsMargins(0, 0, 0, 0);
    keyStack->setSpacing(8);
    keyStack->addWidget(key);
    if (state.appKeyConfirming) {
        auto *confirm = new FeedbackInlineConfirm(
            QStringLiteral("Issue a new App key?"),
            QStringLiteral("The current key keeps working for %1 days, so builds already in your users' hands have time to update. "
                           "It is also the app's feedback key: update both places in your code.")
                .arg(setup.keyGraceDays),
            QStringLiteral("Issue new key"), false);
        confirm->setObjectName(QStringLiteral("appKeyConfirm"));
        confirm->askedBy(rotate->objectName());
        confirm->setBusy(rotating);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            sectionState().appKeyConfirming = false;
            rebuildSection(Part::appKey);
        });
        // A guarded pointer, because the page can be destroyed while the rotation is still waiting
        // for its answer.
        QPointer<AnalyticsSetupPage> page(this);
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [page] {
            // The inner lambda captures nothing and takes the page as a parameter on purpose. A
            // coroutine copies its parameters into its own frame, while captures stay in the
            // lambda object, which is gone once this handler returns at the first suspension.
            [](QPointer<AnalyticsSetupPage> self) -> QCoro::Task<void> {
                // No check is needed before this call: the page is the connection's context, so it
                // is alive when the signal arrives. That no longer holds after the co_await, hence
                // the test of `self` there.
                QCoro::Task<bool> rotating = self->m_store->rotateKey();
                const bool done = co_await std::move(rotating);
                // A failed rotation leaves the question open, with the section's notice.
                if (self && done) {
                    // Cleared before the rebuild, which reads the flag; in the other order the
                    // question would be built again.
                    self->sectionState().appKeyConfirming = false;
                    self->rebuildSection(Part::appKey);
                }
            }(page);
        });
        keyStack->addWidget(confirm);
    }
    if (setup.previousAppKey) {
        // The previous key is the server's text: escaped before it goes into our Markdown.
        const QString text = previousKeyMarkdown(*setup.previousAppKey, setup.previousKeyExpiresAt);
        // The label keeps a function instead of finished HTML. The text is captured by value
        // because the function outlives this method, and the colours are looked up inside it so
        // that each run uses the current appearance.
        auto *previous = new SetupRichLabel([text] {
            return setupInlineMarkdownHtml(text, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        }, appFont(12));
        previous->setObjectName(QStringLiteral("appKeyPrevious"));
        previous->setTextInteractionFlags(Qt::TextSelectableByMouse);
        keyStack->addWidget(previous);
    }
    const QString feedbackLink = QStringLiteral("quenmoor-setup://feedback");
    auto *keyRow = new FeedbackSetupRow(QStringLiteral("App key"), AnalyticsSetupFormat::appKeyNote(setup.feedbackThreads, feedbackLink), keyColumn,
                                        m_context);
    // The hint label is tested for null before use, so a row without one simply keeps no link.
    // When it is there, the plain build of the note is replaced by the one below.
    if (SetupRichLabel *hint = keyRow->hintLabel()) {
        // The note's "Feedback" is a link into the app, in the primary text colour.
        const QString note = AnalyticsSetupFormat::appKeyNote(setup.feedbackThreads, feedbackLink);
        hint->setBuild([note, feedbackLink] {
            // A control character stands in for the Markdown link while the rest of the note is
            // turned into HTML. It is then swapped for an anchor with its own colour and
            // underline, which the converter would otherwise decide. The link must be spelled
            // exactly as appKeyNote writes it, or nothing is replaced and the converter handles it
            // as ordinary Markdown.
            const QString marker = QStringLiteral("\u0001");
            // The note is copied first because replace changes the string in place, and the
            // captured one has to stay intact for the next build.
            QString html = setupInlineMarkdownHtml(QString(note).replace(QStringLiteral("[Feedback](") + feedbackLink + QLatin1Char(')'), marker),
                                                   Theme::textPrimary(), Theme::opacity(Theme::subtleFill(), 0.9));
            return html.replace(marker, QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline;\">Feedback</a>")
                                            .arg(feedbackLink, Theme::textPrimary().name()));
        });
        hint->setObjectName(QStringLiteral("appKeyNote"));
        // With external links on, QLabel hands the address to the desktop and does not emit
        // linkActivated, so openAppKeyLink would not run.
        hint->setOpenExternalLinks(false);
        connect(hint, &QLabel::linkActivated, this, &AnalyticsSetupPage::openAppKeyLink);
    }
    section->content()->addWidget(keyRow);
    auto *base = new FeedbackCopyField(setup.apiBase, QStringLiteral("API base URL"));
    base->setObjectName(QStringLiteral("apiBaseField"));
    connect(base, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
    // The header's name never breaks at its hyphens (word joiners after them).
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("API base"), QStringLiteral("Requests carry the key in the X-\u2060App-\u2060Key header."),
                                                       base, m_context));
    // noticeFor can return null, in which case nothing is added. The notice comes last so that a
    // rotation's result reads below the rows it concerns.
    if (QWidget *n = noticeFor(int(SetupSectionKind::appKey)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::promptSection()
{
    // Copied out of the payload, since the copy handler below runs later and must not depend on
    // the payload still being the same one.
    const QString prompt = m_store->payload()->prompt;
    auto *section = new FeedbackSetupSection(
        QStringLiteral("Set it up with your AI coding assistant"),
        QStringLiteral("Paste this into Claude Code, Cursor or Codex inside your app's project. It finds the onboarding screens, asks you "
                       "to confirm the step names, then adds a small event queue: no SDK, the code is yours."),
        false);
    auto *features = new QWidget;
    features->setObjectName(QStringLiteral("promptFeatures"));
    auto *flow = new FlowLayout(18, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    features->setLayout(flow);
    for (const QString &line : {QStringLiteral("Your key, API and limits filled in"), QStringLiteral("Standard events with exact names"),
                                QStringLiteral("Offline queue, retries and \"delete my data\"")})
        flow->addWidget(new SymbolLabel(QStringLiteral("sparkles"), 11, line, appFont(12), Theme::Role::textSecondary, 6));
    section->content()->addWidget(features);
    section->content()->addWidget(new AnalyticsSetupCodeBox(prompt, 290, QStringLiteral("AI prompt preview")));
    // The flag lives in the section state and not in this method, as the helper keeps a reference
    // to it until the reset has run.
    auto *copy = setupTimedCopyButton(this, QStringLiteral("promptCopy"), QStringLiteral("Copy prompt"), AppButtonVariant::primary,
                                      sectionState().promptCopied, [this, prompt] { m_store->copy(prompt); });
    // With an empty prompt there is nothing to copy. Changing the button's face does not touch its
    // enabled state, so this setting holds for the life of the button.
    copy->setEnabled(!prompt.isEmpty());
    section->actions()->addWidget(copy);
    return section;
}

// Picks the snippet to show and falls back to the first when nothing is selected or the selected
// id is no longer in the list: with ids "a" and "b", a selection of "c" gives "a". It returns null
// just for an empty list. The pointer leads into the caller's list, so it must not be kept beyond
// that list or past a change to it.
const AnalyticsSnippet *AnalyticsSetupPage::currentSnippet(const QList<AnalyticsSnippet> &snippets, const std::optional<QString> &selected)
{
    if (snippets.isEmpty())
        return nullptr;
    if (selected)
        for (const AnalyticsSnippet &s : snippets)
            if (s.id == *selected)
                return &s;
    return &snippets.first();
}

// Adds the disclosure button first and the code panel just when it is open. Opening, closing and
// choosing a language work by changing the section state and rebuilding the section.
QWidget *AnalyticsSetupPage::codeSection()
{
    const auto &snippets = m_store->payload()->snippets;
    AnalyticsSetupSectionState &state = sectionState();
    auto *section = new FeedbackSetupSection(
        QStringLiteral("Or write it yourself"),
        QStringLiteral("A complete event queue per language, with your key filled in: install id, a queue kept on disk, batches every 30 "
                       "seconds and when the app goes to the background, retries, sampling and delete my data. Lines marked EDIT need a look."),
        false);
    auto *disclosure = new SetupFocusRingButton;
    disclosure->setObjectName(QStringLiteral("codeDisclosure"));
    disclosure->setCursor(Qt::PointingHandCursor);
    auto *disclosureRow = new QHBoxLayout(disclosure);
    disclosureRow->setContentsMargins(0, 0, 0, 0);
    disclosureRow->setSpacing(6);
    auto *chevron = new SymbolView(state.codeOpen ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 11, Theme::Role::textSecondary);
    // The icon and the label lie on top of the button. Letting the mouse through makes presses and
    // hover reach the button itself.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    disclosureRow->addWidget(chevron, 0, Qt::AlignVCenter);
    const QString disclosureText = state.codeOpen ? QStringLiteral("Hide the code") : QStringLiteral("Show the code");
    auto *disclosureLabel = new ThemedLabel(disclosureText, appFont(13, 500), Theme::Role::textPrimary);
    disclosureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    disclosureRow->addWidget(disclosureLabel, 0, Qt::AlignVCenter);
    // The visible words belong to a child label, so the button needs the text as its own
    // accessible name. It changes with the state because the button is rebuilt on each toggle.
    disclosure->setAccessibleName(disclosureText);
    disclosure->setEnabled(!snippets.isEmpty());
    connect(disclosure, &PlainButton::clicked, this, [this] {
        // The open flag is kept in the state, so the rebuilt section picks the matching chevron,
        // wording and panel.
        sectionState().codeOpen = !sectionState().codeOpen;
        rebuildSection(Part::code);
    });
    section->content()->addWidget(disclosure, 0, Qt::AlignLeft);
    const AnalyticsSnippet *shown = currentSnippet(snippets, state.selectedSnippet);
    // Both tests are needed: the flag may still be on while the list is empty, and everything
    // below dereferences `shown`. The section is already complete at this point, just without its
    // panel.
    if (!state.codeOpen || !shown)
        return section;

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("codePanel"));
    auto *stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(10);
    QList<SegmentedPills::Option> options;
    for (const AnalyticsSnippet &s : snippets)
        options.append({s.label, s.id});
    // Takes the id of the snippet really shown, not the stored selection, so the pill agrees with
    // the code when currentSnippet has fallen back to the first.
    auto *pills = new SegmentedPills(options, shown->id);
    pills->setObjectName(QStringLiteral("codePills"));
    connect(pills, &SegmentedPills::selectionChanged, this, [this](const QVariant &value) {
        // The id is stored rather than a position or pointer, so the choice still finds its
        // snippet if the list is reordered or replaced.
        sectionState().selectedSnippet = value.toString();
        rebuildSection(Part::code);
    });
    bar->addWidget(pills, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    bar->addSpacing(8);
    QFont mono = monospacedFont(12);
    auto *file = new ThemedLabel(shown->file, mono, Theme::Role::textSecondary);
    file->setObjectName(QStringLiteral("codeFile"));
    bar->addWidget(file, 0, Qt::AlignVCenter);
    // Copied by value for the handler, because `shown` points into the payload's list and may be
    // stale by the time of the press.
    const QString code = shown->code;
    auto *copy = setupTimedCopyButton(this, QStringLiteral("codeCopy"), QStringLiteral("Copy"), AppButtonVariant::ghost, state.codeCopied,
                                      [this, code] { m_store->copy(code); });
    // "Copy" alone does not tell a screen reader what is copied; a snippet labelled "Swift" gives
    // "Copy the Swift code".
    copy->setAccessibilityLabel(QStringLiteral("Copy the ") + shown->label + QStringLiteral(" code"));
    bar->addWidget(copy, 0, Qt::AlignVCenter);
    stack->addLayout(bar);
    stack->addWidget(new AnalyticsSetupSourceBox(shown->code, 380, shown->label + QStringLiteral(" code")));
    section->content()->addWidget(panel);
    return section;
}

// Lays the standard events out as a three-column table. Row 0 holds the heads, then an event takes
// two rows, a divider and its cells: counting events from 0, event i has its divider in row 1 + 2i
// and its cells in row 2 + 2i, so the third event uses rows 5 and 6.
QWidget *AnalyticsSetupPage::eventsSection()
{
    const auto &events = m_store->payload()->setup.standardEvents;
    auto *section = new FeedbackSetupSection(
        AnalyticsSetupFormat::title(Part::events),
        QStringLiteral("Send these names exactly: the funnel, paywall, retention, activity and paths tabs are built from them. Anything "
                       "else is a custom event, counted in the Events tab (up to 100 names per app)."),
        false);
    QFont mono = monospacedFont(12);
    QFont nameFont = mono;
    nameFont.setWeight(QFont::Medium);
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("standardEvents"));
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(16);
    // No spacing between rows: the gaps around the dividers come from the cells' own margins of 8.
    // The three cells of an event need the same top margin, or their first lines would no longer
    // line up.
    cells->setVerticalSpacing(0);
    // The "When" column takes the spare width, which leaves the names and props at their natural
    // size.
    cells->setColumnStretch(1, 1);
    int gridRow = 0;
    const QStringList heads{QStringLiteral("Event"), QStringLiteral("When"), QStringLiteral("Props")};
    for (int c = 0; c < heads.size(); ++c) {
        auto *head = new ThemedLabel(heads[c], appFont(12, 500), Theme::Role::textSecondary);
        head->setContentsMargins(0, 0, 0, 8);
        cells->addWidget(head, gridRow, c, Qt::AlignTop | Qt::AlignLeft);
    }
    ++gridRow;
    for (const AnalyticsStandardEvent &e : events) {
        auto *divider = new HairlineDivider;
        // Ignoring the horizontal size hint keeps the divider from influencing the column widths
        // while it still stretches across the three columns.
        divider->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The row is advanced here, after the divider is placed, so the cells below go into the
        // next one; the increment at the end of the loop then moves on to the next event.
        cells->addWidget(divider, gridRow++, 0, 1, 3);
        auto *name = new ThemedLabel(e.name, nameFont, Theme::Role::textPrimary);
        name->setObjectName(QStringLiteral("standardEvent:") + e.name);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setContentsMargins(0, 8, 0, 8);
        cells->addWidget(name, gridRow, 0, Qt::AlignTop | Qt::AlignLeft);
        auto *when = setupText(e.when, 12);
        when->setContentsMargins(0, 8, 0, 8);
        cells->addWidget(when, gridRow, 1, Qt::AlignTop);
        auto *props = new QWidget;
        auto *propLines = new QVBoxLayout(props);
        propLines->setContentsMargins(0, 8, 0, 8);
        propLines->setSpacing(2);
        // An event without props gets the word "none", so the cell does not look like a value that
        // failed to load.
        if (e.props.isEmpty()) {
            propLines->addWidget(new ThemedLabel(QStringLiteral("none"), appFont(12), Theme::Role::textSecondary));
        } else {
            for (const auto &prop : e.props) {
                // Built again in the appearance's colours whenever it changes.
                const auto propHtml = [family = mono.family(), key = prop.key.toHtmlEscaped(), example = prop.example.toHtmlEscaped(),
                                       required = prop.required] {
                    return QStringLiteral("<span style=\"font-family:'%1'; font-size:12px; color:%2\">%3</span>"
                                          "<span style=\"font-family:'%1'; font-size:12px; color:%4\">: %5</span>%6")
                        .arg(family, Theme::color(Theme::Role::textPrimary).name(), key, Theme::color(Theme::Role::textSecondary).name(), example,
                             required ? QStringLiteral("<span style=\"font-size:11px; color:%1\">&nbsp;&nbsp;required</span>")
                                            .arg(Theme::color(Theme::Role::textPrimary).name())
                                      : QString());
                };
                auto *line = new SetupRichLabel(propHtml, appFont(12));
                line->setObjectName(QStringLiteral("standardEventProp:") + prop.key);
                // Without wrapping, a key stays on one line with its example and its "required"
                // mark.
                line->setWordWrap(false);
                line->setTextInteractionFlags(Qt::TextSelectableByMouse);
                propLines->addWidget(line);
            }
        }
        cells->addWidget(props, gridRow, 2, Qt::AlignTop | Qt::AlignLeft);
        ++gridRow;
    }
    section->content()->addWidget(grid);
    const QString note = QStringLiteral(
        "Step and screen keys are short and stable (`goals`, `settings`), never a title and never translated; `index` is the onboarding "
        "screen's position. Send `app_background` from the app's lifecycle hook: it ends the session. Props hold no personal data: keys "
        "that look like it (email, name, location, device ids) are dropped on arrival.");
    auto *noteLabel = new SetupRichLabel([note] {
        return setupInlineMarkdownHtml(note, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
    }, appFont(12));
    noteLabel->setObjectName(QStringLiteral("standardEventsNote"));
    section->content()->addWidget(noteLabel);
    return section;
}

// Chooses between the two status lines when it is built, from the time of the last received event
// in the payload. A first event arriving later therefore replaces "Nothing received yet." once the
// section is built again from a newer payload.
QWidget *AnalyticsSetupPage::checkSection()
{
    const std::optional<QString> last = m_store->payload()->app.lastReceivedAt;
    auto *section = new FeedbackSetupSection(
        AnalyticsSetupFormat::title(Part::check),
        QStringLiteral("Run a debug build and walk through the onboarding. Its events appear in Live within seconds, marked debug: free, "
                       "and never counted in the other tabs. Anything the server turned away is listed there with the reason."),
        false);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(new SymbolView(QStringLiteral("dot.radiowaves.left.and.right"), 13, Theme::Role::textSecondary), 0, Qt::AlignVCenter);
    if (last) {
        auto *ago = new AnalyticsAgoText(last, QStringLiteral("never"), QStringLiteral("Last event "), QStringLiteral("."));
        // Both branches use the same object name, so a lookup finds the status line whichever one
        // was built.
        ago->setObjectName(QStringLiteral("checkStatus"));
        ago->setFont(appFont(13));
        kit::paintTextIn(ago, Theme::Role::textPrimary);
        status->addWidget(ago, 0, Qt::AlignVCenter);
    } else {
        auto *none = new ThemedLabel(QStringLiteral("Nothing received yet."), appFont(13), Theme::Role::textSecondary);
        none->setObjectName(QStringLiteral("checkStatus"));
        status->addWidget(none, 0, Qt::AlignVCenter);
    }
    row->addLayout(status);
    // The stretch takes the free width and keeps the button at the right edge; the fixed space
    // after it preserves a gap when the row gets narrow.
    row->addStretch(1);
    row->addSpacing(8);
    auto *live = new AppButton(QStringLiteral("Open Live"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small);
    connect(live, &AppButton::clicked, this, [this] { m_app.open(AnalyticsPage::plain(AnalyticsPage::Kind::live)); });
    row->addWidget(live, 0, Qt::AlignVCenter);
    section->content()->addLayout(row);
    return section;
}
