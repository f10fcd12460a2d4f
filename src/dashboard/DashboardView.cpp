/*
 * Builds one of four layouts from the view model's current answer and swaps the whole content
 * widget when that answer changes. The model's changed signal and the first show lead to rebuild,
 * which compares a snapshot of its inputs with the last one and stops when nothing differs;
 * typing, sorting and filtering bypass it and refresh the existing widgets in place. Pointers to
 * the search fields, apps table and panels belong to the current content and are reset whenever it
 * is replaced. The search text, filter and chosen country live in the view and so outlast a
 * rebuild, while the sort order and reach range are read from QSettings when needed. Navigation is
 * handed to the router.
 */
#include "dashboard/DashboardView.h"

#include "platform/StartupTrace.h"

#include "app/AppRouter.h"
#include "dashboard/DashboardAppsTable.h"
#include "dashboard/DashboardKit.h"
#include "dashboard/DashboardWidgets.h"
#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Badges.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SortLabel.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/ThemedPanel.h"
#include "ui/controls/Retire.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace dashboardrules;

// buildExampleTerms makes one chip per entry, and a click researches the text exactly as it stands
// here, without passing through the search field.
const QStringList DashboardView::exampleKeywords = {QStringLiteral("photo editor"), QStringLiteral("meditation"),
                                                    QStringLiteral("budget planner"), QStringLiteral("ai chatbot"),
                                                    QStringLiteral("habit tracker")};

namespace {
using dashboardkit::divider;
using dashboardkit::textLabel;

// The header row of a layout: its title and subtitle on the left; the caller adds what stands
// on the right.
QHBoxLayout *headerRow(QWidget *w, const QString &titleText, const QString &subtitle)
{
    QHBoxLayout *row = dashboardkit::bareRow(w, 20);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = textLabel(titleText, kit::trackedFont(26, 600, -0.5), Theme::Role::textPrimary);
    title->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(textLabel(subtitle, appFont(13), Theme::Role::textSecondary));
    // The titles take the spare width, which pushes whatever the caller appends to the right edge
    // and gives the wrapping title room.
    row->addLayout(titles, 1);
    return row;
}

// A plain button around any content: its whole rectangle takes the click. A small margin keeps
// its focus ring off the content.
class ContentButton : public PlainButton {
public:
    static constexpr int kRingMargin = 4;

    // The layout reparents the content, so the button owns it whatever parent it was made with:
    // listsButton passes a widget without one, buildSearchHeader one made under the header.
    ContentButton(QWidget *content, QWidget *parent) : PlainButton(parent)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(kRingMargin, kRingMargin, kRingMargin, kRingMargin);
        l->addWidget(content);
        // Mouse events skip the content and its children and reach the button directly, so press,
        // release and click are handled in one place.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::PointingHandCursor);
    }
    // The layout's hint includes the ring margin on both sides: content of 60 × 20 asks for 68 ×
    // 28.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // The content draws itself; the button draws its focus from the keyboard around it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(p, QRectF(rect()), 6);
    }
};

// One of the five gradient squares of the example result.
class ExampleIcon : public QWidget {
public:
    ExampleIcon(QColor top, QColor bottom, QWidget *parent) : QWidget(parent), m_top(top), m_bottom(bottom)
    {
        // The gradient in paintEvent ends at 24 to match this height; the two have to change
        // together.
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 24);
        g.setColorAt(0, m_top);
        g.setColorAt(1, m_bottom);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        kit::strokeInside(p, QRectF(rect()), 6, Theme::cardBackground(), 1.5);
    }

private:
    QColor m_top, m_bottom;
};

QWidget *summaryFigure(const QString &value, const QString &name, bool highlighted, QWidget *parent)
{
    auto *w = new QWidget(parent);
    QVBoxLayout *col = dashboardkit::bareColumn(w, 4);
    auto *v = textLabel(value, tabularDigits(appFont(24, 600)), highlighted ? Theme::Role::positiveGreen : Theme::Role::textPrimary);
    v->setAlignment(Qt::AlignRight);
    col->addWidget(v, 0, Qt::AlignRight);
    auto *n = textLabel(name.toUpper(), kit::trackedFont(10, 500, 0.7), Theme::Role::textSecondary);
    col->addWidget(n, 0, Qt::AlignRight);
    // Gives a screen reader one phrase with the name in its given case, such as "Apps: 12", while
    // the label below the figure shows the name in capitals.
    w->setAccessibleName(name + QStringLiteral(": ") + value);
    return w;
}
} // namespace

// Sets up just the frame that lasts as long as the view: scroll area, page column, offline banner
// and trailing stretch. The model is held by reference and not owned, so it has to outlive the
// view.
DashboardView::DashboardView(DashboardViewModel &model, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::makePageScroll(m_scroll);
    outer->addWidget(m_scroll);
    const kit::PageColumn page = kit::makePageColumn(m_scroll, 1080);
    m_column = page.column;
    m_columnLayout = page.layout;
    m_columnLayout->setSpacing(20);
    m_columnLayout->setAlignment(Qt::AlignTop);
    m_offline = new OfflineBanner(m_column);
    m_columnLayout->addWidget(m_offline);
    m_columnLayout->addStretch(1);

    connect(&m_model, &DashboardViewModel::changed, this, &DashboardView::rebuild);
    kit::followTheme(this, [this] { applyTheme(); });
    applyTheme();
    // Nothing is built before the screen is first shown: its load starts then and decides the
    // layout (a screen made at launch would otherwise build the getting-started card only to
    // replace it with the loading state before anything is drawn).
}

DashboardView::~DashboardView() = default;

void DashboardView::applyTheme()
{
    kit::applyPageBackground(this, m_scroll);
}

// ---- state ------------------------------------------------------------------------------------

DashboardView::Layout DashboardView::layoutFor(const DashboardViewModel &model)
{
    // Apps are tested first, so a reload with apps already present keeps the portfolio or search
    // layout instead of falling back to the loading state. Without apps, a running load gives
    // loading; no load running, whether it ended or hasn't begun, gives gettingStarted.
    if (!model.apps().isEmpty())
        return model.portfolio() ? Layout::portfolio : Layout::search;
    return model.isLoading() ? Layout::loading : Layout::gettingStarted;
}

// The term is stored before the fields are written. A field that reports the new text back then
// stores the same value again, and the text comparison keeps fields that already match from being
// set a second time.
void DashboardView::setResearchTerm(const QString &term)
{
    m_researchTerm = term;
    for (AppTextField *f : std::as_const(m_searchFields))
        if (f->text() != term)
            f->setText(term);
    refreshSearchButtons();
}

// The buttons follow m_researchTerm, not a field's text, so this has to run after a change to the
// term and after new buttons are made, since a new widget starts enabled.
void DashboardView::refreshSearchButtons()
{
    const bool enabled = kit::submittable(m_researchTerm);
    for (AppButton *b : std::as_const(m_searchButtons))
        b->setEnabled(enabled);
}

// Until startUp or the picker has set a country, a search goes out with the model's default
// instead.
QString DashboardView::effectiveResearchCountry() const
{
    return m_researchCountry.isEmpty() ? m_model.defaultCountry() : m_researchCountry;
}

// The filter field exists just in a table with enough apps, hence the null check. Comparing the
// texts first avoids resetting the field, and with it the cursor, when it already shows this
// filter.
void DashboardView::setAppFilter(const QString &filter)
{
    m_appFilter = filter;
    if (m_filterField && m_filterField->text() != filter)
        m_filterField->setText(filter);
    refreshApps();
}

// Nothing is cached: toggleAppSort writes the setting and the next call here sees it. A missing or
// unreadable entry gives no order, and the rows then stay in the model's order.
std::optional<AppSort> DashboardView::appSort() const
{
    return parseAppSort(QSettings().value(QLatin1String(appSortSettingKey)).toString());
}

// There are two fallbacks to 30 days: the default value covers a missing setting, and
// storedReachRange covers a stored text it doesn't know.
ReachRange DashboardView::reachRange() const
{
    return storedReachRange(QSettings().value(QLatin1String(reachRangeSettingKey), QStringLiteral("30")).toString());
}

QList<DashboardApp> DashboardView::filteredApps() const
{
    return dashboardrules::filteredApps(m_model.apps(), m_appFilter, appSort());
}

// ---- actions ----------------------------------------------------------------------------------

void DashboardView::toggleAppSort(AppSortField field)
{
    // The new order is worked out from the stored one and written before refreshApps, which reads
    // it back for both rows and headers. Sorted by name ascending, a click on the name header
    // gives name descending, and a click on Top 10 gives top 10 descending.
    QSettings settings;
    settings.setValue(QLatin1String(appSortSettingKey),
                      dashboardrules::toggleAppSort(settings.value(QLatin1String(appSortSettingKey)).toString(), field));
    refreshApps();
}

// Both the Search button and the field's submit signal end here. The button is disabled by
// refreshSearchButtons, but the field can still submit, so blank input is turned away here as
// well. Commas in the term are passed on as typed; it isn't split here.
void DashboardView::submitSearch()
{
    const QString term = m_researchTerm.trimmed();
    if (term.isEmpty())
        return;
    const QString country = effectiveResearchCountry();
    // The term has already been copied, trimmed from "  photo editor " to "photo editor", so
    // emptying the fields doesn't touch what is sent. They are blank when the user comes back.
    setResearchTerm(QString());
    m_router.research(term, country, std::nullopt);
}

// Leaves a half-typed search in the field as it is, unlike submitSearch, which clears it.
void DashboardView::researchExample(const QString &term)
{
    m_router.research(term, effectiveResearchCountry(), std::nullopt);
}

void DashboardView::openApp(qint64 appId)
{
    m_router.openApp(appId);
}

// Just leads to the settings section; no connection is made here.
void DashboardView::connectAppStoreConnect()
{
    m_router.show(AppSection::settings, std::nullopt);
}

void DashboardView::openKeywordLists()
{
    // The tab is chosen through a stored setting, not an argument, so it is written before the
    // router switches: a screen that reads it on being shown then finds "Lists".
    QSettings().setValue(QLatin1String(appsTabSettingKey), QStringLiteral("Lists"));
    m_router.show(AppSection::apps, std::nullopt);
}

// Serves both "Manage all" and "Add your app": each just switches to the apps section, and no add
// step is started from here.
void DashboardView::showApps()
{
    m_router.setSection(AppSection::apps);
}

QCoro::Task<void> DashboardView::startUp()
{
    // The view may be deleted while the load is awaited, and the coroutine goes on after that. The
    // guarded pointer turns null then, and the check after the await has to come before the next
    // use of a member.
    QPointer<DashboardView> self(this);
    QCoro::Task<void> loading = m_model.load();
    co_await std::move(loading);
    if (!self)
        co_return;
    // The default is taken over once, after a load, so a country picked by the user survives later
    // shows. The rebuild is needed because buildSearchEntry leaves out the picker while the
    // country is empty; if the default is empty too, the snapshot is unchanged and rebuild does
    // nothing.
    if (m_researchCountry.isEmpty()) {
        m_researchCountry = m_model.defaultCountry();
        rebuild();
    }
}

void DashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and start no load; returning to this section does. The returned task is dropped on purpose:
    // the coroutine keeps running and guards itself against the view's deletion.
    if (!event->spontaneous())
        startUp();
    // Comes after startUp, which runs up to its first suspension before returning, so layoutFor
    // can already see a load in progress. The load may also have caused a rebuild by then, and
    // m_built prevents a second one.
    if (!m_built)
        rebuild();
}

QList<AppButton *> DashboardView::searchButtons() const
{
    return m_searchButtons;
}

// ---- building ---------------------------------------------------------------------------------

void DashboardView::rebuild()
{
    // The banner lies outside the replaced content and the offline state isn't in the snapshot, so
    // this has to precede the early return. Going offline thus shows the banner without rebuilding
    // the layout.
    m_offline->setVisible(m_model.isOffline());
    // A change to a model value outside this list doesn't by itself rebuild the screen, so a new
    // value shown by a layout has to be added here or follow from these. The typed term, filter
    // and sort order are left out because they are refreshed in place; including them would
    // replace the widgets under the user's hands.
    const Built built{layoutFor(m_model), m_model.apps(), m_model.portfolio(), m_model.ascConnected(),
                      m_model.keywordListsCount(), m_model.storefronts(), m_researchCountry};
    if (m_built && *m_built == built)
        return;
    m_built = built;
    m_layout = built.layout;
    // Someone typing in a search field when an answer lands keeps typing in the new one.
    std::optional<int> typingAt;
    // Has to be read before the old content is retired, because hiding a focused field takes its
    // focus away.
    for (AppTextField *f : std::as_const(m_searchFields)) {
        if (f->lineEdit()->hasFocus())
            typingAt = f->lineEdit()->cursorPosition();
    }
    if (m_content) {
        // Hidden at once so that the old and the new layout never show together; deleted later
        // because the change may come from a control inside it.
        kit::retire(m_content);
    }
    // An open sheet of all movers belongs to this screen, not to the panel rebuilt here: the new
    // panel takes it over and shows it the new list.
    QPointer<AllMoversSheet> openMoversSheet = m_movers ? m_movers->sheet() : nullptr;
    // The retired widgets exist until their deferred deletion, so without this reset
    // setResearchTerm would keep writing to old fields and the lists would mix old and new
    // entries. Null also has a meaning of its own: refreshApps takes a null m_appsModel as a
    // layout without a table.
    m_searchButtons.clear();
    m_searchFields.clear();
    m_countryPicker = nullptr;
    m_appsView = nullptr;
    m_appsModel = nullptr;
    m_filterField = nullptr;
    m_noMatch = nullptr;
    m_movers = nullptr;
    m_tiles = nullptr;
    m_reach = nullptr;
    m_sortHeaders.clear();

    // Has to exist before the builders run, since they parent their widgets to it.
    m_content = new QWidget(m_column);
    QVBoxLayout *col = dashboardkit::bareColumn(m_content, 20);
    // Index 1 is the place right behind the offline banner. The stretch added in the constructor
    // moves down and stays last, so another item placed above the banner would shift this number.
    m_columnLayout->insertWidget(1, m_content);

    // The local name hides the method of the same name inside the lambda, hence the explicit
    // this->.
    const auto openApp = [this](qint64 id) { this->openApp(id); };
    const auto connectAsc = [this] { connectAppStoreConnect(); };
    switch (m_layout) {
    case Layout::portfolio: {
        col->addWidget(buildOverviewHeader());
        col->addWidget(buildSearchEntry());
        // The dereference relies on layoutFor, which picks this case just when the model has a
        // portfolio.
        const PortfolioSummary &portfolio = *m_model.portfolio();
        m_tiles = new PortfolioTiles(portfolio, m_model.ascConnected(), reachRange(), connectAsc, m_content);
        col->addWidget(m_tiles);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->setAlignment(Qt::AlignTop);
        m_reach = new ReachPanel(portfolio, m_model.ascConnected(), reachRange(), connectAsc, m_content);
        connect(m_reach, &ReachPanel::rangeChanged, this, [this] {
            // The tiles follow the panel's range.
            auto *old = m_tiles;
            // The range is read anew from the settings, so the panel has to store its choice
            // before it emits rangeChanged. Replacing the tiles alone keeps the panel that is
            // sending the signal alive; rebuild would do nothing here, as the range isn't part of
            // its snapshot.
            m_tiles = new PortfolioTiles(*m_model.portfolio(), m_model.ascConnected(), reachRange(),
                                         [this] { connectAppStoreConnect(); }, m_content);
            kit::replace(old, m_tiles);
        });
        row->addWidget(m_reach, 1, Qt::AlignTop);
        m_movers = new MoversPanel(DashboardMover::collect(m_model.apps()), openApp, m_content);
        m_movers->setSheetOwner(this);
        m_movers->adoptSheet(openMoversSheet);
        // The movers keep this width and the reach panel takes the rest: in a row 1080 wide it
        // gets 1080 − 380 − 12 = 688.
        m_movers->setFixedWidth(380);
        row->addWidget(m_movers, 0, Qt::AlignTop);
        col->addLayout(row);
        col->addWidget(buildAppsSection());
        break;
    }
    case Layout::search:
        col->addWidget(buildSearchHeader());
        col->addWidget(divider(m_content));
        col->addWidget(buildSearchEntry());
        m_movers = new MoversPanel(DashboardMover::collect(m_model.apps()), openApp, m_content);
        m_movers->setSheetOwner(this);
        m_movers->adoptSheet(openMoversSheet);
        col->addWidget(m_movers);
        col->addWidget(buildAppsSection());
        break;
    case Layout::loading:
        break;
    case Layout::gettingStarted: {
        if (openMoversSheet)
            openMoversSheet->close();  // nothing left to list
        auto *card = new Card(18, nullptr, m_content);
        card->contentLayout()->setSpacing(16);
        card->contentLayout()->addWidget(buildGettingStarted());
        col->addWidget(card);
        break;
    }
    }
    // A child added to a parent that is already visible isn't shown at once; doing it here lets
    // the search field below take the focus right away.
    m_content->show();
    if (typingAt && !m_searchFields.isEmpty()) {
        // The layouts with a search entry have one field each, so the first is the right one. It
        // was filled from m_researchTerm, which the old field kept current, so the saved cursor
        // position fits. OtherFocusReason, unlike focus by the Tab key, doesn't select the text,
        // so the next key adds to it rather than replacing it.
        QLineEdit *edit = m_searchFields.first()->lineEdit();
        edit->setFocus(Qt::OtherFocusReason);
        edit->setCursorPosition(*typingAt);
    }
    refreshSearchButtons();
    if (!m_model.apps().isEmpty() && startuptrace::enabled())
        startuptrace::markAtNextFrame("filled", window()->windowHandle());
}

QWidget *DashboardView::listsButton()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(4);
    row->addWidget(new SymbolView(QStringLiteral("list.bullet"), 11, Theme::Role::textSecondary, 1.0, content));
    row->addWidget(textLabel(listsCountText(m_model.keywordListsCount()), appFont(12, 500), Theme::Role::textSecondary));
    auto *button = new ContentButton(content, m_content);
    // The button has no text of its own, so without this name a screen reader would have nothing
    // to announce.
    button->setAccessibleName(listsCountText(m_model.keywordListsCount()));
    connect(button, &QAbstractButton::clicked, this, &DashboardView::openKeywordLists);
    return button;
}

// For the portfolio layout alone, since it dereferences the model's portfolio without a check.
QWidget *DashboardView::buildOverviewHeader()
{
    auto *w = new QWidget(m_content);
    QHBoxLayout *row = headerRow(w, QStringLiteral("Overview"), overviewSummary(*m_model.portfolio()));
    row->addWidget(listsButton(), 0, Qt::AlignTop);
    return w;
}

// Used when there are apps but no portfolio, so the figures come from the model's own counts
// rather than from the summary sentence of the overview header.
QWidget *DashboardView::buildSearchHeader()
{
    auto *w = new QWidget(m_content);
    QHBoxLayout *row = headerRow(w, QStringLiteral("What do you want to rank for?"),
                                 QStringLiteral("Real App Store popularity and difficulty for any App Store keyword."));
    row->addSpacing(16);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(22);
    figures->addWidget(summaryFigure(QString::number(m_model.apps().size()), QStringLiteral("Apps"), false, w));
    figures->addWidget(divider(w, true));
    figures->addWidget(summaryFigure(groupedInteger(m_model.totalKeywords()), QStringLiteral("Keywords"), false, w));
    figures->addWidget(divider(w, true));
    // Unknown and zero look different: no value gives a plain "-", 0 gives a plain "0", and 3
    // gives "3" in green.
    const std::optional<qint64> top10 = m_model.keywordsInTop10();
    figures->addWidget(summaryFigure(top10 ? QString::number(*top10) : QStringLiteral("-"), QStringLiteral("In top 10"),
                                     top10 && *top10 > 0, w));
    figures->addWidget(divider(w, true));
    auto *lists = new ContentButton(summaryFigure(QString::number(m_model.keywordListsCount()), QStringLiteral("Lists"), false, w), w);
    lists->setAccessibleName(QStringLiteral("Lists: ") + QString::number(m_model.keywordListsCount()));
    connect(lists, &QAbstractButton::clicked, this, &DashboardView::openKeywordLists);
    figures->addWidget(lists);
    row->addLayout(figures);
    row->setAlignment(figures, Qt::AlignVCenter);
    return w;
}

QWidget *DashboardView::buildExampleTerms()
{
    auto *w = new QWidget(m_content);
    QHBoxLayout *row = dashboardkit::bareRow(w, 7);
    row->addWidget(textLabel(QStringLiteral("Try:"), appFont(12), Theme::Role::textSecondary));
    for (const QString &term : exampleKeywords) {
        auto *chip = new Chip(term, std::nullopt, std::nullopt, w);
        // The term is captured by value, so the chip's handler doesn't depend on the loop
        // variable.
        connect(chip, &QAbstractButton::clicked, this, [this, term] { researchExample(term); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    return w;
}

QWidget *DashboardView::buildSearchEntry()
{
    auto *w = new QWidget(m_content);
    QVBoxLayout *col = dashboardkit::bareColumn(w, 12);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *field = new AppTextField(QStringLiteral("Search any keyword\u2026"), w);
    field->setFixedHeight(40);
    field->setAccessibleName(QStringLiteral("Search any keyword"));
    // Set before the signal is connected, so putting back the typed text after a rebuild doesn't
    // run the handler below.
    field->setText(m_researchTerm);
    connect(field, &AppTextField::textChanged, this, [this](const QString &t) {
        m_researchTerm = t;
        // The field being typed in is skipped, as setting its text would move the cursor. The text
        // comparison ends the exchange when another field reports the same text back. sender()
        // works in this lambda because the view is the connection's receiver.
        for (AppTextField *f : std::as_const(m_searchFields))
            if (f != sender() && f->text() != t)
                f->setText(t);
        refreshSearchButtons();
    });
    connect(field, &AppTextField::submitted, this, &DashboardView::submitSearch);
    m_searchFields.append(field);
    row->addWidget(field, 1);
    // Before the first load has supplied a country the picker is absent, and startUp rebuilds once
    // one is set. The picker thus starts with a country to select.
    if (!m_model.storefronts().isEmpty() && !m_researchCountry.isEmpty()) {
        auto *picker = new CountryPicker(m_model.storefronts(), m_researchCountry, w);
        picker->setFixedSize(180, 40);
        // The picker already shows the choice, so nothing is rebuilt here. The country is part of
        // the snapshot, though, so the next call of rebuild finds a difference and makes the
        // content anew with this selection.
        connect(picker, &CountryPicker::selectionChanged, this, [this](const QString &code) { m_researchCountry = code; });
        m_countryPicker = picker;
        row->addWidget(picker);
    }
    auto *search = new AppButton(QStringLiteral("Search"), std::nullopt, AppButtonVariant::primary, AppButtonSize::large, w);
    connect(search, &QAbstractButton::clicked, this, &DashboardView::submitSearch);
    m_searchButtons.append(search);
    row->addWidget(search);
    col->addLayout(row);
    col->addWidget(textLabel(QStringLiteral("Add several at once - separate keywords with commas."), appFont(12),
                         Theme::Role::textSecondary));
    col->addWidget(buildExampleTerms());
    return w;
}

QWidget *DashboardView::buildAppsSection()
{
    auto *w = new QWidget(m_content);
    QVBoxLayout *col = dashboardkit::bareColumn(w, 10);
    auto *header = new QHBoxLayout;
    header->addWidget(textLabel(QStringLiteral("Your apps"), kit::trackedFont(15, 600, -0.2), Theme::Role::textPrimary));
    header->addStretch(1);
    // Three apps get no filter field, four do.
    if (m_model.apps().size() >= 4) {
        m_filterField = new AppTextField(QStringLiteral("Filter apps\u2026"), w);
        m_filterField->setFixedWidth(180);
        m_filterField->setAccessibleName(QStringLiteral("Filter apps"));
        // The filter outlasts a rebuild. It is put back before the signal is connected, at a point
        // where the table's model hasn't been made yet.
        m_filterField->setText(m_appFilter);
        connect(m_filterField, &AppTextField::textChanged, this, [this](const QString &t) {
            m_appFilter = t;
            refreshApps();
        });
        header->addWidget(m_filterField);
    }
    auto *manage = new AppButton(QStringLiteral("Manage all"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, w);
    connect(manage, &QAbstractButton::clicked, this, &DashboardView::showApps);
    header->addWidget(manage);
    auto *add = new AppButton(QStringLiteral("Add your app"), QStringLiteral("plus"), AppButtonVariant::secondary,
                              AppButtonSize::small, w);
    connect(add, &QAbstractButton::clicked, this, &DashboardView::showApps);
    header->addWidget(add);
    col->addLayout(header);

    auto *card = new Card(0, nullptr, w);
    card->contentLayout()->setSpacing(0);
    auto *headRow = new QWidget(card);
    auto *hl = new QHBoxLayout(headRow);
    hl->setContentsMargins(16, 9, 16, 9);
    hl->setSpacing(14);
    const auto sortHeader = [this, headRow](const QString &title, AppSortField field) {
        const std::optional<AppSort> sort = appSort();
        auto *s = new SortLabel(title, sort && sort->field == field, sort && sort->ascending,
                                [this, field] { toggleAppSort(field); }, headRow);
        // The position in this list is the link between header and field: refreshApps pairs entry
        // i with its own list of fields. Headers therefore have to be made in the order name,
        // impressions, top 10, top 50, visibility, and a new column has to be added in both
        // places.
        m_sortHeaders.append(s);
        return s;
    };
    hl->addWidget(sortHeader(QStringLiteral("App"), AppSortField::name), 1, Qt::AlignLeft);
    // The blank over the sparklines and their padding: as tall as the row, so it is no line.
    auto *blank = new QWidget(headRow);
    // The header takes its widths from the row delegate's constants, so a change there moves the
    // captions together with the painted cells.
    blank->setFixedWidth(int(DashboardRowDelegate::sparkWidth + 8));
    hl->addWidget(blank);
    const QList<std::pair<QString, AppSortField>> figures = {{QStringLiteral("Impr 30d"), AppSortField::impressions},
                                                             {QStringLiteral("Top 10"), AppSortField::top10},
                                                             {QStringLiteral("Top 50"), AppSortField::top50},
                                                             {QStringLiteral("Vis 7D"), AppSortField::vis}};
    for (const auto &[title, field] : figures) {
        // The figures are centred in their cells: each caption stands centred over its cell.
        auto *cell = new QWidget(headRow);
        cell->setFixedWidth(int(DashboardRowDelegate::figureWidth));
        auto *centre = new QHBoxLayout(cell);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(sortHeader(title, field), 0, Qt::AlignCenter);
        hl->addWidget(cell);
    }
    auto *chevronSpace = new QWidget(headRow);
    chevronSpace->setFixedSize(14, 1);
    hl->addWidget(chevronSpace);
    card->contentLayout()->addWidget(headRow);
    card->contentLayout()->addWidget(divider(card));

    m_appsModel = new DashboardAppsModel(card);
    m_appsView = new DashboardAppsView(card);
    m_appsView->setModel(m_appsModel);
    // A Qt view owns neither its delegate nor its model. Their parents, the view here and the card
    // for the model, delete them when the content goes.
    m_appsView->setItemDelegate(new DashboardRowDelegate(m_appsView));
    connect(m_appsView, &DashboardAppsView::appClicked, this, &DashboardView::openApp);
    card->contentLayout()->addWidget(m_appsView);
    m_noMatch = textLabel(QString(), appFont(13), Theme::Role::textSecondary, card);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setContentsMargins(16, 32, 16, 32);
    card->contentLayout()->addWidget(m_noMatch);
    col->addWidget(card);
    // Comes last because it fills the model, view, message label and sort headers made above.
    refreshApps();
    return w;
}

void DashboardView::refreshApps()
{
    // There is no table before the first build or in the loading and getting-started layouts. The
    // filter or sort order is kept, and buildAppsSection applies it when it next makes a table.
    if (!m_appsModel)
        return;
    const QList<DashboardApp> rows = filteredApps();
    m_appsModel->setApps(rows);
    // Called once the new rows are in the model, so a height taken from them is current.
    m_appsView->fitHeight();
    // Exactly one of the table and the message is visible, so a filter without a match doesn't
    // leave an empty card.
    m_appsView->setVisible(!rows.isEmpty());
    m_noMatch->setVisible(rows.isEmpty());
    m_noMatch->setText(noMatchText(m_appFilter));
    const std::optional<AppSort> sort = appSort();
    const QList<AppSortField> fields = {AppSortField::name, AppSortField::impressions, AppSortField::top10, AppSortField::top50,
                                        AppSortField::vis};
    // With top 10 descending, entry 2 gets (true, false) and the others (false, false); without a
    // stored order none is marked. The second bound keeps the index inside both lists.
    for (qsizetype i = 0; i < m_sortHeaders.size() && i < fields.size(); ++i)
        m_sortHeaders.at(i)->setSort(sort && sort->field == fields.at(i), sort && sort->ascending);
}

// The texts and figures are constants, and nothing is read from the model or requested, so the
// card can stand before there is any data.
QWidget *DashboardView::buildExampleResultCard()
{
    // The colours are passed as functions, not values, so the panel can ask for them again when
    // the theme changes.
    auto *card = new ThemedPanel(10, [] { return Theme::opacity(Theme::subtleFill(), 0.35); }, [] { return Theme::hairline(); }, m_content);
    card->setObjectName(QStringLiteral("exampleResult"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->addWidget(textLabel(QStringLiteral("photo editor \u00B7 United States"), appFont(13, 500), Theme::Role::textPrimary));
    top->addStretch(1);
    top->addWidget(new Tag(QStringLiteral("EXAMPLE RESULT"), Theme::Role::textSecondary, card));
    col->addLayout(top);
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    const auto metric = [card](const QString &name, qint64 value, MetricBadge::Kind kind) {
        auto *w = new QWidget(card);
        QVBoxLayout *c = dashboardkit::bareColumn(w, 5);
        c->addWidget(textLabel(name, kit::trackedFont(9, 500, 0.4), Theme::Role::textSecondary));
        c->addWidget(new MetricBadge(value, kind, std::nullopt, 26, 68, w));
        return w;
    };
    row->addWidget(metric(QStringLiteral("POPULARITY"), 71, MetricBadge::Kind::popularity), 0, Qt::AlignTop);
    row->addWidget(metric(QStringLiteral("DIFFICULTY"), 45, MetricBadge::Kind::difficulty), 0, Qt::AlignTop);
    row->addStretch(1);
    auto *apps = new QWidget(card);
    QVBoxLayout *ac = dashboardkit::bareColumn(apps, 5);
    ac->addWidget(textLabel(QStringLiteral("TOP APPS RANKING"), kit::trackedFont(9, 500, 0.4), Theme::Role::textSecondary), 0,
                  Qt::AlignRight);
    auto *icons = new QHBoxLayout;
    icons->setSpacing(-7);
    const QList<std::pair<QColor, QColor>> gradients = {
        {QColor::fromRgbF(0.42f, 0.35f, 0.90f), QColor::fromRgbF(0.55f, 0.40f, 0.95f)},
        {QColor::fromRgbF(0.95f, 0.40f, 0.60f), QColor::fromRgbF(0.98f, 0.50f, 0.55f)},
        {QColor::fromRgbF(0.98f, 0.70f, 0.25f), QColor::fromRgbF(0.97f, 0.55f, 0.20f)},
        {QColor::fromRgbF(0.30f, 0.75f, 0.95f), QColor::fromRgbF(0.35f, 0.60f, 0.95f)},
        {QColor::fromRgbF(0.20f, 0.83f, 0.60f), QColor::fromRgbF(0.15f, 0.70f, 0.55f)}};
    for (const auto &[topColor, bottomColor] : gradients)
        icons->addWidget(new ExampleIcon(topColor, bottomColor, apps));
    ac->addLayout(icons);
    row->addWidget(apps, 0, Qt::AlignTop);
    col->addLayout(row);
    return card;
}

// Shown with no apps and no load running, so it uses nothing that needs an app. The search still
// works here, because effectiveResearchCountry falls back to the model's default.
QWidget *DashboardView::buildGettingStarted()
{
    auto *w = new QWidget(m_content);
    QVBoxLayout *col = dashboardkit::bareColumn(w, 16);
    col->addWidget(textLabel(QStringLiteral("START HERE"), kit::trackedFont(11, 500, 0.8), Theme::Role::textSecondary));
    auto *title = textLabel(QStringLiteral("See how hard any keyword is to rank for."), kit::trackedFont(30, 600, -0.5),
                        Theme::Role::textPrimary);
    // Without wrapping, a label's minimum width is its full line. At this font size that could
    // make the column wider than a narrow window, where the horizontal scroll bar is switched off
    // and the end would be cut.
    title->setWordWrap(true);
    col->addWidget(title);
    auto *body = textLabel(QStringLiteral("Real App Store popularity and ranking difficulty for any App Store keyword. No setup, no app "
                                      "required - just search."),
                       appFont(14), Theme::Role::textSecondary);
    body->setWordWrap(true);
    col->addWidget(body);
    col->addWidget(buildSearchEntry());
    col->addWidget(buildExampleTerms());
    col->addWidget(buildExampleResultCard());
    col->addWidget(divider(w));
    auto *track = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(QStringLiteral("Track your own app"), appFont(14, 500), Theme::Role::textPrimary));
    auto *sub = textLabel(QStringLiteral("Add your App Store app to watch its keyword rankings and visibility every day."), appFont(13),
                      Theme::Role::textSecondary);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    // The stretch gives the wrapping text the spare width and keeps the button at the right edge.
    track->addLayout(texts, 1);
    auto *add = new AppButton(QStringLiteral("Add your app"), QStringLiteral("plus"), AppButtonVariant::secondary,
                              AppButtonSize::small, w);
    connect(add, &QAbstractButton::clicked, this, &DashboardView::showApps);
    track->addWidget(add, 0, Qt::AlignVCenter);
    col->addLayout(track);
    return w;
}

#include "moc_DashboardView.cpp"
