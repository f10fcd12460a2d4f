#include "service/Json.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace json {

QString snakeCase(QStringView name)
{
    QString out;
    out.reserve(name.size() + 4);
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = name[i];
        if (i > 0 && c.isUpper()) {
            const bool continuesRun = name[i - 1].isUpper();
            const bool lowerFollows = i + 1 < n && name[i + 1].isLower();
            // A new word starts at a capital that doesn't continue a run of capitals, and at the
            // last capital of a run when a lower-case letter follows it (URLString -> url_string).
            if (!continuesRun || lowerFollows)
                out += QLatin1Char('_');
        }
        out += c.toLower();
    }
    return out;
}

QString camelCase(QStringView key)
{
    qsizetype first = 0;
    qsizetype last = key.size() - 1;
    while (first <= last && key[first] == QLatin1Char('_'))
        ++first;
    if (first > last)
        return key.toString();  // nothing but underscores
    while (last > first && key[last] == QLatin1Char('_'))
        --last;
    const QStringView core = key.mid(first, last - first + 1);
    if (!core.contains(QLatin1Char('_')))
        return key.toString();
    QString out;
    out.reserve(key.size());
    out += key.left(first);
    // ASCII keys (nearly all) are cased here character by character; others by QString's rules.
    bool ascii = true;
    for (QChar c : core)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        bool pieceStart = false;  // the first piece stays lower case
        for (QChar c : core) {
            if (c == QLatin1Char('_')) {
                pieceStart = !out.isEmpty() && out.size() > first;
                continue;
            }
            const char16_t u = c.unicode();
            const bool upper = u >= 'A' && u <= 'Z';
            const bool lower = u >= 'a' && u <= 'z';
            if (pieceStart && lower)
                out += QChar(char16_t(u - 'a' + 'A'));
            else if (!pieceStart && upper)
                out += QChar(char16_t(u - 'A' + 'a'));
            else
                out += c;
            pieceStart = false;
        }
        out += key.mid(last + 1);
        return out;
    }
    bool firstPiece = true;
    for (QStringView piece : core.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (firstPiece) {
            out += piece.toString().toLower();
            firstPiece = false;
        } else {
            out += piece.left(1).toString().toUpper();
            out += piece.mid(1).toString().toLower();
        }
    }
    out += key.mid(last + 1);
    return out;
}

namespace detail {

QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

void fail(const char *expected, const QJsonValue &got)
{
    throw DecodeError(QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), typeName(got)));
}

void failMissing(const QString &key)
{
    throw DecodeError(QStringLiteral("the key is missing"), key);
}

void rethrowIn(const QString &key, const DecodeError &inner)
{
    QString path = key;
    if (!inner.path.isEmpty())
        path += inner.path.startsWith(QLatin1Char('[')) ? inner.path : QLatin1Char('.') + inner.path;
    throw DecodeError(inner.reason, path);
}

KeyTable makeKeyTable(const QList<const char *> &names, const QList<const char *> &explicitKeys)
{
    KeyTable t;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = QString::fromLatin1(names[i]);
        const QString wire = explicitKeys[i] ? QString::fromLatin1(explicitKeys[i]) : snakeCase(name);
        t.plain.append(name);
        t.wire.append(wire);
        QByteArray wireOut, plainOut;
        appendString(wireOut, wire);
        appendString(plainOut, name);
        t.wireOut.append(wireOut + ':');
        t.plainOut.append(plainOut + ':');
        t.wireText.append(wire.toUtf8());
        t.plainText.append(name.toUtf8());
        // A field is found under its own backend key only. A key in another spelling that would
        // convert to the same name ("in_top_10" for inTop10) is not taken for it, so a required
        // field sent that way is missing.
    }
    return t;
}

AnalyticsKeyTable makeAnalyticsKeyTable(const QList<const char *> &names)
{
    AnalyticsKeyTable t;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = QString::fromLatin1(names[i]);
        const QString snake = snakeCase(name);
        t.names.append(name);
        t.snake.append(snake != name && camelCase(snake) == name ? snake : QString());
        t.byName.insert(name, int(i));
        t.asSent.append(name == u"props" || name == u"values");
        t.nameText.append(name.toUtf8());
        t.snakeText.append(t.snake.constLast().toUtf8());
    }
    // A text is one field's alone when no other field has it as its name or snake_case form and it
    // does not convert to another field's name.
    auto onlyHere = [&t](const QString &text, qsizetype field) {
        for (qsizetype j = 0; j < t.names.size(); ++j) {
            if (j != field && (t.names[j] == text || (!t.snake[j].isEmpty() && t.snake[j] == text)))
                return false;
        }
        if (text.contains(QLatin1Char('_'))) {
            const int converted = t.byName.value(camelCase(text), -1);
            if (converted >= 0 && converted != field)
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < t.names.size(); ++i) {
        t.nameOnlyHere.append(onlyHere(t.names[i], i));
        t.snakeOnlyHere.append(!t.snake[i].isEmpty() && onlyHere(t.snake[i], i));
    }
    return t;
}

} // namespace detail

bool RecentTexts::remembers(qsizetype place)
{
    Entry &e = entry(place);
    // Every eighth text is still compared (and kept), so that a place whose texts settle is
    // remembered again.
    return e.misses < 3 || (++e.skips & 7) == 0;
}

QString RecentTexts::text(const QCborValue &sent, qsizetype place, Keys keys)
{
    Entry &e = entry(place);
    if (e.keys == keys && e.sent.isString() && sent == e.sent) {
        e.misses = 0;
        e.skips = 0;
        return e.text;
    }
    const QString text = sent.toString();
    QString out = isAnalytics(keys) ? detail::analyticsKey(text, keys) : text;
    // After three misses in a row a place keeps its text, but for the occasional text that
    // remembers() lets through: one that settles is met again.
    if (e.misses < 3 || e.skips != 0) {
        if (e.misses < 3)
            ++e.misses;
        e.skips = 0;
        e.sent = QCborValue(text);
        e.sentText.clear();
        e.keys = keys;
        e.text = out;
    }
    return out;
}

QString RecentTexts::text(QByteArrayView sent, qsizetype place, Keys keys)
{
    Entry &e = entry(place);
    if (e.keys == keys && e.sent.isNull() && e.sentText == sent) {
        e.misses = 0;
        e.skips = 0;
        return e.text;
    }
    const QString text = QString::fromUtf8(sent);
    QString out = isAnalytics(keys) ? detail::analyticsKey(text, keys) : text;
    // As for a document's texts (above).
    if (e.misses < 3 || e.skips != 0) {
        if (e.misses < 3)
            ++e.misses;
        e.skips = 0;
        e.sent = QCborValue(QCborValue::Null);
        e.sentText = sent.toByteArray();
        e.keys = keys;
        e.text = out;
    }
    return out;
}

qint64 Codec<qint64>::read(const QJsonValue &v, Keys)
{
    if (!v.isDouble())
        detail::fail("an integer", v);
    const qint64 a = v.toInteger(0);
    if (a == 0 && v.toInteger(1) != 0)
        throw DecodeError(QStringLiteral("expected an integer, found %1").arg(v.toDouble()));
    return a;
}

int Codec<int>::read(const QJsonValue &v, Keys keys)
{
    const qint64 a = Codec<qint64>::read(v, keys);
    if (a < std::numeric_limits<int>::min() || a > std::numeric_limits<int>::max())
        throw DecodeError(QStringLiteral("the integer %1 is out of range").arg(a));
    return int(a);
}

QJsonValue parse(const QByteArray &bytes)
{
    QJsonParseError error{};
    // Skip leading white space to see what kind of value the text holds.
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'))
        ++i;
    if (i == bytes.size())
        throw DecodeError(QStringLiteral("the answer is empty"));
    if (bytes[i] == '{' || bytes[i] == '[') {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            throw DecodeError(QStringLiteral("not JSON: %1 at %2").arg(error.errorString()).arg(error.offset));
        if (doc.isObject())
            return doc.object();
        return doc.array();
    }
    // A single value (a number, a string, true, false, null): parse it inside an array.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        // Offsets count from the start of the text, not of the wrapped copy.
        const qsizetype at = std::clamp<qsizetype>(error.offset - 1, 0, bytes.size());
        throw DecodeError(QStringLiteral("not JSON: %1 at %2").arg(error.errorString()).arg(at));
    }
    const QJsonArray values = doc.array();
    if (values.size() != 1)
        throw DecodeError(values.isEmpty() ? QStringLiteral("not JSON: no value")
                                           : QStringLiteral("not JSON: more than one value (%1, separated by commas)").arg(values.size()));
    return values.at(0);
}

QByteArray serialize(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

} // namespace json

QM_JSON_COMMON_MEMBERS_(template)
