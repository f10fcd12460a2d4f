/*
 * Converts between a set of user ids and a list value in the settings. The caller owns the
 * settings object and picks the key; a null object reads as no ids and makes a write do nothing.
 */
#include "app/PromptDismissals.h"

#include <QSettings>
#include <QVariant>

QSet<qint64> readDismissedUserIDs(QSettings *defaults, const QString &key)
{
    const QVariant stored = defaults ? defaults->value(key) : QVariant();
    if (!stored.isValid() || stored.typeId() == QMetaType::QString || !stored.canConvert<QVariantList>())
        return {};
    QSet<qint64> ids;
    for (const QVariant &v : stored.toList()) {
        const int type = v.typeId();
        // One element of another type discards the whole list, not just itself: 3 followed by the
        // text "4" gives an empty set.
        if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong)
            return {};
        ids.insert(v.toLongLong());
    }
    return ids;
}

void writeDismissedUserIDs(QSettings *defaults, const QString &key, const QSet<qint64> &ids)
{
    if (!defaults)
        return;
    QVariantList list;
    for (qint64 id : ids)
        list.append(QVariant::fromValue<qint64>(id));
    // Replaces the whole list, so the set passed in must also hold the ids dismissed earlier.
    defaults->setValue(key, list);
}
