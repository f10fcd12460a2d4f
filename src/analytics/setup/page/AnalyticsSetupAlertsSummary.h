#pragma once
// The one-line summary of an app's alert rules in the folded alerts header: "3 rules", then,
// while any enabled rule fires, a red dot and "1 firing" in red.
#include "analytics/setup/AnalyticsAlertModels.h"

#include <QList>
#include <QWidget>

class ThemedLabel;

class AnalyticsSetupAlertsSummary : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsSetupAlertsSummary(const QList<AnalyticsAlertRule> &rules, QWidget *parent = nullptr);
    ThemedLabel *summaryLabel() const { return m_summary; }
    // Nothing while no rule fires.
    ThemedLabel *firingLabel() const { return m_firing; }

private:
    ThemedLabel *m_summary;
    ThemedLabel *m_firing = nullptr;
};
