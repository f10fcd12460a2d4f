#pragma once
// The desktop's one clock: every screen, store and poll of the app reads the time through
// now() (a component that takes a clock of its own, such as a poll's or the analytics pages'
// one-second clock, falls back to it). It is the system's clock unless a test (or a screenshot
// run) fixes it with setNowForTesting().
#include <QDate>
#include <QDateTime>

#include <functional>

namespace platform {

// The current instant, in UTC.
QDateTime now();
inline qint64 nowMs() { return now().toMSecsSinceEpoch(); }
inline qint64 nowSecs() { return now().toSecsSinceEpoch(); }
// Today in the user's zone.
inline QDate localToday() { return now().toLocalTime().date(); }

// Makes `source` the clock's time (its instants are read as UTC); an empty function puts the
// system's clock back.
void setNowForTesting(std::function<QDateTime()> source);

} // namespace platform
