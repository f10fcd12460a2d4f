#pragma once
// The day the store routes take for today: rankings, rank checks and their history, the app
// pages' series, the dashboard, reverse lookup, the optimizer and the keyword history all read it,
// so one fixed day holds for the whole stand-in. The api setting "analytics.today" ("yyyy-MM-dd")
// fixes it, as it fixes the analytics routes' today; without it, today is the UTC date.
#include "core/Api.h"

#include <QDate>
#include <QDateTime>

namespace standin {

inline QDate storeToday(Api &api)
{
    const QDate fixed = QDate::fromString(api.setting(QStringLiteral("analytics.today")), QStringLiteral("yyyy-MM-dd"));
    return fixed.isValid() ? fixed : QDateTime::currentDateTimeUtc().date();
}

} // namespace standin
