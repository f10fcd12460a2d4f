/*
 * Builds the dialogs for setting up two-factor authentication, confirming an action with the
 * password and showing recovery codes, along with the password field and QR image they use.
 * Requests go to the model through the try helpers, which turn an exception into text for an error
 * label. The prompt sends one request and passes the result to a callback; the enrolment sheet
 * feeds input and answers into an EnrollmentFlow, carries out the effects it returns and redraws
 * from its state. Sheets delete themselves on closing, so a completion must be bound to an object
 * that is still alive.
 */
#include "account/SecuritySheets.h"

#include "account/AccountWidgets.h"
#include "account/SecuritySectionViewModel.h"
#include "appstoreconnect/ASCSetup.h"
#include "platform/Desktop.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <qrencode.h>

namespace {

constexpr int kSheetPadding = 20;

using accountui::label;

// ---- the model's operations, with their failure as text ---------------------------------------

// An operation of the model with its failure as text: the value, or the message to show.
template <class T>
struct Attempt {
    // Set on success only, so callers test this and not whether the failure text is empty.
    std::optional<T> value;
    QString failure;
};

// Runs `operation` on the model (when it still exists) and catches its failure. The operation is
// a plain function returning the model's task; it is kept in this coroutine's frame.
template <class T, class Operation>
QCoro::Task<Attempt<T>> attempt(QPointer<SecuritySectionViewModel> model, Operation operation)
{
    Attempt<T> result;
    // Checked once, before the call. Afterwards only this coroutine's own frame is used, so the
    // result can still be delivered if the model goes away during the request.
    if (!model) {
        result.failure = QStringLiteral("The security settings were closed.");
        co_return result;
    }
    std::exception_ptr failure;
    try {
        // A Task<void> has no value to store, so T = bool marks such an operation and true records
        // that it finished.
        if constexpr (std::is_same_v<T, bool>) {
            QCoro::Task<void> running = operation(*model);
            co_await std::move(running);
            result.value = true;
        } else {
            QCoro::Task<T> running = operation(*model);
            result.value = co_await std::move(running);
        }
    } catch (...) {
        // Every exception type is caught, so the callers' completions receive failures as text and
        // need no handler of their own.
        failure = std::current_exception();
    }
    if (failure)
        result.failure = ASCSetup::errorMessage(failure);
    co_return result;
}

using StartAttempt = Attempt<SecuritySectionViewModel::EnrollmentStart>;
using CodesAttempt = Attempt<QStringList>;
using DoneAttempt = Attempt<bool>;

// Not a coroutine itself: it hands back the task of attempt(), whose frame holds the lambda. The
// password is captured by copy, since a reference would point to a parameter that ends when this
// function returns.
QCoro::Task<StartAttempt> tryStart(QPointer<SecuritySectionViewModel> model, QString password)
{
    return attempt<SecuritySectionViewModel::EnrollmentStart>(model, [password](SecuritySectionViewModel &m) { return m.startTwoFactor(password); });
}

QCoro::Task<CodesAttempt> tryConfirm(QPointer<SecuritySectionViewModel> model, QString code)
{
    return attempt<QStringList>(model, [code](SecuritySectionViewModel &m) { return m.confirmTwoFactor(code); });
}

QCoro::Task<CodesAttempt> tryCodes(QPointer<SecuritySectionViewModel> model, QString password, bool regenerate)
{
    return attempt<QStringList>(model, [password, regenerate](SecuritySectionViewModel &m) { return m.recoveryCodes(password, regenerate); });
}

// disableTwoFactor() returns no value, hence the bool form of attempt(). Both the "Disable" prompt
// and the withdrawal of an unfinished enrolment come through here.
QCoro::Task<DoneAttempt> tryDisable(QPointer<SecuritySectionViewModel> model, QString password)
{
    return attempt<bool>(model, [password](SecuritySectionViewModel &m) { return m.disableTwoFactor(password); });
}

// Shared by AccountSheet and RecoveryCodesSheet, which derive from QDialog separately.
void paintSheetBackground(QWidget *sheet)
{
    QPainter p(sheet);
    p.fillRect(sheet->rect(), Theme::cardBackground());
}

} // namespace

// MARK: SecureInput

SecureInput::SecureInput(const QString &placeholder, QWidget *parent) : KitTextFieldBase(placeholder, parent)
{
    m_edit->setEchoMode(QLineEdit::Password);
    // Asks input methods not to show the text, store it or offer predictions from it.
    m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Keeps the line edit's standard context menu from opening.
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    // QLineEdit emits this for changes made in code too, so a setText() that alters the text also
    // reaches the listeners.
    connect(m_edit, &QLineEdit::textChanged, this, &SecureInput::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &SecureInput::submitted);
}

QString SecureInput::text() const
{
    return m_edit->text();
}

void SecureInput::setText(const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end and drops the selection and undo history,
    // so an equal text is not set again.
    if (text != m_edit->text())
        m_edit->setText(text);
}

// Switches the border between the normal hairline and red. The text is left alone, and an
// unchanged state causes no repaint.
void SecureInput::setErrored(bool errored)
{
    if (m_errored == errored)
        return;
    m_errored = errored;
    update();
}

void SecureInput::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 6, Theme::opacity(Theme::subtleFill(), 0.35), m_errored ? Theme::negativeRed() : Theme::hairline());
}

// MARK: QR code

QImage qrImage(const QString &otpauthUrl)
{
    const QByteArray message = otpauthUrl.toUtf8();
    // The encoder takes a C string, so an embedded NUL would silently cut the address short. A
    // null image tells the caller that there is no code to show.
    if (message.isEmpty() || message.contains('\0'))
        return {};
    // Version 0 lets the library pick the smallest symbol that fits. The text is UTF-8, hence the
    // 8-bit mode, and the final 1 keeps upper and lower case distinct. The result is null if
    // encoding fails, for instance when the text is too long.
    QRcode *code = QRcode_encodeString(message.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    constexpr int scale = 8;
    const int modules = code->width;
    // One extra module on each side forms the white margin: a symbol 33 modules wide gives (33 +
    // 2) * 8 = 280 pixels per side.
    const int side = (modules + 2) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The data holds one byte per module, row by row, and its lowest bit is set for a dark one.
    // Adding 1 skips the margin, so module (0, 0) fills pixels 8 to 15 in both directions.
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                p.fillRect((x + 1) * scale, (y + 1) * scale, scale, scale, Qt::black);
    // Painting has to end before the image is returned, or the painter would still be active on
    // it.
    p.end();
    // The symbol was allocated by the library and must be released with its own function. The
    // earlier returns hold no symbol, so this is the only place that frees one.
    QRcode_free(code);
    return image;
}

namespace {
// The code drawn at 150 × 150 without smoothing, on white, in a rounded frame.
QPixmap qrPixmap(const QImage &image, qreal dpr)
{
    constexpr int side = 150;
    // The pixmap is sized in device pixels while painting stays in logical units: at a ratio of 2
    // it has 300 × 300 pixels, and the drawing below still covers 150 × 150.
    QPixmap pixmap(int(side * dpr), int(side * dpr));
    pixmap.setDevicePixelRatio(dpr);
    // The corners outside the rounded clip keep this transparency, so the sheet's own background
    // shows there.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 8, 8);
    p.setClipPath(clip);
    p.fillRect(QRectF(0, 0, side, side), Qt::white);
    // Enlarging without interpolation keeps the edges between dark and white modules sharp for a
    // scanner.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(0, 0, side, side), image);
    return pixmap;
}
} // namespace

// MARK: AccountSheet

AccountSheet::AccountSheet(const QString &title, int width, QWidget *parent) : QDialog(parent)
{
    // The sheet deletes itself on closing, so it must be created with new, and a pointer kept to
    // it has to notice the deletion, as a QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    // Only the width is fixed; the height follows the content when a subclass calls adjustSize().
    setFixedWidth(width);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(kSheetPadding, 14, 14, 14);
    auto *heading = label(title, 15, 600, Theme::Role::textPrimary, this);
    heading->setObjectName(QStringLiteral("title"));
    header->addWidget(heading, 1);
    m_close = new AppButton(QStringLiteral("Close"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    connect(m_close, &QAbstractButton::clicked, this, [this] { closePressed(); });
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    stack->addLayout(header);
    stack->addWidget(new HairlineDivider(this));
    // Left empty here; the subclass constructors add their widgets below the header and divider.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(kSheetPadding, 16, kSheetPadding, kSheetPadding);
    m_body->setSpacing(12);
    stack->addLayout(m_body);
    // The background is painted by hand with a colour read at paint time, so a theme change needs
    // a repaint to become visible.
    kit::followTheme(this, [this] { update(); });
}

void AccountSheet::paintEvent(QPaintEvent *)
{
    paintSheetBackground(this);
}

// Goes through QDialog's virtual reject(), as the Escape key does, so a subclass that overrides
// reject() handles both in one place.
void AccountSheet::closePressed()
{
    reject();
}

// MARK: RecoveryCodesView

namespace {
class CodesPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::subtleFill(), 0.5));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};
} // namespace

// Serves two places. As a sheet's whole content (embedded false) it brings its own padding, a
// larger heading and a width of 420; inside the enrolment sheet it adds no margins and takes the
// width of the page. The codes are kept in m_codes for copyAll().
RecoveryCodesView::RecoveryCodesView(QStringList codes, const QString &title, bool embedded, QWidget *parent)
    : QWidget(parent), m_codes(std::move(codes))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(embedded ? QMargins() : QMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding));
    column->setSpacing(12);
    column->addWidget(label(title, embedded ? 14 : 15, 600, Theme::Role::textPrimary, this, true));
    column->addWidget(label(QStringLiteral("Each code signs you in once if you lose your authenticator. Store them somewhere safe - they won't be shown again."),
                            12.5, 400, Theme::Role::textSecondary, this, true));
    auto *panel = new CodesPanel(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    QFont mono = monospacedFont(12, 500);
    for (int i = 0; i < m_codes.size(); ++i) {
        auto *code = new ThemedLabel(m_codes.at(i), mono, Theme::Role::textPrimary, 1.0, panel);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        code->setObjectName(QStringLiteral("recoveryCode"));
        // Fills two columns row by row: code 0 goes to (0, 0), code 1 to (0, 1), code 2 to (1, 0).
        // An odd count leaves the last cell empty.
        grid->addWidget(code, i / 2, i % 2, Qt::AlignLeft);
    }
    // Equal stretch factors share the spare width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(panel);
    auto *row = new QHBoxLayout;
    m_copy = new AppButton(QStringLiteral("Copy all"), QStringLiteral("doc.on.doc"), AppButtonVariant::outline, AppButtonSize::small, this);
    connect(m_copy, &QAbstractButton::clicked, this, &RecoveryCodesView::copyAll);
    row->addWidget(m_copy);
    row->addStretch(1);
    m_done = new AppButton(QStringLiteral("I saved these - done"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, this);
    connect(m_done, &QAbstractButton::clicked, this, &RecoveryCodesView::done);
    row->addWidget(m_done);
    column->addLayout(row);
    if (!embedded)
        setFixedWidth(420);
}

// Puts one code on each line with no line break after the last; an empty list gives an empty
// string.
QString RecoveryCodesView::joined(const QStringList &codes)
{
    return codes.join(QLatin1Char('\n'));
}

void RecoveryCodesView::copyAll()
{
    // Marked as a secret so that clipboard managers keep no copy of the codes.
    copyToPasteboard(joined(m_codes), true);
    m_copied = true;
    // The title is not set back, but the button keeps working and copies the codes again on
    // another click.
    m_copy->setTitle(QStringLiteral("Copied"));
}

// Built directly on QDialog and not on AccountSheet, so it has no header or "Close" button; the
// view's own heading and its done button take their place.
RecoveryCodesSheet::RecoveryCodesSheet(QStringList codes, const QString &title, QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the size the view asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_view = new RecoveryCodesView(std::move(codes), title, false, this);
    // Accepting closes the sheet, which also deletes it because of WA_DeleteOnClose.
    connect(m_view, &RecoveryCodesView::done, this, &QDialog::accept);
    layout->addWidget(m_view);
    kit::followTheme(this, [this] { update(); });
}

void RecoveryCodesSheet::paintEvent(QPaintEvent *)
{
    paintSheetBackground(this);
}

// MARK: PasswordPromptSheet

QString PasswordPromptSheet::titleFor(PasswordAction action)
{
    // Without a default branch the compiler can warn when a new action is not handled here. The
    // empty title below is reached only by a value outside the enumeration.
    switch (action) {
    case PasswordAction::disable:
        return QStringLiteral("Disable two-factor authentication");
    case PasswordAction::viewCodes:
        return QStringLiteral("View recovery codes");
    case PasswordAction::regenerateCodes:
        return QStringLiteral("Regenerate recovery codes");
    }
    return {};
}

// Without a needed password no field is created, so the other methods test m_password for null and
// the confirm button is usable at once.
PasswordPromptSheet::PasswordPromptSheet(PasswordAction action, SecuritySectionViewModel &model, bool needsPassword, Done onDone, QWidget *parent)
    : AccountSheet(titleFor(action), 400, parent), m_action(action), m_model(&model), m_needsPassword(needsPassword), m_onDone(std::move(onDone))
{
    if (needsPassword) {
        body()->addWidget(label(QStringLiteral("Confirm your account password to continue."), 13, 400, Theme::Role::textSecondary, this, true));
        m_password = new SecureInput(QStringLiteral("Account password"), this);
        connect(m_password, &SecureInput::textChanged, this, [this] { render(); });
        connect(m_password, &SecureInput::submitted, this, &PasswordPromptSheet::submit);
        body()->addWidget(m_password);
    }
    m_error = label(QString(), 12.5, 400, Theme::Role::negativeRed, this, true);
    m_error->setObjectName(QStringLiteral("error"));
    body()->addWidget(m_error);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // Any action other than disable and viewCodes takes the last title, so a new one needs its own
    // case here as well as in titleFor().
    const QString confirmTitle = action == PasswordAction::disable   ? QStringLiteral("Disable")
                                 : action == PasswordAction::viewCodes ? QStringLiteral("View codes")
                                                                       : QStringLiteral("Regenerate");
    m_confirm = new AppButton(confirmTitle, std::nullopt, action == PasswordAction::disable ? AppButtonVariant::destructive : AppButtonVariant::primary,
                              AppButtonSize::small, this);
    connect(m_confirm, &QAbstractButton::clicked, this, &PasswordPromptSheet::submit);
    row->addWidget(m_confirm);
    body()->addLayout(row);
    // Sets the starting state: the error label is hidden while it is empty, and the button is
    // disabled if a password is still to be typed.
    render();
}

// Derives the widgets' state from m_working, the error text and the password. With a needed
// password, "" disables the button and "a" enables it, while a running request disables it in
// either case.
void PasswordPromptSheet::render()
{
    m_error->setVisible(!m_error->text().isEmpty());
    m_confirm->setLoading(m_working);
    m_confirm->setEnabled(!m_working && !(m_needsPassword && m_password && m_password->text().isEmpty()));
}

void PasswordPromptSheet::submit()
{
    // Return in the password field arrives here without passing the button, so disabling the
    // button alone would not stop a second request.
    if (m_working)
        return;
    m_working = true;
    m_error->clear();
    render();
    // Read up front and handed on as a copy, because the field may be deleted with its sheet while
    // the request runs.
    const QString password = m_password ? m_password->text() : QString();
    QPointer<PasswordPromptSheet> sheet(this);
    // Copied out of the sheet, since the completion may run after the sheet and its members are
    // gone.
    Done onDone = m_onDone;
    SecuritySectionViewModel *model = m_model.data();
    if (!model)
        return;
    // The completion belongs to the model (the section), so that codes made while the sheet was
    // being closed are still shown.
    auto finish = [sheet, onDone](std::optional<QStringList> codes, bool ok, const QString &failure) {
        // On failure the sheet stays open with the message and can be submitted again; onDone is
        // not called. If the sheet was closed meanwhile, the failure is dropped.
        if (!ok) {
            if (sheet) {
                sheet->m_working = false;
                sheet->m_error->setText(failure);
                sheet->render();
                // The message may need more lines than the sheet had room for.
                sheet->adjustSize();
            }
            return;
        }
        // The prompt closes before the callback runs, so a window opened by the callback does not
        // compete with a prompt that is still window-modal.
        if (sheet)
            sheet->accept();
        if (onDone)
            onDone(codes);
    };
    // Disabling yields no codes, so the callback receives an empty optional; the other two actions
    // pass on the list they got.
    if (m_action == PasswordAction::disable) {
        QCoro::connect(tryDisable(model, password), model, [finish](const DoneAttempt &r) { finish(std::nullopt, r.value.has_value(), r.failure); });
    } else {
        QCoro::connect(tryCodes(model, password, m_action == PasswordAction::regenerateCodes), model,
                       [finish](const CodesAttempt &r) { finish(r.value, r.value.has_value(), r.failure); });
    }
}

// MARK: TwoFactorEnrollmentSheet

TwoFactorEnrollmentSheet::TwoFactorEnrollmentSheet(SecuritySectionViewModel &model, bool needsPassword, QWidget *parent)
    : AccountSheet(QStringLiteral("Set up two-factor authentication"), 460, parent), m_flow(needsPassword), m_model(&model)
{
    // Step "password", with a password to confirm.
    m_passwordPage = new QWidget(this);
    {
        auto *v = new QVBoxLayout(m_passwordPage);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        v->addWidget(label(QStringLiteral("Confirm your account password to begin."), 13, 400, Theme::Role::textSecondary, m_passwordPage, true));
        m_password = new SecureInput(QStringLiteral("Account password"), m_passwordPage);
        // The flow holds the password, not this field: each edit is stored there first, and
        // render() then enables "Continue" from the stored text.
        connect(m_password, &SecureInput::textChanged, this, [this](const QString &text) {
            m_flow.setPassword(text);
            render();
        });
        connect(m_password, &SecureInput::submitted, this, [this] { carryOut(m_flow.continuePressed()); });
        v->addWidget(m_password);
        m_passwordError = label(QString(), 12.5, 400, Theme::Role::negativeRed, m_passwordPage, true);
        v->addWidget(m_passwordError);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        m_continue = new AppButton(QStringLiteral("Continue"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_passwordPage);
        connect(m_continue, &QAbstractButton::clicked, this, [this] { carryOut(m_flow.continuePressed()); });
        row->addWidget(m_continue);
        v->addLayout(row);
    }
    // Step "password" of an account without one: it starts at once.
    m_autoPage = new QWidget(this);
    {
        auto *v = new QVBoxLayout(m_autoPage);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        m_busy = new BusyIndicator(18, Theme::Role::textSecondary, m_autoPage);
        v->addWidget(m_busy, 0, Qt::AlignLeft);
        m_autoError = label(QString(), 12.5, 400, Theme::Role::negativeRed, m_autoPage, true);
        v->addWidget(m_autoError);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        m_tryAgain = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_autoPage);
        connect(m_tryAgain, &QAbstractButton::clicked, this, [this] { carryOut(m_flow.tryAgainPressed()); });
        row->addWidget(m_tryAgain);
        v->addLayout(row);
    }
    // Step "scan".
    m_scanPage = new QWidget(this);
    {
        auto *v = new QVBoxLayout(m_scanPage);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        v->addWidget(label(QStringLiteral("Scan the QR code with your authenticator app (or enter the key manually), then type the 6-digit code it shows."),
                           13, 400, Theme::Role::textSecondary, m_scanPage, true));
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        m_qr = new QLabel(m_scanPage);
        // Matches the logical size of the pixmap made by qrPixmap(), so the code is shown without
        // cropping.
        m_qr->setFixedSize(150, 150);
        m_qr->setAccessibleName(QStringLiteral("QR code"));
        row->addWidget(m_qr, 0, Qt::AlignTop);
        auto *keyColumn = new QVBoxLayout;
        keyColumn->setSpacing(8);
        keyColumn->addWidget(label(QStringLiteral("Setup key"), 12, 500, Theme::Role::textSecondary, m_scanPage));
        QFont mono = monospacedFont(13, 600);
        m_key = new ThemedLabel(QString(), mono, Theme::Role::textPrimary, 1.0, m_scanPage);
        m_key->setWordWrap(true);
        m_key->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_key->setObjectName(QStringLiteral("setupKey"));
        keyColumn->addWidget(m_key);
        m_copyKey = new AppButton(QStringLiteral("Copy key"), QStringLiteral("doc.on.doc"), AppButtonVariant::outline, AppButtonSize::small, m_scanPage);
        connect(m_copyKey, &QAbstractButton::clicked, this, [this] {
            // Marked as a secret so that clipboard managers keep no copy of the key.
            if (m_flow.enrollment())
                copyToPasteboard(m_flow.enrollment()->secret, true);
        });
        keyColumn->addWidget(m_copyKey, 0, Qt::AlignLeft);
        m_code = new AppTextField(QStringLiteral("123456"), m_scanPage);
        m_code->setFixedWidth(120);
        m_code->lineEdit()->setAccessibleName(QStringLiteral("Authentication code"));
        // As with the password, the typed code is stored in the flow before render() decides
        // whether "Verify" is enabled.
        connect(m_code, &AppTextField::textChanged, this, [this](const QString &text) {
            m_flow.setCode(text);
            render();
        });
        connect(m_code, &AppTextField::submitted, this, [this] { carryOut(m_flow.verifyPressed()); });
        keyColumn->addWidget(m_code, 0, Qt::AlignLeft);
        m_scanError = label(QString(), 12.5, 400, Theme::Role::negativeRed, m_scanPage, true);
        keyColumn->addWidget(m_scanError);
        m_clockHint = label(QStringLiteral("Codes rotate every 30s - if it keeps failing, check your device clock."), 12, 400,
                            Theme::Role::textTertiary, m_scanPage, true);
        keyColumn->addWidget(m_clockHint);
        row->addLayout(keyColumn, 1);
        v->addLayout(row);
        auto *buttons = new QHBoxLayout;
        m_cancelSetup = new AppButton(QStringLiteral("Cancel setup"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_scanPage);
        // Takes the same route as closing the sheet, so the flow decides in both cases whether the
        // enrolment must be withdrawn.
        connect(m_cancelSetup, &QAbstractButton::clicked, this, [this] { carryOut(m_flow.closePressed()); });
        buttons->addWidget(m_cancelSetup);
        buttons->addStretch(1);
        m_verify = new AppButton(QStringLiteral("Verify"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, m_scanPage);
        connect(m_verify, &QAbstractButton::clicked, this, [this] { carryOut(m_flow.verifyPressed()); });
        buttons->addWidget(m_verify);
        v->addLayout(buttons);
    }
    m_recoveryPage = new QWidget(this);
    // Starts empty because the codes are not known yet; onConfirmed() adds their view.
    new QVBoxLayout(m_recoveryPage);
    m_recoveryPage->layout()->setContentsMargins(0, 0, 0, 0);
    // All four pages share one layout, and render() shows at most one of them at a time.
    for (QWidget *page : {m_passwordPage, m_autoPage, m_scanPage, m_recoveryPage})
        body()->addWidget(page);
    render();
}

QLineEdit *TwoFactorEnrollmentSheet::codeField() const
{
    return m_code->lineEdit();
}

void TwoFactorEnrollmentSheet::showEvent(QShowEvent *event)
{
    AccountSheet::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Passing it on would report the sheet as newly opened again.
    if (!event->spontaneous())
        carryOut(m_flow.appeared());
}

void TwoFactorEnrollmentSheet::closePressed()
{
    carryOut(m_flow.closePressed());
}

// Escape and the window's own close button end up here. The sheet does not close by itself: the
// flow returns the effects, and carryOut() closes it only if dismiss is among them.
void TwoFactorEnrollmentSheet::reject()
{
    carryOut(m_flow.closePressed());
}

// Performs what the flow asked for. The order matters: the withdrawal reads the password from
// m_flow, so it is sent before dismiss closes the sheet.
void TwoFactorEnrollmentSheet::carryOut(const EnrollmentFlow::Effects &effects)
{
    // An unconfirmed enrolment is withdrawn with the same request that turns two-factor off. It is
    // bound to the model and not to this sheet, which is about to be deleted.
    if (effects.withdraw && m_model) {
        // Withdraws the unconfirmed enrolment after the sheet is gone; its outcome is not shown.
        QCoro::connect(tryDisable(m_model, m_flow.password()), m_model.data(), [](const DoneAttempt &) {});
    }
    // Bound to this sheet, so if it is deleted before the answer arrives, onStarted() is not
    // called on a dead object.
    if (effects.start) {
        QCoro::connect(tryStart(m_model, m_flow.password()), this, [this](const StartAttempt &r) { onStarted(r.value, r.failure); });
    }
    if (effects.confirm) {
        QCoro::connect(tryConfirm(m_model, *effects.confirm), this, [this](const CodesAttempt &r) { onConfirmed(r.value, r.failure); });
    }
    // Calls QDialog::done() directly, because reject() is overridden to ask the flow again and
    // would lead back into this method.
    if (effects.dismiss) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    render();
}

void TwoFactorEnrollmentSheet::onStarted(std::optional<SecuritySectionViewModel::EnrollmentStart> enrollment, QString failure)
{
    if (enrollment) {
        m_flow.startSucceeded(*enrollment);
        const QImage image = qrImage(enrollment->otpauthUrl);
        // If the address could not be encoded, the image is hidden and the setup key remains as
        // the way to enrol.
        m_qr->setVisible(!image.isNull());
        if (!image.isNull())
            m_qr->setPixmap(qrPixmap(image, devicePixelRatioF()));
        // Shown as sent: selecting it copies the key a person types, and a screen reader reads
        // the key itself.
        m_key->setText(enrollment->secret);
    } else {
        // The message is stored in the flow, from which render() puts it on the page that is
        // showing.
        m_flow.startFailed(failure);
    }
    render();
}

void TwoFactorEnrollmentSheet::onConfirmed(std::optional<QStringList> codes, QString failure)
{
    if (codes) {
        m_flow.confirmSucceeded(*codes);
        // The view is built at the first success, when the codes are known, and its done signal is
        // connected just once.
        if (!m_codesView) {
            m_codesView = new RecoveryCodesView(*codes, QStringLiteral("Save your recovery codes"), true, m_recoveryPage);
            m_recoveryPage->layout()->addWidget(m_codesView);
            connect(m_codesView, &RecoveryCodesView::done, this, [this] { carryOut(m_flow.codesDone()); });
        }
    } else {
        m_flow.confirmFailed(failure);
    }
    render();
}

// Brings all widgets in line with the flow. It keeps no state of its own, so any change to the
// flow has to be followed by a call to it, as the handlers here do.
void TwoFactorEnrollmentSheet::render()
{
    using Step = EnrollmentFlow::Step;
    const Step step = m_flow.step();
    // There is one error text for all steps. It is written to each page's label, and the page that
    // is visible decides which one the user sees.
    const QString error = m_flow.errorText().value_or(QString());
    m_passwordPage->setVisible(step == Step::password && m_flow.needsPassword());
    m_autoPage->setVisible(step == Step::password && !m_flow.needsPassword());
    m_scanPage->setVisible(step == Step::scan);
    m_recoveryPage->setVisible(step == Step::recovery);

    m_passwordError->setText(error);
    m_passwordError->setVisible(!error.isEmpty());
    m_continue->setLoading(m_flow.isWorking());
    m_continue->setEnabled(!m_flow.password().isEmpty());

    // The indicator shows whenever there is no error, so it is already visible before the first
    // request starts; "Try again" takes over once there is an error text.
    m_busy->setVisible(!m_flow.errorText());
    m_autoError->setText(error);
    m_autoError->setVisible(!error.isEmpty());
    m_tryAgain->setVisible(!error.isEmpty());
    m_tryAgain->setLoading(m_flow.isWorking());

    m_scanError->setText(error);
    m_scanError->setVisible(step == Step::scan && !error.isEmpty());
    // The hint about the clock appears together with an error in the scan step, not beforehand.
    m_clockHint->setVisible(step == Step::scan && !error.isEmpty());
    m_verify->setLoading(m_flow.isWorking());
    // Counts characters only: "12345" leaves the button disabled, "123456" enables it, and a
    // longer text does too.
    m_verify->setEnabled(m_flow.code().size() >= 6);
    // The pages differ in height and the error labels come and go, so the sheet is fitted again
    // after each change.
    adjustSize();
    // Emitted on each render, even when the step is the same as before, so a listener has to
    // compare the step itself.
    emit stepChanged();
}

#include "moc_SecuritySheets.cpp"
