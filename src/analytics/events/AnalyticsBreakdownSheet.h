#pragma once
// The sheet of one opened event: its name, kind and counts, the tools ("What happens next", the
// alert toggle, the pin button), the alert editor while the toggle is on, and the split of the
// event by a prop with the prop's daily trend and value table. It shows the drawer state of the
// events model and calls the model when the user acts; it starts no load by itself.
//
// A window-modal dialog opened with open() and deleted when it closes. Every way of dismissing
// it (Done, Escape, the window closing it) asks its owner through `closeRequested` once.
#include "analytics/events/AnalyticsEventsModel.h"
#include "ui/controls/PlainButton.h"

#include <QDialog>
#include <QPointer>

class AnalyticsAlertPanel;
class AnalyticsBadge;
class AnalyticsEmptyNote;
class AnalyticsMenuPill;
class AnalyticsPinButton;
class AnalyticsProblem;
class AnalyticsStaleLine;
class AnalyticsTrendBars;
class AnalyticsValueTable;
class AppButton;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;
class ThemedLabel;

// "Alert me" with a bell that carries a dot while an alert on the event fires.
class AnalyticsAlertToggle : public PlainButton {
    Q_OBJECT
public:
    explicit AnalyticsAlertToggle(QWidget *parent = nullptr);
    bool isOn() const { return isChecked(); }
    void setOn(bool on);
    bool isFiring() const { return m_firing; }
    void setFiring(bool firing);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hoverChanged() override { update(); }

private:
    bool m_firing = false;
};

// The placeholder of a split while its first answer loads.
class AnalyticsBreakdownSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsBreakdownSkeleton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The split of the event: the prop menu, the stale line and the data (trend and values).
class AnalyticsBreakdownBody : public QWidget {
    Q_OBJECT
public:
    AnalyticsBreakdownBody(AnalyticsEventsModel &model, QWidget *parent = nullptr);
    // Shows the breakdown (of the model's opened event) and the model's drawer state.
    void render(const AnalyticsEventBreakdown &breakdown);

    // The prop choices: the breakdown's props, the chosen prop first when it is not among them.
    static QStringList propChoices(const AnalyticsEventBreakdown &breakdown);
    // "No <event> events in <range>." and the 30-day text.
    static QString olderPeriodText();

    AnalyticsMenuPill *propPill() const { return m_pill; }
    AnalyticsEmptyNote *emptyNote() const { return m_empty; }
    AnalyticsStaleLine *staleLine() const { return m_stale; }
    QWidget *dataColumn() const { return m_data; }
    qreal dataOpacity() const;
    AnalyticsTrendBars *trendBars() const { return m_trendBars; }
    QWidget *trendPlaceholder() const { return m_trendPlaceholder; }
    ThemedLabel *trendMessage() const { return m_trendMessage; }
    AnalyticsValueTable *valueTable() const { return m_values; }
    ThemedLabel *valuesMessage() const { return m_valuesMessage; }

private:
    void renderTrend();
    void renderValues(const AnalyticsEventBreakdown &breakdown);

    QPointer<AnalyticsEventsModel> m_model;
    QVBoxLayout *m_column;
    AnalyticsEmptyNote *m_empty = nullptr;
    QWidget *m_split = nullptr;
    AnalyticsMenuPill *m_pill = nullptr;
    AnalyticsStaleLine *m_stale = nullptr;
    QWidget *m_data = nullptr;
    QVBoxLayout *m_dataColumn = nullptr;
    QGraphicsOpacityEffect *m_dim = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_dimmed = false;
    AnalyticsTrendBars *m_trendBars = nullptr;
    QWidget *m_trendPlaceholder = nullptr;
    ThemedLabel *m_trendMessage = nullptr;
    AnalyticsValueTable *m_values = nullptr;
    ThemedLabel *m_valuesMessage = nullptr;
    QStringList m_choices;
    std::optional<QString> m_chosen;
};

class AnalyticsBreakdownSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;
    static constexpr int minHeight = 420;
    static constexpr int idealHeight = 640;
    static constexpr int maxHeight = 760;

    AnalyticsBreakdownSheet(AnalyticsEventsModel &model, QString event, QWidget *parent);

    const QString &event() const { return m_event; }
    bool isAlerting() const { return m_alerting; }
    void toggleAlerting();
    // Closes the sheet without asking the owner (the owner already closed the drawer).
    void finish();

    // "1,234 events from 321 installs in this period." or "Values of one prop of this event.".
    static QString subtitleText(const std::optional<AnalyticsEventStat> &stat);
    static bool offersWhatHappensNext(const QString &event);

    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }
    AnalyticsBadge *badge() const { return m_badge; }
    AppButton *doneButton() const { return m_done; }
    AppButton *whatHappensNextButton() const { return m_next; }
    AnalyticsAlertToggle *alertToggle() const { return m_toggle; }
    AnalyticsPinButton *pinButton() const { return m_pin; }
    AnalyticsAlertPanel *alertPanel() const { return m_alertPanel; }
    AnalyticsBreakdownBody *body() const { return m_body; }
    AnalyticsProblem *problem() const { return m_problem; }
    AnalyticsBreakdownSkeleton *skeleton() const { return m_skeleton; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void whatHappensNext();
    // The user dismissed the sheet.
    void closeRequested();

public slots:
    void done(int result) override;

private:
    void render();
    void renderPin(const std::optional<QString> &prop);

    QPointer<AnalyticsEventsModel> m_model;
    QString m_event;
    bool m_alerting = false;
    bool m_finishing = false;

    ThemedLabel *m_title;
    QHBoxLayout *m_titleRow;
    AnalyticsBadge *m_badge = nullptr;
    std::optional<bool> m_badgeStandard;
    ThemedLabel *m_subtitle;
    AppButton *m_done;
    QScrollArea *m_scroll;
    QVBoxLayout *m_content;
    QHBoxLayout *m_tools;
    AppButton *m_next = nullptr;
    AnalyticsAlertToggle *m_toggle;
    AnalyticsPinButton *m_pin = nullptr;
    QString m_pinKey;
    AnalyticsAlertPanel *m_alertPanel = nullptr;
    AnalyticsBreakdownBody *m_body = nullptr;
    AnalyticsProblem *m_problem = nullptr;
    AnalyticsBreakdownSkeleton *m_skeleton = nullptr;
};
