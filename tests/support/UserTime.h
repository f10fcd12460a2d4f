#pragma once
// The user's time zone and locale, pinned for a test whose texts read them, whatever the machine
// runs in.
#include <QByteArray>
#include <QLocale>
#include <QString>

#include <time.h>

namespace testsupport {

inline void pinUserTimeZoneAndLocale(const QByteArray &zone, const QString &locale)
{
    qputenv("TZ", zone);
    tzset();
    QLocale::setDefault(QLocale(locale));
}

} // namespace testsupport
