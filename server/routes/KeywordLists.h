#pragma once
// Keyword lists made without a request (the demo account's).
#include "core/Api.h"

#include <QStringList>

namespace standin {
// Creates a list of the terms for the user, as POST keyword-lists does; returns its id. Call
// under the Api lock.
qint64 createKeywordList(Api &api, qint64 userId, const QString &name, const QString &country, const QStringList &terms,
                         const QString &platform = QStringLiteral("ios"));
} // namespace standin
