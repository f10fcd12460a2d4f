/*
 * Runs a store search in a dialog and turns the answer into rows that can be added as competitors.
 * A search switches the stacked body to the busy page, awaits the view model and passes the answer
 * to showResults(), which filters it and rebuilds the rows. The free functions at the top reduce
 * results, competitors and the tracked app to the same platform and id pair, so all comparisons
 * work on that pair. An add awaits the view model too, then closes the dialog. Dialog and view
 * model can each disappear during a wait, so both are held through QPointer.
 */
#include "appdetail/sheets/AddCompetitorSheet.h"

#include "appdetail/AppDetailViewModel.h"
#include "appdetail/PanelKit.h"
#include "appdetail/sheets/SheetChrome.h"
#include "platform/Desktop.h"
#include "ui/AppIconView.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace appdetail {

// The store id wins when it is present and not empty. The iTunes id is a fallback for Apple
// platforms: an iOS result with an empty store id and iTunes id 123 becomes (ios, "123"), while
// the same result on Android has no reference.
std::optional<StoreAppRef> resultRef(const CompetitorApp &app, StorePlatform tracked)
{
    const StorePlatform platform = app.platform.value_or(tracked);
    if (app.storeId && !app.storeId->isEmpty())
        return StoreAppRef{platform, *app.storeId};
    if (app.itunesId && isApple(platform))
        return StoreAppRef{platform, QString::number(*app.itunesId)};
    return std::nullopt;
}

// Competitors without a usable reference are skipped, and no detail gives an empty set, so nothing
// is then marked as added.
QSet<StoreAppRef> existingKeys(const std::optional<AppDetail> &detail)
{
    QSet<StoreAppRef> keys;
    if (!detail)
        return keys;
    for (const CompetitorRow &c : detail->competitors)
        if (const auto ref = c.storeRef())
            keys.insert(*ref);
    return keys;
}

// Without a reference for the tracked app there is nothing to compare with, and the list comes
// back unchanged. A result that has no reference itself stays in, because an empty optional
// differs from a filled one. The order of the results is kept.
QList<CompetitorApp> visibleResults(const QList<CompetitorApp> &results, const std::optional<AppDetail> &detail)
{
    const std::optional<StoreAppRef> self = detail ? detail->trackedApp.storeRef() : std::nullopt;
    if (!self)
        return results;
    const StorePlatform tracked = detail->trackedApp.effectivePlatform();
    QList<CompetitorApp> out;
    for (const CompetitorApp &r : results)
        if (resultRef(r, tracked) != self)
            out.append(r);
    return out;
}

// The article is part of the name because callers put it straight into a sentence, as in "Search
// the App Store…". iOS leaves the switch and shares the final return.
QString storeName(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::android:
        return QStringLiteral("Google Play");
    case StorePlatform::mac:
        return QStringLiteral("the Mac App Store");
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("the App Store");
}

} // namespace appdetail

using namespace appdetail;

namespace {
using panelkit::label;

// The line under the header and between the results, in the divider colour.
QWidget *divider()
{
    return new HairlineDivider;
}

QString openHelp(StorePlatform p)
{
    switch (p) {
    case StorePlatform::android:
        return QStringLiteral("Open on Google Play");
    case StorePlatform::mac:
        return QStringLiteral("Open in the Mac App Store");
    case StorePlatform::ios:
        break;
    }
    return QStringLiteral("Open in the App Store");
}

} // namespace

// Builds the whole dialog once, and later only the rows change. The store name is read here, so
// the texts keep the platform the detail had when the dialog was made.
AddCompetitorSheet::AddCompetitorSheet(AppDetailViewModel *model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setUpSheet(this, QStringLiteral("Add competitor"), QSize(500, 520));
    const QString store = storeName(trackedPlatform());

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->addWidget(label(QStringLiteral("Add competitor"), 15, 600, Theme::Role::textPrimary));
    header->addStretch();
    header->addWidget(doneButton(this));
    v->addLayout(header);
    v->addWidget(divider());

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(8);
    m_query = new AppTextField(QStringLiteral("Search ") + store + QStringLiteral("…"));
    m_search = new AppButton(QStringLiteral("Search"), std::nullopt, AppButtonVariant::secondary);
    // The field starts empty and textChanged has not fired yet, so the button has to be disabled
    // by hand.
    m_search->setEnabled(false);
    // Editing the text returns the body to the prompt, since the rows no longer answer what is
    // typed. While a search is running the busy page stays. The handler uses m_body, which is
    // created further down, so the field's text must not change before that.
    connect(m_query, &AppTextField::textChanged, this, [this](const QString &text) {
        m_search->setEnabled(kit::submittable(text));
        m_searched = false;
        if (!m_searching)
            m_body->setCurrentIndex(0);
    });
    connect(m_query, &AppTextField::submitted, this, &AddCompetitorSheet::search);
    connect(m_search, &QAbstractButton::clicked, this, &AddCompetitorSheet::search);
    bar->addWidget(m_query, 1);
    bar->addWidget(m_search);
    v->addLayout(bar);
    v->addWidget(divider());

    // Pages are addressed by position: 0 prompt, 1 searching, 2 results, 3 empty. The
    // setCurrentIndex() calls and the names in bodyState() depend on this order, so a new page
    // belongs at the end or needs all of them changed.
    m_body = new QStackedWidget;
    m_body->addWidget(unavailableView(QStringLiteral("magnifyingglass"), QStringLiteral("Search ") + store + QStringLiteral(" for a competitor"), QStringLiteral("prompt")));
    auto *busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("searching"));
    // An equal minimum and maximum of 0 makes Qt show a moving busy indicator instead of a
    // percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(120);
    auto *busyHolder = new QWidget;
    auto *bh = new QVBoxLayout(busyHolder);
    bh->addWidget(busy, 0, Qt::AlignCenter);
    m_body->addWidget(busyHolder);
    auto *scroll = new QScrollArea;
    kit::makePageScroll(scroll);
    scroll->setObjectName(QStringLiteral("results"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 8);
    m_rows->setSpacing(0);
    scroll->setWidget(list);
    m_body->addWidget(scroll);
    m_body->addWidget(unavailableView(QStringLiteral("magnifyingglass"), QStringLiteral("No apps found"), QStringLiteral("empty")));
    v->addWidget(m_body, 1);
}

// Falls back to iOS when the view model is gone or has no detail yet.
StorePlatform AddCompetitorSheet::trackedPlatform() const
{
    return m_model && m_model->detail() ? m_model->detail()->trackedApp.effectivePlatform() : StorePlatform::ios;
}

// The list follows the order in which the constructor adds the pages. value() gives an empty
// string for an index outside it.
QString AddCompetitorSheet::bodyState() const
{
    static const QStringList names = {QStringLiteral("prompt"), QStringLiteral("searching"), QStringLiteral("results"), QStringLiteral("empty")};
    return names.value(m_body->currentIndex());
}

// Sets the flag and the busy page before the task starts, because an answer that is ready at once
// would run showResults() first and then be covered by the busy page.
void AddCompetitorSheet::search()
{
    m_searching = true;
    m_body->setCurrentIndex(1);
    QCoro::connect(runSearch(m_query->text()), this, [] {});
}

// The query is taken by value so that the coroutine owns it across the wait, whatever happens to
// the text field.
QCoro::Task<void> AddCompetitorSheet::runSearch(QString query)
{
    QPointer<AddCompetitorSheet> self(this);
    QPointer<AppDetailViewModel> model = m_model;
    if (!model)
        co_return;
    QList<CompetitorApp> answer = co_await model->searchCompetitors(query);
    // The dialog may have been closed and deleted during the wait, and no member may be touched
    // until this check has passed.
    if (!self)
        co_return;
    showResults(std::move(answer));
}

// Replaces everything from the previous answer. It can be called directly with a list, without a
// search before it.
void AddCompetitorSheet::showResults(QList<CompetitorApp> results)
{
    m_results = std::move(results);
    m_searching = false;
    m_searched = true;
    // Cleared together with the rows, so that addButtons() does not hand out buttons of the
    // previous answer.
    m_addButtons.clear();
    kit::retireAll(m_rows);
    const std::optional<AppDetail> detail = m_model ? m_model->detail() : std::nullopt;
    const QList<CompetitorApp> visible = visibleResults(m_results, detail);
    // Tested after filtering, so an answer that contains just the tracked app also ends on the "No
    // apps found" page.
    if (visible.isEmpty()) {
        m_body->setCurrentIndex(3);
        return;
    }
    const StorePlatform tracked = trackedPlatform();
    const QSet<StoreAppRef> existing = existingKeys(detail);
    // The country goes into the store page link, with "us" standing in when there is no detail.
    const QString country = detail ? detail->trackedApp.country : QStringLiteral("us");
    for (int i = 0; i < visible.size(); ++i) {
        const CompetitorApp &app = visible[i];
        if (i > 0)
            m_rows->addWidget(divider());
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 9, 16, 9);
        h->setSpacing(10);
        h->addWidget(new AppIconView(app.iconUrl, 32, 7));
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(label(app.name.value_or(QStringLiteral("-")), 14, 400, Theme::Role::textPrimary));
        if (app.sellerName)
            names->addWidget(label(*app.sellerName, 11, 400, Theme::Role::textSecondary));
        h->addLayout(names);
        h->addStretch();
        if (app.installs)
            h->addWidget(label(installsLabel(app.installs) + QStringLiteral(" installs"), 11, 400, Theme::Role::textSecondary));
        if (app.rating)
            h->addWidget(new SymbolLabel(QStringLiteral("star.fill"), 10, QString::asprintf("%.1f", *app.rating), appFont(11, 400),
                                         Theme::Role::textSecondary));
        const std::optional<StoreAppRef> ref = resultRef(app, tracked);
        if (ref) {
            // The link button needs both a reference and a URL for it. Without either, the row
            // simply has no such button.
            if (const auto url = storePageURL(country, ref->platform, ref->storeId)) {
                auto *open = new AppButton(std::nullopt, QStringLiteral("arrow.up.forward.app"), AppButtonVariant::ghost, AppButtonSize::icon);
                open->setToolTip(openHelp(tracked));
                open->setAccessibleName(openHelp(tracked));
                // Copied because the click comes long after the local url is gone.
                const QUrl target = *url;
                connect(open, &QAbstractButton::clicked, this, [target] { openInDefaultBrowser(target); });
                h->addWidget(open);
            }
        }
        AppButton *addButton;
        // The match is on platform and id together, so the same id on another platform does not
        // count as added.
        if (ref && existing.contains(*ref)) {
            addButton = new AppButton(QStringLiteral("Added"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
            addButton->setEnabled(false);
            addButton->setToolTip(QStringLiteral("Already one of your competitors"));
        } else {
            addButton = new AppButton(QStringLiteral("Add"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small);
            // The lambda keeps its own copy of the app, since the reference points into a local
            // list that ends with this method.
            connect(addButton, &QAbstractButton::clicked, this, [this, app] { add(app); });
        }
        // Every row contributes one button, added or not, so the index in addButtons() equals the
        // index among the visible results.
        m_addButtons.append(addButton);
        h->addWidget(addButton);
        m_rows->addWidget(row);
    }
    // Takes up the spare height, which keeps a few rows at the top instead of spread over the
    // page.
    m_rows->addStretch();
    m_body->setCurrentIndex(2);
}

// Works the reference out again from the app, and does nothing when there is none or the view
// model is gone.
void AddCompetitorSheet::add(const CompetitorApp &app)
{
    const std::optional<StoreAppRef> ref = resultRef(app, trackedPlatform());
    if (!ref || !m_model)
        return;
    QCoro::connect(runAdd(ref->platform, ref->storeId), this, [] {});
}

// The id is a copy for the same reason as the query in runSearch(). The add itself belongs to the
// view model, so closing the dialog early just means that the final accept() is skipped.
QCoro::Task<void> AddCompetitorSheet::runAdd(StorePlatform platform, QString id)
{
    QPointer<AddCompetitorSheet> self(this);
    QPointer<AppDetailViewModel> model = m_model;
    if (!model)
        co_return;
    co_await model->addCompetitor(platform, id);
    // Closed whether or not the add worked: a failure shows on the page's message line.
    if (self)
        self->accept();
}

// Returns at once, because open() shows a window-modal dialog without a nested event loop.
void openAddCompetitorSheet(QWidget *parent, AppDetailViewModel *model)
{
    auto *sheet = new AddCompetitorSheet(model, parent);
    sheet->open();
}

#include "moc_AddCompetitorSheet.cpp"
