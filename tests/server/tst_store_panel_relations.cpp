// The store panels of the demo's app pages, at a fixed day and at the real today, against their own
// daily series, over every tracked app that has one (the App Store panel of the owned apps, the
// Google Play panel of the connected ones; beside the demo's, an owned app of each panel form the
// demo does not show), each relation reporting every violation it finds:
//   - a summary is the sum of its series over the days it states, and those are the last 30 of
//     the series; its changes are those against the 30 days before;
//   - a breakdown adds up to its total: a day's impressions by source, downloads by device and
//     sessions by app version; the countries, territories and referrers of the 30 days;
//   - a rate shown is the ratio of its own parts, and a ratio of two daily figures is no constant;
//   - two apps show the same figure only where their series are the same;
//   - the Mac and iPhone and iPad add up to all devices for what App Store Connect splits, and read
//     as all devices for what it does not;
//   - a listing change's impact is the series' sums over as many days before it as after it (the
//     window's days that have come), complete once its days have come and confounded when another
//     change falls inside it (where the page lists all of the window's days; a listed one always),
//     and it measures that day's listing changes;
//   - a top list (the top countries, the referrers, Google Play's countries and search terms,
//     the keyword gap, the optimizer's words to add) comes sorted by its figure, as it is drawn
//     in the order received;
//   - a review is of a version the app had on the day it was written, by the releases its page
//     shows (its timeline, its panel and its keyword history), and of no version they do not name.
#include "support/RouteWalk.h"

#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "routes/TrackedApps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QVersionNumber>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

namespace store_panel_relations {

using testsupport::RouteWalk;
using Violations = QStringList;

QString appName(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("name")].toString();
}

QDate dayOf(const QJsonValue &v)
{
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString compact(const QJsonValue &v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).chopped(1).mid(1);
}

bool near(double a, double b, double tolerance = 0.011)
{
    return std::abs(a - b) <= tolerance;
}

// A panel of some page: its route, the app and what it holds.
struct Panel {
    QString route;
    QString app;
    QJsonObject panel;
};

// The App Store panels with a series (for all devices) and the Google Play panels ready to show.
QList<Panel> panels(RouteWalk &walk, const char *member)
{
    QList<Panel> out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QString path = QStringLiteral("apps/%1").arg(a[QLatin1String("id")].toInteger());
        const QJsonObject page = walk.get(path);
        const QJsonObject panel = page[QLatin1String(member)].toObject();
        if (!panel[QLatin1String("series")].toArray().isEmpty())
            out.append({path + QLatin1Char(' ') + QLatin1String(member), appName(page), panel});
    }
    return out;
}

// The App Store panels for all devices, and with each device where the app reports both.
QList<Panel> devicePanels(RouteWalk &walk)
{
    QList<Panel> out;
    for (const Panel &p : panels(walk, "app_store")) {
        out.append(p);
        const QStringList devices = p.panel[QLatin1String("devices")].toVariant().toStringList();
        if (!devices.contains(QLatin1String("mac")) || !devices.contains(QLatin1String("mobile")))
            continue;
        const QString path = p.route.section(QLatin1Char(' '), 0, 0);
        for (const QString &device : {QStringLiteral("mac"), QStringLiteral("mobile")})
            out.append({path + QStringLiteral("?device=") + device + QStringLiteral(" app_store"), p.app,
                        walk.get(path + QStringLiteral("?device=") + device)[QLatin1String("app_store")].toObject()});
    }
    return out;
}

// Which parts of the panel App Store Connect splits by device (true) and which it reports for all
// devices together (false), by the keys the panel's cards and its device note read: the product
// page views and what is counted from them, the countries, the referrers, impressions by source,
// sessions by app version and the deletions come for all devices; the subscriptions and the
// crashes by device, as every other figure of a day (a key not named here is split). Fixed here
// rather than read from the answer, so that a part served for all devices and marked so still
// fails where it should be split.
const QJsonObject &deviceSplitOfAppStoreConnect()
{
    static const QJsonObject split{{QStringLiteral("product_page_views"), false}, {QStringLiteral("trafficSources"), false},
                                   {QStringLiteral("territories"), false},        {QStringLiteral("active_subscriptions"), true},
                                   {QStringLiteral("impressionsBySource"), false}, {QStringLiteral("crashes"), true},
                                   {QStringLiteral("sessionsByAppVersion"), false}, {QStringLiteral("deletions"), false},
                                   {QStringLiteral("deletion_rate"), false}};
    return split;
}

// The sum of a figure over the series' days from `from` through `through`, and how many of them
// the series holds.
std::pair<double, int> sumOver(const QJsonArray &series, const char *key, const QDate &from, const QDate &through)
{
    double sum = 0;
    int days = 0;
    for (const QJsonValue &d : series) {
        const QDate day = dayOf(d[QLatin1String("date")]);
        if (day < from || day > through)
            continue;
        sum += d[QLatin1String(key)].toDouble();
        ++days;
    }
    return {sum, days};
}

std::optional<double> changeOf(double before, double after)
{
    return before > 0 ? std::optional<double>(std::round((after - before) / before * 1000) / 10) : std::nullopt;
}

void checkChange(Violations &out, const QString &where, const QJsonValue &shown, double before, double after, int beforeDays)
{
    const std::optional<double> expected = beforeDays == 30 ? changeOf(before, after) : std::nullopt;
    if (shown.isDouble() != expected.has_value() || (expected && !near(shown.toDouble(), *expected, 0.051)))
        out << QStringLiteral("%1: %2, the series' 30 days against the 30 before give %3")
                   .arg(where, compact(shown), expected ? QString::number(*expected) : QStringLiteral("none"));
}

Violations summariesAreTheirSeriesSums(RouteWalk &walk)
{
    Violations out;
    for (const Panel &p : panels(walk, "play_console")) {
        const QJsonArray series = p.panel[QLatin1String("series")].toArray();
        const QJsonObject summary = p.panel[QLatin1String("summary")].toObject();
        const QDate from = dayOf(summary[QLatin1String("from")]), through = dayOf(summary[QLatin1String("through")]);
        const QDate last = dayOf(series.last()[QLatin1String("date")]);
        if (from.daysTo(through) + 1 != 30 || through != last)
            out << QStringLiteral("%1 (%2): the summary spans %3 to %4 (%5 days), the series ends %6")
                       .arg(p.route, p.app, from.toString(Qt::ISODate), through.toString(Qt::ISODate))
                       .arg(from.daysTo(through) + 1)
                       .arg(last.toString(Qt::ISODate));
        for (const char *key : {"installs", "uninstalls", "visitors", "acquisitions", "crashes", "anrs"}) {
            const auto [sum, days] = sumOver(series, key, from, through);
            if (!near(summary[QLatin1String(key)].toDouble(), sum))
                out << QStringLiteral("%1 (%2): summary %3 %4, its %5 days of series add to %6")
                           .arg(p.route, p.app, QLatin1String(key), compact(summary[QLatin1String(key)]))
                           .arg(days)
                           .arg(sum);
        }
        for (const char *key : {"installs", "visitors", "acquisitions"}) {
            const auto [before, beforeDays] = sumOver(series, key, from.addDays(-30), from.addDays(-1));
            checkChange(out, QStringLiteral("%1 (%2) %3_delta").arg(p.route, p.app, QLatin1String(key)),
                        summary[QLatin1String(key) + QLatin1String("_delta")], before, sumOver(series, key, from, through).first, beforeDays);
        }
    }
    for (const Panel &p : devicePanels(walk)) {
        if (!p.panel.contains(QLatin1String("summary")))
            continue;
        const QJsonArray series = p.panel[QLatin1String("series")].toArray();
        const QDate last = dayOf(series.last()[QLatin1String("date")]);
        const QJsonObject summary = p.panel[QLatin1String("summary")].toObject();
        for (const char *key : {"downloads", "impressions", "proceeds"}) {
            const auto [sum, days] = sumOver(series, key, last.addDays(-29), last);
            if (!near(summary[QLatin1String(key)].toDouble(), sum))
                out << QStringLiteral("%1 (%2): summary %3 %4, the last 30 days add to %5").arg(p.route, p.app, QLatin1String(key), compact(summary[QLatin1String(key)])).arg(sum);
        }
        for (const char *key : {"downloads", "impressions"}) {
            const auto [before, beforeDays] = sumOver(series, key, last.addDays(-59), last.addDays(-30));
            checkChange(out, QStringLiteral("%1 (%2) deltas.%3").arg(p.route, p.app, QLatin1String(key)),
                        p.panel[QLatin1String("deltas")][QLatin1String(key)], before, sumOver(series, key, last.addDays(-29), last).first, beforeDays);
        }
    }
    return out;
}

// The figures of a panel's series by day.
QHash<QString, QJsonObject> byDay(const QJsonArray &series)
{
    QHash<QString, QJsonObject> out;
    for (const QJsonValue &d : series)
        out.insert(d[QLatin1String("date")].toString(), d.toObject());
    return out;
}

void checkRows(Violations &out, const QString &where, const QJsonArray &rows, const QStringList &keys, const QJsonObject &totals, bool whole)
{
    for (const QString &key : keys) {
        double sum = 0;
        bool each = true;
        for (const QJsonValue &r : rows) {
            sum += r[key].toDouble();
            each &= r[key].toDouble() <= totals[key].toDouble() + 0.001;
        }
        if (whole ? !near(sum, totals[key].toDouble()) : !each)
            out << QStringLiteral("%1: the rows' %2 add to %3 against %4").arg(where, key).arg(sum).arg(compact(totals[key]));
    }
}

Violations breakdownsAddUpToTheirTotals(RouteWalk &walk)
{
    Violations out;
    for (const Panel &p : devicePanels(walk)) {
        const QHash<QString, QJsonObject> days = byDay(p.panel[QLatin1String("series")].toArray());
        const QJsonObject &split = deviceSplitOfAppStoreConnect();
        const bool narrowed = p.panel.contains(QLatin1String("device"));
        // What App Store Connect does not split reads as all devices.
        const auto allDevices = byDay(narrowed ? walk.get(p.route.section(QLatin1Char('?'), 0, 0))[QLatin1String("app_store")][QLatin1String("series")].toArray()
                                               : p.panel[QLatin1String("series")].toArray());
        for (const auto &[member, total, splitKey] : {std::tuple{"impressions_by_source", "impressions", "impressionsBySource"},
                                                      std::tuple{"downloads_by_device", "downloads", ""},
                                                      std::tuple{"sessions_by_app_version", "sessions", "sessionsByAppVersion"}}) {
            const QJsonObject breakdown = p.panel[QLatin1String(member)].toObject();
            const bool unsplit = narrowed && *splitKey && split.contains(QLatin1String(splitKey)) && !split[QLatin1String(splitKey)].toBool();
            const QStringList sources = breakdown[QLatin1String("sources")].toVariant().toStringList();
            for (const QJsonValue &d : breakdown[QLatin1String("series")].toArray()) {
                const QString day = d[QLatin1String("date")].toString();
                double sum = 0;
                for (const QString &s : sources)
                    sum += d[s].toDouble();
                const double expected = (unsplit ? allDevices : days).value(day)[QLatin1String(total)].toDouble();
                if (!near(sum, expected))
                    out << QStringLiteral("%1 (%2) %3 on %4: %5 against %6 %7").arg(p.route, p.app, QLatin1String(member), day).arg(sum).arg(QLatin1String(total)).arg(expected);
            }
        }
        // The top countries: the last 30 days of all devices.
        const QJsonArray territories = p.panel[QLatin1String("territories")].toArray();
        const QJsonArray series = p.panel[QLatin1String("series")].toArray();
        const QDate last = dayOf(series.last()[QLatin1String("date")]);
        const bool territoriesUnsplit = narrowed && split.contains(QLatin1String("territories")) && !split[QLatin1String("territories")].toBool();
        QJsonObject totals;
        QJsonArray totalsSeries;
        for (const QJsonObject &d : territoriesUnsplit ? allDevices : days)
            totalsSeries.append(d);
        for (const char *key : {"downloads", "proceeds", "impressions", "product_page_views"})
            totals.insert(QLatin1String(key), sumOver(totalsSeries, key, last.addDays(-29), last).first);
        QStringList reported;
        for (const char *key : {"downloads", "proceeds", "impressions"})
            if (!territories.isEmpty() && territories.first().toObject().contains(QLatin1String(key)))
                reported << QLatin1String(key);
        checkRows(out, QStringLiteral("%1 (%2) territories").arg(p.route, p.app), territories, reported, totals, true);
        QJsonObject views{{QStringLiteral("page_views"), totals[QLatin1String("product_page_views")]}};
        checkRows(out, QStringLiteral("%1 (%2) traffic sources").arg(p.route, p.app), p.panel[QLatin1String("traffic_sources")].toArray(),
                  {QStringLiteral("page_views")}, views, false);
    }
    for (const Panel &p : panels(walk, "play_console")) {
        const QJsonObject summary = p.panel[QLatin1String("summary")].toObject();
        checkRows(out, QStringLiteral("%1 (%2) countries").arg(p.route, p.app), p.panel[QLatin1String("countries")].toArray(),
                  {QStringLiteral("acquisitions"), QStringLiteral("visitors"), QStringLiteral("installs")}, summary, true);
        checkRows(out, QStringLiteral("%1 (%2) search terms").arg(p.route, p.app), p.panel[QLatin1String("search_terms")].toArray(),
                  {QStringLiteral("acquisitions"), QStringLiteral("visitors")}, summary, false);
    }
    return out;
}

void checkRate(Violations &out, const QString &where, const QJsonValue &rate, double part, double whole)
{
    if (whole > 0 && !(rate.isDouble() && near(rate.toDouble(), part / whole * 100, 0.006)))
        out << QStringLiteral("%1: %2 where %3 / %4 is %5 %").arg(where, compact(rate)).arg(part).arg(whole).arg(part / whole * 100);
}

Violations ratesAreTheirPartsRatios(RouteWalk &walk)
{
    Violations out;
    for (const Panel &p : devicePanels(walk)) {
        QSet<qint64> pageConversions;
        int viewed = 0;
        for (const QJsonValue &d : p.panel[QLatin1String("series")].toArray()) {
            if (d[QLatin1String("impressions")].isDouble())
                checkRate(out, QStringLiteral("%1 (%2) conversion_rate on %3").arg(p.route, p.app, d[QLatin1String("date")].toString()),
                          d[QLatin1String("conversion_rate")], d[QLatin1String("downloads")].toDouble(), d[QLatin1String("impressions")].toDouble());
            if (d[QLatin1String("product_page_views")].toDouble() > 0) {
                ++viewed;
                pageConversions.insert(std::llround(d[QLatin1String("downloads")].toDouble() / d[QLatin1String("product_page_views")].toDouble() * 100));
            }
        }
        if (viewed > 2 && pageConversions.size() == 1 && !p.panel.contains(QLatin1String("device")))
            out << QStringLiteral("%1 (%2): page view to download is %3 % on all %4 days").arg(p.route, p.app).arg(*pageConversions.begin()).arg(viewed);
        for (const QJsonValue &impact : p.panel[QLatin1String("change_impacts")].toArray()) {
            const QJsonObject windows = impact[QLatin1String("windows")].toObject();
            for (auto w = windows.begin(); w != windows.end(); ++w) {
                const QJsonObject m = w.value()[QLatin1String("metrics")].toObject();
                if (!m.contains(QLatin1String("conversion_rate")))
                    continue;
                for (const char *side : {"before", "after"})
                    checkRate(out, QStringLiteral("%1 (%2) impact %3, %4 days, conversion %5").arg(p.route, p.app, impact[QLatin1String("date")].toString(), w.key(), QLatin1String(side)),
                              m[QLatin1String("conversion_rate")][QLatin1String(side)], m[QLatin1String("downloads")][QLatin1String(side)].toDouble(),
                              m[QLatin1String("impressions")][QLatin1String(side)].toDouble());
            }
        }
    }
    for (const Panel &p : panels(walk, "play_console")) {
        const QJsonObject summary = p.panel[QLatin1String("summary")].toObject();
        checkRate(out, QStringLiteral("%1 (%2) summary conversion").arg(p.route, p.app), summary[QLatin1String("conversion_rate")],
                  summary[QLatin1String("acquisitions")].toDouble(), summary[QLatin1String("visitors")].toDouble());
        for (const char *table : {"countries", "search_terms"})
            for (const QJsonValue &r : p.panel[QLatin1String(table)].toArray())
                checkRate(out, QStringLiteral("%1 (%2) %3 %4").arg(p.route, p.app, QLatin1String(table), r[QLatin1String("value")].toString()),
                          r[QLatin1String("conversion_rate")], r[QLatin1String("acquisitions")].toDouble(), r[QLatin1String("visitors")].toDouble());
    }
    return out;
}

// How many numbers a value holds, at any depth.
int numbersIn(const QJsonValue &v)
{
    if (v.isDouble())
        return 1;
    int n = 0;
    if (v.isArray())
        for (const QJsonValue &e : v.toArray())
            n += numbersIn(e);
    if (v.isObject())
        for (const QJsonValue &e : v.toObject())
            n += numbersIn(e);
    return n;
}

// The figures of a panel that are computed from its series: its summary (but its days and the
// store rating), its changes, breakdown tables and the impacts of its listing changes. A figure
// of a single number is left out: two apps' series meet in one number now and then (a month's
// downloads in one country, 8,301 for both), where a table or summary shared is a copy.
QStringList derivedFigures(const QJsonObject &panel)
{
    QStringList out;
    QJsonObject summary = panel[QLatin1String("summary")].toObject();
    for (const char *key : {"from", "through", "rating"})
        summary.remove(QLatin1String(key));
    if (numbersIn(summary) > 1)
        out << QStringLiteral("summary ") + compact(summary);
    for (const char *key : {"deltas", "territories", "traffic_sources", "countries", "search_terms"}) {
        const QJsonValue v = panel[QLatin1String(key)];
        if (numbersIn(v) > 1)
            out << QLatin1String(key) + QLatin1Char(' ') + compact(v);
    }
    for (const QJsonValue &impact : panel[QLatin1String("change_impacts")].toArray()) {
        const QJsonObject windows = impact[QLatin1String("windows")].toObject();
        for (auto w = windows.begin(); w != windows.end(); ++w) {
            // A window that holds no day yet ("Window still filling") has no figure to share.
            const QJsonValue metrics = w.value()[QLatin1String("metrics")];
            if (numbersIn(metrics) > 1)
                out << QStringLiteral("impact over %1 days ").arg(w.key()) + compact(metrics);
        }
    }
    return out;
}

Violations twoAppsShareAFigureOnlyWithTheirSeries(RouteWalk &walk)
{
    Violations out;
    for (const char *member : {"app_store", "play_console"}) {
        const QList<Panel> list = panels(walk, member);
        for (qsizetype i = 0; i < list.size(); ++i)
            for (qsizetype j = i + 1; j < list.size(); ++j) {
                if (list[i].panel[QLatin1String("series")] == list[j].panel[QLatin1String("series")])
                    continue;
                const QStringList theirs = derivedFigures(list[j].panel);
                for (const QString &f : derivedFigures(list[i].panel))
                    if (theirs.contains(f))
                        out << QStringLiteral("%1 and %2 (%3) both read %4 from different series").arg(list[i].app, list[j].app, QLatin1String(member), f.left(160));
            }
    }
    return out;
}

Violations devicesAddUpToAllDevices(RouteWalk &walk)
{
    Violations out;
    const QList<Panel> list = devicePanels(walk);
    const QJsonObject &split = deviceSplitOfAppStoreConnect();
    for (const Panel &p : list)
        if (p.panel.contains(QLatin1String("device")) && p.panel[QLatin1String("device_split")].toObject() != split)
            out << QStringLiteral("%1 (%2) marks device_split %3, App Store Connect splits %4")
                       .arg(p.route, p.app, compact(p.panel[QLatin1String("device_split")]), compact(split));
    for (qsizetype i = 0; i + 2 < list.size(); ++i) {
        if (list[i].panel.contains(QLatin1String("device")) || !list[i + 1].panel.contains(QLatin1String("device")))
            continue;
        const Panel &all = list[i], &mac = list[i + 1], &mobile = list[i + 2];
        const QHash<QString, QJsonObject> macDays = byDay(mac.panel[QLatin1String("series")].toArray());
        const QHash<QString, QJsonObject> mobileDays = byDay(mobile.panel[QLatin1String("series")].toArray());
        QHash<QString, int> faults;
        QHash<QString, QString> example;
        for (const QJsonValue &d : all.panel[QLatin1String("series")].toArray()) {
            const QJsonObject day = d.toObject();
            const QString date = day[QLatin1String("date")].toString();
            for (auto it = day.begin(); it != day.end(); ++it) {
                if (!it.value().isDouble() || it.key() == QLatin1String("conversion_rate"))
                    continue;
                const bool unsplit = split.contains(it.key()) && !split[it.key()].toBool();
                const double m = macDays.value(date)[it.key()].toDouble(), o = mobileDays.value(date)[it.key()].toDouble();
                const bool holds = unsplit ? near(m, it.value().toDouble()) && near(o, it.value().toDouble()) : near(m + o, it.value().toDouble());
                if (!holds && faults[it.key()]++ == 0)
                    example.insert(it.key(), QStringLiteral("on %1 Mac %2, iPhone and iPad %3, all devices %4").arg(date).arg(m).arg(o).arg(it.value().toDouble()));
            }
        }
        for (auto it = faults.constBegin(); it != faults.constEnd(); ++it) {
            const bool unsplit = split.contains(it.key()) && !split[it.key()].toBool();
            out << QStringLiteral("%1 %2 (%3) on %4 days: %5").arg(all.app, it.key(), unsplit ? QStringLiteral("not split, so as all devices") : QStringLiteral("split, so adding up"))
                       .arg(it.value())
                       .arg(example.value(it.key()));
        }
    }
    return out;
}

Violations impactsAreTheirSeriesSums(RouteWalk &walk)
{
    Violations out;
    // The page lists every change of the days from its first listed day on (the release current
    // then on the day it came out, before them): a window wholly within those days is confounded
    // exactly when a listed change of another day falls inside it. A window reaching further back
    // may hold a change the page no longer lists, so there a listed change inside it makes it
    // confounded and none leaves it open. Some clean windows are judged in full.
    const QDate listedFrom = standin::firstListedChangeDay(walk.storeToday());
    int judgedClean = 0;
    for (const Panel &p : devicePanels(walk)) {
        const QJsonArray series = p.panel[QLatin1String("series")].toArray();
        if (series.isEmpty())
            continue;
        const QDate last = dayOf(series.last()[QLatin1String("date")]);
        QList<QDate> changeDays;
        QHash<QDate, QJsonArray> changesOn;
        for (const QJsonValue &e : p.panel[QLatin1String("change_events")].toArray()) {
            if (!changeDays.contains(dayOf(e[QLatin1String("date")])))
                changeDays.append(dayOf(e[QLatin1String("date")]));
            for (const QJsonValue &c : e[QLatin1String("changes")].toArray())
                changesOn[dayOf(e[QLatin1String("date")])].append(c);
        }
        for (const QJsonValue &impact : p.panel[QLatin1String("change_impacts")].toArray()) {
            const QDate day = dayOf(impact[QLatin1String("date")]);
            // The changes measured are that day's listing changes.
            if (impact[QLatin1String("changes")].toArray() != changesOn.value(day))
                out << QStringLiteral("%1 (%2) impact %3: changes %4, the day's change events %5")
                           .arg(p.route, p.app, day.toString(Qt::ISODate), compact(impact[QLatin1String("changes")]), compact(changesOn.value(day)));
            const QJsonObject windows = impact[QLatin1String("windows")].toObject();
            for (auto w = windows.begin(); w != windows.end(); ++w) {
                const int n = w.key().toInt();
                const QString where = QStringLiteral("%1 (%2) impact %3, %4 days").arg(p.route, p.app, day.toString(Qt::ISODate), w.key());
                const QJsonObject window = w.value().toObject();
                const bool complete = day.addDays(n - 1) <= last;
                bool listedInside = false;
                for (const QDate &other : changeDays)
                    listedInside |= other != day && other >= day.addDays(-n) && other <= day.addDays(n - 1);
                const bool seenWhole = day.addDays(-n) >= listedFrom;
                const bool confounded = window[QLatin1String("confounded")].toBool();
                judgedClean += seenWhole && !listedInside;
                if (window[QLatin1String("complete")].toBool() != complete || (listedInside && !confounded) || (seenWhole && !listedInside && confounded))
                    out << QStringLiteral("%1: complete %2 and confounded %3, its days give %4 and %5")
                               .arg(where, compact(window[QLatin1String("complete")]), compact(window[QLatin1String("confounded")]), complete ? u"true" : u"false",
                                    listedInside ? u"true" : seenWhole ? u"false" : u"either (it reaches before the listed days)");
                // Before and after span the same days: as many as have come of the window after
                // the day (and as the series holds before it).
                const int span = std::min(sumOver(series, "date", day.addDays(-n), day.addDays(-1)).second,
                                          sumOver(series, "date", day, day.addDays(n - 1)).second);
                const QJsonObject metrics = window[QLatin1String("metrics")].toObject();
                for (auto m = metrics.begin(); m != metrics.end(); ++m) {
                    if (m.key() == QLatin1String("conversion_rate"))
                        continue;
                    const QByteArray key = m.key().toLatin1();
                    const double before = sumOver(series, key.constData(), day.addDays(-span), day.addDays(-1)).first;
                    const double after = sumOver(series, key.constData(), day, day.addDays(span - 1)).first;
                    const QJsonObject delta = m.value().toObject();
                    if (!near(delta[QLatin1String("before")].toDouble(), before) || !near(delta[QLatin1String("after")].toDouble(), after))
                        out << QStringLiteral("%1 %2: %3 -> %4, the series' %5 days before the day and %5 from it give %6 -> %7")
                                   .arg(where, m.key(), compact(delta[QLatin1String("before")]), compact(delta[QLatin1String("after")]))
                                   .arg(span)
                                   .arg(before)
                                   .arg(after);
                    const std::optional<double> pct = changeOf(delta[QLatin1String("before")].toDouble(), delta[QLatin1String("after")].toDouble());
                    if (delta[QLatin1String("delta_pct")].isDouble() != pct.has_value() || (pct && !near(delta[QLatin1String("delta_pct")].toDouble(), *pct, 0.051)))
                        out << QStringLiteral("%1 %2: delta %3 for %4 -> %5").arg(where, m.key(), compact(delta[QLatin1String("delta_pct")]))
                                   .arg(delta[QLatin1String("before")].toDouble())
                                   .arg(delta[QLatin1String("after")].toDouble());
                }
            }
        }
    }
    if (judgedClean == 0)
        out << QStringLiteral("no impact window lies wholly within the listed days (from %1) with no other listed change: none was judged clean")
                   .arg(listedFrom.toString(Qt::ISODate));
    return out;
}

// Each row of a list whose figure (the first of `keys` a row has, compared in that order) is
// above that of the row before it; rows whose `catchAll` member reads `catchAllValue` only last.
void checkSortedByFigure(Violations &out, const QString &where, const QJsonArray &rows, const QStringList &keys, const char *catchAll = nullptr,
                         const char *catchAllValue = nullptr)
{
    const auto figures = [&keys](const QJsonValue &row) {
        QList<double> f;
        for (const QString &k : keys)
            f.append(row[k].toDouble());
        return f;
    };
    const auto isCatchAll = [&](const QJsonValue &row) { return catchAll && row[QLatin1String(catchAll)] == QLatin1String(catchAllValue); };
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (isCatchAll(rows[i]))
            continue;
        if (isCatchAll(rows[i - 1]) || figures(rows[i]) > figures(rows[i - 1]))
            out << QStringLiteral("%1: row %2 %3 comes after %4").arg(where).arg(i).arg(compact(rows[i]), compact(rows[i - 1]));
    }
}

Violations topListsAreSortedByTheirFigure(RouteWalk &walk)
{
    Violations out;
    for (const Panel &p : devicePanels(walk)) {
        const QJsonArray territories = p.panel[QLatin1String("territories")].toArray();
        bool downloads = false;
        for (const QJsonValue &t : territories)
            downloads |= t.toObject().contains(QLatin1String("downloads"));
        // The bar is the downloads when they are reported, else the proceeds.
        checkSortedByFigure(out, QStringLiteral("%1 (%2) territories").arg(p.route, p.app), territories,
                            downloads ? QStringList{QStringLiteral("downloads"), QStringLiteral("proceeds")} : QStringList{QStringLiteral("proceeds")});
        checkSortedByFigure(out, QStringLiteral("%1 (%2) traffic_sources").arg(p.route, p.app), p.panel[QLatin1String("traffic_sources")].toArray(),
                            {QStringLiteral("page_views")});
    }
    // The keyword gap's chips: the terms most competitors rank for first; the optimizer's words to
    // add: those that unlock the most keywords first.
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QJsonObject page = walk.page(id);
        checkSortedByFigure(out, QStringLiteral("apps/%1 (%2) gap").arg(id).arg(appName(page)), page[QLatin1String("gap")].toArray(),
                            {QStringLiteral("competitor_count")});
        checkSortedByFigure(out, QStringLiteral("apps/%1/optimize (%2) suggestion_details").arg(id).arg(appName(page)),
                            walk.get(QStringLiteral("apps/%1/optimize").arg(id))[QLatin1String("analysis")][QLatin1String("suggestion_details")].toArray(),
                            {QStringLiteral("count")});
    }
    for (const Panel &p : panels(walk, "play_console"))
        for (const char *table : {"countries", "search_terms"})
            checkSortedByFigure(out, QStringLiteral("%1 (%2) %3").arg(p.route, p.app, QLatin1String(table)), p.panel[QLatin1String(table)].toArray(),
                                {QStringLiteral("acquisitions"), QStringLiteral("visitors")}, "value", "other");
    return out;
}

Violations reviewsAreOfVersionsTheAppHad(RouteWalk &walk)
{
    Violations out;
    static const QRegularExpression ago(QStringLiteral("^(\\d+) days? ago$"));
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QJsonObject page = walk.page(id);
        const QVersionNumber current = QVersionNumber::fromString(page[QLatin1String("tracked_app")][QLatin1String("version")].toString());
        // The app's dated releases: its stored versions and the releases its panel marks.
        QList<std::pair<QVersionNumber, QDate>> releases;
        if (a[QLatin1String("platform")].toString() != QLatin1String("android"))
            for (const QJsonValue &v : walk.get(QStringLiteral("apps/%1/keyword-history").arg(id))[QLatin1String("history")][QLatin1String("versions")].toArray())
                if (dayOf(v[QLatin1String("date")]).isValid())
                    releases.append({QVersionNumber::fromString(v[QLatin1String("version")].toString()), dayOf(v[QLatin1String("date")])});
        for (const QJsonValue &e : page[QLatin1String("app_store")][QLatin1String("change_events")].toArray())
            for (const QJsonValue &c : e[QLatin1String("changes")].toArray())
                if (c[QLatin1String("field")].toString() == QLatin1String("version"))
                    releases.append({QVersionNumber::fromString(c[QLatin1String("to")].toString()), dayOf(e[QLatin1String("date")])});
        // The releases its listing timeline shows, and every version the app's data name.
        QSet<QVersionNumber> known{current};
        for (const QJsonValue &item : page[QLatin1String("metadata_changes")].toArray())
            for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
                if (item[QLatin1String("is_self")].toBool() && c[QLatin1String("field")].toString() == QLatin1String("version")) {
                    releases.append({QVersionNumber::fromString(c[QLatin1String("to")].toString()), dayOf(item[QLatin1String("date")])});
                    known.insert(QVersionNumber::fromString(c[QLatin1String("from")].toString()));
                }
        for (const auto &[released, on] : releases)
            known.insert(released);
        for (const QJsonValue &r : page[QLatin1String("reviews")].toArray()) {
            // (An app whose page shows no release names only its current version.)
            if (!releases.isEmpty() && !known.contains(QVersionNumber::fromString(r[QLatin1String("version")].toString())))
                out << QStringLiteral("%1's review %2 is of version %3, which no release of its page names")
                           .arg(appName(page), compact(r[QLatin1String("id")]), r[QLatin1String("version")].toString());
            const QVersionNumber version = QVersionNumber::fromString(r[QLatin1String("version")].toString());
            const auto match = ago.match(r[QLatin1String("at")].toString());
            const QDate written = match.hasMatch() ? walk.storeToday().addDays(-match.captured(1).toInt()) : QDate();
            const QString where = QStringLiteral("%1's review %2 (%3) of version %4")
                                      .arg(appName(page), compact(r[QLatin1String("id")]), r[QLatin1String("at")].toString(), version.toString());
            if (version > current)
                out << QStringLiteral("%1: newer than the app's version %2").arg(where, current.toString());
            for (const auto &[released, on] : releases)
                if (written.isValid() && (written < on) != (version < released))
                    out << QStringLiteral("%1: %2 came out on %3").arg(where, released.toString(), on.toString(Qt::ISODate));
        }
    }
    return out;
}

} // namespace store_panel_relations

class StorePanelRelationsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::RouteWalk> m_walks[2];

    // The demo, with an owned app of each panel form it does not show itself: the short App Store
    // panel of an iPhone app and of a Mac app, the whole panel with analytics not requested, and a
    // Google Play app's panel of the last 30 days; and a second of the user's Google Play apps ready
    // to show, beside Trail Notes (only the user's own apps have Play Console figures).
    testsupport::RouteWalk &walkOf(bool realToday)
    {
        auto &walk = m_walks[realToday ? 1 : 0];
        if (walk)
            return *walk;
        walk = std::make_unique<testsupport::RouteWalk>(realToday);
        auto &api = walk->api();
        std::lock_guard guard(api.lock());
        const qint64 demo = api.db()
                                .one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(standin::demoEmail)})
                                ->value(QStringLiteral("id"))
                                .toLongLong();
        const struct {
            const char *name, *platform, *storeId;
            standin::PanelVariant variant;
        } extra[] = {{"Tally Basic", "ios", "1500900001", standin::PanelVariant::basic},
                     {"Desk Basic", "mac", "1500900002", standin::PanelVariant::basic},
                     {"Quiet Reports", "ios", "1500900003", standin::PanelVariant::analyticsOff},
                     {"Trail Month", "android", "com.example.trailmonth", standin::PanelVariant::basic},
                     {"Summit Log", "android", "com.example.summitlog", standin::PanelVariant::playReady}};
        for (const auto &e : extra) {
            standin::TrackedAppSeed seed;
            seed.name = QString::fromLatin1(e.name);
            seed.platform = QString::fromLatin1(e.platform);
            seed.storeId = QString::fromLatin1(e.storeId);
            seed.owned = true;
            standin::setPanelVariant(api, standin::createTrackedApp(api, demo, seed), e.variant);
        }
        return *walk;
    }
    // The walk sees the demo's panels: Habit Forge's whole App Store panel, a second owned app and
    // a connected Google Play app.
    static bool sawThePanels(testsupport::RouteWalk &walk)
    {
        int appStore = 0, play = 0, impacts = 0;
        for (const QJsonValue &a : walk.trackedApps()) {
            const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
            appStore += !page[QLatin1String("app_store")][QLatin1String("series")].toArray().isEmpty();
            play += !page[QLatin1String("play_console")][QLatin1String("series")].toArray().isEmpty();
            impacts += !page[QLatin1String("app_store")][QLatin1String("change_impacts")].toArray().isEmpty();
        }
        if (appStore < 5 || play < 3 || impacts < 3)
            qWarning() << "panels seen: App Store" << appStore << "Google Play" << play << "with impacts" << impacts;
        return appStore >= 5 && play >= 3 && impacts >= 3;
    }

    // Each relation at the fixed day and at the real today (testsupport::bothDaysRows), the
    // violations it finds shown as warnings above the failure.
    void holds(const std::function<QStringList(testsupport::RouteWalk &)> &relation)
    {
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = walkOf(realToday);
        QVERIFY(sawThePanels(walk));
        const QString failure = testsupport::violationsShown(relation(walk));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private slots:
    void cleanupTestCase() { m_walks[0].reset(), m_walks[1].reset(); }

    void summaryIsTheSumOfItsSeriesOverItsStatedDays_data() { testsupport::bothDaysRows(); }
    void summaryIsTheSumOfItsSeriesOverItsStatedDays() { holds(store_panel_relations::summariesAreTheirSeriesSums); }
    void breakdownAddsUpToItsTotal_data() { testsupport::bothDaysRows(); }
    void breakdownAddsUpToItsTotal() { holds(store_panel_relations::breakdownsAddUpToTheirTotals); }
    void rateIsItsPartsRatio_data() { testsupport::bothDaysRows(); }
    void rateIsItsPartsRatio() { holds(store_panel_relations::ratesAreTheirPartsRatios); }
    void twoAppsShareAFigureOnlyWhereTheirSeriesDo_data() { testsupport::bothDaysRows(); }
    void twoAppsShareAFigureOnlyWhereTheirSeriesDo() { holds(store_panel_relations::twoAppsShareAFigureOnlyWithTheirSeries); }
    void macAndIPhoneAndIPadMakeAllDevices_data() { testsupport::bothDaysRows(); }
    void macAndIPhoneAndIPadMakeAllDevices() { holds(store_panel_relations::devicesAddUpToAllDevices); }
    void impactIsItsSeriesSums_data() { testsupport::bothDaysRows(); }
    void impactIsItsSeriesSums() { holds(store_panel_relations::impactsAreTheirSeriesSums); }
    void topListIsSortedByItsFigure_data() { testsupport::bothDaysRows(); }
    void topListIsSortedByItsFigure() { holds(store_panel_relations::topListsAreSortedByTheirFigure); }
    void reviewIsOfAVersionTheAppHad_data() { testsupport::bothDaysRows(); }
    void reviewIsOfAVersionTheAppHad() { holds(store_panel_relations::reviewsAreOfVersionsTheAppHad); }
};

QTEST_GUILESS_MAIN(StorePanelRelationsTest)
#include "tst_store_panel_relations.moc"
