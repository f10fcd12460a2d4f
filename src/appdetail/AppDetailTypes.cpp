/*
 * Turns the small enums and optional values of the tracked-app page into its texts, colours, links
 * and counts. These are plain functions without shared mutable state; the two lists are constants
 * built on first use. A tab's title is also its stored form, so title() and detailTabFromStored()
 * must stay in step. Absent values have a fixed fallback in each function.
 */
#include "appdetail/AppDetailTypes.h"

#include "ui/Formatting.h"

namespace appdetail {

const QList<DetailTab> &allDetailTabs()
{
    static const QList<DetailTab> tabs{DetailTab::keywords,    DetailTab::performance, DetailTab::rankingKeywords,
                                       DetailTab::competitors, DetailTab::metadata,    DetailTab::ratings};
    return tabs;
}

// Changing one of these texts also changes what a stored choice is compared with: a tab saved
// under the old title then opens as Keywords.
QString title(DetailTab tab)
{
    switch (tab) {
    case DetailTab::keywords: return QStringLiteral("Keywords");
    case DetailTab::performance: return QStringLiteral("Performance");
    case DetailTab::rankingKeywords: return QStringLiteral("Ranking keywords");
    case DetailTab::competitors: return QStringLiteral("Competitors");
    case DetailTab::metadata: return QStringLiteral("Metadata");
    case DetailTab::ratings: return QStringLiteral("Ratings & reviews");
    }
    return {};
}

DetailTab detailTabFromStored(const QString &stored)
{
    // "Ratings & reviews" finds its tab, while "metadata" in lower case equals no title and falls
    // through to Keywords.
    for (DetailTab tab : allDetailTabs())
        if (title(tab) == stored)
            return tab;
    return DetailTab::keywords;
}

const QList<PerfRange> &allPerfRanges()
{
    static const QList<PerfRange> ranges{PerfRange::d7, PerfRange::d30, PerfRange::d90, PerfRange::all};
    return ranges;
}

QString label(PerfRange range)
{
    switch (range) {
    case PerfRange::d7: return QStringLiteral("7d");
    case PerfRange::d30: return QStringLiteral("30d");
    case PerfRange::d90: return QStringLiteral("90d");
    case PerfRange::all: return QStringLiteral("All");
    }
    return {};
}

std::optional<int> entryCount(PerfRange range)
{
    switch (range) {
    case PerfRange::d7: return 7;
    case PerfRange::d30: return 30;
    case PerfRange::d90: return 90;
    // No value means no limit, not zero entries.
    case PerfRange::all: return std::nullopt;
    }
    return std::nullopt;
}

KeywordSort nextKeywordSort(const KeywordSort &current, KeywordSortField clicked)
{
    // The last argument is the starting direction, true for ascending. A first click on difficulty
    // therefore starts with the lowest value, one on popularity with the highest.
    return KeywordSort::select(current, clicked, clicked != KeywordSortField::popularity);
}

QString bulkRemoveTitle(qsizetype count)
{
    // The number fills %1 and the ending fills %2, which is empty only for 1: a count of 0 reads
    // "Remove 0 keywords?".
    return QStringLiteral("Remove %1 keyword%2?").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString keywordRemovalTitle(const QString &term)
{
    // Joined by hand rather than with arg(), so a term that contains a percent sign and a digit is
    // shown as typed.
    return QStringLiteral("Stop tracking \u201C") + term + QStringLiteral("\u201D?");
}

QString competitorRemovalTitle(const std::optional<QString> &name)
{
    return QStringLiteral("Remove ") + name.value_or(QStringLiteral("this app")) + QStringLiteral(" as a competitor?");
}

Theme::Role deltaRole(const QString &metric, double change)
{
    if (change == 0)
        return Theme::Role::textSecondary;
    const bool riseIsBad = metric == QLatin1String("deletions") || metric == QLatin1String("crashes");
    // For crashes, a change of -3 is green and +3 is red; for a metric outside the two names it is
    // the other way round.
    const bool good = riseIsBad ? !(change > 0) : change > 0;
    return good ? Theme::Role::positiveGreen : Theme::Role::negativeRed;
}

std::optional<QUrl> storePageButtonUrl(const std::optional<QString> &storeUrl)
{
    if (!storeUrl)
        return std::nullopt;
    const QUrl url(*storeUrl, QUrl::StrictMode);
    // A host is required as well, so a relative text such as "app/123" is refused although it
    // parses.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

TopCounts topCounts(const QList<std::optional<int>> &positions)
{
    TopCounts c;
    for (const auto &p : positions) {
        if (!p)
            continue;
        // The two counts overlap: positions 3, 42, none and 80 give top10 = 1 and top50 = 2.
        if (*p <= 10)
            ++c.top10;
        if (*p <= 50)
            ++c.top50;
    }
    return c;
}

QString ratingText(std::optional<double> rating)
{
    // A rating of 4.66 reads "4.7", and a present 0 reads "0.0", not "-".
    return rating ? QString::asprintf("%.1f", *rating) : QStringLiteral("-");
}

QString ratingLabel(std::optional<qint64> ratingCount)
{
    return ratingCount ? groupedInteger(*ratingCount) + QStringLiteral(" ratings") : QStringLiteral("RATING");
}

QString addCompetitorHelp(std::optional<StorePlatform> platform)
{
    // An unknown store is treated like iOS, which leaves the switch for the general text below.
    switch (platform.value_or(StorePlatform::ios)) {
    case StorePlatform::android: return QStringLiteral("Find a competitor on Google Play");
    case StorePlatform::mac: return QStringLiteral("Find a competitor on the Mac App Store");
    case StorePlatform::ios: break;
    }
    return QStringLiteral("Find a competitor app");
}

} // namespace appdetail
