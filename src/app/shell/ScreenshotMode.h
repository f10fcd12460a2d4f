#pragma once
// `quenmoor --screenshots DIR`: renders the main screens against the backend of this build (a
// local stand-in server for the demo) into DIR as PNG files, in the light and the dark
// appearance, then ends. It runs with its own throw-away settings, cache and keychain, and signs
// up a fresh account for the signed-in screens. Returns the exit code.
#include <QString>

int runScreenshots(const QString &dir);

#include <QWidget>

#include <functional>

// Captures that areas above the shell add (src/Sections.cpp registers them); they run after the
// main screens, signed in. `save` checks a shown widget's layout and saves it in both appearances
// as <name>-light.png and <name>-dark.png.
using ScreenshotSave = std::function<void(QWidget &widget, const QString &name)>;
void registerScreenshotCapture(std::function<void(const ScreenshotSave &save)> capture);
