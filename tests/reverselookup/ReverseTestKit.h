#pragma once
// The reverse lookup tests' setup: a signed-in client against the in-process server (ranking
// store and view model on a fake poll clock) with forced JSON answers.
#include "reverselookup/ReverseLookupViewModel.h"
#include "reverselookup/ReverseRankingStore.h"
#include "support/SignedInEnv.h"

#include <QJsonDocument>
#include <QJsonObject>

struct ReverseEnv : SignedInEnv {
    qint64 addApp(const QString &storeId, const QString &platform = QStringLiteral("ios")) { return addTrackedApp(storeId, platform); }
    void forceJson(const QString &method, const QString &path, const QByteArray &json, int times = 1)
    {
        force(method, path, standin::Reply::json(QJsonDocument::fromJson(json).object()), times);
    }
};
