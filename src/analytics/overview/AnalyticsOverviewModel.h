#pragma once
// The model of one app's Overview: the saved views report (loaded without filters), the pinned
// views shown as cards, the unpinned ones shown as chips, the suggestions shown while nothing is
// pinned, and the three writes the Overview offers (pin, unpin, add a suggestion) with their busy
// marks and the last error of each place.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "service/APIClient.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AnalyticsOverviewModel : public QObject {
    Q_OBJECT
public:
    // Where an error text is shown: a pinned card, the chips of unpinned views, the suggestions.
    struct Place {
        enum class Kind { card, chips, suggestions };
        Kind kind = Kind::chips;
        qint64 viewId = 0;  // card only
        static Place card(qint64 id) { return {Kind::card, id}; }
        static Place chips() { return {Kind::chips, 0}; }
        static Place suggestions() { return {Kind::suggestions, 0}; }
        bool operator==(const Place &) const = default;
    };

    // The body of POST "views" for a suggestion; every key is always written.
    struct SuggestionBody {
        AnalyticsViewKind kind;
        QString name;
        AnalyticsJSON definition;
        bool pinned = true;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("kind", &SuggestionBody::kind), json::field("name", &SuggestionBody::name),
                                   json::field("definition", &SuggestionBody::definition), json::field("pinned", &SuggestionBody::pinned));
        }
    };

    explicit AnalyticsOverviewModel(AnalyticsAppStore &store, QObject *parent = nullptr);

    AnalyticsAppStore &store() const { return *m_store; }
    AnalyticsReport<AnalyticsViewsResponse> *views() const { return m_views; }
    const QSet<qint64> &busyViews() const { return m_busyViews; }
    const std::optional<int> &busySuggestion() const { return m_busySuggestion; }

    // Pinned views by ascending position (a stable sort keeps the server's order among equals).
    QList<AnalyticsSavedView> pinnedViews() const;
    // Views without a position, in the server's order.
    QList<AnalyticsSavedView> unpinnedViews() const;
    // The server's suggestions while no view is pinned; none otherwise.
    QList<AnalyticsViewSuggestion> shownSuggestions() const;
    std::optional<QString> errorText(const Place &place) const;

    // Loads the saved views report, without the page's filters.
    QCoro::Task<void> loadViews();
    // Pins (POST) or unpins (DELETE) a view; a click on a busy view is ignored. Then reloads the
    // saved views and the store's saved funnel views.
    QCoro::Task<void> setPin(AnalyticsSavedView view, Place place, HTTPMethod method);
    // Creates and pins the shown suggestion at `index`; ignored while one is being added or for an
    // index outside the shown suggestions.
    QCoro::Task<void> addSuggestion(int index);

signals:
    void changed();

private:
    QCoro::Task<void> reloadAfterWrite();

    QPointer<AnalyticsAppStore> m_store;
    AnalyticsReport<AnalyticsViewsResponse> *m_views;
    QSet<qint64> m_busyViews;
    std::optional<int> m_busySuggestion;
    QHash<Place, QString> m_errors;
};

inline size_t qHash(const AnalyticsOverviewModel::Place &p, size_t seed = 0) noexcept { return qHashMulti(seed, int(p.kind), p.viewId); }
