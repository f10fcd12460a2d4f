#pragma once
// The stand-in's App Store Connect team: its Issuer ID (one per data folder), the API keys made
// on its developer keys page, and the catalogue of apps the team owns.
#include <QString>

#include <optional>

namespace standin {
class Api;

// The team's Issuer ID, made on first use and kept in the server's settings.
QString ascIssuerId(Api &api);
// The role ("admin" or "finance") of a key made on the keys page; nothing for an unknown key.
std::optional<QString> ascKeyRole(Api &api, const QString &keyId);
// Whether the PEM text is the private key of that key id (a PKCS #8 P-256 key whose public half
// is the one kept for it).
bool ascKeyMatches(Api &api, const QString &keyId, const QString &privateKeyPem);
// Makes a key with a role; returns (key id, PKCS #8 PEM text of the private key).
std::pair<QString, QString> ascMakeKey(Api &api, const QString &role);
// Setting name of the catalogue size (number of owned apps); 3 when unset.
inline constexpr const char *ascCatalogueSizeSetting = "asc.catalogue_size";
// Setting name that, when "1", makes the team's agreements missing: every API request with a
// valid token answers 403 FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED, as App Store Connect
// does until the Account Holder accepts the new agreements.
inline constexpr const char *ascAgreementsMissingSetting = "asc.agreements_missing";

} // namespace standin
