#pragma once
// The steps of the onboarding wizard besides the Admin key step: `IntroStep` (welcome, the two
// keys, begin or skip), `ReadOnlyKeyStep` (confirms a working read-only key or connects one
// through POST "settings/integrations") and `OnboardingSyncStep` (both keys' state, the import of the owned
// apps with its progress and outcome, and the way out). They hold no store of their own: what
// they show follows their inputs, and what they do goes through their callbacks.
#include "appstoreconnect/ASCSetup.h"
#include "appstoreconnect/IntegrationsResponse.h"
#include "appstoreconnect/OwnedAppsImporter.h"
#include "onboarding/OnboardingSteps.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class APIClient;
class BusyIndicator;
class GuideBox;
class LuxButton;
class LuxField;
class LuxKeyForm;
class LuxProgressBar;
class LuxStatusRow;
class QLabel;

class IntroStep : public QWidget {
    Q_OBJECT
public:
    IntroStep(std::function<void()> onStart, std::function<void()> onSkip, QWidget *parent = nullptr);
    LuxButton *beginButton() const { return m_begin; }
    LuxButton *skipButton() const { return m_skip; }

private:
    LuxButton *m_begin;
    LuxButton *m_skip;
};

class ReadOnlyKeyStep : public QWidget {
    Q_OBJECT
public:
    using Connection = IntegrationsResponse::Connection;
    using Health = IntegrationsResponse::Health;

    ReadOnlyKeyStep(APIClient &api, QString issuer, std::optional<Connection> connection, std::optional<Health> health,
                    std::function<void(IntegrationsResponse)> onConnected, std::function<void()> onContinue,
                    QWidget *parent = nullptr);

    // The host's issuer text changed (filled in from the connection): shown in the form.
    void setIssuer(const QString &issuer);
    QString issuer() const { return m_key.issuer; }
    // The host's connection changed: the card, the form and the warning follow, typed values stay.
    void setConnection(std::optional<Connection> connection, std::optional<Health> health);

    // The warning above the form: the key on file is connected but reported broken.
    static std::optional<QString> keyProblem(const std::optional<Connection> &connection, const std::optional<Health> &health);
    // Whether a working connected key is confirmed by the card instead of the form.
    static bool showsConnectedCard(const std::optional<Connection> &connection, const std::optional<Health> &health, bool replacing);
    // The body sent: values as typed (no trimming), a vendor number only when one was typed.
    static ASCSetup::Body body(const QString &issuer, const QString &keyId, const QString &pem, const QString &vendor);

    bool isBusy() const { return m_busy; }
    std::optional<QString> error() const { return m_error; }
    bool isReplacing() const { return m_replacing; }
    void setKeyText(const QString &pem) { m_key.pem = pem; refresh(); }  // the chosen file's text

    QWidget *connectedCard() const { return m_card; }
    QWidget *keyForm() const { return m_formBox; }
    QLabel *warningLabel() const { return m_warning; }
    QLabel *errorLabel() const { return m_errorLabel; }
    LuxKeyForm *form() const { return m_form; }
    LuxField *vendorField() const { return m_vendor; }
    LuxButton *connectButton() const { return m_connect; }
    LuxButton *continueButton() const { return m_continue; }
    LuxButton *replaceButton() const { return m_replace; }
    GuideBox *guide() const { return m_guide; }

    // The connect button's action; a press while one runs is ignored.
    QCoro::Task<void> connect();

signals:
    void issuerEdited(const QString &issuer);

private:
    void refresh();

    APIClient &m_api;
    KeyFormValues m_key;
    std::optional<Connection> m_connection;
    std::optional<Health> m_health;
    std::function<void(IntegrationsResponse)> m_onConnected;
    std::function<void()> m_onContinue;
    QString m_vendorText;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_replacing = false;

    QWidget *m_card;
    QLabel *m_cardName;
    QLabel *m_cardKey;
    LuxButton *m_continue;
    LuxButton *m_replace;
    QWidget *m_formBox;
    QLabel *m_warning;
    GuideBox *m_guide;
    LuxKeyForm *m_form;
    LuxField *m_vendor;
    QLabel *m_errorLabel;
    LuxButton *m_connect;
};

class OnboardingSyncStep : public QWidget {
    Q_OBJECT
public:
    OnboardingSyncStep(QString country, bool readOnlyConnected, bool adminConnected, std::function<void()> onFinish,
             OwnedAppsImporter &importer, QWidget *parent = nullptr);

    void setKeys(bool readOnlyConnected, bool adminConnected);
    void setCountry(const QString &country);

    // "Sync owned apps (US)".
    static QString syncTitle(const QString &country);
    // done / total, a total below 1 taken as 1.
    static qreal progressFraction(int done, int total);

    LuxButton *syncButton() const { return m_sync; }
    LuxButton *finishButton() const { return m_finish; }
    QLabel *noteLabel() const { return m_note; }
    QLabel *progressLabel() const { return m_progressText; }
    LuxProgressBar *progressBar() const { return m_bar; }
    QLabel *failureLabel() const { return m_failure; }
    QLabel *summaryLabel() const { return m_summaryText; }
    QWidget *summaryRow() const { return m_summary; }

private:
    void refresh();
    QCoro::Task<void> startImport();

    QString m_country;
    bool m_readOnly;
    bool m_admin;
    std::function<void()> m_onFinish;
    OwnedAppsImporter &m_importer;

    LuxStatusRow *m_readOnlyRow;
    LuxStatusRow *m_adminRow;
    QLabel *m_note;
    LuxButton *m_sync;
    QWidget *m_processing;
    LuxProgressBar *m_bar;
    QLabel *m_progressText;
    QWidget *m_working;
    QLabel *m_workingText;
    QLabel *m_failure;
    QWidget *m_summary;
    QLabel *m_summaryText;
    LuxButton *m_finish;
};
