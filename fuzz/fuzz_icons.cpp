// The icon generator: its context and one generation.
#include "FuzzKit.h"
#include "icons/IconModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<IconGeneratorContext>, backend<IconGenerationEnvelope>)
