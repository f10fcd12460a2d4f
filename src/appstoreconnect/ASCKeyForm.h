#pragma once
// The key form of the App Store Connect screens: Issuer ID and Key ID fields and the ".p8" file
// button with the chosen file's name. The form keeps no copy of the key text: `picked` hands
// the chosen file's text to the owner.
#include "ui/KeyFilePicker.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AppTextField;
class QLabel;

class ASCKeyForm : public QWidget {
    Q_OBJECT
public:
    using Picker = KeyFilePicker;

    explicit ASCKeyForm(QWidget *parent = nullptr);

    QString issuer() const;
    void setIssuer(const QString &issuer);
    QString keyId() const;
    void setKeyId(const QString &keyId);
    std::optional<QString> fileName() const { return m_fileName; }
    void setFileName(std::optional<QString> fileName);
    // The open panel (ASCSetup::chooseP8File unless a test sets another).
    void setPicker(Picker picker) { m_picker = std::move(picker); }

    AppTextField *issuerField() const { return m_issuer; }
    AppTextField *keyIdField() const { return m_keyId; }
    AppButton *fileButton() const { return m_button; }
    QLabel *fileLabel() const { return m_fileText; }

    // The file button's action: the panel, then fileName, then picked(text); a cancel changes nothing.
    void chooseFile();

signals:
    void issuerChanged(const QString &issuer);
    void keyIdChanged(const QString &keyId);
    void fileNameChanged(const std::optional<QString> &fileName);
    void picked(const QString &text);

private:
    void refreshFile();

    AppTextField *m_issuer;
    AppTextField *m_keyId;
    AppButton *m_button;
    QWidget *m_fileRow;
    QLabel *m_fileText;
    std::optional<QString> m_fileName;
    Picker m_picker;
};
