// The window's chrome in the appearance: the menu bar and the scroll bars, which no screen of ours
// paints, are drawn in the appearance in effect and change with it, and keep the dark look over
// the always-dark screens (the launch splash, sign-in, registration). The whole window on the
// stand-in's demo account, on a desktop whose platform theme gives menu bars and scroll bars a
// light palette of their own (as the desktops' platform themes do). Colours are read from what
// the window shows (its backing store as last painted), so a part that is not repainted after a
// change shows the colours it kept.
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/LoadingSplash.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "support/AppTestSetup.h"
#include "support/DemoAppWindow.h"
#include "support/LayoutCheck.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/ShownDeletions.h"
#include "support/TestSupport.h"
#include "ui/LayoutAudit.h"
#include "ui/Theme.h"
#include "ui/ThemeStyle.h"

#include <QApplication>
#include <QBackingStore>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <qpa/qplatformbackingstore.h>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kWindowChromePassword = QStringLiteral("window-chrome-demo-password-1");

// The colours a part of the window shows: the track and the thumb of a scroll bar, the ground of
// the menu bar and the darkest and lightest pixel of its first item (its title's strokes).
struct ChromeColours {
    QColor menuBar;
    qreal menuTitleContrast = 0;
    QColor track;
    QColor thumb;
};

// The largest scroll bar shown in the window, outside its menus and sheets.
QScrollBar *windowChromeScrollBar(QWidget *window)
{
    QScrollBar *found = nullptr;
    for (QScrollBar *bar : window->findChildren<QScrollBar *>())
        if (bar->isVisible() && bar->window() == window && bar->maximum() > bar->minimum()
            && (!found || bar->height() * bar->width() > found->height() * found->width()))
            found = bar;
    return found;
}

// Where the style lays a scroll bar's groove and thumb out.
std::pair<QRect, QRect> windowChromeBarParts(const QScrollBar *bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    const QStyle *style = bar->style();
    return {style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar),
            style->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar)};
}

// What the window shows now: the events waiting are delivered (the repaints a change asked for
// among them), then its backing store is read.
ChromeColours windowChromeShown(QMainWindow &window)
{
    testsupport::deliverPostedEvents();
    const QImage shown = window.backingStore()->handle()->toImage();
    const qreal ratio = shown.devicePixelRatio();
    const auto at = [&](const QWidget *part, QPoint p) { return shown.pixelColor(part->mapTo(&window, p) * ratio); };

    ChromeColours c;
    const QMenuBar *bar = window.menuBar();
    c.menuBar = at(bar, QPoint(bar->width() - 20, bar->height() / 2));
    const QRect title = bar->actionGeometry(bar->actions().constFirst());
    qreal darkest = 1, lightest = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x) {
            const qreal l = at(bar, QPoint(x, y)).lightnessF();
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    c.menuTitleContrast = Theme::contrastRatio(QColor::fromRgbF(darkest, darkest, darkest), QColor::fromRgbF(lightest, lightest, lightest));
    if (QScrollBar *scroll = windowChromeScrollBar(&window)) {
        const auto [groove, thumb] = windowChromeBarParts(scroll);
        const bool vertical = scroll->orientation() == Qt::Vertical;
        // The track past the thumb's end, and the thumb's middle.
        const QPoint past = vertical ? QPoint(groove.center().x(), std::min(groove.bottom() - 2, thumb.bottom() + 4))
                                     : QPoint(std::min(groove.right() - 2, thumb.right() + 4), groove.center().y());
        c.track = at(scroll, past);
        c.thumb = at(scroll, thumb.center());
    }
    return c;
}

QString windowChromeName(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

class TestWindowChrome : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_window_chrome"), m_server.siteAddress());
        registerAllSections();
        testsupport::addDemoAccount(m_server.server().api(), kWindowChromePassword);
        Theme::shared().setAppearance(Theme::Appearance::light);
        // The desktop's own light palette for menu bars and scroll bars: the application palette's
        // change of appearance does not reach them.
        const QPalette desktop = QApplication::style()->standardPalette();
        QApplication::setPalette(desktop, "QMenuBar");
        QApplication::setPalette(desktop, "QScrollBar");
    }
    void cleanupTestCase() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void chromeFollowsTheAppearanceAndTheScreen();
    void chromeOfAlwaysDarkScreenWhileShown();

private:
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
};

// The launch splash, the sign-in and registration screens keep a dark menu bar (and a dark scroll
// bar, the registration screen's at the smallest window) in the light appearance; signed in, the menu bar and the scroll bar take each appearance
// in turn, and back.
void TestWindowChrome::chromeFollowsTheAppearanceAndTheScreen()
{
    Theme::shared().setAppearance(Theme::Appearance::light);
    auto updater = testsupport::updaterWithoutFeed();
    auto *root = new RootView(AuthStore::shared(), UpdateGateStore::shared(), SyncManager::shared(), *updater);
    MainWindow window(root, *updater);
    window.resize(1180, 760);
    window.show();
    const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
    const QColor luxGround = Theme::luxBackground();

    // The splash, drawn as it first shows (the launch replaces it within a few turns of the loop).
    layoutaudit::settle(&window);
    QVERIFY(testsupport::shownChild<LoadingSplash>(&window));
    {
        const QImage splash = window.grab().toImage();
        QVERIFY(splash.save(dir + QStringLiteral("/chrome-splash.png")));
        const QMenuBar *bar = window.menuBar();
        const QPoint at = bar->mapTo(&window, QPoint(bar->width() - 20, bar->height() / 2)) * splash.devicePixelRatio();
        QCOMPARE(splash.pixelColor(at).name(), luxGround.name());
    }

    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(root->launched(), 15000);
    AuthStore::shared().showRegister();
    window.resize(900, 600);  // the registration card fits the default window: the smallest scrolls
    for (const bool dark : {false, true}) {
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        QVERIFY(testsupport::waitForAnimations(&window));
        QTRY_COMPARE_WITH_TIMEOUT(windowChromeShown(window).menuBar.name(), luxGround.name(), 5000);
        const ChromeColours shown = windowChromeShown(window);
        QVERIFY2(shown.menuTitleContrast >= 4.5, qPrintable(QString::number(shown.menuTitleContrast)));
        QVERIFY2(shown.track.isValid(), "the registration screen shows no scroll bar at the smallest size");
        QCOMPARE(shown.track.name(), ThemeStyle::trackColor(true).name());
        QM_VERIFY_LAYOUT(&window);
        QVERIFY(window.grab().save(dir + QStringLiteral("/chrome-register-") + windowChromeName(dark) + QStringLiteral(".png")));
    }

    window.resize(1180, 760);
    Theme::shared().setAppearance(Theme::Appearance::light);
    AuthStore::shared().setPendingEmail(QString::fromLatin1(standin::demoEmail));
    AuthStore::shared().setPendingPassword(kWindowChromePassword);
    testsupport::run(AuthStore::shared().login());
    QTRY_VERIFY_WITH_TIMEOUT(root->mainView(), 15000);
    // The overview with its figures, longer than the window.
    QVERIFY(testsupport::waitForQuietNetwork(APIClient::shared(), 30000));
    // Light, dark, and light again: each switch repaints both in the new appearance.
    for (const bool dark : {false, true, false}) {
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        QVERIFY(testsupport::waitForAnimations(&window));
        const QString state = windowChromeName(dark);
        QTRY_COMPARE_WITH_TIMEOUT(windowChromeShown(window).menuBar.name(), Theme::color(Theme::Role::pageBackground, dark).name(), 5000);
        const ChromeColours shown = windowChromeShown(window);
        QVERIFY2(shown.menuTitleContrast >= 4.5, qPrintable(state + QLatin1Char(' ') + QString::number(shown.menuTitleContrast)));
        QVERIFY2(shown.track.isValid(), "the main view shows no scroll bar at the default size");
        QVERIFY2(shown.track.name() == ThemeStyle::trackColor(dark).name(), qPrintable(state + QLatin1Char(' ') + shown.track.name()));
        QVERIFY2(shown.thumb.name() == ThemeStyle::thumbColor(dark, false).name(), qPrintable(state + QLatin1Char(' ') + shown.thumb.name()));
        QM_VERIFY_LAYOUT(&window);
        QVERIFY(window.grab().save(dir + QStringLiteral("/chrome-main-") + state + QStringLiteral(".png")));
    }
    SyncManager::shared().stop();
    QCoro::waitFor(AuthStore::shared().logout());
}

// The menu bar takes the dark look while an always-dark screen shows, and loses it when the screen
// goes, without anything else asking for a repaint.
void TestWindowChrome::chromeOfAlwaysDarkScreenWhileShown()
{
    Theme::shared().setAppearance(Theme::Appearance::light);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&Quenmoor"));
    auto *screen = new QWidget;
    window.setCentralWidget(screen);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString light = Theme::color(Theme::Role::pageBackground, false).name();
    const QString lux = Theme::luxBackground().name();
    QTRY_COMPARE_WITH_TIMEOUT(windowChromeShown(window).menuBar.name(), light, 5000);
    auto *splash = new LoadingSplash(screen);
    splash->resize(screen->size());
    splash->show();
    QTRY_COMPARE_WITH_TIMEOUT(windowChromeShown(window).menuBar.name(), lux, 5000);
    splash->hide();
    QTRY_COMPARE_WITH_TIMEOUT(windowChromeShown(window).menuBar.name(), light, 5000);
    splash->show();
    QTRY_COMPARE_WITH_TIMEOUT(windowChromeShown(window).menuBar.name(), lux, 5000);
    testsupport::deleteShown(splash);
    QTRY_COMPARE_WITH_TIMEOUT(windowChromeShown(window).menuBar.name(), light, 5000);
}

QTEST_MAIN(TestWindowChrome)
#include "tst_window_chrome.moc"
