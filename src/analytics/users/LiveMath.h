#pragma once
// The computations behind the live cards, pure functions of their inputs: the journeys of the
// most recently active installs, the pulse of the last minutes, the words of every rejection
// reason, stable identities for rejection rows and the place of a rejected event in its batch.
#include "analytics/users/LiveRecords.h"
#include "analytics/frame/AnalyticsEventChips.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <optional>

namespace LiveMath {

// The instant of a time that does not parse: the most distant past.
inline constexpr qint64 kUnparsedInstant = std::numeric_limits<qint64>::min();
// Milliseconds since the epoch of an ISO 8601 instant, or kUnparsedInstant.
qint64 instantOf(const QString &iso);

inline constexpr int kMaxJourneys = 8;
inline constexpr int kPulseSlots = 40;

struct Journey {
    QString install;  // "-" for events without one
    std::optional<qint64> row;
    LiveEvent last;
    bool debug = false;
    QList<AnalyticsEventChips::Chip> chips;  // oldest first, runs collapsed
    friend bool operator==(const Journey &, const Journey &) = default;
};

// At most 8 journeys, the install with the newest event first.
QList<Journey> journeys(const QList<LiveEvent> &events);
// One install's journey from its events (newest first, never empty).
Journey journey(const QString &install, const QList<LiveEvent> &events);
// (id, text, tone) of each event, oldest first.
QList<AnalyticsEventChips::Entry> chipSources(const QList<LiveEvent> &events);

struct Pulse {
    std::array<int, kPulseSlots> buckets{};  // oldest slot first
    qint64 installs = 0;
    qint64 debugEvents = 0;
    double perMinute = 0;
    double windowSeconds = 300;
    friend bool operator==(const Pulse &, const Pulse &) = default;
};
Pulse pulse(const QList<LiveEvent> &events, const QDateTime &now);
// The same over instants worked out before (instantOf of each event's `at`, in the same order).
Pulse pulse(const QList<LiveEvent> &events, const QList<qint64> &instants, qint64 nowMs);

struct ReasonText {
    QString title;
    QString detail;
    bool eventDropped = true;
    friend bool operator==(const ReasonText &, const ReasonText &) = default;
};
ReasonText reasonText(const LiveRejection &rejection);

// One identity per rejection, in the list's order; the oldest of identical rejections keeps the
// bare key, newer ones get "#1", "#2", ... so shown rows keep theirs as newer ones arrive.
QStringList rejectionIDs(const QList<LiveRejection> &rejections);
QString rejectionKey(const LiveRejection &rejection, QHash<QString, int> &counts);
// "whole batch" or "event #n of its batch".
QString batchPosition(const LiveRejection &rejection);

// "12.5" per minute as the pulse card writes it: whole above 10, one fraction digit below.
QString rateText(double perMinute);

} // namespace LiveMath
