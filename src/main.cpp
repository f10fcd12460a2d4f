// Quenmoor desktop client.
#include "app/Application.h"

int main(int argc, char **argv)
{
    prepareQuenmoor(argc, argv);
    registerAllSections();
    return runQuenmoor(argc, argv);
}
