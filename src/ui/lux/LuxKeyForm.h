#pragma once
// Composites of the dark design kit used while connecting App Store Connect keys and importing:
// `LuxKeyForm` (issuer, key id and the private-key file), `LuxProgressBar` (a thin progress bar)
// and `LuxStatusRow` (one line of a check list).
#include "ui/KeyFilePicker.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class LuxButton;
class LuxField;
class QLabel;

class LuxKeyForm : public QWidget {
    Q_OBJECT
public:
    // Shows the open panel and later hands over the chosen file. Defaults to pickKeyFile.
    using Picker = KeyFilePicker;

    explicit LuxKeyForm(QWidget *parent = nullptr);

    QString issuer() const;
    void setIssuer(const QString &issuer);
    QString keyId() const;
    void setKeyId(const QString &keyId);
    std::optional<QString> fileName() const { return m_fileName; }
    void setFileName(std::optional<QString> fileName);
    void setPicker(Picker picker);

    LuxField *issuerField() const { return m_issuer; }
    LuxField *keyIdField() const { return m_keyId; }
    LuxButton *fileButton() const { return m_button; }
    QWidget *fileLabel() const { return m_fileRow; }

    // Runs the key-file button's action (the open panel, then fileName and picked()).
    void chooseFile();

signals:
    void issuerChanged(const QString &issuer);
    void keyIdChanged(const QString &keyId);
    void fileNameChanged(const std::optional<QString> &fileName);
    // The text of the chosen key file (emitted after fileName is set).
    void picked(const QString &text);

private:
    void refreshFileRow();

    LuxField *m_issuer;
    LuxField *m_keyId;
    LuxButton *m_button;
    QWidget *m_fileRow;
    QLabel *m_fileText;
    std::optional<QString> m_fileName;
    Picker m_picker;
};

class LuxProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit LuxProgressBar(qreal fraction = 0, QWidget *parent = nullptr);
    qreal fraction() const { return m_fraction; }
    // Animates (ease-out 0.35 s) to the new fraction; values are clamped to 0...1 when drawn.
    void setFraction(qreal fraction);
    // The width of the filled capsule for a bar of `width`: max(width × clamp(f, 0, 1), 4).
    static qreal fillWidth(qreal width, qreal fraction);
    qreal shownFraction() const { return m_shown; }
    QSize sizeHint() const override { return QSize(200, 4); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_fraction = 0;
    qreal m_shown = 0;
    QVariantAnimation m_animation;
};

class LuxStatusRow : public QWidget {
    Q_OBJECT
public:
    LuxStatusRow(const QString &title, bool ok, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    bool isOk() const { return m_ok; }
    void setOk(bool ok);
    QString symbolName() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    bool m_ok = false;
};
