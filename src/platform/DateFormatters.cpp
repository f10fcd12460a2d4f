/*
 * Turns a template into a locale's own pattern and formats instants with it through ICU.
 * cachedDateFormatter joins the steps: bestDatePattern picks the pattern, doubleLoneHourLetters
 * widens its hours on request, and the DateFormatter built from the result stays in a process-wide
 * map. ICU failures don't surface as errors: without a generated pattern the template itself is
 * used, and a formatter that ICU could not build gives empty strings.
 */
#include "platform/DateFormatters.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <mutex>

namespace {

icu::UnicodeString toIcu(const QString &text)
{
    // Both string types hold UTF-16, so the units carry over unconverted; the length counts units,
    // not characters.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

bool isHourLetter(QChar c)
{
    return c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('k') || c == QLatin1Char('K');
}

} // namespace

struct DateFormatter::Impl {
    // Stays null when ICU rejects the pattern, which format() answers with an empty string.
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(QString pattern, const QString &localeName, const QByteArray &timeZoneId)
    : m_pattern(std::move(pattern)), m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toLatin1().constData());
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(m_pattern), locale, status);
    if (U_FAILURE(status))
        return;
    // The formatter takes ownership of the zone. ICU answers an unknown ID with a zone that
    // behaves as GMT, not with null.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId.constData())));
    m_impl->format = std::move(format);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
DateFormatter::~DateFormatter() = default;

QString DateFormatter::format(const QDateTime &instant) const
{
    if (!m_impl->format || !instant.isValid())
        return {};
    icu::UnicodeString out;
    // UDate counts milliseconds since the epoch too. The zone shown is the formatter's, not the
    // one the QDateTime carries.
    m_impl->format->format(UDate(instant.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString bestDatePattern(const QString &skeleton, const QString &localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return skeleton;
    const icu::UnicodeString best = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status) || best.isEmpty())
        return skeleton;
    return fromIcu(best);
}

QString doubleLoneHourLetters(const QString &pattern)
{
    QString out;
    out.reserve(pattern.size() + 2);
    bool quoted = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            // '' is a quote character inside or outside literal text; a single ' toggles it.
            if (i + 1 < n && pattern[i + 1] == QLatin1Char('\'')) {
                out += QStringLiteral("''");
                ++i;
                continue;
            }
            quoted = !quoted;
            out += c;
            continue;
        }
        out += c;
        if (quoted || !isHourLetter(c))
            continue;
        // Neighbours are looked up in the input, not in the output that already holds doubled
        // letters: "h:mm a" becomes "hh:mm a", while both letters of "HH:mm" see each other and
        // stay as they are.
        const bool before = i > 0 && isHourLetter(pattern[i - 1]);
        const bool after = i + 1 < n && isHourLetter(pattern[i + 1]);
        if (!before && !after)
            out += c;
    }
    return out;
}

const DateFormatter &cachedDateFormatter(const QString &skeleton, const QString &localeName, const QByteArray &timeZoneId, bool twoDigitHour)
{
    static std::mutex lock;
    // Entries are never removed and hold pointers, so a returned reference stays valid when the
    // hash grows.
    static QHash<QString, std::shared_ptr<const DateFormatter>> cache;
    // The hour option is part of the key: the same template with and without it are two formats.
    const QString key = skeleton + QLatin1Char('|') + localeName + QLatin1Char('|') + QString::fromLatin1(timeZoneId)
                        + (twoDigitHour ? QStringLiteral("|hh") : QString());
    // Held while the formatter is built, so two threads asking for the same key can't both make
    // one.
    std::lock_guard guard(lock);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return **it;
    QString pattern = bestDatePattern(skeleton, localeName);
    if (twoDigitHour)
        pattern = doubleLoneHourLetters(pattern);
    auto made = std::make_shared<const DateFormatter>(pattern, localeName, timeZoneId);
    cache.insert(key, made);
    return *made;
}

const DateFormatter &cachedDateFormatter(const QString &skeleton, bool twoDigitHour)
{
    // Locale and zone are looked up on each call, so a changed one leads to another key.
    return cachedDateFormatter(skeleton, QLocale().name(), QTimeZone::systemTimeZoneId(), twoDigitHour);
}
