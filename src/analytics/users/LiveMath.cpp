/*
 * Turns live events and rejections into display values: journeys per install, a short activity
 * pulse, explanations, row identities and small texts. Event lists are read as newest first, and
 * the order in which journeys appear, the latest event of each and the direction of its chips all
 * rest on that. Timestamps become epoch milliseconds through instantOf, and the pulse does its
 * arithmetic on those numbers. Nothing is kept between calls; the one piece of shared state is the
 * count table that a caller passes to rejectionKey.
 */
#include "analytics/users/LiveMath.h"

#include "analytics/data/AnalyticsFormat.h"
#include "ui/Formatting.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace LiveMath {

namespace {

// Reads "yyyy-MM-ddTHH:mm:ss[.fff…](Z|±hh:mm)" without allocating; nothing for anything else.
std::optional<qint64> fastInstant(QStringView s)
{
    // Reads exactly n ASCII digits at a fixed place. It checks the length first, so a short string
    // fails instead of being read past its end, and writes out only on success.
    auto digits = [&s](qsizetype at, int n, int &out) {
        if (at + n > s.size())
            return false;
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const char16_t c = s[at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        out = v;
        return true;
    };
    int y, mo, d, h, mi, sec;
    // The shortest accepted form is 19 characters of date and time plus a "Z". Testing the size
    // first makes the fixed indexes after it valid.
    if (s.size() < 20 || !digits(0, 4, y) || s[4] != u'-' || !digits(5, 2, mo) || s[7] != u'-' || !digits(8, 2, d)
        || (s[10] != u'T' && s[10] != u't') || !digits(11, 2, h) || s[13] != u':' || !digits(14, 2, mi) || s[16] != u':'
        || !digits(17, 2, sec))
        return std::nullopt;
    // Second 60 is let through for leap seconds and rolls into the next minute in the sum below.
    // Days are only roughly checked here; QDate rejects ones such as 30 February.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60)
        return std::nullopt;
    qsizetype i = 19;
    int ms = 0;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        // The scale goes 100, 10, 1, then 0, so ".25" gives 250 ms and digits after the third are
        // consumed but add nothing: ".1239" gives 123.
        int scale = 100, n = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            ms += (s[i].unicode() - u'0') * scale;
            scale /= 10;
            ++i;
            ++n;
        }
        if (n == 0)
            return std::nullopt;
    }
    qint64 offsetSeconds = 0;
    // The zone must end the string, so trailing text or a missing zone gives nothing.
    if (i < s.size() && (s[i] == u'Z' || s[i] == u'z') && i + 1 == s.size()) {
        // UTC
    } else if (i + 6 == s.size() && (s[i] == u'+' || s[i] == u'-') && s[i + 3] == u':') {
        int oh, om;
        if (!digits(i + 1, 2, oh) || !digits(i + 4, 2, om))
            return std::nullopt;
        offsetSeconds = (s[i] == u'+' ? 1 : -1) * qint64(oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    // Local time minus its offset is UTC. For "1970-01-02T01:00:00.25+01:00", one day plus 3600 s
    // less 3600 s is 86400 s, giving 86400250 ms.
    return ((days * 86400 + h * 3600 + mi * 60 + sec) - offsetSeconds) * 1000 + ms;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

qint64 instantOf(const QString &iso)
{
    // The fixed-layout reader goes first; parseAnalyticsTimestamp is tried only for texts it turns
    // down.
    if (const auto fast = fastInstant(iso))
        return *fast;
    if (const auto parsed = parseAnalyticsTimestamp(iso))
        return parsed->toMSecsSinceEpoch();
    return kUnparsedInstant;
}

QList<Journey> journeys(const QList<LiveEvent> &events)
{
    // QHash has no dependable order, so the keys are also listed as first met. With newest-first
    // input that ranks installs by their latest event.
    QList<QString> order;
    QHash<QString, QList<LiveEvent>> groups;
    for (const LiveEvent &e : events) {
        const QString key = e.install.value_or(QStringLiteral("-"));
        auto it = groups.find(key);
        if (it != groups.end()) {
            it->append(e);
            continue;
        }
        // Once the limit is reached, new installs are skipped, but the loop goes on because older
        // events of the installs already chosen must still join their groups.
        if (order.size() >= kMaxJourneys)
            continue;
        order.append(key);
        groups.insert(key, QList<LiveEvent>{e});
    }
    QList<Journey> out;
    out.reserve(order.size());
    for (const QString &key : order)
        out.append(journey(key, groups.value(key)));
    return out;
}

Journey journey(const QString &install, const QList<LiveEvent> &events)
{
    Journey j;
    j.install = install;
    if (events.isEmpty())
        return j;
    j.last = events.first();
    j.row = j.last.installRow;
    // A single debug event marks the whole journey as debug.
    j.debug = std::any_of(events.begin(), events.end(), [](const LiveEvent &e) { return e.debug; });
    j.chips = AnalyticsEventChips::collapseRepeats(chipSources(events));
    return j;
}

QList<AnalyticsEventChips::Entry> chipSources(const QList<LiveEvent> &events)
{
    QList<AnalyticsEventChips::Entry> out;
    out.reserve(events.size());
    // Walks backwards so that the entries run oldest first, the order in which collapseRepeats
    // then receives them.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        const AnalyticsEventChips::Classified c = AnalyticsEventChips::classifyLiveEvent(it->name, *it);
        out.append(AnalyticsEventChips::Entry{it->id, c.text, c.tone});
    }
    return out;
}

Pulse pulse(const QList<LiveEvent> &events, const QDateTime &now)
{
    QList<qint64> instants;
    instants.reserve(events.size());
    for (const LiveEvent &e : events)
        instants.append(instantOf(e.at));
    return pulse(events, instants, now.toMSecsSinceEpoch());
}

// Needs one instant per event at the same index, as both lists are read by position. The window is
// 300 s, but from 100 events on it shrinks to the age of the event about nine tenths down the
// list, within 60 to 300 s.
Pulse pulse(const QList<LiveEvent> &events, const QList<qint64> &instants, qint64 nowMs)
{
    Pulse p;
    double window = 300;
    const qsizetype count = events.size();
    if (count >= 100) {
        QList<qint64> sorted = instants;
        // For 100 events this is floor(99 * 0.9) = 89, the 90th newest. If that event is 120 s
        // old, the window becomes 120 s.
        const qsizetype at = qsizetype(std::floor(double(count - 1) * 0.9));
        // Newest first: the element at `at` of the descending order.
        std::nth_element(sorted.begin(), sorted.begin() + at, sorted.end(), std::greater<qint64>());
        const qint64 pick = sorted[at];
        // Unparsed times sort last in descending order. Subtracting that sentinel from nowMs could
        // overflow, so a huge age stands in and clamps to 300.
        const double age = pick == kUnparsedInstant ? 1e300 : double(nowMs - pick) / 1000.0;
        window = std::clamp(age, 60.0, 300.0);
    }
    p.windowSeconds = window;
    const double start = double(nowMs) - window * 1000.0;
    QSet<QString> installs;
    qint64 kept = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 inst = instants[i];
        if (inst == kUnparsedInstant || double(inst) < start)
            continue;
        // With a 300 s window each slot spans 7.5 s: an event 10 s old lands at 290 / 300 * 40 =
        // 38.67, slot 38. An event at exactly now computes 40, so the cap puts it in the last
        // slot, 39.
        const int slot = std::min(kPulseSlots - 1, int(std::floor((double(inst) - start) / (window * 1000.0) * kPulseSlots)));
        ++p.buckets[std::size_t(slot)];
        ++kept;
        const LiveEvent &e = events[i];
        if (e.install)
            installs.insert(*e.install);
        p.debugEvents += e.debug;
    }
    p.installs = installs.size();
    // Averages over the window actually used, so 90 events kept in 120 s read as 45 per minute.
    p.perMinute = double(kept) / (window / 60.0);
    return p;
}

ReasonText reasonText(const LiveRejection &r)
{
    // Codes are matched exactly. The last field of each result tells whether the event itself was
    // lost; it is false where only a prop, user data or a funnel column is missing.
    const QString code = r.reason;
    if (code == QLatin1String("invalid_event"))
        return {QStringLiteral("Not an event"), QStringLiteral("This entry of the events list is not an object with a name."), true};
    if (code == QLatin1String("invalid_name"))
        return {QStringLiteral("Bad event name"),
                QStringLiteral("Names are lower case letters, digits and \"_\", start with a letter and are at most 64 characters (for example paywall_view)."),
                true};
    if (code == QLatin1String("invalid_props"))
        return {QStringLiteral("Bad props"), QStringLiteral("props must be an object of key: value pairs, not a list or a single value."), true};
    if (code == QLatin1String("missing_step"))
        return {QStringLiteral("Step missing"), QStringLiteral("onboarding_step needs a \"step\" prop naming the screen (for example \"goals\")."), true};
    if (code == QLatin1String("missing_screen"))
        return {QStringLiteral("Screen missing"),
                QStringLiteral("screen_view needs a \"screen\" prop naming the screen with a stable key (for example \"settings\"), not its title."), true};
    if (code == QLatin1String("name_limit"))
        return {QStringLiteral("Too many event names"),
                QStringLiteral("The app already sends the most custom event names allowed, so new ones are not stored. Reuse a name with a prop instead."),
                true};
    if (code == QLatin1String("step_limit")) {
        // For this reason the rejection's prop carries the step's key; without one the sentence
        // falls back to a general subject.
        const QString head = r.prop ? QStringLiteral("The step ") + quoted(*r.prop) + QStringLiteral(" was") : QStringLiteral("A step was");
        return {QStringLiteral("Too many onboarding steps"),
                head + QStringLiteral(" stored but has no funnel column: the app already has the most onboarding steps allowed. Reuse an existing step key for that screen."),
                false};
    }
    if (code == QLatin1String("debug_limit"))
        return {QStringLiteral("Debug limit reached"),
                QStringLiteral("Today's debug events for this app are used up. They start again tomorrow (UTC); release builds are not affected."), true};
    if (code == QLatin1String("prop_dropped")) {
        const QString head = r.prop ? quoted(*r.prop) + QStringLiteral(" was") : QStringLiteral("A prop was");
        return {QStringLiteral("Prop dropped"),
                head + QStringLiteral(" left out and the event kept: keys are lower case letters, digits and \"_\" (at most 40), values text, numbers or "
                                      "true/false, at most 20 props, and nothing that looks like an email, name or password."),
                false};
    }
    if (code == QLatin1String("user_id_dropped"))
        return {QStringLiteral("User id dropped"),
                QStringLiteral("The user_id looked like an email address, so it was not stored. Send your own account id instead; the events were kept."),
                false};
    if (code == QLatin1String("user_prop_dropped")) {
        const QString head = r.prop ? quoted(*r.prop) + QStringLiteral(" was") : QStringLiteral("A user property was");
        return {QStringLiteral("User property dropped"),
                head + QStringLiteral(" not stored and the events were kept: keys are lower case letters, digits and \"_\" (at most 40), values text, "
                                      "numbers, true/false or null, at most 10 properties, and nothing that looks like an email, name or password."),
                false};
    }
    if (code == QLatin1String("user_props_dropped"))
        return {QStringLiteral("User properties dropped"),
                QStringLiteral("user_props must be an object of key: value pairs, so none were stored. The events were kept."), false};
    // An unknown code still yields a row: the code itself becomes the title, and the event is
    // taken as dropped.
    return {code, QStringLiteral("The event was not stored."), true};
}

QString rejectionKey(const LiveRejection &r, QHash<QString, int> &counts)
{
    const QString key = QStringList{r.at, QString::number(r.index), r.reason, r.name.value_or(QString()), r.prop.value_or(QString())}.join(QLatin1Char('|'));
    // A key not seen before is inserted with 0, so the first call returns it bare and later ones
    // add "#1", "#2". The caller must pass the same table for the whole list.
    int &c = counts[key];
    const int seen = c;
    c = seen + 1;
    return seen == 0 ? key : key + QLatin1Char('#') + QString::number(seen);
}

QStringList rejectionIDs(const QList<LiveRejection> &rejections)
{
    QHash<QString, int> counts;
    QStringList out(rejections.size());
    // Runs from the end, where the oldest rejection stands, while writing each result at its own
    // index. For two equal rejections followed by another, the first gets "#1" and the second the
    // bare key.
    for (qsizetype i = rejections.size() - 1; i >= 0; --i)
        out[i] = rejectionKey(rejections[i], counts);
    return out;
}

QString batchPosition(const LiveRejection &r)
{
    // A negative index means no single event is concerned; others count from 0, so index 0 reads
    // "event #1".
    if (r.index < 0)
        return QStringLiteral("whole batch");
    return QStringLiteral("event #") + QString::number(r.index + 1) + QStringLiteral(" of its batch");
}

QString rateText(double perMinute)
{
    if (perMinute >= 10)
        return wholeNumber(std::round(perMinute));
    // Rounds to tenths before formatting: 3.14 becomes 31 tenths and shows as "3.1", and 4 shows
    // as "4.0".
    return QString::number(std::round(perMinute * 10.0) / 10.0, 'f', 1);
}

} // namespace LiveMath
