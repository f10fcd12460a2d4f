/*
 * Decides which files may go out with a reply and turns local paths and pictures into records held
 * in memory. The synchronous intake first collects names, types and sizes, then has the policy
 * check them, and reads file contents only for what was accepted. The coroutine runs the same work
 * on the global thread pool. Refusals travel as one sentence next to the accepted files, and a
 * later refusal replaces an earlier one.
 */
#include "feedback/inbox/FeedbackAttachments.h"

#include "feedback/inbox/FeedbackText.h"
#include "platform/UserFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <limits>

namespace {

// Takes what follows the last dot, in lower case: "trace.old.LOG" gives "log". A name without a
// dot gives a null string, which validate() tests for.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toLower();
}

// Turns "txt" and "log" into ".txt/.log" for the hint and the refusal sentence.
QString dottedList(const QList<QString> &extensions)
{
    QStringList dotted;
    for (const QString &e : extensions)
        dotted.append(QStringLiteral(".") + e);
    return dotted.join(u'/');
}

} // namespace

QString feedbackAttachmentHint(qint64 maxFiles, const QList<QString> &logExtensions)
{
    return QStringLiteral("Images or ") + dottedList(logExtensions) + QStringLiteral(", up to ") + QString::number(maxFiles);
}

namespace FeedbackAttachmentPolicy {

qint64 kilobytes(qint64 kb)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    if (kb <= 0)
        return 0;
    // Compares by division before multiplying, because the product itself could overflow. Up to
    // 9007199254740991 KB the result is exact; anything above is held at the maximum. Zero and
    // negative limits become 0, which only an empty file can meet.
    if (kb > most / 1024)
        return most;
    return kb * 1024;
}

std::optional<QString> validate(const QString &name, const QString &mimeType, qint64 size, const FeedbackAttachmentLimits &limits)
{
    const QString ext = extensionOf(name);
    qint64 limit = 0;
    // The extension is tried first: a listed one makes the file a log with the log limit, whatever
    // its MIME type says. Everything else must have one of the allowed image types.
    if (!ext.isNull() && limits.logExtensions.contains(ext))
        limit = limits.maxLogKb;
    else if (limits.imageTypes.contains(mimeType))
        limit = limits.maxImageKb;
    else
        return name + QStringLiteral(" is not a JPEG, PNG or WebP image, or a ") + dottedList(limits.logExtensions)
               + QStringLiteral(" file.");
    // A file exactly at the limit passes: with a limit of 512 KB, 524288 bytes are accepted and
    // 524289 are refused.
    if (kilobytes(limit) >= size)
        return std::nullopt;
    return name + QStringLiteral(" is larger than ") + feedbackByteSizeText(kilobytes(limit)) + QStringLiteral(".");
}

QString countSentence(qint64 maxFiles)
{
    return QStringLiteral("Up to ") + QString::number(maxFiles) + QStringLiteral(" files per message.");
}

QString totalSentence(qint64 maxTotalKb)
{
    return QStringLiteral("Files can add up to ") + feedbackByteSizeText(kilobytes(maxTotalKb)) + QStringLiteral(" per message.");
}

} // namespace FeedbackAttachmentPolicy

namespace FeedbackFileIntake {

// Judges by the name alone and never opens the file. The common types are answered directly, so
// they do not depend on the system's MIME database.
QString mimeType(const QString &name)
{
    const QString ext = extensionOf(name);
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("txt") || ext == QLatin1String("log"))
        return QStringLiteral("text/plain");
    if (ext.isEmpty())
        return QStringLiteral("application/octet-stream");
    static const QMimeDatabase db;
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x.") + ext);
    for (const QMimeType &t : types)
        if (t.isValid() && !t.isDefault())
            return t.name();
    return QStringLiteral("application/octet-stream");
}

std::optional<FeedbackOutgoingFile> pngFile(const QImage &image, int number)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return FeedbackOutgoingFile{QUuid::createUuid(), QStringLiteral("pasted-image-") + QString::number(number) + QStringLiteral(".png"),
                                QStringLiteral("image/png"), bytes};
}

FeedbackAttachmentPolicy::Outcome readNow(const QList<QString> &paths, const QList<FeedbackOutgoingFile> &givenImages,
                                          const QList<FeedbackOutgoingFile> &existing, const FeedbackAttachmentLimits &limits,
                                          const QList<QImage> &pictures)
{
    QList<FeedbackOutgoingFile> images = givenImages;
    // The number comes from the position in the list, so a picture that cannot be encoded leaves a
    // gap: if the second of three fails, the names end in 1 and 3.
    for (qsizetype i = 0; i < pictures.size(); ++i)
        if (auto file = pngFile(pictures.at(i), int(i) + 1))
            images.append(*file);
    std::optional<QString> error;
    QList<FeedbackPendingFile> pending;
    // A path that cannot be used is skipped with a sentence, and the remaining paths still get
    // their turn.
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (!info.exists()) {
            error = name + QStringLiteral(" could not be read.");
            continue;
        }
        if (info.isDir()) {
            error = name + QStringLiteral(" is a folder. Attach the files inside it instead.");
            continue;
        }
        if (!info.isFile()) {
            // A pipe, a device or a socket has no size to check and may never end.
            error = name + QStringLiteral(" could not be read.");
            continue;
        }
        // Records the path without data; the missing data is what later tells the reading loop to
        // open the file. The size noted here is the one the limits are checked against.
        pending.append(FeedbackPendingFile{name, mimeType(name), std::max<qint64>(info.size(), 0), path, std::nullopt});
    }
    // Images come after the paths and so are the first to miss out on free places. With a limit of
    // 5, three files in the draft, two valid paths and two images, the paths are taken if their
    // sizes fit and the images are refused.
    for (const FeedbackOutgoingFile &image : images)
        pending.append(FeedbackPendingFile{image.name, image.mimeType, image.size(), std::nullopt, image.data});

    // Runs before any path is read, using the noted sizes. Its sentence replaces one from the loop
    // above.
    auto checked = FeedbackAttachmentPolicy::check(pending, existing, limits);
    if (checked.error)
        error = checked.error;

    FeedbackAttachmentPolicy::Outcome outcome;
    for (const FeedbackPendingFile &p : checked.accepted) {
        std::optional<QByteArray> bytes = p.data;
        if (!bytes && p.source) {
            // Read no more than the size that passed the check (a file that grew since, or that
            // is no longer a regular file, is refused): a file over a limit is never loaded.
            bytes = platform::readRegularFile(*p.source, p.size());
        }
        // The file is left out, but the check is not repeated, so a candidate refused for lack of
        // room does not move up into its place.
        if (!bytes) {
            error = p.name + QStringLiteral(" could not be read.");
            continue;
        }
        // Every accepted file gets a new id here, including images that arrived with one, since
        // the pending record does not carry it.
        outcome.accepted.append(FeedbackOutgoingFile{QUuid::createUuid(), p.name, p.mimeType, *bytes});
    }
    outcome.error = error;
    return outcome;
}

// The parameters are taken by value because the coroutine can be suspended after the caller's own
// variables are gone. The worker's lambda holds copies as well.
QCoro::Task<FeedbackAttachmentPolicy::Outcome> read(QList<QString> paths, QList<FeedbackOutgoingFile> images,
                                                    QList<FeedbackOutgoingFile> existing, FeedbackAttachmentLimits limits,
                                                    QList<QImage> pictures)
{
    // With nothing to take in, it finishes without using a worker thread.
    if (paths.isEmpty() && images.isEmpty() && pictures.isEmpty())
        co_return FeedbackAttachmentPolicy::Outcome{};
    QFuture<FeedbackAttachmentPolicy::Outcome> work = QtConcurrent::run(QThreadPool::globalInstance(),
        [paths, images, existing, limits, pictures]() { return readNow(paths, images, existing, limits, pictures); });
    FeedbackAttachmentPolicy::Outcome outcome = co_await work;
    co_return outcome;
}

} // namespace FeedbackFileIntake
