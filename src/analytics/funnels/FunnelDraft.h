#pragma once
// The editable form of a custom funnel: its steps (an event, optionally narrowed by a prop
// condition) and its conversion window. Everything here is a pure value operation.
#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsJSON.h"
#include "analytics/data/AnalyticsModels.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct FunnelDraftStep {
    QString event;  // empty while none is picked
    std::optional<QString> prop;
    std::optional<QString> value;
    friend bool operator==(const FunnelDraftStep &, const FunnelDraftStep &) = default;
};
size_t qHash(const FunnelDraftStep &s, size_t seed = 0) noexcept;

struct FunnelDraft {
    static constexpr int kMaxSteps = 8;
    static constexpr int kMinSteps = 2;

    QList<FunnelDraftStep> steps;
    QString window = QStringLiteral("7d");

    // A new funnel: "app_open", then an empty step, within 7 days.
    static FunnelDraft initial();
    // A draft from a saved view's definition (see the source for how each value reads as text).
    static FunnelDraft fromDefinition(const AnalyticsJSON &definition);

    // At least two steps, every event set, no prop without a value.
    bool isRunnable() const;
    // The distinct non-empty events, in order of first appearance.
    QStringList eventNames() const;
    // The form that is sent and saved: prop and value kept only when both are set.
    FunnelDraft sendable() const;
    // The saved definition: the sendable steps and the window.
    AnalyticsFunnelDefinition definition() const;
    // "window", then steps[i][event] (and steps[i][prop], steps[i][value]) of the sendable form.
    QMap<QString, std::optional<QString>> queryItems() const;
    // When some step has a prop and the draft's window is offered without props, the last offered
    // window that allows them; otherwise unchanged.
    FunnelDraft fittingWindow(const QList<AnalyticsFunnelWindow> &windows) const;
    // The step's prop set; its value cleared when the prop changes. An index outside the steps,
    // or the same prop, changes nothing.
    FunnelDraft settingProp(int index, const std::optional<QString> &prop) const;
    // Swaps two steps in place; both indices must lie inside the list.
    void swapSteps(int i, int j);
    // "Step 3 · purchase · plan=?": the accessible summary of a step row.
    QString stepSummary(int index) const;

    friend bool operator==(const FunnelDraft &, const FunnelDraft &) = default;
};
size_t qHash(const FunnelDraft &d, size_t seed = 0) noexcept;

// The text of a stored JSON value: strings as they are, booleans "true"/"false", whole numbers
// below 10^15 without a decimal point, other numbers in their shortest form; nothing for null,
// objects and lists.
std::optional<QString> funnelDefinitionText(const AnalyticsJSON &value);

// The filters saved with a view: no period; variant only with an experiment, uval only with a
// uprop, didnt only without a did.
AnalyticsViewFilters analyticsViewFiltersFromState(const AnalyticsFilterState &state);
