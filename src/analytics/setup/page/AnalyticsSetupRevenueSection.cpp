// The revenue section: one row per payment provider with its status badge and delivery lines,
// Connect, or New secret and Disconnect behind an inline confirmation; the webhook address and
// secret shown once with the provider's own instructions, and afterwards only the address
// (masked for Apple, whose address carries the secret).
#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/frame/AnalyticsClock.h"
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/page/AnalyticsSetupPageParts.h"
#include "analytics/setup/page/AnalyticsSetupSectionState.h"
#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SymbolView.h"
#include "ui/setup/SetupControls.h"
#include "ui/controls/KitPaint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// How the backend's revenue secrets begin: the masked Apple address shows it before the dots.
constexpr const char *kRevenueSecretPrefix = "whsec_";

// The masked Apple address: one line, cut in the middle, on a faint fill with a border.
class RevenueMaskedAddress : public QWidget {
public:
    // The text is shown exactly as passed in and nothing here hides any part of it, so the caller
    // must leave the secret out before it builds the string.
    explicit RevenueMaskedAddress(const QString &text, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(10, 0, 10, 0);
        QFont mono = monospacedFont(12);
        auto *label = new ThemedLabel(text, mono, Theme::Role::textSecondary);
        // Cutting in the middle keeps both ends readable in a narrow row: the start of the address
        // and the secret's prefix with its dots.
        label->setElided(Qt::ElideMiddle);
        label->setObjectName(QStringLiteral("revenueMaskedAddress"));
        line->addWidget(label);
        // The layout has no vertical margins, so this minimum is what gives the box its height
        // around a single line of text.
        setMinimumHeight(32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(Theme::Role::subtleFill);
        // The theme colour's own alpha is scaled, not replaced, so a fill that is already
        // translucent gets fainter in proportion: 0.5 becomes 0.175.
        fill.setAlphaF(fill.alphaF() * 0.35);
        p.setBrush(fill);
        p.setPen(QPen(Theme::color(Theme::Role::hairline), 1));
        // A pen of width 1 is centred on its path. Inset by half, the border of a 200 wide widget
        // runs from 0.5 to 199.5 and its stroke covers 0 to 200; without the inset its outer half
        // would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

// The box the issued address and secret are shown in, once: on the page background, radius 8.
class RevenueSecretFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Both colours are read at each paint, so a repaint is enough to follow the theme. The box
    // sets no margins of its own: whoever fills it must keep the children clear of the border and
    // the rounded corners.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Theme::color(Theme::Role::pageBackground));
        p.setPen(QPen(Theme::color(Theme::Role::hairline), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// Builds the whole section anew from two sources: the store, for the provider rows, running writes
// and the issued secret, and the section state, for the open question. The widgets keep none of
// this themselves. A button either starts a store action or changes the section state and has the
// section built again, so anything that must survive a rebuild belongs in one of those two places.
QWidget *AnalyticsSetupPage::revenueSection()
{
    // The payload is dereferenced unchecked, so this may run only once the store has one. The
    // reference serves the build alone; handlers that run later must not capture it or a row from
    // it.
    const AnalyticsSetup &setup = m_store->payload()->setup;
    AnalyticsSetupSectionState &state = sectionState();
    auto *section = new FeedbackSetupSection(
        AnalyticsSetupFormat::title(Part::revenue),
        QStringLiteral("Connect the payment provider and trials, renewals and refunds reach the funnel with no code in the app. "
                       "Optional: the app's own trial_start and purchase events work without it, in any currency."),
        false);
    // The count comes with the payload and is not worked out from the rows below. With 0 or 1
    // there is nothing to warn about; the notice starts at 2.
    if (setup.moneyProviders >= 2)
        section->content()->addWidget(new FeedbackSetupNotice(
            QStringLiteral("exclamationmark.triangle"), QStringLiteral("More than one provider is connected"),
            QStringLiteral("An install counts money from the first provider that reports a payment for it; the others' money for that "
                           "install is ignored, because RevenueCat and Apple would report the same purchase twice. Keep one, unless "
                           "they cover different purchases."),
            FeedbackSetupNotice::Tone::neutral));

    // True while a write runs for whichever provider, unlike the per-row flag in the loop. Connect
    // waits for this one, so connecting one provider disables Connect in the other rows too, while
    // New secret and Disconnect wait only for their own provider.
    const bool anyRevenueBusy = std::any_of(m_store->busy().begin(), m_store->busy().end(),
                                            [](const AnalyticsSetupStore::Busy &b) { return b.kind == AnalyticsSetupStore::Busy::Kind::revenue; });
    auto *box = new SetupListFrame;
    box->setObjectName(QStringLiteral("revenueProviders"));
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(1);
    for (const AnalyticsRevenueRow &row : setup.revenue) {
        // A copy, because the click handlers capture it and run long after the loop, when the
        // payload this row belongs to may have been replaced.
        const QString provider = row.provider;
        const QString name = AnalyticsSetupFormat::revenueProviderName(provider);
        const bool busy = m_store->isBusy(AnalyticsSetupStore::Busy::revenue(provider));
        // A provider code that is not plain never reaches a request path: its buttons stay off.
        const bool sendable = AnalyticsSetupStore::isSendableProvider(provider);
        auto *rowWidget = new QWidget;
        // The provider code makes the object names distinct per row, for example
        // "revenueConnect:apple". The focus successors and the confirmation find their buttons by
        // these names, so a changed prefix must be changed wherever it is spelled out.
        rowWidget->setObjectName(QStringLiteral("revenueRow:") + provider);
        auto *column = new QVBoxLayout(rowWidget);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);

        auto *header = new QHBoxLayout;
        header->setSpacing(8);
        auto *title = new ThemedLabel(name, appFont(13, 500), Theme::Role::textPrimary);
        header->addWidget(title);
        header->addWidget(new AnalyticsSetupStatusBadge(AnalyticsSetupFormat::revenueStatusText(row.status),
                                                        row.status == AnalyticsRevenueStatus::error),
                          0, Qt::AlignVCenter);
        header->addStretch(1);
        header->addSpacing(8);
        if (!row.connected) {
            auto *connectButton = setupButton(busy ? QStringLiteral("Connecting...") : QStringLiteral("Connect"));
            // Each provider's row has its buttons: a screen reader hears whose they are.
            connectButton->setAccessibleDescription(name);
            connectButton->setObjectName(QStringLiteral("revenueConnect:") + provider);
            // Connected, it gives way to the secret to copy, then to the connected provider's buttons.
            kit::setFocusSuccessor(connectButton, {QStringLiteral("revenueSecretSaved:") + provider, QStringLiteral("revenueNewSecret:") + provider});
            connectButton->setLoading(busy);
            connectButton->setEnabled(sendable && !anyRevenueBusy);
            // Connecting asks no question first, as there is no working secret to lose. The
            // dismissal comes before the request, so a secret still on display, even another
            // provider's, is gone from the page once this is pressed.
            connect(connectButton, &AppButton::clicked, this, [this, provider] {
                m_store->dismissRevenueSecret();
                startSetupAction(m_store->connectRevenue(provider));
            });
            header->addWidget(connectButton);
        } else {
            auto *newSecret = setupButton(QStringLiteral("New secret"), AppButtonVariant::ghost);
            newSecret->setAccessibleDescription(name);
            newSecret->setObjectName(QStringLiteral("revenueNewSecret:") + provider);
            FeedbackInlineConfirm::asks(newSecret);
            newSecret->setEnabled(sendable && !busy);
            // Nothing is sent yet: this records the question, and the rebuilt section draws it
            // under this row. The first field is the disconnect flag, so false means a new secret.
            connect(newSecret, &AppButton::clicked, this, [this, provider] {
                sectionState().revenuePending = AnalyticsSetupSectionState::RevenuePending{false, provider};
                rebuildSection(Part::revenue);
            });
            header->addWidget(newSecret);
            auto *disconnectButton = setupButton(QStringLiteral("Disconnect"), AppButtonVariant::ghost);
            disconnectButton->setAccessibleDescription(name);
            disconnectButton->setObjectName(QStringLiteral("revenueDisconnect:") + provider);
            FeedbackInlineConfirm::asks(disconnectButton);
            disconnectButton->setEnabled(sendable && !busy);
            // This uses the same single slot as New secret, so only one question can be open in
            // the section. Asking here replaces a question open in this row or in another.
            connect(disconnectButton, &AppButton::clicked, this, [this, provider] {
                sectionState().revenuePending = AnalyticsSetupSectionState::RevenuePending{true, provider};
                rebuildSection(Part::revenue);
            });
            header->addWidget(disconnectButton);
        }
        column->addLayout(header);

        if (row.connected) {
            auto *lines = new QVBoxLayout;
            lines->setSpacing(4);
            // The time decides which line appears, not the count. With a time and 12 events the
            // line ends in ", 12 received."; without a time it says nothing was received, whatever
            // the count is.
            if (row.lastReceivedAt) {
                auto *last = new AnalyticsAgoText(row.lastReceivedAt, QStringLiteral("never"), QStringLiteral("Last event "),
                                                  QStringLiteral(", ") + groupedInteger(row.eventsReceived) + QStringLiteral(" received."));
                last->setFont(appFont(12));
                kit::paintTextIn(last, Theme::Role::textSecondary);
                last->setWordWrap(true);
                lines->addWidget(last);
            } else {
                lines->addWidget(setupText(QStringLiteral("Nothing received yet."), 12));
            }
            // Both conditions are needed: an error text that comes with another status is not
            // shown, and an error status without a text adds no line.
            if (row.status == AnalyticsRevenueStatus::error && row.lastError)
                lines->addWidget(setupText(QStringLiteral("Last problem: ") + *row.lastError, 12, Theme::Role::textPrimary));
            column->addLayout(lines);
        }

        // The question is matched by provider alone, not by whether the row is connected, so it
        // stays in its row across rebuilds until it is cancelled or its write succeeds.
        if (state.revenuePending && state.revenuePending->provider == provider) {
            const bool disconnecting = state.revenuePending->disconnect;
            auto *confirm = disconnecting
                                ? new FeedbackInlineConfirm(QStringLiteral("Disconnect ") + name + QLatin1Char('?'),
                                                            QStringLiteral("Its webhooks are refused from now on. Revenue it already reported "
                                                                           "stays on your installs."),
                                                            QStringLiteral("Disconnect"), true)
                                : new FeedbackInlineConfirm(QStringLiteral("New secret for ") + name + QLatin1Char('?'),
                                                            QStringLiteral("The current secret stops working at once: paste the new one into the "
                                                                           "provider right after, or its webhooks are refused until you do."),
                                                            QStringLiteral("Issue new secret"), false);
            confirm->setObjectName(QStringLiteral("revenueConfirm"));
            // A new secret shows the secret to copy; disconnected, the provider offers Connect again.
            if (disconnecting)
                confirm->askedBy(QStringLiteral("revenueDisconnect:") + provider, {QStringLiteral("revenueConnect:") + provider});
            else
                confirm->askedBy(QStringLiteral("revenueNewSecret:") + provider, {QStringLiteral("revenueSecretSaved:") + provider});
            // A rebuild during the write creates this widget afresh, so its busy look has to come
            // from the store each time.
            confirm->setBusy(busy);
            connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
                sectionState().revenuePending.reset();
                rebuildSection(Part::revenue);
            });
            // The write can outlast the page. The coroutine therefore holds a guarded pointer,
            // which turns null when the page is destroyed, and tests it after the wait.
            QPointer<AnalyticsSetupPage> page(this);
            connect(confirm, &FeedbackInlineConfirm::confirmed, this, [page, provider, disconnecting] {
                // The lambda captures nothing and takes its values as parameters on purpose. A
                // coroutine copies its parameters into its own frame, while captures live in the
                // lambda object, which is gone once the first suspension returns here.
                [](QPointer<AnalyticsSetupPage> self, QString code, bool off) -> QCoro::Task<void> {
                    if (!off)
                        self->m_store->dismissRevenueSecret();
                    // A new secret is issued by the same call as a first connection; there is no
                    // separate action for it. Both calls give a bool, so one wait serves both
                    // cases.
                    QCoro::Task<bool> writing = off ? self->m_store->disconnectRevenue(code) : self->m_store->connectRevenue(code);
                    const bool done = co_await std::move(writing);
                    // A failed write leaves the question open, with the section's notice.
                    if (self && done) {
                        // The question must be cleared before the rebuild, which reads it; in the
                        // other order it would be drawn again.
                        self->sectionState().revenuePending.reset();
                        self->rebuildSection(Part::revenue);
                    }
                }(page, provider, disconnecting);
            });
            column->addWidget(confirm);
        }

        // The store holds one issued secret at a time, tagged with its provider, so the box
        // appears in that row only. It is tested before the connected flag and takes the place of
        // the address details below while it is shown.
        const auto &secret = m_store->revenueSecret();
        if (secret && secret->provider == provider) {
            auto *secretBox = new RevenueSecretFrame;
            secretBox->setObjectName(QStringLiteral("revenueSecretBox"));
            secretBox->setAccessibleName(QStringLiteral("Paste these into ") + name);
            auto *stack = new QVBoxLayout(secretBox);
            stack->setContentsMargins(14, 14, 14, 14);
            stack->setSpacing(9);
            stack->addWidget(new SymbolLabel(QStringLiteral("key"), 12, QStringLiteral("Paste these into ") + name, appFont(13, 600),
                                             Theme::Role::textPrimary, 6));
            stack->addWidget(setupText(QStringLiteral("Copy them now: the secret is not shown again."), 12));
            const bool apple = provider == QLatin1String("apple");
            stack->addWidget(setupText(QStringLiteral("Webhook URL"), 12, Theme::Role::textPrimary, 500));
            auto *url = new FeedbackCopyField(secret->url, QStringLiteral("Webhook URL"));
            // Apple's address holds the secret, so it is copied as one.
            connect(url, &FeedbackCopyField::copyRequested, this, [this, apple](const QString &v) {
                if (apple)
                    m_store->copySecret(v);
                else
                    m_store->copy(v);
            });
            stack->addWidget(url);
            // Providers other than Apple need two values pasted, the address and this header
            // value. Apple's address already contains the secret, so a second field would only
            // repeat it.
            if (!apple) {
                stack->addWidget(setupText(QStringLiteral("Authorization header value"), 12, Theme::Role::textPrimary, 500));
                auto *value = new FeedbackCopyField(secret->secret, QStringLiteral("Authorization header value"));
                value->setObjectName(QStringLiteral("revenueSecretValue"));
                connect(value, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copySecret(v); });
                stack->addWidget(value);
            }
            const QString instructions = AnalyticsSetupFormat::revenueInstructions(provider);
            if (!instructions.isEmpty()) {
                // The label receives a function instead of finished HTML because the colours are
                // written into the HTML and have to be read when it is made. The text is captured
                // by value, since the label outlives this scope.
                auto *help = new SetupRichLabel([instructions] {
                    return setupInlineMarkdownHtml(instructions, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
                }, appFont(12));
                help->setObjectName(QStringLiteral("revenueInstructions"));
                stack->addWidget(help);
            }
            auto *saved = new SetupLinkButton(QStringLiteral("I saved it"), appFont(12), [] { return Theme::color(Theme::Role::textPrimary); });
            saved->setObjectName(QStringLiteral("revenueSecretSaved:") + provider);
            kit::setFocusSuccessor(saved, {QStringLiteral("revenueNewSecret:") + provider});
            // Dismissing drops the store's copy. On the next build a connected row falls through
            // to the address details, and the only way to see a secret again is to issue a new
            // one.
            connect(saved, &SetupLinkButton::clicked, this, [this] { m_store->dismissRevenueSecret(); });
            stack->addWidget(saved, 0, Qt::AlignLeft);
            column->addWidget(secretBox);
        } else if (row.connected) {
            // Reached only for a connected provider whose secret is not on display. An unconnected
            // row without a secret ends after its header and any open question.
            auto *details = new QVBoxLayout;
            details->setSpacing(6);
            if (provider == QLatin1String("apple")) {
                // The line is put together from the row's address, a slash, the fixed prefix and
                // dots: an address U gives "U/whsec_...". It has no copy button, because the
                // shortened text would not work as a webhook address.
                details->addWidget(new RevenueMaskedAddress(row.url + QLatin1Char('/') + QLatin1String(kRevenueSecretPrefix) + QStringLiteral("...")));
            } else {
                auto *url = new FeedbackCopyField(row.url, name + QStringLiteral(" webhook URL"));
                // A plain copy is enough here, as this provider's secret travels in the header and
                // not in the address.
                connect(url, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
                details->addWidget(url);
            }
            details->addWidget(setupText(QStringLiteral("The secret was shown once, when it was issued. Lost it? Issue a new one."), 12));
            column->addLayout(details);
        }
        rows->addWidget(rowWidget);
    }
    section->content()->addWidget(box);
    // The notice belongs to the section, not to a row, so it stands below the list; null means
    // there is nothing to report. The kind is passed as an int because the page's header only
    // forward-declares the store and cannot name its nested enum.
    if (QWidget *n = noticeFor(int(SetupSectionKind::revenue)))
        section->content()->addWidget(n);
    return section;
}
