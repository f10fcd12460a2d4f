/*
 * Shows the App Store Connect settings card and runs the actions behind it: connecting, updating
 * and disconnecting the read-only key, connecting the Admin key, importing owned apps and
 * reopening the guided setup. Nearly everything visible is redrawn from member fields by
 * rebuild(), so an action changes fields first and rebuilds afterwards. Typed text, picked key
 * text, busy flags and errors live in those fields, which is how they outlast the widgets. The
 * actions are coroutines that raise a flag, rebuild, wait, check that the view still exists, then
 * store the outcome and rebuild again. Import progress is the exception, because refreshImport()
 * updates the existing labels and button in place.
 */
#include "appstoreconnect/ASCConnectView.h"

#include "appstoreconnect/ASCKeyForm.h"
#include "appstoreconnect/ASCSetup.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "appstoreconnect/OwnedAppsImporter.h"
#include "onboarding/OnboardingAccess.h"
#include "platform/Clock.h"
#include "service/APIClient.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/ConfirmSheet.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/ThemedPanel.h"
#include "ui/controls/ToggleSwitch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// Base of the text helpers below, which differ only in size, weight and colour role. The format is
// forced to plain text because some strings, such as the connection's name and error messages, are
// not written here, and markup characters in them must appear literally.
ThemedLabel *textLabel(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent, bool wrap = true)
{
    auto *label = new ThemedLabel(text, appFont(size, weight), role, 1.0, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}
ThemedLabel *title(const QString &text, QWidget *parent) { return textLabel(text, 13, 600, Theme::Role::textPrimary, parent); }
ThemedLabel *explanation(const QString &text, QWidget *parent, Theme::Role role = Theme::Role::textSecondary)
{
    return textLabel(text, 12, 400, role, parent);
}
ThemedLabel *note(const QString &text, QWidget *parent, Theme::Role role = Theme::Role::textSecondary)
{
    return textLabel(text, 11, 400, role, parent);
}

// The rule between the key blocks: the kit's hairline, which follows the appearance as it changes.
QWidget *divider(QWidget *parent)
{
    return new HairlineDivider(parent);
}

// A label and its value on one line, at most 460 wide, with a help text.
QWidget *row(const QString &label, const QString &value, QWidget *parent, std::optional<QString> help = std::nullopt)
{
    // Neither label wraps, so label and value stay on one line with the stretch between them.
    // Without a help text the tooltip repeats the value, and the accessible name joins both parts,
    // as in "Tracked apps: 12".
    auto *w = new QWidget(parent);
    w->setMaximumWidth(460);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(textLabel(label, 12, 400, Theme::Role::textSecondary, w, false));
    h->addStretch(1);
    auto *v = textLabel(value, 12, 400, Theme::Role::textPrimary, w, false);
    h->addWidget(v);
    w->setToolTip(help.value_or(value));
    w->setAccessibleName(label + QStringLiteral(": ") + value);
    return w;
}

QWidget *lockNote(const QString &text, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addWidget(new SymbolView(QStringLiteral("lock.fill"), 11, Theme::Role::textSecondary, 1.0, w));
    h->addWidget(note(text, w), 1);
    return w;
}

// An amber box: a title with a warning sign, then its text.
QWidget *warningBox(const QString &heading, const QString &text, QWidget *parent)
{
    // The tint is passed as a function instead of a finished colour, so the panel can ask for it
    // again rather than keep the one from construction.
    auto *box = new ThemedPanel(8, [] { return Theme::opacity(Theme::warningAmber(), 0.10); }, {}, parent);
    box->setObjectName(QStringLiteral("warningBox"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, Theme::Role::warningAmber, 1.0, box));
    head->addWidget(textLabel(heading, 12, 500, Theme::Role::warningAmber, box), 1);
    v->addLayout(head);
    v->addWidget(note(text, box));
    return box;
}

// Raises the first letter of each word and leaves the other letters as they are. Any character
// that is neither letter nor number starts a new word, so "active" becomes "Active" and
// "not_ready" becomes "Not_Ready". A leading digit uses up the word start: "2nd try" becomes "2nd
// Try".
QString capitalized(const QString &status)
{
    QString out = status;
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = !c.isLetterOrNumber();
    }
    return out;
}

QDateTime nowUtc() { return platform::now(); }

} // namespace

// The key store and the importer are shared objects that this view only refers to, so changes made
// to them elsewhere reach the card through the signals connected here. The first rebuild() has to
// come last, because it adds its content to m_cardLayout.
ASCConnectView::ASCConnectView(APIClient &api, std::optional<IntegrationsResponse> integrations, Reload reload, QWidget *parent)
    : QWidget(parent), m_api(api), m_integrations(std::move(integrations)), m_reload(std::move(reload)), m_adminKey(AdminKeyStore::shared()),
      m_importer(OwnedAppsImporter::shared()), m_now(nowUtc)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(18, nullptr, this);
    outer->addWidget(card);
    m_cardLayout = card->contentLayout();
    connect(&m_adminKey, &AdminKeyStore::credentialsChanged, this, &ASCConnectView::rebuild);
    connect(&m_importer, &OwnedAppsImporter::phaseChanged, this, &ASCConnectView::refreshImport);
    connect(&m_importer, &OwnedAppsImporter::lastSummaryChanged, this, &ASCConnectView::refreshImport);
    rebuild();
}

// Replaces the server's picture of the connection and redraws. The form fields are not touched, so
// text typed into an open form is still there afterwards.
void ASCConnectView::setIntegrations(std::optional<IntegrationsResponse> integrations)
{
    m_integrations = std::move(integrations);
    rebuild();
}

// Storefront handed to both the manual and the automatic import; "us" stands in while there are no
// integrations or they name no default country.
QString ASCConnectView::importCountry() const
{
    return m_integrations && m_integrations->defaultCountry ? *m_integrations->defaultCountry : QStringLiteral("us");
}

// Drops the whole content widget and builds a new one from the fields. Callers must put their
// state into the fields beforehand, since anything held only by a widget is lost. Pointers to
// individual widgets must not be kept across this call, apart from the import ones that it resets
// itself.
void ASCConnectView::rebuild()
{
    // A rebuild is often started by a click on a button inside the very content being replaced, so
    // the old widget is handed to kit::retire instead of being deleted on the spot.
    kit::retire(m_content);
    // Must be set before the block builders run, because they use m_content as the parent of what
    // they create.
    m_content = new QWidget(this);
    // The import widgets belonged to the old content. Clearing the pointers makes refreshImport()
    // return early when the import section is not built again, instead of writing to widgets that
    // are gone.
    m_importDivider = nullptr;
    m_importBlock = nullptr;
    m_syncButton = nullptr;
    m_importStatus = nullptr;
    m_importSummary = nullptr;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *guide = new AppButton(QStringLiteral("Guided setup"), QStringLiteral("wand.and.stars"), AppButtonVariant::outline, AppButtonSize::small, m_content);
    guide->setObjectName(QStringLiteral("guidedSetup"));
    guide->setLoading(m_openingGuide);
    guide->setEnabled(!m_openingGuide);
    connect(guide, &QAbstractButton::clicked, this, [this] { guidedSetup(); });
    column->addWidget(new SectionHeader(QStringLiteral("App Store Connect"), QStringLiteral("Real downloads, proceeds and analytics"), guide, m_content));
    column->addWidget(readOnlyBlock());
    column->addWidget(divider(m_content));
    column->addWidget(adminBlock());
    // Importing needs both keys: the read-only connection on the server and the Admin key on this
    // computer. autoImport() tests the same pair, so a change to one condition belongs in the
    // other too.
    if (isConnected() && m_adminKey.credentials()) {
        m_importDivider = divider(m_content);
        column->addWidget(m_importDivider);
        m_importBlock = importBlock();
        column->addWidget(m_importBlock);
    }
    m_cardLayout->addWidget(m_content);
    // Emitted last, when the new content is complete and in the layout, so a listener can look up
    // the new widgets by object name.
    emit rebuilt();
}

// Copies the importer's phase into the existing widgets without a rebuild, so frequent progress
// steps do not replace the card or disturb a form being filled in. The importer can signal at any
// time, including while the import section is absent.
void ASCConnectView::refreshImport()
{
    if (!m_importBlock)
        return;  // nothing of the import shows
    const OwnedAppsImporter::Phase &phase = m_importer.phase();
    m_syncButton->setLoading(phase.isBusy());
    m_syncButton->setEnabled(!phase.isBusy());
    const QString text = phaseText(int(phase.kind), phase.done, phase.total, phase.message);
    m_importStatus->setText(text);
    m_importStatus->setColorRole(phase.kind == OwnedAppsImporter::Phase::Kind::failed ? Theme::Role::negativeRed : Theme::Role::textSecondary);
    // phaseText() gives an empty string for phases with nothing to report, and the label is then
    // hidden rather than left as an empty line.
    m_importStatus->setVisible(!text.isEmpty());
    // The importer may still hold a summary from an earlier run, so having one is not enough: it
    // shows only in the done phase and disappears as soon as another phase begins. The summary's
    // own message wins over the text built by longText().
    const bool summary = phase.kind == OwnedAppsImporter::Phase::Kind::done && m_importer.lastSummary();
    if (summary) {
        const SyncSummary &s = *m_importer.lastSummary();
        m_importSummary->setText(s.message.value_or(s.longText()));
    }
    m_importSummary->setVisible(summary);
}

// Shows the connect form when there is no connection, and otherwise the connection's details. The
// early return also protects the lines after it, which dereference m_integrations and its
// connection without further checks.
QWidget *ASCConnectView::readOnlyBlock()
{
    if (!isConnected())
        return keyFormBlock(false);
    auto *block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("readOnlyBlock"));
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    const IntegrationsResponse::Connection &c = *m_integrations->connection;
    const auto &health = m_integrations->health;

    auto *header = new QHBoxLayout;
    header->addWidget(title(QStringLiteral("Read-only key"), block));
    // Health, when present, decides the tag and the connection's own status is ignored. The
    // warning test comes first, so a state marked as a warning is red whatever its name;
    // "vendor_pending" is then grey and the rest green.
    if (health) {
        const ConnectionHealthLabel label = connectionHealthLabel(health->state);
        const Theme::Role role = label.isWarning ? Theme::Role::negativeRed
                                 : health->state == QLatin1String("vendor_pending") ? Theme::Role::textSecondary
                                                                                     : Theme::Role::positiveGreen;
        header->addWidget(new Tag(label.label, role, block));
    } else {
        const QString text = c.status ? capitalized(*c.status) : QStringLiteral("Connected");
        // A missing status compares unequal to "active", so a connection without one reads
        // "Connected" in grey, not green.
        header->addWidget(new Tag(text, c.status == QStringLiteral("active") ? Theme::Role::positiveGreen : Theme::Role::textSecondary, block));
    }
    header->addStretch(1);
    auto *update = new AppButton(m_showUpdateForm ? QStringLiteral("Cancel") : QStringLiteral("Update key"), std::nullopt, AppButtonVariant::outline,
                                 AppButtonSize::small, block);
    // One control that opens and closes the form: the focus stays on it across the rebuild.
    update->setObjectName(QStringLiteral("updateKeyToggle"));
    connect(update, &QAbstractButton::clicked, this, &ASCConnectView::toggleUpdateForm);
    header->addWidget(update);
    auto *disconnectButton = new AppButton(QStringLiteral("Disconnect"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, block);
    disconnectButton->setLoading(m_disconnecting);
    disconnectButton->setEnabled(!m_disconnecting);
    connect(disconnectButton, &QAbstractButton::clicked, this, &ASCConnectView::confirmDisconnect);
    header->addWidget(disconnectButton);
    v->addLayout(header);

    // The error of the last failed disconnect. It stays across rebuilds until the next attempt
    // clears it.
    if (m_disconnectError)
        v->addWidget(note(*m_disconnectError, block, Theme::Role::negativeRed));
    if (c.name && !c.name->isEmpty())
        v->addWidget(row(QStringLiteral("Label"), *c.name, block));
    if (c.keyId)
        v->addWidget(row(QStringLiteral("Key ID"), *c.keyId, block));
    if (c.issuerId)
        v->addWidget(row(QStringLiteral("Issuer ID"), *c.issuerId, block));
    v->addWidget(row(QStringLiteral("Analytics"), c.analyticsEnabled.value_or(false) ? QStringLiteral("Enabled") : QStringLiteral("Off"), block));
    if (c.lastSyncedAt) {
        // The first text is the relative time on the row, the second its tooltip. The time is
        // taken once per rebuild, so the wording does not advance while the card stays as it is.
        const auto [value, help] = lastSyncedTexts(*c.lastSyncedAt, m_now());
        v->addWidget(row(QStringLiteral("Last synced"), value, block, help));
    }
    if (c.lastError && !c.lastError->isEmpty())
        v->addWidget(note(*c.lastError, block, Theme::Role::negativeRed));

    // Problems are reported from one source only. With health present, its message is used and
    // vendorError is not looked at, even when health needs no attention; vendorError counts only
    // when health is missing. Three vendor states get the amber box with the advice to re-submit,
    // a pending one is plain text, and other states needing attention are red.
    if (health) {
        if (health->needsAttention()) {
            const QString &state = health->state;
            if (state == QLatin1String("vendor_pending"))
                v->addWidget(explanation(*health->message, block));
            else if (state == QLatin1String("vendor_blocked") || state == QLatin1String("vendor_unreadable") || state == QLatin1String("vendor_mending"))
                v->addWidget(warningBox(QStringLiteral("Sales sync is paused"),
                                        *health->message + QStringLiteral(" Re-submit your key and vendor number with Update key to resume syncing."), block));
            else
                v->addWidget(explanation(*health->message, block, Theme::Role::negativeRed));
        }
    } else if (c.vendorError && !c.vendorError->isEmpty()) {
        v->addWidget(warningBox(QStringLiteral("Sales sync is paused: ") + *c.vendorError,
                                QStringLiteral("Find your vendor number in App Store Connect under Payments and Financial Reports (top left). It must belong to "
                                               "the same team as your API key. Re-submit it with Update key to resume syncing."),
                                block));
    }
    v->addWidget(row(QStringLiteral("Tracked apps"), QString::number(m_integrations->appCount), block));
    if (m_showUpdateForm) {
        v->addWidget(divider(block));
        v->addWidget(keyFormBlock(true));
    }
    return block;
}

// One form for both first connection and update: the flag changes titles, button text and object
// name, while fields and submission are the same. Each input is filled from its m_ro field and
// writes changes back to it, so a rebuild in the middle of typing or after a failed upload loses
// nothing.
QWidget *ASCConnectView::keyFormBlock(bool update)
{
    auto *block = new QWidget(m_content);
    block->setObjectName(update ? QStringLiteral("updateForm") : QStringLiteral("connectForm"));
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(title(update ? QStringLiteral("Update key") : QStringLiteral("Connect a key"), block));
    v->addWidget(explanation(QStringLiteral("In App Store Connect, Users and Access, Integrations, create an Individual API key with the Sales or Finance "
                                            "role (read-only), limited to your apps. Download the .p8 once and enter the Issuer ID, Key ID and your vendor "
                                            "number below. Your key is encrypted and only used to read your reports."),
                             block));
    auto *label = new AppTextField(QStringLiteral("Label (optional)"), block);
    label->setMaximumWidth(260);
    // Filled before the signal is connected, so putting the stored text in does not count as an
    // edit. The other inputs follow the same order.
    label->setText(m_roName);
    connect(label, &AppTextField::textChanged, this, [this](const QString &t) { m_roName = t; });
    v->addWidget(label);
    auto *form = new ASCKeyForm(block);
    form->setObjectName(QStringLiteral("readOnlyKeyForm"));
    form->setIssuer(m_roIssuer);
    form->setKeyId(m_roKeyId);
    // Only the file name goes back into the form. The key text itself stays in m_roPEM, so after a
    // rebuild the button can be enabled without picking the file again.
    form->setFileName(m_roFileName);
    v->addWidget(form);
    auto *vendor = new AppTextField(QStringLiteral("Vendor number"), block);
    vendor->setMaximumWidth(260);
    vendor->setText(m_roVendor);
    v->addWidget(vendor);
    v->addWidget(note(QStringLiteral("Found in App Store Connect, Payments and Financial Reports (top left corner). Required for downloads and proceeds."), block));
    if (m_roError)
        v->addWidget(note(*m_roError, block, Theme::Role::negativeRed));
    auto *submit = new AppButton(update ? QStringLiteral("Update key") : QStringLiteral("Connect App Store Connect"), std::nullopt, AppButtonVariant::primary,
                                 AppButtonSize::small, block);
    submit->setObjectName(QStringLiteral("readOnlySubmit"));
    submit->setLoading(m_roBusy);
    // The button needs issuer, key id and key text; label and vendor number may be empty and are
    // then sent as absent. The check reads the fields, not the widgets, so each handler has to
    // store the new text before calling it. It runs once here because the fields may already be
    // filled.
    const auto refresh = [this, submit] { submit->setEnabled(!m_roIssuer.isEmpty() && !m_roKeyId.isEmpty() && !m_roPEM.isEmpty()); };
    refresh();
    connect(form, &ASCKeyForm::issuerChanged, this, [this, refresh](const QString &t) { m_roIssuer = t; refresh(); });
    connect(form, &ASCKeyForm::keyIdChanged, this, [this, refresh](const QString &t) { m_roKeyId = t; refresh(); });
    connect(form, &ASCKeyForm::fileNameChanged, this, [this](const std::optional<QString> &f) { m_roFileName = f; });
    connect(form, &ASCKeyForm::picked, this, [this, refresh](const QString &t) { m_roPEM = t; refresh(); });
    connect(vendor, &AppTextField::textChanged, this, [this](const QString &t) { m_roVendor = t; });
    connect(submit, &QAbstractButton::clicked, this, [this] { submitReadOnly(); });
    auto *h = new QHBoxLayout;
    h->addWidget(submit);
    h->addStretch(1);
    v->addLayout(h);
    return block;
}

// Shows the stored Admin key, or the form to add one. The form keeps its inputs in the m_ad
// fields, apart from the read-only form's m_ro fields, so the two can be filled in side by side
// without mixing.
QWidget *ASCConnectView::adminBlock()
{
    auto *block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("adminBlock"));
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    const auto &credentials = m_adminKey.credentials();
    auto *header = new QHBoxLayout;
    header->addWidget(title(QStringLiteral("Admin key"), block));
    header->addWidget(credentials ? new Tag(QStringLiteral("On this computer"), Theme::Role::positiveGreen, block)
                                  : new Tag(QStringLiteral("Not set"), Theme::Role::textSecondary, block));
    header->addStretch(1);
    v->addLayout(header);
    if (credentials) {
        v->addWidget(row(QStringLiteral("Key ID"), credentials->keyId, block));
        v->addWidget(row(QStringLiteral("Issuer ID"), credentials->issuerId, block));
        v->addWidget(lockNote(QStringLiteral("Stored in your keyring on this computer - never sent to our servers."), block));
        auto *remove = new AppButton(QStringLiteral("Disconnect Admin key"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, block);
        // No rebuild follows here: the card is redrawn through the store's credentialsChanged
        // signal, connected in the constructor.
        connect(remove, &QAbstractButton::clicked, this, [this] { m_adminKey.remove(); });
        auto *h = new QHBoxLayout;
        h->addWidget(remove);
        h->addStretch(1);
        v->addLayout(h);
        return block;
    }
    v->addWidget(explanation(QStringLiteral("Add your Admin-role key to import apps and set up analytics from this computer. It's kept only in your keyring and used "
                                            "to talk to Apple directly."),
                             block));
    auto *form = new ASCKeyForm(block);
    form->setObjectName(QStringLiteral("adminKeyForm"));
    form->setIssuer(m_adIssuer);
    form->setKeyId(m_adKeyId);
    form->setFileName(m_adFileName);
    v->addWidget(form);
    if (m_adError)
        v->addWidget(note(*m_adError, block, Theme::Role::negativeRed));
    auto *connectButton = new AppButton(QStringLiteral("Connect Admin key"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, block);
    connectButton->setObjectName(QStringLiteral("adminSubmit"));
    connectButton->setLoading(m_adBusy);
    // Same rule as the read-only form: all three values must be present, and handlers store the
    // text first and then call this.
    const auto refresh = [this, connectButton] { connectButton->setEnabled(!m_adIssuer.isEmpty() && !m_adKeyId.isEmpty() && !m_adPEM.isEmpty()); };
    refresh();
    connect(form, &ASCKeyForm::issuerChanged, this, [this, refresh](const QString &t) { m_adIssuer = t; refresh(); });
    connect(form, &ASCKeyForm::keyIdChanged, this, [this, refresh](const QString &t) { m_adKeyId = t; refresh(); });
    connect(form, &ASCKeyForm::fileNameChanged, this, [this](const std::optional<QString> &f) { m_adFileName = f; });
    connect(form, &ASCKeyForm::picked, this, [this, refresh](const QString &t) { m_adPEM = t; refresh(); });
    connect(connectButton, &QAbstractButton::clicked, this, [this] { connectAdmin(); });
    auto *h = new QHBoxLayout;
    h->addWidget(connectButton);
    h->addStretch(1);
    v->addLayout(h);
    return block;
}

// Status line for an import phase, whose kind arrives as a plain int and is cast back to the enum.
// With done 3 and total 12, processing gives "Setting up 3/12…". Phases not listed give an empty
// string, which hides the status label.
QString ASCConnectView::phaseText(int kind, int done, int total, const QString &message)
{
    switch (OwnedAppsImporter::Phase::Kind(kind)) {
    case OwnedAppsImporter::Phase::Kind::processing:
        return QStringLiteral("Setting up %1/%2\u2026").arg(done).arg(total);
    case OwnedAppsImporter::Phase::Kind::listing:
        return QStringLiteral("Reading your account\u2026");
    case OwnedAppsImporter::Phase::Kind::posting:
        return QStringLiteral("Saving\u2026");
    case OwnedAppsImporter::Phase::Kind::failed:
        return message;
    default:
        return {};
    }
}

QWidget *ASCConnectView::importBlock()
{
    auto *block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("importBlock"));
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(explanation(QStringLiteral("Import every app in your App Store Connect account, seed each one's keywords, and set up analytics - one click, "
                                            "using your Admin key locally."),
                             block));
    auto *h = new QHBoxLayout;
    auto *sync = new AppButton(QStringLiteral("Sync owned apps"), QStringLiteral("arrow.triangle.2.circlepath"), AppButtonVariant::primary, AppButtonSize::small, block);
    sync->setObjectName(QStringLiteral("syncOwnedApps"));
    connect(sync, &QAbstractButton::clicked, this, [this] { syncOwned(); });
    h->addWidget(sync);
    m_syncButton = sync;
    m_importStatus = note(QString(), block);
    m_importStatus->setObjectName(QStringLiteral("importStatus"));
    h->addWidget(m_importStatus, 1);
    h->addStretch(0);
    v->addLayout(h);
    m_importSummary = note(QString(), block);
    m_importSummary->setObjectName(QStringLiteral("importSummary"));
    v->addWidget(m_importSummary);
    // The automatic import: a switch named by its label, which stands before it.
    const QString autoSyncText = QStringLiteral("Automatically import new apps when they appear");
    auto *autoSyncRow = new QHBoxLayout;
    autoSyncRow->setSpacing(12);
    autoSyncRow->addWidget(textLabel(autoSyncText, 12, 400, Theme::Role::textPrimary, block), 1);
    auto *autoSync = new ToggleSwitch(autoSyncText, block);
    autoSync->setObjectName(QStringLiteral("autoSync"));
    // The stored value is applied before the signal is connected, so showing the switch does not
    // write the setting. Turning it on only saves the choice; the import itself waits for
    // autoImport(), which reads the same key when the view is next shown.
    autoSync->setChecked(QSettings().value(QLatin1String(autoSyncKey), false).toBool());
    connect(autoSync, &QAbstractButton::toggled, this, [](bool on) { QSettings().setValue(QLatin1String(autoSyncKey), on); });
    autoSyncRow->addWidget(autoSync, 0, Qt::AlignVCenter);
    v->addLayout(autoSyncRow);
    // refreshImport() does nothing while m_importBlock is null, so the pointer is set here
    // already, before rebuild() assigns the returned block. Otherwise a rebuild during a running
    // import would show an idle button until the next signal.
    m_importBlock = block;
    refreshImport();
    return block;
}

// Opening copies issuer, key id and label from the current connection, replacing what those fields
// held. Closing drops only the error. Must be called only while a connection exists, since it is
// dereferenced directly; the button that calls it is built only in that case.
void ASCConnectView::toggleUpdateForm()
{
    if (m_showUpdateForm) {
        m_showUpdateForm = false;
        m_roError.reset();
    } else {
        const auto &c = m_integrations->connection;
        m_roIssuer = c->issuerId.value_or(QString());
        m_roKeyId = c->keyId.value_or(QString());
        m_roName = c->name.value_or(QString());
        m_roError.reset();
        m_showUpdateForm = true;
    }
    rebuild();
}

// Uploads the read-only key, then reloads the integrations. On failure the inputs stay for another
// try; on success the key text, vendor number and file name are cleared and the update form
// closes.
QCoro::Task<void> ASCConnectView::submitReadOnly()
{
    // The view can be destroyed while the coroutine waits. The QPointer then becomes null, and it
    // must be tested after every co_await before a member is touched.
    QPointer<ASCConnectView> self(this);
    m_roBusy = true;
    m_roError.reset();
    rebuild();
    // The values are collected before the wait into a local that lives in the coroutine's frame,
    // so edits made to the form during the upload do not change what is sent. Empty label and
    // vendor number become absent values.
    const ASCSetup::Body body{m_roName.isEmpty() ? std::nullopt : std::optional<QString>(m_roName), m_roIssuer, m_roKeyId, m_roPEM,
                              m_roVendor.isEmpty() ? std::nullopt : std::optional<QString>(m_roVendor)};
    // The error goes into a local first, because the catch block may run after the view is gone
    // and so must not write to m_roError.
    std::optional<QString> failure;
    try {
        QCoro::Task<IntegrationsResponse> upload = ASCSetup::uploadReadOnlyKey(m_api, body);
        co_await std::move(upload);
    } catch (const std::exception &e) {
        failure = ASCSetup::errorMessage(e);
    }
    if (!self)
        co_return;
    if (failure) {
        m_roError = failure;
        m_roBusy = false;
        rebuild();
        co_return;
    }
    m_roPEM.clear();
    m_roVendor.clear();
    m_roFileName.reset();
    m_showUpdateForm = false;
    // The busy flag stays up during the reload, so a rebuild triggered in between still shows the
    // button as loading.
    if (m_reload) {
        QCoro::Task<void> reloading = m_reload();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    m_roBusy = false;
    rebuild();
}

void ASCConnectView::confirmDisconnect()
{
    auto *box = new ConfirmSheet(QStringLiteral("Disconnect App Store Connect?"),
                                 QStringLiteral("Downloads, proceeds and analytics stop syncing and the synced sales data is removed from Quenmoor. Your Admin key "
                                                "stays in your keyring on this computer. You can connect a key again at any time."),
                                 {{QStringLiteral("Disconnect"), ConfirmSheet::Role::destructive}}, this);
    box->setObjectName(QStringLiteral("disconnectConfirmation"));
    // The sheet offers a single action, so the handler needs no check of which one was chosen.
    connect(box, &ConfirmSheet::actionChosen, this, [this] { disconnectReadOnly(); });
    box->open();
}

// Ends the read-only connection and leaves the Admin key alone. On failure the connection remains
// on the card with the error beneath its header.
QCoro::Task<void> ASCConnectView::disconnectReadOnly()
{
    QPointer<ASCConnectView> self(this);
    m_disconnecting = true;
    m_disconnectError.reset();
    rebuild();
    std::optional<QString> failure;
    try {
        // If m_disconnect is set, it takes the place of the DELETE request; its exceptions are
        // handled the same way.
        if (m_disconnect) {
            QCoro::Task<void> disconnecting = m_disconnect();
            co_await std::move(disconnecting);
        } else {
            QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("settings/integrations"), HTTPMethod::delete_);
            const QByteArray answer = co_await std::move(request);
            // An empty answer counts as success. A body is decoded only so that a decoding
            // exception becomes the failure text; the decoded value is dropped.
            if (!answer.isEmpty())
                APIClient::decode<EmptyResponse>(answer);
        }
    } catch (const std::exception &e) {
        failure = ASCSetup::errorMessage(e);
    }
    if (!self)
        co_return;
    if (failure) {
        m_disconnectError = failure;
        m_disconnecting = false;
        rebuild();
        co_return;
    }
    // Forgotten locally before the reload, so the final rebuild falls back to the connect form
    // even if there is no reload function or it brings nothing new. The import section goes with
    // it.
    m_integrations.reset();
    m_showUpdateForm = false;
    m_roError.reset();
    if (m_reload) {
        QCoro::Task<void> reloading = m_reload();
        co_await std::move(reloading);
        if (!self)
            co_return;
    }
    m_disconnecting = false;
    rebuild();
}

// Has the Admin key checked and connected through ASCSetup, which is given the shared store. On
// failure all inputs stay for correction; on success they are cleared, so the key text does not
// linger in the form's fields.
QCoro::Task<void> ASCConnectView::connectAdmin()
{
    QPointer<ASCConnectView> self(this);
    m_adBusy = true;
    m_adError.reset();
    rebuild();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> checking = ASCSetup::connectAdminKey(m_adIssuer, m_adKeyId, m_adPEM, &m_adminKey);
        co_await std::move(checking);
    } catch (const std::exception &e) {
        failure = ASCSetup::errorMessage(e);
    }
    if (!self)
        co_return;
    if (failure) {
        m_adError = failure;
    } else {
        m_adPEM.clear();
        m_adIssuer.clear();
        m_adKeyId.clear();
        m_adFileName.reset();
    }
    m_adBusy = false;
    rebuild();
}

// The button's import. The integrations are reloaded only if the run reports success, and the view
// is tested first in the condition because m_reload is a member.
QCoro::Task<void> ASCConnectView::syncOwned()
{
    QPointer<ASCConnectView> self(this);
    QCoro::Task<bool> importing = m_importer.run(importCountry());
    const bool ok = co_await std::move(importing);
    if (!self || !ok || !m_reload)
        co_return;
    QCoro::Task<void> reloading = m_reload();
    co_await std::move(reloading);
}

// Starts an import without a click, if the switch is on, both keys are there, no import is running
// and the last automatic attempt is long enough ago. Unlike syncOwned(), it reloads whatever the
// run returned.
QCoro::Task<void> ASCConnectView::autoImport()
{
    QPointer<ASCConnectView> self(this);
    QSettings settings;
    if (!settings.value(QLatin1String(autoSyncKey), false).toBool())
        co_return;
    if (!isConnected() || !m_adminKey.credentials())
        co_return;
    if (m_importer.phase().isBusy())
        co_return;
    const double now = double(m_now().toMSecsSinceEpoch()) / 1000.0;
    // More than 43200 seconds, or 12 hours, must have passed: a gap of exactly 43200 is still too
    // short, 43201 is enough. With nothing stored the last time counts as 0, so the first run
    // passes.
    if (!(now - settings.value(QLatin1String(lastAutoSyncKey), 0.0).toDouble() > 43200))
        co_return;
    // Saved before the import starts, so a failed attempt also counts and showing the view again
    // does not retry it within the 12 hours.
    settings.setValue(QLatin1String(lastAutoSyncKey), now);
    QCoro::Task<bool> importing = m_importer.run(importCountry());
    co_await std::move(importing);
    if (!self || !m_reload)
        co_return;
    QCoro::Task<void> reloading = m_reload();
    co_await std::move(reloading);
}

QCoro::Task<void> ASCConnectView::guidedSetup()
{
    QPointer<ASCConnectView> self(this);
    OnboardingAccess *onboarding = onboardingAccess();
    // Passes on what this view already knows before the probe starts.
    if (onboarding && m_integrations)
        onboarding->setIntegrations(m_integrations);
    m_openingGuide = true;
    rebuild();
    if (onboarding) {
        QCoro::Task<void> probing = onboarding->probeIntegrations();
        co_await std::move(probing);
        // The pointer was taken before the wait and may be stale, so it is compared with the
        // current object before being used. This comes before the check on the view, so the guide
        // is reopened even if the card was closed meanwhile.
        if (onboardingAccess() == onboarding) {
            onboarding->setCompleted(false);
            onboarding->setDismissed(false);
            onboarding->setForced(true);
        }
    }
    if (!self)
        co_return;
    m_openingGuide = false;
    rebuild();
}

void ASCConnectView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only shows made by the application itself start the automatic import.
    if (!event->spontaneous())
        autoImport();
}

// Returns the row's value and its tooltip: a relative time and a full date. Text that cannot be
// parsed, or that carries no time zone, comes back unchanged as both, because a time without a
// zone cannot be compared reliably with now.
std::pair<QString, QString> ASCConnectView::lastSyncedTexts(const QString &raw, const QDateTime &now)
{
    QDateTime when = QDateTime::fromString(raw, Qt::ISODate);
    if (!when.isValid())
        when = QDateTime::fromString(raw, Qt::ISODateWithMs);
    // Both forms need a time zone.
    if (!when.isValid() || when.timeSpec() == Qt::LocalTime)
        return {raw, raw};
    // Positive for a time in the past, negative for one in the future; the sign picks the wording
    // and the magnitude the unit.
    const qint64 seconds = when.secsTo(now);
    const qint64 magnitude = qAbs(seconds);
    struct Unit {
        qint64 seconds;
        const char *name;
    };
    // Largest unit first, since the loop stops at the first that fits. A month is 30 days and a
    // year 365, so 360 days read "12 months ago".
    static const Unit units[] = {{31536000, "year"}, {2592000, "month"}, {604800, "week"}, {86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
    QString relative;
    for (const Unit &u : units) {
        // The division drops the remainder: 90000 seconds give "1 day ago", 7200 give "2 hours
        // ago", and 120 seconds ahead give "in 2 minutes". The last unit is accepted for any
        // magnitude, so a difference of zero yields "0 seconds ago" instead of an empty text.
        if (magnitude >= u.seconds || u.seconds == 1) {
            const qint64 n = magnitude / u.seconds;
            const QString amount = QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(u.name)).arg(n == 1 ? QString() : QStringLiteral("s"));
            relative = seconds >= 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
            break;
        }
    }
    return {relative, dayAndTimeText(when)};
}

#include "moc_ASCConnectView.cpp"
