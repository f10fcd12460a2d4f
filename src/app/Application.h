#pragma once
// Starts the application: fonts, theme, the window and its stores. Returns the exit code.
int runQuenmoor(int argc, char **argv);
