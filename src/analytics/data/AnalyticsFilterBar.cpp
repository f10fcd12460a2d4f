/*
 * Builds the filter row once and then keeps it in step with the store. The constructor creates
 * every widget; refresh() rewrites titles, active marks and visibility each time the store emits
 * changed, and menuRows() works out a pill's rows from the store when asked. Picking a row runs a
 * closure that goes through choose(), which edits a copy of the store's filters and hands it back.
 * The pill names double as identifiers, so the constructor and menuRows() must use the same
 * strings. Experiment and variant, property and value, and did and didnt are pairs that the menu
 * actions write together.
 */
#include "analytics/data/AnalyticsFilterBar.h"

#include "analytics/data/AnalyticsFormat.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
QString countText(double count)
{
    return wholeNumber(double(analyticsRoundedCount(count)));
}
QString lastDays(qint64 n)
{
    return QStringLiteral("Last ") + QString::number(n) + QStringLiteral(" days");
}
// Qt measures a dash pattern in pen widths, so with the width of 1 set here a dash of 3 and a gap
// of 2 are 3 units drawn and 2 skipped. A wider pen would stretch the pattern as well.
void strokeDashed(QPainter &p, const QRectF &r, const QColor &color, qreal dash, qreal gap, qreal radius)
{
    QPen pen(color, 1);
    pen.setDashPattern({dash, gap});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
}
} // namespace

// ---- retry row, period chip, ignored filters ----

AnalyticsFilterOptionsRetry::AnalyticsFilterOptionsRetry(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 4, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.circle"), 12, Theme::Role::textSecondary));
    row->addWidget(new ThemedLabel(QStringLiteral("Filters could not load"), appFont(12), Theme::Role::textSecondary));
    m_button = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    row->addWidget(m_button);
    // As high as the pills, or the small button when that is taller.
    setMinimumHeight(30);
    setAccessibleName(QStringLiteral("Filters could not load"));
    connect(m_button, &QAbstractButton::clicked, this, &AnalyticsFilterOptionsRetry::retry);
    // paintEvent() reads the hairline colour while painting, so a repaint is all a theme change
    // needs. The qOverload picks the update() that takes no arguments.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AnalyticsFilterOptionsRetry::setLoading(bool loading)
{
    m_button->setLoading(loading);
}

void AnalyticsFilterOptionsRetry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-wide line is centred on its path, so the half-unit inset keeps it whole inside the
    // widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    strokeDashed(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::hairline(), 3, 2, 7);
}

AnalyticsPeriodChip::AnalyticsPeriodChip(const QString &text, bool clamped, const QString &clampedHelp, QWidget *parent)
    : QWidget(parent), m_clamped(clamped)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("calendar"), 11, Theme::Role::textSecondary));
    row->addWidget(new ThemedLabel(text, tabularDigits(appFont(12)), Theme::Role::textSecondary));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The help text is dropped unless the period is clamped, so a caller can pass it in both
    // cases.
    setToolTip(clamped ? clampedHelp : QString());
    setAccessibleName(text);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AnalyticsPeriodChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_clamped) {
        QColor c = Theme::textPrimary();
        c.setAlphaF(0.4);
        strokeDashed(p, r, c, 4, 3, 7);
    } else {
        p.setPen(QPen(Theme::hairline(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 7, 7);
    }
}

// Maps each key to its label, adds the extra names, and joins what is left after removing repeats.
// Keys uprop, uval and version give "Not filtered by segment, version"; with the subject "Funnel"
// the line starts "Funnel not filtered by". A key without a label is shown as it stands.
QString AnalyticsIgnoredFilters::text(const QStringList &keys, const QStringList &extra, const std::optional<QString> &subject)
{
    // Several keys share one label because they belong to one choice on screen: experiment and
    // variant, or the four segment keys.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("version"), QStringLiteral("version")},   {QStringLiteral("platform"), QStringLiteral("platform")},
        {QStringLiteral("country"), QStringLiteral("country")},   {QStringLiteral("experiment"), QStringLiteral("experiment")},
        {QStringLiteral("variant"), QStringLiteral("experiment")}, {QStringLiteral("uprop"), QStringLiteral("segment")},
        {QStringLiteral("uval"), QStringLiteral("segment")},       {QStringLiteral("did"), QStringLiteral("segment")},
        {QStringLiteral("didnt"), QStringLiteral("segment")}};
    QStringList names;
    for (const QString &k : keys)
        names.append(labels.value(k, k));
    names += extra;
    // Runs after the extra names are added, so an extra that equals a label is merged too. The
    // first occurrence keeps its place in the line.
    names.removeDuplicates();
    if (names.isEmpty())
        return {};
    return (subject ? QString(*subject + QStringLiteral(" not")) : QStringLiteral("Not")) + QStringLiteral(" filtered by ") + names.join(QStringLiteral(", "));
}

AnalyticsIgnoredFilters::AnalyticsIgnoredFilters(const QStringList &keys, const QStringList &extra, const std::optional<QString> &subject, QWidget *parent)
    : QWidget(parent)
{
    const QString line = text(keys, extra, subject);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // With nothing to say the widget hides itself and its layout stays empty. An explicit hide()
    // also holds when the parent is shown later.
    if (line.isEmpty()) {
        hide();
        return;
    }
    row->addWidget(new SymbolView(QStringLiteral("line.3.horizontal.decrease.circle"), 12, Theme::Role::textSecondary));
    auto *label = new ThemedLabel(line, appFont(12), Theme::Role::textSecondary);
    label->setProperty("qmElides", true);  // one line, cut at the end
    label->setMinimumWidth(40);
    // Ignored stops the text's natural width from widening the page; the stretch of 1 below gives
    // the label the remaining room, never less than its 40 minimum.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
}

// ---- the bar ----

AnalyticsFilterBar::AnalyticsFilterBar(AnalyticsAppStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setAccessibleName(QStringLiteral("Filters"));
    m_flow = new FlowLayout(8, 8, this);
    m_flow->setContentsMargins(0, 0, 0, 0);
    // Each pill gets a callback instead of a fixed list, so its rows reflect the store at the time
    // they are requested. Capturing this is sound because the pill is a child of the bar and is
    // destroyed with it.
    auto makePill = [this](const char *name) {
        auto *pill = new AnalyticsMenuPill(QString::fromUtf8(name), this);
        pill->rows = [this, name = QString::fromUtf8(name)] { return menuRows(name); };
        return pill;
    };
    m_period = makePill("Period");
    m_flow->addWidget(m_period);
    m_version = makePill("Version");
    m_platform = makePill("Platform");
    m_country = makePill("Country");
    m_experiment = makePill("Experiment");
    m_userProp = makePill("User property");
    m_mode = makePill("Did or did not");
    m_event = makePill("Event the users did or did not do");
    for (AnalyticsMenuPill *p : {m_version, m_platform, m_country, m_experiment, m_userProp, m_mode, m_event})
        m_flow->addWidget(p);
    for (int w : {112, 96, 120, 112}) {
        auto *bar = new SkeletonBar(w, 30, this);
        m_placeholders.append(bar);
        m_flow->addWidget(bar);
    }
    m_retry = new AnalyticsFilterOptionsRetry(this);
    m_flow->addWidget(m_retry);
    // The completion callback is empty because nothing here uses the result: the bar redraws
    // through the store's changed signal.
    connect(m_retry, &AnalyticsFilterOptionsRetry::retry, this, [this] {
        if (m_store)
            QCoro::connect(m_store->loadOptions(), this, [] {});
    });
    m_clear = new AppButton(QStringLiteral("Clear filters"), QStringLiteral("xmark"), AppButtonVariant::ghost, AppButtonSize::small, this);
    m_flow->addWidget(m_clear);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // Replaces the whole state and puts the period back, so clearing filters on "Last 90 days"
        // still leaves "Last 90 days". Starting from a fresh state also drops variant and uval,
        // which mean nothing without their partners.
        choose([](AnalyticsFilterState &f) {
            const AnalyticsPeriodChoice period = f.period;
            f = AnalyticsFilterState{};
            f.period = period;
        });
    });
    if (m_store)
        connect(m_store, &AnalyticsAppStore::changed, this, &AnalyticsFilterBar::refresh);
    // The signal only reports later changes, so the first state has to be drawn here.
    refresh();
}

AnalyticsMenuPill *AnalyticsFilterBar::pill(const QString &name) const
{
    for (AnalyticsMenuPill *p : {m_period, m_version, m_platform, m_country, m_experiment, m_userProp, m_mode, m_event})
        if (p->accessibleName() == name)
            return p;
    return nullptr;
}

// isHidden() asks whether the pill itself was hidden, so the answer is right even before the bar
// is on screen. isVisible() would be false for every pill until then.
QList<AnalyticsMenuPill *> AnalyticsFilterBar::visiblePills() const
{
    QList<AnalyticsMenuPill *> out;
    for (AnalyticsMenuPill *p : {m_period, m_version, m_platform, m_country, m_experiment, m_userProp, m_mode, m_event})
        if (!p->isHidden())
            out.append(p);
    return out;
}

bool AnalyticsFilterBar::showsPlaceholders() const
{
    // refresh() switches all placeholders together, so the first one speaks for the rest. The
    // constructor fills the list, so first() has an element.
    return !m_placeholders.first()->isHidden();
}

// Starts from the filters in force at the moment of the click, not those from when the menu was
// built. A change therefore touches only the fields it names and cannot bring back old values of
// the others.
void AnalyticsFilterBar::choose(std::function<void(AnalyticsFilterState &)> change)
{
    if (!m_store)
        return;
    AnalyticsFilterState f = m_store->filters();
    change(f);
    m_store->setFilters(f);
}

// Gives "Last 7 days" when the period matches a preset, otherwise the label of the actual date
// range. It dereferences m_store without a check, so the caller must have made sure the store
// exists, as refresh() does.
QString AnalyticsFilterBar::periodTitle() const
{
    const AnalyticsAppStore &s = *m_store;
    if (const auto preset = s.filters().period.presetDays(s.pageDefaultDays(), s.today()))
        return lastDays(*preset);
    const AnalyticsDateRange range = s.dateRange();
    return analyticsRangeLabel(range.from, range.to);
}

void AnalyticsFilterBar::refresh()
{
    if (!m_store)
        return;
    const AnalyticsAppStore &s = *m_store;
    const AnalyticsFilterState &f = s.filters();
    const QSet<AnalyticsFilterKey> &hidden = s.hiddenFilters();
    m_period->setTitle(periodTitle());
    const auto &options = s.options();
    const bool loaded = options.has_value();
    // There are three states: options present, failed, or still awaited. Options already held win
    // over a failed flag, so a reload that fails leaves the pills in place instead of swapping
    // them for the retry row.
    const bool failed = !loaded && s.optionsFailed();
    for (SkeletonBar *bar : m_placeholders)
        bar->setVisible(!loaded && !failed);
    m_retry->setVisible(failed);
    m_retry->setLoading(s.isLoadingOptions());

    // Title of a single-value filter: the "all" text when nothing is chosen, otherwise the label
    // and count, such as "2.1 · 40". The match is on the raw value and only the display goes
    // through label. If the chosen value is not in the list, the label stands alone.
    auto filterTitle = [](const QList<AnalyticsFilterOption> &list, const std::optional<QString> &chosen, const QString &all,
                          const std::function<QString(const QString &)> &label) -> QString {
        if (!chosen)
            return all;
        for (const AnalyticsFilterOption &o : AnalyticsFilterOption::ensuringSelected(list, chosen))
            if (o.value == *chosen)
                return label(o.value) + QStringLiteral(" · ") + countText(o.count);
        return label(*chosen);
    };
    const auto same = [](const QString &v) { return v; };
    if (loaded) {
        const AnalyticsFilterOptions &fo = options->filters;
        const AnalyticsSegmentOptions &so = options->segment;
        m_version->setVisible(!hidden.contains(AnalyticsFilterKey::version));
        m_version->setTitle(filterTitle(fo.versions, f.version, QStringLiteral("All versions"), same));
        m_version->setActive(f.version.has_value());
        // A choice between fewer than two platforms is pointless, so the pill is left out. A
        // platform filter already set overrides that, because the user must be able to see it and
        // change it.
        m_platform->setVisible(!hidden.contains(AnalyticsFilterKey::platform) && (fo.platforms.size() >= 2 || f.platform));
        m_platform->setTitle(filterTitle(fo.platforms, f.platform, QStringLiteral("All platforms"),
                                         [](const QString &v) { return analyticsPlatformLabel(v); }));
        m_platform->setActive(f.platform.has_value());
        m_country->setVisible(!hidden.contains(AnalyticsFilterKey::country));
        m_country->setTitle(filterTitle(fo.countries, f.country, QStringLiteral("All countries"), &analyticsCountryName));
        m_country->setActive(f.country.has_value());

        // Shown when there is something to pick or something already picked, unless the page hides
        // this filter.
        m_experiment->setVisible(!hidden.contains(AnalyticsFilterKey::experiment) && (!fo.experiments.isEmpty() || f.experiment));
        QString expTitle = QStringLiteral("All experiments");
        if (f.experiment) {
            if (!f.variant) {
                expTitle = *f.experiment + QStringLiteral(": any arm");
            } else {
                expTitle = *f.experiment + QStringLiteral(": ") + *f.variant;
                // The count is added only when the options contain this exact experiment and arm:
                // "checkout: B · 40" if so, plain "checkout: B" if not.
                for (const AnalyticsExperimentOption &e : fo.experiments)
                    if (e.experiment == *f.experiment)
                        for (const AnalyticsFilterOption &v : e.variants)
                            if (v.value == *f.variant)
                                expTitle += QStringLiteral(" · ") + countText(v.count);
            }
        }
        m_experiment->setTitle(expTitle);
        m_experiment->setActive(f.experiment.has_value());

        // The page's hidden filters are not consulted for the user property or for the behaviour
        // pills below; only the options and the current choice decide.
        m_userProp->setVisible(!so.userProps.isEmpty() || f.uprop);
        QString propTitle = QStringLiteral("All users");
        if (f.uprop) {
            if (!f.uval) {
                propTitle = *f.uprop + QStringLiteral(": any");
            } else {
                propTitle = *f.uprop + QStringLiteral(" = ") + *f.uval;
                // As with the arms, the install count appears only for a value the options list.
                for (const auto &p : so.userProps)
                    if (p.key == *f.uprop)
                        for (const auto &v : p.values)
                            if (v.value == *f.uval)
                                propTitle += QStringLiteral(" · ") + countText(double(v.installs));
            }
        }
        m_userProp->setTitle(propTitle);
        m_userProp->setActive(f.uprop.has_value());

        // If both fields are set, did wins and didnt is ignored.
        // AnalyticsFilterState::queryItems() applies the same order, so the pill states what is
        // sent. The menus below repeat the rule and must change with it.
        const std::optional<QString> event = f.did ? f.did : f.didnt;
        const bool didNot = !f.did && f.didnt;
        // Did or did not only makes sense with an event, so this pill appears once one is chosen.
        // That is also why it can be marked active without a condition.
        m_mode->setVisible(event.has_value());
        m_mode->setTitle(didNot ? QStringLiteral("Did not") : QStringLiteral("Did"));
        m_mode->setActive(true);
        m_event->setVisible(!so.events.isEmpty() || (f.did && !f.did->isEmpty()) || (f.didnt && !f.didnt->isEmpty()));
        m_event->setTitle(event ? *event : QStringLiteral("Any behaviour"));
        m_event->setActive(event.has_value());
    } else {
        // Without options only the period pill remains. The hidden pills keep their old titles,
        // which are rewritten as soon as options are there again.
        for (AnalyticsMenuPill *p : {m_version, m_platform, m_country, m_experiment, m_userProp, m_mode, m_event})
            p->hide();
    }
    // Depends on the filters alone, so set filters can still be cleared while the options are
    // loading or have failed.
    m_clear->setVisible(f.hasFilterValues());
    m_flow->invalidate();
}

// Returns the rows for one pill, or an empty list for an unknown name, a missing store, or any
// pill but Period while options are absent. Ticks are fixed when the rows are built; actions act
// on the filters of the moment through choose().
QList<AnalyticsMenuRow> AnalyticsFilterBar::menuRows(const QString &name) const
{
    QList<AnalyticsMenuRow> rows;
    if (!m_store)
        return rows;
    const AnalyticsAppStore &s = *m_store;
    const AnalyticsFilterState f = s.filters();
    // The method is const, but the actions it hands out must call the non-const choose(). They
    // hold a QPointer because rows can outlive the bar, and a late click then does nothing.
    auto *self = const_cast<AnalyticsFilterBar *>(this);
    QPointer<AnalyticsFilterBar> guard(self);
    auto set = [guard](std::function<void(AnalyticsFilterState &)> change) {
        return [guard, change] {
            if (guard)
                guard->choose(change);
        };
    };
    if (name == QLatin1String("Period")) {
        const auto preset = f.period.presetDays(s.pageDefaultDays(), s.today());
        // Comparing the optional with n is false when it is empty, so no preset is ticked for a
        // range that matches none. Picking a row stores an explicit day count, even if it equals
        // the page default.
        for (qint64 n : AnalyticsPeriodChoice::presets())
            rows.append(AnalyticsMenuRow::choice(lastDays(n), preset == n, set([n](AnalyticsFilterState &x) { x.period = AnalyticsPeriodChoice::days(n); })));
        // A range outside the presets is shown as a ticked but disabled row: it tells the user
        // what is in force, has no action and cannot be picked.
        if (!preset) {
            rows.append(AnalyticsMenuRow::divider());
            const AnalyticsDateRange r = s.dateRange();
            AnalyticsMenuRow range = AnalyticsMenuRow::choice(analyticsRangeLabel(r.from, r.to), true, {});
            range.enabled = false;
            rows.append(range);
        }
        return rows;
    }
    // Placed after the Period branch on purpose: the period menu needs no options and must work
    // while they load.
    if (!s.options())
        return rows;
    // This refers to the store's own options, which may be replaced before a row is clicked. The
    // actions therefore copy the strings they need and never capture o.
    const AnalyticsOptionsResponse &o = *s.options();
    using Member = std::optional<QString> AnalyticsFilterState::*;
    // Shared menu for the filters that hold one value. The member pointer selects the field that
    // is read for the tick and written by the action: with version, picking "2.1" sets version and
    // leaves the rest alone. ensuringSelected() is given the current value so that the selection
    // has a row.
    auto plainMenu = [&](const QString &all, const QList<AnalyticsFilterOption> &list, Member member,
                         const std::function<QString(const QString &)> &label) {
        rows.append(AnalyticsMenuRow::choice(all, !(f.*member), set([member](AnalyticsFilterState &x) { x.*member = std::nullopt; })));
        rows.append(AnalyticsMenuRow::divider());
        for (const AnalyticsFilterOption &opt : AnalyticsFilterOption::ensuringSelected(list, f.*member)) {
            const QString value = opt.value;
            rows.append(AnalyticsMenuRow::choice(label(value), f.*member == value, set([member, value](AnalyticsFilterState &x) { x.*member = value; }),
                                                 opt.count));
        }
    };
    if (name == QLatin1String("Version"))
        plainMenu(QStringLiteral("All versions"), o.filters.versions, &AnalyticsFilterState::version, [](const QString &v) { return v; });
    else if (name == QLatin1String("Platform"))
        plainMenu(QStringLiteral("All platforms"), o.filters.platforms, &AnalyticsFilterState::platform,
                  [](const QString &v) { return analyticsPlatformLabel(v); });
    else if (name == QLatin1String("Country"))
        plainMenu(QStringLiteral("All countries"), o.filters.countries, &AnalyticsFilterState::country, &analyticsCountryName);
    else if (name == QLatin1String("Experiment")) {
        // The variant is reset with the experiment, since an arm belongs to one experiment. The
        // two rows below also write both fields, so an arm of the previous experiment cannot
        // linger.
        rows.append(AnalyticsMenuRow::choice(QStringLiteral("All experiments"), !f.experiment, set([](AnalyticsFilterState &x) {
                                                 x.experiment.reset();
                                                 x.variant.reset();
                                             })));
        for (const AnalyticsExperimentOption &e : AnalyticsExperimentOption::ensuringSelected(o.filters.experiments, f.experiment, f.variant)) {
            const QString exp = e.experiment;
            rows.append(AnalyticsMenuRow::heading(exp));
            rows.append(AnalyticsMenuRow::choice(exp + QStringLiteral(": any arm"), f.experiment == exp && !f.variant, set([exp](AnalyticsFilterState &x) {
                                                     x.experiment = exp;
                                                     x.variant.reset();
                                                 })));
            // The arms found in the store's options for this experiment. The loop below runs over
            // the list from ensuringSelected(), and an arm that appears only there gets a row
            // without a count.
            QSet<QString> listed;
            for (const AnalyticsExperimentOption &served : o.filters.experiments)
                if (served.experiment == exp)
                    for (const AnalyticsFilterOption &v : served.variants)
                        listed.insert(v.value);
            for (const AnalyticsFilterOption &v : e.variants) {
                const QString arm = v.value;
                rows.append(AnalyticsMenuRow::choice(exp + QStringLiteral(": ") + arm, f.experiment == exp && f.variant == arm,
                                                     set([exp, arm](AnalyticsFilterState &x) {
                                                         x.experiment = exp;
                                                         x.variant = arm;
                                                     }),
                                                     listed.contains(arm) ? std::optional<double>(v.count) : std::nullopt));
            }
        }
    } else if (name == QLatin1String("User property")) {
        // Works like the experiment menu, with the property in the place of the experiment and its
        // value in the place of the arm.
        rows.append(AnalyticsMenuRow::choice(QStringLiteral("All users"), !f.uprop, set([](AnalyticsFilterState &x) {
                                                 x.uprop.reset();
                                                 x.uval.reset();
                                             })));
        using P = AnalyticsSegmentOptions::UserProp;
        for (const P &p : P::ensuringSelected(o.segment.userProps, f.uprop, f.uval)) {
            const QString key = p.key;
            rows.append(AnalyticsMenuRow::heading(key));
            rows.append(AnalyticsMenuRow::choice(key + QStringLiteral(": any"), f.uprop == key && !f.uval, set([key](AnalyticsFilterState &x) {
                                                     x.uprop = key;
                                                     x.uval.reset();
                                                 })));
            // Keeps the installs as well as the names, so the count in a row comes from the
            // store's options. A value missing here gets no count.
            QHash<QString, qint64> listed;
            for (const P &served : o.segment.userProps)
                if (served.key == key)
                    for (const auto &v : served.values)
                        listed.insert(v.value, v.installs);
            for (const auto &v : p.values) {
                const QString value = v.value;
                rows.append(AnalyticsMenuRow::choice(key + QStringLiteral(" = ") + value, f.uprop == key && f.uval == value,
                                                     set([key, value](AnalyticsFilterState &x) {
                                                         x.uprop = key;
                                                         x.uval = value;
                                                     }),
                                                     listed.contains(value) ? std::optional<double>(double(listed.value(value))) : std::nullopt));
            }
        }
    } else if (name == QLatin1String("Did or did not")) {
        // Both rows carry the same event and only move it between the fields. With did at
        // "purchase", choosing "Did not" leaves didnt at "purchase" and did unset.
        const std::optional<QString> event = f.did ? f.did : f.didnt;
        const bool didNot = !f.did && f.didnt;
        rows.append(AnalyticsMenuRow::choice(QStringLiteral("Did"), !didNot, set([event](AnalyticsFilterState &x) {
                                                 x.did = event;
                                                 x.didnt.reset();
                                             })));
        rows.append(AnalyticsMenuRow::choice(QStringLiteral("Did not"), didNot, set([event](AnalyticsFilterState &x) {
                                                 x.didnt = event;
                                                 x.did.reset();
                                             })));
    } else if (name == QLatin1String("Event the users did or did not do")) {
        const std::optional<QString> event = f.did ? f.did : f.didnt;
        const bool didNot = !f.did && f.didnt;
        rows.append(AnalyticsMenuRow::choice(QStringLiteral("Any behaviour"), !event, set([](AnalyticsFilterState &x) {
                                                 x.did.reset();
                                                 x.didnt.reset();
                                             })));
        rows.append(AnalyticsMenuRow::divider());
        QStringList events = o.segment.events;
        // A chosen event that the options no longer list goes to the top, so it still has a ticked
        // row.
        if (event && !events.contains(*event))
            events.prepend(*event);
        // Here name is the event and hides the parameter with the pill's name, which is no longer
        // needed in this branch.
        for (const QString &name : events)
            rows.append(AnalyticsMenuRow::choice(name, event == name, set([name, didNot](AnalyticsFilterState &x) {
                                                     // Changing the event keeps the current mode: with
                                                     // didnt at "purchase", picking "signup" sets didnt
                                                     // to "signup". With no event chosen didNot is false,
                                                     // so a first pick becomes did.
                                                     if (didNot) {
                                                         x.didnt = name;
                                                         x.did.reset();
                                                     } else {
                                                         x.did = name;
                                                         x.didnt.reset();
                                                     }
                                                 })));
    }
    return rows;
}

#include "moc_AnalyticsFilterBar.cpp"
