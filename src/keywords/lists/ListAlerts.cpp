#include "keywords/lists/ListAlerts.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

ListAlert::ListAlert(Options options, QWidget *parent) : QDialog(parent), m_options(std::move(options))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(m_options.title);
    setFixedWidth(340);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto *title = new ThemedLabel(m_options.title, appFont(14, 600), Theme::Role::textPrimary, 1.0, this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);
    if (!m_options.message.isEmpty()) {
        auto *message = new ThemedLabel(m_options.message, appFont(12, 400), Theme::Role::textSecondary, 1.0, this);
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        layout->addWidget(message);
    }
    if (m_options.fieldPlaceholder) {
        m_field = new QLineEdit(this);
        m_field->setPlaceholderText(*m_options.fieldPlaceholder);
        m_field->setAccessibleName(*m_options.fieldPlaceholder);
        m_field->setText(m_options.fieldText);
        m_field->selectAll();
        connect(m_field, &QLineEdit::returnPressed, this, &ListAlert::confirm);
        layout->addWidget(m_field);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_confirm = new AppButton(m_options.confirmTitle, std::nullopt,
                              m_options.destructive ? AppButtonVariant::destructive : AppButtonVariant::primary, AppButtonSize::small,
                              this);
    connect(m_confirm, &QAbstractButton::clicked, this, &ListAlert::confirm);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // On the card colour of the appearance in effect, also after it changes.
    const auto paintSheet = [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::cardBackground());
        setPalette(pal);
    };
    paintSheet();
    kit::followTheme(this, paintSheet);
    setAutoFillBackground(true);
}

void ListAlert::confirm()
{
    const QString text = m_field ? m_field->text() : QString();
    emit confirmed(text);
    accept();
}

#include "moc_ListAlerts.cpp"
