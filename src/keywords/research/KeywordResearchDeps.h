#pragma once
// The shared kit types keyword research builds on: store platforms and demand bands, the
// competitor record, storefronts, the keyword filter, formatting and the icon cache.
#include "service/AccountRecords.h"
#include "ui/CompetitorApp.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/KeywordFilterState.h"
#include "ui/StorePlatform.h"
