#pragma once
// The editable copies that the steps section and each alert row keep before saving: plain
// values, compared with what is saved to tell whether there is anything to save.
#include "analytics/setup/AnalyticsSetupModels.h"

#include <QList>
#include <QString>

#include <optional>

struct AnalyticsStepsDraft {
    struct Step {
        QString key;
        QString label;  // empty: no label of its own
        bool hidden = false;
        friend bool operator==(const Step &, const Step &) = default;
    };
    QList<Step> steps;
    bool customOrder = false;

    // One step per saved step, in the server's order; a custom order when any step has a position.
    static AnalyticsStepsDraft fromSaved(const QList<AnalyticsSetupStep> &saved);
    // The saved steps' keys in the app's own order: by mean index, steps without one last, ties
    // in the server's order.
    static QList<QString> usageOrder(const QList<AnalyticsSetupStep> &saved);
    // True when a's key stands before b's in `order`; keys not in the order come after every key
    // that is; always false for an empty order.
    static bool usageOrderPrecedes(const Step &a, const Step &b, const QList<QString> &order);
    // The draft in the app's own order (unknown keys keep their order at the end), no custom order.
    AnalyticsStepsDraft inUsageOrder(const QList<AnalyticsSetupStep> &saved) const;
    bool differsFrom(const QList<AnalyticsSetupStep> &saved) const { return *this != fromSaved(saved); }

    friend bool operator==(const AnalyticsStepsDraft &, const AnalyticsStepsDraft &) = default;
};
size_t qHash(const AnalyticsStepsDraft::Step &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsStepsDraft &v, size_t seed = 0) noexcept;

struct AnalyticsAlertDraft {
    AnalyticsAlertKind kind = AnalyticsAlertKind::drop;
    QString threshold;  // as typed

    static AnalyticsAlertDraft fromRule(const AnalyticsAlertRule &rule);
    // The typed threshold as a whole number (spaces and tabs trimmed, optional sign, ASCII digits).
    std::optional<qint64> thresholdValue() const;
    // Sets the kind; drop and spike show the rule's own threshold when the kind is the rule's,
    // else "50" (drop) or "200" (spike); stopped keeps the text.
    void selectKind(AnalyticsAlertKind newKind, const AnalyticsAlertRule &rule);
    bool differs(const AnalyticsAlertRule &rule) const;
    bool isValid(const AnalyticsAlertThresholds &thresholds) const;

    friend bool operator==(const AnalyticsAlertDraft &, const AnalyticsAlertDraft &) = default;
};
size_t qHash(const AnalyticsAlertDraft &v, size_t seed = 0) noexcept;
