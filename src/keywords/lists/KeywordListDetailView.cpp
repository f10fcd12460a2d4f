/*
 * Shows one keyword list with its add bar, filter, table and selection toolbar, and turns clicks
 * into calls on the view model. State flows one way: user actions change the view model or the
 * table model, their signals lead to render() or renderSelection(), and these copy the current
 * state into the widgets. Loading starts the first time the screen is shown, and polling follows
 * once that load has ended. Renaming, deleting the list and bulk removal go through an alert
 * first. Coroutines started here can outlive the widget, so they check a guarded pointer after
 * waiting.
 */
#include "keywords/lists/KeywordListDetailView.h"

#include "app/AppRouter.h"
#include "keywords/lists/ListAlerts.h"
#include "keywords/lists/ListKeywordTable.h"
#include "keywords/lists/ListScreenFrame.h"
#include "ui/controls/PageBackground.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kListDetailColumnWidth = 1000;

using listscreen::plainLabel;

void writePasteboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString joinTerms(const QList<KeywordListRow> &rows)
{
    // The terms are joined with commas, the form the add field asks for, so a copied list can be
    // pasted into another one. No rows give an empty text.
    QStringList terms;
    terms.reserve(rows.size());
    for (const KeywordListRow &row : rows)
        terms.append(row.keyword.term);
    return terms.join(QStringLiteral(", "));
}
} // namespace

// The table model is built on *m_model and keeps working with it, so the view model has to be
// initialised first.
KeywordListDetailView::KeywordListDetailView(std::unique_ptr<KeywordListDetailViewModel> model, AppRouter *router, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_table(std::make_unique<ListKeywordTableModel>(*m_model)), m_router(router)
{
    setObjectName(QStringLiteral("KeywordListDetailView"));
    setWindowTitle(QStringLiteral("List"));
    // A click on the page's blank parts takes the focus (Escape there clears the selection); Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    // The add field reports its text after a delay, so the model's term can lag behind what is on
    // screen. This hands the model the function that commits text still waiting.
    m_model->setFlushPendingEdits(&DebouncedTextField::flushPendingCommit);
    // Comes before the connections and the first render(), because these use the widgets and the
    // table view that build() creates.
    build();
    connect(m_model.get(), &KeywordListDetailViewModel::changed, this, &KeywordListDetailView::render);
    connect(m_model.get(), &KeywordListDetailViewModel::detailChanged, this, &KeywordListDetailView::render);
    // A filter can change the number of rows while the list itself stays the same, and the table's
    // height and the no-match line both depend on that number.
    connect(m_table.get(), &ListKeywordTableModel::rowsRebuilt, this, &KeywordListDetailView::render);
    connect(m_table.get(), &ListKeywordTableModel::selectionChanged, this, &KeywordListDetailView::renderSelection);
    connect(&Theme::shared(), &Theme::changed, this, &KeywordListDetailView::applyTheme);
    applyTheme();
    render();
}

KeywordListDetailView::~KeywordListDetailView()
{
    // Sheets and alerts opened from this screen go with it.
    delete m_alert.data();
    delete m_sheet.data();
    // The table view reads the table model while it is torn down.
    delete m_tableView;
    // Left to Qt, the view would be deleted in the QWidget destructor, which runs after the
    // members, the table model among them, are gone.
    m_tableView = nullptr;
}

// ---- layout -----------------------------------------------------------------------------------

void KeywordListDetailView::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const listscreen::Page page = listscreen::makePage(this, kListDetailColumnWidth);
    m_scroll = page.scroll;
    outer->addWidget(m_scroll);
    QWidget *column = page.column;
    QVBoxLayout *cl = page.layout;

    auto *back = new BackButton(QStringLiteral("Lists"), column);
    connect(back, &QAbstractButton::clicked, this, &KeywordListDetailView::goBack);
    cl->addWidget(back, 0, Qt::AlignLeft);
    m_offline = new OfflineBanner(column);
    cl->addWidget(m_offline);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = plainLabel(QStringLiteral("List"), appFont(15, 600), Theme::Role::textPrimary, column);
    titles->addWidget(m_title);
    m_subtitle = plainLabel(QString(), appFont(11, 400), Theme::Role::textSecondary, column);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_filter = new KeywordFilterButton(column);
    m_filter->setShowListingScope(false);
    // The filter goes straight to the table model and leaves the list's own keywords as they are,
    // so the subtitle's count and "Copy all" still cover the whole list.
    connect(m_filter, &KeywordFilterButton::filterChanged, m_table.get(), &ListKeywordTableModel::setFilter);
    header->addWidget(m_filter);
    m_copyAll = new AppButton(QStringLiteral("Copy all"), QStringLiteral("doc.on.doc"), AppButtonVariant::ghost, AppButtonSize::small, column);
    connect(m_copyAll, &QAbstractButton::clicked, this, &KeywordListDetailView::copyAll);
    header->addWidget(m_copyAll);
    m_rename = new AppButton(QStringLiteral("Rename"), QStringLiteral("pencil"), AppButtonVariant::secondary, AppButtonSize::small, column);
    connect(m_rename, &QAbstractButton::clicked, this, &KeywordListDetailView::beginRename);
    header->addWidget(m_rename);
    m_delete = new AppButton(std::nullopt, QStringLiteral("trash"), AppButtonVariant::ghost, AppButtonSize::icon, column);
    m_delete->setAccessibilityLabel(QStringLiteral("Delete list"));
    m_delete->setToolTip(QStringLiteral("Delete list"));
    connect(m_delete, &QAbstractButton::clicked, this, &KeywordListDetailView::beginDelete);
    header->addWidget(m_delete);
    cl->addLayout(header);

    // Add bar.
    auto *addCard = new Card(18, nullptr, column);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_field = new DebouncedTextField(QStringLiteral("Add keywords, comma separated"), std::nullopt, 250, addCard);
    m_field->setAccessibleName(QStringLiteral("Add keywords, comma separated"));
    connect(m_field, &DebouncedTextField::textChanged, m_model.get(), &KeywordListDetailViewModel::setNewTerm);
    connect(m_field, &DebouncedTextField::submitted, this, &KeywordListDetailView::add);
    // The way back from model to field. The comparison keeps text that has just come from the
    // field from being written into it again, while a term cleared by the model differs and
    // empties the field.
    connect(m_model.get(), &KeywordListDetailViewModel::newTermChanged, this, [this] {
        if (m_field->text() != m_model->newTerm())
            m_field->setText(m_model->newTerm());
    });
    bar->addWidget(m_field, 1);
    m_platform = new PlatformSwitch(m_model->addPlatform(), 36, addCard);
    // The model holds the chosen platform. The switch is set to match here, and render() compares
    // the two again later.
    connect(m_platform, &PlatformSwitch::selectionChanged, this, [this](StorePlatform p) {
        m_model->setAddPlatform(p);
        m_platform->setSelection(p);
    });
    bar->addWidget(m_platform);
    // Starts with no storefronts, as the list may not be loaded yet; render() fills them in once
    // the detail is there.
    m_country = new CountryPicker({}, addCountry(), addCard);
    // At its ideal width, as tall as the field, the switch and the button beside it.
    m_country->setFixedHeight(36);
    // Remembers the user's choice apart from the list's country. From then on addCountry() returns
    // it, so a later refresh of the list does not put the picker back.
    connect(m_country, &CountryPicker::selectionChanged, this, [this](const QString &code) {
        m_pickedCountry = code;
        render();
    });
    bar->addWidget(m_country);
    m_add = new AppButton(QStringLiteral("Add"), QStringLiteral("plus"), AppButtonVariant::primary, AppButtonSize::regular, addCard);
    connect(m_add, &QAbstractButton::clicked, this, &KeywordListDetailView::add);
    bar->addWidget(m_add);
    addCard->contentLayout()->addLayout(bar);
    cl->addWidget(addCard);

    m_error = listscreen::makeErrorLine(column);
    cl->addWidget(m_error);

    // Table area: the empty state, or the table (with its no-match line).
    m_empty = new QWidget(column);
    m_empty->setMinimumHeight(240);
    auto *el = new QVBoxLayout(m_empty);
    el->addStretch(1);
    el->addWidget(new SymbolView(QStringLiteral("list.bullet"), 28, Theme::Role::textSecondary, 1.0, m_empty), 0, Qt::AlignHCenter);
    auto *emptyTitle = plainLabel(QStringLiteral("No keywords"), appFont(15, 600), Theme::Role::textPrimary, m_empty);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    el->addWidget(emptyTitle);
    auto *emptyText = plainLabel(QStringLiteral("Add keywords above."), appFont(13, 400), Theme::Role::textSecondary, m_empty);
    emptyText->setAlignment(Qt::AlignHCenter);
    el->addWidget(emptyText);
    el->addStretch(1);
    cl->addWidget(m_empty);

    auto *card = new Card(0, nullptr, column);
    m_tableCard = card;
    card->contentLayout()->setSpacing(0);
    m_tableView = new ListKeywordTable(*m_table, card);
    // render() makes the table as tall as its rows, so it has nothing to scroll by itself.
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_tableView, &ListKeywordTable::rankingAppsRequested, this, &KeywordListDetailView::showRankingApps);
    // Removing a single row acts at once, unlike bulk removal, which asks first.
    connect(m_tableView, &ListKeywordTable::removeRequested, this, [this](const KeywordListRow &row) { m_model->remove(row); });
    card->contentLayout()->addWidget(m_tableView);
    auto *noMatch = plainLabel(QStringLiteral("No keywords match the filter."), appFont(13, 400), Theme::Role::textSecondary, card);
    noMatch->setAlignment(Qt::AlignHCenter);
    noMatch->setContentsMargins(0, 24, 0, 24);
    m_noMatch = noMatch;
    card->contentLayout()->addWidget(m_noMatch);
    cl->addWidget(card);
    cl->addStretch(1);

    // A child of the screen and not of the scrolling column, so the toolbar stays in place over
    // the page while the list scrolls under it.
    m_toolbar = new SelectionToolbar(true, this);
    m_toolbar->attachOverlay(this);
    connect(m_toolbar, &SelectionToolbar::copyRequested, this, &KeywordListDetailView::copySelected);
    connect(m_toolbar, &SelectionToolbar::removeRequested, this, &KeywordListDetailView::beginBulkRemove);
    connect(m_toolbar, &SelectionToolbar::clearRequested, m_table.get(), &ListKeywordTableModel::clearSelection);
}

QString KeywordListDetailView::addCountry() const
{
    // The user's pick wins, then the list's own country, then "us" while nothing is loaded. For a
    // list in "de" the picker shows "de" until the user picks "fr", and keywords are then added
    // for "fr".
    if (!m_pickedCountry.isEmpty())
        return m_pickedCountry;
    if (m_model->detail())
        return m_model->detail()->list.country;
    return QStringLiteral("us");
}

QString KeywordListDetailView::bulkRemoveTitle(qsizetype count)
{
    // A count of 1 gives "Remove 1 keyword from this list?", a count of 3 gives "Remove 3 keywords
    // from this list?".
    return QStringLiteral("Remove ") + QString::number(count) + QStringLiteral(" keyword") + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" from this list?");
}

// ---- rendering --------------------------------------------------------------------------------

void KeywordListDetailView::render()
{
    // Can run at any time and any number of times, since it works from current state alone. Before
    // the list is loaded there is no detail, and the title, count and storefronts fall back to
    // defaults.
    const auto &detail = m_model->detail();
    const qsizetype count = detail ? detail->keywords.size() : 0;
    m_offline->setVisible(m_model->isOffline());
    m_title->setText(detail ? detail->list.name : QStringLiteral("List"));
    QString subtitle;
    if (detail)
        subtitle = flagEmoji(detail->list.country) + QLatin1Char(' ') + detail->list.country.toUpper() + QStringLiteral("        ");
    subtitle += groupedInteger(count) + QStringLiteral(" keywords");
    m_subtitle->setText(subtitle);

    const bool hasRows = count > 0;
    m_filter->setVisible(hasRows);
    m_copyAll->setVisible(hasRows);
    if (hasRows) {
        QStringList countries;
        // One entry per row, so a country used by several keywords is passed several times.
        countries.reserve(count);
        for (const KeywordListRow &row : detail->keywords)
            countries.append(row.country);
        m_filter->setCountries(countries);
        m_filter->setStorefronts(detail->storefronts);
        m_filter->setDemandMode(m_table->demandMode());
    }

    const QList<Storefront> storefronts = detail ? detail->storefronts : QList<Storefront>();
    // This method runs on each change of the model, so the pickers are written just when a value
    // differs. That also ends the loop if a setter signals back into render().
    if (m_country->storefronts() != storefronts)
        m_country->setStorefronts(storefronts);
    // Comes after the storefronts, so that the country to select is already among the choices.
    if (m_country->selection() != addCountry())
        m_country->setSelection(addCountry());
    if (m_platform->selection() != m_model->addPlatform())
        m_platform->setSelection(m_model->addPlatform());
    m_add->setLoading(m_model->isAdding());
    // Follows the model's term, which is why typed text enables the button after the field's delay
    // and not on the keystroke itself.
    m_add->setEnabled(kit::submittable(m_model->newTerm()));

    listscreen::showError(m_error, m_model->errorMessage());

    m_empty->setVisible(!hasRows);
    m_tableCard->setVisible(hasRows);
    // Separates two kinds of empty table: with 5 keywords and a filter that hides them all this
    // line shows, while with 0 keywords the card is hidden and the empty state takes its place.
    const bool noMatch = hasRows && m_table->filterActive() && m_table->rowCount() == 0;
    m_noMatch->setVisible(noMatch);
    // The page scrolls, not the table: the table is as tall as its rows.
    m_tableView->setFixedHeight(m_tableView->fullHeight());
    // New rows can change what is selected, so the toolbar is brought up to date as well.
    renderSelection();
}

void KeywordListDetailView::renderSelection()
{
    // The toolbar appears with the first selected row and goes away when the count falls back to
    // 0.
    const qsizetype count = m_table->selectedRows().size();
    m_toolbar->setCount(count);
    m_toolbar->setPresented(count > 0);
}

void KeywordListDetailView::applyTheme()
{
    kit::applyPageBackground(this, m_scroll);
}

// ---- lifecycle --------------------------------------------------------------------------------

void KeywordListDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. The flag covers the rest: hiding the screen and showing it again does not load a
    // second time.
    if (!event->spontaneous() && !m_started) {
        m_started = true;
        startUp();
    }
}

QCoro::Task<void> KeywordListDetailView::startUp()
{
    // The screen can be closed while the load is running, and the view model goes with it. After
    // the wait, no member may be touched until this pointer has been checked.
    QPointer<KeywordListDetailView> self(this);
    QCoro::Task<void> loading = m_model->load();
    co_await std::move(loading);
    if (!self)
        co_return;
    // Waits for the first load to end, so the two do not overlap at the start. The task carries no
    // result, so polling begins without asking whether the load worked.
    m_model->startPolling();
}

void KeywordListDetailView::keyPressEvent(QKeyEvent *event)
{
    // Escape ends here, even when nothing is selected. Other keys go to the base class, which
    // passes them on to the parent widget.
    if (event->key() == Qt::Key_Escape) {
        m_table->clearSelection();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeywordListDetailView::goBack()
{
    // The router may be null, in which case going back does nothing.
    if (m_router)
        m_router->back();
}

// ---- operations -------------------------------------------------------------------------------

void KeywordListDetailView::add()
{
    m_model->add(addCountry());  // runs on by itself; the store clears the field on success
}

void KeywordListDetailView::copyAll()
{
    // Reads the list's keywords and not the table's rows, so an active filter does not shorten the
    // copy. Without a loaded list the clipboard ends up with an empty text.
    writePasteboard(joinTerms(m_model->detail() ? m_model->detail()->keywords : QList<KeywordListRow>()));
    m_copyAll->setTitle(QStringLiteral("Copied"));
    // Each click starts its own wait; the first to end resets the title.
    QTimer::singleShot(2000, m_copyAll, [button = QPointer<AppButton>(m_copyAll)] {
        if (button)
            button->setTitle(QStringLiteral("Copy all"));
    });
}

void KeywordListDetailView::copySelected()
{
    // The selection stays as it is after copying, so the same rows can still be removed.
    writePasteboard(joinTerms(m_table->selectedRowsInOrder()));
}

void KeywordListDetailView::openAlert(ListAlert *alert)
{
    // Keeps to one alert at a time: the earlier one is retired before its pointer is replaced,
    // otherwise nothing here would refer to it any more.
    kit::retire(m_alert.data());
    m_alert = alert;
    alert->open();
}

void KeywordListDetailView::beginRename()
{
    // The alert opens with the present name filled in, or empty while the list is not loaded.
    const QString current = m_model->detail() ? m_model->detail()->list.name : QString();
    auto *alert = new ListAlert({QStringLiteral("Rename list"), QString(), QStringLiteral("List name"), current, QStringLiteral("Save"), false},
                                this);
    connect(alert, &ListAlert::confirmed, this, [this](const QString &name) { m_model->rename(name); });
    openAlert(alert);
}

void KeywordListDetailView::beginDelete()
{
    auto *alert = new ListAlert({QStringLiteral("Delete this list?"),
                                 QStringLiteral("This removes the list and its saved keywords. The keywords themselves stay in your research history."),
                                 std::nullopt, QString(), QStringLiteral("Delete list"), true},
                                this);
    // Nothing is deleted until the alert is confirmed. The lambda drops the returned task, and the
    // coroutine runs on without it.
    connect(alert, &ListAlert::confirmed, this, [this] { runDelete(); });
    openAlert(alert);
}

QCoro::Task<void> KeywordListDetailView::runDelete()
{
    // The screen may be gone by the time the delete has finished, so the pointer is tested before
    // goBack() is called. If the delete fails, the screen stays open.
    QPointer<KeywordListDetailView> self(this);
    QCoro::Task<bool> deleting = m_model->deleteList();
    const bool deleted = co_await std::move(deleting);
    if (self && deleted)
        goBack();
}

void KeywordListDetailView::beginBulkRemove()
{
    auto *alert = new ListAlert({bulkRemoveTitle(m_table->selectedRows().size()), QStringLiteral("Removing a keyword here only takes it off this list."),
                                 std::nullopt, QString(), QStringLiteral("Remove"), true},
                                this);
    connect(alert, &ListAlert::confirmed, this, &KeywordListDetailView::confirmBulkRemove);
    openAlert(alert);
}

void KeywordListDetailView::confirmBulkRemove()
{
    // The rows are copied out before the selection is cleared; in the other order there would be
    // none left to remove. Clearing also takes the toolbar away without waiting for the removal.
    const QList<KeywordListRow> rows = m_table->selectedRowsInOrder();
    m_table->clearSelection();
    m_model->removeRows(rows);  // runs on by itself
}

void KeywordListDetailView::showRankingApps(const KeywordListRow &row)
{
    // Term, country and platform together identify a sheet. Asking again for the same three raises
    // the open sheet, while the same term in another country retires it and opens a new one.
    const ListCompetitorContext context{row.keyword.term, row.country, row.effectivePlatform()};
    if (m_sheet && m_sheet->context() == context) {
        m_sheet->raise();
        return;
    }
    kit::retire(m_sheet.data());
    m_sheet = new ListCompetitorsSheet(context, this);
    m_sheet->open();
}

#include "moc_KeywordListDetailView.cpp"
