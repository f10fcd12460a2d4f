#pragma once
// Small desktop services shared by every screen: the default browser, the pasteboard, SHA-256 text.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

class QClipboard;
class QMimeData;

// The pasteboard marker types by which clipboard history tools leave an entry out.
extern const char *const concealedPasteboardType;  // "org.nspasteboard.ConcealedType"
extern const char *const transientPasteboardType;  // "org.nspasteboard.TransientType"
// The KDE/Klipper hint with the same meaning ("x-kde-passwordManagerHint" = "secret").
extern const char *const passwordManagerHintType;

// Opens a web link in the user's default browser. Only http and https links are opened; anything
// else (file:, javascript:, custom schemes) is ignored. Returns whether the link was handed over.
bool openInDefaultBrowser(const QUrl &url);

// 64 lowercase hexadecimal digits of a SHA-256 digest (any byte string: two digits per byte).
QString sha256Hex(QByteArrayView digest);
// The SHA-256 of the bytes, as 64 lowercase hexadecimal digits.
QString sha256HexOf(QByteArrayView data);

// The pasteboard content of a copy: plain text, and with `concealed` the two marker types (empty
// data) plus the password-manager hint.
QMimeData *pasteboardData(const QString &text, bool concealed);
// Puts the text on the clipboard (the system clipboard when none is given), replacing what was
// there; `concealed` marks it so clipboard managers keep no history of it.
void copyToPasteboard(const QString &text, bool concealed, QClipboard *pasteboard = nullptr);
