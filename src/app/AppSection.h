#pragma once
// The nine sections of the main window.
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

enum class AppSection { dashboard, keywords, apps, reverseLookup, lists, icons, feedback, analytics, settings };

namespace appsection {
// Every section, in declaration order.
const QList<AppSection> &allCases();
// "Dashboard", "Research", "Apps", "Reverse Lookup", "Lists", "Icons", "Feedback", "Analytics", "Settings".
QString rawValue(AppSection section);
// The section whose raw value is exactly `raw`; nothing for any other text.
std::optional<AppSection> fromRawValue(const QString &raw);
// The navigation title ("Overview", "Keyword Research", ...).
QString title(AppSection section);
// The symbol name of the section's icon ("square.grid.2x2", ...).
QString icon(AppSection section);
} // namespace appsection

inline size_t qHash(AppSection section, size_t seed = 0) noexcept
{
    return ::qHash(int(section), seed);
}

Q_DECLARE_METATYPE(AppSection)
