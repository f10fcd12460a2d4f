/*
 * Shows and edits the settings of one inbox through a set of section widgets around a single
 * FeedbackSetupStore. FeedbackInboxSettingsView keeps only the inbox's id, while each section is
 * handed the whole record in render() and holds a copy of it in m_inbox. The sections refer to the
 * store, and all but the deletion section to the page actions, by reference, so both must outlive
 * them. Texts that need some working out, such as the AI prompt, the ownership help and the check
 * for forbidden wording, are static functions that can be called without building a widget.
 */
#pragma once
// The settings page of one feedback inbox: the notice line, the header, and the sections (status
// with ownership, accepting and mode; keys and links; the AI prompt; review requests and identity
// verification for conversation inboxes; the webhook; deletion). The page belongs to one inbox id:
// selecting another inbox makes a new page. Every store change updates the widgets in place, and
// what the developer is editing (the review message, the webhook address and format, an open
// confirmation, the typed app name) stays as typed across the store's newer records.
#include "feedback/setup/FeedbackSetupFormat.h"
#include "feedback/setup/FeedbackSetupStore.h"

#include "ui/setup/SetupControls.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

// Names are enough here because these types appear as pointers, references or template arguments.
// A source file that calls into one of the returned widgets has to include that widget's own
// header.
class AppButton;
class AppIconView;
class AppRouter;
class AppTextField;
class AuthStore;
class FeedbackCopyField;
class FeedbackInlineConfirm;
class FeedbackSecretBox;
class FeedbackSetupActions;
class FeedbackSetupBadge;
class FeedbackSetupFieldError;
class FeedbackSetupLayout;
class FeedbackSetupNotice;
class FeedbackSetupRow;
class FeedbackSetupSection;
class FeedbackTextArea;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QPlainTextEdit;
class QVBoxLayout;
class SegmentedPills;
class SetupFrame;
class SetupLinkButton;
class SetupRichLabel;
class SymbolView;
class ThemedLabel;

// What the page hands to the rest of the application; tests replace them.
struct FeedbackSetupPageActions {
    // A path of the web site, opened signed in (`WebHandoff::open`).
    std::function<void(const QString &path)> openWebPath;
    // An http(s) address in the default browser.
    std::function<void(const QUrl &url)> openBrowser;
    // A "mailto:" address in the mail application.
    std::function<void(const QUrl &url)> openMail;
    // "Open inbox": the inbox list filtered to this inbox.
    std::function<void(qint64 inboxID)> openInbox;
    // A function rather than a stored time, so each call can give the current moment and a test
    // can return a fixed one. As with the other members, calling it while it is unset throws
    // std::bad_function_call, so a test has to fill in each function its steps reach.
    std::function<QDateTime()> now;

    // The application's own: the site through the signed-in hand-off, the browser, the mail
    // application, the shared inbox model and the router.
    static FeedbackSetupPageActions standard(AuthStore *auth, AppRouter &router);
};

// The product's support address in one place (a build setting).
QString feedbackSupportEmail();

// "Android", "Mac App Store" or "iOS" for a platform text in any case.
QString feedbackSetupStoreName(const QString &platform);
// A checkbox in the page's font and text colour.
QCheckBox *makeSetupCheckBox(const QString &text, qreal size, QWidget *parent);
// A bare column for a row's content.
QWidget *makeSetupColumn(QWidget *parent, int spacing, QVBoxLayout **layout);

// The card of a section filling `owner` (which holds nothing else).
FeedbackSetupSection *addSetupSection(QWidget *owner, const QString &title, std::optional<QString> description, bool danger);


// The display time noticeMs is static and writable, so it is shared by all notice lines in the
// process: a test that shortens it has to put the old value back, or later lines use the short
// time too.
class FeedbackSetupNoticeLine : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackSetupNoticeLine(FeedbackSetupStore &store, QWidget *parent = nullptr);
    FeedbackSetupNotice *notice() const { return m_notice; }
    // How long a notice stays (5 seconds).
    static int noticeMs;

private:
    // Takes no argument, unlike the sections' render(): what to show has to come from m_store, not
    // from an inbox record.
    void render();
    FeedbackSetupStore &m_store;
    FeedbackSetupNotice *m_notice;
    // Optional, so that nothing shown and an empty text shown stay two different states.
    std::optional<QString> m_shown;
};

// The two mode cards; side by side, or stacked when the page is narrow.
class FeedbackModeChoice : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackModeChoice(FeedbackSetupLayout *layout, QWidget *parent = nullptr);
    // Takes the server's text instead of the enum because a record may hold a mode this client
    // does not know. For such a text feedbackInboxModeFromRaw() returns nothing, so there would be
    // no FeedbackInboxMode to pass.
    void setSelected(const QString &raw);
    void setSaving(bool saving);
    QAbstractButton *card(FeedbackInboxMode mode) const;
    bool isStacked() const;
    bool isSelected(FeedbackInboxMode mode) const;

signals:
    // Carries the enum, since a click can only ask for a mode that has a card. This class has no
    // store, so a click changes no setting by itself: the receiver has to send the change.
    void chosen(FeedbackInboxMode mode);

private:
    // QBoxLayout can change its direction at run time, so one layout serves both arrangements and
    // the cards need not be built again when the width changes.
    QBoxLayout *m_box;
    QList<QAbstractButton *> m_cards;
    // Kept as text for the same reason that setSelected() takes text: an unknown mode has to fit
    // in it.
    QString m_selected;
};

// Brings together ownership, the accepting switch and the mode choice. It is the only section
// given the AppRouter; the others reach the rest of the application through the page actions, if
// at all.
class FeedbackStatusSection : public QWidget {
    Q_OBJECT
public:
    // The section keeps a reference to actions, not a copy. Pass an object that lives as long as
    // the section: a temporary, such as the direct result of standard(), would be gone by the time
    // a button is pressed.
    FeedbackStatusSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout, AppRouter &router,
                          const FeedbackSetupPageActions &actions, QWidget *parent = nullptr);
    void render(const FeedbackSetupInbox &inbox);
    // The ownership help's rich text for an inbox (links: "quenmoor-setup://connect" and the mail).
    static QString ownershipHelpHtml(const FeedbackSetupInbox &inbox, const FeedbackOwnershipHelp &help, const QColor &linkColor);
    // Handles a link of the help text; true when the page handled it.
    bool openHelpLink(const QString &link);

    // These accessors hand out the section's own live widgets. The caller does not own them and
    // must not delete them.
    FeedbackSetupNotice *suspendedNotice() const { return m_suspended; }
    QWidget *verifiedBlock() const { return m_verified; }
    QWidget *unverifiedBlock() const { return m_unverified; }
    SetupRichLabel *helpLabel() const { return m_help; }
    AppButton *verifyButton() const { return m_verify; }
    ThemedLabel *verifyMessage() const { return m_verifyMessage; }
    QCheckBox *acceptingBox() const { return m_accepting; }
    FeedbackModeChoice *modeChoice() const { return m_mode; }
    FeedbackSetupFieldError *errorLine() const { return m_error; }
    ThemedLabel *verificationSource() const { return m_source; }

private:
    FeedbackSetupStore &m_store;
    AppRouter &m_router;
    const FeedbackSetupPageActions &m_actions;
    // A copy, not a reference, because the caller's record may be replaced or freed once render()
    // has returned. It is only as new as the last record handed in.
    FeedbackSetupInbox m_inbox;
    FeedbackSetupNotice *m_suspended;
    // The record has a single verified flag for two blocks, so m_verified and m_unverified are
    // alternatives: code that shows one has to hide the other.
    QWidget *m_verified;
    ThemedLabel *m_source;
    QWidget *m_unverified;
    SetupRichLabel *m_help;
    AppButton *m_verify;
    ThemedLabel *m_verifyMessage;
    QCheckBox *m_accepting;
    FeedbackModeChoice *m_mode;
    FeedbackSetupFieldError *m_error;
};

// Covers the public key with its rotation and the hosted page's link. The record describes a
// rotated inbox with two keys at once, publicKey and the optional previousPublicKey, so both may
// need showing.
class FeedbackKeysSection : public QWidget {
    Q_OBJECT
public:
    FeedbackKeysSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                        const FeedbackSetupPageActions &actions, QWidget *parent = nullptr);
    void render(const FeedbackSetupInbox &inbox);
    // "The previous key `abcdefghij...` keeps working until …." as rich text (the key escaped).
    static QString previousKeyHtml(const FeedbackSetupInbox &inbox, const QColor &codeFill);

    FeedbackCopyField *keyField() const { return m_key; }
    AppButton *rotateButton() const { return m_rotate; }
    // May return null: m_confirm is a QPointer, which clears itself when the confirmation widget
    // is deleted. Check the result before use and do not keep the plain pointer for later.
    FeedbackInlineConfirm *confirm() const { return m_confirm; }
    SetupRichLabel *previousKey() const { return m_previous; }
    FeedbackCopyField *hostedField() const { return m_hosted; }
    AppButton *openButton() const { return m_open; }
    FeedbackSetupFieldError *errorLine() const { return m_error; }

private:
    // A bool is enough because this section has one question to ask; FeedbackIdentitySection has
    // two and uses an optional enum instead.
    void setConfirming(bool confirming);
    void rotate();
    FeedbackSetupStore &m_store;
    const FeedbackSetupPageActions &m_actions;
    FeedbackSetupInbox m_inbox;
    QVBoxLayout *m_keyColumn;
    FeedbackCopyField *m_key;
    AppButton *m_rotate;
    QPointer<FeedbackInlineConfirm> m_confirm;
    SetupRichLabel *m_previous;
    FeedbackCopyField *m_hosted;
    AppButton *m_open;
    FeedbackSetupFieldError *m_error;
};

// The prompts are not part of the inbox record but arrive separately as a
// FeedbackIntegrationPromptsResponse. A record alone therefore cannot fill the preview, and the
// section also has a placeholder and an error line with a retry button.
class FeedbackIntegrateSection : public QWidget {
    Q_OBJECT
public:
    FeedbackIntegrateSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, const FeedbackSetupPageActions &actions,
                             QWidget *parent = nullptr);
    void render(const FeedbackSetupInbox &inbox);
    // The prompt the card shows for these prompts, variant and identity choice.
    static QString promptText(const FeedbackIntegrationPrompts &prompts, FeedbackSetupFormat::PromptVariant variant, bool identity);

    FeedbackSetupSection *section() const { return m_section; }
    SegmentedPills *variantPicker() const { return m_variant; }
    QCheckBox *identityBox() const { return m_identity; }
    AppButton *copyButton() const { return m_copy; }
    ThemedLabel *cardDescription() const { return m_cardDescription; }
    QPlainTextEdit *preview() const { return m_preview; }
    QWidget *placeholder() const { return m_placeholder; }
    FeedbackSetupFieldError *errorLine() const { return m_error; }
    AppButton *retryButton() const { return m_retry; }
    QAbstractButton *codeExamplesLink() const { return m_link; }
    bool isCopied() const { return m_copied; }

private:
    void copyPrompt();
    FeedbackSetupStore &m_store;
    const FeedbackSetupPageActions &m_actions;
    FeedbackSetupInbox m_inbox;
    // The start values, native with identity on, point at nativeIdentity, which is optional in
    // FeedbackIntegrationPrompts. So promptText() can meet a missing text even with the first
    // choice.
    FeedbackSetupFormat::PromptVariant m_variantValue = FeedbackSetupFormat::PromptVariant::native;
    bool m_identityValue = true;
    bool m_copied = false;
    FeedbackSetupSection *m_section;
    SegmentedPills *m_variant;
    QCheckBox *m_identity;
    AppButton *m_copy;
    ThemedLabel *m_cardDescription;
    SetupFrame *m_previewFrame;
    // QPlainTextEdit shows the prompt's characters as they are, so angle brackets or Markdown
    // signs in it are not taken for formatting.
    QPlainTextEdit *m_preview;
    QWidget *m_placeholder;
    QWidget *m_errorBlock;
    FeedbackSetupFieldError *m_error;
    AppButton *m_retry;
    QAbstractButton *m_link;
};

// Holds two versions of the message: the draft in m_editor and the stored one in m_inbox. A newer
// record may replace the second but must leave the first alone while it is being edited.
class FeedbackReviewSection : public QWidget {
    Q_OBJECT
public:
    // QString counts UTF-16 units, and an emoji such as U+1F600 takes two of them, so a text of
    // 600 units can have fewer than 600 visible characters.
    static constexpr int messageLimit = 600;
    FeedbackReviewSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                          const FeedbackSetupPageActions &actions, QWidget *parent = nullptr);
    void render(const FeedbackSetupInbox &inbox);

    // Wording stores forbid: asking for a rating, or something in return.
    static const QRegularExpression &incentivePattern();
    // The first forbidden words of the message, as typed.
    static std::optional<QString> incentiveMatch(const QString &message);
    // FeedbackInboxPatch::review() sets the measure of a change: it trims the message before
    // comparing it with the stored one, so a draft that only gained a trailing space gives an
    // empty patch.
    bool hasChanges() const;

    FeedbackTextArea *editor() const { return m_editor; }
    ThemedLabel *warning() const { return m_warning; }
    ThemedLabel *counter() const { return m_counter; }
    QCheckBox *automaticBox() const { return m_automatic; }
    AppButton *saveButton() const { return m_save; }
    ThemedLabel *savedMark() const { return m_saved; }
    FeedbackSetupFieldError *fieldError() const { return m_fieldError; }
    FeedbackSetupFieldError *sectionError() const { return m_sectionError; }
    QGridLayout *statsGrid() const { return m_grid; }
    // The lists are copied, but the labels in them are the live ones on the page.
    QList<QList<ThemedLabel *>> statCells() const { return m_cells; }

private:
    void messageEdited(const QString &text);
    // Has no argument, so it can only go by the widgets and the kept record. Call it after any of
    // these has changed.
    void refreshControls();
    // A QGridLayout has no direction to flip as a QBoxLayout has, so changing between the compact
    // and the wide form means giving the cells new rows and columns.
    void placeCells(bool compact);
    void save();
    FeedbackSetupStore &m_store;
    const FeedbackSetupPageActions &m_actions;
    FeedbackSetupInbox m_inbox;
    FeedbackTextArea *m_editor;
    ThemedLabel *m_warning;
    ThemedLabel *m_counter;
    FeedbackSetupFieldError *m_fieldError;
    QCheckBox *m_automatic;
    AppButton *m_save;
    ThemedLabel *m_saved;
    FeedbackSetupFieldError *m_sectionError;
    QGridLayout *m_grid;
    QList<QWidget *> m_cellWidgets;
    QList<QList<ThemedLabel *>> m_cells;
};

class FeedbackIdentitySection : public QWidget {
    Q_OBJECT
public:
    // The two questions share m_confirming, which holds one of them or nothing, so replacing and
    // removing can never both be open.
    enum class Confirm { replace, remove };
    FeedbackIdentitySection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                            const FeedbackSetupPageActions &actions, QWidget *parent = nullptr);
    void render(const FeedbackSetupInbox &inbox);

    FeedbackSecretBox *secretBox() const { return m_secretBox; }
    FeedbackSetupBadge *onBadge() const { return m_badge; }
    AppButton *generateButton() const { return m_generate; }
    AppButton *replaceButton() const { return m_replace; }
    AppButton *turnOffButton() const { return m_turnOff; }
    FeedbackInlineConfirm *confirm() const { return m_confirm; }
    std::optional<Confirm> confirming() const { return m_confirming; }
    SetupLinkButton *examplesLink() const { return m_link; }
    FeedbackSetupFieldError *errorLine() const { return m_error; }

private:
    void setConfirming(std::optional<Confirm> confirming);
    FeedbackSetupStore &m_store;
    const FeedbackSetupPageActions &m_actions;
    FeedbackSetupInbox m_inbox;
    QVBoxLayout *m_content;
    QVBoxLayout *m_rowColumn;
    // The record only says that a secret exists (hasIdentitySecret); its text comes in
    // FeedbackIdentitySecretResponse. The box therefore cannot be rebuilt from a record and may be
    // absent, so test this pointer before use.
    QPointer<FeedbackSecretBox> m_secretBox;
    QString m_secretShown;
    FeedbackSetupBadge *m_badge;
    AppButton *m_generate;
    AppButton *m_replace;
    AppButton *m_turnOff;
    QPointer<FeedbackInlineConfirm> m_confirm;
    std::optional<Confirm> m_confirming;
    SetupLinkButton *m_link;
    FeedbackSetupFieldError *m_error;
};

// Works with an address that may be masked, a format that may be unknown and a secret whose text
// is not in the record. Each of the three needs its own care when a newer record arrives.
class FeedbackWebhookSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int urlLimit = 2048;
    FeedbackWebhookSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, FeedbackSetupLayout *layout,
                           const FeedbackSetupPageActions &actions, QWidget *parent = nullptr);
    void render(const FeedbackSetupInbox &inbox);
    // Comparing the field with the record is not enough: FeedbackInboxPatch::webhook() also gives
    // a change for the same address when the webhook is disabled and the address is not masked.
    bool hasChanges() const;
    // An empty result means that no known format is chosen. FeedbackInboxPatch::webhook() then
    // leaves the format out, so the stored one stays.
    std::optional<FeedbackWebhookFormat> chosenFormat() const;

    FeedbackSetupNotice *disabledNotice() const { return m_disabled; }
    FeedbackSecretBox *secretBox() const { return m_secretBox; }
    AppTextField *urlField() const { return m_url; }
    SetupFrame *urlEdge() const { return m_urlEdge; }
    ThemedLabel *maskedLine() const { return m_masked; }
    QComboBox *formatMenu() const { return m_format; }
    AppButton *saveButton() const { return m_save; }
    AppButton *testButton() const { return m_test; }
    AppButton *removeButton() const { return m_remove; }
    ThemedLabel *savedMark() const { return m_saved; }
    FeedbackSetupFieldError *urlError() const { return m_urlError; }
    FeedbackSetupFieldError *formatError() const { return m_formatError; }
    FeedbackSetupFieldError *sectionError() const { return m_sectionError; }
    QWidget *deliveryBlock() const { return m_delivery; }
    ThemedLabel *testResult() const { return m_testResult; }
    ThemedLabel *lastDelivery() const { return m_lastDelivery; }
    QWidget *failuresLine() const { return m_failuresLine; }
    ThemedLabel *failures() const { return m_failures; }
    ThemedLabel *signingNote() const { return m_signingNote; }

private:
    void urlEdited(const QString &text);
    void fillFormats();
    void refreshControls();
    void save();
    FeedbackSetupStore &m_store;
    const FeedbackSetupPageActions &m_actions;
    FeedbackSetupInbox m_inbox;
    QVBoxLayout *m_content;
    FeedbackSetupNotice *m_disabled;
    // The text of a webhook secret arrives in FeedbackInboxUpdateResponse, while the record has
    // only webhook.hasSecret, so a later render() cannot recreate a box that was closed.
    QPointer<FeedbackSecretBox> m_secretBox;
    QString m_secretShown;
    AppTextField *m_url;
    SetupFrame *m_urlEdge;
    ThemedLabel *m_masked;
    FeedbackSetupFieldError *m_urlError;
    QComboBox *m_format;
    std::optional<FeedbackWebhookFormat> m_formatValue;
    // Room for a stored format without an enum value, which m_formatValue cannot express: for a
    // text such as "xml", feedbackWebhookFormatFromRaw() returns nothing.
    QString m_unknownFormat;
    FeedbackSetupFieldError *m_formatError;
    AppButton *m_save;
    AppButton *m_test;
    AppButton *m_remove;
    ThemedLabel *m_saved;
    FeedbackSetupFieldError *m_sectionError;
    QWidget *m_divider;
    QWidget *m_delivery;
    // A test's message and delivered flag come in FeedbackWebhookTestResponse and are not in the
    // record, whereas lastDeliveryAt and lastStatus come with each record. The two lines thus have
    // different sources.
    QWidget *m_testLine;
    SymbolView *m_testIcon;
    ThemedLabel *m_testResult;
    ThemedLabel *m_lastDelivery;
    QWidget *m_failuresLine;
    ThemedLabel *m_failures;
    ThemedLabel *m_signingNote;
};

// The only section without page actions: it works with the store alone.
class FeedbackDangerSection : public QWidget {
    Q_OBJECT
public:
    FeedbackDangerSection(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, QWidget *parent = nullptr);
    void render(const FeedbackSetupInbox &inbox);
    // "Type **name** to confirm", the name escaped for Markdown.
    static QString instructionMarkdown(const QString &appName);

    AppButton *openButton() const { return m_open; }
    QWidget *panel() const { return m_panel; }
    ThemedLabel *panelTitle() const { return m_title; }
    ThemedLabel *warning() const { return m_warning; }
    SetupRichLabel *instruction() const { return m_instruction; }
    AppTextField *field() const { return m_field; }
    FeedbackSetupFieldError *errorLine() const { return m_error; }
    AppButton *cancelButton() const { return m_cancel; }
    AppButton *deleteButton() const { return m_delete; }

private:
    void setConfirming(bool confirming);
    void refreshControls();
    // FeedbackInboxDeleteResponse carries no inbox, unlike the answers of the other changes, so a
    // successful deletion brings no newer record to pass to render().
    void startDelete();
    FeedbackSetupStore &m_store;
    FeedbackSetupInbox m_inbox;
    AppButton *m_open;
    // A plain pointer, where the keys and identity sections use a QPointer for their confirmation.
    // The panel has to live as long as the section: hide it instead of deleting it, or panel()
    // would return a dangling pointer.
    QWidget *m_panel;
    ThemedLabel *m_title;
    ThemedLabel *m_warning;
    SetupRichLabel *m_instruction;
    AppTextField *m_field;
    FeedbackSetupFieldError *m_error;
    AppButton *m_cancel;
    AppButton *m_delete;
};

class FeedbackInboxSettingsView : public QWidget {
    Q_OBJECT
public:
    // Takes the actions by value and keeps them in m_actions, so a temporary may be passed here.
    // The section constructors keep a reference and need a long-lived object such as that member.
    FeedbackInboxSettingsView(FeedbackSetupStore &store, const FeedbackSetupInbox &inbox, AppRouter &router, FeedbackSetupLayout *layout,
                              FeedbackSetupPageActions actions, QWidget *parent = nullptr);
    qint64 inboxID() const { return m_inboxID; }
    // "Android", "Mac App Store" or "iOS" · the store id · "1 conversation" / "n conversations".
    static QString subtitle(const FeedbackSetupInbox &inbox);

    FeedbackSetupNoticeLine *noticeLine() const { return m_notice; }
    ThemedLabel *nameLabel() const { return m_name; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }
    AppButton *openInboxButton() const { return m_openInbox; }
    FeedbackStatusSection *status() const { return m_status; }
    FeedbackKeysSection *keys() const { return m_keys; }
    FeedbackIntegrateSection *integrate() const { return m_integrate; }
    FeedbackReviewSection *review() const { return m_review; }
    FeedbackIdentitySection *identity() const { return m_identity; }
    FeedbackWebhookSection *webhook() const { return m_webhook; }
    FeedbackDangerSection *danger() const { return m_danger; }

private:
    // No record is passed in and none is kept here, so the current one has to be found in m_store
    // by m_inboxID.
    void render();
    FeedbackSetupStore &m_store;
    qint64 m_inboxID;
    // Declared before the section pointers, so it is ready when they are set up. On destruction it
    // goes before QWidget deletes its child widgets, so a child section must not use the actions
    // in its destructor.
    FeedbackSetupPageActions m_actions;
    FeedbackSetupNoticeLine *m_notice;
    AppIconView *m_icon;
    ThemedLabel *m_name;
    ThemedLabel *m_subtitle;
    AppButton *m_openInbox;
    FeedbackStatusSection *m_status;
    FeedbackKeysSection *m_keys;
    FeedbackIntegrateSection *m_integrate;
    FeedbackReviewSection *m_review;
    FeedbackIdentitySection *m_identity;
    FeedbackWebhookSection *m_webhook;
    FeedbackDangerSection *m_danger;
};
