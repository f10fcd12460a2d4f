#include "analytics/users/LiveRecords.h"

#include "service/Json.h"

#include <QCborMap>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

QM_JSON_INSTANTIATE(LiveReport)

bool lessByCodePoint(const QString &a, const QString &b)
{
    // UTF-16 order differs from code point order only where a surrogate meets U+E000..U+FFFF.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        const bool xs = QChar::isSurrogate(x);
        const bool ys = QChar::isSurrogate(y);
        if (xs != ys)
            return ys;  // the surrogate (a code point above U+FFFF) sorts last
        return x < y;
    }
    return a.size() < b.size();
}

QList<LiveEvent::Prop> LiveEvent::readProps(const QJsonValue *value, json::Keys keys)
{
    QList<Prop> out;
    if (!value)
        return out;
    // Values below the props' own keys are read in the analytics mode again.
    const json::Keys valueKeys = json::isAnalytics(keys) ? json::Keys::analytics : keys;
    if (value->isObject()) {
        // The members are read in the object's own order, which is nearly always code point order
        // already; they are sorted only when it is not (keys beyond the BMP).
        // The events of a report mostly carry the same keys, and often the same texts: those are
        // compared where they lie and shared from one event to the next rather than copied out of
        // the document each time.
        thread_local json::RecentTexts recentKeys;
        thread_local json::RecentTexts recentTexts;
        const QJsonObject obj = value->toObject();
        const QCborMap sent = QCborMap::fromJsonObject(obj);
        out.reserve(obj.size());
        bool ordered = true;
        qsizetype place = 0;
        auto member = sent.constBegin();
        for (auto it = obj.constBegin(); it != obj.constEnd(); ++it, ++member, ++place) {
            QString name = recentKeys.text(member.key(), place, json::Keys::analyticsAsSent);
            if (ordered && !out.isEmpty() && !lessByCodePoint(out.constLast().key, name))
                ordered = false;
            if (it->type() == QJsonValue::String)
                out.append(Prop{std::move(name), AnalyticsJSON::string(recentTexts.text(member.value(), place, json::Keys::plain))});
            else
                out.append(Prop{std::move(name), AnalyticsJSON::fromJson(it.value(), valueKeys)});
        }
        if (!ordered)
            std::stable_sort(out.begin(), out.end(), [](const Prop &a, const Prop &b) { return lessByCodePoint(a.key, b.key); });
        return out;
    }
    if (value->isArray()) {
        const QJsonArray list = value->toArray();
        out.reserve(list.size());
        for (const QJsonValue &item : list) {
            const QJsonObject obj = item.toObject();
            const QJsonValue key = obj.value(QLatin1String("key"));
            const QJsonValue v = obj.value(QLatin1String("value"));
            if (!item.isObject() || !key.isString() || v.isUndefined())
                return {};  // not a list of key/value objects: no props at all
            out.append(Prop{key.toString(), AnalyticsJSON::fromJson(v, valueKeys)});
        }
        return out;
    }
    return out;
}

QList<LiveEvent::Prop> LiveEvent::readPropsText(json::detail::TextCursor &text, json::Keys keys)
{
    if (text.peek() != '{') {
        // A key/value list is read as the document holds it.
        const QJsonValue value = text.value(false);
        return readProps(&value, keys);
    }
    const json::Keys valueKeys = json::isAnalytics(keys) ? json::Keys::analytics : keys;
    // As in readProps(): the keys and texts of one event's props are shared with the next's.
    thread_local json::RecentTexts recentKeys;
    thread_local json::RecentTexts recentTexts;
    text.expect('{');
    QList<Prop> out;
    if (!text.take('}')) {
        qsizetype place = 0;
        do {
            const std::optional<QByteArrayView> sentKey = text.plainString();
            QString name = sentKey ? recentKeys.text(*sentKey, place, json::Keys::analyticsAsSent) : text.string();
            text.expect(':');
            std::optional<QByteArrayView> sentText;
            if (text.peek() == '"' && (sentText = text.plainString()))
                out.append(Prop{std::move(name), AnalyticsJSON::string(recentTexts.text(*sentText, place, json::Keys::plain))});
            else
                out.append(Prop{std::move(name), AnalyticsJSON::fromText(text, valueKeys)});
            ++place;
        } while (text.take(','));
        text.expect('}');
    }
    // In code point order, as readProps() leaves them; a key sent twice keeps the value that came
    // last, which the document decides.
    bool ordered = true;
    for (qsizetype i = 1; i < out.size() && ordered; ++i)
        ordered = lessByCodePoint(out[i - 1].key, out[i].key);
    if (!ordered) {
        std::sort(out.begin(), out.end(), [](const Prop &a, const Prop &b) { return lessByCodePoint(a.key, b.key); });
        for (qsizetype i = 1; i < out.size(); ++i) {
            if (out[i - 1].key == out[i].key)
                throw json::detail::TextCursor::Unread{};
        }
    }
    return out;
}

size_t qHash(const LiveEvent::Prop &p, size_t seed) noexcept
{
    return qHashMulti(seed, p.key, p.value);
}

size_t qHash(const LiveEvent &e, size_t seed) noexcept
{
    seed = qHashMulti(seed, e.id, e.at, e.name.has_value(), e.name.value_or(QString()));
    seed = qHashRange(e.props.begin(), e.props.end(), seed);
    return qHashMulti(seed, e.version.has_value(), e.version.value_or(QString()), e.debug, e.install.has_value(),
                      e.install.value_or(QString()), e.installRow.has_value(), e.installRow.value_or(0), e.platform.has_value(),
                      e.platform.value_or(QString()));
}

size_t qHash(const LiveRejection &r, size_t seed) noexcept
{
    return qHashMulti(seed, r.at, r.index, r.name.has_value(), r.name.value_or(QString()), r.reason, r.prop.has_value(),
                      r.prop.value_or(QString()));
}

size_t qHash(const LiveReport &r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.lastReceivedAt.has_value(), r.lastReceivedAt.value_or(QString()));
    seed = qHashRange(r.events.begin(), r.events.end(), seed);
    return qHashRange(r.rejections.begin(), r.rejections.end(), seed);
}
