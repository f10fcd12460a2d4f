#pragma once
#include "analytics/setup/AnalyticsSetupFormat.h"
