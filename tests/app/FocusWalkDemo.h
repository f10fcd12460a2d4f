#pragma once
// The stand-in and the whole application's window on its demo account, signed in and active, for
// the tests that walk the keyboard's path through its screens (tst_focus_chain*.cpp).
#include "service/APIClient.h"
#include "support/AppTestSetup.h"
#include "support/DemoAppWindow.h"
#include "support/FocusWalk.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/controls/KitAccessible.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The shown popover or the open sheet (a modal window) over the demo window, or null.
inline QWidget *openedOverDemo()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

class FocusWalkDemo {
public:
    // Prepares the test's folders under `name`, and shows the window signed in with `password`;
    // on return the window shows, or the test has failed.
    void open(const QString &name, const QString &password)
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, name, m_server.siteAddress());
        kit::installAccessibility();
        registerAllSections();
        for (QNetworkAccessManager *network : APIClient::shared().findChildren<QNetworkAccessManager *>())
            QObject::connect(network, &QNetworkAccessManager::finished, &m_answers, [this] { ++m_answered; });
        m_root = std::make_unique<testsupport::DemoAppWindow>(m_server.server().api(), password);
        m_root->showSignedIn(true);
    }
    void close() { m_root.reset(); }

    testsupport::DemoAppWindow *window() const { return m_root.get(); }

    // Waits for the sheet or popover `sheet` that `open` opened over the window, and walks its
    // focus chain from its first stop, pressing each (a press that closes the sheet: `open` opens
    // it again). Returns it (null after a failure) for a caller's further shots.
    QWidget *walkOpened(const QString &sheet, const std::function<void()> &open)
    {
        QWidget *window = nullptr;
        [&] {
            open();
            if (QTest::currentTestFailed())
                return;
            QWidget *start = nullptr;
            QWidget *opened = waitForOpened(sheet, start);
            QVERIFY(opened);
            testsupport::FocusPressHooks hooks = pressHooks();
            hooks.reshow = [this, &sheet, &open, &opened]() -> QWidget * {
                closeOpened();
                if (!m_root->mainView())
                    m_root->showSignedIn(true);
                if (QTest::currentTestFailed())
                    return nullptr;
                m_root->activateWindow();
                open();
                QWidget *again = nullptr;
                opened = QTest::currentTestFailed() ? nullptr : waitForOpened(sheet, again);
                return again;
            };
            testsupport::walkFocusChain(sheet, start, opened, 1, hooks);
            window = opened;
        }();
        return QTest::currentTestFailed() ? nullptr : window;
    }

    // Hooks for a walk of the window's own screens: `show` shows the screen again, and `start` is
    // the walk's start on it; a press that signed out is undone by signing in again.
    testsupport::FocusPressHooks screenHooks(std::function<void()> show, std::function<QWidget *()> start)
    {
        testsupport::FocusPressHooks hooks = pressHooks();
        hooks.reshow = [this, show = std::move(show), start = std::move(start)]() -> QWidget * {
            closeOpened();
            if (!m_root->mainView())
                m_root->showSignedIn(true);
            if (QTest::currentTestFailed())
                return nullptr;
            show();
            if (QTest::currentTestFailed() || !settle())
                return nullptr;
            m_root->activateWindow();
            if (!QTest::qWaitForWindowActive(m_root.get()))
                return nullptr;
            return start();
        };
        return hooks;
    }

    // The hooks every walk of the window starts from: its settle, and the client's requests.
    testsupport::FocusPressHooks pressHooks()
    {
        testsupport::FocusPressHooks hooks;
        hooks.settle = [this] { settle(); };
        hooks.requestsAnswered = [this] { return m_answered; };
        return hooks;
    }

    // Closes whatever is open over the window, as the user closes it (by Escape).
    static void closeOpened()
    {
        for (int i = 0; i < 3 && openedOverDemo(); ++i) {
            QPointer<QWidget> window(openedOverDemo());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Escape);
            testsupport::deliverPostedEvents();
            if (window && window->isVisible())
                window->close();
            QTRY_VERIFY(!window || !window->isVisible());
            testsupport::deliverPostedEvents();
        }
    }
    standin::Api &api() { return m_server.server().api(); }

    // Once the screen's answers (and what they lead to) are in and its animations have played.
    bool settle()
    {
        if (!testsupport::waitForQuietNetwork(APIClient::shared(), 30000))
            return false;
        testsupport::deliverPostedEvents();
        return testsupport::waitForQuietNetwork(APIClient::shared(), 30000) && testsupport::waitForAnimations(m_root.get());
    }

private:
    // The sheet or popover opened over the window once it shows, settled and active, with its
    // first stop in `start`; null (and the test failed) where none opens.
    QWidget *waitForOpened(const QString &sheet, QWidget *&start)
    {
        QWidget *window = nullptr;
        [&] {
            QWidget *opened = nullptr;
            QVERIFY2(QTest::qWaitFor([&opened] { return (opened = openedOverDemo()) != nullptr; }, 10000), qPrintable(sheet));
            QPointer<QWidget> guard(opened);
            QVERIFY(settle());
            QVERIFY2(guard && guard->isVisible(), qPrintable(sheet));
            if (!opened->isActiveWindow()) {
                opened->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(opened));
            }
            start = testsupport::firstFocusStopOf(opened);
            QVERIFY2(start, qPrintable(sheet));
            window = opened;
        }();
        return window;
    }

    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
    // The client's requests answered since the window opened (the receiver goes first).
    int m_answered = 0;
    QObject m_answers;
    std::unique_ptr<testsupport::DemoAppWindow> m_root;
};
