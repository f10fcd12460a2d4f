#pragma once
// What the Setup page's sections keep while the page lives (drafts, open confirmations): a
// section built anew after a store change reads it back, so a rebuild loses no edit.
#include "analytics/setup/AnalyticsSetupDrafts.h"
#include "analytics/setup/AnalyticsSetupModels.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

struct AnalyticsSetupSectionState {
    // Alert rows, by the row's identity (rule id, kind and threshold): a saved change of kind or
    // threshold gives the row a new identity, and with it a fresh draft and no confirmation.
    QHash<QString, AnalyticsAlertDraft> alertDrafts;
    QSet<QString> confirmingAlertDelete;
    // The one open confirmation of the revenue rows.
    struct RevenuePending {
        bool disconnect = false;  // else: a new secret
        QString provider;
        bool operator==(const RevenuePending &) const = default;
    };
    std::optional<RevenuePending> revenuePending;
    // The erase section: whose data, the id as typed, and whether the question is open.
    AnalyticsEraseKind eraseKind = AnalyticsEraseKind::user;
    QString eraseValue;
    bool eraseConfirming = false;
    bool turnOffConfirming = false;
    // The app key section: whether "Issue a new App key?" is open.
    bool appKeyConfirming = false;
    // The code section: whether its panel is open, the snippet chosen (by id), and whether the
    // prompt's and the code's copy buttons read "Copied" (2 seconds after a copy).
    bool codeOpen = false;
    std::optional<QString> selectedSnippet;
    bool promptCopied = false;
    bool codeCopied = false;
    // The saved steps (and the count of saved steps writes) the steps draft was last reset from.
    std::optional<QList<AnalyticsSetupStep::Editable>> stepsDraftFrom;
    int stepsSavesSeen = -1;
    // The saved sampling the collection section's choice was last reset from.
    std::optional<std::pair<AnalyticsSampleMode, std::optional<double>>> savedSampling;
};

// The identity of an alert row: "12:drop:30" ("-" without a threshold).
QString analyticsAlertRowIdentity(const AnalyticsAlertRule &rule);
