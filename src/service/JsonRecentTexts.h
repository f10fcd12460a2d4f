#pragma once
// Texts that recur from one object of an answer to the next. The objects of a list (the props of
// a thousand events) mostly hold the same keys, and often the same short values, in the same
// places: a text met again is compared where it lies in the document and taken from here, instead
// of being copied out of the document (and converted) once more, and the records decoded share it.
#include "service/Json.h"

#include <QCborValue>
#include <QString>

#include <array>

namespace json {

// Keep one per kind of place (per thread: thread_local), e.g. the keys of the objects at one
// level of nesting.
class RecentTexts {
public:
    // The text of `sent` (a string of the document: a key or a value) at `place` in its object.
    // A key is read as `keys` reads it: converted by the analytics rule in Keys::analytics, as
    // sent otherwise; a value is passed with any other mode (Keys::plain).
    QString text(const QCborValue &sent, qsizetype place, Keys keys);

private:
    struct Entry {
        QCborValue sent;  // a copy of its own, never a part of the document (it would keep it alive)
        Keys keys = Keys::plain;
        QString text;
        int misses = 0;  // in a row; a place whose texts keep changing stops being remembered
    };
    std::array<Entry, 16> m_entries;  // places beyond the last share it
};

} // namespace json
