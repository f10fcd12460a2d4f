#pragma once
// The open panel for an App Store Connect private key (".p8"): one file, prompt "Use key".
#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

struct PickedKeyFile {
    QString fileName;  // the last path component
    QString text;      // the file's UTF-8 text
};

// Receives the chosen file, or nothing when the user cancels or the file cannot be read.
using KeyFileHandler = std::function<void(std::optional<PickedKeyFile>)>;
// Something that shows an open panel over `parent` and later calls the handler once.
using KeyFilePicker = std::function<void(QWidget *parent, KeyFileHandler done)>;

// Shows the open panel for one ".p8" file as a window-modal dialog and returns at once (no nested
// event loop). The dialog belongs to `parent` and is deleted when it closes; `done` runs once
// after it closes: on cancel at once with nothing, on a confirmed file once the file was read off
// the main thread, with its name and text when it reads as UTF-8 text and with nothing on a read
// error (the error is dropped). When `parent` is deleted first the dialog goes with it and `done`
// never runs.
QFileDialog *pickKeyFile(QWidget *parent, KeyFileHandler done);

// Reads a chosen key file (blocking: call it off the main thread): nothing when it is not a
// regular file (a pipe or a device is never opened for a wait), cannot be read, is not valid
// UTF-8, or is far larger than any key file (1 MiB).
std::optional<PickedKeyFile> readKeyFile(const QString &path);
