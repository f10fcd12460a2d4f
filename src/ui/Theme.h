#pragma once
// The application's colours and type face.
//
// Eleven theme colours carry a light and a dark value; the static getters resolve them against the
// appearance in effect, so a view that reads them while painting follows every switch between
// light and dark. `Theme::changed()` fires whenever the resolved appearance changes; every kit
// control connects to it and repaints. The design-kit (`lux...`) colours of the sign-in and
// onboarding screens are fixed and do not follow the appearance.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <atomic>

class QPalette;

class Theme : public QObject {
    Q_OBJECT
public:
    // The user's appearance setting. `system` follows the lightness of the platform palette.
    enum class Appearance { light, dark, system };
    Q_ENUM(Appearance)

    // A theme colour: an opaque light value and an opaque dark value.
    struct DynamicColor {
        QColor light;
        QColor dark;
        QColor resolved(bool dark) const { return dark ? this->dark : light; }
    };

    // The eleven theme colours, in the order the theme declares them.
    enum class Role {
        pageBackground,
        cardBackground,
        subtleFill,
        textPrimary,
        textSecondary,
        textTertiary,
        hairline,
        accentBlue,
        positiveGreen,
        warningAmber,
        negativeRed,
    };
    Q_ENUM(Role)

    static Theme &shared();

    Appearance appearance() const { return m_appearance; }
    // Changes the setting; emits `changed()` when the resolved appearance changes.
    void setAppearance(Appearance appearance);
    // The appearance in effect: true when the dark values are used.
    bool isDark() const { return m_dark.load(std::memory_order_relaxed); }

    // Whether a palette reads as dark (its window colour is darker than mid grey).
    static bool paletteIsDark(const QPalette &palette);
    // The QPalette the standard Qt widgets get for an appearance, built from the theme colours.
    static QPalette paletteFor(bool dark);

    // The light/dark pair of a theme colour, and its value for an appearance.
    static const DynamicColor &dynamicColor(Role role);
    static QColor color(Role role, bool dark) { return dynamicColor(role).resolved(dark); }
    static QColor color(Role role) { return color(role, shared().isDark()); }

    // The eleven theme colours, resolved against the appearance in effect.
    static QColor pageBackground() { return color(Role::pageBackground); }
    static QColor cardBackground() { return color(Role::cardBackground); }
    static QColor subtleFill() { return color(Role::subtleFill); }
    static QColor textPrimary() { return color(Role::textPrimary); }
    static QColor textSecondary() { return color(Role::textSecondary); }
    static QColor textTertiary() { return color(Role::textTertiary); }
    static QColor hairline() { return color(Role::hairline); }
    static QColor accentBlue() { return color(Role::accentBlue); }
    static QColor positiveGreen() { return color(Role::positiveGreen); }
    static QColor warningAmber() { return color(Role::warningAmber); }
    static QColor negativeRed() { return color(Role::negativeRed); }

    // The colour for text drawn in a theme colour. The three text colours come back unchanged. The
    // four accent colours are fills (bars, dots, tints); text in one of them (a badge on its own
    // tint, a delta, a notice) takes a variant of the same hue, darker in the light theme, that
    // reads at 4.5:1 on the page, the cards and the subtle fill, and on the colour's own tint of up
    // to `kMaxTextTint` over any of them.
    static const DynamicColor &textDynamicColor(Role role);
    static QColor textColor(Role role, bool dark) { return textDynamicColor(role).resolved(dark); }
    static QColor textColor(Role role) { return textColor(role, shared().isDark()); }
    static QColor accentBlueText() { return textColor(Role::accentBlue); }
    static QColor positiveGreenText() { return textColor(Role::positiveGreen); }
    static QColor warningAmberText() { return textColor(Role::warningAmber); }
    static QColor negativeRedText() { return textColor(Role::negativeRed); }
    // The text colour of a colour the theme hands out: an accent colour (in either appearance, at
    // any alpha) becomes its text variant at the same alpha; any other colour comes back unchanged.
    // Painters that are given a colour rather than a role pass their text colour through it.
    static QColor textFor(const QColor &color);
    // The strongest tint of an accent colour that text in its text colour may sit on.
    static constexpr qreal kMaxTextTint = 0.25;

    // The WCAG contrast ratio of two opaque colours (1 to 21), and a colour laid over another at
    // its alpha (what a tint looks like on the surface under it).
    static qreal contrastRatio(const QColor &a, const QColor &b);
    static QColor composite(const QColor &over, const QColor &under);

    // The fixed palette of the dark design kit (sign-in, onboarding, key screens).
    static QColor luxBackground();
    static QColor luxSurface();
    static QColor luxFieldFill();
    static QColor luxBorder();
    static QColor luxBorderStrong();
    static QColor luxText();
    static QColor luxTextSecondary();
    static QColor luxTextTertiary();
    static QColor luxBorderFocused();
    static QColor luxFocusRing();
    static QColor luxError();
    static QColor luxSuccess();

    // A colour at an opacity (multiplies its alpha): `Theme::opacity(Theme::negativeRed(), 0.15)`.
    static QColor opacity(QColor color, qreal opacity);

    // Whether the theme also sets the application palette (standard widgets, scroll bars, menus)
    // to match the appearance. On by default once a QGuiApplication exists.
    void setManagesApplicationPalette(bool on);

signals:
    // The resolved appearance changed: repaint.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Theme();
    bool resolveDark() const;
    void update();
    void applyApplicationPalette();

    Appearance m_appearance = Appearance::system;
    std::atomic<bool> m_dark{false};
    bool m_systemDark = false;
    bool m_managesPalette = true;
    bool m_applyingPalette = false;
};

// Makes the embedded resources (":/fonts", ":/symbols") available; idempotent and thread-safe.
void ensureAppAssets();

// Registers the embedded faces (Instrument Sans, its tabular companion and JetBrains Mono;
// ":/fonts/*.ttf", then "*.otf") for the process
// and, in a GUI process, makes `appFont(13)` the application font. Call once at start-up, before
// the first `appFont`. Files that cannot be registered are skipped.
void registerAppFonts();

// A font of the family "Instrument Sans" at a pixel size. The weight (400, 500, 600, 700, or any
// QFont::Weight) maps to the face: 500 medium, 600 semibold, 700 and above bold, anything else 400.
QFont appFont(qreal size, int weight = 400);

// The weight value `appFont` uses for a requested weight (400, 500, 600 or 700).
int appFontWeight(int weight);

// The monospaced font (ids, keys, event names, code): the embedded "JetBrains Mono" at a pixel
// size, its weight mapped as `appFont` maps it. Never the system's fixed font, which differs from
// machine to machine.
QFont monospacedFont(qreal size, int weight = 400);

// The same face as rich text names it, for the value of a style's `font-family` in our own fixed
// strings ("'JetBrains Mono'", quoted): a code span set in it draws alike on every machine, where
// the generic `monospace` is whatever fixed font the machine maps it to.
QString monospacedFamilyCss();

// The font for numbers that should line up or change in place (tabular digits). Qt 6.4 cannot
// switch OpenType features, so an `appFont` moves to the companion family "Instrument Sans Tabular"
// (the same faces with the `tnum` digits as their default glyphs, derived at build time); any
// other font comes back unchanged.
QFont tabularDigits(QFont font);
