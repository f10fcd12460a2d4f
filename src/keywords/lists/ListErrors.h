#pragma once
// How the keyword list stores read a failure: its user-facing text and whether it is the offline
// or the expired-session case, which loads treat apart.
#include <QByteArray>
#include <QString>

#include <exception>

namespace listerrors {

struct Failure {
    QString message;
    bool offline = false;
    bool unauthorized = false;
    static Failure from(const std::exception &error);
};

// The answer of a change: an empty body passes; any other body must be JSON (else the client's
// decoding error is thrown).
void validateEmptyAnswer(const QByteArray &bytes);

} // namespace listerrors
