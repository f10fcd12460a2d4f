/*
 * Turns loaded store data into the texts, numbers, colour roles and ordered lists that an app's
 * detail panel displays. Apart from two constant tables nothing is kept between calls: each result
 * depends on the arguments alone. Metadata changes take two paths: their labels are merged per
 * calendar day into a map for chart markers, while their measured effect goes from a choice of
 * window to cells and a status line. Where a result is optional, an empty one means there is
 * nothing to show, which differs from a real zero. Days are compared as "yyyy-MM-dd" text, so
 * timestamps are cut to their first ten characters before they serve as keys.
 */
#include "appdetail/performance/PanelCalculations.h"

#include "apps/AppDetailModels.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace appdetail {

// ---- Google Play notices ------------------------------------------------------------------------

PlayNotice playNotice(PlayConsoleDisplayState state, const std::optional<PlayConsolePanel> &panel)
{
    using S = PlayConsoleDisplayState;
    // The third text names an action the user can take and is absent for states that offer none.
    // The switch has no default; unavailable and ready leave it and share the general notice
    // below.
    switch (state) {
    case S::notConnected:
        return {QStringLiteral("Link Google Play Console"),
                QStringLiteral("Link your Play Console reports to see real installs, store listing visitors, conversion and the "
                               "Google Play search terms people used to find this app. Read-only, set up in two minutes."),
                QStringLiteral("Link Play Console")};
    case S::pending:
        return {QStringLiteral("Waiting for Google"),
                QStringLiteral("Google can take up to 24 hours to give Quenmoor access to your reports. We check every day and "
                               "start syncing as soon as it works."),
                QStringLiteral("Check the setup")};
    case S::invalid:
        // The stored error wins when there is one. A missing panel and a panel without an error
        // both lead to the built-in sentence.
        return {QStringLiteral("No access to your Play Console reports"),
                (panel ? panel->lastError : std::nullopt)
                    .value_or(QStringLiteral("We could not read your reports bucket. Check that the Quenmoor account is still "
                                             "invited with the View app information permission.")),
                QStringLiteral("Fix the link")};
    case S::notOwned:
        return {QStringLiteral("Not in your Play Console"),
                QStringLiteral("Your linked Play Console has no reports for this app. Performance data is only available for "
                               "apps in your own developer account."),
                std::nullopt};
    case S::syncing:
        return {QStringLiteral("Syncing your reports"),
                QStringLiteral("Your Play Console is linked. The first reports are on their way; Google posts each day's numbers "
                               "a few days later."),
                std::nullopt};
    case S::unavailable:
    case S::ready:
        break;
    }
    return {QStringLiteral("Google Play performance"),
            QStringLiteral("Performance data for Google Play apps is not available yet."), std::nullopt};
}

std::optional<QUrl> playSettingsButtonUrl(const std::optional<QString> &settingsUrl)
{
    return storePageButtonUrl(settingsUrl);
}

std::optional<QString> regionName(const QString &code)
{
    const QString upper = code.toUpper();
    // codeToTerritory also understands three-digit area codes such as "419", so this length check
    // is what limits the lookup to two-letter countries.
    if (upper.size() != 2)
        return std::nullopt;
    const QLocale::Territory territory = QLocale::codeToTerritory(upper);
    // AnyTerritory is Qt's answer for a code it does not know, not the name of a place.
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    // Qt's own English territory names (en_US display), independent of the user's locale.
    const QString name = QLocale::territoryToString(territory);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

// Empty codes, codes of another length and "other" in any letter case share one label. A
// two-letter code that regionName cannot resolve is still shown, as the flag text followed by the
// upper-case code.
QString playCountryName(const QString &code)
{
    const QString upper = code.toUpper();
    if (upper == QLatin1String("OTHER") || upper.size() != 2)
        return QStringLiteral("Other countries");
    return flagEmoji(code) + QLatin1Char(' ') + regionName(upper).value_or(upper);
}

// Reads the leading date only, so "2024-03-05T10:00:00Z" gives "Mar 5" with no time zone
// conversion. Text that does not start with a valid date comes back unchanged. The fixed US
// English locale keeps the month name independent of the user's settings.
QString shortDay(const QString &text)
{
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return text;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMM d"));
}

// ---- series -------------------------------------------------------------------------------------

QList<AppStoreDay> fullSeries(const AppStorePanel &panel, const QList<AppStoreDay> &localSeries)
{
    // Local days are used only while the panel has no device set. Once one is set, the panel's own
    // series is taken even if local days exist, and a panel without a series gives an empty list.
    if (!panel.device && !localSeries.isEmpty())
        return localSeries;
    return panel.series.value_or(QList<AppStoreDay>{});
}

// ---- change labels ------------------------------------------------------------------------------

QString capitalizedField(const QString &field)
{
    // Lowercasing first makes the result independent of the input's case: "PRIVACY url" becomes
    // "Privacy Url". Only a space starts a new word, so "release_notes" becomes "Release_notes".
    QString out = field.toLower();
    bool startOfWord = true;
    for (QChar &c : out) {
        if (c == QLatin1Char(' ')) {
            startOfWord = true;
            continue;
        }
        if (startOfWord)
            c = c.toUpper();
        startOfWord = false;
    }
    return out;
}

// Gives the full phrase for a chart marker. Field names are matched exactly, including case; one
// without its own phrase falls through to capitalizedField.
QString changeLabel(const MetadataChange &change)
{
    const QString &f = change.field;
    if (f == QLatin1String("name") || f == QLatin1String("title"))
        return QStringLiteral("Title changed");
    if (f == QLatin1String("subtitle"))
        return QStringLiteral("Subtitle changed");
    if (f == QLatin1String("short_description"))
        return QStringLiteral("Short description updated");
    if (f == QLatin1String("version")) {
        // Both the new value and its display text may be absent. With "2.1" the label is "Updated
        // to v2.1", otherwise the number is left out.
        const std::optional<QString> text = change.to ? change.to->displayText() : std::nullopt;
        return text ? QString(QStringLiteral("Updated to v") + *text) : QStringLiteral("New version");
    }
    if (f == QLatin1String("price"))
        return QStringLiteral("Price changed");
    if (f == QLatin1String("screenshots"))
        return QStringLiteral("Screenshots updated");
    if (f == QLatin1String("icon"))
        return QStringLiteral("Icon updated");
    if (f == QLatin1String("description"))
        return QStringLiteral("Description updated");
    return capitalizedField(f);
}

void mergeChangeLabels(ChangeMap &map, const ChangeEvent &event)
{
    const QString day = event.date.left(10);
    QStringList labels;
    for (const MetadataChange &change : event.changes)
        labels << changeLabel(change);
    const QString text = labels.join(QStringLiteral(", "));
    // insert replaces the stored text, so the earlier labels have to be put in front again. "Title
    // changed" followed by an event with "Icon updated" on the same day gives "Title changed, Icon
    // updated". Repeated labels are kept.
    const auto it = map.constFind(day);
    map.insert(day, it != map.constEnd() ? QString(*it + QStringLiteral(", ") + text) : text);
}

// Labels within one day follow the order of the events passed in; nothing is sorted here.
ChangeMap changeLabelsByDay(const QList<ChangeEvent> &events)
{
    ChangeMap map;
    for (const ChangeEvent &event : events)
        mergeChangeLabels(map, event);
    return map;
}

// ---- device split -------------------------------------------------------------------------------

bool hasNoDeviceSplit(const AppStorePanel &panel, const QString &key)
{
    // True only for an explicit false entry while a device is set. A missing table or a missing
    // key does not count as "no split".
    if (!panel.device || !panel.deviceSplit)
        return false;
    const auto it = panel.deviceSplit->constFind(key);
    return it != panel.deviceSplit->constEnd() && !*it;
}

PerformanceDevice shownDevice(const AppStorePanel &panel)
{
    // An empty optional never equals a string, so an absent device, like an unknown one, ends up
    // as all.
    if (panel.device == QLatin1String("mac"))
        return PerformanceDevice::mac;
    if (panel.device == QLatin1String("mobile"))
        return PerformanceDevice::mobile;
    return PerformanceDevice::all;
}

// ---- funnel -------------------------------------------------------------------------------------

QString funnelPercent(double value)
{
    // The threshold is tested on the unrounded value: 12.5 is formatted with one decimal, while
    // 3.25 and even 9.996 get two.
    return fixedDecimal(value >= 10 ? 1 : 2, value);
}

std::optional<QString> funnelShareText(double part, double impressions)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative counts.
    // With 25 of 200 the share is 12.5 percent.
    if (!(impressions > 0))
        return std::nullopt;
    return QString(funnelPercent(part / impressions * 100) + QStringLiteral("% of impressions"));
}

QString funnelRateText(std::optional<double> rate)
{
    // The dash marks an unknown rate; a known rate of zero is still formatted as a number.
    return rate ? QString(funnelPercent(*rate) + QLatin1Char('%')) : QStringLiteral("-");
}

std::optional<double> funnelRateChange(std::optional<double> current, std::optional<double> previous)
{
    if (!current || !previous)
        return std::nullopt;
    // std::round rounds halves away from zero; the tiny nudge keeps 5.06 − 5.0 (0.0599999...) at 0.1.
    const double diff = (*current - *previous) * 10;
    // Scaling by ten, rounding and scaling back leaves one decimal: 5.25 against 5.0 gives 2.5,
    // then 3, then 0.3. The nudge follows the sign of the difference so that falls round like
    // rises. Movements well under 0.05 become zero, which funnelChangeText then hides; a negative
    // zero also compares equal to 0 there.
    return std::round(diff + (diff >= 0 ? 1e-9 : -1e-9)) / 10;
}

std::optional<QString> funnelChangeText(std::optional<double> change)
{
    if (!change || *change == 0)
        return std::nullopt;
    // The arrow carries the direction, hence the absolute value: -0.3 reads "↓ 0.3 pp".
    return QString((*change > 0 ? QStringLiteral("↑ ") : QStringLiteral("↓ ")) + flexibleDecimal(std::fabs(*change), 0, 1) +
                   QStringLiteral(" pp"));
}

QString funnelRangeLabel(PerfRange range)
{
    return range == PerfRange::all ? QStringLiteral("all") : label(range);
}

// ---- change impact ------------------------------------------------------------------------------

QStringList orderedWindowKeys(const QHash<QString, ImpactWindow> &windows)
{
    // A QHash has no dependable order, so the keys are sorted by their numeric value: "7", "14",
    // "28", where plain text order would put "7" last.
    QStringList keys = windows.keys();
    const auto order = [](const QString &k) {
        bool ok = false;
        const int n = k.toInt(&ok);
        // A key that is not a number sorts as 0, ahead of the positive ones.
        return ok ? n : 0;
    };
    std::sort(keys.begin(), keys.end(), [&order](const QString &a, const QString &b) {
        const int x = order(a), y = order(b);
        // Equal numbers are ordered by text. As hash keys are unique, this leaves no ties and the
        // same keys give the same list on each call.
        return x != y ? x < y : a < b;
    });
    return keys;
}

std::optional<QString> resolvedImpactWindow(const ChangeImpact &impact, const QString &chosen)
{
    // A chosen window that this change does not have falls back to the first in numeric order:
    // "14" with windows "7" and "28" resolves to "7". Only a change with no windows gives no
    // result.
    if (impact.windows.contains(chosen))
        return chosen;
    const QStringList keys = orderedWindowKeys(impact.windows);
    if (keys.isEmpty())
        return std::nullopt;
    return keys.first();
}

// The short counterpart of changeLabel: the noun without the verb, and a version as "v2.1".
QString impactChangeChip(const MetadataChange &change)
{
    const QString &f = change.field;
    if (f == QLatin1String("name") || f == QLatin1String("title"))
        return QStringLiteral("Title");
    if (f == QLatin1String("icon"))
        return QStringLiteral("Icon");
    if (f == QLatin1String("screenshots"))
        return QStringLiteral("Screenshots");
    if (f == QLatin1String("subtitle"))
        return QStringLiteral("Subtitle");
    if (f == QLatin1String("description"))
        return QStringLiteral("Description");
    if (f == QLatin1String("price"))
        return QStringLiteral("Price");
    if (f == QLatin1String("version")) {
        const std::optional<QString> text = change.to ? change.to->displayText() : std::nullopt;
        return QStringLiteral("v") + text.value_or(QString());
    }
    return capitalizedField(f);
}

const QList<std::pair<QString, QString>> &impactMetricLabels()
{
    // A list of pairs, not a hash, because its order is the order of the cells in impactCells. The
    // keys must match those of the window's metrics, or the metric is silently left out. Being
    // static, the list is built once and the returned reference stays valid.
    static const QList<std::pair<QString, QString>> labels = {
        {QStringLiteral("impressions"), QStringLiteral("Impressions")},
        {QStringLiteral("downloads"), QStringLiteral("Downloads")},
        {QStringLiteral("product_page_views"), QStringLiteral("Page views")},
        {QStringLiteral("conversion_rate"), QStringLiteral("Conversion")},
        {QStringLiteral("proceeds"), QStringLiteral("Proceeds")},
        {QStringLiteral("sessions"), QStringLiteral("Sessions")},
        {QStringLiteral("deletions"), QStringLiteral("Deletions")},
        {QStringLiteral("crashes"), QStringLiteral("Crashes")},
    };
    return labels;
}

QList<ImpactCell> impactCells(const ImpactWindow &window)
{
    QList<ImpactCell> cells;
    for (const auto &[key, label] : impactMetricLabels()) {
        const auto it = window.metrics.constFind(key);
        // A metric is skipped when both sides are absent; one known side is enough for a cell.
        if (it == window.metrics.constEnd() || (!it->before && !it->after))
            continue;
        ImpactCell cell{key, label, QString(), Theme::Role::textSecondary, true};
        if (it->deltaPct) {
            const double pct = *it->deltaPct;
            // Only a rise needs an added sign, since a negative number brings its own minus and
            // zero has none.
            cell.value = (pct > 0 ? QStringLiteral("+") : QString()) + flexibleDecimal(pct, 0, 1) + QLatin1Char('%');
            cell.role = deltaRole(key, pct);
        } else if (!it->after) {
            // Only the earlier value is known here, so the cell is a dimmed dash without emphasis.
            cell.value = QStringLiteral("-");
            cell.role = Theme::Role::textTertiary;
            cell.emphasized = false;
        } else {
            // Without a percentage the new value itself is shown. For 40 the cell reads "→ 40" and
            // its spoken form "now 40", which puts a word in place of the arrow.
            cell.value = QStringLiteral("→ ") + flexibleDecimal(*it->after, 0, 1);
            cell.spoken = QStringLiteral("now ") + flexibleDecimal(*it->after, 0, 1);
        }
        cells.append(cell);
    }
    return cells;
}

std::optional<QString> impactStatus(const ImpactWindow &window)
{
    // Only one status is returned, and an unfinished window takes precedence over an overlapping
    // change.
    if (!window.complete)
        return QStringLiteral("Window still filling");
    if (window.confounded)
        return QStringLiteral("Another change landed inside this window");
    return std::nullopt;
}

// ---- small views --------------------------------------------------------------------------------

int filledStars(double rating)
{
    // NaN would pass through both round and clamp, and converting it to int is undefined.
    if (std::isnan(rating))
        return 0;
    // Halves round up for positive ratings: 4.5 fills five stars, 4.4 four. Clamping before the
    // conversion keeps out-of-range input, such as -1 or 7, within 0 to 5.
    return int(std::clamp(std::round(rating), 0.0, 5.0));
}

// ---- ratings ------------------------------------------------------------------------------------

RatingsHeader ratingsHeader(const TrackedAppInfo &app)
{
    // The two Mac flags are tested before the platform, so they override its text; an absent flag
    // counts as false. Only these two answers carry false as their second value.
    if (app.macOnly.value_or(false))
        return {QStringLiteral("Apple does not publish ratings for Mac-only apps."), false};
    if (app.notOnMac.value_or(false))
        return {QStringLiteral("Not on the Mac App Store in this storefront."), false};
    switch (app.effectivePlatform()) {
    case StorePlatform::android:
        return {QStringLiteral("Star ratings on Google Play - one rating worldwide"), true};
    case StorePlatform::mac:
        return {QStringLiteral("Average rating and movement on the Mac App Store in this storefront"), true};
    case StorePlatform::ios:
        break;
    }
    return {QStringLiteral("Average rating and movement in this storefront"), true};
}

QList<double> ratingTrendValues(const QList<RatingPoint> &local, const QList<RatingPoint> &server, PerfRange range)
{
    QList<double> values;
    // The source is chosen before the cut: server points are used only when there are no local
    // points at all, not when the range leaves none. Absent and zero averages are dropped, so they
    // do not pull the line down, and the remaining values close up without their dates.
    for (const RatingPoint &p : cutByRange(local.isEmpty() ? server : local, range))
        if (p.averageRating && *p.averageRating > 0)
            values.append(*p.averageRating);
    return values;
}

bool histogramShown(const std::optional<QList<int>> &histogram)
{
    // Requires exactly five counts with at least one above zero; the earlier checks guard the
    // access to the list.
    return histogram && histogram->size() == 5 && std::any_of(histogram->cbegin(), histogram->cend(), [](int n) { return n > 0; });
}

QList<double> histogramShares(const QList<int> &histogram)
{
    // Shares are relative to the largest bar, not to the total. The lower limit of 1 prevents
    // division by zero when no star has a count, and the empty check is needed because max_element
    // would then return an end iterator.
    const int largest = std::max(1, histogram.isEmpty() ? 1 : *std::max_element(histogram.cbegin(), histogram.cend()));
    QList<double> shares;
    // Counts are stored from one star up but returned from five stars down: {1, 0, 2, 4, 8} gives
    // 1, 0.5, 0.25, 0, 0.125. Stars missing from a short list get 0, so the result has five
    // entries for any input.
    for (int star = 5; star >= 1; --star)
        shares.append(star - 1 < histogram.size() ? double(histogram[star - 1]) / largest : 0.0);
    return shares;
}

QString reviewTermLabel(const ReviewTerm &term)
{
    return term.term + QStringLiteral("  ") + QString::number(term.count);
}

std::optional<QString> insightsAverageLine(const ReviewInsights &insights)
{
    if (!insights.average)
        return std::nullopt;
    return QString(QStringLiteral("Average ") + flexibleDecimal(*insights.average, 0, 1) + QStringLiteral(" from ") +
                   groupedInteger(insights.total) + QStringLiteral(" analyzed reviews"));
}

// ---- rank trend ---------------------------------------------------------------------------------

const QList<TrendRange> &allTrendRanges()
{
    static const QList<TrendRange> ranges = {TrendRange::d7, TrendRange::d30, TrendRange::d90, TrendRange::all};
    return ranges;
}

QString label(TrendRange range)
{
    switch (range) {
    case TrendRange::d7:
        return QStringLiteral("7d");
    case TrendRange::d30:
        return QStringLiteral("30d");
    case TrendRange::d90:
        return QStringLiteral("90d");
    case TrendRange::all:
        break;
    }
    return QStringLiteral("All");
}

QList<KeywordRankDay> rankTrendSourcePoints(const QList<KeywordRankDay> &local, const QList<RankPoint> &server)
{
    // Local history needs at least two entries to be used; with one or none the server's points
    // replace it entirely rather than being mixed in.
    if (local.size() > 1)
        return local;
    QList<KeywordRankDay> out;
    out.reserve(server.size());
    // Cutting the timestamp to its date gives the same key form that rankTrendChartPoints looks
    // up.
    for (const RankPoint &point : server)
        out.append(KeywordRankDay{point.at.left(10), point.position});
    return out;
}

QList<RankTrendPoint> rankTrendChartPoints(const QList<KeywordRankDay> &source, TrendRange range, const QDate &today)
{
    QList<KeywordRankDay> kept;
    for (const KeywordRankDay &point : source)
        if (!point.day.isEmpty())
            kept.append(point);
    // This check also makes the later access to the first kept point valid.
    if (kept.isEmpty() || !today.isValid())
        return {};
    // Days without a position are not stored and so become gaps later. insert overwrites, so with
    // positions 12 and then 9 for one day, 9 remains.
    QHash<QString, int> byDay;
    for (const KeywordRankDay &point : std::as_const(kept))
        if (point.position)
            byDay.insert(point.day, *point.position);

    QDate start;
    switch (range) {
    case TrendRange::d7:
        // Today counts as one of the days, so going back 6 gives seven points; the longer ranges
        // follow the same pattern.
        start = today.addDays(-6);
        break;
    case TrendRange::d30:
        start = today.addDays(-29);
        break;
    case TrendRange::d90:
        start = today.addDays(-89);
        break;
    case TrendRange::all:
        // Takes the first dated entry, not the smallest date, so the source has to be ordered
        // oldest first.
        start = QDate::fromString(kept.first().day, QStringLiteral("yyyy-MM-dd"));
        break;
    }
    // A first day that does not parse shrinks the range to today alone.
    if (!start.isValid())
        start = today;

    QList<RankTrendPoint> points;
    // Walks the calendar rather than the source, giving one point per day up to and including
    // today. A day without a rank gets an empty position, which keeps the time axis even. A start
    // after today yields no points.
    for (QDate day = start; day.isValid() && day <= today; day = day.addDays(1)) {
        const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
        const auto it = byDay.constFind(key);
        points.append(RankTrendPoint{day.startOfDay(),
                                     it != byDay.constEnd() ? std::optional<int>(*it) : std::nullopt});
    }
    return points;
}

} // namespace appdetail
