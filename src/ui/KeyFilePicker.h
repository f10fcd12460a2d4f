#pragma once
// The open panel for an App Store Connect private key (".p8"): one file, prompt "Use key".
#include <QString>

#include <optional>

class QWidget;

struct PickedKeyFile {
    QString fileName;  // the last path component
    QString text;      // the file's UTF-8 text
};

// Shows a modal open panel for one ".p8" file. Returns the file's name and text when the user
// confirms and the file reads as UTF-8 text; nothing when the user cancels or the file cannot be
// read (the read error is dropped).
std::optional<PickedKeyFile> pickKeyFile(QWidget *parent = nullptr);

// Reads a chosen key file: nothing when it cannot be opened, is not valid UTF-8, or is far larger
// than any key file (1 MiB).
std::optional<PickedKeyFile> readKeyFile(const QString &path);
