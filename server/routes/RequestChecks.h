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

#include <functional>
#include <initializer_list>
#include <optional>

namespace standin {

enum class Asked {
    storePlatform,  // a store: "ios", "android" or "mac", in any case
    senderPlatform, // what a conversation was sent from: "ios", "macos", "android", "web" or "other"
    storefront,     // a storefront the service offers (routes/Storefronts.h) or one the caller tracks in, in any case
    country,        // a two-letter country code (ISO 3166), in any case
    offset,         // where a page starts: a whole number from 0 to 100000
    limit,          // how many rows a page holds: a whole number from 1 to 100
};

struct AskedItem {
    const char *name;  // the query item or body field
    Asked kind;
};

// The answer refusing one field: 422 with the message under the field and as the summary.
Reply fieldRefusal(const QString &field, const QString &message);

// Why `value` is not one of `kind` for the caller of `call`; nothing when it is. An empty value
// passes (the route's default stands for it). A storefront passes when the service offers it or
// when the caller tracks an app or a keyword there or has an own app's live listing from there
// (an app of the developer's own account comes in the storefronts of its languages, offered or
// not), read from `db`.
std::optional<QString> askedProblem(Db &db, const Call &call, Asked kind, const QString &value);

// The refusal of the first of `items` the request's query holds with a value of its kind the
// service does not know; nothing when all pass (an absent or empty item passes).
std::optional<Reply> refusedQuery(Db &db, const Call &call, std::initializer_list<AskedItem> items);

// Why `storeId` is not how Google Play names an app, by a package name ("com.example.app");
// nothing when it is, when it is empty or for an Apple store (whose ids come as numbers).
std::optional<QString> storeIdProblem(const QString &platform, const QString &storeId);

// A country code or storefront as the service keeps it: trimmed and in lower case, so "US" and
// "us" read the same.
QString countryCode(const QString &code);

// The query item `name`, when present, must name a record `exists` finds among the caller's:
// anything else (not a number, another account's, nothing) is a 404 with `notFound`.
std::optional<Reply> refusedQueryId(const Call &call, const char *name, const std::function<bool(qint64)> &exists,
                                    const QString &notFound);

// Why a text the user gives to be kept and shown again (a name, a label, a message) can't be kept,
// as a message about `what` ("The name must not contain control characters."): it holds a control
// character (NUL and the like; a tab or a line break only where `multiline`) or a mark that
// reorders how the text around it is shown. Nothing when it is fine.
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
// The refusal of the first of the query's `items` that is not a whole number in its range, written
// in digits; an absent item passes (the route's default stands for it).
std::optional<Reply> refusedQueryNumbers(const Call &call, std::initializer_list<NumberField> items);

// Whether the host of an address names this machine or a private network: localhost and its
// subdomains, loopback, private, link-local and unspecified addresses, in any of their spellings
// (a trailing dot, an IPv4 address written in an IPv6 one).
bool isInternalHost(const QString &host);

// Whether an e-mail address could pass for another one: a part of it (the name, a label of the
// domain) mixes letters of different scripts, or is written wholly in letters of another script
// that look like Latin ones ("dеmo" with a Cyrillic "е").
bool looksLikeAnotherAddress(const QString &email);

} // namespace standin
