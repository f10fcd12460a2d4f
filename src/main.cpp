// Quenmoor desktop client.
#include "app/Application.h"

int main(int argc, char **argv)
{
    prepareQuenmoor(argc, argv);
    // The result of the run becomes the process's exit code.
    return runQuenmoor(argc, argv, registerAllSections);
}
