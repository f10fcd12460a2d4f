#pragma once
// The checks of what a request asks for, one per kind of value and shared by every route: a value
// outside what the service knows (a platform, a storefront, a country code, a page's offset or
// size, a number out of its range, a text with control characters, an address that points back
// at this machine) is refused with the backend's validation answer, 422 with {"message",
// "errors": {field: [message]}}; an id that names nothing is a 404 with a message. A value the
// service knows keeps its honest answer, also when nothing matches it (a saved filter of an
// earlier version, a country without installs).
#include "core/Api.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace standin {

enum class Asked {
    storePlatform,  // a store: "ios", "android" or "mac", in any case
    senderPlatform, // what a conversation was sent from: "ios", "macos", "android", "web" or "other"
    storefront,     // a storefront the service offers (routes/Storefronts.h) or one the caller tracks in, in any case
    country,        // a two-letter country code (ISO 3166), in any case
    offset,         // where a page starts: a whole number from 0 to 100000
    limit,          // how many rows a page holds: a whole number from 1 to 100
    filterValue,    // a value a report is narrowed by or asked about (a version, an experiment's arm, an event, a property): any text, its case kept
};

struct AskedItem {
    const char *name;  // the query item or body field
    Asked kind;
};

// The answer refusing one field: 422 with the message under the field and as the summary.
Reply fieldRefusal(const QString &field, const QString &message);

// What a check made of one value: the value as the route is to use and store it, or the answer
// refusing it. A route reads the value from here, never from the request again, so what was
// checked is what is used.
template <typename T>
class Checked {
public:
    Checked(T value) : m_value(std::move(value)) {}
    // Refused with `refusal`; `problem` is its message about the value, for a route that gathers
    // the problems of several fields into one answer.
    Checked(Reply refusal, QString problem = {}) : m_refusal(std::move(refusal)), m_problem(std::move(problem)) {}
    explicit operator bool() const { return m_value.has_value(); }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const Reply &refusal() const { return *m_refusal; }
    const QString &problem() const { return m_problem; }

private:
    std::optional<T> m_value;
    std::optional<Reply> m_refusal;
    QString m_problem;
};

// A value of `kind` as the service keeps it: trimmed, and in lower case for the kinds written in
// any case (all but the numbers and the filter values), so that "US", " us" and "us" read the
// same. The numbers are read as written (no space or sign passes).
QString askedSpelling(Asked kind, const QString &text);

// Why `value` (as askedSpelling() writes it) is not one of `kind` for the caller of `call`; nothing
// when it is. An empty value is none. A storefront passes when the service offers it or when the
// caller tracks an app or a keyword there or has an own app's live listing from there (an app of
// the developer's own account comes in the storefronts of its languages, offered or not), read
// from `db`.
std::optional<QString> askedProblem(Db &db, const Call &call, Asked kind, const QString &value);

// The query item `name` as a value of `kind`, spelled as askedSpelling() writes it. An absent item,
// or one given without a value ("country="), is `fallback`, the route's default; a value the
// service does not know is refused under the item's name.
Checked<QString> askedQuery(Db &db, const Call &call, const char *name, Asked kind, const QString &fallback = {});

// The body field `name` as a value of `kind`, spelled as askedSpelling() writes it. An absent or
// null field is `fallback`, the route's default; anything else that is not a text of a value the
// service knows (an empty or blank text among them: a body names what is to be kept) is refused
// under the field's name.
Checked<QString> askedField(Db &db, const Call &call, const QJsonObject &body, const char *name, Asked kind,
                            const QString &fallback = {});

// The store a question is about, as the query names it: the storefront ("country") and the store
// ("platform"), each as askedQuery() accepts it; absent or empty, `country` and "ios".
struct StoreQuery {
    QString country;
    QString platform;
};
Checked<StoreQuery> askedStoreQuery(Db &db, const Call &call, const QString &country = QStringLiteral("us"));

// The refusal of the first of `items` the request's query holds with a value askedQuery() refuses;
// nothing when all pass. For a gate whose route reads the items through askedSpelling().
std::optional<Reply> refusedQuery(Db &db, const Call &call, std::initializer_list<AskedItem> items);

// The whole number `text` is written as, in digits alone (no sign, space or leading zero, nothing
// after the last digit), when it lies from `lo` to `hi`; nothing otherwise.
std::optional<qint64> wholeNumberOf(const QString &text, qint64 lo, qint64 hi);

// The query item `name` of a kind that counts (Asked::offset or Asked::limit) as its number: an
// absent or empty item is `fallback`; anything but a whole number of the kind's range, as
// wholeNumberOf() reads one, is refused.
Checked<qint64> askedQueryNumber(const Call &call, const char *name, Asked kind, qint64 fallback);

// Why `storeId` is not how the store of `platform` (as askedSpelling() writes it) names an app:
// Google Play by a package name ("com.example.app"), the Apple stores by a whole number from 1 to
// kMostStoreNumber written in digits, and not an id of the other Apple store's app; nothing when it
// is, or when it is empty.
std::optional<QString> storeIdProblem(const QString &platform, const QString &storeId);

// The store id a request names and the query item or body field it came in, so that a refusal
// names what the request sent: Google Play names an app by "store_id"; the Apple stores by
// "itunes_id", or by "store_id" when only that was sent. With neither, the value is empty and the
// field the store asks for.
struct AskedStoreId {
    QString value;
    QString field;
};
AskedStoreId askedStoreId(const QString &platform, const std::optional<QString> &itunesId, const std::optional<QString> &storeId);
// A body's "itunes_id" (a number, as its text; refusedNumbers() checks its range) and its
// "store_id" (a text), each when the body holds it in that form; any other form reads as a value
// no store names an app by.
std::optional<QString> bodyStoreNumber(const QJsonObject &body);
std::optional<QString> bodyStoreText(const QJsonObject &body);

// A country code or storefront as the service keeps it: trimmed and in lower case, so "US" and
// "us" read the same.
QString countryCode(const QString &code);

// The query item `name`, when given, must name a record `exists` finds among the caller's: a value
// that is not a whole number as wholeNumberOf() reads one is refused under the item's name (422),
// one of another account's or of nothing is a 404 with `notFound`. The id it names; nothing when
// the item is absent or empty (the route's default).
Checked<std::optional<qint64>> askedQueryId(const Call &call, const char *name, const std::function<bool(qint64)> &exists,
                                            const QString &notFound);

// A value of a closed list (a status, a category, a kind, a mode): one of `known`, each written in
// lower case. Like a platform or a storefront it is read trimmed and in any case ("ALL" and " all"
// are "all"), and the route uses and keeps it as the list writes it; anything else is refused
// with `message`.
struct Choices {
    QStringList known;
    QString message;
};
// The query item `name` as one of `choices`: absent or empty, `fallback` (the route's default).
Checked<QString> askedQueryChoice(const Call &call, const char *name, const Choices &choices, const QString &fallback = {});
// The body field `name` as one of `choices`: absent or null, `fallback`; anything else that is not
// a text of one of them (an empty or blank text among them: a body names what is to be kept) is
// refused under the field's name.
Checked<QString> askedFieldChoice(const QJsonObject &body, const char *name, const Choices &choices, const QString &fallback = {});
// The query item `name` as a flag: "1" or "true" is on, "0" or "false" off, in any case and
// trimmed; absent or empty, off; anything else is refused.
Checked<bool> askedQueryFlag(const Call &call, const char *name);

// Why a text the user gives to be kept and shown again (a name, a label, a message) can't be kept,
// as a message about `what` ("The name must not contain control characters."): it holds a control
// character (NUL and the like; a tab or a line break only where `multiline`), a mark that
// reorders how the text around it is shown, or an invisible format character (a zero-width
// space, a soft hyphen, a byte order mark, a word joiner: the text would read as one without it),
// as e-mail addresses refuse them. The joiners that scripts and emoji are written with (U+200C,
// U+200D, and the tags of a flag's sequence) stay. Nothing when it is fine.
std::optional<QString> keptTextProblem(const QString &text, const QString &what, bool multiline = false);

// The refusal of the first of the body's `fields` that is a text keptTextProblem() refuses.
std::optional<Reply> refusedTexts(const QJsonObject &body, std::initializer_list<const char *> fields, bool multiline = false);

// Why a body field holding a number is not a whole number from `lo` to `hi`; nothing when it is,
// or when the field is absent or null.
std::optional<QString> wholeNumberProblem(const QJsonValue &value, qint64 lo, qint64 hi);

// The largest store number (an App Store id) a request may name: the largest whole number a JSON
// number holds exactly.
inline constexpr qint64 kMostStoreNumber = 9007199254740991;

struct NumberField {
    const char *name;
    qint64 lo;
    qint64 hi;
};
// The refusal of the first of the body's `fields` that wholeNumberProblem() refuses.
std::optional<Reply> refusedNumbers(const QJsonObject &body, std::initializer_list<NumberField> fields);
// The query item `item.name` as its number: an absent or empty item is `fallback`; anything but a
// whole number from `item.lo` to `item.hi`, as wholeNumberOf() reads one, is refused.
Checked<qint64> askedQueryNumber(const Call &call, const NumberField &item, qint64 fallback);

// Whether the host of an address names anything but a public host on the internet: localhost and
// its subdomains, and every address the special-purpose registries of IPv4 and IPv6 keep from
// the public internet (loopback, private, shared, link-local, unspecified, documentation,
// benchmarking, protocol assignments, multicast, reserved, broadcast, discard-only, unique and
// site-local), in any of their spellings (a trailing dot, a number, an IPv4 address written in
// an IPv6 one: the mapped, NAT64 and 6to4 forms are judged by the IPv4 address they hold, the
// deprecated compatible form "::a.b.c.d" is refused whatever it holds).
bool isInternalHost(const QString &host);

// Whether an e-mail address could pass for another one: a part of it (the name, a label of the
// domain) mixes letters of different scripts, or is written wholly in letters of another script
// that look like Latin ones ("dеmo" with a Cyrillic "е").
bool looksLikeAnotherAddress(const QString &email);

} // namespace standin
