/*
 * Registers a factory that builds the icons screen on request, handing it the view model from
 * IconGeneratorViewModel::shared().
 */
#include "icons/IconsSection.h"

#include "app/AppContext.h"
#include "app/SectionRegistry.h"
#include "icons/IconGeneratorView.h"
#include "icons/IconGeneratorViewModel.h"

void registerIconGenerator()
{
    registerSectionScreen(AppSection::icons, [](AppContext &, QWidget *parent) -> QWidget * {
        return new IconGeneratorView(IconGeneratorViewModel::shared(), parent);
    });
}
