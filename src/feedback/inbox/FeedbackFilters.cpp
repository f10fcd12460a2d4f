/*
 * Turns one filter setting into the parameters of a threads request and into the name its answer
 * is cached under. The status texts of rawValue serve both, and fromRaw reads them back. The typed
 * query passes through searchText before it is sent, and while it holds any text cacheKey gives no
 * name.
 */
#include "feedback/inbox/FeedbackFilters.h"

#include "platform/Graphemes.h"


namespace feedbackstatus {

QString rawValue(FeedbackStatusFilter status)
{
    switch (status) {
    case FeedbackStatusFilter::open: return QStringLiteral("open");
    case FeedbackStatusFilter::resolved: return QStringLiteral("resolved");
    case FeedbackStatusFilter::all: return QStringLiteral("all");
    }
    // Reached only by a value outside the enum, which then counts as the default status.
    return QStringLiteral("open");
}

std::optional<FeedbackStatusFilter> fromRaw(const QString &text)
{
    // Only cases listed in allCases are found, so a new status has to be added there as well as in
    // the two switches.
    for (FeedbackStatusFilter s : allCases())
        if (rawValue(s) == text)
            return s;
    return std::nullopt;
}

QString title(FeedbackStatusFilter status)
{
    switch (status) {
    case FeedbackStatusFilter::open: return QStringLiteral("Open");
    case FeedbackStatusFilter::resolved: return QStringLiteral("Resolved");
    case FeedbackStatusFilter::all: return QStringLiteral("All");
    }
    return {};
}

const QList<FeedbackStatusFilter> &allCases()
{
    static const QList<FeedbackStatusFilter> cases{FeedbackStatusFilter::open, FeedbackStatusFilter::resolved,
                                                   FeedbackStatusFilter::all};
    return cases;
}

} // namespace feedbackstatus

QString FeedbackFilters::searchText(const QString &query)
{
    const QString trimmed = query.trimmed();
    return trimmed.isEmpty() ? QString() : platform::firstGraphemes(trimmed, maxQueryCharacters);
}

bool FeedbackFilters::hasActiveFilters() const
{
    // The status does not count: resolved alone, with nothing else set, still gives false.
    if (inbox || category || platform || needsReply)
        return true;
    return !query.trimmed().isEmpty();
}

QueryMap FeedbackFilters::queryItems(qint64 limit, qint64 offset) const
{
    QueryMap items;
    items.insert(QStringLiteral("limit"), QString::number(limit));
    // Offset 0 is the first page and is not sent; limit 50 with default filters gives just
    // limit=50.
    if (offset > 0)
        items.insert(QStringLiteral("offset"), QString::number(offset));
    if (inbox)
        items.insert(QStringLiteral("inbox"), QString::number(*inbox));
    if (status != FeedbackStatusFilter::open)
        items.insert(QStringLiteral("status"), feedbackstatus::rawValue(status));
    if (category)
        items.insert(QStringLiteral("category"), *category);
    if (platform)
        items.insert(QStringLiteral("platform"), *platform);
    if (needsReply)
        items.insert(QStringLiteral("needs_reply"), QStringLiteral("1"));
    const QString q = searchText(query);
    if (!q.isEmpty())
        items.insert(QStringLiteral("q"), q);
    return items;
}

std::optional<QString> FeedbackFilters::cacheKey() const
{
    if (!query.trimmed().isEmpty())
        return std::nullopt;
    // Inbox 3, resolved and needing a reply gives "feedback_threads_3_resolved_any_any_nr". Limit
    // and offset are not part of the key, so different pages of one setting would share it.
    const QStringList parts{
        QStringLiteral("feedback_threads"),
        inbox ? QString::number(*inbox) : QStringLiteral("any"),
        feedbackstatus::rawValue(status),
        category.value_or(QStringLiteral("any")),
        platform.value_or(QStringLiteral("any")),
        needsReply ? QStringLiteral("nr") : QStringLiteral("all"),
    };
    return parts.join(QLatin1Char('_'));
}

namespace feedbackcache {
QString threadKey(qint64 id)
{
    return QStringLiteral("feedback_thread_") + QString::number(id);
}
} // namespace feedbackcache
