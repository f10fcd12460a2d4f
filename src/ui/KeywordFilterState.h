#pragma once
// The filter choices of a keyword table: popularity and difficulty bounds, the listing scope and
// a country. Screens keep one as view state (it is never stored) and match their rows with it.
#include <QList>
#include <QString>

#include <optional>

struct KeywordFilterState {
    enum class ListingScope { all, inListing, gaps };

    std::optional<int> popMin;
    std::optional<int> popMax;
    std::optional<int> diffMin;
    std::optional<int> diffMax;
    ListingScope listing = ListingScope::all;
    QString country;  // lower-case code; empty means every country

    friend bool operator==(const KeywordFilterState &, const KeywordFilterState &) = default;

    // Active filter groups, 0 to 4: popularity, difficulty, listing scope, country.
    int activeCount() const;
    bool isEmpty() const { return activeCount() == 0; }

    // The values of one table row that the filter looks at.
    struct Row {
        QString country;
        std::optional<bool> inListing;
        std::optional<int> popularity;  // popularitySortValue of the row
        std::optional<int> difficulty;
    };
    bool matches(const Row &row) const;
    // The popularity and difficulty bounds alone (inclusive); a missing value fails a set bound.
    bool matchesBounds(std::optional<int> popularity, std::optional<int> difficulty) const;

    // What a bound field's text stores: trimmed of spaces and tabs, parsed as a C-locale decimal
    // (exponents allowed), rounded half away from zero and clamped to 0...100; nothing for empty
    // or unparsable text.
    static std::optional<int> parseBound(const QString &text);
    // The text a bound field shows: its digits, or empty when absent.
    static QString boundText(std::optional<int> bound);

    static QList<ListingScope> allListingScopes();
    static QString rawValue(ListingScope scope);                         // "all", "inListing", "gaps"
    static std::optional<ListingScope> listingScopeFromRaw(const QString &raw);
    static QString segmentLabel(ListingScope scope);                     // "All", "In listing", "Gaps"

    // The band pills of demand mode: (none, "Any"), (2, "Low+"), (3, "Medium+"), (4, "High+"), (5, "Very high").
    struct DemandOption {
        std::optional<int> band;
        QString label;
        // The popularity number the pill stores in popMin (the band's number; none for "Any").
        std::optional<int> value() const;
    };
    static const QList<DemandOption> &demandOptions();
    bool isDemandOptionSelected(const DemandOption &option) const;
    // A pill click: popMin takes the pill's number and popMax is cleared.
    void selectDemandOption(const DemandOption &option);

    // Sizes of the filter popover: 310 wide in demand mode, else 250; the country list is
    // min(135, (n + 1) × 27) high for n distinct countries.
    static qreal popoverWidth(bool demandMode) { return demandMode ? 310 : 250; }
    static qreal countryListHeight(int distinctCountries);
};
