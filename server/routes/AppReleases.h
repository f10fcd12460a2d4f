#pragma once
#include <QDate>
#include <QList>
#include <QString>

namespace standin {

// One release of an app's release history (AppReleases.cpp): the day it came out and its version
// as the store lists it ("6.9"). The history is made up from the app's name alone and fixed
// calendar days: one release every month or two, each a minor step after the one before ("6.9"
// then "7.0"), so a release keeps its day and version whatever today is. The app's page (its
// version, its timeline's release, its reviews' versions, its App Store panel's sessions by
// version), the stored releases of its keyword history and its analytics (the installs' versions,
// the version filter and comparison, the funnel's release markers) all read it.
struct AppRelease {
    QDate day;
    QString version;
    qint64 number = 0;  // its place in the history: release 0 is the first
    int build = 0;      // the build the store ships: builds rise with the versions
};
// The release current on `day` (the newest out by then), or the one `back` releases before it.
AppRelease appReleaseOn(const QString &name, const QDate &day, int back = 0);
// The app's first release: the store has figures of the app from its day on.
AppRelease appFirstRelease(const QString &name);
// The releases current on some day from `from` to `today`, newest first.
QList<AppRelease> appReleases(const QString &name, const QDate &from, const QDate &today);
// The version the app named `name` has on `today` ("3.7").
QString appVersionText(const QString &name, const QDate &today);
// The version as the app's analytics reports it: the store's version with its patch ("6.9.0").
QString sdkVersionText(const QString &storeVersion);

} // namespace standin
