/*
 * Shows the events of one app as a list with a sheet for the opened event over it, and registers
 * that page with the frame. Store changes drive it: storeChanged() starts a load when the request
 * key is new, then followPage() hands the page's event to the model as its selection. The model's
 * own change signal leads to modelChanged(), which opens, swaps or finishes the sheet. Opening an
 * event goes the other way round, through the store's page. Nothing loads until the tab is first
 * shown.
 */
#include "analytics/events/AnalyticsEventsTab.h"

#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/events/AnalyticsBreakdownSheet.h"
#include "analytics/events/AnalyticsEventTable.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "ui/controls/Retire.h"

#include <QVBoxLayout>

// ---- the list ----

AnalyticsEventsList::AnalyticsEventsList(AnalyticsAppStore &store, AnalyticsEventsModel &model, QWidget *parent)
    : QWidget(parent), m_store(&store), m_model(&model)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    connect(&model.list(), &AnalyticsReportBase::changed, this, &AnalyticsEventsList::render);
    connect(&model.adoption(), &AnalyticsReportBase::changed, this, &AnalyticsEventsList::render);
    connect(&model, &AnalyticsEventsModel::changed, this, &AnalyticsEventsList::render);
    render();
}

std::optional<QHash<QString, std::optional<AnalyticsEventAdoption>>>
AnalyticsEventsList::adoptionFor(const AnalyticsReport<AnalyticsEventAdoptionReport> &report)
{
    // The value is tested before the failure and the loading state, so a report that still holds
    // one keeps giving its map during a reload.
    if (report.value())
        return report.value()->adoptionByName();
    if (!report.failure() || report.isLoading())
        return std::nullopt;
    return QHash<QString, std::optional<AnalyticsEventAdoption>>{};
}

void AnalyticsEventsList::render()
{
    // Without a list value nothing is touched: widgets from an earlier render stay as they are.
    if (!m_model || !m_store || !m_model->list().value())
        return;
    const AnalyticsEventsReport &report = *m_model->list().value();
    // Render runs on every change of the list, the adoption or the model, so the line is rebuilt
    // only when its keys differ. Index 0 keeps it above the table or the note, whichever was added
    // first.
    if (!m_ignored || report.ignoredFilters != m_ignoredKeys) {
        kit::retire(std::exchange(m_ignored, nullptr));
        m_ignoredKeys = report.ignoredFilters;
        m_ignored = new AnalyticsIgnoredFilters(m_ignoredKeys, {}, QStringLiteral("Counts"), this);
        m_column->insertWidget(0, m_ignored);
    }
    if (report.events.isEmpty()) {
        // Note and table are each built on first need and then hidden or shown, so the table
        // survives a report without events.
        if (!m_empty) {
            m_empty = new AnalyticsEmptyNote(QStringLiteral("The app has not sent any event yet outside debug builds."), std::nullopt, false, this);
            m_column->addWidget(m_empty);
        }
        m_empty->show();
        if (m_table)
            m_table->hide();
        return;
    }
    if (m_empty)
        m_empty->hide();
    if (!m_table) {
        m_table = new AnalyticsEventTable(this);
        connect(m_table, &AnalyticsEventTable::opened, this, &AnalyticsEventsList::opened);
        m_column->addWidget(m_table, 1);
    }
    m_table->show();
    // The report's own dates come first, as they belong to the counts being shown; the store's
    // range stands in only when the report carries no filters.
    const AnalyticsDateRange period = report.filters ? AnalyticsDateRange{report.filters->from, report.filters->to} : m_store->dateRange();
    m_table->setInputs(report, period, adoptionFor(m_model->adoption()), m_model->rules(), m_model->selected());
}

// ---- the tab ----

AnalyticsEventsTab::AnalyticsEventsTab(AnalyticsAppStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_model(new AnalyticsEventsModel(store, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The frame's page scrolls: the list is as tall as its rows (a scroll area of its own inside the
    // page would stop at a fixed height, cutting the last rows off above the window's bottom).
    QPointer<AnalyticsEventsTab> self(this);
    m_content = new AnalyticsReportContent(
        &m_model->list(), [] { return new AnalyticsEventsSkeleton; },
        [self]() -> QWidget * {
            if (!self)
                return nullptr;
            auto *list = new AnalyticsEventsList(self->m_store, *self->m_model);
            connect(list, &AnalyticsEventsList::opened, self, &AnalyticsEventsTab::openEvent);
            return list;
        },
        this);
    m_content->setAutoFillBackground(false);
    column->addWidget(m_content, 1);
    // The whole page reloads, rules and drawer included; not tied to the view.
    connect(m_content, &AnalyticsReportContent::retry, this, [this] { m_model->load(); });

    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsEventsTab::storeChanged);
    connect(m_model, &AnalyticsEventsModel::changed, this, &AnalyticsEventsTab::modelChanged);
}

AnalyticsEventsTab::~AnalyticsEventsTab()
{
    // The flag is shared with the load it was passed to, so the running load is told to stop
    // before the tab goes.
    if (m_cancel)
        m_cancel->cancelled = true;
    // The sheet refers to the model, a child of this tab that the base destructor deletes, so the
    // sheet has to go first.
    if (m_sheet)
        delete m_sheet.data();
}

AnalyticsBreakdownSheet *AnalyticsEventsTab::sheet() const
{
    return m_sheet.data();
}

AnalyticsEventsList *AnalyticsEventsTab::list() const
{
    // Null while the content holds something other than the list, such as the skeleton.
    return qobject_cast<AnalyticsEventsList *>(m_content->content());
}

void AnalyticsEventsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before the call below, because storeChanged() returns at once while it is false.
    m_shown = true;
    storeChanged();
}

void AnalyticsEventsTab::storeChanged()
{
    if (!m_shown)
        return;
    // No key is recorded at first, so the first call always loads. After that, opening or closing
    // an event leaves the key equal and only followPage() has work to do.
    if (m_loadedKey != m_store.requestKey())
        startLoad();
    followPage();
}

void AnalyticsEventsTab::startLoad()
{
    // Recorded before the load starts, so a store change reported from inside it finds the key
    // equal and starts no second load. Each load gets a flag of its own; cancelling the old one
    // leaves the new one running.
    m_loadedKey = m_store.requestKey();
    if (m_cancel)
        m_cancel->cancelled = true;
    m_cancel = std::make_shared<AnalyticsEventsCancel>();
    ++m_loads;
    m_model->load(m_cancel);
}

void AnalyticsEventsTab::followPage()
{
    const AnalyticsPage &page = m_store.page();
    const std::optional<QString> event = page.isEventsPage() ? page.eventName() : std::nullopt;
    // With an event open, a store change that leaves the page on that event stops here and does
    // not disturb the model's selection.
    if (m_followedEvent == event)
        return;
    m_followedEvent = event;
    std::optional<QString> prop;
    // The linked prop counts only for its own event: a trend linked for "signup" gives no prop
    // when the page opens "purchase".
    if (event && m_store.linkedTrend && m_store.linkedTrend->event == *event)
        prop = m_store.linkedTrend->prop;
    m_model->syncSelection(event, prop);
}

void AnalyticsEventsTab::openEvent(const QString &event)
{
    // Only the page changes here; the selection follows from it in followPage(), and the sheet
    // from the selection.
    m_store.replaceEventsPage(AnalyticsPage::events(event));
}

void AnalyticsEventsTab::modelChanged()
{
    const std::optional<QString> &selected = m_model->selected();
    // With a sheet on "signup" and "purchase" selected, this block finishes the old sheet and the
    // next opens a new one; with the same event neither runs. The pointer is cleared before
    // finish(), so a nested call finds no sheet to finish twice.
    if (m_sheet && (!selected || m_sheet->event() != *selected)) {
        AnalyticsBreakdownSheet *old = m_sheet;
        m_sheet = nullptr;
        old->finish();
    }
    if (selected && !m_sheet) {
        auto *sheet = new AnalyticsBreakdownSheet(*m_model, *selected, this);
        m_sheet = sheet;
        connect(sheet, &AnalyticsBreakdownSheet::closeRequested, this, &AnalyticsEventsTab::closeSheet);
        connect(sheet, &AnalyticsBreakdownSheet::whatHappensNext, this, &AnalyticsEventsTab::whatHappensNext);
        sheet->open();
    }
}

// Runs when the sheet itself asks to close, so it is let go without finish(); the model's change
// then finds no sheet to act on.
void AnalyticsEventsTab::closeSheet()
{
    // Model first, then the page: the page's change then finds the model closed.
    m_sheet = nullptr;
    m_model->closeDrawer();
    m_followedEvent = std::optional<QString>();
    m_store.replaceEventsPage(AnalyticsPage::events(std::nullopt));
}

void AnalyticsEventsTab::whatHappensNext()
{
    // A copy, since selected() gives a reference into the model and closeDrawer() runs before the
    // name is used for the paths page.
    const std::optional<QString> event = m_model->selected();
    if (!event)
        return;
    if (m_sheet) {
        AnalyticsBreakdownSheet *old = m_sheet;
        m_sheet = nullptr;
        old->finish();
    }
    m_model->closeDrawer();
    m_followedEvent = std::optional<QString>();
    m_store.open(AnalyticsPage::paths(*event));
}

void registerAnalyticsEventsPages()
{
    registerAnalyticsPage(AnalyticsPage::Kind::events, [](AnalyticsAppStore &store, QWidget *parent) { return new AnalyticsEventsTab(store, parent); });
}

#include "moc_AnalyticsEventsTab.cpp"
