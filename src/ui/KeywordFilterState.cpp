/*
 * Decides which keyword rows pass the popularity, difficulty, listing and country filters, and
 * converts between those filters and their texts. Typed bounds go through parseBound() into whole
 * numbers from 0 to 100, which matchesBounds() compares inclusively. The demand options are a
 * shortcut that writes the same popularity bounds, so a choice there replaces a typed range.
 */
#include "ui/KeywordFilterState.h"

#include <QRegularExpression>
#include <cstdlib>

#include "ui/StorePlatform.h"

#include <QLocale>

#include <cmath>

// A range counts once however many ends it has: popMin 20, popMax 60 and a country give 2.
int KeywordFilterState::activeCount() const
{
    int n = 0;
    if (popMin || popMax)
        ++n;
    if (diffMin || diffMax)
        ++n;
    if (listing != ListingScope::all)
        ++n;
    if (!country.isEmpty())
        ++n;
    return n;
}

bool KeywordFilterState::matches(const Row &row) const
{
    if (activeCount() == 0)
        return true;
    // Only the row's side is lowercased, so the filter's country must already be lowercase to
    // match.
    if (!country.isEmpty() && row.country.toLower() != country)
        return false;
    // A row whose listing state is unknown counts as not in the listing, so it passes the gaps
    // scope.
    const bool inListing = row.inListing.value_or(false);
    if (listing == ListingScope::inListing && !inListing)
        return false;
    if (listing == ListingScope::gaps && inListing)
        return false;
    return matchesBounds(row.popularity, row.difficulty);
}

bool KeywordFilterState::matchesBounds(std::optional<int> popularity, std::optional<int> difficulty) const
{
    auto within = [](std::optional<int> value, std::optional<int> lo, std::optional<int> hi) {
        if (!lo && !hi)
            return true;
        // A row without a value fails as soon as either bound is set, even a minimum of 0.
        if (!value)
            return false;
        if (lo && *value < *lo)
            return false;
        if (hi && *value > *hi)
            return false;
        return true;
    };
    return within(popularity, popMin, popMax) && within(difficulty, diffMin, diffMax);
}

// " 62.5 " gives 63, "-4" gives 0, "250" gives 100, and "1,000" or blank text gives nothing.
std::optional<int> KeywordFilterState::parseBound(const QString &text)
{
    int start = 0, end = int(text.size());
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    const QString trimmed = text.mid(start, end - start);
    if (trimmed.isEmpty())
        return std::nullopt;
    // A plain C-locale number: "." marks the fraction, no group separators.
    static const QLocale cLocale = [] {
        QLocale l = QLocale::c();
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    bool ok = false;
    double v = cLocale.toDouble(trimmed, &ok);
    if (!ok) {
        // A well-formed number whose magnitude a double can't hold ("1e999", "-1e999", "1e-999")
        // is not a typo: it reads as the limit it runs past (or as 0 when it underflows).
        static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)[eE][+-]?[0-9]+$"));
        if (!decimal.match(trimmed).hasMatch())
            return std::nullopt;
        v = std::strtod(trimmed.toLatin1().constData(), nullptr);  // ±HUGE_VAL or 0, C locale digits only
    }
    // The locale parser accepts "nan" as a number, and it would slip past both range checks below.
    if (std::isnan(v))
        return std::nullopt;
    // The value stays a double until it is clamped, since converting an infinity or a huge number
    // to int is undefined.
    const double r = std::round(v);  // halves away from zero
    if (r < 0)
        return 0;
    if (r > 100)
        return 100;
    return int(r);
}

QString KeywordFilterState::boundText(std::optional<int> bound)
{
    return bound ? QString::number(*bound) : QString();
}

QList<KeywordFilterState::ListingScope> KeywordFilterState::allListingScopes()
{
    return {ListingScope::all, ListingScope::inListing, ListingScope::gaps};
}

QString KeywordFilterState::rawValue(ListingScope scope)
{
    switch (scope) {
    case ListingScope::all:
        return QStringLiteral("all");
    case ListingScope::inListing:
        return QStringLiteral("inListing");
    case ListingScope::gaps:
        return QStringLiteral("gaps");
    }
    return {};
}

// Searches the texts of rawValue(), so both directions stay in step; the match is case-sensitive,
// and a new scope must also be added to allListingScopes() to be found here.
std::optional<KeywordFilterState::ListingScope> KeywordFilterState::listingScopeFromRaw(const QString &raw)
{
    for (ListingScope s : allListingScopes())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString KeywordFilterState::segmentLabel(ListingScope scope)
{
    switch (scope) {
    case ListingScope::all:
        return QStringLiteral("All");
    case ListingScope::inListing:
        return QStringLiteral("In listing");
    case ListingScope::gaps:
        return QStringLiteral("Gaps");
    }
    return {};
}

std::optional<int> KeywordFilterState::DemandOption::value() const
{
    if (!band)
        return std::nullopt;
    return demandBandValue(*band);
}

const QList<KeywordFilterState::DemandOption> &KeywordFilterState::demandOptions()
{
    static const QList<DemandOption> options{
        {std::nullopt, QStringLiteral("Any")},
        {2, QStringLiteral("Low+")},
        {3, QStringLiteral("Medium+")},
        {4, QStringLiteral("High+")},
        {5, QStringLiteral("Very high")},
    };
    return options;
}

bool KeywordFilterState::isDemandOptionSelected(const DemandOption &option) const
{
    // The option without a band shows as selected whenever popMin is unset, even if popMax is set.
    if (!option.band)
        return !popMin.has_value();
    return popMin == option.value();
}

void KeywordFilterState::selectDemandOption(const DemandOption &option)
{
    popMin = option.value();
    // An option is only a lower bound, so a maximum left from before would wrongly narrow it; the
    // option without a band clears both ends.
    popMax = std::nullopt;
}

// Grows by 27 per country with one row extra, up to five rows: 3 countries give 108, 4 give 135,
// and more stay at 135.
qreal KeywordFilterState::countryListHeight(int distinctCountries)
{
    return qMin<qreal>(135, (distinctCountries + 1) * 27);
}
