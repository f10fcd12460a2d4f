/*
 * Turns the bytes of an RSS feed into a list of items in document order, in one forward pass over
 * the XML. Each item is filled field by field while it is open and joins the list at its end tag.
 * Links pass through a check that leaves only web addresses.
 */
#include "platform/Appcast.h"

#include <QXmlStreamReader>

namespace platform {

namespace {
// Strict parsing refuses malformed text instead of repairing it; a refused link becomes an empty
// URL and the item itself is kept.
QUrl webPage(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}
} // namespace

std::optional<QList<AppcastItem>> parseAppcast(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QList<AppcastItem> items;
    bool sawRoot = false;
    std::optional<AppcastItem> current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (!sawRoot) {
                if (name != QLatin1String("rss"))
                    return std::nullopt;
                sawRoot = true;
                continue;
            }
            if (name == QLatin1String("item")) {
                // Text elements count only while an item is open, so the channel's own title is
                // ignored.
                current = AppcastItem{};
            } else if (current) {
                if (name == QLatin1String("title"))
                    current->title = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                else if (name == QLatin1String("version"))
                    current->version = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                else if (name == QLatin1String("link"))
                    current->downloadPage = webPage(reader.readElementText(QXmlStreamReader::IncludeChildElements));
                else if (name == QLatin1String("description"))
                    current->notes = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                else if (name == QLatin1String("pubDate"))
                    current->published = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && current) {
            if (!current->version.isEmpty())
                items.append(*current);
            current.reset();
        }
    }
    // An XML error, such as a cut-off document, discards even the items already read. A sound feed
    // without items gives an empty list instead.
    if (reader.hasError() || !sawRoot)
        return std::nullopt;
    return items;
}

} // namespace platform
