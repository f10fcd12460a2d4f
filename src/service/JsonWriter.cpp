// The writer: a record's fields into an object or straight into JSON text.
#include "service/Json.h"

#include <QLocale>

#include <cmath>

namespace json::detail {

// The field list and the chosen name list run in parallel: names[i] belongs to fields[i], so both
// must keep the same order and length. Each slot finds its member by adding its byte offset to the
// record's address, so the record must be of the type the layout describes.
QJsonValue writeFields(const void *record, const RecordLayout &layout, Keys keys)
{
    const QList<QString> &names = keys == Keys::wire ? layout.keys.wire : layout.keys.plain;
    const char *const in = static_cast<const char *>(record);
    QJsonObject obj;
    for (qsizetype i = 0; i < layout.fields.size(); ++i) {
        const FieldSlot &f = layout.fields[i];
        f.write(obj, names[i], in + f.offset, keys);
    }
    return obj;
}

// Appends to whatever out already holds. The loop never changes first itself; it hands the same
// flag to each slot's append along with the field's name.
void emitFields(const void *record, const RecordLayout &layout, Keys keys, QByteArray &out)
{
    const QList<QByteArray> &names = keys == Keys::wire ? layout.keys.wireOut : layout.keys.plainOut;
    const char *const in = static_cast<const char *>(record);
    out += '{';
    bool first = true;
    for (qsizetype i = 0; i < layout.fields.size(); ++i) {
        const FieldSlot &f = layout.fields[i];
        f.append(out, first, names[i], in + f.offset, keys);
    }
    out += '}';
}

// Copies unescaped stretches whole instead of character by character. plainFrom marks the start of
// the text not yet written: for a"b, the quote at index 1 flushes a, moves plainFrom to 2 and
// writes \", and the last flush writes b.
void appendString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plainFrom = 0;
    auto flush = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += text.mid(plainFrom, upTo - plainFrom).toUtf8();
    };
    auto appendCode = [&](char16_t c) {  // the "uXXXX" of an escape
        out += 'u';
        // Takes four bits at a time from the top, so there are always four digits: 0x1f gives
        // 001f.
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(c >> shift) & 15];
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isSurrogate(c)) {
            // A pair is written as its UTF-8 character; a surrogate without its partner has no
            // UTF-8 form and would turn into "?", so it is written as an escape.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                // Steps over the low half too, or the next round would take it for a lone
                // surrogate. The pair stays in the pending run, so toUtf8 sees both halves
                // together.
                ++i;
                continue;
            }
            flush(i);
            plainFrom = i + 1;
            out += '\\';
            appendCode(c);
            continue;
        }
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        flush(i);
        plainFrom = i + 1;
        out += '\\';
        switch (c) {
        case u'"': out += '"'; break;
        case u'\\': out += '\\'; break;
        case u'\b': out += 'b'; break;
        case u'\f': out += 'f'; break;
        case u'\n': out += 'n'; break;
        case u'\r': out += 'r'; break;
        case u'\t': out += 't'; break;
        default:
            appendCode(c);
        }
    }
    flush(text.size());
    out += '"';
}

void appendDouble(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no infinities or NaN
        return;
    }
    // Whole numbers that a double holds exactly are written as integers.
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    // The limit also keeps the cast to qint64 in range: 3.0 gives 3, while 1e300 is whole but
    // falls through to the shortest form. Negative zero passes the test and is written as 0.
    if (value == std::trunc(value) && std::fabs(value) <= exactLimit) {
        out += QByteArray::number(qint64(value));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void appendValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Double:
        out += serialize(value);  // Qt knows whether it holds an integer or a double
        return;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &e : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendValue(out, e);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        // Held in a local because both iterators of the loop must come from the same object.
        const QJsonObject obj = value.toObject();
        out += '{';
        bool first = true;
        for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, it.key());
            out += ':';
            appendValue(out, it.value());
        }
        out += '}';
        return;
    }
    }
}


} // namespace json::detail
