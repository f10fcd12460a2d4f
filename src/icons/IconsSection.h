#pragma once
// The icon generator's screen of the Icons section.
void registerIconGenerator();
