#include "keywords/lists/NewListSheet.h"

#include "keywords/research/ResearchWidgets.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// The keywords editor: a faint fill and a hairline in a radius-6 frame around a borderless editor.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QPlainTextEdit *editor, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(editor);
        editor->setFrameShape(QFrame::NoFrame);
        editor->viewport()->setAutoFillBackground(false);
        editor->setAutoFillBackground(false);
        setFixedHeight(120);
        auto recolor = [this, editor] {
            QPalette pal = editor->palette();
            pal.setColor(QPalette::Base, Qt::transparent);
            pal.setColor(QPalette::Text, Theme::textPrimary());
            editor->setPalette(pal);
            update();
        };
        recolor();
        connect(&Theme::shared(), &Theme::changed, this, recolor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Theme::opacity(Theme::subtleFill(), 0.35));
        p.setPen(QPen(Theme::hairline(), 1));
        p.drawRoundedRect(r, 6, 6);
    }
};

QWidget *captioned(const QString &caption, QWidget *control, QLayout *controlLayout = nullptr)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *label = new ThemedLabel(caption, appFont(11, 500), Theme::Role::textSecondary, 1.0, box);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    if (control)
        layout->addWidget(control);
    if (controlLayout)
        layout->addLayout(controlLayout);
    return box;
}
} // namespace

NewListSheet::NewListSheet(KeywordListsViewModel &model, QWidget *parent) : NewListSheet(model, Options{}, parent) {}

NewListSheet::NewListSheet(KeywordListsViewModel &model, Options options, QWidget *parent)
    : QDialog(parent), m_model(&model), m_options(std::move(options))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(m_options.title);
    setFixedSize(480, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 12, 16, 12);
    auto *title = new ThemedLabel(m_options.title, appFont(15, 600), Theme::Role::textPrimary, 1.0, header);
    title->setTextFormat(Qt::PlainText);
    hl->addWidget(title, 1);
    m_done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, header);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::reject);
    hl->addWidget(m_done);
    layout->addWidget(header);
    layout->addWidget(new Divider(this));

    auto *form = new QWidget(this);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(16, 14, 16, 14);
    fl->setSpacing(14);
    m_name = new AppTextField(QStringLiteral("List name"), form);
    m_name->setAccessibleName(QStringLiteral("Name"));
    fl->addWidget(captioned(QStringLiteral("Name"), m_name));

    auto *storeRow = new QHBoxLayout;
    storeRow->setSpacing(8);
    m_country = new CountryPicker(model.storefronts(), m_options.country, form);
    m_country->setMaximumWidth(220);
    storeRow->addWidget(m_country, 0, Qt::AlignLeft);
    m_platform = new PlatformSwitch(m_options.platform, 32, form);
    storeRow->addWidget(m_platform);
    storeRow->addStretch(1);
    connect(m_platform, &PlatformSwitch::selectionChanged, m_platform, &PlatformSwitch::setSelection);
    connect(m_country, &CountryPicker::selectionChanged, m_country, &CountryPicker::setSelection);
    fl->addWidget(captioned(QStringLiteral("Storefront"), nullptr, storeRow));

    m_terms = new QPlainTextEdit(form);
    m_terms->setFont(appFont(14, 400));
    m_terms->setAccessibleName(m_options.keywordsCaption);
    m_terms->setPlainText(m_options.terms);
    fl->addWidget(captioned(m_options.keywordsCaption, new EditorFrame(m_terms, form)));

    m_error = new ThemedLabel(QString(), appFont(11, 400), Theme::Role::negativeRed, 1.0, form);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    fl->addWidget(m_error);
    fl->addStretch(1);
    layout->addWidget(form, 1);
    layout->addWidget(new Divider(this));

    auto *footer = new QWidget(this);
    auto *ftl = new QHBoxLayout(footer);
    ftl->setContentsMargins(16, 12, 16, 12);
    ftl->addStretch(1);
    m_create = new AppButton(QStringLiteral("Create"), std::nullopt, AppButtonVariant::primary, AppButtonSize::regular, footer);
    connect(m_create, &QAbstractButton::clicked, this, [this] { create(); });
    ftl->addWidget(m_create);
    layout->addWidget(footer);

    connect(m_name, &AppTextField::textChanged, this, &NewListSheet::refresh);
    connect(m_terms, &QPlainTextEdit::textChanged, this, &NewListSheet::refresh);
    connect(&model, &KeywordListsViewModel::changed, this, [this] {
        if (m_model)
            m_country->setStorefronts(m_model->storefronts());
    });

    auto recolor = [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::cardBackground());
        setPalette(pal);
    };
    recolor();
    setAutoFillBackground(true);
    connect(&Theme::shared(), &Theme::changed, this, recolor);
    refresh();
}

QString NewListSheet::country() const
{
    return m_country->selection();
}

StorePlatform NewListSheet::platform() const
{
    return m_platform->selection();
}

QString NewListSheet::nameToSend(const QString &typed)
{
    return typed.isEmpty() ? QString::fromLatin1(untitledName) : typed;
}

void NewListSheet::refresh()
{
    m_create->setEnabled(!m_name->text().isEmpty() || !m_terms->toPlainText().isEmpty());
    m_create->setLoading(m_running > 0);
}

QCoro::Task<void> NewListSheet::create()
{
    if (!m_model)
        co_return;
    QPointer<NewListSheet> self(this);
    ++m_running;
    refresh();
    QCoro::Task<bool> creating = m_model->create(nameToSend(m_name->text()), m_terms->toPlainText(), country(), platform());
    const bool created = co_await std::move(creating);
    if (!self)
        co_return;
    --m_running;
    refresh();
    emit createFinished(created);
    if (created) {
        accept();
        co_return;
    }
    // The refusal stays in view until the next try.
    m_error->setText(m_model ? m_model->errorMessage().value_or(QString()) : QString());
    m_error->setVisible(!m_error->text().isEmpty());
}
