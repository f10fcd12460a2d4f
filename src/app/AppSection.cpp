/*
 * Maps sections to their raw value, title and icon name through one constant table. Lookups by
 * section index the table directly, while fromRawValue() searches it and allCases() lists its rows
 * in order.
 */
#include "app/AppSection.h"

namespace appsection {

namespace {
struct Info {
    AppSection section;
    const char *raw;
    const char *title;
    const char *icon;
};
// A row's position must equal its section's enum value, because info() indexes by it; swapping two
// rows alone would exchange their sections' texts.
constexpr Info kInfo[] = {
    {AppSection::dashboard, "Dashboard", "Overview", "square.grid.2x2"},
    {AppSection::keywords, "Research", "Keyword Research", "magnifyingglass"},
    {AppSection::apps, "Apps", "Apps & lists", "square.stack"},
    {AppSection::reverseLookup, "Reverse Lookup", "Reverse Lookup", "text.magnifyingglass"},
    {AppSection::lists, "Lists", "Lists", "list.bullet.rectangle"},
    {AppSection::icons, "Icons", "Icon Generator", "wand.and.stars"},
    {AppSection::feedback, "Feedback", "Feedback", "message"},
    {AppSection::analytics, "Analytics", "Analytics", "chart.line.uptrend.xyaxis"},
    {AppSection::settings, "Settings", "Settings", "gearshape"},
};
const Info &info(AppSection section)
{
    return kInfo[int(section)];
}
} // namespace

const QList<AppSection> &allCases()
{
    // Built on the first call and shared by later ones.
    static const QList<AppSection> all = [] {
        QList<AppSection> list;
        for (const Info &i : kInfo)
            list.append(i.section);
        return list;
    }();
    return all;
}

QString rawValue(AppSection section)
{
    return QString::fromLatin1(info(section).raw);
}

std::optional<AppSection> fromRawValue(const QString &raw)
{
    for (const Info &i : kInfo) {
        // The match is exact and case-sensitive: "Research" finds keywords, while its title
        // "Keyword Research" finds nothing.
        if (raw == QLatin1String(i.raw))
            return i.section;
    }
    return std::nullopt;
}

QString title(AppSection section)
{
    return QString::fromLatin1(info(section).title);
}

QString icon(AppSection section)
{
    return QString::fromLatin1(info(section).icon);
}

} // namespace appsection
