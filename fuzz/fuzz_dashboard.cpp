// The portfolio dashboard.
#include "FuzzKit.h"
#include "dashboard/DashboardModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<DashboardResponse>)
