#pragma once
// The files a reply carries: the file record, the rules that accept or refuse files against the
// reply limits (each refusal a sentence, never an exception), the MIME type of a file name, and
// the intake that turns chosen, dropped or pasted files into attachable files off the main thread.
#include "feedback/inbox/FeedbackRecords.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

struct FeedbackOutgoingFile {
    QUuid id;
    QString name;
    QString mimeType;
    QByteArray data;
    qint64 size() const { return data.size(); }
    bool operator==(const FeedbackOutgoingFile &) const = default;
};

// A file looked at but not read yet.
struct FeedbackPendingFile {
    QString name;
    QString mimeType;
    qint64 bytes = 0;
    std::optional<QString> source;    // a local file still to be read
    std::optional<QByteArray> data;   // an image already in memory
    qint64 size() const { return bytes; }
    bool operator==(const FeedbackPendingFile &) const = default;
};

template <class T>
concept FeedbackAttachmentCandidate = requires(const T &c) {
    { c.name } -> std::convertible_to<QString>;
    { c.mimeType } -> std::convertible_to<QString>;
    { c.size() } -> std::convertible_to<qint64>;
};

// "Images or .txt/.log, up to 5".
QString feedbackAttachmentHint(qint64 maxFiles, const QList<QString> &logExtensions);

namespace FeedbackAttachmentPolicy {

struct Outcome {
    QList<FeedbackOutgoingFile> accepted;
    std::optional<QString> error;
    bool operator==(const Outcome &) const = default;
};

template <class C>
struct Checked {
    QList<C> accepted;
    std::optional<QString> error;
};

// Limit in KB to bytes, held at the largest 64-bit value instead of overflowing.
qint64 kilobytes(qint64 kb);
// Why one file may not go out, or nothing when it may.
std::optional<QString> validate(const QString &name, const QString &mimeType, qint64 size,
                                const FeedbackAttachmentLimits &limits);
template <FeedbackAttachmentCandidate C>
std::optional<QString> validate(const C &candidate, const FeedbackAttachmentLimits &limits)
{
    return validate(candidate.name, candidate.mimeType, candidate.size(), limits);
}
QString countSentence(qint64 maxFiles);
QString totalSentence(qint64 maxTotalKb);

// The candidates that fit next to the draft's files, in input order, and the last refusal.
template <FeedbackAttachmentCandidate C>
Checked<C> check(const QList<C> &candidates, const QList<FeedbackOutgoingFile> &existing, const FeedbackAttachmentLimits &limits)
{
    Checked<C> out;
    qint64 total = 0;
    for (const FeedbackOutgoingFile &f : existing)
        total += f.size();
    const qint64 totalLimit = kilobytes(limits.maxTotalKb);
    for (const C &candidate : candidates) {
        if (auto e = validate(candidate, limits)) {
            out.error = e;
            continue;
        }
        if (existing.size() + out.accepted.size() >= limits.maxFiles) {
            out.error = countSentence(limits.maxFiles);
            break;
        }
        if (totalLimit - total >= candidate.size()) {
            out.accepted.append(candidate);
            total += candidate.size();
        } else {
            out.error = totalSentence(limits.maxTotalKb);
        }
    }
    return out;
}

} // namespace FeedbackAttachmentPolicy

namespace FeedbackFileIntake {
QString mimeType(const QString &name);
// A picture as a PNG file "pasted-image-<number>.png"; nothing when it cannot be encoded.
std::optional<FeedbackOutgoingFile> pngFile(const QImage &image, int number);
// Looks at the files and images, checks them against the draft, reads the accepted files; runs
// on a worker thread and never fails (refusals are the outcome's sentence). Pasted or dropped
// pictures are encoded there too, numbered from 1 in their order (one that fails keeps its
// number), and come after the images.
QCoro::Task<FeedbackAttachmentPolicy::Outcome> read(QList<QString> paths, QList<FeedbackOutgoingFile> images,
                                                    QList<FeedbackOutgoingFile> existing, FeedbackAttachmentLimits limits,
                                                    QList<QImage> pictures = {});
// The same work, synchronously on the calling thread.
FeedbackAttachmentPolicy::Outcome readNow(const QList<QString> &paths, const QList<FeedbackOutgoingFile> &images,
                                          const QList<FeedbackOutgoingFile> &existing, const FeedbackAttachmentLimits &limits,
                                          const QList<QImage> &pictures = {});
} // namespace FeedbackFileIntake
