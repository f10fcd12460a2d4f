/*
 * Builds the cache key of a report request and turns the loader's state, which the load in the
 * header sets, into the texts shown over or instead of a report.
 */
#include "analytics/data/AnalyticsReport.h"

// path is copied, not moved, into m_path: m_path is initialised before m_kind, which still needs
// path as its fallback.
AnalyticsReportBase::AnalyticsReportBase(QString path, std::optional<QString> kind, bool caches, QObject *parent)
    : QObject(parent), m_path(path), m_kind(kind.value_or(path)), m_caches(caches)
{
}

QString AnalyticsReportBase::cacheKey(qint64 inboxID, const QString &path, const QMap<QString, QString> &query)
{
    // QMap keeps its keys in ascending order of their UTF-16 code units, which for the query
    // names in use (ASCII) is the order of their Unicode scalar values.
    QByteArray text;
    bool first = true;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it) {
        if (!first)
            text += '&';
        first = false;
        text += it.key().toUtf8() + '=' + it.value().toUtf8();
    }
    // Unsigned arithmetic wraps on overflow. An empty query leaves 5381, so its key ends in
    // "1505".
    quint64 hash = 5381;
    for (char c : std::as_const(text))
        hash = hash * 33 + quint8(c);
    return QStringLiteral("analytics.") + QString::number(inboxID) + QLatin1Char('.') + path + QLatin1Char('.') + QString::number(hash, 16);
}

bool AnalyticsReportBase::showsSavedCopy() const
{
    return hasValue() && m_valueKey == m_requestedKey && !m_valueIsLive;
}

std::optional<QString> AnalyticsReportBase::problemText() const
{
    if (hasValue() || !m_failure || m_failure->kind() == AnalyticsFailure::Kind::disabled)
        return std::nullopt;
    return m_failure->text();
}

std::optional<QString> AnalyticsReportBase::staleText() const
{
    if (!m_isStale || !m_failure)
        return std::nullopt;
    // A stale value that is not the wanted request's saved copy belongs to an earlier request,
    // hence the other message.
    if (!showsSavedCopy())
        return m_failure->beforeLastChangeMessage();
    return QStringLiteral("Could not update: ") + m_failure->text() + QStringLiteral(" These are the last numbers saved on this computer.");
}

#include "moc_AnalyticsReport.cpp"
