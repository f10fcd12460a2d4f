#pragma once
// `quenmoor --screenshots DIR`: renders the main screens against the backend of this build (a
// local stand-in server for the demo) into DIR as PNG files, in the light and the dark
// appearance, then ends. It runs in folders of its own (data with the history store, caches,
// settings: platform::useOwnFolders, from prepareQuenmoor) on a keychain in memory, and signs up a
// fresh account for the signed-in screens. Returns the exit code.
#include "app/AppSection.h"

#include <QString>
#include <QWidget>

#include <functional>

// `server`, when given, is the local stand-in to take them against in place of the build's backend
// (scripts/demo runs its stand-in on a port of its choice): an http address on this computer only.
int runScreenshots(const QString &dir, const QString &server = {});
// Whether `server` is such an address (http, this computer, no path).
bool isLocalScreenshotServer(const QString &server);

class AnalyticsPage;

// Captures of screens the shell does not know (areas register them at start-up). A capture gets
// `both`, which saves a widget in the light and the dark appearance under a name, with the same
// layout check as every other capture, and the main window's analytics frame; it runs after the
// signed-in screens.
using ScreenshotBoth = std::function<void(QWidget &widget, const QString &name)>;
using ScreenshotSave = ScreenshotBoth;
// An app's analytics page as a user meets it: `open` shows the page in the main window, inside the
// analytics frame (the app's header, the page tabs and the filters around it), and lets its first
// answers arrive; `window` is then what to save. A capture finds the page's own widget in it to
// wait for its report or to drive it.
struct ScreenshotFrame {
    std::function<void(qint64 inbox, const AnalyticsPage &page)> open;
    // A section of the main window, as its sidebar entry shows it, once its first answers arrived.
    std::function<void(AppSection section)> showSection;
    QWidget *window = nullptr;
    // The shown widget of class T in the window (the page just opened), or null.
    template <class T>
    T *shown() const
    {
        for (T *candidate : window->findChildren<T *>())
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
};
using ScreenshotCapture = std::function<void(const ScreenshotBoth &both, const ScreenshotFrame &frame)>;
void registerScreenshotCapture(ScreenshotCapture capture);

// A section whose screen fills only after a load of its own (the dashboard) tells the capture
// when its store holds that load's answer; the capture waits for it instead of a fixed time.
using ScreenshotReady = std::function<bool()>;
void registerScreenshotReadiness(AppSection section, ScreenshotReady ready);

// What registered captures share: a host painted with the page background for a page shown on its
// own, and a wait that lets the event loop run (loads, layout) for `ms` before the picture.
class ScreenshotPageHost final : public QWidget {
protected:
    void paintEvent(QPaintEvent *event) override;
};
void settleScreenshot(int ms);
