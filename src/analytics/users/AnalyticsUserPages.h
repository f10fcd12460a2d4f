#pragma once
// Registers the pages of this library with the analytics frame (live, users, one install) and
// the installs list model the app store makes on first use. src/Sections.cpp calls it once.
void registerAnalyticsUserPages();
