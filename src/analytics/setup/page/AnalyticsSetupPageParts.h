#pragma once
// What the Setup page's frame and its section files share: starting a store action without
// waiting for it, and the page's text and button styles.
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QCoro/QCoroTask>

using SetupSectionKind = AnalyticsSetupStore::Section::Kind;

// Fire and forget: the store's actions keep their own state; the page only starts them.
template <class T>
void startSetupAction(QCoro::Task<T> task)
{
    [](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task));
}

inline ThemedLabel *setupText(const QString &text, qreal size = 12.5, Theme::Role role = Theme::Role::textSecondary, int weight = 400)
{
    auto *label = new ThemedLabel(text, appFont(size, weight), role, 1.0);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

inline AppButton *setupButton(const QString &title, AppButtonVariant variant = AppButtonVariant::outline)
{
    return new AppButton(title, std::nullopt, variant, AppButtonSize::small);
}
