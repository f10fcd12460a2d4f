/*
 * Turns dashboard records into the order, filtering and text shown on the dashboard. A sort is
 * kept as text such as "vis:d": toggleAppSort writes it, parseAppSort reads it, and filteredApps
 * applies the parsed form through appOrder. The figures follow a second path, where percentChange
 * and conversionChange yield optional numbers that fit deltaChip, and an empty optional carries
 * missing data through to the caller. The functions share no state except the name collator.
 */
#include "dashboard/DashboardRules.h"

#include "ui/Formatting.h"
#include "ui/charts/WebSparkline.h"

#include <QCollator>
#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace dashboardrules {

QString rawValue(AppSortField field)
{
    switch (field) {
    case AppSortField::name:
        return QStringLiteral("name");
    case AppSortField::impressions:
        return QStringLiteral("impressions");
    case AppSortField::top10:
        return QStringLiteral("top10");
    case AppSortField::top50:
        return QStringLiteral("top50");
    case AppSortField::vis:
        break;
    }
    return QStringLiteral("vis");
}

std::optional<AppSortField> appSortFieldFromRaw(const QString &raw)
{
    for (AppSortField f : {AppSortField::name, AppSortField::impressions, AppSortField::top10, AppSortField::top50,
                           AppSortField::vis})
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

std::optional<AppSort> parseAppSort(const QString &raw)
{
    // Empty pieces are dropped before the count, so "vis:" yields one piece and is rejected, while
    // any second piece other than "a" means descending.
    const QStringList pieces = raw.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<AppSortField> field = appSortFieldFromRaw(pieces.at(0));
    if (!field)
        return std::nullopt;
    return AppSort{*field, pieces.at(1) == QLatin1String("a")};
}

QString toggleAppSort(const QString &currentRaw, AppSortField field)
{
    const std::optional<AppSort> current = parseAppSort(currentRaw);
    bool ascending;
    // Choosing the field in use flips it, "vis:d" to "vis:a". A new field starts descending,
    // except name, which starts ascending; unreadable current text counts as no sort.
    if (current && current->field == field)
        ascending = !current->ascending;
    else
        ascending = field == AppSortField::name;
    return rawValue(field) + QLatin1Char(':') + (ascending ? QLatin1Char('a') : QLatin1Char('d'));
}

namespace {
const QCollator &nameCollator()
{
    // Built once, with the default locale at the time of the first call; a later locale change
    // does not reach it.
    static const QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Apps without a value never come first; apps with one come before those without.
bool optionalOrder(const std::optional<qint64> &a, const std::optional<qint64> &b, bool ascending)
{
    // Testing a first makes two empty values equal in both directions, as the strict weak ordering
    // of std::stable_sort demands.
    if (!a)
        return false;
    if (!b)
        return true;
    return ascending ? *a < *b : *a > *b;
}

bool checkedOrder(const DashboardApp &a, const DashboardApp &b, qint64 va, qint64 vb, bool ascending)
{
    // Never-checked apps go last in either direction, whatever their counts; two of them tie and
    // keep their incoming order.
    if (a.lastCheckedAt.isNever() || b.lastCheckedAt.isNever())
        return !a.lastCheckedAt.isNever() && b.lastCheckedAt.isNever();
    return ascending ? va < vb : va > vb;
}
} // namespace

bool appOrder(const DashboardApp &a, const DashboardApp &b, const AppSort &sort)
{
    switch (sort.field) {
    case AppSortField::name: {
        const int c = nameCollator().compare(a.name, b.name);
        // Descending swaps the test rather than negating it, since !(c < 0) would be true for
        // equal names and break the sort.
        return sort.ascending ? c < 0 : c > 0;
    }
    case AppSortField::impressions:
        return optionalOrder(a.impressions, b.impressions, sort.ascending);
    case AppSortField::vis:
        return optionalOrder(a.visibilityDelta, b.visibilityDelta, sort.ascending);
    case AppSortField::top10:
        return checkedOrder(a, b, a.inTop10, b.inTop10, sort.ascending);
    case AppSortField::top50:
        return checkedOrder(a, b, a.inTop50, b.inTop50, sort.ascending);
    }
    return false;
}

QList<DashboardApp> filteredApps(const QList<DashboardApp> &apps, const QString &filter, const std::optional<AppSort> &sort)
{
    const QString needle = filter.trimmed();
    QList<DashboardApp> out;
    if (needle.isEmpty()) {
        out = apps;
    } else {
        out.reserve(apps.size());
        for (const DashboardApp &app : apps)
            if (app.name.contains(needle, Qt::CaseInsensitive) || app.country.contains(needle, Qt::CaseInsensitive))
                out.append(app);
    }
    if (sort) {
        const AppSort s = *sort;
        std::stable_sort(out.begin(), out.end(), [&s](const DashboardApp &a, const DashboardApp &b) { return appOrder(a, b, s); });
    }
    return out;
}

ReachRange storedReachRange(const QString &raw)
{
    return reachRangeFromRaw(raw).value_or(ReachRange::d30);
}

namespace {
// noun brings its own leading space, and only a count of exactly 1 stays singular: "0 apps", "1
// app".
QString counted(const QString &number, qint64 count, const char *noun)
{
    return number + QLatin1String(noun) + (count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

QString overviewSummary(const PortfolioSummary &p)
{
    return counted(QString::number(p.apps), p.apps, " app") + QStringLiteral(", ")
        + counted(groupedInteger(p.keywords), p.keywords, " tracked keyword") + QStringLiteral(", ")
        + counted(QString::number(p.storefronts), p.storefronts, " storefront") + QLatin1Char('.');
}

QString listsCountText(qint64 count)
{
    return counted(QString::number(count), count, " list");
}

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString noMatchText(const QString &filter)
{
    return QStringLiteral("No apps match \u201C") + trimSpacesAndTabs(filter) + QStringLiteral("\u201D.");
}

std::optional<double> percentChange(const MetricWindow &w)
{
    // No percentage exists against a missing or zero base; 150 after 120 gives 25.
    if (!w.previous || *w.previous == 0)
        return std::nullopt;
    return double(w.current - *w.previous) / double(*w.previous) * 100.0;
}

std::optional<double> conversionRate(const ReachWindows &w)
{
    if (w.pageViews.current == 0)
        return std::nullopt;
    // 30 downloads for 600 page views give 5. The separate page view downloads are used when the
    // series has them, else all downloads.
    return double(w.pageViewDownloads.value_or(w.downloads).current) / double(w.pageViews.current) * 100.0;
}

std::optional<double> conversionChange(const ReachWindows &w)
{
    const std::optional<double> current = conversionRate(w);
    const MetricWindow &downloads = w.pageViewDownloads ? *w.pageViewDownloads : w.downloads;
    if (!current || !downloads.previous || !w.pageViews.previous || *w.pageViews.previous == 0)
        return std::nullopt;
    // The result is a difference in percentage points: 5 now against 4 before gives 1, not 25.
    return *current - double(*downloads.previous) / double(*w.pageViews.previous) * 100.0;
}

std::optional<SignedText> deltaChip(std::optional<double> value, const QString &suffix, int digits)
{
    if (!value)
        return std::nullopt;
    const double scale = std::pow(10.0, digits);
    const double r = std::round(*value * scale) / scale;  // halves away from zero
    // Tested after rounding, so that -0.04 at one digit becomes a neutral 0 and not a negative
    // change.
    if (r == 0)
        return SignedText{QStringLiteral("0") + suffix, 0};
    // The text holds no sign; the direction is only in the second value: -3.27 at one digit gives
    // 3.3 and -1.
    return SignedText{fixedDecimal(digits, std::fabs(r)) + suffix, r > 0 ? 1 : -1};
}

SignedText moveDelta(qint64 delta)
{
    if (delta > 0)
        return {QStringLiteral("+") + QString::number(delta), 1};
    // Unlike in deltaChip, the text itself carries the sign, written as U+2212 and not as a
    // hyphen.
    if (delta < 0)
        return {QStringLiteral("\u2212") + QString::number(-delta), -1};
    return {QStringLiteral("0"), 0};
}

SignedText visibilityDeltaText(std::optional<qint64> delta)
{
    // Unknown and unchanged look the same here, a plain dash.
    if (!delta || *delta == 0)
        return {QStringLiteral("-"), 0};
    return moveDelta(*delta);
}

QString compactOrDash(std::optional<qint64> value)
{
    return value ? compactNumber(double(*value), false) : QStringLiteral("-");
}

QString throughLabel(const QString &analyticsThrough)
{
    // Only the first ten characters are parsed, so a timestamp is shown by its day; text that does
    // not start with a day is shown whole.
    const QString head = analyticsThrough.left(10);
    const QDate day = QDate::fromString(head, QStringLiteral("yyyy-MM-dd"));
    if (head.size() != 10 || !day.isValid())
        return QStringLiteral("through ") + analyticsThrough;
    return QStringLiteral("through ") + shortDayText(day);
}

double sparklineMinimumSpan(const DashboardApp &app)
{
    // Must test the same condition as sparklineValues, or the minimum span would be applied to the
    // wrong series.
    return app.impressionsSeries && !app.impressionsSeries->isEmpty() ? 0 : WebSparkline::keywordCountMinimumSpan;
}

QList<double> sparklineValues(const DashboardApp &app)
{
    const QList<qint64> &source =
        app.impressionsSeries && !app.impressionsSeries->isEmpty() ? *app.impressionsSeries : app.visibilitySeries;
    QList<double> out;
    out.reserve(source.size());
    for (qint64 v : source)
        out.append(double(v));
    return out;
}

} // namespace dashboardrules
