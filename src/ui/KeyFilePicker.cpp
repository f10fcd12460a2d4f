/*
 * Shows a file dialog for a key and hands the decoded text to a callback. The dialog's finished
 * signal either reports a cancel straight away or starts readKeyFile() on the global thread pool,
 * whose result returns through a continuation on the owner's thread.
 */
#include "ui/KeyFilePicker.h"

#include "platform/UserFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr qint64 kMaxKeyFileBytes = 1 << 20;
}

std::optional<PickedKeyFile> readKeyFile(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::readRegularFile(path, kMaxKeyFileBytes);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a UTF-8 sequence cut off at the end of the file an error instead of input
    // kept for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return PickedKeyFile{QFileInfo(path).fileName(), std::move(text)};
}

QFileDialog *pickKeyFile(QWidget *parent, KeyFileHandler done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Private key (*.p8)"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Use key"));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
        if (files.isEmpty()) {
            if (done)
                done(std::nullopt);
            return;
        }
        // The file is read off the main thread (it may sit on a slow disk); the answer comes back
        // to the widget that opened the panel, and is dropped when that widget is gone.
        QObject *owner = dialog->parentWidget() ? static_cast<QObject *>(dialog->parentWidget()) : qApp;
        // The continuation holds its own copy of done, because the dialog and its lambda may be
        // deleted before the read ends.
        QtConcurrent::run(QThreadPool::globalInstance(), [path = files.first()] { return readKeyFile(path); })
            .then(owner, [done](std::optional<PickedKeyFile> file) {
                if (done)
                    done(std::move(file));
            });
    });
    dialog->open();
    return dialog;
}
