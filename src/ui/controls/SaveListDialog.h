#pragma once
// "Save as keyword list": a name field; Save is enabled once the trimmed name is not empty.
#include <QDialog>

class AppButton;
class QLineEdit;

class SaveListDialog : public QDialog {
    Q_OBJECT
public:
    SaveListDialog(const QString &message, QWidget *parent = nullptr);
    QString name() const;
    QLineEdit *nameField() const { return m_field; }
    AppButton *saveButton() const { return m_save; }

private:
    QLineEdit *m_field;
    AppButton *m_save;
};
