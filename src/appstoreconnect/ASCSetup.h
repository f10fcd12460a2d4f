#pragma once
// What the key screens share: the read-only key upload body and call, the Admin key check that
// saves a key only after App Store Connect accepted it, the .p8 file chooser, Apple's API keys
// page, and the one function that turns any failure of these flows into the text to show.
#include "appstoreconnect/IntegrationsResponse.h"
#include "ui/KeyFilePicker.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class APIClient;
class AdminKeyStore;
class QWidget;

namespace ASCSetup {

// The body of POST "settings/integrations" (snake_case on the wire; absent optionals left out).
struct Body {
    std::optional<QString> name;
    QString issuerId;
    QString keyId;
    QString privateKey;
    std::optional<QString> vendorNumber;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("name", &Body::name), json::field("issuerId", &Body::issuerId), json::field("keyId", &Body::keyId),
                               json::field("privateKey", &Body::privateKey), json::field("vendorNumber", &Body::vendorNumber));
    }
};

// The text of any failure: an ASCError's or APIError's message, the Keychain failure's message,
// else the error's own description.
QString errorMessage(const std::exception &error);
QString errorMessage(std::exception_ptr error);

// Checks the key with one signed request (GET /v1/apps?limit=1, always with a freshly signed
// token from the entered values), then saves it in the store. Rethrows the check's ASCError or
// the store's KeychainError; nothing is saved after a failed check.
QCoro::Task<void> connectAdminKey(QString issuerId, QString keyId, QString privateKeyPEM, AdminKeyStore *store = nullptr);

// POST "settings/integrations"; the decoded answer. Throws APIError.
QCoro::Task<IntegrationsResponse> uploadReadOnlyKey(APIClient &api, Body body);

// The ".p8" open panel ("Use key"), window-modal over `parent` and returning at once; `done`
// gets the file, or nothing when cancelled or unreadable as UTF-8.
QFileDialog *chooseP8File(QWidget *parent, KeyFileHandler done);

// App Store Connect's API keys page ("/access/integrations/api" on its web site).
QUrl apiKeysPageURL();
// Opens it in the default browser.
void openAPIKeysPage();

} // namespace ASCSetup
