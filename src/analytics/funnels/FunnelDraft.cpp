/*
 * Turns a funnel draft into its other forms and back: it is read from a stored JSON definition,
 * checked, edited, and written out as a typed definition or as request query items. Both outputs
 * go through sendable(), so a condition with only half its parts never reaches them, even when
 * isRunnable() was not asked first. Edits return a changed copy, except swapSteps(), which works
 * in place. The last function stands apart and copies filter state into view filters.
 */
#include "analytics/funnels/FunnelDraft.h"

#include "analytics/funnels/FunnelsHashing.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

#include <cmath>

size_t qHash(const FunnelDraftStep &s, size_t seed) noexcept
{
    using namespace funnels_hashing;
    // Each result seeds the next hash, from event to prop to value.
    return optional(optional(qHashMulti(seed, s.event), s.prop), s.value);
}

size_t qHash(const FunnelDraft &d, size_t seed) noexcept { return qHashMulti(seed, d.steps, d.window); }

std::optional<QString> funnelDefinitionText(const AnalyticsJSON &value)
{
    switch (value.kind()) {
    case AnalyticsJSON::Kind::string: return value.stringValue();
    case AnalyticsJSON::Kind::boolean: return *value.boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case AnalyticsJSON::Kind::number: {
        const double n = *value.numberValue();
        // Below 1e15 a whole double is exact and fits qint64, so 3.0 reads "3" and not a form with
        // an exponent.
        if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 1e15)
            return QString::number(qint64(n));  // -0 reads "0"
        return QString::number(n, 'g', QLocale::FloatingPointShortest);
    }
    // Kinds without a plain text form count as absent to fromDefinition().
    default: return std::nullopt;
    }
}

FunnelDraft FunnelDraft::initial()
{
    FunnelDraft d;
    // The second step has no event, so a new draft is not runnable until one is chosen.
    d.steps = {FunnelDraftStep{QStringLiteral("app_open"), std::nullopt, std::nullopt}, FunnelDraftStep{}};
    d.window = QStringLiteral("7d");
    return d;
}

FunnelDraft FunnelDraft::fromDefinition(const AnalyticsJSON &definition)
{
    FunnelDraft d;
    d.window = definition.stringAt(QStringLiteral("window")).value_or(QStringLiteral("7d"));
    const std::optional<AnalyticsJSON> steps = definition[QStringLiteral("steps")];
    if (!steps || !steps->arrayValue())
        return d;
    for (const AnalyticsJSON &element : *steps->arrayValue()) {
        FunnelDraftStep s;
        const AnalyticsJSON::Object *o = element.objectValue();
        // An element that is no object, or an empty one, still adds a blank step, so later steps
        // keep their positions.
        if (o && !o->isEmpty()) {
            const auto textOf = [o](const char *key) -> std::optional<QString> {
                const auto it = o->constFind(QLatin1String(key));
                return it == o->constEnd() ? std::nullopt : funnelDefinitionText(*it);
            };
            s.event = textOf("event").value_or(QString());
            s.prop = textOf("prop");
            // A value without a prop is dropped, while a prop without a readable value stays and
            // makes the draft not runnable.
            if (s.prop)
                s.value = textOf("value");
        }
        d.steps.append(s);
    }
    return d;
}

bool FunnelDraft::isRunnable() const
{
    if (steps.size() < kMinSteps)
        return false;
    for (const FunnelDraftStep &s : steps)
        if (s.event.isEmpty() || (s.prop && !s.value))
            return false;
    return true;
}

QStringList FunnelDraft::eventNames() const
{
    QStringList out;
    QSet<QString> seen;
    for (const FunnelDraftStep &s : steps) {
        if (s.event.isEmpty() || seen.contains(s.event))
            continue;
        seen.insert(s.event);
        out.append(s.event);
    }
    return out;
}

FunnelDraft FunnelDraft::sendable() const
{
    FunnelDraft out = *this;
    for (FunnelDraftStep &s : out.steps) {
        if (!s.prop || !s.value) {
            s.prop.reset();
            s.value.reset();
        }
    }
    return out;
}

AnalyticsFunnelDefinition FunnelDraft::definition() const
{
    AnalyticsFunnelDefinition def;
    def.window = window;
    // The loop's reference to the member keeps the temporary draft alive until the loop ends.
    for (const FunnelDraftStep &s : sendable().steps)
        def.steps.append({s.event, s.prop, s.value});
    return def;
}

QMap<QString, std::optional<QString>> FunnelDraft::queryItems() const
{
    QMap<QString, std::optional<QString>> items;
    items.insert(QStringLiteral("window"), window);
    const FunnelDraft form = sendable();
    for (qsizetype i = 0; i < form.steps.size(); ++i) {
        const FunnelDraftStep &s = form.steps[i];
        // Indexes count from 0, so the second step's event goes under "steps[1][event]". The map
        // sorts keys as text, with "steps[10]" before "steps[2]", so the index in the key carries
        // the order.
        const QString prefix = QStringLiteral("steps[%1]").arg(i);
        items.insert(prefix + QStringLiteral("[event]"), s.event);
        if (s.prop && s.value) {
            items.insert(prefix + QStringLiteral("[prop]"), *s.prop);
            items.insert(prefix + QStringLiteral("[value]"), *s.value);
        }
    }
    return items;
}

FunnelDraft FunnelDraft::fittingWindow(const QList<AnalyticsFunnelWindow> &windows) const
{
    const bool anyProp = std::any_of(steps.cbegin(), steps.cend(), [](const FunnelDraftStep &s) { return s.prop.has_value(); });
    if (!anyProp)
        return *this;
    const auto current = std::find_if(windows.cbegin(), windows.cend(), [this](const AnalyticsFunnelWindow &w) { return w.key == window; });
    // A window that is not in the list is kept, as nothing is known about its prop support.
    if (current == windows.cend() || current->props)
        return *this;
    // Searching from the back picks the last listed window that supports props. With 1d and 7d
    // supporting them and 30d not, a draft on 30d moves to 7d.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (it->props) {
            FunnelDraft out = *this;
            out.window = it->key;
            return out;
        }
    }
    return *this;
}

FunnelDraft FunnelDraft::settingProp(int index, const std::optional<QString> &prop) const
{
    // Setting the same prop again returns here, which keeps the value already chosen.
    if (index < 0 || index >= steps.size() || steps[index].prop == prop)
        return *this;
    FunnelDraft out = *this;
    out.steps[index].prop = prop;
    // The old value belonged to the previous prop.
    out.steps[index].value.reset();
    return out;
}

void FunnelDraft::swapSteps(int i, int j)
{
    // Callers must pass valid indexes, since the assert is absent from release builds.
    Q_ASSERT(i >= 0 && i < steps.size() && j >= 0 && j < steps.size());
    if (i != j)
        steps.swapItemsAt(i, j);
}

QString FunnelDraft::stepSummary(int index) const
{
    // Index 1 with event "purchase" and prop "plan" but no value gives "Step 2 · purchase ·
    // plan=?". An index out of range gives the step number alone.
    QStringList parts{QStringLiteral("Step %1").arg(index + 1)};
    if (index >= 0 && index < steps.size()) {
        const FunnelDraftStep &s = steps[index];
        if (!s.event.isEmpty())
            parts.append(s.event);
        if (s.prop)
            parts.append(*s.prop + QLatin1Char('=') + s.value.value_or(QStringLiteral("?")));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

AnalyticsViewFilters analyticsViewFiltersFromState(const AnalyticsFilterState &state)
{
    AnalyticsViewFilters f;
    f.version = state.version;
    f.platform = state.platform;
    f.country = state.country;
    f.experiment = state.experiment;
    f.uprop = state.uprop;
    f.did = state.did;
    // A variant means something only with its experiment, and uval only with its uprop, so each is
    // dropped when its parent is unset.
    f.variant = state.experiment ? state.variant : std::nullopt;
    f.uval = state.uprop ? state.uval : std::nullopt;
    // When both are set, did wins and didnt is dropped.
    f.didnt = state.did ? std::nullopt : state.didnt;
    return f;
}
