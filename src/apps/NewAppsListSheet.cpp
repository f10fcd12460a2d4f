/*
 * Builds the modal sheet's widgets in the constructor and runs a create as a coroutine. Both
 * constructors end in the same one, because a plain action is wrapped by closeAfter() into one
 * that never reports a refusal. Edits to the name or keywords re-evaluate the Create button, while
 * the picker and switch write their choice into members that create() reads. create() passes these
 * values to the action, waits, and then either closes the sheet or shows the refusal. The sheet
 * can be destroyed during that wait, so nothing after it may touch a member before the QPointer
 * check.
 */
#include "apps/NewAppsListSheet.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/HairlineDivider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The keywords editor's rounded, outlined background.
class EditorBackground : public QWidget {
public:
    explicit EditorBackground(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline
        // inside the widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke
        // covers 0 to 100.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        p.fillPath(path, Theme::opacity(Theme::subtleFill(), 0.35));
        p.setPen(QPen(Theme::hairline(), 1));
        p.drawPath(path);
    }
};

// Stacks a caption over a control. The layout reparents the control into the returned box, so the
// parent a caller gave the control is only temporary.
QWidget *field(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(5);
    auto *label = new ThemedLabel(caption, appFont(11, 500), Theme::Role::textSecondary, 1.0, box);
    label->setTextFormat(Qt::PlainText);
    l->addWidget(label);
    l->addWidget(control);
    return box;
}

} // namespace

NewAppsListSheet::NewAppsListSheet(QList<Storefront> storefronts, QString defaultCountry, CreateAction onCreate,
                                   Options options, QWidget *parent)
    : NewAppsListSheet(std::move(storefronts), std::move(defaultCountry),
                       [action = std::move(onCreate)](QString name, QString terms, QString country, StorePlatform platform) {
                           // The lambda keeps its own copy of the action and hands a fresh copy to
                           // closeAfter() on each create, so a running create doesn't depend on
                           // this closure staying alive.
                           return closeAfter(action, std::move(name), std::move(terms), std::move(country), platform);
                       },
                       std::move(options), parent)
{
}

NewAppsListSheet::NewAppsListSheet(QList<Storefront> storefronts, QString defaultCountry, RefusableCreateAction onCreate,
                                   Options options, QWidget *parent)
    : QDialog(parent), m_onCreate(std::move(onCreate)), m_options(std::move(options)), m_country(std::move(defaultCountry))
{
    // Closing deletes the sheet, so it must be created with new, and callers must not use their
    // pointer after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("New keyword list"));
    setModal(true);
    setFixedSize(480, 460);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 12, 16, 12);
    auto *title = new ThemedLabel(QStringLiteral("New keyword list"), appFont(15, 600), Theme::Role::textPrimary, 1.0, header);
    hl->addWidget(title);
    hl->addStretch(1);
    m_done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, header);
    m_done->setToolTip(QStringLiteral("Close without creating a list"));
    // Done doesn't cancel a create that is under way; that coroutine runs on and checks for itself
    // whether the sheet still exists.
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::reject);
    hl->addWidget(m_done);
    layout->addWidget(header);
    layout->addWidget(new HairlineDivider(this));

    auto *form = new QWidget(this);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(16, 16, 16, 16);
    fl->setSpacing(14);

    m_name = new AppTextField(QStringLiteral("List name"), form);
    m_name->setAccessibleName(QStringLiteral("Name"));
    fl->addWidget(field(QStringLiteral("Name"), m_name, form));

    auto *storefrontRow = new QWidget(form);
    auto *sl = new QHBoxLayout(storefrontRow);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(8);
    // The list is moved into the picker here, so the parameter must not be read below this line.
    // The picker starts on m_country, and its signal keeps that member current for create().
    m_picker = new CountryPicker(std::move(storefronts), m_country, storefrontRow);
    m_picker->setMaximumWidth(220);
    connect(m_picker, &CountryPicker::selectionChanged, this, [this](const QString &code) { m_country = code; });
    sl->addWidget(m_picker, 0, Qt::AlignLeft);
    m_switch = new PlatformSwitch(m_platform, 32, storefrontRow);
    connect(m_switch, &PlatformSwitch::selectionChanged, this, [this](StorePlatform p) {
        m_platform = p;
        m_switch->setSelection(p);
    });
    sl->addWidget(m_switch);
    sl->addStretch(1);
    fl->addWidget(field(QStringLiteral("Storefront"), storefrontRow, form));

    auto *editorBox = new EditorBackground(form);
    editorBox->setFixedHeight(120);
    auto *el = new QVBoxLayout(editorBox);
    // The margins leave the editor 108 of the box's 120 pixels in height, clear of the outline and
    // the rounded corners.
    el->setContentsMargins(6, 6, 6, 6);
    m_terms = new QPlainTextEdit(editorBox);
    m_terms->setFrameShape(QFrame::NoFrame);
    m_terms->setFont(appFont(14, 400));
    m_terms->setAccessibleName(m_options.keywordsCaption);
    // Tab goes on to the next control (a keyword list has no use for a tab character).
    m_terms->setTabChangesFocus(true);
    // The editor and its viewport each paint a background of their own; both must be off for the
    // fill of EditorBackground to show through.
    m_terms->viewport()->setAutoFillBackground(false);
    m_terms->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    el->addWidget(m_terms);
    kit::ringFocusOf(editorBox, m_terms, 6);
    fl->addWidget(field(m_options.keywordsCaption, editorBox, form));
    // A refused create's message, until the next try.
    m_error = new ThemedLabel(QString(), appFont(11, 400), Theme::Role::negativeRed, 1.0, form);
    // The message comes from the create action, so it is shown literally and never interpreted as
    // rich text.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    fl->addWidget(m_error);
    layout->addWidget(form);
    layout->addStretch(1);
    layout->addWidget(new HairlineDivider(this));

    auto *footer = new QWidget(this);
    auto *ftl = new QHBoxLayout(footer);
    ftl->setContentsMargins(16, 12, 16, 12);
    ftl->addStretch(1);
    m_create = new AppButton(QStringLiteral("Create"), std::nullopt, AppButtonVariant::primary, AppButtonSize::regular, footer);
    m_create->setToolTip(QStringLiteral("Create the keyword list"));
    // The returned task can be dropped: a QCoro coroutine starts at once and runs to its end
    // without its Task object.
    connect(m_create, &QAbstractButton::clicked, this, [this] { create(); });
    ftl->addWidget(m_create);
    layout->addWidget(footer);

    connect(m_name, &AppTextField::textChanged, this, &NewAppsListSheet::refreshCreateEnabled);
    connect(m_terms, &QPlainTextEdit::textChanged, this, &NewAppsListSheet::refreshCreateEnabled);
    // Both fields start empty, so this first call leaves Create disabled until something is typed.
    // It reads m_name, m_terms and m_create, which must all exist by now.
    refreshCreateEnabled();

    setAutoFillBackground(true);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &NewAppsListSheet::applyTheme);
}

// Runs once from the constructor and again on each theme change, since colours copied into a
// palette don't follow the theme by themselves.
void NewAppsListSheet::applyTheme()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::cardBackground());
    pal.setColor(QPalette::Base, Theme::cardBackground());
    pal.setColor(QPalette::Text, Theme::textPrimary());
    setPalette(pal);
    update();
}

QString NewAppsListSheet::name() const
{
    return m_name->text();
}

QString NewAppsListSheet::terms() const
{
    return m_terms->toPlainText();
}

void NewAppsListSheet::refreshCreateEnabled()
{
    // Nothing is trimmed: a name of spaces is a name.
    m_create->setEnabled(!name().isEmpty() || !terms().isEmpty());
}

void NewAppsListSheet::setStorefronts(const QList<Storefront> &storefronts)
{
    // An unchanged list is not passed on, so repeated updates with the same storefronts leave the
    // picker alone.
    if (m_picker->storefronts() != storefronts)
        m_picker->setStorefronts(storefronts);
}

// Static and with all parameters by value: they live in the coroutine frame, so the action and its
// arguments outlast a sheet that is destroyed during the wait.
QCoro::Task<std::optional<QString>> NewAppsListSheet::closeAfter(CreateAction action, QString name, QString terms, QString country,
                                                                 StorePlatform platform)
{
    // The owner shows what went wrong; the sheet closes either way.
    try {
        QCoro::Task<void> creating = action(name, terms, country, platform);
        co_await std::move(creating);
    } catch (...) {
    }
    // No value means "created" to create(), so even a swallowed exception ends in accept().
    co_return std::nullopt;
}

QCoro::Task<void> NewAppsListSheet::create()
{
    // Repeats the button's condition because create() is public and can be called without a click.
    if (name().isEmpty() && terms().isEmpty())
        co_return;
    QPointer<NewAppsListSheet> self(this);
    // Counts overlapping creates, which are possible as nothing here turns a second call away. It
    // is raised before the action is called, as the action may finish without suspending.
    ++m_running;
    m_saving = true;
    m_create->setLoading(m_options.busyWhileCreating);
    const QString sentName = name().isEmpty() ? QString::fromLatin1(untitledName) : name();
    // The fields are read now, so edits made while the action runs don't change this request.
    QCoro::Task<std::optional<QString>> creating = m_onCreate(sentName, terms(), m_country, m_platform);
    std::optional<QString> refusal;
    try {
        refusal = co_await std::move(creating);
    } catch (...) {
        // An exception becomes an empty refusal: the sheet stays open, but there is no message to
        // show.
        refusal = QString();
    }
    if (!self)
        co_return;
    // With two creates running, the first to finish brings the count from 2 to 1 and m_saving
    // stays true; only the last one clears it.
    m_saving = --m_running > 0;
    m_create->setLoading(m_saving && m_options.busyWhileCreating);
    // Emitted before accept(), so listeners hear of the result while the sheet is still open.
    emit createFinished(!refusal);
    if (!refusal) {
        accept();
        co_return;
    }
    m_error->setText(*refusal);
    m_error->setVisible(!refusal->isEmpty());
}

#include "moc_NewAppsListSheet.cpp"
