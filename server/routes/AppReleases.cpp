// The one release history of an app: the days its releases came out and their versions, made up
// from the app's name and fixed calendar days alone, so a release keeps its day and version
// whatever today is. The store side (the page's version, its timeline's release, its reviews'
// versions, the App Store panel's sessions by version, the stored releases of the keyword history)
// and the analytics side (the installs' versions, the version filter and comparison, the funnel's
// release markers) all read it.
#include "core/Api.h"
#include "routes/AppReleases.h"
#include "routes/MadeUpCalendar.h"

#include <algorithm>

namespace standin {

namespace {

struct ReleaseCadence {
    QDate first;  // the day of release 0
    int days;     // about this many days between two releases
    int firstVersion;  // release 0's version in tenths: 14 is "1.4"
    int firstBuild;    // release 0's build
};

// Between two releases the team makes a few builds (tested, not shipped): each release's build is
// a few above the one before.
constexpr int kBuildsPerRelease = 5;

// Every app's first release came out within two years of the made-up history's start.
ReleaseCadence cadenceOf(const QString &name)
{
    return ReleaseCadence{kMadeUpHistoryFrom.addDays(stableInt({name, u"first-release"}, 0, 700)), stableInt({name, u"release-cadence"}, 28, 44),
                          stableInt({name, u"first-version"}, 10, 24), stableInt({name, u"first-build"}, 20, 120)};
}

// The day release `number` came out: on the app's cadence, a week or so early or late.
QDate releaseDay(const QString &name, const ReleaseCadence &c, qint64 number)
{
    const int slack = c.days / 4;
    const int early = stableInt({name, u"release-day", QString::number(number)}, -slack, slack);
    return c.first.addDays(number * c.days + early);
}

// The number of the release current on `day` (the newest out by then); -1 before the first.
qint64 releaseNumberOn(const QString &name, const ReleaseCadence &c, const QDate &day)
{
    // A release lands within a quarter of the cadence of its slot, so the one current on a day is
    // the slot's, the one after or the one before.
    const qint64 slot = c.first.daysTo(day) >= 0 ? c.first.daysTo(day) / c.days : -1;
    for (qint64 n = slot + 1; n >= std::max<qint64>(0, slot - 1); --n)
        if (releaseDay(name, c, n) <= day)
            return n;
    return -1;
}

AppRelease releaseOf(const QString &name, const ReleaseCadence &c, qint64 number)
{
    number = std::max<qint64>(0, number);
    const qint64 tenths = c.firstVersion + number;
    // Strictly rising: each release's builds start above every build of the one before.
    const int build = int(c.firstBuild + number * kBuildsPerRelease + stableInt({name, u"build", QString::number(number)}, 0, kBuildsPerRelease - 1));
    return AppRelease{releaseDay(name, c, number), QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10), number, build};
}

} // namespace

AppRelease appReleaseOn(const QString &name, const QDate &day, int back)
{
    const ReleaseCadence c = cadenceOf(name);
    return releaseOf(name, c, releaseNumberOn(name, c, day) - back);
}

AppRelease appFirstRelease(const QString &name)
{
    return releaseOf(name, cadenceOf(name), 0);
}

QList<AppRelease> appReleases(const QString &name, const QDate &from, const QDate &today)
{
    const ReleaseCadence c = cadenceOf(name);
    QList<AppRelease> out;
    const qint64 oldest = std::max<qint64>(0, releaseNumberOn(name, c, from));
    for (qint64 n = releaseNumberOn(name, c, today); n >= oldest; --n)
        out.append(releaseOf(name, c, n));
    return out;
}

QString appVersionText(const QString &name, const QDate &today)
{
    return appReleaseOn(name, today).version;
}

QString sdkVersionText(const QString &storeVersion)
{
    return storeVersion + QStringLiteral(".0");
}

} // namespace standin
