/*
 * Builds a one-action confirmation sheet with an optional text field and turns the sheet's action
 * signal into confirmed() with the field's text.
 */
#include "keywords/lists/ListAlerts.h"

#include "ui/controls/AppButton.h"
#include "ui/controls/TextFields.h"

#include <QLineEdit>
#include <QVBoxLayout>

// The base reads options before it is moved into m_options, since bases are initialized first; the
// body must read m_options from then on.
ListAlert::ListAlert(Options options, QWidget *parent)
    : ConfirmSheet(options.title, options.message,
                   {{options.confirmTitle, options.destructive ? ConfirmSheet::Role::destructive : ConfirmSheet::Role::plain}}, parent),
      m_options(std::move(options))
{
    if (m_options.fieldPlaceholder) {
        // The kit's field, rounded and ringed as every field of the app.
        auto *field = new AppTextField(*m_options.fieldPlaceholder, this);
        m_field = field->lineEdit();
        m_field->setText(m_options.fieldText);
        // Preselected so that typing replaces the suggested text.
        m_field->selectAll();
        connect(m_field, &QLineEdit::returnPressed, this, &ListAlert::confirm);
        extraLayout()->addWidget(field);
        setInitialFocus(m_field);
    }
    connect(this, &ConfirmSheet::actionChosen, this, &ListAlert::emitConfirmed);
}

void ListAlert::emitConfirmed()
{
    // Without a field the signal carries a null string.
    emit confirmed(m_field ? m_field->text() : QString());
}

void ListAlert::confirm()
{
    confirmButton()->click();
}

#include "moc_ListAlerts.cpp"
