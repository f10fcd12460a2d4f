#pragma once
// The calendar of the stand-in's made-up history. Whatever the account did or saw happen (an
// app's listing changes and reviews, an outdated listing's reads, the passkeys it added, the
// versions of the update feed) happened on days counted from one fixed day, never from today,
// so a past event keeps its day whatever day the stand-in is asked on.
#include <QDate>

#include <algorithm>

namespace standin {

// The made-up history starts on this day.
inline const QDate kMadeUpHistoryFrom(2020, 1, 6);

// The number of the latest of the events that come every `every` days from `first` that fell on
// or before `day` (0 when none did yet).
inline qint64 latestOccurrence(const QDate &first, int every, const QDate &day)
{
    return std::max<qint64>(0, first.daysTo(day)) / every;
}

} // namespace standin
