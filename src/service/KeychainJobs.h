#pragma once
// Keychain writes and deletes that never wait on the window's thread. The user's keyring may
// show an unlock prompt and leave it open for minutes: its synchronous calls run on one worker
// thread of their own, in the order they were started, and a caller waits for a write only
// within a time limit (the same as for reads). A write that gets no answer in time counts as
// failed, and stays failed: when the keyring answers later, the job puts the item back as it was
// before the write (removed when it held nothing) before any later job runs. A process-local
// keychain answers at once and is called directly.
#include "service/Keychain.h"

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace keychainjobs {

// Writes the item; false when the keyring refuses or doesn't answer within the time limit.
// `previous` is what the item held before (nothing: no item), which a write that lands after the
// time limit is undone to.
QCoro::Task<bool> writeWithin(Keychain &keychain, QString value, QString account, Keychain::Accessibility accessibility,
                              std::optional<QString> previous = std::nullopt);
// Starts deleting the item and returns at once; nothing waits for it. A write started later
// runs after it.
void removeLater(Keychain &keychain, QString account);

// The time limit of writes and of the reads that go with them (Keychain::readTimeoutMs).
int timeoutMs();
// Tests: a shorter limit (0 restores the default), and waiting until no job is left.
void setTimeoutForTesting(int ms);
void waitForJobsForTesting();
// Tests: route a process-local keychain through the worker thread too (a fake keyring that
// holds its answers), until it is taken out again.
void runOffThreadForTesting(Keychain *keychain, bool offThread);

} // namespace keychainjobs
