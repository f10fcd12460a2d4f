// The apps index and one app's detail.
#include "FuzzKit.h"
#include "apps/AppDetailModels.h"
#include "apps/TrackedAppModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<AppsIndexResponse>, backend<AppDetail>)
