#pragma once
// The user's time zone and locale, pinned for a test whose texts read them, whatever the machine
// runs in.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <time.h>

namespace testsupport {

inline void pinUserTimeZoneAndLocale(const QByteArray &zone, const QString &locale)
{
    qputenv("TZ", zone);
    tzset();
    QLocale::setDefault(QLocale(locale));
}

// The user's time zone pinned while it lives; the one before (or none) is put back after.
class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~PinnedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone &) = delete;
    PinnedTimeZone &operator=(const PinnedTimeZone &) = delete;

private:
    bool m_had;
    QByteArray m_before;
};

} // namespace testsupport
