// The metadata optimizer: the optimizer state, an analysis and a save.
#include "FuzzKit.h"
#include "optimizer/OptimizerModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<MetadataOptimizeResponse>, backend<AnalyzeResponse>, backend<SaveMetadataResponse>)
