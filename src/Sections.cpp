// The screens of the main window's sections, wired here so that the shell does not depend on them.
#include "app/Application.h"
#include "account/SettingsScreen.h"
#include "keywords/research/ResearchSection.h"

void registerAllSections()
{
    registerKeywordResearch();
    registerAccountSettings();
}
