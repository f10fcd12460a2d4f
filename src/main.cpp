// Quenmoor desktop client.
#include "app/Application.h"

int main(int argc, char **argv)
{
    return runQuenmoor(argc, argv);
}
