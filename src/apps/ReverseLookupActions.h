#pragma once
// One-shot writes other screens make about an app or keywords found elsewhere: track a store
// app, add keywords to a tracked app, create a keyword list, add a competitor. They hold no
// state and show nothing: each sends one POST and returns or throws APIError for the caller.
#include "service/APIClient.h"
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

namespace ReverseLookupActions {

// The body of POST "apps"; absent members are left out.
struct TrackBody {
    std::optional<qint64> itunesId;
    std::optional<StorePlatform> platform;
    std::optional<QString> storeId;
    QString country;

    friend bool operator==(const TrackBody &, const TrackBody &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("itunesId", &TrackBody::itunesId), json::field("platform", &TrackBody::platform),
                               json::field("storeId", &TrackBody::storeId), json::field("country", &TrackBody::country));
    }
};

// The answer of POST "apps": the new tracked app.
struct Response {
    struct TrackedApp {
        qint64 id = 0;
        static auto jsonFields() { return std::make_tuple(json::field("id", &TrackedApp::id)); }
    };
    TrackedApp trackedApp;
    static auto jsonFields() { return std::make_tuple(json::field("trackedApp", &Response::trackedApp)); }
};

struct AddKeywordsBody {
    QString keywords;  // the terms joined with ", "
    QString country;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("keywords", &AddKeywordsBody::keywords),
                               json::field("country", &AddKeywordsBody::country));
    }
};

// The body of POST "keyword-lists", here and on the Apps and keyword lists screens: all four
// members always written.
struct CreateListBody {
    QString name;
    QString terms;  // as typed, or the terms joined with ", "
    QString country;
    StorePlatform platform = StorePlatform::ios;
    friend bool operator==(const CreateListBody &, const CreateListBody &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("name", &CreateListBody::name), json::field("terms", &CreateListBody::terms),
                               json::field("country", &CreateListBody::country),
                               json::field("platform", &CreateListBody::platform));
    }
};

// The store fields of an app by the rule of its store: the App Store sends the numeric id, the
// Mac App Store the numeric id and "mac", Google Play "android" and the package name.
StoreAppBody storeAppBody(const StoreAppRef &app);
TrackBody trackBody(const StoreAppRef &app, const QString &country);

// POST "apps"; the new tracked app's id.
QCoro::Task<qint64> trackApp(StoreAppRef app, QString country, APIClient *api = nullptr);
// POST "apps/<id>/keywords".
QCoro::Task<void> addKeywords(QStringList keywords, qint64 trackedAppId, QString country, APIClient *api = nullptr);
// POST "keyword-lists".
QCoro::Task<void> createList(QString name, QStringList terms, QString country, StorePlatform platform,
                             APIClient *api = nullptr);
// POST "apps/<id>/competitors".
QCoro::Task<void> addCompetitor(StoreAppRef app, qint64 trackedAppId, APIClient *api = nullptr);

// An answer that may be empty; otherwise it must be JSON (throws APIError::decoding).
void acceptEmptyOrJson(const QByteArray &bytes);

} // namespace ReverseLookupActions
