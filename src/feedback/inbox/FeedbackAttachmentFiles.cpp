/*
 * Two coroutines take an attachment from its download to disk. Saving asks for the target path
 * first and then downloads; opening settles the extension first, then downloads, writes into the
 * private folder and hands the file to the desktop. Both clean the attachment's name and write
 * through the same helper. The chooser, opener and folder sit in function-local slots, where an
 * empty one stands for the real dialog, desktop service or cache folder.
 */
#include "feedback/inbox/FeedbackAttachmentFiles.h"

#include "feedback/inbox/FeedbackImageLoader.h"
#include "platform/Graphemes.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <QCoro/QCoroSignal>

namespace feedbackfiles {

namespace {

SaveChooser &chooserSlot()
{
    static SaveChooser chooser;
    return chooser;
}

Opener &openerSlot()
{
    static Opener opener;
    return opener;
}

QString &folderSlot()
{
    static QString folder;
    return folder;
}

constexpr int kAttachmentNameLimit = 120;
constexpr int kAttachmentSuffixLimit = 16;
// A Linux file name holds 255 bytes (NAME_MAX), counted in its UTF-8 form: 120 characters of
// Chinese (3 bytes each) or emoji (4 to 25 bytes each) are more than that.
constexpr qsizetype kAttachmentNameBytes = 255;

// The longest start of `text`, cut between characters as the user sees them, whose UTF-8 form
// takes at most `bytes` bytes.
QString attachmentFilesFirstBytes(const QString &text, qsizetype bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    qsizetype used = 0;
    // Adds up the bytes of one whole character at a time and remembers the last end that fitted.
    // With 10 bytes and four Chinese characters of 3 bytes, the sum runs 3, 6, 9, 12 and three
    // characters stay. At the end of the text toNextBoundary gives -1, which stops the loop.
    for (qsizetype start = 0, end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        used += QStringView(text).sliced(start, end - start).toUtf8().size();
        if (used > bytes)
            break;
        fits = end;
    }
    return text.left(fits);
}

void beep()
{
    QApplication::beep();
}

QCoro::Task<std::optional<QString>> askWithDialog(QString proposedName, QWidget *parent)
{
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + u'/' + proposedName;
    auto *dialog = new QFileDialog(parent, QStringLiteral("Save As"), start);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The parent can take the dialog with it during the wait, so the answer is read only through
    // this guard.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard || guard->result() != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return guard->selectedFiles().front();
}

bool writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // QSaveFile collects the bytes in a temporary file and renames it on commit, so a failed write
    // leaves an earlier file at the path as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    // The rights go on after the rename. When this step fails the result is false although the new
    // file is already in place.
    return QFile::setPermissions(path, permissions);
}

} // namespace

QString safeFileName(const QString &name)
{
    QString out;
    for (QChar c : name) {
        // Format characters include the marks that reverse the reading direction, which can make a
        // name look as if it had another extension.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        out.append(c);
    }
    out = out.trimmed();
    // Runs after the separators are gone: "../../x" has become "....x" by now and ends as "x".
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    if (platform::graphemeCount(out) > kAttachmentNameLimit || out.toUtf8().size() > kAttachmentNameBytes) {
        // A long name loses the end of its stem, never its extension: the extension decides
        // which application opens the file.
        const qsizetype dot = out.lastIndexOf(u'.');
        const QString suffix = dot > 0 ? out.mid(dot) : QString();
        const qsizetype suffixBytes = suffix.toUtf8().size();
        // A lone final dot is no extension. One over 16 characters or 63 bytes is cut like the
        // rest of the name, so a kept extension leaves at least 192 bytes for the stem.
        const bool keepSuffix = suffix.size() > 1 && platform::graphemeCount(suffix) <= kAttachmentSuffixLimit &&
                                suffixBytes <= kAttachmentNameBytes / 4;
        if (keepSuffix) {
            // For 200 letters and ".png" the stem gets 120 - 4 = 116 characters. If they are
            // Chinese, the 251 bytes left hold only 83 of them.
            const QString stem = platform::firstGraphemes(out.left(dot), kAttachmentNameLimit - platform::graphemeCount(suffix));
            const QString kept = attachmentFilesFirstBytes(stem, kAttachmentNameBytes - suffixBytes).trimmed();
            out = (kept.isEmpty() ? QStringLiteral("attachment") : kept) + suffix;
        } else {
            out = attachmentFilesFirstBytes(platform::firstGraphemes(out, kAttachmentNameLimit), kAttachmentNameBytes).trimmed();
        }
    }
    // Trimming a shortened name can bring a dot to the front again; such a name is replaced as a
    // whole.
    return out.isEmpty() || out.startsWith(u'.') ? QStringLiteral("attachment") : out;
}

// For images the MIME type alone decides and the name is ignored. Text needs both sides to agree:
// "crash.log" sent as application/octet-stream gives "log", while "page.html" sent as text/html
// gives nothing.
std::optional<QString> openableExtension(const FeedbackAttachment &attachment)
{
    const QString mime = attachment.mime.toLower().trimmed();
    if (mime == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (mime == QLatin1String("image/jpeg"))
        return QStringLiteral("jpg");
    if (mime == QLatin1String("image/webp"))
        return QStringLiteral("webp");
    if (mime == QLatin1String("image/gif"))
        return QStringLiteral("gif");
    const QString ext = QFileInfo(attachment.name).suffix().toLower();
    const bool textual = mime.startsWith(QLatin1String("text/")) || mime == QLatin1String("application/octet-stream");
    if ((ext == QLatin1String("txt") || ext == QLatin1String("log")) && textual)
        return ext;
    return std::nullopt;
}

QString privateFolder()
{
    QString folder = folderSlot();
    if (folder.isEmpty())
        folder = platform::userCacheFolder() + QStringLiteral("/feedback-attachments");
    const QFileInfo info(folder);
    // Tested before exists(), which follows links and reports a dangling one as missing.
    if (info.isSymLink())
        return {};
    if (!info.exists() && !QDir().mkpath(folder))
        return {};
    // Looks afresh, since the first QFileInfo may hold cached answers; a plain file at this path
    // also ends here.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return {};
    // Applied to an existing folder too, and needed for a new one because mkpath asks for no
    // owner-only mode.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

std::optional<QString> writePrivateFile(const QString &fileName, const QByteArray &bytes)
{
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // Cleaned again because a caller's prefix can make the name too long: "7-", a stem of 116
    // characters and ".png" make 122, and the stem loses two.
    const QString path = folder + u'/' + safeFileName(fileName);
    // QSaveFile would write through a link to its target, so a link under this name has to go
    // first.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return std::nullopt;
    if (!writeFile(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return std::nullopt;
    return path;
}

QCoro::Task<bool> saveAttachment(FeedbackAttachment attachment, QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    // A copy stays in the coroutine's frame, so setting the slot anew during the wait can't
    // destroy the function still running.
    const SaveChooser chooser = chooserSlot() ? chooserSlot() : SaveChooser(&askWithDialog);
    QCoro::Task<std::optional<QString>> asking = chooser(safeFileName(attachment.name), parent);
    const std::optional<QString> path = co_await std::move(asking);
    if (!path)
        co_return true;
    QCoro::Task<std::optional<QByteArray>> fetching = FeedbackImageLoader::shared().download(QUrl(attachment.url));
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (!bytes || !writeFile(*path, *bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
        beep();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> openAttachment(FeedbackAttachment attachment, QWidget *parent)
{
    const std::optional<QString> ext = openableExtension(attachment);
    if (!ext) {
        // Not a type we open: the user may keep it instead.
        QCoro::Task<bool> saving = saveAttachment(attachment, parent);
        // saveAttachment beeps for its own failures, so none is added here.
        const bool saved = co_await std::move(saving);
        co_return saved;
    }
    QCoro::Task<std::optional<QByteArray>> fetching = FeedbackImageLoader::shared().download(QUrl(attachment.url));
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (!bytes) {
        beep();
        co_return false;
    }
    QString base = safeFileName(attachment.name);
    const QString suffix = QFileInfo(base).suffix();
    // The name's own extension gives way to the chosen one: attachment 7, "photo.JPEG" of type
    // image/jpeg, is written as "7-photo.jpg". The number keeps attachments with equal names
    // apart.
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    const auto path = writePrivateFile(QString::number(attachment.id) + u'-' + base + u'.' + *ext, *bytes);
    if (!path) {
        beep();
        co_return false;
    }
    const QUrl file = QUrl::fromLocalFile(*path);
    const bool opened = openerSlot() ? openerSlot()(file) : QDesktopServices::openUrl(file);
    if (!opened)
        beep();
    co_return opened;
}

void setSaveChooserForTesting(SaveChooser chooser)
{
    chooserSlot() = std::move(chooser);
}

void setOpenerForTesting(Opener opener)
{
    openerSlot() = std::move(opener);
}

void setPrivateFolderForTesting(const QString &folder)
{
    // privateFolder reads this on each call, creates the folder when missing and sets its mode, so
    // the new value counts from the next call.
    folderSlot() = folder;
}

} // namespace feedbackfiles
