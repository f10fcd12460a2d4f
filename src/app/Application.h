#pragma once
// Starts the application: a second launch hands its addresses to the running instance and
// ends; otherwise fonts, the updater, the window and its stores. Returns the exit code.
//
//   quenmoor [quenmoor://...]       the application (an address in its own scheme is handed
//                                   to the running instance, or to this one once it runs)
//   quenmoor --screenshots DIR      renders the main screens into DIR as PNG files and ends
// Settles what must be decided before the application object and the shared client exist (the
// screenshot capture keeps its keychain in memory and its data, caches and settings in folders of
// its own).
void prepareQuenmoor(int argc, char **argv);
// `registerSections` runs once the application object exists and before any window (not in a
// launch that hands its addresses over): the shared stores it makes start timers, keychain reads
// on their thread and the network manager, none of which works before it.
int runQuenmoor(int argc, char **argv, void (*registerSections)());

// Registers the screens and sync steps of every area built into the executable (defined in
// src/Sections.cpp). main() hands it to runQuenmoor.
void registerAllSections();
