#pragma once
// Saving and opening attachment files. An opened attachment is written into a private folder of
// our own (mode 0700, never through a symbolic link), atomically and without execute rights,
// under a cleaned name that ends in its type's extension; only images and text or log files are
// opened with the default application. Anything else is offered to the user to save instead, so
// a file such as "run.desktop" is never handed to the desktop to run. Every failure beeps once.
#include "feedback/inbox/FeedbackRecords.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace feedbackfiles {

// Asks where to save (nothing: cancelled).
using SaveChooser = std::function<QCoro::Task<std::optional<QString>>(QString proposedName, QWidget *parent)>;
// Opens a local file with the default application.
using Opener = std::function<bool(const QUrl &)>;

// One safe file-name component: no separators or control characters, no leading dot, at most
// 120 characters and 255 bytes of UTF-8 (a longer name is cut in its stem, between characters as
// the user sees them, and keeps its extension); "attachment" when nothing is left.
QString safeFileName(const QString &name);
// The extension an attachment is opened under, or nothing when it is not opened at all.
std::optional<QString> openableExtension(const FeedbackAttachment &attachment);
// The private folder opened attachments are written to (made 0700 when missing); empty when it
// can't be made safely.
QString privateFolder();
// Writes the bytes into the private folder under the name; the path, or nothing.
std::optional<QString> writePrivateFile(const QString &fileName, const QByteArray &bytes);

// Downloads and opens (or, for other types, offers Save As). False on failure.
QCoro::Task<bool> openAttachment(FeedbackAttachment attachment, QWidget *parent);
// Save As: proposes the safe name, downloads again and writes. True when saved or cancelled.
QCoro::Task<bool> saveAttachment(FeedbackAttachment attachment, QWidget *parent);

// Tests.
void setSaveChooserForTesting(SaveChooser chooser);
void setOpenerForTesting(Opener opener);
void setPrivateFolderForTesting(const QString &folder);

} // namespace feedbackfiles
