/*
 * Hands web links to the desktop, writes bytes as hexadecimal text and fills the clipboard.
 * copyToPasteboard takes its content from pasteboardData, which adds the markers for concealed
 * text.
 */
#include "platform/Desktop.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>

const char *const concealedPasteboardType = "org.nspasteboard.ConcealedType";
const char *const transientPasteboardType = "org.nspasteboard.TransientType";
const char *const passwordManagerHintType = "x-kde-passwordManagerHint";

bool openInDefaultBrowser(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host check also refuses addresses such as "https:page", which parse as valid but name no
    // server.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    // xdg-open hands http(s) links to the desktop's default web browser.
    return QDesktopServices::openUrl(url);
}

QString sha256Hex(QByteArrayView digest)
{
    return QString::fromLatin1(digest.toByteArray().toHex());
}

QString sha256HexOf(QByteArrayView data)
{
    return sha256Hex(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

QMimeData *pasteboardData(const QString &text, bool concealed)
{
    // The caller owns the returned object until it passes it on.
    auto *data = new QMimeData;
    data->setText(text);
    if (concealed) {
        // The presence of these two types is the mark, so their data stays empty.
        data->setData(QString::fromLatin1(concealedPasteboardType), QByteArray());
        data->setData(QString::fromLatin1(transientPasteboardType), QByteArray());
        data->setData(QString::fromLatin1(passwordManagerHintType), QByteArrayLiteral("secret"));
    }
    return data;
}

void copyToPasteboard(const QString &text, bool concealed, QClipboard *pasteboard)
{
    if (!pasteboard)
        pasteboard = QGuiApplication::clipboard();
    if (!pasteboard)
        return;
    pasteboard->clear();
    // The clipboard takes ownership of the data here.
    pasteboard->setMimeData(pasteboardData(text, concealed));
}
