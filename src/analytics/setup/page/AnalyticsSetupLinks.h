#pragma once
// Where a link on the configuration page goes. Links come from our own texts ("Feedback" in the
// app key note) and from the server (the privacy answers' address): "quenmoor-setup://<place>"
// stays inside the app, http and https open in the browser, and every other scheme (file,
// javascript, custom handlers) opens nothing.
#include <QString>
#include <QUrl>

#include <optional>

namespace AnalyticsSetupLinks {

inline constexpr const char *inAppScheme = "quenmoor-setup";

struct Target {
    enum class Kind { inApp, browser, none };
    Kind kind = Kind::none;
    QString place;  // inApp: the host ("feedback")
    QUrl url;       // browser: the address
    bool operator==(const Target &) const = default;
};

Target route(const QString &link);
// The privacy answers' address as a link, only for a valid http(s) address with a host.
std::optional<QUrl> privacyLink(const QString &address);

} // namespace AnalyticsSetupLinks
