// Keyword research: the context, suggestions and resolved terms.
#include "FuzzKit.h"
#include "keywords/research/KeywordModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<KeywordResearchContext>, backend<SuggestionsResponse>, backend<ResolveResponse>)
