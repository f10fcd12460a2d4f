/*
 * Wraps the root view in a top-level window and builds its menu. The constructor does all the
 * wiring: the update entry triggers the updater's view model, and that model's change signal in
 * turn enables or disables the entry. Sizing, raising and the about box are separate calls that
 * rely on nothing but the constructed window.
 */
#include "app/shell/MainWindow.h"

#include "app/Appearance.h"
#include "app/Updater.h"
#include "app/shell/RootView.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

namespace {
constexpr int kDefaultWidth = 1180;
constexpr int kDefaultHeight = 760;
} // namespace

MainWindow::MainWindow(RootView *root, UpdaterController &updater, QWidget *parent)
    : QMainWindow(parent), m_root(root), m_updaterModel(new UpdaterViewModel(updater, this))
{
    setWindowTitle(QStringLiteral("Quenmoor"));
    // The window takes ownership of the root view here and deletes it along with itself.
    setCentralWidget(m_root);
    setMinimumSize(900, 600);

    QMenu *appMenu = menuBar()->addMenu(QStringLiteral("&Quenmoor"));
    QAction *about = appMenu->addAction(QStringLiteral("About Quenmoor"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    m_checkForUpdates = appMenu->addAction(QStringLiteral("Check for Updates\u2026"));
    m_checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    // Read once by hand, because the signal connected below reports only later changes.
    m_checkForUpdates->setEnabled(m_updaterModel->canCheckForUpdates());
    connect(m_updaterModel, &UpdaterViewModel::canCheckForUpdatesChanged, this,
            [this] { m_checkForUpdates->setEnabled(m_updaterModel->canCheckForUpdates()); });
    connect(m_checkForUpdates, &QAction::triggered, m_updaterModel, &UpdaterViewModel::checkForUpdates);
    appMenu->addSeparator();
    QAction *quit = appMenu->addAction(QStringLiteral("Quit Quenmoor"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);
}

void MainWindow::placeCentred()
{
    resize(kDefaultWidth, kDefaultHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // On an available area of 1920 × 1040 at the origin, the centre is (959, 519), so a 1180 ×
        // 760 window moves to (369, 139).
        const QSize size = frameGeometry().size().expandedTo(QSize(kDefaultWidth, kDefaultHeight));
        move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

void MainWindow::bringToFront()
{
    // show() alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::showAbout()
{
    auto *box = new QMessageBox(this);
    // open() returns at once, so the box must delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About Quenmoor"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Quenmoor"));
    box->setInformativeText(QStringLiteral("Version ") + appVersionString());
    box->open();
}

#include "moc_MainWindow.cpp"
