/*
 * Decodes analytics JSON into model values and provides the hashes and list edits that work on
 * them. Decoding runs in two steps where a key may be absent: a private raw record keeps absent
 * keys as empty optionals, then the codec picks the default or derives the value from a sibling
 * key. The list edits are const and return changed copies, so a caller keeps the old value until
 * it assigns the new one. For the list of available apps, the total and the next offset change
 * together with the rows, because the next page is requested from that offset.
 */
#include "analytics/data/AnalyticsModels.h"

#include <QSet>

#include <cmath>
#include <limits>

// Turns a possibly fractional count into a whole number without an undefined conversion. NaN and
// both infinities give 0, while finite values too large for the type are clamped to its limits.
qint64 analyticsRoundedCount(double count)
{
    if (!std::isfinite(count))
        return 0;
    const double r = std::round(count);  // halves away from zero
    // The largest qint64 is about 9.223e18, and casting a double beyond it is undefined behaviour.
    // The bound sits slightly below that, so a value such as 9.21e18 already becomes the maximum.
    if (r >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

namespace {

// Optionals keep an absent key distinct from a sent value such as false or 0, which lets the
// header codec choose each default. The platform stays text here because the codec maps it itself.
struct RawHeader {
    qint64 id = 0;
    QString name;
    std::optional<QString> iconUrl;
    std::optional<QString> platform;
    std::optional<QString> storeId;
    std::optional<QString> enabledAt;
    std::optional<QString> lastReceivedAt;
    std::optional<bool> received;
    std::optional<bool> accepting;
    std::optional<bool> suspended;
    std::optional<double> sampleRate;
    static auto jsonFields()
    {
        using T = RawHeader;
        return std::make_tuple(json::field("id", &T::id), json::field("name", &T::name), json::field("iconUrl", &T::iconUrl),
                               json::field("platform", &T::platform), json::field("storeId", &T::storeId),
                               json::field("enabledAt", &T::enabledAt), json::field("lastReceivedAt", &T::lastReceivedAt),
                               json::field("received", &T::received), json::field("accepting", &T::accepting),
                               json::field("suspended", &T::suspended), json::field("sampleRate", &T::sampleRate));
    }
};

struct RawCount {
    std::optional<double> count;
    std::optional<qint64> installs;
    static auto jsonFields() { return std::make_tuple(json::field("count", &RawCount::count), json::field("installs", &RawCount::installs)); }
};

struct RawOption {
    QString value;
    std::optional<double> count;
    std::optional<qint64> installs;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("value", &RawOption::value), json::field("count", &RawOption::count), json::field("installs", &RawOption::installs));
    }
};

// Holds two spellings of the same data: `filters` or `filterOptions`, and `segment` or
// `segmentOptions`. The response codec decides which one wins.
struct RawOptions {
    std::optional<AnalyticsFilterOptions> filters;
    std::optional<AnalyticsSegmentOptions> segment;
    std::optional<AnalyticsFilterOptions> filterOptions;
    std::optional<AnalyticsSegmentOptions> segmentOptions;
    std::optional<AnalyticsDateRange> period;
    std::optional<QString> today;
    static auto jsonFields()
    {
        using T = RawOptions;
        return std::make_tuple(json::field("filters", &T::filters), json::field("segment", &T::segment),
                               json::field("filterOptions", &T::filterOptions), json::field("segmentOptions", &T::segmentOptions),
                               json::field("period", &T::period), json::field("today", &T::today));
    }
};

// The total stays optional so that the codec can fall back to the number of rows received.
struct RawIndex {
    QList<AnalyticsIndexApp> apps;
    QList<AnalyticsAvailableApp> available;
    std::optional<qint64> availableTotal;
    std::optional<qint64> availableNextOffset;
    QList<AnalyticsAvailableApp> recent;
    static auto jsonFields()
    {
        using T = RawIndex;
        return std::make_tuple(json::field("apps", &T::apps, json::orDefault), json::field("available", &T::available, json::orDefault),
                               json::field("availableTotal", &T::availableTotal), json::field("availableNextOffset", &T::availableNextOffset),
                               json::field("recent", &T::recent, json::orDefault));
    }
};

struct SummaryOnly {
    AnalyticsAppSummary summary;
    static auto jsonFields() { return std::make_tuple(json::field("summary", &SummaryOnly::summary)); }
};

struct Identified {
    qint64 id = 0;
    static auto jsonFields() { return std::make_tuple(json::field("id", &Identified::id)); }
};
// This record and its neighbours each name a single place where an id can sit. Keeping them apart
// lets the enable decoder try one place at a time, so a failure in one does not spoil the others.
struct InboxIdOnly {
    qint64 inboxId = 0;
    static auto jsonFields() { return std::make_tuple(json::field("inboxId", &InboxIdOnly::inboxId)); }
};
struct InboxOnly {
    Identified inbox;
    static auto jsonFields() { return std::make_tuple(json::field("inbox", &InboxOnly::inbox)); }
};
struct AppIdOnly {
    Identified app;
    static auto jsonFields() { return std::make_tuple(json::field("app", &AppIdOnly::app)); }
};
struct AppOnly {
    std::optional<AnalyticsAppHeader> app;
    static auto jsonFields() { return std::make_tuple(json::field("app", &AppOnly::app, json::lenient)); }
};

} // namespace

// ---- header ----

AnalyticsAppHeader AnalyticsAppHeader::withLastReceivedAt(std::optional<QString> instant) const
{
    // Sets `received` from the new instant, so the two fields agree in the copy. Passing no
    // instant therefore also marks the app as not having received anything.
    AnalyticsAppHeader out = *this;
    out.received = instant.has_value();
    out.lastReceivedAt = std::move(instant);
    return out;
}

size_t qHash(const AnalyticsAppHeader &h, size_t seed) noexcept
{
    // 0.0 and -0.0 compare equal but have different bits, so both are hashed as 0.0; equal headers
    // must give equal hashes. An absent icon and an empty one are told apart by the extra
    // `has_value()`.
    return qHashMulti(seed, h.id, h.name, h.iconUrl.value_or(QString()), h.iconUrl.has_value(), int(h.platform), h.storeId,
                      h.enabledAt.value_or(QString()), h.lastReceivedAt.value_or(QString()), h.received, h.accepting, h.suspended,
                      h.sampleRate == 0 ? 0.0 : h.sampleRate);
}

AnalyticsAppHeader json::Codec<AnalyticsAppHeader>::read(const QJsonValue &v, json::Keys keys)
{
    const RawHeader raw = json::detail::readRecord<RawHeader>(v, keys);
    AnalyticsAppHeader h;
    h.id = raw.id;
    h.name = raw.name;
    h.iconUrl = raw.iconUrl;
    h.platform = raw.platform ? storePlatformFromText(*raw.platform) : StorePlatform::ios;
    h.storeId = raw.storeId.value_or(QString());
    h.enabledAt = raw.enabledAt;
    h.lastReceivedAt = raw.lastReceivedAt;
    // A sent flag wins; without one, the presence of a last-received instant decides. A payload
    // with an instant and `received` false thus stays false, and one with neither key is false
    // too.
    h.received = raw.received.value_or(raw.lastReceivedAt.has_value());
    // A header that says nothing about its state counts as accepting, not suspended and fully
    // sampled (rate 1.0).
    h.accepting = raw.accepting.value_or(true);
    h.suspended = raw.suspended.value_or(false);
    h.sampleRate = raw.sampleRate.value_or(1.0);
    return h;
}

// A key that is present with empty text yields a set filter holding an empty string, whereas a
// missing key yields no filter. The hash below keeps the two apart as well.
AnalyticsViewFilters AnalyticsViewFilters::fromQuery(const QMap<QString, QString> &query)
{
    const auto item = [&query](const char *key) -> std::optional<QString> {
        const auto it = query.constFind(QLatin1String(key));
        return it == query.constEnd() ? std::nullopt : std::optional<QString>(*it);
    };
    AnalyticsViewFilters f;
    f.version = item("version");
    f.platform = item("platform");
    f.country = item("country");
    f.experiment = item("experiment");
    f.variant = item("variant");
    f.uprop = item("uprop");
    f.uval = item("uval");
    f.did = item("did");
    f.didnt = item("didnt");
    return f;
}

size_t qHash(const AnalyticsViewFilters &f, size_t seed) noexcept
{
    // Each field's hash seeds the next, so position matters: the same text under `country` and
    // under `version` gives different input. A new filter field has to join this list and
    // `fromQuery`.
    for (const auto *m : {&f.version, &f.platform, &f.country, &f.experiment, &f.variant, &f.uprop, &f.uval, &f.did, &f.didnt}) {
        seed = qHashMulti(seed, m->has_value(), m->value_or(QString()));
    }
    return seed;
}

// ---- counts and stages ----

AnalyticsCount json::Codec<AnalyticsCount>::read(const QJsonValue &v, json::Keys keys)
{
    const RawCount raw = json::detail::readRecord<RawCount>(v, keys);
    AnalyticsCount c;
    c.count = raw.count.value_or(0);
    // Without `installs`, the count stands in for it, rounded: a count of 12.5 gives 13 installs.
    // A sent 0 is kept, since only an absent value triggers the fallback.
    c.installs = raw.installs ? *raw.installs : analyticsRoundedCount(c.count);
    return c;
}

// The static list is built on first use and lives until exit, so the returned reference stays
// valid. `analyticsStageKindFromRaw` searches this list, so a new kind left out here could be
// written as text but not read back.
const QList<AnalyticsStageKind> &allAnalyticsStageKinds()
{
    static const QList<AnalyticsStageKind> all = {AnalyticsStageKind::install, AnalyticsStageKind::start,   AnalyticsStageKind::step,
                                                  AnalyticsStageKind::complete, AnalyticsStageKind::paywall, AnalyticsStageKind::trial,
                                                  AnalyticsStageKind::paid};
    return all;
}

QString rawValue(AnalyticsStageKind kind)
{
    switch (kind) {
    case AnalyticsStageKind::install: return QStringLiteral("install");
    case AnalyticsStageKind::start: return QStringLiteral("start");
    case AnalyticsStageKind::step: return QStringLiteral("step");
    case AnalyticsStageKind::complete: return QStringLiteral("complete");
    case AnalyticsStageKind::paywall: return QStringLiteral("paywall");
    case AnalyticsStageKind::trial: return QStringLiteral("trial");
    case AnalyticsStageKind::paid: return QStringLiteral("paid");
    }
    // Reached only when the value matches no enumerator, for example after a cast from an integer.
    return {};
}

// Inverts `rawValue` by comparing against its output, so the texts are kept in one place. The
// match is exact and case-sensitive, and unknown text gives no kind.
std::optional<AnalyticsStageKind> analyticsStageKindFromRaw(const QString &raw)
{
    for (AnalyticsStageKind k : allAnalyticsStageKinds())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

bool isMonetization(AnalyticsStageKind kind)
{
    return kind == AnalyticsStageKind::paywall || kind == AnalyticsStageKind::trial || kind == AnalyticsStageKind::paid;
}

// ---- filter options ----

size_t qHash(const AnalyticsFilterOption &o, size_t seed) noexcept
{
    // Folds -0.0 into 0.0 so that options comparing equal hash equally.
    return qHashMulti(seed, o.value, o.count == 0 ? 0.0 : o.count, o.installs);
}

AnalyticsFilterOption json::Codec<AnalyticsFilterOption>::read(const QJsonValue &v, json::Keys keys)
{
    const RawOption raw = json::detail::readRecord<RawOption>(v, keys);
    AnalyticsFilterOption o;
    o.value = raw.value;
    o.count = raw.count.value_or(0);
    o.installs = raw.installs ? *raw.installs : analyticsRoundedCount(o.count);
    return o;
}

// Keeps the current selection visible in a menu even when the fetched options no longer include
// it. With options A and B and selection C the result is C, A, B, where C has zero count and
// installs. No selection, or one already listed, returns the options unchanged.
QList<AnalyticsFilterOption> AnalyticsFilterOption::ensuringSelected(const QList<AnalyticsFilterOption> &options,
                                                                     const std::optional<QString> &selected)
{
    if (!selected)
        return options;
    for (const AnalyticsFilterOption &o : options)
        if (o.value == *selected)
            return options;
    QList<AnalyticsFilterOption> out{AnalyticsFilterOption{*selected, 0, 0}};
    out += options;
    return out;
}

// Does the same for a nested choice: the experiment is ensured first, then the variant inside it.
// A variant without an experiment is ignored, because it has no list to go in.
QList<AnalyticsExperimentOption> AnalyticsExperimentOption::ensuringSelected(const QList<AnalyticsExperimentOption> &experiments,
                                                                             const std::optional<QString> &experiment,
                                                                             const std::optional<QString> &variant)
{
    if (!experiment)
        return experiments;
    QList<AnalyticsExperimentOption> out = experiments;
    // The loop edits a copy, so the caller's experiments keep their variants. Only the first entry
    // with a matching name is changed.
    for (AnalyticsExperimentOption &e : out) {
        if (e.experiment == *experiment) {
            e.variants = AnalyticsFilterOption::ensuringSelected(e.variants, variant);
            return out;
        }
    }
    AnalyticsExperimentOption added{*experiment, {}};
    if (variant)
        added.variants.append(AnalyticsFilterOption{*variant, 0, 0});
    out.prepend(added);
    return out;
}

// Makes sure both the property and its value can be shown as selected. A missing property is added
// at the front with the value, if one is given; a known property only gains the value when it
// lacks it. A value without a property is ignored.
QList<AnalyticsSegmentOptions::UserProp> AnalyticsSegmentOptions::UserProp::ensuringSelected(const QList<UserProp> &userProps,
                                                                                             const std::optional<QString> &uprop,
                                                                                             const std::optional<QString> &uval)
{
    if (!uprop)
        return userProps;
    QList<UserProp> out = userProps;
    for (UserProp &p : out) {
        if (p.key != *uprop)
            continue;
        if (!uval)
            return userProps;
        for (const Value &v : p.values)
            if (v.value == *uval)
                return userProps;
        p.values.prepend(Value{*uval, 0});
        return out;
    }
    UserProp added{*uprop, {}};
    if (uval)
        added.values.append(Value{*uval, 0});
    out.prepend(added);
    return out;
}

AnalyticsOptionsResponse json::Codec<AnalyticsOptionsResponse>::read(const QJsonValue &v, json::Keys keys)
{
    const RawOptions raw = json::detail::readRecord<RawOptions>(v, keys);
    AnalyticsOptionsResponse r;
    // `filters` takes precedence and `filterOptions` is used only in its absence; with neither,
    // the options are empty. The segment follows the same rule.
    r.filters = raw.filters ? *raw.filters : raw.filterOptions.value_or(AnalyticsFilterOptions{});
    r.segment = raw.segment ? *raw.segment : raw.segmentOptions.value_or(AnalyticsSegmentOptions{});
    r.period = raw.period;
    r.today = raw.today;
    return r;
}

// ---- saved views ----

AnalyticsViewKind AnalyticsViewKind::fromRaw(const QString &raw)
{
    AnalyticsViewKind k;
    k.m_raw = raw;
    static const char *const names[] = {"funnel", "trend", "retention", "paths", "activity"};
    // The table index is cast straight to `Known`, so the names must follow the enumerator order.
    // A new kind needs an entry here, a larger loop bound and an entry in the table of `known`.
    for (int i = 0; i < 5; ++i)
        if (raw == QLatin1String(names[i]))
            k.m_known = Known(i);
    return k;
}

AnalyticsViewKind AnalyticsViewKind::known(Known known)
{
    static const char *const names[] = {"funnel", "trend", "retention", "paths", "activity", ""};
    // Goes through `fromRaw` so that the text and the enumerator are set by the same code. The
    // enumerator indexes the table directly, so a value beyond its end would read out of bounds.
    return fromRaw(QString::fromLatin1(names[int(known)]));
}

// A missing or null definition becomes an empty object, so a saved view still loads without one.
// Suggestions are stricter about a missing key.
AnalyticsJSON AnalyticsSavedView::readDefinition(const QJsonValue *v, json::Keys keys)
{
    if (!v || v->isNull())
        return AnalyticsJSON::object();
    return AnalyticsJSON::fromJson(*v, keys);
}

// Thirty days apply only when the key is missing or null. Any other value goes to the integer
// codec and is not replaced by the default.
qint64 AnalyticsSavedView::readDefaultDays(const QJsonValue *v, json::Keys keys)
{
    if (!v || v->isNull())
        return 30;
    return json::Codec<qint64>::read(*v, keys);
}

size_t qHash(const AnalyticsViewSuggestion &s, size_t seed) noexcept
{
    return qHashMulti(seed, s.kind, s.name, s.definition);
}

size_t qHash(const AnalyticsViewsResponse &r, size_t seed) noexcept
{
    for (const AnalyticsSavedView &v : r.views)
        seed = qHash(v, seed);
    // Mixing in both sizes between the lists marks where views end and suggestions begin.
    seed = qHashMulti(seed, r.views.size(), r.suggestions.size());
    for (const AnalyticsViewSuggestion &s : r.suggestions)
        seed = qHash(s, seed);
    return seed;
}

size_t qHash(const AnalyticsSavedView &v, size_t seed) noexcept
{
    // The `has_value()` flags separate an unset period or position from one set to 0, which would
    // otherwise hash alike.
    return qHashMulti(seed, v.id, v.kind, v.name, v.definition, v.filters, v.periodDays.has_value(), v.periodDays.value_or(0), v.defaultDays,
                      v.position.has_value(), v.position.value_or(0));
}

AnalyticsJSON AnalyticsViewSuggestion::readDefinition(const QJsonValue *v, json::Keys keys)
{
    // A null pointer means the key was absent, which is an error here. A JSON null is present, so
    // it passes on to `fromJson`.
    if (!v)
        throw json::DecodeError(QStringLiteral("the key is missing"));
    return AnalyticsJSON::fromJson(*v, keys);
}

// ---- the analytics home ----

AnalyticsIndexApp json::Codec<AnalyticsIndexApp>::read(const QJsonValue &v, json::Keys keys)
{
    AnalyticsIndexApp app;
    // Header and summary are read from the same object: the header's keys lie at the top level
    // beside `summary`, not in an object of their own. `write` rebuilds that flat shape by
    // inserting `summary` into the header's object.
    app.header = json::Codec<AnalyticsAppHeader>::read(v, keys);
    app.summary = json::detail::readRecord<SummaryOnly>(v, keys).summary;
    return app;
}

QJsonValue json::Codec<AnalyticsIndexApp>::write(const AnalyticsIndexApp &v, json::Keys keys)
{
    QJsonObject obj = json::Codec<AnalyticsAppHeader>::write(v.header, keys).toObject();
    obj.insert(QStringLiteral("summary"), json::toJson(v.summary, keys));
    return obj;
}

StorePlatform AnalyticsAvailableApp::readPlatform(const QJsonValue *v, json::Keys keys)
{
    if (!v || v->isNull())
        return StorePlatform::ios;
    return json::Codec<StorePlatform>::read(*v, keys);
}

AnalyticsIndexResponse json::Codec<AnalyticsIndexResponse>::read(const QJsonValue &v, json::Keys keys)
{
    RawIndex raw = json::detail::readRecord<RawIndex>(v, keys);
    AnalyticsIndexResponse r;
    // Must come before the moves below, because `raw.available` is emptied by them and the
    // fallback size would then be 0.
    r.availableTotal = raw.availableTotal.value_or(raw.available.size());
    r.apps = std::move(raw.apps);
    r.available = std::move(raw.available);
    r.availableNextOffset = raw.availableNextOffset;
    r.recent = std::move(raw.recent);
    return r;
}

// Called on a freshly fetched response, with the rows shown before it. When the refresh is shorter
// than what was already loaded, the rest of the old list is kept so that later pages do not
// vanish.
AnalyticsIndexResponse AnalyticsIndexResponse::mergingRefresh(const QList<AnalyticsAvailableApp> &previous) const
{
    // Without a next offset the refresh is already the complete list, so old rows missing from it
    // are really gone. A refresh at least as long as the old list has no tail to restore.
    if (!availableNextOffset || available.size() >= previous.size())
        return *this;
    QSet<qint64> fresh;
    for (const AnalyticsAvailableApp &a : available)
        fresh.insert(a.trackedAppId);
    qsizetype last = -1;
    // Finds the last old row that the refresh also contains; only rows after it count as the
    // unrefreshed tail. Take old ids 1, 2, 3, 4, 5 and refreshed ids 1, 3, 9: the match is id 3,
    // so 4 and 5 are carried over, giving 1, 3, 9, 4, 5. Id 2 lies before the match and is dropped
    // as removed.
    for (qsizetype i = previous.size() - 1; i >= 0; --i) {
        if (fresh.contains(previous[i].trackedAppId)) {
            last = i;
            break;
        }
    }
    // With no shared row there is no point at which to join the lists, so the refresh stands
    // alone.
    if (last < 0)
        return *this;
    AnalyticsIndexResponse out = *this;
    for (qsizetype i = last + 1; i < previous.size(); ++i)
        if (!fresh.contains(previous[i].trackedAppId))
            out.available.append(previous[i]);
    // The next page starts after the merged rows, not after the refreshed ones. Five merged rows
    // out of a total of 7 give offset 5; once the rows reach the total there is no further page.
    out.availableNextOffset = out.available.size() < availableTotal ? std::optional<qint64>(out.available.size()) : std::nullopt;
    return out;
}

// Adds a later page to the rows already held. Rows can shift between requests and appear on two
// pages, so ids already shown are skipped. Total and next offset come from the page, being newer,
// while `apps` and `recent` stay as they were.
AnalyticsIndexResponse AnalyticsIndexResponse::appendingPage(const AnalyticsIndexResponse &page) const
{
    QSet<qint64> shown;
    for (const AnalyticsAvailableApp &a : available)
        shown.insert(a.trackedAppId);
    AnalyticsIndexResponse out = *this;
    for (const AnalyticsAvailableApp &a : page.available)
        if (!shown.contains(a.trackedAppId))
            out.available.append(a);
    out.availableTotal = page.availableTotal;
    out.availableNextOffset = page.availableNextOffset;
    return out;
}

// Takes an app out of the available list locally, for instance without fetching the list again. An
// id that is not listed leaves the total and the offset untouched.
AnalyticsIndexResponse AnalyticsIndexResponse::removingAvailable(qint64 trackedAppId) const
{
    AnalyticsIndexResponse out = *this;
    const qsizetype removed = out.available.removeIf([&](const AnalyticsAvailableApp &a) { return a.trackedAppId == trackedAppId; });
    if (removed == 0)
        return *this;
    out.availableTotal = std::max<qint64>(0, availableTotal - 1);
    // Rows after the removed one move up by one place, so an offset of 50 becomes 49. Keeping 50
    // would skip a row once the server's list has lost the app too.
    if (availableNextOffset)
        out.availableNextOffset = std::max<qint64>(0, *availableNextOffset - 1);
    return out;
}

// Accepts four shapes for the id, tried in order: `inboxId`, `inbox.id`, `app.id`, then a
// top-level `id`. An object with `app.id` 7 and `id` 9 but no inbox keys therefore gives 7. A
// decode error in one shape just leads to the next.
AnalyticsEnableResponse json::Codec<AnalyticsEnableResponse>::read(const QJsonValue &v, json::Keys keys)
{
    AnalyticsEnableResponse r;
    if (!v.isObject())
        json::detail::fail("an object", v);
    r.app = json::detail::readRecord<AppOnly>(v, keys).app;
    try {
        r.inboxId = json::detail::readRecord<InboxIdOnly>(v, keys).inboxId;
        return r;
    } catch (const json::DecodeError &) {
    }
    try {
        r.inboxId = json::detail::readRecord<InboxOnly>(v, keys).inbox.id;
        return r;
    } catch (const json::DecodeError &) {
    }
    try {
        // Reads nothing but the id from `app`, so the id can be found even where the rest of the
        // header does not decode.
        r.inboxId = json::detail::readRecord<AppIdOnly>(v, keys).app.id;
        return r;
    } catch (const json::DecodeError &) {
    }
    // The last shape has no catch, so its error reaches the caller when no id was found anywhere.
    r.inboxId = json::detail::readRecord<Identified>(v, keys).id;
    return r;
}

QM_JSON_INSTANTIATE(AnalyticsAppHeader)
QM_JSON_INSTANTIATE(AnalyticsViewFilters)
QM_JSON_INSTANTIATE(AnalyticsCount)
QM_JSON_INSTANTIATE(AnalyticsIndexResponse)
