#pragma once
// The update feed of the application: a small RSS 2.0 document on the web site that lists the
// published versions. The updater only reads it and offers the download page of a newer
// version in the browser; it never downloads or runs anything itself.
//
//   <rss version="2.0"><channel><title>Quenmoor</title>
//     <item><title>Quenmoor 1.1.0</title><version>1.1.0</version>
//           <link>https://quenmoor.example/download/mac</link>
//           <pubDate>Tue, 15 Dec 2026 10:00:00 +0000</pubDate>
//           <description>What changed.</description></item>
//   </channel></rss>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

struct AppcastItem {
    QString title;
    QString version;      // the version text, as the application shows its own
    QUrl downloadPage;    // only http or https; empty otherwise
    QString notes;        // plain text
    QString published;    // as written in the feed
};

// Reads the items of a feed. Items without a version are skipped. Nothing when the document is
// not a well-formed feed.
std::optional<QList<AppcastItem>> parseAppcast(const QByteArray &xml);

} // namespace platform
