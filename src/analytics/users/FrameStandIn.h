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
