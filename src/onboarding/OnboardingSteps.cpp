/*
 * Lays out the wizard's step headings and numbered guides, and runs the step that connects the
 * Admin key. Edits in the key form are copied into the step's own three values, and a refresh then
 * derives the button and error label from them. The issuer text also rewrites the guide's third
 * line and is passed on by signal. Pressing the button starts a coroutine that has the key
 * checked, then runs the callback or shows the error under the form.
 */
#include "onboarding/OnboardingSteps.h"

#include "appstoreconnect/ASCSetup.h"
#include "ui/CaptionText.h"
#include "ui/Theme.h"
#include "ui/controls/SymbolView.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxFrame.h"
#include "ui/lux/LuxKeyForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QLabel *kitLabel(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(captionWithoutOrphan(text), parent);
    // Plain text keeps any markup in the string from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appFont(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// The step number in a faint circle.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The conversion to int drops the fraction: 255 * 0.07 = 17.85 gives an alpha of 17.
        p.setBrush(QColor(255, 255, 255, int(255 * 0.07)));
        p.drawEllipse(rect());
        p.setPen(Theme::luxTextSecondary());
        p.setFont(appFont(11, 600));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

} // namespace

// The connections end when `context` is destroyed, so `values` has to live at least as long as
// `context`. Each handler stores the new text before it calls `edited`, which lets the callback
// read the current values.
void followKeyForm(LuxKeyForm *form, QObject *context, KeyFormValues *values, std::function<void(bool issuerChanged)> edited)
{
    QObject::connect(form, &LuxKeyForm::issuerChanged, context, [values, edited](const QString &t) {
        values->issuer = t;
        edited(true);
    });
    QObject::connect(form, &LuxKeyForm::keyIdChanged, context, [values, edited](const QString &t) {
        values->keyId = t;
        edited(false);
    });
    QObject::connect(form, &LuxKeyForm::picked, context, [values, edited](const QString &t) {
        values->pem = t;
        edited(false);
    });
}

StepHeader::StepHeader(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    m_title = kitLabel(title, 24, 600, Theme::luxText(), this);
    // The label's own font is copied, changed and set again, so size and weight stay as kitLabel
    // chose them.
    QFont f = m_title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    m_title->setFont(f);
    m_subtitle = kitLabel(subtitle, 13.5, 400, Theme::luxTextSecondary(), this);
    v->addWidget(m_title);
    v->addWidget(m_subtitle);
}

GuideBox::GuideBox(const QString &title, const QStringList &steps, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new SymbolView(QStringLiteral("list.number"), 13, [] { return Theme::luxText(); }, this));
    head->addWidget(kitLabel(title, 13, 600, Theme::luxText(), this), 1);
    v->addLayout(head);
    auto *list = new QVBoxLayout;
    list->setSpacing(10);
    m_steps = steps;
    for (int i = 0; i < steps.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StepNumber(i + 1, this), 0, Qt::AlignTop);
        QLabel *text = kitLabel(steps[i], 12.5, 400, Theme::luxTextSecondary(), this);
        m_stepLabels.append(text);
        row->addWidget(text, 1, Qt::AlignTop);
        list->addLayout(row);
    }
    v->addLayout(list);
    m_open = new LuxButton(QStringLiteral("Open App Store Connect"), LuxButtonVariant::secondary, LuxButtonSize::small, this);
    m_open->setSystemImage(QStringLiteral("arrow.up.right.square"));
    QObject::connect(m_open, &QAbstractButton::clicked, this, [] { ASCSetup::openAPIKeysPage(); });
    auto *h = new QHBoxLayout;
    h->addWidget(m_open);
    h->addStretch(1);
    v->addLayout(h);
}

QStringList GuideBox::steps() const
{
    return m_steps;
}

void GuideBox::setStep(int index, const QString &text)
{
    // An index without a label is ignored. Otherwise the text is stored as given, and only the
    // label gets the version with its last words joined, so both lists stay in step.
    if (index < 0 || index >= m_stepLabels.size())
        return;
    m_steps[index] = text;
    m_stepLabels[index]->setText(captionWithoutOrphan(text));
}

void GuideBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Insetting by half a pixel centres the 1-wide border on whole pixels; on the bare rectangle,
    // half of its width would fall outside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, QColor(255, 255, 255, int(255 * 0.03)));
    p.setPen(QPen(Theme::luxBorder(), 1));
    p.drawPath(path);
}

QString AdminKeyStep::issuerLine(const QString &issuer)
{
    return issuer.isEmpty() ? QStringLiteral("Enter the same Issuer ID you used for the read-only key.")
                            : QStringLiteral("The Issuer ID is the same as before, so it's already filled in below.");
}

AdminKeyStep::AdminKeyStep(QString issuer, std::function<void()> onConnected, QWidget *parent)
    : QWidget(parent), m_key{std::move(issuer), {}, {}}, m_onConnected(std::move(onConnected))
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    v->addWidget(new StepHeader(QStringLiteral("Admin key"),
                                QStringLiteral("Stays in your keyring on this computer. Imports your apps and their keywords directly from Apple."), content));
    m_guide = new GuideBox(QStringLiteral("How to get this key"),
                           {QStringLiteral("Back in Users and Access \u2192 Integrations \u2192 App Store Connect API, click the + again."),
                            QStringLiteral("Give this key the Admin role - it's needed to read every app in your account."), issuerLine(m_key.issuer),
                            QStringLiteral("Enter the new Key ID and choose its .p8 file (again, downloadable only once).")},
                           content);
    v->addWidget(m_guide);
    m_form = new LuxKeyForm(content);
    // Filled in before followKeyForm connects below, so the starting issuer does not count as an
    // edit and emits no issuerEdited.
    m_form->setIssuer(m_key.issuer);
    v->addWidget(m_form);
    auto *lock = new QWidget(content);
    auto *lockRow = new QHBoxLayout(lock);
    lockRow->setContentsMargins(0, 0, 0, 0);
    lockRow->setSpacing(4);
    lockRow->addWidget(new SymbolView(QStringLiteral("lock.fill"), 11.5, [] { return QColor(255, 255, 255, int(255 * 0.55)); }, lock));
    lockRow->addWidget(kitLabel(QStringLiteral("Kept only on this computer, never sent to our servers."), 11.5, 400, QColor(255, 255, 255, int(255 * 0.55)), lock), 1);
    v->addWidget(lock);
    // Starts empty and is hidden by the refresh() at the end of the constructor until there is an
    // error.
    m_errorLabel = kitLabel(QString(), 12.5, 400, QColor::fromRgbF(0.98f, 0.45f, 0.52f), content);
    v->addWidget(m_errorLabel);
    m_connect = new LuxButton(QStringLiteral("Connect Admin key"), LuxButtonVariant::primary, LuxButtonSize::regular, content);
    auto *h = new QHBoxLayout;
    h->addWidget(m_connect);
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new LuxEntrance(content, 0, this));

    followKeyForm(m_form, this, &m_key, [this](bool issuerChanged) {
        if (issuerChanged) {
            // Index 2 is the third guide line, the one built with issuerLine above. Clearing the
            // issuer field switches it to the request to enter the ID, and typing switches it
            // back.
            m_guide->setStep(2, issuerLine(m_key.issuer));
            emit issuerEdited(m_key.issuer);
        }
        refresh();
    });
    QObject::connect(m_connect, &QAbstractButton::clicked, this, [this] { connect(); });
    // Sets the starting state: key ID and file are still empty, so the button begins disabled even
    // when an issuer was passed in.
    refresh();
}

// Derives the button and the error label from m_busy, m_key and m_error. Call it after changing
// one of these, since nothing else updates the two widgets.
void AdminKeyStep::refresh()
{
    m_connect->setLoading(m_busy);
    m_connect->setEnabled(!m_key.issuer.isEmpty() && !m_key.keyId.isEmpty() && !m_key.pem.isEmpty());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

QCoro::Task<void> AdminKeyStep::connect()
{
    // The step can be deleted while the key is being checked. The QPointer then becomes null, and
    // no member may be touched after the wait until it has been tested.
    QPointer<AdminKeyStep> self(this);
    m_busy = true;
    // Removes the message of an earlier attempt, so it is not shown during the new one.
    m_error.reset();
    refresh();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> checking = ASCSetup::connectAdminKey(m_key.issuer, m_key.keyId, m_key.pem);
        co_await std::move(checking);
    } catch (const std::exception &e) {
        // Kept in a local for now: writing m_error here would touch the step before it is known to
        // be alive.
        failure = ASCSetup::errorMessage(e);
    }
    if (!self)
        co_return;
    // An empty callback is allowed. It runs while m_busy is still true.
    if (!failure && m_onConnected)
        m_onConnected();
    // Tested again because the callback may itself have deleted this step, for example by
    // replacing the wizard's page.
    if (!self)
        co_return;
    m_error = failure;
    m_busy = false;
    refresh();
}

#include "moc_OnboardingSteps.cpp"
