// Keyword history and its notes.
#include "FuzzKit.h"
#include "keywords/history/KeywordHistoryModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<KeywordHistoryResponse>, backend<KeywordNoteResponse>)
