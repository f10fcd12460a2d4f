#pragma once
// The main window's own one-line banners between the top bar and the screen area: e-mail
// verification, the App Store Connect sales sync, and the referral programme. Each has its
// actions and a close button; the main window decides when each shows (MainView).
#include "app/ShellHooks.h"
#include "ui/controls/PlainButton.h"

#include <QWidget>

#include <functional>

class AppButton;
class QHBoxLayout;
class SymbolView;
class ThemedLabel;

// The close button of the banners: "xmark" in a 4-point padded square.
class BannerCloseButton : public PlainButton {
    Q_OBJECT
public:
    explicit BannerCloseButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The frame: items in a row, 10 points apart, 16/7 points of padding, a background colour.
class BannerFrame : public QWidget {
    Q_OBJECT
public:
    explicit BannerFrame(std::function<QColor()> background, QWidget *parent = nullptr);
    void setBackground(std::function<QColor()> background);
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_background;
    QHBoxLayout *m_row;
};

class VerifyEmailBanner : public BannerFrame {
    Q_OBJECT
public:
    VerifyEmailBanner(AccountSettingsSource &settings, const QString &email, QWidget *parent = nullptr);
    void setEmail(const QString &email);
    void render();

    ThemedLabel *textLabel() const { return m_text; }
    ThemedLabel *failureLabel() const { return m_failure; }
    AppButton *resendButton() const { return m_resend; }
    BannerCloseButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

private:
    AccountSettingsSource &m_settings;
    QString m_email;
    ThemedLabel *m_text;
    ThemedLabel *m_failure;
    AppButton *m_resend;
    BannerCloseButton *m_close;
};

class SalesSyncBanner : public BannerFrame {
    Q_OBJECT
public:
    explicit SalesSyncBanner(QWidget *parent = nullptr);
    // The look follows the code: "vendor_pending" the pending look, any other the problem look.
    void setProblem(const QString &code, const QString &message);
    bool isPendingLook() const { return m_pending; }

    ThemedLabel *textLabel() const { return m_text; }
    AppButton *actionButton() const { return m_action; }
    BannerCloseButton *closeButton() const { return m_close; }

signals:
    void actionRequested();
    void closeRequested();

private:
    bool m_pending = false;
    QString m_code;
    QString m_message;
    SymbolView *m_icon;
    ThemedLabel *m_text;
    AppButton *m_action;
    BannerCloseButton *m_close;
};

class ReferralBanner : public BannerFrame {
    Q_OBJECT
public:
    explicit ReferralBanner(QWidget *parent = nullptr);
    void setCopied(bool copied);

    AppButton *copyButton() const { return m_copy; }
    AppButton *detailsButton() const { return m_details; }
    BannerCloseButton *closeButton() const { return m_close; }

signals:
    void copyRequested();
    void detailsRequested();
    void dismissRequested();

private:
    AppButton *m_copy;
    AppButton *m_details;
    BannerCloseButton *m_close;
};
