#pragma once
// Wires keyword research into the application: the Research section's screen, the shared model's
// reset on sign-out, and the sync loop's refresh of the research context.
#include <QCoro/QCoroTask>
#include <memory>

class SyncPass;

void registerKeywordResearch();

// One sync step: GET "keywords", decoded and saved as "keywords_context".
QCoro::Task<void> syncKeywordContext(std::shared_ptr<SyncPass> pass);
