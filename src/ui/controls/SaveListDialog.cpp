/*
 * Asks for a list name in a modal dialog. Each edit tests name(), the trimmed text, and enables
 * Save only when something is left of it. Return in the field goes through a click on Save, so
 * both ways meet the same check before the dialog is accepted; Cancel rejects it. The name is read
 * from the live field, so a caller needs the dialog object to exist still when it asks.
 */
#include "ui/controls/KitPaint.h"
#include "ui/controls/SaveListDialog.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

SaveListDialog::SaveListDialog(const QString &message, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Save as keyword list"));
    setModal(true);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto *title = new ThemedLabel(QStringLiteral("Save as keyword list"), appFont(14, 600), Theme::Role::textPrimary);
    layout->addWidget(title);
    auto *text = new ThemedLabel(message, appFont(12, 400), Theme::Role::textSecondary);
    // Plain text keeps characters such as "<" in the message from being read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    // The kit's field, rounded and ringed as every field of the app.
    auto *field = new AppTextField(QStringLiteral("List name"), this);
    m_field = field->lineEdit();
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    m_save = new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small);
    m_save->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (!name().isEmpty())
            accept();
    });
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_save->setEnabled(!name().isEmpty()); });
    // click() does nothing on a disabled button, so Return on a blank name leaves the dialog open.
    connect(m_field, &QLineEdit::returnPressed, m_save, &QAbstractButton::click);
    kit::paintOnCard(this);
}

QString SaveListDialog::name() const
{
    // Only the ends are trimmed: "  My list " gives "My list", and a field of spaces gives an
    // empty name.
    return m_field->text().trimmed();
}

#include "moc_SaveListDialog.cpp"
