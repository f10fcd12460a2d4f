#pragma once
// One GET below the app's analytics path for the models of this library: the decoded answer or
// the error it failed with (never thrown), so that each model sorts the outcome itself.
#include "analytics/data/AnalyticsAppStore.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

template <class T>
struct UsersFetchResult {
    std::optional<T> answer;
    std::exception_ptr error;
};

template <class T>
QCoro::Task<UsersFetchResult<T>> fetchUsersAnswer(AnalyticsService &service, qint64 inboxID, QString path, AnalyticsQuery query)
{
    UsersFetchResult<T> out;
    try {
        QCoro::Task<T> request = service.get<T>(inboxID, std::move(path), std::move(query));
        out.answer = co_await std::move(request);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}
