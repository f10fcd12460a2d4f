#pragma once
// The storefronts the service offers: one list, read by every route that offers a storefront
// (research, the apps index, the app page and its ranking keywords, keyword lists, reverse lookup,
// the optimizer's markets, the dashboard) and by every check of a storefront a request names.
#include <QJsonArray>
#include <QString>

namespace standin {

// The storefronts offered to clients, as wire objects {code, name}, in the order pickers show them.
QJsonArray storefrontsJson();
// Whether the service offers the storefront `code` (lower case, as the service keeps codes).
bool isStorefront(const QString &code);
// The name of an offered storefront; the code in upper case for any other.
QString storefrontName(const QString &code);

} // namespace standin
