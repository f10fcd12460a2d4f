// The screens of the main window's sections, wired here so that the shell does not depend on them.
#include "app/Application.h"
#include "appdetail/AppDetailPage.h"
#include "keywords/research/ResearchSection.h"

void registerAllSections()
{
    registerKeywordResearch();
    AppDetailPage::registerRoute();
}
