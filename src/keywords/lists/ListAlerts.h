#pragma once
// The small alerts of the keyword list screens: a title, an optional message, an optional text
// field, a cancel button and a confirm button (destructive where the action deletes). Each is a
// heap dialog opened with open() and deleted when it closes; the answer comes by signal.
#include <QDialog>

#include <optional>

class AppButton;
class QLineEdit;

class ListAlert : public QDialog {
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
    AppButton *confirmButton() const { return m_confirm; }
    AppButton *cancelButton() const { return m_cancel; }
    const Options &options() const { return m_options; }

    // Confirms as the confirm button does (the field's text is handed on).
    void confirm();

signals:
    void confirmed(const QString &fieldText);

private:
    Options m_options;
    QLineEdit *m_field = nullptr;
    AppButton *m_confirm = nullptr;
    AppButton *m_cancel = nullptr;
};
