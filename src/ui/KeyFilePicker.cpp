#include "ui/KeyFilePicker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
constexpr qint64 kMaxKeyFileBytes = 1 << 20;
}

std::optional<PickedKeyFile> readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxKeyFileBytes + 1);
    if (bytes.size() > kMaxKeyFileBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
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
        std::optional<PickedKeyFile> file;
        if (result == QDialog::Accepted) {
            const QStringList files = dialog->selectedFiles();
            if (!files.isEmpty())
                file = readKeyFile(files.first());
        }
        if (done)
            done(std::move(file));
    });
    dialog->open();
    return dialog;
}
