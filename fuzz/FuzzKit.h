#pragma once
// What every decoder target does with one input: the first byte picks one of the family's
// answer types, the rest is the JSON text. A text that decodes must survive the round trip:
// decode -> encode -> decode gives an equal value (==), encode -> decode -> encode the same
// text, and the value read back encodes as the first one did. Backend answers are also taken
// through the saved-copy form (field names as keys) and back, as the response cache stores them,
// and must read back equal. A difference aborts, so libFuzzer keeps it.
#include "service/Json.h"
#include "service/ResponseCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <concepts>
#include <optional>

namespace fuzzkit {

[[noreturn]] inline void fail(const char *what, const char *type, const QByteArray &a, const QByteArray &b = {})
{
    std::fprintf(stderr, "\n%s: %s\n first:  %s\n second: %s\n", type, what, a.left(2000).constData(), b.left(2000).constData());
    std::abort();
}

template <class T>
T decodeAgain(const QByteArray &text, json::Keys keys, const char *type)
{
    try {
        return json::decode<T>(text, keys);
    } catch (const json::DecodeError &e) {
        fail("the encoded value does not decode", type, text, e.what());
    }
}

// Answers that are only read (no encoder of their own) are checked for crashes alone.
template <class T>
concept Encodable = requires(const T &v, json::Keys k) { json::Codec<T>::write(v, k); };

// Every value a target round-trips compares member by member: a record without == gets a
// defaulted one rather than being left out of the check.
template <class T>
void checkEqual(const T &value, const T &again, const char *what, const char *type, const QByteArray &first,
                const QByteArray &second)
{
    static_assert(std::equality_comparable<T>, "a fuzzed record compares its values: give it a defaulted operator==");
    if (!(value == again))
        fail(what, type, first, second);
}

// Decode -> encode -> decode gives an equal value and encode -> decode -> encode the same text;
// the saved-copy form reads back as an equal value.
template <class T>
void checkRoundTrip(const T &value, json::Keys keys, bool savedCopyForm, const char *type)
{
    const QByteArray first = json::encode(value, keys);
    const T again = decodeAgain<T>(first, keys, type);
    const QByteArray second = json::encode(again, keys);
    if (first != second)
        fail("encode -> decode -> encode changed the value", type, first, second);
    checkEqual(value, again, "decode -> encode -> decode read back another value", type, first, second);
    if (savedCopyForm) {
        const QByteArray saved = json::encode(value, json::Keys::plain);
        const T restored = decodeAgain<T>(saved, json::Keys::plain, type);
        const QByteArray back = json::encode(restored, keys);
        if (back != first)
            fail("the saved copy reads back as another value", type, first, back);
        checkEqual(value, restored, "the saved copy reads back as another value", type, saved, back);
    }
}

// decode() reads most answers straight from their text: what it gives, a value or an error, is
// what reading the text through a document gives.
template <class T>
void checkSameAsDocument(const QByteArray &bytes, json::Keys keys, const std::optional<T> &value, const QString &error,
                         const char *type)
{
    std::optional<T> document;
    QString documentError;
    try {
        document.emplace(json::decodeDocument<T>(bytes, keys));
    } catch (const json::DecodeError &e) {
        documentError = e.path + QLatin1Char(':') + e.reason;
    }
    if (value.has_value() != document.has_value() || error != documentError)
        fail("the text read directly and through a document disagree", type, error.toUtf8(), documentError.toUtf8());
    if (!value)
        return;
    if constexpr (std::equality_comparable<T>) {
        if (!(*value == *document))
            fail("the text read directly and through a document read other values", type, bytes);
    } else if constexpr (Encodable<T>) {
        if (json::encode(*value, keys) != json::encode(*document, keys))
            fail("the text read directly and through a document read other values", type, bytes);
    }
}

template <class T>
void roundTrip(const QByteArray &bytes, json::Keys keys, bool savedCopyForm, const char *type)
{
    std::optional<T> value;
    QString error;
    try {
        value.emplace(json::decode<T>(bytes, keys));
    } catch (const json::DecodeError &e) {
        error = e.path + QLatin1Char(':') + e.reason;  // refusing an answer is fine; crashing or changing it is not
    }
    checkSameAsDocument(bytes, keys, value, error, type);
    if (!value)
        return;
    if constexpr (Encodable<T>)
        checkRoundTrip(*value, keys, savedCopyForm, type);
}

using Decoder = void (*)(const QByteArray &);

// A backend answer (snake_case keys), also kept as a saved copy.
template <class T>
void backend(const QByteArray &bytes)
{
    roundTrip<T>(bytes, json::Keys::wire, true, __PRETTY_FUNCTION__);
}
// An answer read with the field names as keys (App Store Connect, the Keychain form).
template <class T>
void plain(const QByteArray &bytes)
{
    roundTrip<T>(bytes, json::Keys::plain, false, __PRETTY_FUNCTION__);
}

// The analytics key rule applied to a whole answer before it is read: every key converted from
// snake_case, except the direct members of an object under "props" or "values", which keep their
// keys as sent. False for an answer in which two keys of one object convert to the same key
// (which of them is read is then the decoder's own choice).
inline bool analyticsKeysConverted(const QJsonValue &in, bool asSent, QJsonValue &out)
{
    if (in.isArray()) {
        QJsonArray list;
        for (const QJsonValue &item : in.toArray()) {
            QJsonValue converted;
            if (!analyticsKeysConverted(item, false, converted))
                return false;
            list.append(converted);
        }
        out = list;
        return true;
    }
    if (in.isObject()) {
        const QJsonObject object = in.toObject();
        QJsonObject converted;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = asSent ? it.key() : json::camelCase(it.key());
            if (converted.contains(key))
                return false;
            QJsonValue member;
            if (!analyticsKeysConverted(it.value(), key == u"props" || key == u"values", member))
                return false;
            converted.insert(key, member);
        }
        out = converted;
        return true;
    }
    out = in;
    return true;
}

// An analytics answer: read with the analytics key rule, straight from the text as through a
// document, with the same outcome; it must read as the same answer with its keys converted first
// and read under the field names; its saved copy (field names as keys) must read back as the same
// value.
template <class T>
void analytics(const QByteArray &bytes)
{
    std::optional<T> value;
    QString error;
    try {
        value.emplace(json::decode<T>(bytes, json::Keys::analytics));
    } catch (const json::DecodeError &e) {
        error = e.path + QLatin1Char(':') + e.reason;
    }
    checkSameAsDocument(bytes, json::Keys::analytics, value, error, __PRETTY_FUNCTION__);
    if constexpr (std::equality_comparable<T>) {
        std::optional<QJsonValue> document;
        try {
            document.emplace(json::parse(bytes));
        } catch (const json::DecodeError &) {
        }
        QJsonValue converted;
        if (document && analyticsKeysConverted(*document, false, converted)) {
            std::optional<T> reference;
            try {
                reference.emplace(json::fromJson<T>(converted, json::Keys::plain));
            } catch (const json::DecodeError &) {
            }
            const QByteArray convertedText = json::serialize(converted);
            if (value.has_value() != reference.has_value())
                fail(value ? "the answer reads, but not with its keys converted first" : "the answer reads only with its keys converted first",
                     __PRETTY_FUNCTION__, bytes, convertedText);
            if (value)
                checkEqual(*value, *reference, "the answer reads as another value with its keys converted first", __PRETTY_FUNCTION__, bytes,
                           convertedText);
        }
    }
    if (!value)
        return;
    if constexpr (Encodable<T>)
        checkRoundTrip(*value, json::Keys::plain, false, __PRETTY_FUNCTION__);
}

// A saved copy: the file of a cache key is read back as the screens read it, and what reads back
// must survive the round trip in the saved-copy form.
template <class T>
void cached(const QByteArray &bytes)
{
    static const QString key = [] {
        setCacheFolderForTesting(QDir::tempPath() + QStringLiteral("/quenmoor-fuzz-cache-%1").arg(QCoreApplication::applicationPid()));
        return QStringLiteral("fuzz_copy");
    }();
    QFile file(cacheFileURL(key));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();
    const std::optional<T> value = readCachedResponse<T>(key);
    if (!value)
        return;
    roundTrip<T>(json::encode(*value, json::Keys::plain), json::Keys::plain, false, __PRETTY_FUNCTION__);
}

template <std::size_t N>
int dispatch(const Decoder (&decoders)[N], const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    decoders[data[0] % N](QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    return 0;
}

// Every target lives in one executable (FuzzMain.cpp): each fuzz_<name>.cpp registers its entry
// under <name> (taken from its file name), and the executable runs the one it is called by
// ("fuzz_<name>", a link to it).
using Entry = int (*)(const uint8_t *, std::size_t);
struct Registration {
    Registration(const char *sourceFile, Entry entry);
};

} // namespace fuzzkit

// Defines the entry of the file's target over the given decoders. Its names are numbered, as the
// targets share one unity unit.
#define QM_FUZZ_DECODERS(...) QM_FUZZ_DECODERS_NUMBERED(__COUNTER__, __VA_ARGS__)
#define QM_FUZZ_DECODERS_NUMBERED(n, ...) QM_FUZZ_DECODERS_AS(n, __VA_ARGS__)
#define QM_FUZZ_DECODERS_AS(n, ...)                                               \
    namespace {                                                                   \
    int qmFuzzEntry##n(const uint8_t *data, std::size_t size)                     \
    {                                                                             \
        static const fuzzkit::Decoder decoders[] = {__VA_ARGS__};                 \
        return fuzzkit::dispatch(decoders, data, size);                           \
    }                                                                             \
    const fuzzkit::Registration qmFuzzRegistration##n(__FILE__, qmFuzzEntry##n);  \
    }
