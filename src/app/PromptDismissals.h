#pragma once
// The user ids that dismissed an announcement banner on this computer, kept in the settings as
// an array of whole numbers under the banner's key (feedback and analytics prompts).
#include <QSet>
#include <QString>

class QSettings;

// The stored ids; an absent value or one of another kind reads as none.
QSet<qint64> readDismissedUserIDs(QSettings *defaults, const QString &key);
void writeDismissedUserIDs(QSettings *defaults, const QString &key, const QSet<qint64> &ids);
