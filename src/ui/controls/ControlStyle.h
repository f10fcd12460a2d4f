#pragma once
// The pure rules behind the kit's controls: sizes and colours of the app button, the colour
// bands of rank and score badges, the change text of stat tiles, the demand bar meter and the
// texts of the selection controls. Widget-free, so they are tested as tables.
#include "ui/Theme.h"

#include <QColor>
#include <QString>

#include <optional>

// The colour scheme of an AppButton.
enum class AppButtonVariant { primary, secondary, outline, ghost, destructive };
// Height, padding and font size of an AppButton.
enum class AppButtonSize { regular, small, large, icon };

// What a popularity or difficulty score measures (high popularity is good, high difficulty bad).
enum class ScoreKind { popularity, difficulty };

namespace kit {

// The smallest box a pointer is asked to hit, in both directions: a button that shows a symbol
// alone (copy, clear, dismiss, look up) is at least this square, its symbol centred in it, however
// small the symbol (WCAG's minimum target size).
inline constexpr int kMinimumTarget = 24;

struct AppButtonMetrics {
    int height = 36;
    std::optional<int> width;  // only `icon` fixes a width (36)
    int padding = 16;          // left and right
    qreal titleSize = 14;
    qreal symbolSize = 14;
};
AppButtonMetrics appButtonMetrics(AppButtonSize size);

struct AppButtonColors {
    QColor foreground;
    QColor fill;     // transparent for none
    QColor border;   // transparent for none
    qreal opacity = 1.0;  // of the whole control
};
// The opacity of every disabled button, whatever its variant: one look for "not now".
inline constexpr qreal kDisabledButtonOpacity = 0.5;
// Colours of a variant for the hover and enabled states, in the light or the dark appearance.
AppButtonColors appButtonColors(AppButtonVariant variant, bool hovering, bool enabled, bool dark);

// The one rule of a button that submits a typed input (a search, a reply, a name): it is enabled
// only while the input holds more than white space (spaces, tabs, line breaks).
bool submittable(const QString &input);

// The score band colour: popularity below 40 red, 40 to 59 amber, 60 and above green; difficulty the reverse.
Theme::Role scoreBandRole(qint64 value, ScoreKind kind);
// A rank position's colour: up to 10 green, 11 to 50 amber, above 50 secondary text.
Theme::Role rankBadgeRole(qint64 position);
// Width of a metric bar's coloured capsule: max(value × barWidth / 100, 3), not capped at the track.
qreal metricBarFillWidth(qint64 value, qreal barWidth);

// A change in percent as shown by DeltaText: arrow, space, |value| with 0...1 fraction digits
// (exactly 1 with `minimumFractionDigits` 1, for deltas side by side with one that has a fraction), "%".
struct DeltaPresentation {
    QString text;
    Theme::Role role;
};
DeltaPresentation deltaPresentation(double value, bool goodWhenPositive, int minimumFractionDigits = 0);

// The demand bar meter: bar n (1...5) is n × height / 5 tall and filled when n ≤ step.
qreal demandBarHeight(int n, qreal height);
bool demandBarFilled(int n, qint64 step);

// CompetitorStack: how many icons show, and the "+N" text for the rest (empty when none are left out).
int competitorShownCount(int total, int max);
QString competitorOverflowText(int total, int max);

// SelectionCheckbox: its symbol and its accessibility value.
QString selectionCheckboxSymbol(bool isOn, bool mixed);
QString selectionCheckboxValue(bool isOn, bool mixed);
// SelectionToolbar: "1,204 selected".
QString selectionCountText(qint64 count);

// The keys a shortcut hint names, as this platform's keyboard labels them: the primary modifier
// (Ctrl on Linux), Shift and the alternate modifier (Alt on Linux).
enum class ModifierKey { command, shift, option };
QString modifierKeyName(ModifierKey key);
// SelectionToolbar's hint: "Ctrl-click toggle · Shift-click range".
QString selectionHintText();

} // namespace kit

#include "ui/StorePlatform.h"

namespace kit {
// The help sentence of a demand meter per store.
QString demandNote(StorePlatform platform);
// The demand meter's tooltip: "<label> demand (estimate). <note>".
QString demandHelpText(const QString &label, StorePlatform platform);
// The help text of the dash Google Play ranking cells show for an app not in the results.
QString notInResultsHelp();
} // namespace kit
