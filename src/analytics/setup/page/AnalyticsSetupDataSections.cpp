// The sections about the data itself: privacy labels, erasing one user or install, turning
// analytics off, and turning it on again.
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/page/AnalyticsSetupLinks.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/page/AnalyticsSetupSectionState.h"
#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"
#include "platform/Graphemes.h"
#include "ui/Theme.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/setup/SetupControls.h"

#include <QPointer>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {
constexpr qsizetype kEraseValueMax = 128;  // characters of the id, as a person counts them

} // namespace

// Builds the cards and the note once from the loaded payload. Both payload() and its privacy
// member are dereferenced without a test, so the caller must have made sure that a payload with
// privacy labels is there.
QWidget *AnalyticsSetupPage::privacySection()
{
    const AnalyticsPrivacyLabels &privacy = *m_store->payload()->privacy;
    // An empty description is passed as no description at all, so the section is not handed an
    // empty line to lay out.
    auto *section = new FeedbackSetupSection(privacy.title, privacy.description.isEmpty() ? std::nullopt : std::optional<QString>(privacy.description), false);
    // One card per label: its title with a copy button over the text to paste.
    const auto card = [this](const AnalyticsPrivacyLabels::Label &label) {
        // The frame and the widgets in it start without a parent. Adding them to a layout that
        // sits on a widget gives them one, and with it an owner.
        auto *frame = new SetupListFrame;
        frame->setObjectName(QStringLiteral("privacyLabel:") + label.id);
        auto *column = new QVBoxLayout(frame);
        // One pixel is left free around the header and body, and between them, so the header's
        // fill does not cover the frame's own edge.
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(1);
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("privacyLabelHeader"));
        // A plain child widget does not paint its palette background by itself. Without this flag
        // the fill set below would not show.
        header->setAutoFillBackground(true);
        QPalette pal = header->palette();
        QColor fill = Theme::color(Theme::Role::subtleFill);
        // Halves whatever opacity the theme colour already has, so an alpha of 0.10 becomes 0.05,
        // rather than setting a fixed one.
        fill.setAlphaF(fill.alphaF() * 0.5);
        pal.setColor(QPalette::Window, fill);
        header->setPalette(pal);
        auto *headerLine = new QHBoxLayout(header);
        headerLine->setContentsMargins(11, 3, 3, 3);
        headerLine->setSpacing(8);
        auto *title = new ThemedLabel(label.title, appFont(12, 500), Theme::Role::textPrimary);
        title->setElided();
        title->setProperty("qmElides", true);
        headerLine->addWidget(title, 1);
        headerLine->addSpacing(4);
        auto *copy = new AnalyticsSetupCopyButton(label.title);
        // The lambda keeps its own copy of the text, because label refers into the store's payload
        // and the click comes long after this loop has ended.
        const QString text = label.text;
        connect(copy, &AppButton::clicked, this, [this, text] { m_store->copy(text); });
        headerLine->addWidget(copy);
        column->addWidget(header);
        QFont mono = monospacedFont(12);
        auto *body = new ThemedLabel(label.text, mono, Theme::Role::textPrimary);
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->setContentsMargins(11, 11, 11, 11);
        body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(body, 1);
        return frame;
    };
    // The store's "app_store_if" answers come after the others, one under the other.
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("privacyCards"));
    // A QBoxLayout with a changeable direction lets the same cards stand side by side or stacked
    // without being built again.
    auto *firstLine = new QBoxLayout(QBoxLayout::LeftToRight, first);
    firstLine->setContentsMargins(0, 0, 0, 0);
    firstLine->setSpacing(12);
    QList<QWidget *> after;
    // The order of the labels is kept within each group. Labels a, app_store_if, b give a row with
    // a and b, and then the app_store_if card below it at full width.
    for (const auto &label : privacy.labels) {
        if (label.id == QLatin1String("app_store_if"))
            after << card(label);
        else
            firstLine->addWidget(card(label), 1);
    }
    // The layout belongs to the row widget, so the captured pointer is good for as long as that
    // widget lives.
    FeedbackSetupLayout::follow(m_context, first, [firstLine](bool compact) {
        firstLine->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    });
    // With no label for the row, the empty widget would still take up the section's spacing. It
    // has no parent at this point, so it has to be deleted by hand.
    if (firstLine->count() > 0)
        section->content()->addWidget(first);
    else
        delete first;
    for (QWidget *w : after)
        section->content()->addWidget(w);
    if (privacy.note) {
        // The note links to the privacy page only for a web address; anything else stays text.
        const auto link = AnalyticsSetupLinks::privacyLink(m_store->payload()->setup.privacyUrl);
        // The joined string is read as inline markdown further down, so each piece of payload text
        // is escaped and the link brackets added here are the only intended markup. With "See ",
        // "our policy" and "." the result is "See [our policy](address)." or, without a usable
        // address, the plain sentence.
        const QString middle = link ? QStringLiteral("[%1](%2)").arg(setupMarkdownEscaped(privacy.note->link), setupMarkdownEscaped(link->toString()))
                                    : setupMarkdownEscaped(privacy.note->link);
        const QString text = setupMarkdownEscaped(privacy.note->before) + middle + setupMarkdownEscaped(privacy.note->after);
        // The label gets a function instead of finished HTML, so the theme colours are looked up
        // each time the function runs.
        auto *note = new SetupRichLabel([text] {
            return setupInlineMarkdownHtml(text, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        }, appFont(12));
        note->setObjectName(QStringLiteral("privacyNote"));
        connect(note, &QLabel::linkActivated, this, &AnalyticsSetupPage::openLink);
        section->content()->addWidget(note);
    }
    return section;
}

// Draws the section from sectionState(), which outlives the widgets. Choosing a kind, asking,
// cancelling and finishing change that state first and then call rebuildSection, which replaces
// the widgets made here. A handler that changes what is shown must keep that order, or the rebuild
// draws the old state.
QWidget *AnalyticsSetupPage::eraseSection()
{
    AnalyticsSetupSectionState &state = sectionState();
    const bool busy = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::erase));
    const bool forUser = state.eraseKind == AnalyticsEraseKind::user;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::erase),
                                             QStringLiteral("For a deletion request that reaches you rather than the app. Purchases stay in your "
                                                            "revenue totals, without a link to the person."),
                                             false);
    auto *kind = new SegmentedPills({{QStringLiteral("Your app's user id"), int(AnalyticsEraseKind::user)},
                                     {QStringLiteral("Install id"), int(AnalyticsEraseKind::install)}},
                                    int(state.eraseKind));
    kind->setAccessibleName(QStringLiteral("Find the data by"));
    connect(kind, &SegmentedPills::selectionChanged, this, [this](const QVariant &value) {
        // A question never speaks of the other kind.
        sectionState().eraseKind = AnalyticsEraseKind(value.toInt());
        sectionState().eraseConfirming = false;
        rebuildSection(Part::erase);
    });
    section->content()->addWidget(kind, 0, Qt::AlignLeft);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(4);
    const auto valueError = m_store->fieldError(QStringLiteral("value"));
    // The red state of the field follows the "value" error alone, while the message below it can
    // also come from "kind".
    auto *value = new SetupTextField(state.eraseValue, valueError.has_value(), 10);  // the id field of a deletion request
    value->setObjectName(QStringLiteral("eraseValue"));
    value->setPlaceholderText(forUser ? QStringLiteral("user-123") : QStringLiteral("8f3c2b7e-0d3a-4f7b-9a51-2c8e5d4b1a90"));
    value->setAccessibleName(forUser ? QStringLiteral("Your app's user id") : QStringLiteral("Install id"));
    QFont mono = monospacedFont(13);
    value->setFont(mono);
    value->setFixedHeight(32);
    fieldColumn->addWidget(value);
    auto *error = new FeedbackSetupFieldError;
    // One line serves two errors: the one for the value wins, and the one for the kind shows when
    // the value has none.
    error->showMessage(valueError ? valueError : m_store->fieldError(QStringLiteral("kind")));
    fieldColumn->addWidget(error);
    inputRow->addLayout(fieldColumn, 1);
    auto *erase = setupButton(QStringLiteral("Delete data"));
    erase->setObjectName(QStringLiteral("eraseButton"));
    FeedbackInlineConfirm::asks(erase);
    erase->setFixedHeight(32);
    // The test trims a copy, so a field holding just spaces counts as empty while the stored value
    // stays as typed.
    const auto blank = [](const QString &text) { return text.trimmed().isEmpty(); };
    // The button is off while the question is open, so the same question is not asked twice from
    // it.
    erase->setEnabled(!blank(state.eraseValue) && !state.eraseConfirming);
    const auto ask = [this, blank] {
        // The Return key in the field comes here too, even when the button is disabled, so the
        // empty case must be checked again.
        if (blank(sectionState().eraseValue))
            return;
        sectionState().eraseConfirming = true;
        rebuildSection(Part::erase);
    };
    // textEdited reports typing and pasting but not setText, so the correction below does not call
    // this handler again. The state is updated without a rebuild, because a rebuild would replace
    // the field under the person's cursor.
    connect(value, &QLineEdit::textEdited, this, [this, value, erase, blank](const QString &typed) {
        // At most 128 characters as a person counts them: longer pastes are cut.
        const QString text = platform::firstGraphemes(typed, kEraseValueMax);
        // setText moves the cursor to the end, so it is called only when something was cut. A
        // paste of 130 characters leaves the first 128, and an accented letter or an emoji made of
        // several code points is not split in the middle.
        if (text != typed)
            value->setText(text);
        sectionState().eraseValue = text;
        erase->setEnabled(!blank(text) && !sectionState().eraseConfirming);
    });
    connect(value, &QLineEdit::returnPressed, this, ask);
    connect(erase, &AppButton::clicked, this, ask);
    inputRow->addWidget(erase, 0, Qt::AlignTop);
    section->content()->addLayout(inputRow);
    section->content()->addWidget(setupText(forUser ? QStringLiteral("The user id is what your app sends as user_id after sign-in, never an email.")
                                                    : QStringLiteral("The random id the app sends as install_id. A feedback message from the same "
                                                                     "device carries it too."),
                                            12));
    if (state.eraseConfirming) {
        auto *confirm = new FeedbackInlineConfirm(forUser ? QStringLiteral("Delete everything for this user?")
                                                          : QStringLiteral("Delete everything for this install?"),
                                                  AnalyticsSetupFormat::eraseWarning(state.eraseKind, state.eraseValue), QStringLiteral("Delete data"), true);
        confirm->setObjectName(QStringLiteral("eraseConfirm"));
        // The button is named by its object name, which stays the same when a rebuild replaces the
        // button itself.
        confirm->askedBy(erase->objectName());
        confirm->setBusy(busy);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            sectionState().eraseConfirming = false;
            rebuildSection(Part::erase);
        });
        // The page can be destroyed while the store is still working, so the coroutine holds a
        // guarded pointer that turns null instead of a plain this.
        QPointer<AnalyticsSetupPage> page(this);
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [page] {
            // The page is passed as a parameter and not captured. Parameters are copied into the
            // coroutine's frame, while captures stay in the lambda object, which is gone at the
            // end of this statement, long before the coroutine resumes.
            [](QPointer<AnalyticsSetupPage> self) -> QCoro::Task<void> {
                // Kind and value are read before the first suspension and kept as locals, so they
                // stay alive and unchanged until the erase has ended.
                const AnalyticsEraseKind k = self->sectionState().eraseKind;
                const QString v = self->sectionState().eraseValue;
                QCoro::Task<bool> erasing = self->m_store->erase(k, v);
                const bool erased = co_await std::move(erasing);
                // Nothing of the page may be touched after the await until this test has passed.
                if (!self)
                    co_return;
                // The question closes whatever the answer; a success empties the field.
                self->sectionState().eraseConfirming = false;
                // After a failure the value stays in the field, so the person can try again
                // without typing it anew.
                if (erased)
                    self->sectionState().eraseValue.clear();
                self->rebuildSection(Part::erase);
            }(page);
        });
        section->content()->addWidget(confirm);
    }
    // noticeFor returns null when there is nothing to tell, and then no widget is added.
    if (QWidget *n = noticeFor(int(SetupSectionKind::erase)))
        section->content()->addWidget(n);
    return section;
}

// Works like the erase section: the button sets a flag in the section state, the rebuild shows the
// question, and cancelling clears the flag and rebuilds.
QWidget *AnalyticsSetupPage::turnOffSection()
{
    // This reference is used only while the section is being built. The handlers below do not
    // capture it, since the store's payload may have changed by the time they run.
    const auto &payload = *m_store->payload();
    AnalyticsSetupSectionState &state = sectionState();
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::turnOff), std::nullopt, true);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(setupText(QStringLiteral("Stops collecting for this app and removes it from the Analytics list. The data is kept. To pause "
                                            "for a while, use Collection above instead."),
                             13),
                   1);
    row->addSpacing(8);
    auto *off = setupButton(QStringLiteral("Turn analytics off"), AppButtonVariant::destructive);
    off->setObjectName(QStringLiteral("turnOffButton"));
    FeedbackInlineConfirm::asks(off);
    off->setEnabled(!state.turnOffConfirming);
    connect(off, &AppButton::clicked, this, [this] {
        sectionState().turnOffConfirming = true;
        rebuildSection(Part::turnOff);
    });
    row->addWidget(off);
    section->content()->addLayout(row);
    if (state.turnOffConfirming) {
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Turn analytics off for ") + payload.app.name + QLatin1Char('?'),
                                                  AnalyticsSetupFormat::turnOffNote(payload.setup), QStringLiteral("Turn off"), true);
        confirm->setObjectName(QStringLiteral("turnOffConfirm"));
        confirm->askedBy(off->objectName());
        // The question is drawn busy from the store's state, so a rebuild during the request still
        // shows it as running.
        confirm->setBusy(m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::disable)));
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            sectionState().turnOffConfirming = false;
            rebuildSection(Part::turnOff);
        });
        // Confirming leaves the flag as it is and hands over to turnOffAndLeave, which takes care
        // of the rest.
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [this] { turnOffAndLeave(); });
        section->content()->addWidget(confirm);
    }
    if (QWidget *n = noticeFor(int(SetupSectionKind::turnOff)))
        section->content()->addWidget(n);
    return section;
}

// Whether the store has an enable target decides both halves of the row: with one there is a
// button, without one the text gains a sentence about tracking the app again and no button is
// made.
QWidget *AnalyticsSetupPage::turnOnSection()
{
    const auto &payload = *m_store->payload();
    const bool canTurnOn = m_store->enableTarget().has_value();
    const bool busy = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::enable));
    auto *section = new FeedbackSetupSection(QStringLiteral("Analytics is off"), std::nullopt, false);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *textRow = new QHBoxLayout;
    textRow->setSpacing(8);
    textRow->addWidget(new SymbolView(QStringLiteral("power"), 13, Theme::Role::textPrimary), 0, Qt::AlignTop);
    auto *text = setupText(payload.app.name
                               + QStringLiteral(" sends nothing and its reports are closed. Its data is kept, so turning analytics on again shows the "
                                                "same history; raw events still age out after 30 days.")
                               + (canTurnOn ? QString() : QStringLiteral(" Track the app again to turn analytics back on.")),
                           13);
    text->setObjectName(QStringLiteral("turnOnText"));
    // The symbol is 13 wide and the gap after it 8, together 21, so the text may take 539 and the
    // whole line stays within 560.
    text->setMaximumWidth(560 - 21);
    textRow->addWidget(text, 1);
    row->addLayout(textRow, 1);
    row->addSpacing(8);
    if (canTurnOn) {
        // While the request runs, the button shows the loading state and is disabled, so a second
        // click cannot start another one.
        auto *on = setupButton(busy ? QStringLiteral("Turning on...") : QStringLiteral("Turn analytics on"));
        on->setLoading(busy);
        on->setEnabled(!busy);
        // There is no question first, as turning on deletes nothing; the click starts the request
        // at once.
        connect(on, &AppButton::clicked, this, [this] { startSetupAction(m_store->turnOn()); });
        row->addWidget(on, 0, Qt::AlignVCenter);
    }
    section->content()->addLayout(row);
    if (QWidget *n = noticeFor(int(SetupSectionKind::turnOn)))
        section->content()->addWidget(n);
    return section;
}
