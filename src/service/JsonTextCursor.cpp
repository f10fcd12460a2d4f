// The text cursor: reads the values of a JSON text in place, for the decoders that read a record
// without building the document first.
#include "service/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

namespace json::detail {

namespace {
constexpr int kTextDepth = 512;  // deeper values are left to the document, which has its own limit

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// The characters of a string up to its closing quote or its first escape (where it stops);
// `ascii` tells whether they are all ASCII. A string the text leaves open, or one holding a control
// character, is left to the document.
QByteArrayView TextCursor::plainRun(bool &ascii)
{
    const char *const start = m_at;
    ascii = true;
    while (m_at < m_end && *m_at != '"' && *m_at != '\\') {
        const uchar c = uchar(*m_at);
        if (c < 0x20)
            throw Unread{};
        ascii = ascii && c < 0x80;
        ++m_at;
    }
    if (m_at == m_end)
        throw Unread{};
    return QByteArrayView(start, m_at - start);
}

QByteArrayView TextCursor::key()
{
    const std::optional<QByteArrayView> text = plainString();
    if (!text)
        throw Unread{};
    expect(':');
    return *text;
}

QString TextCursor::string()
{
    expect('"');
    const char *const start = m_at;
    bool ascii = true;
    const QByteArrayView text = plainRun(ascii);
    if (*m_at == '\\')
        return escapedString(start);
    ++m_at;
    if (ascii)
        return QString::fromLatin1(text.data(), text.size());
    if (!text.isValidUtf8())
        throw Unread{};
    return QString::fromUtf8(text);
}

std::optional<QByteArrayView> TextCursor::plainString()
{
    peek();
    const char *const quote = m_at;
    expect('"');
    bool ascii = true;
    const QByteArrayView text = plainRun(ascii);
    if (*m_at == '\\') {
        m_at = quote;
        return std::nullopt;
    }
    ++m_at;
    if (!ascii && !text.isValidUtf8())
        throw Unread{};
    return text;
}

// The rest of a string from its first escape on; start is its first character.
QString TextCursor::escapedString(const char *start)
{
    QString out;
    auto appendRun = [&out](const char *from, const char *to) {
        const QByteArrayView run(from, to - from);
        if (!run.isValidUtf8())
            throw Unread{};
        out += QString::fromUtf8(run);
    };
    appendRun(start, m_at);
    const char *run = m_at;
    while (m_at < m_end && *m_at != '"') {
        const uchar c = uchar(*m_at);
        if (c < 0x20)
            throw Unread{};
        if (c != '\\') {
            ++m_at;
            continue;
        }
        appendRun(run, m_at);
        if (m_end - m_at < 2)
            throw Unread{};
        const char e = m_at[1];
        m_at += 2;
        switch (e) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case '/': out += QLatin1Char('/'); break;
        case 'b': out += QChar(0x08); break;
        case 'f': out += QChar(0x0c); break;
        case 'n': out += QChar(0x0a); break;
        case 'r': out += QChar(0x0d); break;
        case 't': out += QChar(0x09); break;
        case 'u': {
            auto unit = [this]() -> char16_t {
                if (m_end - m_at < 4)
                    throw Unread{};
                int v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexDigit(m_at[i]);
                    if (d < 0)
                        throw Unread{};
                    v = v * 16 + d;
                }
                m_at += 4;
                return char16_t(v);
            };
            const char16_t u = unit();
            if (QChar::isLowSurrogate(u))
                throw Unread{};
            if (QChar::isHighSurrogate(u)) {
                // Only a whole pair is read here; a lone half is left to the document.
                if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                    throw Unread{};
                m_at += 2;
                const char16_t low = unit();
                if (!QChar::isLowSurrogate(low))
                    throw Unread{};
                out += QChar(u);
                out += QChar(low);
            } else {
                out += QChar(u);
            }
            break;
        }
        default:
            throw Unread{};
        }
        run = m_at;
    }
    if (m_at == m_end)
        throw Unread{};
    appendRun(run, m_at);
    ++m_at;
    return out;
}

QByteArrayView TextCursor::number(bool &integer)
{
    const char *const start = m_at;
    integer = true;
    if (m_at < m_end && *m_at == '-')
        ++m_at;
    if (m_at < m_end && *m_at == '0') {
        ++m_at;
    } else {
        if (m_at == m_end || !isDigit(*m_at))
            throw Unread{};
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (m_at < m_end && *m_at == '.') {
        integer = false;
        ++m_at;
        if (m_at == m_end || !isDigit(*m_at))
            throw Unread{};
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
        integer = false;
        ++m_at;
        if (m_at < m_end && (*m_at == '-' || *m_at == '+'))
            ++m_at;
        if (m_at == m_end || !isDigit(*m_at))
            throw Unread{};
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    // A number that ends the text is not JSON a document takes.
    if (m_at == m_end)
        throw Unread{};
    return QByteArrayView(start, m_at - start);
}

QJsonValue TextCursor::value(bool numeric)
{
    const char c = peek();
    auto literal = [this](const char *word, qsizetype size) {
        if (m_end - m_at < size || std::memcmp(m_at, word, size_t(size)) != 0)
            throw Unread{};
        m_at += size;
    };
    switch (c) {
    case '"':
        return string();
    case 'n':
        literal("null", 4);
        return QJsonValue(QJsonValue::Null);
    case 't':
        literal("true", 4);
        return true;
    case 'f':
        literal("false", 5);
        return false;
    case '{':
    case '[': {
        const char *const start = m_at;
        skip();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(start, m_at - start), &error);
        if (error.error != QJsonParseError::NoError)
            throw Unread{};
        if (doc.isObject())
            return doc.object();
        return doc.array();
    }
    default:
        break;
    }
    bool integer = false;
    const QByteArrayView text = number(integer);
    // Read as the document reads a number: an integer when it has the form of one and fits.
    const QByteArray digits = QByteArray::fromRawData(text.data(), text.size());
    if (integer) {
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        if (ok)
            return QJsonValue(qint64(n));
    }
    if (!numeric) {
        // Held exactly as the document holds it (an integer or a double).
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson('[' + text.toByteArray() + ']', &error);
        if (error.error != QJsonParseError::NoError)
            throw Unread{};
        return doc.array().at(0);
    }
    bool ok = false;
    const double d = digits.toDouble(&ok);
    if (!ok)
        throw Unread{};
    return d;
}

void TextCursor::skip(int depth)
{
    if (depth > kTextDepth)
        throw Unread{};
    switch (peek()) {
    case '{':
        ++m_at;
        if (take('}'))
            return;
        do {
            key();
            skip(depth + 1);
        } while (take(','));
        expect('}');
        return;
    case '[':
        ++m_at;
        if (take(']'))
            return;
        do
            skip(depth + 1);
        while (take(','));
        expect(']');
        return;
    case '"':
        // The text is checked as a string value's is (escapes and UTF-8).
        string();
        return;
    default:
        value(true);
        return;
    }
}

} // namespace json::detail
