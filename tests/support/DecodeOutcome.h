#pragma once
// Reading one text both ways the JSON layer can (directly, or through the parsed document) and
// comparing what each gave: the value, or the reason and place of its error.
#include "service/Json.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <optional>
#include <type_traits>

namespace testsupport {

// What a decode gives: a value, or the reason and place of its error.
template <class T>
struct DecodeOutcome {
    std::optional<T> value;
    QString reason;
    QString path;
};

template <class Decode>
auto decodeOutcome(Decode decode) -> DecodeOutcome<std::decay_t<decltype(decode())>>
{
    DecodeOutcome<std::decay_t<decltype(decode())>> out;
    try {
        out.value = decode();
    } catch (const json::DecodeError &e) {
        out.reason = e.reason;
        out.path = e.path;
    }
    return out;
}

// Whether the text was read without the document: a value read directly, or an error of the
// record that the direct reading found itself.
template <class T>
bool readsWithoutDocument(const QByteArray &text, json::Keys keys)
{
    json::detail::TextCursor cursor(text.constData(), text.constData() + text.size());
    bool read = false;
    try {
        json::fromText<T>(cursor, keys);
        read = cursor.atEnd();
    } catch (const json::detail::TextCursor::Unread &) {
    } catch (const json::DecodeError &) {
        read = true;
    }
    return read;
}

// The same failure (reason and place) in both, and a value in both or in neither; fails the test
// at the first difference.
template <class T>
bool sameOutcome(const DecodeOutcome<T> &a, const DecodeOutcome<T> &b, const char *file, int line)
{
    return QTest::qCompare(a.reason, b.reason, "a.reason", "b.reason", file, line)
        && QTest::qCompare(a.path, b.path, "a.path", "b.path", file, line)
        && QTest::qCompare(a.value.has_value(), b.value.has_value(), "a.value.has_value()", "b.value.has_value()", file, line);
}

} // namespace testsupport

#define QM_COMPARE_OUTCOMES(a, b)                                          \
    do {                                                                   \
        if (!testsupport::sameOutcome((a), (b), __FILE__, __LINE__))       \
            return;                                                        \
    } while (false)
