#pragma once
// The small alerts of the keyword list screens: a title, an optional message, an optional text
// field, "Cancel" and a confirm button (destructive where the action deletes), in the app's
// confirmation sheet. Each is a heap dialog opened with open() and deleted when it closes; the
// answer comes by signal. Cancel is the default of a question; an alert with a field opens with
// the field focused, and Return there confirms.
#include "ui/controls/ConfirmSheet.h"

#include <optional>

class AppButton;
class QLineEdit;

class ListAlert : public ConfirmSheet {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;                    // empty: none
        std::optional<QString> fieldPlaceholder;  // a text field when given
        QString fieldText;
        QString confirmTitle;
        bool destructive = false;
    };
    explicit ListAlert(Options options, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    AppButton *confirmButton() const { return actionButtons().value(0); }
    const Options &options() const { return m_options; }

    // Confirms as the confirm button does (the field's text is handed on).
    void confirm();

signals:
    void confirmed(const QString &fieldText);

private:
    void emitConfirmed();

    Options m_options;
    QLineEdit *m_field = nullptr;
};
