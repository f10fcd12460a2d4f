#pragma once
// The bar across the top of the signed-in main window: the product's mark and name, the text
// items of four sections, the icon items of feedback (with the unread badge) and analytics, the
// light/dark toggle, and the account menu. It moves the user only through AppRouter::show.
#include "app/AppSection.h"
#include "service/AccountRecords.h"
#include "ui/controls/PlainButton.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppRouter;
class AuthStore;
class QMenu;
class QAction;
class UnreadFeedbackSource;
struct AppContext;

// The avatar's initials: the first letters of the first two space-separated words, upper-cased;
// "?" when there are none.
QString avatarInitials(const QString &name);

// A text item of the bar (icon, title, optional badge).
class NavItem : public PlainButton {
    Q_OBJECT
public:
    NavItem(AppSection section, QWidget *parent = nullptr);
    AppSection section() const { return m_section; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    std::optional<QString> badge() const { return m_badge; }
    void setBadge(std::optional<QString> badge);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hoverChanged() override { update(); }

private:
    AppSection m_section;
    bool m_active = false;
    std::optional<QString> m_badge;
};

// An icon item of the bar (34 × 34) with an optional badge over its top trailing corner.
class NavIconItem : public PlainButton {
    Q_OBJECT
public:
    NavIconItem(AppSection section, QWidget *parent = nullptr);
    AppSection section() const { return m_section; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    std::optional<QString> badge() const { return m_badge; }
    void setBadge(std::optional<QString> badge);
    QSize sizeHint() const override { return {34 + kBadgeOverflowX, 34 + kBadgeOverflowY}; }
    // The item's own 34 × 34 square (also its hit area) inside the widget.
    QRectF itemRect() const;

    static constexpr int kBadgeOverflowX = 3;
    static constexpr int kBadgeOverflowY = 1;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hoverChanged() override { update(); }
    bool hitButton(const QPoint &pos) const override;

private:
    void updateAccessibility();
    AppSection m_section;
    bool m_active = false;
    std::optional<QString> m_badge;
};

// The light/dark toggle.
class AppearanceButton : public PlainButton {
    Q_OBJECT
public:
    explicit AppearanceButton(QWidget *parent = nullptr);
    // The look in effect: "light" and "dark" settings decide; anything else follows the system.
    static bool currentLookIsDark();
    // Flips the look, applies it at once and stores it ("light" or "dark", never "system").
    void toggle();
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
};

// The avatar that opens the account menu.
class AccountMenuButton : public PlainButton {
    Q_OBJECT
public:
    explicit AccountMenuButton(QWidget *parent = nullptr);
    void setUser(const User &user);
    QString initials() const { return m_initials; }
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
};

class TopNav : public QWidget {
    Q_OBJECT
public:
    TopNav(AppContext &context, const User &user, QWidget *parent = nullptr);

    void setUser(const User &user);

    QList<NavItem *> textItems() const { return m_textItems; }
    NavIconItem *iconItem(AppSection section) const;
    AppearanceButton *appearanceButton() const { return m_appearance; }
    AccountMenuButton *accountButton() const { return m_account; }
    QMenu *accountMenu() const { return m_menu; }
    // The menu's actions by their text ("Settings", "Sign Out", ...).
    QAction *menuAction(const QString &text) const;

    // "Sign Out": asks the backend to end the session, then signs out locally.
    void signOut();
    // "Help & feedback".
    void showSupport();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void renderRouter();
    void renderBadge();
    void rebuildMenu();

    AppContext &m_context;
    User m_user;
    QList<NavItem *> m_textItems;
    NavIconItem *m_feedback = nullptr;
    NavIconItem *m_analytics = nullptr;
    AppearanceButton *m_appearance = nullptr;
    AccountMenuButton *m_account = nullptr;
    QMenu *m_menu = nullptr;
    QPointer<UnreadFeedbackSource> m_unread;
};
