#include "apps/TrackedAppModels.h"

// The JSON coding of the family's answers, compiled once here.
QM_JSON_INSTANTIATE(AppsIndexResponse)

QM_JSON_INSTANTIATE(TrackedAppListItem)
