#pragma once
// `quenmoor --screenshots DIR`: renders the main screens against the backend of this build (a
// local stand-in server for the demo) into DIR as PNG files, in the light and the dark
// appearance, then ends. It runs with its own throw-away settings, cache and keychain, and signs
// up a fresh account for the signed-in screens. Returns the exit code.
#include "app/AppSection.h"

#include <QString>
#include <QWidget>

#include <functional>

int runScreenshots(const QString &dir);

// Captures of screens the shell does not know (areas register them at start-up). A capture gets
// `both`, which saves a widget of its own in the light and the dark appearance under a name, with
// the same layout check as every other capture; it runs after the signed-in screens.
using ScreenshotBoth = std::function<void(QWidget &widget, const QString &name)>;
using ScreenshotSave = ScreenshotBoth;
using ScreenshotCapture = std::function<void(const ScreenshotBoth &both)>;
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
