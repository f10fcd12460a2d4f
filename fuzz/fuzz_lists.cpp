// Keyword lists: the lists and one list's keywords.
#include "FuzzKit.h"
#include "keywords/lists/KeywordListModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<KeywordListsResponse>, backend<KeywordListDetail>)
