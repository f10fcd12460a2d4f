/*
 * Builds themed labels and small buttons, and lets a widget hold its place in a layout while
 * hidden.
 */
#include "account/AccountWidgets.h"

#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"

namespace accountui {

ThemedLabel *label(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent, bool wrap)
{
    auto *l = new ThemedLabel(text, appFont(size, weight), role, 1.0, parent);
    l->setWordWrap(wrap);
    return l;
}

AppButton *smallButton(const QString &title, AppButtonVariant variant, QWidget *parent, std::optional<QString> symbol)
{
    return new AppButton(title, std::move(symbol), variant, AppButtonSize::small, parent);
}

void keepRoomWhenHidden(QWidget *widget)
{
    // sizePolicy() returns a copy, so the changed flag takes effect only once the policy is set
    // back on the widget.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace accountui
