#pragma once
// Pieces of the onboarding wizard's steps: `StepHeader` (a step's title and subtitle), `GuideBox`
// (a numbered how-to with a button to Apple's API keys page) and `AdminKeyStep` (connects the
// Admin key to this computer's keychain, reusing the Issuer ID of the read-only key step).
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class LuxButton;
class LuxKeyForm;
class QLabel;

// The three values of a key form as a key step keeps them.
struct KeyFormValues {
    QString issuer;
    QString keyId;
    QString pem;  // the chosen .p8 file's text, held in memory only
};
// Keeps `values` in step with the form's edits; `edited` runs after each (true when the issuer changed).
void followKeyForm(LuxKeyForm *form, QObject *context, KeyFormValues *values, std::function<void(bool issuerChanged)> edited);

class StepHeader : public QWidget {
    Q_OBJECT
public:
    StepHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

class GuideBox : public QWidget {
    Q_OBJECT
public:
    GuideBox(const QString &title, const QStringList &steps, QWidget *parent = nullptr);
    // The step texts, in order, as given (the labels join each one's last two words).
    QStringList steps() const;
    void setStep(int index, const QString &text);
    LuxButton *openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QLabel *> m_stepLabels;
    QStringList m_steps;
    LuxButton *m_open;
};

class AdminKeyStep : public QWidget {
    Q_OBJECT
public:
    // `issuer` is the wizard's text, shared with its read-only key step; `onConnected` runs once
    // the key was checked and saved.
    AdminKeyStep(QString issuer, std::function<void()> onConnected, QWidget *parent = nullptr);

    QString issuer() const { return m_key.issuer; }
    QString keyId() const { return m_key.keyId; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    // The third guide line for an issuer text.
    static QString issuerLine(const QString &issuer);

    LuxKeyForm *form() const { return m_form; }
    LuxButton *connectButton() const { return m_connect; }
    QLabel *errorLabel() const { return m_errorLabel; }
    GuideBox *guide() const { return m_guide; }

    // The button's action.
    QCoro::Task<void> connect();

signals:
    // The Issuer ID was edited here (the wizard keeps its copy in step).
    void issuerEdited(const QString &issuer);

private:
    void refresh();

    KeyFormValues m_key;
    std::function<void()> m_onConnected;
    bool m_busy = false;
    std::optional<QString> m_error;
    GuideBox *m_guide;
    LuxKeyForm *m_form;
    QLabel *m_errorLabel;
    LuxButton *m_connect;
};
