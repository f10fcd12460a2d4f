/*
 * Builds three wizard pages as widget trees and keeps two of them in step with their inputs. The
 * welcome page only forwards its two button presses to callbacks. The key page and the import page
 * create all their rows up front; later changes store a value and go through refresh(), which
 * works out again what is visible, enabled and written. The key page runs its upload as a
 * coroutine that can outlive the widget. The import page keeps no progress of its own: it starts
 * the importer it was given and reads the phase back on each change.
 */
#include "onboarding/WizardSteps.h"

#include "app/signin/SignInWidgets.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/OnboardingSteps.h"
#include "service/APIClient.h"
#include "ui/CaptionText.h"
#include "ui/Theme.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/SymbolView.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxFrame.h"
#include "ui/lux/LuxKeyForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A rounded panel: `fill` inside, a 1-point outline (a soft gradient when `gradientBorder`).
class Panel : public QWidget {
public:
    Panel(qreal radius, QColor fill, bool gradientBorder, QWidget *parent)
        : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_gradient(gradientBorder)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-point inset keeps the 1-point pen inside the widget. At a width of 100 the path
        // runs from 0.5 to 99.5 and the stroke covers 0 to 100; without the inset its outer half
        // would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        p.fillPath(path, m_fill);
        if (m_gradient) {
            // The gradient is laid over the widget's current height, so it is built again on each
            // paint. The white fades from alpha 35 at the top (255 * 0.14 cut to an integer) to
            // alpha 10 at the bottom.
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, QColor(255, 255, 255, int(255 * 0.14)));
            g.setColorAt(1, QColor(255, 255, 255, int(255 * 0.04)));
            p.setPen(QPen(QBrush(g), 1));
        } else {
            p.setPen(QPen(Theme::luxBorder(), 1));
        }
        p.drawPath(path);
    }

private:
    qreal m_radius;
    // Fixed at construction, unlike the plain outline, whose colour is read from the theme on each
    // paint.
    QColor m_fill;
    bool m_gradient;
};

// The 36 × 36 tile of a key card with its symbol.
class SymbolTile : public QWidget {
public:
    SymbolTile(const QString &symbol, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        // The colour goes in as a function, so the theme is asked when the symbol view calls it
        // and not once here.
        l->addWidget(new SymbolView(symbol, 15, [] { return Theme::luxText(); }, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // No outline is stroked here, so the path can use the full rect without the half-point
        // inset of Panel.
        path.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(path, QColor(255, 255, 255, int(255 * 0.06)));
    }
};

// A wrapping label of a step, as tall as its lines at the width it is given: the wizard's page
// sizes itself by height-for-width, which the policy of a plain wrapping label leaves out (its
// height would be that of its text at its own narrower preferred width, a blank band below).
QLabel *stepText(const QString &text, qreal size, const QColor &color, Qt::Alignment alignment, QWidget *parent)
{
    QLabel *label = signin::wrappingLabel(captionWithoutOrphan(text), size, color, alignment, parent);
    // sizePolicy() returns a copy, so the changed policy has to be set back on the label to take
    // effect.
    QSizePolicy policy = label->sizePolicy();
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// The card is a child of `parent`, but the caller still has to add it to a layout. Everything
// inside it belongs to the card.
QWidget *keyCard(const QString &symbol, const QString &title, const QString &text, QWidget *parent)
{
    auto *card = new Panel(14, Theme::luxSurface(), true, parent);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    // Top alignment keeps the tile beside the title when the text wraps to several lines.
    row->addWidget(new SymbolTile(symbol, card), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    col->addWidget(signin::plainLabel(title, 14, 600, Theme::luxText(), card));
    col->addWidget(stepText(text, 12.5, Theme::luxTextSecondary(), Qt::AlignLeft, card));
    // The stretch gives the text column all the width the tile leaves, and that width decides
    // where the text wraps.
    row->addLayout(col, 1);
    return card;
}

// A label with a symbol before it, wrapping, in one tint.
QWidget *symbolLabel(const QString &symbol, QLabel *&text, qreal size, int weight, const QColor &color, QWidget *parent)
{
    // Two results come back: the row as return value and its label through `text`. Callers show or
    // hide the row and write into the label, which starts empty.
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The lambda copies the colour. `color` is a reference parameter that may name a temporary of
    // the caller, so capturing it by reference could leave the symbol view with a dangling one.
    row->addWidget(new SymbolView(symbol, size, [color] { return color; }, box), 0, Qt::AlignTop);
    text = stepText(QString(), size, color, Qt::AlignLeft, box);
    // stepText() takes a size but no weight, so the font is set again with both.
    text->setFont(appFont(size, weight));
    row->addWidget(text, 1);
    return box;
}

// The returned layout has no parent yet; the caller hands it over with addLayout(). The stretch
// takes the spare width, so the widget stays at the leading edge instead of being spread across
// the row.
QHBoxLayout *leadingRow(QWidget *w)
{
    auto *h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(w);
    h->addStretch(1);
    return h;
}

} // namespace

// ---- IntroStep ------------------------------------------------------------------------------

IntroStep::IntroStep(std::function<void()> onStart, std::function<void()> onSkip, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 20, 0, 0);
    v->setSpacing(0);
    // Each block is wrapped on its own so that it can have its own delay. The delays rise by 0.06
    // from the brand mark down to the buttons, and the two buttons share 0.24 so that they come in
    // together.
    auto entrance = [this](QWidget *w, qreal delay) { return new LuxEntrance(w, delay, this); };

    v->addWidget(entrance(new LuxBrandMark(76, true), 0), 0, Qt::AlignHCenter);
    v->addSpacing(28);
    QLabel *title = signin::plainLabel(QStringLiteral("Welcome to Quenmoor"), 34, 600, Theme::luxText(), nullptr, -1.2);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(entrance(title, 0.06));
    v->addSpacing(10);
    QLabel *lead = stepText(QStringLiteral("Connect App Store Connect to import every app in your account with its keywords, "
                                                        "and see exactly which terms you already rank for."),
                                         15, Theme::luxTextSecondary(), Qt::AlignHCenter, nullptr);
    // At most 420 points wide, centred; it takes that width so it wraps there.
    QWidget *leadEntrance = entrance(lead, 0.12);
    // The limits go on the wrapper and not on the label, because the wrapper is the item the row
    // lays out.
    leadEntrance->setMaximumWidth(420);
    leadEntrance->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *leadRow = new QHBoxLayout;
    leadRow->addStretch(1);
    // The factors 1 : 100 : 1 give the lead nearly all the width until it reaches its maximum, and
    // the rest is split evenly. Leaving spacing aside, a row of 600 gives 420 to the lead and 90
    // to each side; a row of 300 gives it about 294.
    leadRow->addWidget(leadEntrance, 100);
    leadRow->addStretch(1);
    v->addLayout(leadRow);
    v->addSpacing(32);
    auto *cards = new QWidget;
    auto *cardsCol = new QVBoxLayout(cards);
    cardsCol->setContentsMargins(0, 0, 0, 0);
    cardsCol->setSpacing(10);
    cardsCol->addWidget(keyCard(QStringLiteral("externaldrive.badge.icloud"), QStringLiteral("Read-only key"),
                                QStringLiteral("Stored on our servers to sync your downloads, proceeds and analytics every few hours."), cards));
    cardsCol->addWidget(keyCard(QStringLiteral("lock.laptopcomputer"), QStringLiteral("Admin key"),
                                QStringLiteral("Kept only in your keyring on this computer. Never sent to our servers. Used to import your apps directly from Apple."),
                                cards));
    v->addWidget(entrance(cards, 0.18));
    v->addSpacing(32);
    m_begin = new LuxButton(QStringLiteral("Begin Setup"), LuxButtonVariant::primary, LuxButtonSize::large);
    v->addWidget(entrance(m_begin, 0.24), 0, Qt::AlignHCenter);
    v->addSpacing(10);
    m_skip = new LuxButton(QStringLiteral("Skip for now"), LuxButtonVariant::ghost, LuxButtonSize::small);
    v->addWidget(entrance(m_skip, 0.24), 0, Qt::AlignHCenter);
    v->addStretch(1);
    // The callback is copied into the connection, so the constructor's parameter may go. An empty
    // std::function throws when called, hence the test before the call.
    QObject::connect(m_begin, &QAbstractButton::clicked, this, [onStart] {
        if (onStart)
            onStart();
    });
    QObject::connect(m_skip, &QAbstractButton::clicked, this, [onSkip] {
        if (onSkip)
            onSkip();
    });
}

// ---- ReadOnlyKeyStep ------------------------------------------------------------------------

std::optional<QString> ReadOnlyKeyStep::keyProblem(const std::optional<Connection> &connection, const std::optional<Health> &health)
{
    // No connection, or a connection without a health report, counts as no problem, so a key that
    // has not been judged yet raises no warning.
    if (!connection || !health || !OnboardingStore::isKeyProblem(health->state))
        return std::nullopt;
    // The reported message is used as it is and the advice is appended, so its leading space
    // matters: "Key revoked." becomes "Key revoked. Connect a working key below to continue."
    return health->message.value_or(QStringLiteral("The key on file is no longer working."))
           + QStringLiteral(" Connect a working key below to continue.");
}

// Uses the same isKeyProblem() test as keyProblem(), and the two have to agree. The warning sits
// inside the form, so a broken key must hide the card for its warning to be seen. A working key
// being replaced shows the form without a warning.
bool ReadOnlyKeyStep::showsConnectedCard(const std::optional<Connection> &connection, const std::optional<Health> &health, bool replacing)
{
    return connection && !replacing && (!health || !OnboardingStore::isKeyProblem(health->state));
}

ASCSetup::Body ReadOnlyKeyStep::body(const QString &issuer, const QString &keyId, const QString &pem, const QString &vendor)
{
    ASCSetup::Body b;
    b.issuerId = issuer;
    b.keyId = keyId;
    b.privateKey = pem;
    // Only an empty text leaves the vendor number unset; a text of spaces is passed on like the
    // other values.
    if (!vendor.isEmpty())
        b.vendorNumber = vendor;
    return b;
}

// Builds both faces of the page, the connected card and the key form, and leaves the choice
// between them to the refresh() at the end. The API client is kept by reference, so it has to
// outlive the step.
ReadOnlyKeyStep::ReadOnlyKeyStep(APIClient &api, QString issuer, std::optional<Connection> connection, std::optional<Health> health,
                                 std::function<void(IntegrationsResponse)> onConnected, std::function<void()> onContinue, QWidget *parent)
    : QWidget(parent),
      m_api(api),
      m_key{std::move(issuer), {}, {}},
      m_connection(std::move(connection)),
      m_health(std::move(health)),
      m_onConnected(std::move(onConnected)),
      m_onContinue(std::move(onContinue))
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    v->addWidget(new StepHeader(QStringLiteral("Read-only key"),
                                QStringLiteral("Powers the sync of your downloads, proceeds and analytics."), content));

    // The connected card, with its two buttons below it.
    m_card = new QWidget(content);
    auto *cardCol = new QVBoxLayout(m_card);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(14);
    auto *panel = new Panel(12, QColor(255, 255, 255, int(255 * 0.03)), false, m_card);
    auto *panelCol = new QVBoxLayout(panel);
    panelCol->setContentsMargins(16, 16, 16, 16);
    panelCol->setSpacing(6);
    // Filled in by symbolLabel(). The text never changes afterwards, so no member keeps the label.
    QLabel *connectedText = nullptr;
    panelCol->addWidget(symbolLabel(QStringLiteral("checkmark.seal.fill"), connectedText, 13, 600, Theme::luxSuccess(), panel));
    connectedText->setText(QStringLiteral("Connected"));
    m_cardName = signin::plainLabel(QString(), 14, 600, Theme::luxText(), panel);
    panelCol->addWidget(m_cardName);
    m_cardKey = signin::plainLabel(QString(), 12, 400, Theme::luxTextTertiary(), panel);
    panelCol->addWidget(m_cardKey);
    cardCol->addWidget(panel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_continue = new LuxButton(QStringLiteral("Continue"), LuxButtonVariant::primary, LuxButtonSize::regular, m_card);
    m_replace = new LuxButton(QStringLiteral("Use a different key"), LuxButtonVariant::ghost, LuxButtonSize::small, m_card);
    buttons->addWidget(m_continue);
    buttons->addWidget(m_replace);
    buttons->addStretch(1);
    cardCol->addLayout(buttons);
    v->addWidget(m_card);

    // The key form, with the warning above it.
    m_formBox = new QWidget(content);
    auto *formCol = new QVBoxLayout(m_formBox);
    formCol->setContentsMargins(0, 0, 0, 0);
    formCol->setSpacing(20);
    // A child of the form box, so it disappears together with the form whatever its own visibility
    // is.
    m_warning = stepText(QString(), 12.5, Theme::luxError(), Qt::AlignLeft, m_formBox);
    formCol->addWidget(m_warning);
    m_guide = new GuideBox(QStringLiteral("How to get this key"),
                           {QStringLiteral("In App Store Connect, open Users and Access \u2192 Integrations \u2192 App Store Connect API."),
                            QStringLiteral("Click the + to generate a key, and give it Sales or Finance access - that's a read-only key."),
                            QStringLiteral("Copy the Issuer ID (near the top of the page) and the key's Key ID."),
                            QStringLiteral("Download the .p8 file. Apple lets you download it only once, so keep it safe.")},
                           m_formBox);
    formCol->addWidget(m_guide);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    m_form = new LuxKeyForm(m_formBox);
    // Filled in before followKeyForm() is set up, so the initial issuer is not announced through
    // issuerEdited as if the user had typed it.
    m_form->setIssuer(m_key.issuer);
    fields->addWidget(m_form);
    m_vendor = new LuxField(QStringLiteral("Vendor number (optional)"), false, m_formBox);
    m_vendor->setMaximumWidth(280);
    fields->addWidget(m_vendor);
    formCol->addLayout(fields);
    m_errorLabel = stepText(QString(), 12.5, Theme::luxError(), Qt::AlignLeft, m_formBox);
    formCol->addWidget(m_errorLabel);
    m_connect = new LuxButton(QStringLiteral("Connect read-only key"), LuxButtonVariant::primary, LuxButtonSize::regular, m_formBox);
    formCol->addLayout(leadingRow(m_connect));
    v->addWidget(m_formBox);
    v->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LuxEntrance(content, 0, this));

    // The form writes into m_key through the pointer. Only an issuer change is passed on to the
    // host, but each change refreshes, because the connect button depends on all three values.
    followKeyForm(m_form, this, &m_key, [this](bool issuerChanged) {
        if (issuerChanged)
            emit issuerEdited(m_key.issuer);
        refresh();
    });
    // No refresh here: the vendor number is optional and has no part in whether the button is
    // enabled.
    QObject::connect(m_vendor, &LuxField::textChanged, this, [this](const QString &t) { m_vendorText = t; });
    QObject::connect(m_continue, &QAbstractButton::clicked, this, [this] {
        if (m_onContinue)
            m_onContinue();
    });
    // The flag outranks a working connection in showsConnectedCard(), so the refresh swaps the
    // card for the form.
    QObject::connect(m_replace, &QAbstractButton::clicked, this, [this] {
        m_replacing = true;
        refresh();
    });
    // The returned task is dropped, and the coroutine runs on without it. The lambda itself is no
    // coroutine, so nothing after a suspension reads its captures.
    QObject::connect(m_connect, &QAbstractButton::clicked, this, [this] { connect(); });
    refresh();
}

void ReadOnlyKeyStep::setIssuer(const QString &issuer)
{
    // Ends the round trip of an edit: typing stores the issuer and emits issuerEdited, and a host
    // that answers with the same text stops here instead of rewriting the field under the cursor.
    if (issuer == m_key.issuer)
        return;
    // Stored before the form is touched, so a change notice from the form would find the value
    // already in place.
    m_key.issuer = issuer;
    m_form->setIssuer(issuer);
    refresh();
}

// Both values are replaced before the one refresh, so a new connection is never judged by the
// health of the old one. A pending error and the replacing flag are left as they are.
void ReadOnlyKeyStep::setConnection(std::optional<Connection> connection, std::optional<Health> health)
{
    m_connection = std::move(connection);
    m_health = std::move(health);
    refresh();
}

void ReadOnlyKeyStep::refresh()
{
    const bool card = showsConnectedCard(m_connection, m_health, m_replacing);
    m_card->setVisible(card);
    m_formBox->setVisible(!card);
    // Without a connection the card's labels keep their old texts, which is harmless because
    // showsConnectedCard() then hides the card.
    if (m_connection) {
        m_cardName->setText(m_connection->name.value_or(QStringLiteral("App Store Connect")));
        const QString keyId = m_connection->keyId.value_or(QString());
        m_cardKey->setText(QStringLiteral("Key ") + keyId);
        // A missing key ID hides the line, which would otherwise read just "Key ".
        m_cardKey->setVisible(!keyId.isEmpty());
    }
    const std::optional<QString> problem = keyProblem(m_connection, m_health);
    m_warning->setText(captionWithoutOrphan(problem.value_or(QString())));
    m_warning->setVisible(problem.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // Busy only sets the loading state here; a second upload is refused by connect() itself.
    m_connect->setLoading(m_busy);
    // Emptiness of the raw texts: spaces count as filled in.
    m_connect->setEnabled(!m_key.issuer.isEmpty() && !m_key.keyId.isEmpty() && !m_key.pem.isEmpty());
}

QCoro::Task<void> ReadOnlyKeyStep::connect()
{
    // Tested and set before the first suspension, so a second press while the upload is waiting
    // finds the flag already true.
    if (m_busy)
        co_return;
    // The widget can be destroyed while the upload is waiting. The coroutine goes on regardless,
    // so it needs a pointer that turns null with the widget.
    QPointer<ReadOnlyKeyStep> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    // Both outcomes are held in locals, because no member may be touched until the step is known
    // to be alive.
    std::optional<IntegrationsResponse> answer;
    std::optional<QString> failure;
    try {
        // body() copies the texts as they stand now, so typing during the upload does not change
        // what is sent.
        QCoro::Task<IntegrationsResponse> uploading = ASCSetup::uploadReadOnlyKey(m_api, body(m_key.issuer, m_key.keyId, m_key.pem, m_vendorText));
        answer = co_await std::move(uploading);
    } catch (...) {
        failure = ASCSetup::errorMessage(std::current_exception());
    }
    if (!self)
        co_return;
    // Called while m_busy is still true, so a connect() started from inside the callback returns
    // at once.
    if (answer && m_onConnected)
        m_onConnected(*answer);
    // Tested a second time because the callback may have removed this step, for instance by moving
    // the wizard on.
    if (!self)
        co_return;
    // On success `failure` is empty and clears the error. After a failure the typed values are
    // still there for another try.
    m_error = failure;
    m_busy = false;
    refresh();
}

// ---- OnboardingSyncStep -------------------------------------------------------------------------------

QString OnboardingSyncStep::syncTitle(const QString &country)
{
    // Only the title is put in upper case, "us" giving "Sync owned apps (US)"; the importer gets
    // the country as it was stored.
    return QStringLiteral("Sync owned apps (") + country.toUpper() + QLatin1Char(')');
}

qreal OnboardingSyncStep::progressFraction(int done, int total)
{
    // The casts avoid integer division: 3 of 12 gives 0.25 and not 0. With 0 of 0 the divisor
    // becomes 1 and the result is 0.
    return qreal(done) / qreal(qMax(total, 1));
}

// The importer is kept by reference and has to outlive the page. It may already be running when
// the page is built, so the constructor ends with a refresh() that picks up its current phase.
OnboardingSyncStep::OnboardingSyncStep(QString country, bool readOnlyConnected, bool adminConnected, std::function<void()> onFinish,
                   OwnedAppsImporter &importer, QWidget *parent)
    : QWidget(parent),
      m_country(std::move(country)),
      m_readOnly(readOnlyConnected),
      m_admin(adminConnected),
      m_onFinish(std::move(onFinish)),
      m_importer(importer)
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    v->addWidget(new StepHeader(QStringLiteral("Import your apps"),
                                QStringLiteral("Bring in every app in your account with its keywords, and set up analytics."), content));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(10);
    m_readOnlyRow = new LuxStatusRow(QStringLiteral("Read-only key"), m_readOnly, content);
    m_adminRow = new LuxStatusRow(QStringLiteral("Admin key"), m_admin, content);
    rows->addWidget(m_readOnlyRow);
    rows->addWidget(m_adminRow);
    v->addLayout(rows);
    m_note = stepText(QStringLiteral("Connect both keys to import your apps. You can also do this later in Settings."), 12.5,
                                   Theme::luxTextSecondary(), Qt::AlignLeft, content);
    v->addWidget(m_note);
    m_sync = new LuxButton(syncTitle(m_country), LuxButtonVariant::primary, LuxButtonSize::regular, content);
    m_sync->setSystemImage(QStringLiteral("arrow.triangle.2.circlepath"));
    v->addLayout(leadingRow(m_sync));

    // Progress: the bar while processing, a spinner line while listing or posting, the failure.
    m_processing = new QWidget(content);
    auto *proc = new QVBoxLayout(m_processing);
    proc->setContentsMargins(0, 0, 0, 0);
    proc->setSpacing(8);
    m_bar = new LuxProgressBar(0, m_processing);
    proc->addWidget(m_bar);
    m_progressText = signin::plainLabel(QString(), 12, 400, Theme::luxTextSecondary(), m_processing);
    // Digits of equal width keep the line from shifting sideways as the counts go up.
    m_progressText->setFont(tabularDigits(appFont(12)));
    proc->addWidget(m_progressText);
    v->addWidget(m_processing);
    m_working = new QWidget(content);
    auto *work = new QHBoxLayout(m_working);
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(8);
    work->addWidget(new BusyIndicator(14, [] { return Theme::luxTextSecondary(); }, m_working));
    m_workingText = signin::plainLabel(QString(), 12, 400, Theme::luxTextSecondary(), m_working);
    work->addWidget(m_workingText);
    work->addStretch(1);
    v->addWidget(m_working);
    m_failure = stepText(QString(), 12.5, Theme::luxError(), Qt::AlignLeft, content);
    v->addWidget(m_failure);
    // Two members for one line: m_summary is the row that is shown or hidden, m_summaryText the
    // label inside it, set through the reference parameter.
    m_summary = symbolLabel(QStringLiteral("checkmark.seal.fill"), m_summaryText, 12.5, 400, Theme::luxSuccess(), content);
    v->addWidget(m_summary);
    v->addWidget(signin::hairline(content));
    m_finish = new LuxButton(QStringLiteral("Finish later"), LuxButtonVariant::secondary, LuxButtonSize::regular, content);
    v->addLayout(leadingRow(m_finish));
    v->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LuxEntrance(content, 0, this));

    // All progress reaches the page through this signal. With `this` as receiver the connection
    // ends with the page.
    QObject::connect(&m_importer, &OwnedAppsImporter::phaseChanged, this, &OnboardingSyncStep::refresh);
    QObject::connect(m_sync, &QAbstractButton::clicked, this, [this] { startImport(); });
    QObject::connect(m_finish, &QAbstractButton::clicked, this, [this] {
        if (m_onFinish)
            m_onFinish();
    });
    refresh();
}

void OnboardingSyncStep::setKeys(bool readOnlyConnected, bool adminConnected)
{
    m_readOnly = readOnlyConnected;
    m_admin = adminConnected;
    refresh();
}

// The new country shows in the button's title at once and is used for an import at the next press.
void OnboardingSyncStep::setCountry(const QString &country)
{
    m_country = country;
    refresh();
}

QCoro::Task<void> OnboardingSyncStep::startImport()
{
    // The importer is shared and refuses a second run; its phase reports everything.
    QCoro::Task<bool> importing = m_importer.run(m_country);
    // The result is dropped and no member is used after the wait, so this coroutine needs no guard
    // for a destroyed page, unlike ReadOnlyKeyStep::connect().
    co_await std::move(importing);
}

// Safe to call at any time and in any order with the setters, as it works only from the two key
// flags, the country and the importer's phase.
void OnboardingSyncStep::refresh()
{
    using Kind = OwnedAppsImporter::Phase::Kind;
    const OwnedAppsImporter::Phase &phase = m_importer.phase();
    const bool running = phase.isBusy();
    const bool bothKeys = m_readOnly && m_admin;
    m_readOnlyRow->setOk(m_readOnly);
    m_adminRow->setOk(m_admin);
    m_note->setVisible(!bothKeys);
    m_sync->setTitle(syncTitle(m_country));
    m_sync->setLoading(running);
    // An import needs both keys and no run in progress; with one key missing the note above
    // explains the disabled button.
    m_sync->setEnabled(bothKeys && !running);

    // The rows below each answer to their own phase kinds, so at most one of the bar, the spinner
    // line, the failure and the summary shows at a time.
    m_processing->setVisible(phase.kind == Kind::processing);
    if (phase.kind == Kind::processing) {
        m_bar->setFraction(progressFraction(phase.done, phase.total));
        m_progressText->setText(QStringLiteral("Setting up %1 of %2\u2026").arg(phase.done).arg(phase.total));
    }
    m_working->setVisible(phase.kind == Kind::listing || phase.kind == Kind::posting);
    // Set for other phases too, which does no harm because the row is hidden then.
    m_workingText->setText(phase.kind == Kind::posting ? QStringLiteral("Saving\u2026") : QStringLiteral("Reading your account\u2026"));
    m_failure->setVisible(phase.kind == Kind::failed);
    m_failure->setText(phase.kind == Kind::failed ? phase.message : QString());

    const std::optional<SyncSummary> &summary = m_importer.lastSummary();
    // A summary alone is not enough: one the importer still holds must not show beside a running
    // or failed import.
    const bool showSummary = summary && phase.kind == Kind::done;
    m_summary->setVisible(showSummary);
    if (showSummary)
        m_summaryText->setText(summary->message.value_or(summary->shortText()));

    // Only the look and the title change; the button runs the same callback before and after the
    // import.
    const bool done = phase.kind == Kind::done;
    m_finish->setTitle(done ? QStringLiteral("Done") : QStringLiteral("Finish later"));
    m_finish->setVariant(done ? LuxButtonVariant::primary : LuxButtonVariant::secondary);
}

#include "moc_WizardSteps.cpp"
