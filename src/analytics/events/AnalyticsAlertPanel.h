#pragma once
// The per-event alert editor of the breakdown sheet: the rules on the event (each with its
// delete button), the kind pills with the threshold field checked against the range the server
// allows, the save button, and the failure lines. It keeps only its editing state; rules, saves
// and deletes go through the events model.
#include "analytics/events/AnalyticsEventsModel.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class QLineEdit;
class QVBoxLayout;
class SegmentedPills;
class ThemedLabel;

class AnalyticsAlertPanel : public QWidget {
    Q_OBJECT
public:
    AnalyticsAlertPanel(AnalyticsEventsModel &model, QString event, QWidget *parent = nullptr);

    // ---- state (for the views and the tests) ----
    AnalyticsAlertKind kind() const { return m_kind; }
    const QString &threshold() const { return m_threshold; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    bool isEdited() const { return m_edited; }
    std::optional<AnalyticsPercentRange> range() const;
    bool thresholdValid() const;
    bool canSave() const;
    // Picks a kind as the pills do.
    void pickKind(AnalyticsAlertKind kind);
    // Types into the threshold field as the user does.
    void editThreshold(const QString &text);
    void save();
    void deleteRule(const AnalyticsAlertRule &rule);

    // The parts, for the tests.
    SegmentedPills *kindPills() const { return m_pills; }
    QLineEdit *thresholdField() const { return m_field; }
    AppButton *saveButton() const { return m_save; }
    QWidget *thresholdGroup() const { return m_thresholdGroup; }
    ThemedLabel *rangeErrorLabel() const { return m_rangeError; }
    QWidget *rulesFailure() const { return m_rulesFailure; }
    ThemedLabel *errorLabel() const { return m_errorLabel; }
    QList<QWidget *> ruleRows() const { return m_ruleRows; }

signals:
    void busyChanged(bool busy);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void modelChanged();
    void refreshThreshold();
    void render();
    void renderRules();
    QWidget *ruleRow(const AnalyticsAlertRule &rule);
    // What a rule's trash button is called ("Delete the alert: Drop by 50%").
    static QString deleteHelp(const AnalyticsAlertRule &rule);
    QList<AnalyticsAlertRule> eventRules() const;
    QCoro::Task<void> runSave(AnalyticsAlertKind kind, std::optional<qint64> threshold);
    QCoro::Task<void> runDelete(AnalyticsAlertRule rule);
    QCoro::Task<void> runReloadRules();

    QPointer<AnalyticsEventsModel> m_model;
    QString m_event;
    AnalyticsAlertKind m_kind = AnalyticsAlertKind::drop;
    QString m_threshold;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_edited = false;

    AnalyticsEventsModel::RulesState m_seenState;
    QList<AnalyticsAlertRule> m_seenRules;

    QVBoxLayout *m_rulesBox = nullptr;
    QWidget *m_rulesHolder = nullptr;
    QList<QWidget *> m_ruleRows;
    QList<AnalyticsAlertRule> m_shownRules;
    SegmentedPills *m_pills = nullptr;
    QWidget *m_thresholdGroup = nullptr;
    QWidget *m_fieldFrame = nullptr;
    QLineEdit *m_field = nullptr;
    AppButton *m_save = nullptr;
    ThemedLabel *m_rangeError = nullptr;
    QWidget *m_rulesFailure = nullptr;
    ThemedLabel *m_errorLabel = nullptr;
};
