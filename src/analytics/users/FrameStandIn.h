/*
 * Declares the path from a live event to a painted chip, the text helpers for times and durations,
 * a shared clock and a panel with a retry button. The text and tone from classifyLiveEvent fill a
 * Source, collapseRepeats turns a list of those into Chips, and a Chip's text, tone and count are
 * what chipSize and paintChip take. Listeners of the clock should read its now() on each tick, so
 * that a fixed time reaches them too.
 */
#pragma once
// Temporary: the few shared analytics helpers this library needs until the frame library's
// widgets and helpers are merged in. Deleted at that merge.
#include "analytics/users/LiveRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

std::optional<QDateTime> parseAnalyticsTimestamp(const QString &iso);

namespace AnalyticsEventChips {
enum class Tone { open, step, done, money, paid, lost, screen, other };
struct Chip {
    qint64 id = 0;
    QString text;
    Tone tone = Tone::other;
    int count = 1;
    // Compares the id and count as well, so two chips that look alike but stem from different
    // events are unequal.
    friend bool operator==(const Chip &, const Chip &) = default;
};
struct Source {
    qint64 id = 0;
    QString text;
    Tone tone = Tone::other;
};
std::pair<QString, Tone> classifyLiveEvent(const QString &name, const LiveEvent &event);
QList<Chip> collapseRepeats(const QList<Source> &sources);
} // namespace AnalyticsEventChips

#include <QObject>
#include <QPainter>

QString analyticsShortRelativeTime(const QString &iso, const QDateTime &now);
QString analyticsDurationText(std::optional<double> seconds);

namespace AnalyticsEventChips {
QSizeF chipSize(const QString &text, int count);
void paintChip(QPainter &p, const QRectF &rect, const QString &text, Tone tone, int count, bool debug, bool highlighted);
QString livePropsText(const QList<LiveEvent::Prop> &props, int limit);
} // namespace AnalyticsEventChips

QSizeF analyticsBadgeSize(const QString &text);
void paintAnalyticsBadge(QPainter &p, const QPointF &topLeft, const QString &text);

// The shared one-second tick of the analytics pages.
class AnalyticsTicker : public QObject {
    Q_OBJECT
public:
    static AnalyticsTicker &shared();
    QDateTime now() const { return m_fixed ? *m_fixed : QDateTime::currentDateTimeUtc(); }
    // Ticks at once, so listeners redraw without waiting for the timer. Passing nullopt returns to
    // the system clock.
    void setFixedNow(std::optional<QDateTime> now) { m_fixed = std::move(now); emit tick(); }
signals:
    void tick();
private:
    AnalyticsTicker();
    std::optional<QDateTime> m_fixed;
};

#include <QWidget>
class QLabel;
class AnalyticsProblem : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsProblem(QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;
signals:
    void retry();
private:
    QLabel *m_message;
};
