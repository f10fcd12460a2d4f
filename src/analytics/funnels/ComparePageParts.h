#pragma once
// What the Compare page's two files share.
#include "ui/Formatting.h"

#include <QString>

#include <cmath>

// A count as a whole number, halves away from zero ("1,240").
inline QString compareWhole(double v) { return wholeNumber(std::round(v)); }
