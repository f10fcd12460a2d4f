/*
 * Picks the text a funnel stage is shown under, trying the given label, then the standard event
 * name, then a title made from the key itself.
 */
#include "analytics/funnels/FunnelStageNames.h"

#include "analytics/data/AnalyticsNames.h"

bool containsNonKeyCharacter(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool keyChar = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!keyChar)
            return true;  // a surrogate half is not a key character either
    }
    return false;
}

QString snakeKeyTitle(const QString &key)
{
    if (key.isEmpty() || containsNonKeyCharacter(key))
        return key;
    QString name = key;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Indexing is valid because the empty key has already returned; a leading digit stays as it
    // is.
    name[0] = name[0].toUpper();
    return name;
}

QString stageDisplayName(const QString &label, const QString &key)
{
    if (label != key)
        return label;
    if (const auto name = analyticsEventName(key))
        return *name;
    return snakeKeyTitle(key);
}
