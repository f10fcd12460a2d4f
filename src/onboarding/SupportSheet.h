#pragma once
// "Help & feedback": a sheet in which the user writes to the support team. The message goes to
// POST "support" with the address of the page it was written from; afterwards the sheet confirms
// that a reply comes by e-mail. The support address is offered as a mail link as well.
#include "app/AppSection.h"
#include "service/Json.h"

#include <QDialog>

#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AppButton;
class QLabel;
class QPlainTextEdit;
class QStackedLayout;

class SupportSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int maxLength = 5000;  // user-perceived characters

    enum class SendState { failed, idle, sending, sent };

    struct Body {
        QString message;
        QString pageUrl;
        static auto jsonFields() { return std::make_tuple(json::field("message", &Body::message), json::field("pageUrl", &Body::pageUrl)); }
    };

    SupportSheet(APIClient &api, QString pageURL, std::optional<QString> email, QWidget *parent = nullptr);

    // "mac://" and the section's raw value in lower case ("mac://reverse lookup" keeps its space).
    static QString pageURL(AppSection section);
    // "Question, problem or idea - write it here and we'll reply to <email or 'your account email'>."
    static QString introText(const std::optional<QString> &email);
    // The message as sent: trimmed at both ends, then cut to the limit.
    static QString outgoingMessage(const QString &message);
    static bool canSend(SendState state, const QString &message);

    QString message() const;
    void setMessage(const QString &message);
    SendState state() const { return m_state; }
    QString failureText() const { return m_failure; }

    QPlainTextEdit *editor() const { return m_editor; }
    AppButton *sendButton() const { return m_send; }
    AppButton *closeButton() const { return m_close; }
    AppButton *doneButton() const { return m_done; }
    QLabel *introLabel() const { return m_intro; }
    QLabel *failureLabel() const { return m_failureLabel; }
    QLabel *hintLabel() const { return m_hint; }
    QWidget *sentView() const { return m_sentView; }
    QWidget *formView() const { return m_formView; }

    // The send button's action (and Ctrl+Return's); nothing while it can't send.
    QCoro::Task<void> send();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void capLength();

    APIClient &m_api;
    QString m_pageURL;
    std::optional<QString> m_email;
    SendState m_state = SendState::idle;
    QString m_failure;
    bool m_capping = false;

    QLabel *m_intro;
    QPlainTextEdit *m_editor;
    QLabel *m_placeholder;
    QLabel *m_failureLabel;
    AppButton *m_send;
    QLabel *m_hint;
    AppButton *m_close;
    AppButton *m_done;
    QWidget *m_formView;
    QWidget *m_sentView;
    QStackedLayout *m_content;
};
