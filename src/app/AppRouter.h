#pragma once
// The navigation state of the signed-in main window: the selected section, the path of pushed
// screens, requests one screen hands to another, the part of Settings to scroll to, and the
// account the state belongs to. One router per window, made by the root view and kept for the
// window's life (sign-out does not clear it).
//
// Each observable field has its own change signal, emitted once per assignment (also when the
// value stays the same), plus changed() after every assignment. Setters are the two-way
// bindings: writing through one assigns that field and does nothing else.
#include "app/AppSection.h"
#include "app/ReverseLookupApp.h"
#include "app/Route.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// A request to research a term in a country and on a store.
struct PendingResearch {
    QString term;
    QString country;
    std::optional<StorePlatform> platform;
    bool operator==(const PendingResearch &) const = default;
};

// A request to look up which keywords an app ranks for.
struct PendingReverseLookup {
    StoreAppRef app;
    QString country;
    std::optional<ReverseLookupApp> seed;
    bool operator==(const PendingReverseLookup &) const = default;
};

// The part of the Settings screen to scroll to.
enum class SettingsAnchor { referral, appStoreConnect };

class AppRouter : public QObject {
    Q_OBJECT
public:
    explicit AppRouter(QObject *parent = nullptr);

    AppSection section() const { return m_section; }
    const QList<Route> &path() const { return m_path; }
    const std::optional<PendingResearch> &pendingResearch() const { return m_pendingResearch; }
    const std::optional<PendingReverseLookup> &pendingReverseLookup() const { return m_pendingReverseLookup; }
    std::optional<SettingsAnchor> settingsAnchor() const { return m_settingsAnchor; }

    // Bindings.
    void setSection(AppSection section);
    void setPath(QList<Route> path);
    void setPendingResearch(std::optional<PendingResearch> request);
    void setPendingReverseLookup(std::optional<PendingReverseLookup> request);
    void setSettingsAnchor(std::optional<SettingsAnchor> anchor);
    // Appends one route to the path (one assignment of the path).
    void push(const Route &route);

    // Removes the last route; nothing (and no signal) on an empty path.
    void back();
    // Empties the path, sets the anchor, then the section (the path is emptied also when the
    // section stays the same).
    void show(AppSection section, std::optional<SettingsAnchor> anchor = std::nullopt);
    // Analytics of one app: section analytics, no anchor, the path one analyticsApp route.
    void openAnalytics(qint64 inboxID, std::optional<AnalyticsPage> page = std::nullopt);
    // Feedback setup: section feedback, no anchor, the path one feedbackSetup route.
    void openFeedbackSetup(std::optional<qint64> inboxID = std::nullopt);
    // Researches a term: trims it (white space and line breaks); an empty result does nothing;
    // else stores the request and shows the keyword research section.
    void research(const QString &term, const QString &country, std::optional<StorePlatform> platform = std::nullopt);
    // A tracked app's detail: section apps, the path one app route; anchor and requests stay.
    void openApp(qint64 trackedAppId);
    // Records the signed-in account; a different account than the recorded one resets the
    // navigation state first.
    void setOwner(qint64 userId);

    // Identity of the screen shown: the last route's key, or "section:" and the section's raw
    // value when the path is empty.
    QString routeKey() const;
    // The last route of the path, if any.
    std::optional<Route> currentRoute() const;

signals:
    void sectionChanged();
    void pathChanged();
    void pendingResearchChanged();
    void pendingReverseLookupChanged();
    void settingsAnchorChanged();
    void changed();

private:
    AppSection m_section = AppSection::dashboard;
    QList<Route> m_path;
    std::optional<PendingResearch> m_pendingResearch;
    std::optional<PendingReverseLookup> m_pendingReverseLookup;
    std::optional<SettingsAnchor> m_settingsAnchor;
    std::optional<qint64> m_ownerUserID;
};
