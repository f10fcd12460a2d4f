#include "ui/Theme.h"

#include "ui/ThemeStyle.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QResource>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

QColor grey(qreal g)
{
    return QColor::fromRgbF(float(g), float(g), float(g), 1.0f);
}

QColor rgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

QColor white(qreal alpha)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, float(alpha));
}

const Theme::DynamicColor kColors[] = {
    {grey(0.98), grey(0.045)},                        // pageBackground
    {grey(1.0), grey(0.095)},                         // cardBackground
    {grey(0.955), grey(0.135)},                       // subtleFill
    {grey(0.09), grey(0.965)},                        // textPrimary
    {grey(0.40), grey(0.62)},                         // textSecondary
    {grey(0.43), grey(0.54)},                         // textTertiary
    {grey(0.885), grey(0.20)},                        // hairline
    {rgb(0.10, 0.46, 0.80), rgb(0.36, 0.70, 0.95)},   // accentBlue
    {rgb(0.06, 0.72, 0.51), rgb(0.20, 0.83, 0.60)},   // positiveGreen
    {rgb(0.92, 0.62, 0.16), rgb(0.98, 0.75, 0.18)},   // warningAmber
    {rgb(0.94, 0.27, 0.37), rgb(0.98, 0.45, 0.52)},   // negativeRed
};

// The text variants of the accent colours (same hues; the text colours map to themselves).
const Theme::DynamicColor kTextColors[] = {
    kColors[int(Theme::Role::pageBackground)],
    kColors[int(Theme::Role::cardBackground)],
    kColors[int(Theme::Role::subtleFill)],
    kColors[int(Theme::Role::textPrimary)],
    kColors[int(Theme::Role::textSecondary)],
    kColors[int(Theme::Role::textTertiary)],
    kColors[int(Theme::Role::hairline)],
    {rgb(0.07, 0.34, 0.60), rgb(0.45, 0.74, 0.96)},   // accentBlue
    {rgb(0.03, 0.41, 0.29), rgb(0.20, 0.83, 0.60)},   // positiveGreen
    {rgb(0.52, 0.33, 0.05), rgb(0.98, 0.75, 0.18)},   // warningAmber
    {rgb(0.69, 0.05, 0.15), rgb(0.99, 0.57, 0.62)},   // negativeRed
};

const QString kFamily = QStringLiteral("Instrument Sans");
const QString kTabularFamily = QStringLiteral("Instrument Sans Tabular");
const QString kMonospacedFamily = QStringLiteral("JetBrains Mono");

} // namespace

Theme::Theme()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_systemDark = paletteIsDark(QGuiApplication::palette());
        app->installEventFilter(this);
        // Scroll bars and the menu bar follow the theme too (the platform style draws them in the
        // desktop's palette).
        ThemeStyle::install();
    }
    m_dark.store(resolveDark());
}

Theme &Theme::shared()
{
    // Built on first use (thread-safe static); it lives on the application's thread.
    static Theme *theme = [] {
        auto *t = new Theme;
        if (auto *app = QCoreApplication::instance())
            t->moveToThread(app->thread());
        return t;
    }();
    return *theme;
}

void Theme::setAppearance(Appearance appearance)
{
    if (m_appearance == appearance)
        return;
    m_appearance = appearance;
    applyApplicationPalette();
    update();
}

bool Theme::resolveDark() const
{
    switch (m_appearance) {
    case Appearance::light:
        return false;
    case Appearance::dark:
        return true;
    case Appearance::system:
        break;
    }
    return m_systemDark;
}

void Theme::update()
{
    const bool dark = resolveDark();
    if (dark == m_dark.load())
        return;
    m_dark.store(dark);
    emit changed();
    ThemeStyle::repaintAfterAppearanceChange();
}

void Theme::setManagesApplicationPalette(bool on)
{
    m_managesPalette = on;
    applyApplicationPalette();
}

void Theme::applyApplicationPalette()
{
    // With an explicit light or dark setting the standard widgets get the theme's palette. With
    // "System" the application palette is reset to the platform's own, which then keeps telling us
    // (through palette-change events) when the desktop switches between light and dark.
    if (!m_managesPalette || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    m_applyingPalette = true;
    if (m_appearance == Appearance::system) {
        QGuiApplication::setPalette(QPalette());
        m_systemDark = paletteIsDark(QGuiApplication::palette());
    } else {
        QGuiApplication::setPalette(paletteFor(m_appearance == Appearance::dark));
    }
    m_applyingPalette = false;
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    // In "System" mode the application palette is the platform's: a change of it means the
    // desktop's appearance changed.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange
        && !m_applyingPalette && m_appearance == Appearance::system) {
        m_systemDark = paletteIsDark(QGuiApplication::palette());
        update();
    }
    return QObject::eventFilter(watched, event);
}

bool Theme::paletteIsDark(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    return window.lightnessF() < text.lightnessF();
}

QPalette Theme::paletteFor(bool dark)
{
    auto c = [dark](Role r) { return color(r, dark); };
    QPalette p;
    p.setColor(QPalette::Window, c(Role::pageBackground));
    p.setColor(QPalette::WindowText, c(Role::textPrimary));
    p.setColor(QPalette::Base, c(Role::cardBackground));
    p.setColor(QPalette::AlternateBase, c(Role::subtleFill));
    p.setColor(QPalette::ToolTipBase, c(Role::cardBackground));
    p.setColor(QPalette::ToolTipText, c(Role::textPrimary));
    p.setColor(QPalette::PlaceholderText, c(Role::textTertiary));
    p.setColor(QPalette::Text, c(Role::textPrimary));
    p.setColor(QPalette::Button, c(Role::subtleFill));
    p.setColor(QPalette::ButtonText, c(Role::textPrimary));
    p.setColor(QPalette::BrightText, c(Role::negativeRed));
    p.setColor(QPalette::Light, c(Role::cardBackground));
    p.setColor(QPalette::Midlight, c(Role::subtleFill));
    p.setColor(QPalette::Mid, c(Role::hairline));
    p.setColor(QPalette::Dark, c(Role::hairline));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
    p.setColor(QPalette::Highlight, c(Role::accentBlue));
    // Selected text reads on the accent fill: white on the light theme's deep blue, the page's
    // near-black on the dark theme's light blue.
    p.setColor(QPalette::HighlightedText, dark ? c(Role::pageBackground) : QColor(Qt::white));
    p.setColor(QPalette::Link, textColor(Role::accentBlue, dark));
    p.setColor(QPalette::LinkVisited, textColor(Role::accentBlue, dark));
    const QColor disabledText = c(Role::textTertiary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

const Theme::DynamicColor &Theme::dynamicColor(Role role)
{
    return kColors[int(role)];
}

const Theme::DynamicColor &Theme::textDynamicColor(Role role)
{
    return kTextColors[int(role)];
}

QColor Theme::textFor(const QColor &color)
{
    for (const Role role : {Role::accentBlue, Role::positiveGreen, Role::warningAmber, Role::negativeRed}) {
        for (const bool dark : {false, true}) {
            if (color.rgb() != Theme::color(role, dark).rgb())
                continue;
            QColor text = textColor(role, dark);
            text.setAlphaF(color.alphaF());
            return text;
        }
    }
    return color;
}

qreal Theme::contrastRatio(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](float v) {
            return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::composite(const QColor &over, const QColor &under)
{
    const float a = over.alphaF();
    auto mix = [a](float o, float u) { return o * a + u * (1.0f - a); };
    return QColor::fromRgbF(mix(over.redF(), under.redF()), mix(over.greenF(), under.greenF()),
                            mix(over.blueF(), under.blueF()), 1.0f);
}

QColor Theme::opacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor Theme::luxBackground() { return rgb(0.039, 0.039, 0.043); }
QColor Theme::luxSurface() { return rgb(0.075, 0.075, 0.082); }
QColor Theme::luxFieldFill() { return white(0.035); }
QColor Theme::luxBorder() { return white(0.08); }
QColor Theme::luxBorderStrong() { return white(0.14); }
QColor Theme::luxText() { return grey(0.96); }
QColor Theme::luxTextSecondary() { return white(0.55); }
// At 47 % the faintest text still reads at 4.5:1 on the kit's background, its surface and a
// field's fill.
QColor Theme::luxTextTertiary() { return white(0.47); }
QColor Theme::luxBorderFocused() { return white(0.55); }
QColor Theme::luxFocusRing() { return white(0.10); }
QColor Theme::luxError() { return rgb(0.98, 0.45, 0.52); }
QColor Theme::luxSuccess() { return rgb(0.20, 0.83, 0.60); }

void ensureAppAssets()
{
    // The embedded fonts and glyphs live in a static library; naming the resource initialiser here
    // links it into every binary that uses the kit.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(assets);
        return true;
    }();
    Q_UNUSED(loaded);
}

void registerAppFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ensureAppAssets();
    const QDir fonts(QStringLiteral(":/fonts"));
    // The suffixes are tested here rather than given as name filters: QDir turns those into
    // patterns, and compiling one maps and touches the whole PCRE library at start-up.
    const QStringList all = fonts.entryList(QDir::Files, QDir::Name);
    for (const char *suffix : {".ttf", ".otf"}) {
        for (const QString &file : all) {
            if (!file.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
                continue;
            // A face stored uncompressed is handed over where it lies in the binary: read through
            // a file, each of the eight faces would be copied onto the heap for good.
            const QResource resource(fonts.filePath(file));
            if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.size() > 0)
                QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
            else
                QFontDatabase::addApplicationFont(fonts.filePath(file));  // -1 (not a font) is skipped
        }
    }
    // Instrument Sans is the application font: a text without a font of its own (a plain label,
    // a field's text and placeholder, a tooltip) never falls back to the system's sans serif.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setFont(appFont(13, 400));
}

int appFontWeight(int weight)
{
    if (weight == 500)
        return 500;
    if (weight == 600)
        return 600;
    if (weight >= 700)
        return 700;
    return 400;
}

QFont appFont(qreal size, int weight)
{
    QFont font(kFamily);
    font.setFamilies({kFamily});
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(QFont::Weight(appFontWeight(weight)));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QFont monospacedFont(qreal size, int weight)
{
    QFont font(kMonospacedFamily);
    font.setFamilies({kMonospacedFamily});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(QFont::Weight(appFontWeight(weight)));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QString monospacedFamilyCss()
{
    return QLatin1Char('\'') + kMonospacedFamily + QLatin1Char('\'');
}

QFont tabularDigits(QFont font)
{
    // The companion family has the same faces with the tabular digits as the default glyphs.
    if (font.family() != kFamily)
        return font;
    font.setFamily(kTabularFamily);
    font.setFamilies({kTabularFamily, kFamily});
    return font;
}

#include "moc_Theme.cpp"
