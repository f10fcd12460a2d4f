/*
 * Splits one loaded list of saved views into pinned, unpinned and suggested ones on request, and
 * runs the writes that change it. A write sets its busy mark, sends the request, leaves a toast or
 * an error text, and reloads the list before it clears the mark, so its button stays blocked until
 * the reload has ended. The writing coroutines hold a QPointer to the model and test it after each
 * wait, because the model may be deleted meanwhile. They emit changed() along the way, and
 * listeners then read the state again.
 */
#include "analytics/overview/AnalyticsOverviewModel.h"

#include "analytics/frame/AnalyticsPinning.h"

#include <algorithm>

namespace {
// The path and the body are taken by value, so the coroutine frame owns them. The lambdas that
// call this are not coroutines and may be gone before the answer arrives.
QCoro::Task<AnalyticsViewEnvelope> overviewSend(AnalyticsService *service, qint64 inbox, QString path, HTTPMethod method, std::optional<AnyEncodable> body)
{
    QCoro::Task<AnalyticsViewEnvelope> sending = service->send<AnalyticsViewEnvelope>(inbox, std::move(path), method, std::move(body));
    co_return co_await std::move(sending);
}
} // namespace

AnalyticsOverviewModel::AnalyticsOverviewModel(AnalyticsAppStore &store, QObject *parent)
    : QObject(parent), m_store(&store),
      m_views(new AnalyticsReport<AnalyticsViewsResponse>(QStringLiteral("views"), QStringLiteral("overview.views"), true, this))
{
    connect(m_views, &AnalyticsReportBase::changed, this, &AnalyticsOverviewModel::changed);
}

QList<AnalyticsSavedView> AnalyticsOverviewModel::pinnedViews() const
{
    QList<AnalyticsSavedView> out;
    if (!m_views->value())
        return out;
    for (const AnalyticsSavedView &v : m_views->value()->views)
        if (v.position)
            out.append(v);
    // Views without a position were left out above, so both dereferences are valid. Positions 2,
    // 1, 1 come out as the two views at 1 in their former order, then the one at 2.
    std::stable_sort(out.begin(), out.end(), [](const AnalyticsSavedView &a, const AnalyticsSavedView &b) { return *a.position < *b.position; });
    return out;
}

QList<AnalyticsSavedView> AnalyticsOverviewModel::unpinnedViews() const
{
    QList<AnalyticsSavedView> out;
    if (!m_views->value())
        return out;
    for (const AnalyticsSavedView &v : m_views->value()->views)
        if (!v.position)
            out.append(v);
    return out;
}

QList<AnalyticsViewSuggestion> AnalyticsOverviewModel::shownSuggestions() const
{
    if (!m_views->value() || !pinnedViews().isEmpty())
        return {};
    return m_views->value()->suggestions;
}

std::optional<QString> AnalyticsOverviewModel::errorText(const Place &place) const
{
    const auto it = m_errors.constFind(place);
    return it == m_errors.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> AnalyticsOverviewModel::loadViews()
{
    if (!m_store)
        co_return;
    QCoro::Task<void> loading = m_views->load(m_store.data(), {}, false);
    co_await std::move(loading);
}

QCoro::Task<void> AnalyticsOverviewModel::reloadAfterWrite()
{
    QPointer<AnalyticsOverviewModel> self(this);
    QCoro::Task<void> views = loadViews();
    co_await std::move(views);
    // Either object may have been deleted during the first wait, so both are tested before the
    // store is used again.
    if (!self || !m_store)
        co_return;
    QCoro::Task<std::optional<AnalyticsFailure>> funnels = m_store->loadFunnelViews();
    co_await std::move(funnels);
}

QCoro::Task<void> AnalyticsOverviewModel::setPin(AnalyticsSavedView view, Place place, HTTPMethod method)
{
    if (m_busyViews.contains(view.id) || !m_store)
        co_return;
    QPointer<AnalyticsOverviewModel> self(this);
    // The mark is set before the first wait, so a second click on the same view finds it and
    // returns above. Other views can still be written meanwhile.
    m_busyViews.insert(view.id);
    m_errors.remove(place);
    emit changed();

    AnalyticsService *service = &m_store->service();
    // The inbox is read once here and captured by value, so the request keeps the inbox of the
    // click even if the store moves to another one.
    const qint64 inbox = m_store->inboxID();
    const QString path = QStringLiteral("views/%1/pin").arg(view.id);
    std::function<QCoro::Task<AnalyticsViewEnvelope>()> operation = [service, inbox, path, method] {
        return overviewSend(service, inbox, path, method, std::nullopt);
    };
    // The name holds the view id, for example "overview.pin.7" for view 7, so writes to different
    // views go under different names.
    QCoro::Task<AnalyticsFetch<AnalyticsViewEnvelope>> writing =
        m_store->write<AnalyticsViewEnvelope>(QStringLiteral("overview.pin.%1").arg(view.id), std::move(operation));
    const AnalyticsFetch<AnalyticsViewEnvelope> fetch = co_await std::move(writing);
    if (!self)
        co_return;
    // A result that is neither a value nor a failure leaves no message, but the reload and the
    // clearing of the mark still follow.
    if (fetch.kind() == AnalyticsFetch<AnalyticsViewEnvelope>::Kind::value && m_store)
        m_store->toasts().show(method == HTTPMethod::delete_ ? QStringLiteral("Unpinned from the Overview.") : QStringLiteral("Pinned to the Overview."));
    else if (fetch.kind() == AnalyticsFetch<AnalyticsViewEnvelope>::Kind::failed)
        m_errors.insert(place, overviewFailureText(*fetch.failure()));
    emit changed();

    QCoro::Task<void> reloading = reloadAfterWrite();
    co_await std::move(reloading);
    if (!self)
        co_return;
    m_busyViews.remove(view.id);
    emit changed();
}

QCoro::Task<void> AnalyticsOverviewModel::addSuggestion(int index)
{
    if (m_busySuggestion || !m_store)
        co_return;
    // The index counts in the list as it is now. Once a view is pinned this list is empty, so a
    // late click ends at the range check.
    const QList<AnalyticsViewSuggestion> shown = shownSuggestions();
    if (index < 0 || index >= shown.size())
        co_return;
    QPointer<AnalyticsOverviewModel> self(this);
    m_busySuggestion = index;
    m_errors.remove(Place::suggestions());
    emit changed();

    const AnalyticsViewSuggestion &s = shown[index];
    // The body copies the fields, and the operation captures that copy, so it owns what it sends.
    // The last value asks for the new view to be pinned at once.
    const SuggestionBody body{s.kind, s.name, s.definition, true};
    AnalyticsService *service = &m_store->service();
    const qint64 inbox = m_store->inboxID();
    std::function<QCoro::Task<AnalyticsViewEnvelope>()> operation = [service, inbox, body] {
        return overviewSend(service, inbox, QStringLiteral("views"), HTTPMethod::post, AnyEncodable(body));
    };
    QCoro::Task<AnalyticsFetch<AnalyticsViewEnvelope>> writing = m_store->write<AnalyticsViewEnvelope>(QStringLiteral("overview.suggestion"), std::move(operation));
    const AnalyticsFetch<AnalyticsViewEnvelope> fetch = co_await std::move(writing);
    if (!self)
        co_return;
    if (fetch.kind() == AnalyticsFetch<AnalyticsViewEnvelope>::Kind::value && m_store)
        m_store->toasts().show(QStringLiteral("Pinned to the Overview."));
    else if (fetch.kind() == AnalyticsFetch<AnalyticsViewEnvelope>::Kind::failed)
        m_errors.insert(Place::suggestions(), overviewFailureText(*fetch.failure()));
    emit changed();

    QCoro::Task<void> reloading = reloadAfterWrite();
    co_await std::move(reloading);
    if (!self)
        co_return;
    // Cleared after the reload, because until then the index still blocks a second addition.
    m_busySuggestion.reset();
    emit changed();
}

#include "moc_AnalyticsOverviewModel.cpp"
