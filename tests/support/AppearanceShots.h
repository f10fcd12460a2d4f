#pragma once
// Screenshots of a widget in the light and the dark appearance, saved as
// <artifacts>/screens/<name>-light.png and -dark.png; the appearance is light again afterwards.
// Each appearance runs the layout check first: a problem is logged and the call returns false.
#include "support/LayoutCheck.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"

#include <QLayout>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Qt's PNG quality 80 is zlib's fastest level: a screen's picture is written in two thirds of
// the time of the default level, and its file is no larger (screens are mostly flat colour).
inline constexpr int kShotPngQuality = 80;

inline bool saveInBothAppearances(QWidget &widget, const QString &name)
{
    const QString dir = artifactsDir(QStringLiteral("screens"));
    bool saved = true;
    for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        Theme::shared().setAppearance(appearance);
        const bool settled = waitForAnimations(&widget);
        const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        if (widget.layout())
            widget.layout()->activate();
        const QStringList problems = layoutProblems(&widget);
        for (const QString &problem : problems)
            qWarning("layout check, %s%s: %s", qPrintable(name), qPrintable(suffix), qPrintable(problem));
        if (!settled)
            qWarning("%s%s: an animation was still running", qPrintable(name), qPrintable(suffix));
        saved = widget.grab().save(dir + QLatin1Char('/') + name + suffix, "PNG", kShotPngQuality) && problems.isEmpty() && settled && saved;
    }
    Theme::shared().setAppearance(Theme::Appearance::light);
    return saved;
}

} // namespace testsupport
