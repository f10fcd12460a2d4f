/*
 * Draws a window into an image and, for each rectangle where text stands, sets the colour most of
 * it has against the colour that contrasts with it most. One internal renderer makes the picture
 * and drawnContrast does the measuring: lowContrastTexts hands it widget rectangles at two pixels
 * a point, lowContrastRuns hands it single painted runs at one. otherAppearanceColours reads no
 * pixels; it looks for theme colours in style sheets, palettes and rich text. An empty list means
 * that nothing was found among what was looked at, not that something was measured.
 */
#include "support/DrawnContrast.h"

#include "support/DrawnText.h"

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSet>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>

namespace testsupport {

namespace {

constexpr qreal kDrawnContrastMinimum = 4.5;
constexpr qreal kDrawnContrastLargeMinimum = 3.0;

// The text a widget shows, when it is one of the widgets that draw a text of their own.
QString drawnContrastText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->pixmap().isNull() && label->movie() == nullptr ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    // Gives the field's content only: a field that shows just its placeholder counts as empty and
    // is not measured.
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return edit->toPlainText();
    return {};
}

// An opacity effect on a parent fades its children too, so the walk goes up from the widget and
// ends after the window itself has been looked at.
bool drawnContrastFaded(const QWidget *w, const QWidget *window)
{
    for (const QWidget *up = w; up; up = up->parentWidget()) {
        if (const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(up->graphicsEffect()); effect && effect->isEnabled()
            && effect->opacity() < 0.99)
            return true;
        if (up == window)
            break;
    }
    return false;
}

bool drawnContrastLarge(const QFont &font)
{
    // A font set in points reports a pixel size of -1, so its points are converted at 96 to the
    // inch: 13.5 pt gives 18 px and is large, 12 pt gives 16 px and is large only when bold.
    const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return px >= 18 || (px >= 14 && font.weight() >= QFont::Bold);
}

} // namespace

// Of 100 pixels with 70 white, 20 grey and 10 black, white is the background and black the
// strongest, at 21:1. An area of one colour keeps the ratio 1, so a text that left no stroke falls
// below both bars. An area outside the image yields an invalid background and the ratio 1.
DrawnContrast drawnContrast(const QImage &image, const QRect &pixels)
{
    const QRect area = pixels.isNull() ? image.rect() : pixels.intersected(image.rect());
    QHash<QRgb, int> counts;
    // Alpha is forced to opaque so that pixels differing only in alpha count as one colour.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    DrawnContrast out;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            out.background = QColor(it.key());
        }
    // The second pass needs the final background, which is why the two loops cannot be merged.
    out.strongest = out.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const qreal ratio = Theme::contrastRatio(QColor(it.key()), out.background);
        if (ratio > out.ratio) {
            out.ratio = ratio;
            out.strongest = QColor(it.key());
        }
    }
    return out;
}

namespace {
QImage renderAtDensity(QWidget *window, int density)
{
    // The image has size times density pixels, while the device pixel ratio lets the painter go on
    // working in points. A new QImage is uninitialised, so it is filled before anything is drawn.
    QImage image(window->size() * density, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(density);
    image.fill(window->palette().color(QPalette::Window));
    // A widget under a graphics effect is drawn through the effect's own pixmap, which a render
    // into another device leaves blank. The effects that change nothing (opacity 1) and the
    // shadows are set aside while the window is drawn; what an effect fades is not measured.
    QList<QGraphicsEffect *> setAside;
    // Only effects that are enabled now are remembered, so one that was already off stays off
    // afterwards.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (QGraphicsEffect *effect = w->graphicsEffect(); effect && effect->isEnabled()) {
            effect->setEnabled(false);
            setAside.append(effect);
        }
    {
        QPainter painter(&image);
        window->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // The effects must be on again before the caller goes on: drawnContrastFaded asks isEnabled()
    // after the render, and would take faded content for full-strength text otherwise.
    for (QGraphicsEffect *effect : std::as_const(setAside))
        effect->setEnabled(true);
    return image;
}
} // namespace

QImage renderAtDoubleDensity(QWidget *window)
{
    return renderAtDensity(window, 2);
}

QStringList lowContrastTexts(QWidget *window, const QList<const char *> &paintedTexts)
{
    const QImage image = renderAtDoubleDensity(window);
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled())
            continue;
        // A widget's own text wins. The accessible name stands in only for a listed class (or one
        // derived from it) without such text, and a listed widget lacking both is passed over.
        QString text = drawnContrastText(w).trimmed();
        for (const char *className : paintedTexts)
            if (text.isEmpty() && w->inherits(className))
                text = w->accessibleName();
        if (text.isEmpty() || drawnContrastFaded(w, window))
            continue;
        // The visible region is already clipped by the parents, and the contents rectangle leaves
        // the widget's margins out of the count.
        const QRect shown = w->visibleRegion().boundingRect().intersected(w->contentsRect());
        if (shown.width() < 2 || shown.height() < 2)
            continue;
        const QRect inWindow = QRect(w->mapTo(window, shown.topLeft()), shown.size()).intersected(window->rect());
        // A sliver at the edge of a scrolled view shows no stroke of the text.
        if (inWindow.width() < 2 || inWindow.height() < std::min(12, w->contentsRect().height() / 2 + 1))
            continue;
        // The factor must match the density of the render: a text at 10,5 of 40x16 points is read
        // from 20,10 of 80x32 pixels.
        const QRect pixels(inWindow.topLeft() * 2, inWindow.size() * 2);
        const DrawnContrast drawn = drawnContrast(image, pixels);
        const qreal minimum = drawnContrastLarge(w->font()) ? kDrawnContrastLargeMinimum : kDrawnContrastMinimum;
        // The 0.005 absorbs rounding at the bar: 4.496 passes as 4.5, 4.49 does not.
        if (drawn.ratio + 0.005 >= minimum)
            continue;
        QString shownText = text.simplified();
        if (shownText.size() > 60)
            shownText = shownText.left(57) + QStringLiteral("...");
        out << QStringLiteral("%1 \"%2\": %3:1 (%4 on %5)")
                   .arg(QString::fromLatin1(w->metaObject()->className()), shownText)
                   .arg(drawn.ratio, 0, 'f', 2)
                   .arg(drawn.strongest.name(), drawn.background.name());
    }
    return out;
}

QStringList lowContrastTextsOfShownWindows()
{
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->size().isEmpty())
            out += lowContrastTexts(top);
    return out;
}

// The whole window is rendered, not the widget alone, so that a run is measured on whatever ground
// lies behind the widget.
QStringList lowContrastRuns(QWidget *widget, int *measured)
{
    QWidget *window = widget->window();
    const QImage image = renderAtDensity(window, 1);
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    // What of the widget shows in the window (a list scrolled inside a page shows a part of it).
    const QRectF shown = QRectF(widget->visibleRegion().boundingRect().translated(at)).intersected(QRectF(window->rect()));
    QStringList out;
    int count = 0;
    for (const DrawnItem &run : drawnItems(widget)) {
        // A run of symbols alone (a flag, a bullet) is no text to read.
        if (!run.isText() || std::none_of(run.text.cbegin(), run.text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            continue;
        // Runs are moved from the widget's coordinates to the window's. The test that follows
        // shrinks the box by one point a side, so a run overhanging by that much still counts as
        // whole.
        const QRectF placed = run.rect.translated(at);
        // A run that shows only in part (cut at the edge of a scrolled view) is left out.
        if (!shown.contains(placed.adjusted(1, 1, -1, -1)))
            continue;
        const QRectF box = placed.intersected(QRectF(window->rect()));
        if (box.width() < 1 || box.height() < 4)
            continue;
        // Counted after every filter and before the verdict, so runs that pass are included and a
        // caller can tell "all fine" from "nothing measured".
        ++count;
        // Grows the box to whole pixels: 10.4 to 20.2 becomes 10 to 21. No scaling is needed at
        // one pixel a point.
        const QRect pixels = box.toAlignedRect();
        const DrawnContrast drawn = drawnContrast(image, pixels);
        const qreal minimum = drawnContrastLarge(run.font) ? kDrawnContrastLargeMinimum : kDrawnContrastMinimum;
        if (drawn.ratio + 0.005 < minimum)
            out << QStringLiteral("\"%1\" (%2 px): %3:1 (%4 on %5)")
                       .arg(run.text.simplified().left(40))
                       .arg(run.font.pixelSize())
                       .arg(drawn.ratio, 0, 'f', 2)
                       .arg(drawn.strongest.name(), drawn.background.name());
    }
    if (measured)
        *measured = count;
    return out;
}

QStringList otherAppearanceColours(QWidget *window, bool dark)
{
    // Filled for all roles before the second loop starts, since a colour both appearances share,
    // even under different roles, must not be reported. rgb() drops alpha, so a translucent colour
    // is matched by its opaque value.
    QSet<QRgb> ours;
    QHash<QRgb, QString> others;
    const QMetaEnum roles = QMetaEnum::fromType<Theme::Role>();
    for (int i = 0; i < roles.keyCount(); ++i) {
        const auto role = Theme::Role(roles.value(i));
        ours << Theme::color(role, dark).rgb() << Theme::textColor(role, dark).rgb();
    }
    for (int i = 0; i < roles.keyCount(); ++i) {
        const auto role = Theme::Role(roles.value(i));
        for (const QColor &c : {Theme::color(role, !dark), Theme::textColor(role, !dark)})
            if (!ours.contains(c.rgb()))
                others.insert(c.rgb(), QString::fromLatin1(roles.key(i)));
    }
    // Matches six or eight digits only; shorthand such as #fff is not looked up. QColor reads
    // eight digits as alpha first, so #80ffffff is compared as white.
    static const QRegularExpression hex(QStringLiteral("#([0-9a-fA-F]{8}|[0-9a-fA-F]{6})\\b"));
    const auto found = [&](const QString &text) {
        QStringList names;
        for (auto it = hex.globalMatch(text); it.hasNext();) {
            const QColor c(it.next().captured(0));
            if (c.isValid() && others.contains(c.rgb()))
                names << others.value(c.rgb()) + QLatin1Char(' ') + c.name();
        }
        return names;
    };
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisible())
            continue;
        const QString what = QString::fromLatin1(w->metaObject()->className()) + (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName());
        // Reads the sheet set on this widget itself, so an inherited one is reported at its holder
        // and not again for each child.
        if (const QStringList names = found(w->styleSheet()); !names.isEmpty())
            out << what + QStringLiteral(": style sheet holds ") + names.join(QStringLiteral(", "));
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *edit = qobject_cast<const QLineEdit *>(w);
        if (!label && !edit)
            continue;
        const QString text = label ? label->text() : edit->text();
        if (text.trimmed().isEmpty())
            continue;
        // A label may draw in another role than the usual one, so its own foreground role is
        // asked; a field's text uses the Text role.
        const QColor ink = w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled, label ? w->foregroundRole() : QPalette::Text);
        if (others.contains(ink.rgb()))
            out << what + QStringLiteral(" \"") + text.left(40) + QStringLiteral("\": text in ") + others.value(ink.rgb()) + QLatin1Char(' ') + ink.name();
        // In a label shown as plain text a hex code is just characters, so only text that Qt would
        // treat as rich is searched.
        if (label && (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))))
            if (const QStringList names = found(text); !names.isEmpty())
                out << what + QStringLiteral(" \"") + text.left(40) + QStringLiteral("\": rich text holds ") + names.join(QStringLiteral(", "));
    }
    return out;
}

QStringList otherAppearanceColoursOfShownWindows(bool dark)
{
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && !top->size().isEmpty())
            out += otherAppearanceColours(top, dark);
    return out;
}

} // namespace testsupport
