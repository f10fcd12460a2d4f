#pragma once
// Opens the address where the backend's keyword history is set up: pages of the web site itself
// through the signed-in hand-off, other web addresses as they are, and the integrations settings
// page when there is no usable address. Only http and https addresses are ever opened as given.
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace KeywordHistoryLinks {

struct SignedIn {
    QString path;  // the address's path, plus "#" and the fragment when it has one
    QUrl url;      // the whole address, query included
    bool operator==(const SignedIn &) const = default;
};
struct Direct {
    QUrl url;
    bool operator==(const Direct &) const = default;
};
struct Integrations {
    bool operator==(const Integrations &) const = default;
};
using Target = std::variant<SignedIn, Direct, Integrations>;

// Where a settings address leads, against the web site's base address. Pure.
Target target(const std::optional<QString> &settingsAddress, const QUrl &siteBase);

// Opens the address in the browser; returns at once (hand-offs finish in the background).
void open(const std::optional<QString> &settingsAddress);

} // namespace KeywordHistoryLinks
