#pragma once
// Small building blocks shared by the Settings cards and the security sheets.
#include "ui/Theme.h"
#include "ui/controls/ControlStyle.h"

#include <QString>

#include <optional>

class AppButton;
class QWidget;
class ThemedLabel;

namespace accountui {
// A plain-text label in the app font and a theme colour, wrapping when asked.
ThemedLabel *label(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent, bool wrap = false);
// A small AppButton.
AppButton *smallButton(const QString &title, AppButtonVariant variant, QWidget *parent, std::optional<QString> symbol = std::nullopt);
// A message beside a button: while hidden it keeps its room, so the button stays where it is.
void keepRoomWhenHidden(QWidget *widget);
} // namespace accountui
