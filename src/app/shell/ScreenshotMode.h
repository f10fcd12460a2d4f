#pragma once
// `quenmoor --screenshots DIR`: renders the main screens against the backend of this build (a
// local stand-in server for the demo) into DIR as PNG files, in the light and the dark
// appearance, then ends. It runs with its own throw-away settings, cache and keychain, and signs
// up a fresh account for the signed-in screens. Returns the exit code.
#include <QString>

#include <functional>

class QWidget;

int runScreenshots(const QString &dir);

// Captures of screens the shell cannot reach by itself (areas registered from src/Sections.cpp).
// Each runs once the demo account is signed in and saves its widgets with `save(widget, name)`:
// the widget in both appearances as <name>-light.png and <name>-dark.png, layout-checked.
using ScreenshotSaver = std::function<void(QWidget *widget, const QString &name)>;
using ScreenshotCapture = std::function<void(const ScreenshotSaver &save)>;
void registerScreenshotCapture(ScreenshotCapture capture);
