/*
 * One fixed table serves both the list sent to clients and the lookups by code, so a row added to
 * it is at once listed, accepted and named.
 */
#include "routes/Storefronts.h"

#include <QJsonObject>

#include <algorithm>
#include <iterator>

namespace standin {

namespace {

struct StorefrontInfo {
    const char *code;
    const char *name;
};

// Codes must be unique and in lower case: find() stops at the first match and folds no case.
const StorefrontInfo kStorefronts[] = {
    {"us", "United States"}, {"gb", "United Kingdom"}, {"ca", "Canada"},    {"au", "Australia"},
    {"de", "Germany"},       {"fr", "France"},         {"es", "Spain"},     {"it", "Italy"},
    {"nl", "Netherlands"},   {"se", "Sweden"},         {"jp", "Japan"},     {"kr", "South Korea"},
    {"br", "Brazil"},        {"mx", "Mexico"},         {"in", "India"},     {"ie", "Ireland"},
    {"nz", "New Zealand"},   {"ch", "Switzerland"},    {"pl", "Poland"},    {"tr", "Turkey"},
};

// Compares exactly, so "us" is found while "US" or an empty code gives null; the pointer is into
// the static table and stays valid.
const StorefrontInfo *find(const QString &code)
{
    const auto it = std::find_if(std::begin(kStorefronts), std::end(kStorefronts),
                                 [&](const StorefrontInfo &s) { return code == QLatin1String(s.code); });
    return it == std::end(kStorefronts) ? nullptr : it;
}

} // namespace

QJsonArray storefrontsJson()
{
    QJsonArray out;
    for (const auto &s : kStorefronts)
        out.append(QJsonObject{{QStringLiteral("code"), QString::fromLatin1(s.code)}, {QStringLiteral("name"), QString::fromUtf8(s.name)}});
    return out;
}

bool isStorefront(const QString &code)
{
    return find(code) != nullptr;
}

QString storefrontName(const QString &code)
{
    const StorefrontInfo *s = find(code);
    // An unlisted "pt" comes back as "PT", and an empty code stays empty.
    return s ? QString::fromUtf8(s->name) : code.toUpper();
}

} // namespace standin
