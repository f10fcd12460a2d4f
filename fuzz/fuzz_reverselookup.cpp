// Reverse lookup: the lookup, an app's ranking keywords and a deepening pass.
#include "FuzzKit.h"
#include "reverselookup/ReverseLookupModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<ReverseLookupResponse>, backend<RankingKeywordsResponse>, backend<DeepenResponse>)
