#pragma once
// The one-second clock of the analytics pages and the time texts that move on with it.
//
// `AnalyticsClock` is a single process-wide 1-second timer. Texts, rows and panels join it through
// an RAII `AnalyticsClock::Listener` (like the kit's spinner listener): the timer runs only while
// someone listens, and a listener leaves it when deactivated or destroyed. Its "now" can be
// injected (tests, screenshots), and a view tree can be frozen at a fixed "now" with
// `setAnalyticsFixedNow`: every time text under that widget then shows that instant and stops
// following the tick.
//
// `AnalyticsAgoText` (long form with a prefix and a suffix) and `AnalyticsTimeAgo` (compact form,
// raw timestamp as tooltip) parse their timestamp once and, on each tick, compare the new words
// with the shown ones: a text is only set (and repainted) when its words change.
// `AnalyticsClockContent` hands the current instant to a render function once a second.
#include <QDateTime>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class AnalyticsClock : public QObject {
    Q_OBJECT
public:
    static AnalyticsClock &shared();

    // The current instant (UTC): the injected source when one is set, else the system clock.
    QDateTime now() const;
    // Injects the source of "now"; an empty function restores the system clock.
    void setNowSource(std::function<QDateTime()> source);

    bool isRunning() const { return m_timer.isActive(); }
    int listenerCount() const { return m_active; }
    // Delivers one tick at once, with `now()` (tests and the benchmark; the timer does the same).
    void tickNow();

    // Membership of the clock. While active, `onTick` runs on every tick with the clock's now;
    // destroying the listener leaves the clock. Hold one as a member of the widget it updates.
    class Listener {
    public:
        explicit Listener(std::function<void(const QDateTime &)> onTick);
        ~Listener();
        Listener(const Listener &) = delete;
        Listener &operator=(const Listener &) = delete;
        void setActive(bool active);
        bool isActive() const { return m_active; }

    private:
        friend class AnalyticsClock;
        std::function<void(const QDateTime &)> m_onTick;
        bool m_active = false;
    };

private:
    AnalyticsClock();
    void add(Listener *listener);
    void remove(Listener *listener);

    QTimer m_timer;
    std::function<QDateTime()> m_nowSource;
    std::vector<Listener *> m_listeners;  // removed entries become null while a tick runs
    int m_active = 0;
    bool m_ticking = false;
};

// Freezes "now" for every time text under `root` (nothing follows the clock again).
void setAnalyticsFixedNow(QWidget *root, std::optional<QDateTime> now);
// The fixed "now" of `widget` or its nearest ancestor that has one.
std::optional<QDateTime> analyticsFixedNow(const QWidget *widget);

// Base of the self-updating time texts: joins the clock while shown, unless a fixed now applies.
class AnalyticsTickingLabel : public QLabel {
    Q_OBJECT
public:
    // The instant the text is computed at: the fixed now of the tree, else the clock's now.
    QDateTime effectiveNow() const;
    bool isListening() const { return m_listener.isActive(); }

protected:
    explicit AnalyticsTickingLabel(QWidget *parent);  // plain text in the surrounding font and colour
    // The words at `now`.
    virtual QString textAt(const QDateTime &now) const = 0;
    // Whether the text moves with the clock at all.
    virtual bool follows() const = 0;
    // Recomputes the text (for a fixed or the current now) and the subscription.
    void refresh();
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend void setAnalyticsFixedNow(QWidget *, std::optional<QDateTime>);
    void onTick(const QDateTime &now);
    void updateSubscription();
    std::optional<QDateTime> m_fixedNow;  // resolved from the tree when shown
    AnalyticsClock::Listener m_listener;
};

// "Last event " + "3 min ago" + "": prefix, long relative time and suffix joined as given; the
// caller's `never` text, unchanged and not ticking, when there is no timestamp. Plain text in the
// surrounding font and colour.
class AnalyticsAgoText : public AnalyticsTickingLabel {
    Q_OBJECT
public:
    AnalyticsAgoText(std::optional<QString> iso, QString never, QString prefix, QString suffix, QWidget *parent = nullptr);
    void setIso(std::optional<QString> iso);
    const std::optional<QString> &iso() const { return m_iso; }

protected:
    QString textAt(const QDateTime &now) const override;
    bool follows() const override { return m_iso.has_value(); }

private:
    std::optional<QString> m_iso;
    QDateTime m_instant;  // invalid when the timestamp does not parse
    QString m_never, m_prefix, m_suffix;
};

// "5m ago" in appFont 12 with tabular digits, secondary text colour, never cut; its tooltip is
// the raw timestamp with "T" as a blank and "Z" as " UTC".
class AnalyticsTimeAgo : public AnalyticsTickingLabel {
    Q_OBJECT
public:
    explicit AnalyticsTimeAgo(QString iso, QWidget *parent = nullptr);
    void setIso(const QString &iso);
    const QString &iso() const { return m_iso; }
    // The tooltip text of a timestamp: "2024-03-05 10:00:00 UTC".
    static QString tooltipText(const QString &iso);

protected:
    QString textAt(const QDateTime &now) const override;
    bool follows() const override { return true; }

private:
    QString m_iso;
    QDateTime m_instant;
};

// Calls `render` with the current instant now and then once a second while `owner` is shown
// (with the fixed now of the owner's tree, when it has one, and no ticking). The Qt form of a view
// whose content is rebuilt against the clock.
class AnalyticsClockContent : public QObject {
    Q_OBJECT
public:
    AnalyticsClockContent(QWidget *owner, std::function<void(const QDateTime &)> render);
    // Renders again at the current (or fixed) now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateSubscription();
    QPointer<QWidget> m_owner;
    std::function<void(const QDateTime &)> m_render;
    AnalyticsClock::Listener m_listener;
};
