#pragma once
// Wires keyword lists into the application: the Lists section's screen, the screen of a list's
// route, and the sync loop's refresh of the index of lists.
#include <QCoro/QCoroTask>
#include <memory>

class SyncPass;

void registerKeywordLists();

// One sync step: GET "keyword-lists", decoded and saved as "keyword_lists".
QCoro::Task<void> syncKeywordLists(std::shared_ptr<SyncPass> pass);
