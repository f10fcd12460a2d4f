#pragma once
// The page background of a scrolled screen, beside kit::followTheme (KitPaint.h): screens call it
// when built and again from their theme refresh.
class QAbstractScrollArea;
class QWidget;

namespace kit {

// Paints `page` on the theme's page background and, when given, its scroll area and viewport
// (which would otherwise show the window colour around short content).
void applyPageBackground(QWidget *page, QAbstractScrollArea *scroll = nullptr);

} // namespace kit
