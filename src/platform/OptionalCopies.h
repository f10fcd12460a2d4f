#pragma once

// GCC 12 takes some copies and assignments of a std::optional (or a variant) holding a QString, a
// list or a record for reads of an uninitialised value ("may be used uninitialized"; its known
// false positive: the engaged flag guards the payload). Code that trips it wraps just those
// statements in these, so the warning stays on everywhere else.
#if defined(__GNUC__) && !defined(__clang__)
#define QM_OPTIONAL_COPIES_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define QM_OPTIONAL_COPIES_END _Pragma("GCC diagnostic pop")
#else
#define QM_OPTIONAL_COPIES_BEGIN
#define QM_OPTIONAL_COPIES_END
#endif
