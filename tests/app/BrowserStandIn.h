#pragma once
// What a web browser does during a social sign-in on the stand-in site, for the tests that walk
// through it: the page is fetched, its form sent, and the address the site then sends the
// browser to (the app's "quenmoor:" callback) comes back.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>

// The browser's part of a social sign-in on the stand-in site: open the page, submit the form
// with this identity (or cancel), and return the address the site sends the browser to.
inline QUrl browse(const QUrl &page, const QString &name, const QString &email, const QString &action = QStringLiteral("continue"))
{
    QNetworkAccessManager nam;
    QNetworkRequest get(page);
    QNetworkReply *shown = nam.get(get);
    QSignalSpy shownDone(shown, &QNetworkReply::finished);
    if (!shown->isFinished())
        shownDone.wait(10000);
    shown->deleteLater();
    if (shown->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return {};

    const QUrlQuery q(page);
    QUrlQuery form;
    for (const char *key : {"scheme", "client", "state", "ref"})
        form.addQueryItem(QString::fromLatin1(key), q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded));
    form.addQueryItem(QStringLiteral("name"), name);
    form.addQueryItem(QStringLiteral("email"), email);
    form.addQueryItem(QStringLiteral("action"), action);
    QUrl target = page;
    target.setQuery(QString());
    QNetworkRequest post(target);
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *sent = nam.post(post, form.query(QUrl::FullyEncoded).toUtf8());
    QSignalSpy sentDone(sent, &QNetworkReply::finished);
    if (!sent->isFinished())
        sentDone.wait(10000);
    sent->deleteLater();
    return QUrl(QString::fromUtf8(sent->rawHeader("Location")));
}
