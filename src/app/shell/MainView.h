#pragma once
// The content of the window while a user is signed in: the top bar, the banners, a divider and
// the screen area. The screen area shows the last route of the router's path, or the selected
// section's root screen, and is built afresh whenever AppRouter::routeKey changes.
//
// When first shown it starts the background sync loop and loads what the banners and the top
// bar need; when it goes away it stops the sync loop.
#include "service/AccountRecords.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class ReferralBanner;
class SalesSyncBanner;
class TopNav;
class VerifyEmailBanner;
struct AppContext;

class MainView : public QWidget {
    Q_OBJECT
public:
    MainView(AppContext &context, const User &user, QWidget *parent = nullptr);
    ~MainView() override;

    // The main window goes away (sign-out): stops the sync loop at once. Also run on destruction.
    void goAway();

    // The signed-in user changed its details (same account).
    void setUser(const User &user);

    TopNav *topNav() const { return m_topNav; }
    // The screen shown now, and the key it was built for.
    QWidget *currentScreen() const { return m_screen; }
    QString currentScreenKey() const { return m_screenKey; }
    QWidget *screenArea() const { return m_screenArea; }

    VerifyEmailBanner *verifyBanner() const { return m_verify; }
    SalesSyncBanner *salesBanner() const { return m_sales; }
    ReferralBanner *referralBanner() const { return m_referral; }
    // The banner column's widgets in their order.
    QList<QWidget *> bannerWidgets() const;

    bool copiedReferralLink() const { return m_copiedReferralLink; }
    bool salesBannerHidden() const { return m_salesBannerHidden; }
    bool verifyBannerHidden() const { return m_verifyBannerHidden; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startUp();
    void renderScreen();
    void renderBanners();
    void copyReferralLink();
    void dismissReferral();

    AppContext &m_context;
    User m_user;
    TopNav *m_topNav = nullptr;
    QVBoxLayout *m_banners = nullptr;
    VerifyEmailBanner *m_verify = nullptr;
    SalesSyncBanner *m_sales = nullptr;
    ReferralBanner *m_referral = nullptr;
    QList<QWidget *> m_otherBanners;
    QWidget *m_screenArea = nullptr;
    QVBoxLayout *m_screenLayout = nullptr;
    QPointer<QWidget> m_screen;
    QList<QPointer<QWidget>> m_overlays;
    QString m_screenKey;
    bool m_started = false;
    bool m_gone = false;
    bool m_renderPending = false;
    bool m_copiedReferralLink = false;
    bool m_salesBannerHidden = false;
    bool m_verifyBannerHidden = false;
};
