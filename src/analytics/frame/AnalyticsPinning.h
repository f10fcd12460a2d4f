#pragma once
// Pinning a report page to the app's Overview: the page's kind, title and definition, with the
// store's current filters and period, become a new saved view pinned to the Overview. The events
// and paths pages (and the Overview itself) share the failure text of these writes.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsFailure.h"
#include "analytics/data/AnalyticsJSON.h"
#include "analytics/data/AnalyticsModels.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppButton;
#include "ui/controls/Popover.h"

// The text shown for a failed write of the Overview or of a pin: the "pinned" field error, else
// the alphabetically first field error, else the message; the fixed texts for analytics off and
// offline.
QString overviewFailureText(const AnalyticsFailure &failure);

class AnalyticsPinning {
public:
    AnalyticsPinning() = delete;

    // The body of POST "views". Unlike a saved view, it always carries "period_days" (null when
    // the view follows the page's default period).
    struct Body {
        AnalyticsViewKind kind;
        QString name;
        AnalyticsJSON definition = AnalyticsJSON::object();
        AnalyticsViewFilters filters;
        std::optional<qint64> periodDays;
        bool pinned = true;
        friend bool operator==(const Body &, const Body &) = default;
    };

    // The body for the store's current filters and period: the filters of the filter query (the
    // hidden ones are not in it); the period's day count when the range ends today and differs
    // from the page's default, else none (also for a custom range that ended earlier).
    static Body body(const AnalyticsAppStore &store, const AnalyticsViewKind &kind, const QString &name, const AnalyticsJSON::Object &definition);

    // Creates the pinned view under the write key "pin." + kind. None when it was created (a toast
    // says so) or when a newer pin of the same kind overtook it; else the failure's text.
    static QCoro::Task<std::optional<QString>> pin(AnalyticsAppStore *store, AnalyticsViewKind kind, QString name, AnalyticsJSON::Object definition);

    static QString writeKey(const AnalyticsViewKind &kind) { return QStringLiteral("pin.") + kind.rawValue(); }
};

template <>
struct json::Codec<AnalyticsPinning::Body> {
    static QJsonValue write(const AnalyticsPinning::Body &v, json::Keys keys);
    static void writeText(const AnalyticsPinning::Body &v, json::Keys keys, QByteArray &out);
};

// The small "Pin" button report pages place next to a report: it runs the page's pin action,
// shows its loading state (and takes no clicks) while it runs, and shows a failure in a popover
// under it; dismissing the popover clears the failure.
class AnalyticsPinButton : public QWidget {
    Q_OBJECT
public:
    using PinAction = std::function<QCoro::Task<std::optional<QString>>()>;
    explicit AnalyticsPinButton(PinAction pin, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    AppButton *button() const { return m_button; }
    // The popover showing the failure, while it is open.
    Popover *errorPopover() const { return m_popover; }
    // Closes the failure popover (as a click outside it does).
    void dismissError();

    // Runs the action, as a click does; ignored while it runs.
    void trigger();

signals:
    void finished();

private:
    void applyResult(std::optional<QString> error);
    void showError();

    PinAction m_pin;
    AppButton *m_button;
    bool m_busy = false;
    std::optional<QString> m_error;
    QPointer<Popover> m_popover;
};
