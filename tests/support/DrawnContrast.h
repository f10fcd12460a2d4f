#pragma once
// The contrast of the texts a window draws, read from its pixels: the window is rendered at twice
// the pixel density (the strokes of small text reach their full colour there, as on the displays
// the app is read on), and each shown text widget's rectangle is measured: the colour most of it is
// painted in (what the text sits on) against the pixel that stands out from it the most (the
// text's strokes). What a theme colour left over from the other appearance draws falls well below
// the bar, so a screen switched between appearances is checked by the same measure.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// The background and the strongest contrast of a part of an image (in the image's own pixels).
struct DrawnContrast {
    QColor background;
    QColor strongest;
    qreal ratio = 1;
};
DrawnContrast drawnContrast(const QImage &image, const QRect &pixels = QRect());

// `window` and everything shown in it, rendered at twice the pixel density.
QImage renderAtDoubleDensity(QWidget *window);

// The shown, enabled texts of `window` (labels, buttons with text, text fields with text; the
// children of other top-level windows are theirs) that draw below 4.5:1 on what they sit on (3:1
// for large text: 18 px, or bold from 14 px), each described by its class, text, ratio and colours.
// Content faded on purpose (under an opacity effect below 1) is left out. Widgets of the classes
// named in `paintedTexts` (that paint a text of their own) are measured too.
QStringList lowContrastTexts(QWidget *window, const QList<const char *> &paintedTexts = {});

// The same for every shown top-level window (the main window and the sheets over it).
QStringList lowContrastTextsOfShownWindows();

// Each text run that `widget` (and what it holds) paints, measured where it lands: a chart's axis
// labels, a chip's digits, a table's cells. A run's box holds little else than its glyphs, so its
// strongest pixel is the run's own stroke. Measured at one pixel a point (the window's
// screenshots, a display without scaling), where the thin strokes of small text fall short of
// their colour: the runs below 4.5:1 (3:1 for large text), each as its text, size, ratio and
// colours; `measured` (when given) counts the runs looked at. Only the runs that show whole in the
// window are measured (not those of a list's rows scrolled out of its page).
QStringList lowContrastRuns(QWidget *widget, int *measured = nullptr);

// The shown widgets of `window` that still hold a theme colour of the other appearance than
// `dark` names (one that this appearance does not have): in their style sheet, in the colour of
// their text (a label's or a text field's palette), or written into their rich text.
QStringList otherAppearanceColours(QWidget *window, bool dark);
QStringList otherAppearanceColoursOfShownWindows(bool dark);

} // namespace testsupport
