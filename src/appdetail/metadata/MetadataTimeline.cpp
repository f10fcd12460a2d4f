/*
 * Lays out captured listing changes as day blocks under a filter bar, working from the full list
 * and the filters it is given. The constructor does the whole job in one pass: it filters, builds
 * the bar, then groups what is left into days, each made by dayBlock() from entryBlock() rows. The
 * widget does not change after that; clicks leave as signals, and new filters mean a new body.
 * Counts and filter choices come from the full list, while the day blocks come from the filtered
 * one.
 */
#include "appdetail/metadata/MetadataTimeline.h"

#include "appdetail/metadata/ChangePreview.h"
#include "appdetail/metadata/MarketsCards.h"
#include "appdetail/PanelKit.h"
#include "ui/AppIconView.h"
#include "ui/Countries.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {
// A vertical stack on the widget with the given margins and spacing.
QVBoxLayout *stackOn(QWidget *widget, const QMargins &margins, int spacing)
{
    auto *v = new QVBoxLayout(widget);
    v->setContentsMargins(margins);
    v->setSpacing(spacing);
    return v;
}
} // namespace

namespace appdetail {

// Competitors are the remainder: of 5 changes with 2 marked as self, 3 count as competitors. The
// two counts therefore add up to the full list.
ScopeCounts metadataScopeCounts(const QList<MetadataChangeItem> &all)
{
    ScopeCounts out;
    for (const MetadataChangeItem &item : all)
        out.self += item.isSelf ? 1 : 0;
    out.competitors = all.size() - out.self;
    return out;
}

QList<Storefront> metadataMarketOptions(const AppDetail &detail)
{
    // "all" is a reserved code, not a storefront: it is the value that effectiveListing() also
    // reads as no particular market. It has to stay in step with the filter's own value.
    QList<Storefront> out{Storefront{QStringLiteral("all"), QStringLiteral("All markets")}};
    for (const MarketListing &m : detail.marketListings)
        out.append(Storefront{m.country, countryDisplayName(m.country, detail.storefronts)});
    return out;
}

MetadataDayLabel metadataDayLabel(const MetadataTimelineFilter::Day &day)
{
    MetadataDayLabel out;
    if (day.date) {
        // A calendar day, read and written without any time zone, so it is never shifted.
        const QDate date = QDate::fromString(*day.date, QStringLiteral("yyyy-MM-dd"));
        // "2026-03-02" becomes "Mar 2", "2026" and "Monday". The fixed US English locale keeps the
        // names the same whatever the system language is.
        if (date.isValid()) {
            const QLocale us(QLocale::English, QLocale::UnitedStates);
            out.date = date;
            out.dayMonth = us.toString(date, QStringLiteral("MMM d"));
            out.year = QString::number(date.year());
            out.weekday = us.toString(date, QStringLiteral("dddd"));
            return out;
        }
        // The date stays unset for text that does not parse, and that is what sends dayBlock() to
        // its single-text layout.
        out.text = *day.date;
        return out;
    }
    // The emptiness test must come first, since first() may not be called on an empty list.
    out.text = !day.entries.isEmpty() && day.entries.first().at ? *day.entries.first().at : QStringLiteral("Earlier");
    return out;
}

// Equal counts mean the filters removed nothing, so there is nothing to tell. The body leaves
// before this call when no change passes, so its line never starts from zero.
std::optional<QString> metadataCountLine(qsizetype filtered, qsizetype full)
{
    if (filtered == full)
        return std::nullopt;
    return QStringLiteral("Showing %1 of %2 captured changes.").arg(filtered).arg(full);
}

} // namespace appdetail

using namespace appdetail;
using panelkit::label;
using Scope = MetadataTimelineFilter::Scope;

// There are three endings: nothing captured, nothing matching, or the day blocks. The first leaves
// the pill lists empty and the picker null, and the first two leave the day block count at 0, so
// users of the accessors must expect that.
MetadataChangesBody::MetadataChangesBody(const AppDetail &detail, const MetadataFilters &filters, QWidget *parent) : QWidget(parent)
{
    const QList<MetadataChangeItem> &all = detail.metadataChanges;
    const QList<MetadataChangeItem> filtered = MetadataTimelineFilter::apply(all, filters.scope, filters.market, filters.fields);
    setObjectName(QStringLiteral("metadataChanges"));
    auto *stack = stackOn(this, {}, 12);
    stack->addWidget(new SectionHeader(QStringLiteral("Metadata changes"), QStringLiteral("Listing changes for your app and tracked competitors")));
    // Tests the unfiltered list: this text is about an app without captured changes, not about
    // filters that hide them.
    if (all.isEmpty()) {
        auto *empty = label(QStringLiteral("No changes detected yet. We capture a baseline on each sync and flag what changes here."), 13, 400,
                            Theme::Role::textSecondary, true);
        empty->setObjectName(QStringLiteral("emptyText"));
        stack->addWidget(empty);
        return;
    }
    // Added before the no-match check, so the filters that emptied the list can still be seen and
    // switched off.
    stack->addWidget(filterBar(all, detail, filters));
    if (filtered.isEmpty()) {
        auto *block = new QWidget;
        block->setObjectName(QStringLiteral("noMatch"));
        auto *v = stackOn(block, {0, 6, 0, 6}, 10);
        v->addWidget(label(QStringLiteral("Nothing matches these filters."), 13, 400, Theme::Role::textSecondary));
        auto *clear = new AppButton(QStringLiteral("Clear filters"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
        clear->setObjectName(QStringLiteral("clearFilters"));
        // Signal to signal: the body leaves the filters alone and lets its owner clear them and
        // build a new body.
        connect(clear, &QAbstractButton::clicked, this, &MetadataChangesBody::clearRequested);
        v->addWidget(clear, 0, Qt::AlignLeft);
        stack->addWidget(block);
        return;
    }
    auto *daysColumn = new QVBoxLayout;
    daysColumn->setSpacing(0);
    for (const MetadataTimelineFilter::Day &day : MetadataTimelineFilter::days(filtered)) {
        daysColumn->addWidget(dayBlock(day));
        daysColumn->addWidget(panelkit::hairline());
        ++m_dayBlocks;
    }
    stack->addLayout(daysColumn);
    if (const auto line = metadataCountLine(filtered.size(), all.size())) {
        auto *count = label(*line, 11, 400, Theme::Role::textTertiary);
        count->setObjectName(QStringLiteral("countLine"));
        stack->addWidget(count);
    }
}

// Takes its counts and field names from the full list. If they came from the filtered one,
// choosing a field could remove the pills needed to choose another.
QWidget *MetadataChangesBody::filterBar(const QList<MetadataChangeItem> &all, const AppDetail &detail, const MetadataFilters &filters)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("filterBar"));
    auto *v = stackOn(bar, {}, 8);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    const ScopeCounts counts = metadataScopeCounts(all);
    // The outer lambda captures by reference because it runs only inside this method. The click
    // handler outlives it and so copies the scope. Pills are appended in call order, which fixes
    // the order of scopePills().
    const auto addScope = [&](const QString &title, std::optional<qint64> count, Scope scope, bool enabled) {
        auto *pill = new FilterPill(title, count, filters.scope == scope);
        pill->setEnabled(enabled);
        connect(pill, &QAbstractButton::clicked, this, [this, scope] { emit scopeChosen(scope); });
        first->addWidget(pill);
        m_scopePills.append(pill);
    };
    addScope(QStringLiteral("Everything"), std::nullopt, Scope::all, true);
    addScope(QStringLiteral("My app"), counts.self, Scope::selfOnly, true);
    // With no competitor changes this pill is disabled, while "My app" stays clickable at 0 and
    // then leads to the no-match block.
    addScope(QStringLiteral("Competitors"), counts.competitors, Scope::competitors, counts.competitors > 0);
    first->addSpacing(8);
    first->addStretch();
    // With fewer than two market listings there is nothing to choose between, so m_picker stays
    // null.
    if (detail.marketListings.size() >= 2) {
        m_picker = new CountryPicker(metadataMarketOptions(detail), filters.market);
        m_picker->setObjectName(QStringLiteral("marketPicker"));
        m_picker->setMaximumWidth(190);
        connect(m_picker, &CountryPicker::selectionChanged, this, &MetadataChangesBody::marketChosen);
        first->addWidget(m_picker);
    }
    v->addLayout(first);

    const QList<QString> fields = MetadataTimelineFilter::fields(all);
    // A single field gives nothing to pick from, so the row is left out and fieldPills() is empty.
    if (fields.size() >= 2) {
        auto *second = new QHBoxLayout;
        second->setSpacing(8);
        for (const QString &field : fields) {
            // Several field pills can be on together, as each one checks its own membership in the
            // filter. The label is for display only; the click reports the raw field name.
            auto *pill = new FilterPill(changeFieldLabel(field), std::nullopt,
                                        filters.fields.contains(field));
            connect(pill, &QAbstractButton::clicked, this, [this, field] { emit fieldToggled(field); });
            second->addWidget(pill);
            m_fieldPills.append(pill);
        }
        second->addStretch();
        v->addLayout(second);
    }
    return bar;
}

QWidget *MetadataChangesBody::dayBlock(const MetadataTimelineFilter::Day &day)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("dayBlock"));
    auto *h = new QHBoxLayout(block);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(16);

    auto *dateColumn = new QWidget;
    // A fixed width makes the entries of all day blocks start at the same x position, whatever the
    // length of the date text.
    dateColumn->setFixedWidth(96);
    auto *dv = stackOn(dateColumn, {0, 6, 0, 0}, 2);
    const MetadataDayLabel l = metadataDayLabel(day);
    if (l.date) {
        auto *top = new QHBoxLayout;
        // No spacing, because the year label brings its own separator: "Mar 2" and ", 2026" read
        // as one text in two styles.
        top->setSpacing(0);
        top->addStretch();
        auto *dm = label(l.dayMonth, 13, 500, Theme::Role::textPrimary, false, true);
        dm->setObjectName(QStringLiteral("dayMonth"));
        top->addWidget(dm);
        auto *year = label(QString(QStringLiteral(", ") + l.year), 13, 400, Theme::Role::textSecondary, false, true);
        year->setObjectName(QStringLiteral("year"));
        top->addWidget(year);
        dv->addLayout(top);
        auto *weekday = label(l.weekday, 11, 400, Theme::Role::textSecondary);
        weekday->setObjectName(QStringLiteral("weekday"));
        dv->addWidget(weekday, 0, Qt::AlignRight);
    } else {
        auto *text = label(l.text, 13, 500, Theme::Role::textPrimary);
        text->setObjectName(QStringLiteral("dayText"));
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dv->addWidget(text);
    }
    dv->addStretch();
    h->addWidget(dateColumn, 0, Qt::AlignTop);

    auto *entries = new QVBoxLayout;
    entries->setSpacing(0);
    for (const MetadataChangeItem &item : day.entries) {
        entries->addWidget(entryBlock(item));
        // The last entry is recognised by id, not by position, because the day block ends with its
        // own line. Ids must differ within a day for each gap to get a line.
        if (item.id != day.entries.last().id)
            entries->addWidget(panelkit::hairline());
    }
    h->addLayout(entries, 1);
    return block;
}

QWidget *MetadataChangesBody::entryBlock(const MetadataChangeItem &item)
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("entry"));
    // Stores the change's id on the plain widget, so a block can be matched to its change without
    // a class of its own.
    block->setProperty("itemId", item.id);
    auto *v = stackOn(block, {0, 6, 0, 6}, 8);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new AppIconView(item.appIcon, 28, 6));
    auto *name = label(item.appName.value_or(QStringLiteral("-")), 13, 500, Theme::Role::textPrimary);
    name->setObjectName(QStringLiteral("appName"));
    header->addWidget(name);
    if (item.isSelf)
        header->addWidget(new Tag(QStringLiteral("You"), Theme::Role::accentBlue));
    if (item.country) {
        auto *market = label(marketLabel(*item.country), 11, 500, Theme::Role::textSecondary);
        market->setObjectName(QStringLiteral("market"));
        header->addWidget(market);
    }
    header->addStretch();
    if (item.at) {
        auto *at = label(*item.at, 11, 400, Theme::Role::textTertiary);
        at->setObjectName(QStringLiteral("at"));
        header->addWidget(at);
    }
    v->addLayout(header);

    // The list may be absent or empty; the entry then consists of its header alone.
    if (item.changes && !item.changes->isEmpty()) {
        auto *changes = new QVBoxLayout;
        // The indent lines the previews up with the app name: 28 for the icon plus 10 of header
        // spacing.
        changes->setContentsMargins(38, 0, 0, 0);
        changes->setSpacing(10);
        for (const MetadataChange &c : *item.changes)
            changes->addWidget(new ChangePreview(c));
        v->addLayout(changes);
    }
    return block;
}

#include "moc_MetadataTimeline.cpp"
