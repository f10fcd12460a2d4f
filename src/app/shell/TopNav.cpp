/*
 * Draws and drives the bar at the top of the main window: section buttons, an appearance switch
 * and an account button with its menu. A click on a section button only asks the router to show
 * that section; the highlight changes when the router's sectionChanged signal runs renderRouter,
 * so the router stays the one source of the selection. The unread count arrives the same way, from
 * its source through renderBadge to the feedback button. The buttons read their colours from Theme
 * at each paint, while the brand label and the menu hold copies, which a theme change has to
 * renew.
 */
#include "app/shell/TopNav.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/Appearance.h"
#include "app/ShellHooks.h"
#include "service/AuthStore.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr qreal kItemRadius = 8;

// Digits of equal width keep a badge from changing size when one digit replaces another. Measuring
// and painting both take the font from here, so the text fits its pill.
QFont badgeFont()
{
    return tabularDigits(appFont(10, 600));
}

// Four units of padding on each side of the text, but at least as wide as high: text 6 wide would
// give 14 and is raised to 16, a circle, while text 12 wide gives a pill of 20.
QSizeF badgeSize(const QString &text)
{
    const QFontMetricsF fm(badgeFont());
    return {std::max<qreal>(16, fm.horizontalAdvance(text) + 8), 16};
}

// The page background serves as text colour on a fill of the primary text colour, so the badge
// stays readable in both appearances. The save and restore pair leaves the caller's pen, brush and
// font as they were.
void paintBadge(QPainter &p, const QRectF &rect, const QString &text)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::textPrimary());
    p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    p.setPen(Theme::pageBackground());
    p.setFont(badgeFont());
    p.drawText(rect, Qt::AlignCenter, text);
    p.restore();
}

// The item background: fill when active, fill at 50 % while hovered, clear otherwise.
void paintItemBackground(QPainter &p, const QRectF &rect, bool active, bool hovering)
{
    // When both flags are set, active wins below, so hovering over the active item leaves its fill
    // unchanged.
    if (!active && !hovering)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? Theme::subtleFill() : Theme::opacity(Theme::subtleFill(), 0.5));
    p.drawRoundedRect(rect, kItemRadius, kItemRadius);
    p.restore();
}

// The active title is heavier and therefore usually wider, so sizeHint and paintEvent must both
// ask for the font with the same flag.
QFont titleFont(bool active)
{
    return appFont(13.5, active ? 600 : 500);
}

} // namespace

// Takes the first letters of the first two words, not of the first and the last: "one two three"
// gives "OT". Skipping empty parts means a word has at least one character, which at(0) relies on,
// and a name that is empty or only spaces gives "?".
QString avatarInitials(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString initials;
    for (int i = 0; i < parts.size() && i < 2; ++i) {
        // The first character of a word, kept whole when it is a surrogate pair.
        const QString &word = parts[i];
        initials += word.at(0).isHighSurrogate() && word.size() > 1 ? word.left(2) : word.left(1);
    }
    initials = initials.toUpper();
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

// ---- NavItem ----------------------------------------------------------------------------

NavItem::NavItem(AppSection section, QWidget *parent) : PlainButton(parent), m_section(section)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(appsection::title(section));
    setCursor(Qt::PointingHandCursor);
    kit::followTheme(this);
}

// The new weight of the title changes the width, so the layout has to ask for the size hint again;
// a repaint alone could cut the title or the badge off.
void NavItem::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    kit::setAccessibleStates(this, false, false, false, active);
    updateGeometry();
    update();
}

// An empty optional removes the badge. The layout is told as well, because the badge adds its own
// width and a gap of 7 to the size hint.
void NavItem::setBadge(std::optional<QString> badge)
{
    m_badge = std::move(badge);
    updateGeometry();
    update();
}

// These widths repeat the steps of x in paintEvent and must change together with them: margin 11,
// icon 14, gap 7, title, margin 11. A title 60 wide gives 103, and with a badge of 16 it becomes
// 126. Rounding up keeps a fraction of a unit from being cut off.
QSize NavItem::sizeHint() const
{
    const QFontMetricsF fm(titleFont(m_active));
    qreal w = 11 + 14 + 7 + fm.horizontalAdvance(appsection::title(m_section)) + 11;
    if (m_badge)
        w += 7 + badgeSize(*m_badge).width();
    return QSize(int(std::ceil(w)), int(std::ceil(std::max<qreal>(fm.height(), 16) + 12)));
}

void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    paintItemBackground(p, r, m_active, isHovering());
    const QColor color = m_active ? Theme::textPrimary() : Theme::textSecondary();
    qreal x = 11;
    kit::paintSymbol(p, appsection::icon(m_section), color, QRectF(x, (r.height() - 14) / 2, 14, 14), 14);
    x += 14 + 7;
    const QString title = appsection::title(m_section);
    p.setFont(titleFont(m_active));
    p.setPen(color);
    const qreal tw = QFontMetricsF(p.font()).horizontalAdvance(title);
    // The title starts at 11 + 14 + 7 = 32. The rectangle is one unit wider than the measured
    // text, so that rounding does not clip the last letter.
    p.drawText(QRectF(x, 0, tw + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    x += tw + 7;
    if (m_badge) {
        const QSizeF bs = badgeSize(*m_badge);
        paintBadge(p, QRectF(QPointF(x, (r.height() - bs.height()) / 2), bs), *m_badge);
    }
    paintFocusRing(p, r.adjusted(1, 1, -1, -1), kItemRadius);
}

// ---- NavIconItem ------------------------------------------------------------------------

NavIconItem::NavIconItem(AppSection section, QWidget *parent) : PlainButton(parent), m_section(section)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setToolTip(appsection::title(section));
    setAccessibleName(appsection::title(section));
    setCursor(Qt::PointingHandCursor);
    // 34 × 34 for the item, plus room for the badge that sticks out at the top trailing corner.
    setFixedSize(34 + kBadgeOverflowX, 34 + kBadgeOverflowY);
    kit::followTheme(this);
    updateAccessibility();
}

void NavIconItem::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    kit::setAccessibleStates(this, false, false, false, active);
    update();
}

// The size stays fixed here, unlike in NavItem, because room for the badge is already reserved;
// only the spoken name and the picture change.
void NavIconItem::setBadge(std::optional<QString> badge)
{
    m_badge = std::move(badge);
    updateAccessibility();
    update();
}

void NavIconItem::updateAccessibility()
{
    // A screen reader announces a button's name, not a text value: the count joins the name
    // ("Feedback, 2 unread") as well as the value.
    const QString unread = m_badge ? *m_badge + QStringLiteral(" unread") : QString();
    const QString title = appsection::title(m_section);
    setAccessibleName(unread.isEmpty() ? title : title + QStringLiteral(", ") + unread);
    kit::setAccessibleValue(this, unread);
}

// The visible square without the strips kept for the badge: it touches the left and bottom edges
// of the widget, and the spare room lies above and to the right.
QRectF NavIconItem::itemRect() const
{
    return QRectF(0, kBadgeOverflowY, 34, 34);
}

// The strips outside the square take no clicks, not even where the badge reaches into them; the
// part of the badge that lies over the square still does.
bool NavIconItem::hitButton(const QPoint &pos) const
{
    return itemRect().contains(pos);
}

void NavIconItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = itemRect();
    paintItemBackground(p, r, m_active, isHovering());
    const QColor color = m_active ? Theme::textPrimary() : Theme::textSecondary();
    kit::paintSymbol(p, appsection::icon(m_section), color, QRectF(r.center() - QPointF(8, 8), QSizeF(16, 16)), 16);
    QRectF ringed = r.adjusted(1, 1, -1, -1);
    if (m_badge) {
        // Over the top trailing corner, moved 3 points right and 1 point up.
        const QSizeF bs = badgeSize(*m_badge);
        // The right edge of the badge is anchored, so longer text grows to the left over the icon
        // and not out of the widget. With an overflow of 3, the right edge is at 34 + 3 = 37, and
        // a badge 16 wide starts at 21.
        const QRectF badge(QPointF(r.right() + kBadgeOverflowX - bs.width(), r.top() - kBadgeOverflowY), bs);
        paintBadge(p, badge, *m_badge);
        // The ring goes round the badge too.
        ringed |= badge;
    }
    paintFocusRing(p, ringed, kItemRadius);
}

// ---- AppearanceButton -------------------------------------------------------------------

AppearanceButton::AppearanceButton(QWidget *parent) : PlainButton(parent)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setToolTip(QStringLiteral("Toggle light / dark appearance"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(34, 34);
    connect(this, &QAbstractButton::clicked, this, &AppearanceButton::toggle);
    // With the preference on "system" the theme can change without a click, and the spoken name
    // must then follow it.
    kit::followTheme(this, [this] { refresh(); });
    refresh();
}

// An explicit "light" or "dark" in the settings decides; "system", a missing entry or any other
// text falls back to the theme now in use. The settings are read on each call, so nothing here has
// to be kept in step with them.
bool AppearanceButton::currentLookIsDark()
{
    const QString raw = QSettings().value(QLatin1String(appearance::settingsKey), QStringLiteral("system")).toString();
    if (raw == QLatin1String("light"))
        return false;
    if (raw == QLatin1String("dark"))
        return true;
    return Theme::shared().isDark();
}

// Switches between two explicit looks: with "system" stored and a dark theme, a click stores
// light, and further clicks alternate without going back to "system". The refresh comes last
// because currentLookIsDark looks at the stored preference before the theme.
void AppearanceButton::toggle()
{
    const AppearancePreference next = currentLookIsDark() ? AppearancePreference::light : AppearancePreference::dark;
    appearance::apply(next);
    appearance::store(next);
    refresh();
}

void AppearanceButton::refresh()
{
    // The look in the name too: a screen reader announces a button's name, and a button's value
    // text never reaches the bus.
    const QString look = currentLookIsDark() ? QStringLiteral("Dark") : QStringLiteral("Light");
    setAccessibleName(QStringLiteral("Appearance, ") + look);
    kit::setAccessibleValue(this, look);
    update();
}

void AppearanceButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (isHovering())
        paintItemBackground(p, r, false, true);
    // The symbol stands for the look now in use, not for the one a click would bring.
    const QString name = currentLookIsDark() ? QStringLiteral("moon.stars") : QStringLiteral("sun.max");
    kit::paintSymbol(p, name, Theme::textSecondary(), QRectF((r.width() - 16) / 2, (r.height() - 16) / 2, 16, 16), 16);
    paintFocusRing(p, r.adjusted(1, 1, -1, -1), kItemRadius);
}

// ---- AccountMenuButton ------------------------------------------------------------------

AccountMenuButton::AccountMenuButton(QWidget *parent) : PlainButton(parent)
{
    kit::setAccessibleRole(this, QAccessible::ButtonMenu);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(30, 30);
    kit::followTheme(this);
}

void AccountMenuButton::setUser(const User &user)
{
    m_initials = avatarInitials(user.name);
    // Qt shows a tooltip that looks like markup as rich text, and the name and address are account
    // data, so they pass through plainToolTip first.
    setToolTip(plainToolTip(user.name + QStringLiteral(" \u00B7 ") + user.email));
    setAccessibleName(QStringLiteral("Account"));
    kit::setAccessibleValue(this, user.name);
    update();
}

void AccountMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(isHovering() ? Theme::hairline() : Theme::subtleFill());
    p.drawEllipse(r);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    // A pen of width 1 reaches half a unit to either side of its path. Moving the path in by
    // another 0.5 puts the stroke between 0.5 and 29.5 across the 30 wide button, exactly within
    // the filled circle.
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Theme::textPrimary());
    p.setFont(appFont(12, 600));
    p.drawText(QRectF(rect()), Qt::AlignCenter, m_initials);
    paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 15);
}

// ---- TopNav -----------------------------------------------------------------------------

TopNav::TopNav(AppContext &context, const User &user, QWidget *parent)
    : QWidget(parent), m_context(context), m_user(user), m_unread(shellhooks::unreadFeedbackSource())
{
    setObjectName(QStringLiteral("topNav"));
    setFixedHeight(52);
    auto *bar = new QHBoxLayout(this);
    // The bar sits under the window's own title bar, so it needs no room for window buttons.
    bar->setContentsMargins(16, 0, 14, 0);
    bar->setSpacing(0);

    // The brand: the mark and the name.
    auto *brand = new QWidget(this);
    auto *brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 20, 0);
    brandRow->setSpacing(9);
    // An empty widget that only holds the place of the mark in the layout; the paintEvent of the
    // bar finds it by its object name and draws there.
    auto *mark = new QWidget(brand);
    mark->setFixedSize(26, 26);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setObjectName(QStringLiteral("brandMark"));
    auto *name = new QLabel(QStringLiteral("Quenmoor"), brand);
    name->setTextFormat(Qt::PlainText);
    name->setFont(appFont(15.5, 600));
    name->setObjectName(QStringLiteral("brandName"));
    brandRow->addWidget(mark);
    brandRow->addWidget(name);
    bar->addWidget(brand);

    auto *items = new QHBoxLayout;
    items->setSpacing(2);
    // The order of this list is the order on screen. Each click handler copies s, since the loop
    // variable is gone by the time of a click.
    for (AppSection s : {AppSection::dashboard, AppSection::apps, AppSection::reverseLookup, AppSection::icons}) {
        auto *item = new NavItem(s, this);
        connect(item, &QAbstractButton::clicked, this, [this, s] { m_context.router.show(s); });
        items->addWidget(item);
        m_textItems.append(item);
    }
    bar->addLayout(items);
    bar->addSpacing(12);
    bar->addStretch(1);

    m_feedback = new NavIconItem(AppSection::feedback, this);
    m_analytics = new NavIconItem(AppSection::analytics, this);
    connect(m_feedback, &QAbstractButton::clicked, this, [this] { m_context.router.show(AppSection::feedback); });
    connect(m_analytics, &QAbstractButton::clicked, this, [this] { m_context.router.show(AppSection::analytics); });
    bar->addWidget(m_feedback);
    bar->addWidget(m_analytics);

    m_appearance = new AppearanceButton(this);
    bar->addWidget(m_appearance);

    m_account = new AccountMenuButton(this);
    m_menu = new QMenu(this);
    connect(m_account, &QAbstractButton::clicked, this, [this] {
        // Lines up the right edges of menu and button, 6 below it: a menu 200 wide under the
        // button of 30 starts at x = 30 - 200 = -170, y = 36. The size hint is used because a menu
        // not yet shown has no settled width.
        m_menu->popup(m_account->mapToGlobal(QPoint(m_account->width() - m_menu->sizeHint().width(), m_account->height() + 6)));
    });
    bar->addSpacing(4);
    bar->addWidget(m_account);

    connect(&m_context.router, &AppRouter::sectionChanged, this, &TopNav::renderRouter);
    connect(&m_context.auth, &AuthStore::startedOfflineChanged, this, &TopNav::rebuildMenu);
    // The source can be null, in which case there is nothing to listen to and renderBadge shows no
    // badge.
    if (m_unread)
        connect(m_unread, &UnreadFeedbackSource::countChanged, this, &TopNav::renderBadge);
    // A palette stores the colour itself, not a link to the theme, so the label needs a new one
    // after each change, and the menu its icons and labels.
    kit::followTheme(this, [this, name] {
        QPalette pal = name->palette();
        pal.setColor(QPalette::WindowText, Theme::textPrimary());
        name->setPalette(pal);
        rebuildMenu();
    });
    QPalette pal = name->palette();
    pal.setColor(QPalette::WindowText, Theme::textPrimary());
    name->setPalette(pal);

    // These calls come last because they use what was made above: setUser needs the account button
    // and the menu, the other two need the section buttons.
    setUser(user);
    renderRouter();
    renderBadge();
}

// The user is stored before the menu is rebuilt, since rebuildMenu takes the name and address from
// m_user.
void TopNav::setUser(const User &user)
{
    m_user = user;
    m_account->setUser(user);
    rebuildMenu();
}

// Gives null for sections without an icon button, including those that have a text button, so
// callers must check the result.
NavIconItem *TopNav::iconItem(AppSection section) const
{
    if (section == AppSection::feedback)
        return m_feedback;
    if (section == AppSection::analytics)
        return m_analytics;
    return nullptr;
}

// The keywords section has no button of its own and lights the dashboard item instead. For a
// section without any button, such as settings, every item goes inactive.
void TopNav::renderRouter()
{
    const AppSection current = m_context.router.section();
    for (NavItem *item : m_textItems) {
        const bool active = item->section() == AppSection::dashboard
                                ? (current == AppSection::dashboard || current == AppSection::keywords)
                                : current == item->section();
        item->setActive(active);
    }
    m_feedback->setActive(current == AppSection::feedback);
    m_analytics->setActive(current == AppSection::analytics);
}

void TopNav::renderBadge()
{
    m_feedback->setBadge(m_unread ? UnreadFeedbackSource::badgeText(m_unread->count()) : std::nullopt);
}

// Looks an item up by the text a user sees, so "Help & feedback" finds the item written with "&&".
// The result is null when the menu has no such item, as with the offline note while online, and
// the pointer must not be kept across rebuildMenu, which deletes the actions.
QAction *TopNav::menuAction(const QString &text) const
{
    for (QAction *a : m_menu->actions()) {
        // "&&" is how a menu item writes a plain "&".
        if (QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
            return a;
    }
    return nullptr;
}

// Builds the whole menu anew, because user, offline state and icon colours are fixed into the
// items when they are made. Clearing deletes the old actions, and the header takes its widget with
// it, so repeated calls do not pile up items.
void TopNav::rebuildMenu()
{
    m_menu->clear();
    const int icon = 16;

    // The account: name, then the address in the secondary style.
    auto *header = new QWidgetAction(m_menu);
    auto *box = new QWidget(m_menu);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 6, 16, 6);
    col->setSpacing(1);
    auto *name = new QLabel(m_user.name, box);
    name->setTextFormat(Qt::PlainText);
    name->setFont(appFont(13, 600));
    auto *email = new QLabel(m_user.email, box);
    email->setTextFormat(Qt::PlainText);
    email->setFont(appFont(12, 400));
    QPalette np = name->palette();
    // Without a colour group, setColor sets the colour for all groups, so the text keeps it
    // although the header item is disabled below.
    np.setColor(QPalette::WindowText, Theme::textPrimary());
    name->setPalette(np);
    QPalette ep = email->palette();
    ep.setColor(QPalette::WindowText, Theme::textSecondary());
    email->setPalette(ep);
    col->addWidget(name);
    col->addWidget(email);
    header->setDefaultWidget(box);
    // What a screen reader reads for the header item: the account it names.
    header->setText(m_user.email.isEmpty() ? m_user.name : m_user.name + QStringLiteral(", ") + m_user.email);
    box->setAccessibleName(header->text());
    header->setEnabled(false);
    m_menu->addAction(header);
    m_menu->addSeparator();

    if (m_context.auth.startedOffline()) {
        QAction *offline = m_menu->addAction(symbolIcon(QStringLiteral("wifi.slash"), Theme::textSecondary(), icon),
                                             QStringLiteral("Offline - showing saved data"));
        offline->setEnabled(false);
    }
    QAction *settings = m_menu->addAction(symbolIcon(QStringLiteral("gearshape"), Theme::textPrimary(), icon), QStringLiteral("Settings"));
    connect(settings, &QAction::triggered, this, [this] { m_context.router.show(AppSection::settings); });
    QAction *refer = m_menu->addAction(symbolIcon(QStringLiteral("gift"), Theme::textPrimary(), icon), QStringLiteral("Refer a friend"));
    connect(refer, &QAction::triggered, this, [this] { m_context.router.show(AppSection::settings); });
    QAction *help = m_menu->addAction(symbolIcon(QStringLiteral("lifepreserver"), Theme::textPrimary(), icon), QStringLiteral("Help && feedback"));
    // Asked only while the menu is built: a support sheet that becomes available later enables the
    // item at the next rebuild.
    help->setEnabled(shellhooks::hasSupportSheet());
    connect(help, &QAction::triggered, this, &TopNav::showSupport);
    m_menu->addSeparator();
    QAction *signOut = m_menu->addAction(QStringLiteral("Sign Out"));
    connect(signOut, &QAction::triggered, this, &TopNav::signOut);
}

void TopNav::signOut()
{
    // Not tied to the bar: the bar goes away as soon as the session ends.
    AuthStore *auth = &m_context.auth;
    // Nothing of this object may be used after this call, so any further step belongs before it.
    auth->logout();
}

// The section is read at the moment of the click, so the page address passed on matches the screen
// the user is on.
void TopNav::showSupport()
{
    shellhooks::presentSupportSheet(m_context, shellhooks::supportPageURL(m_context.router.section()), m_user.email, this);
}

void TopNav::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::pageBackground());
    // The brand mark: a rounded square in the primary text colour with the chart symbol.
    if (QWidget *mark = findChild<QWidget *>(QStringLiteral("brandMark"))) {
        // The mark sits inside the brand widget, so its corner is mapped to the coordinates of the
        // bar. The side of 26 repeats its fixed size, and an inset of 6 on each side leaves 26 -
        // 12 = 14 for the symbol.
        const QRectF r(mark->mapTo(this, QPoint(0, 0)), QSizeF(26, 26));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::textPrimary());
        p.drawRoundedRect(r, 7, 7);
        kit::paintSymbol(p, QStringLiteral("chart.bar.fill"), Theme::pageBackground(), r.adjusted(6, 6, -6, -6), 14);
    }
}

#include "moc_TopNav.cpp"
