#pragma once
// Locale-aware date and time formats from a template ("MMMd", "yMMMd", "jjmm"): the locale's
// best pattern for the template (ICU's pattern generator; Qt has no such service), made once per
// template, locale, time zone and hour option and kept for the life of the process.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

class DateFormatter {
public:
    DateFormatter(QString pattern, const QString &localeName, const QByteArray &timeZoneId);
    ~DateFormatter();
    DateFormatter(const DateFormatter &) = delete;
    DateFormatter &operator=(const DateFormatter &) = delete;

    // The ICU pattern in use.
    const QString &pattern() const { return m_pattern; }
    // Formats on the calling thread; a formatter is used from the GUI thread only.
    QString format(const QDateTime &instant) const;

private:
    struct Impl;
    QString m_pattern;
    std::unique_ptr<Impl> m_impl;
};

// The locale's best pattern for a template; the template itself when the locale offers none.
QString bestDatePattern(const QString &skeleton, const QString &localeName);

// Writes every hour letter (h, H, k, K) that stands alone in the pattern twice, so hours always
// show two digits. Quoted literal text ('h' in "HH 'h' mm") is left as it is.
QString doubleLoneHourLetters(const QString &pattern);

// The shared formatter of a template, locale ("fr_CA"), IANA time zone and hour option. The
// cache is guarded by one lock; the formatter itself is for the GUI thread.
const DateFormatter &cachedDateFormatter(const QString &skeleton, const QString &localeName, const QByteArray &timeZoneId,
                                         bool twoDigitHour);
// The same with the user's current locale and time zone.
const DateFormatter &cachedDateFormatter(const QString &skeleton, bool twoDigitHour);
