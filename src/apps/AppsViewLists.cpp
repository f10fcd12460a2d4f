// The Lists tab of the apps screen: its header, the list rows and the empty states.
#include "apps/AppsView.h"
#include "apps/AppsViewParts.h"

#include "app/AppRouter.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using appsview::label;
using appsview::OutlinedCard;

namespace {

// A list row: a plain button whose hover tints the row.
class ListRowButton : public PlainButton {
public:
    // WA_Hover has Qt repaint the row when the pointer enters or leaves, which the tint in
    // paintEvent depends on.
    ListRowButton() : PlainButton(nullptr) { setAttribute(Qt::WA_Hover); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (underMouse())
            p.fillRect(rect(), Theme::opacity(Theme::subtleFill(), 0.6));
        // The ring goes on after the tint so the fill can't cover it, and is inset by 2 because
        // painting is clipped to the row's own rectangle.
        paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
    }
    // The tint is worked out from underMouse() during painting, so a hover change has no state to
    // store and only needs a repaint.
    void hoverChanged() override { update(); }
};

// The list row's leading tile: the list symbol in the accent colour on a 36-point rounded square
// of the subtle fill.
class KeywordListTile : public QWidget {
public:
    explicit KeywordListTile(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintChrome(p, QRectF(rect()), 9, Theme::subtleFill(), Qt::transparent);
        kit::paintSymbol(p, QStringLiteral("list.bullet.rectangle"), Theme::accentBlue(), QRectF(rect()), 17);
    }
};

} // namespace

// Builds the fixed frame once: the header, then the rows box and the two empty cards, stacked in
// one column. It adds no rows and sets no visibility; rebuildLists() does both from the model, so
// the member pointers assigned here must exist before that runs.
QWidget *AppsView::buildListsTab()
{
    // Created without a parent, so the caller has to take ownership of the returned widget.
    auto *tab = new QWidget;
    auto *l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);
    auto *header = new QWidget(tab);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(12);
    hl->addWidget(label(QStringLiteral("Group keywords into lists - useful before launch or when planning metadata."), 13, 400,
                        Theme::Role::textSecondary, header),
                  0, Qt::AlignTop);
    hl->addStretch(1);
    // Starts with no codes or storefronts, only the stored selection; rebuildLists() supplies the
    // rest once the model has lists.
    m_listsFilter = new CountryFilterButton({}, {}, listsCountryFilter(), header);
    connect(m_listsFilter, &CountryFilterButton::selectionChanged, this, &AppsView::setListsCountryFilter);
    hl->addWidget(m_listsFilter, 0, Qt::AlignTop);
    auto *newList = new AppButton(QStringLiteral("New list"), QStringLiteral("plus"), AppButtonVariant::primary, AppButtonSize::small, header);
    newList->setToolTip(QStringLiteral("Create a keyword list"));
    connect(newList, &QAbstractButton::clicked, this, [this] { openNewListSheet(); });
    hl->addWidget(newList, 0, Qt::AlignTop);
    l->addWidget(header);

    m_listsBox = new QWidget(tab);
    m_listsLayout = new QVBoxLayout(m_listsBox);
    m_listsLayout->setContentsMargins(0, 0, 0, 0);
    m_listsLayout->setSpacing(0);
    l->addWidget(m_listsBox);

    m_listsFilteredEmpty = new OutlinedCard(150, 24, tab);
    {
        // The member is a plain QWidget pointer, so reaching box() takes a cast; it holds because
        // the card was created just above. Changing the card's class means changing the cast too.
        auto *box = static_cast<OutlinedCard *>(m_listsFilteredEmpty)->box();
        box->addWidget(new SymbolView(QStringLiteral("line.3.horizontal.decrease.circle"), 24, Theme::Role::textSecondary), 0, Qt::AlignHCenter);
        m_listsFilteredEmptyText = label(QString(), 13, 400, Theme::Role::textSecondary);
        box->addWidget(m_listsFilteredEmptyText, 0, Qt::AlignHCenter);
        auto *all = new AppButton(QStringLiteral("Show all countries"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
        // An empty code stands for no country filter.
        connect(all, &QAbstractButton::clicked, this, [this] { setListsCountryFilter(QString()); });
        box->addWidget(all, 0, Qt::AlignHCenter);
    }
    l->addWidget(m_listsFilteredEmpty);

    m_emptyLists = new OutlinedCard(200, 30, tab);
    {
        auto *box = static_cast<OutlinedCard *>(m_emptyLists)->box();
        box->addWidget(new SymbolView(QStringLiteral("list.bullet.rectangle"), 28, Theme::Role::textSecondary), 0, Qt::AlignHCenter);
        box->addWidget(label(QStringLiteral("No keyword lists yet"), 15, 600, Theme::Role::textPrimary), 0, Qt::AlignHCenter);
        auto *hint = label(QStringLiteral("Create a list here, or save one from Keyword Research."), 13, 400, Theme::Role::textSecondary);
        // This label is added without a layout alignment and so gets the full column width; the
        // text has to be centred inside the label itself.
        hint->setAlignment(Qt::AlignCenter);
        box->addWidget(hint);
    }
    l->addWidget(m_emptyLists);
    // The page is as tall as the taller tab; the spare height goes below the lists.
    l->addStretch(1);
    return tab;
}

// Brings the tab in line with the model and the stored filter, replacing every row. With three
// lists and a filter that matches none of them, the "No lists in" card shows; with no lists at
// all, the "No keyword lists yet" card shows, but only once loading is over. While the first load
// runs, the rows and both cards stay hidden.
void AppsView::rebuildLists()
{
    const QList<KeywordListSummary> &lists = m_model.keywordLists();
    const QString filter = listsCountryFilter();
    const QList<KeywordListSummary> shown = countryFilteredLists(lists, filter);
    // Collected from all lists, not the filtered ones, so the other countries can still be picked
    // while a filter is on. A country shared by two lists is passed twice.
    QStringList codes;
    for (const KeywordListSummary &l : lists)
        codes.append(l.country);
    m_listsFilter->setVisible(!lists.isEmpty());
    m_listsFilter->setCodes(codes);
    m_listsFilter->setStorefronts(m_model.storefronts());
    m_listsFilter->setSelection(filter);
    // The old rows and dividers have to go first, since the loop below only appends.
    kit::retireAll(m_listsLayout);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Dividers go between rows only: three lists give three rows and two dividers.
        if (i > 0)
            m_listsLayout->addWidget(new HairlineDivider);
        m_listsLayout->addWidget(listRow(shown.at(i)));
    }
    m_listsBox->setVisible(!shown.isEmpty());
    m_listsFilteredEmpty->setVisible(!lists.isEmpty() && shown.isEmpty());
    m_listsFilteredEmptyText->setText(QStringLiteral("No lists in ") + flagEmoji(filter) + QLatin1Char(' ') + filter.toUpper());
    m_emptyLists->setVisible(lists.isEmpty() && !m_model.isLoading());
}

// Builds one row without a parent; adding it to the lists layout gives it an owner. The handlers
// outlive this call, so they capture the id by value and never the list reference.
QWidget *AppsView::listRow(const KeywordListSummary &list)
{
    auto *row = new ListRowButton;
    row->setObjectName(QStringLiteral("listRow"));
    row->setAccessibleName(list.name);
    row->setCursor(Qt::PointingHandCursor);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(12);
    l->addWidget(new KeywordListTile(row));
    auto *col = new QWidget(row);
    auto *cl = new QVBoxLayout(col);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(2);
    cl->addWidget(label(list.name, 14, 500, Theme::Role::textPrimary, col));
    QString detail = flagEmoji(list.country) + QLatin1Char(' ') + list.country.toUpper();
    // Tests whether a count is present, not its value: a count of 0 still reads "0 keywords",
    // while an absent one leaves just the flag and country code.
    if (list.keywordsCount)
        detail += QStringLiteral("  · ") + groupedInteger(*list.keywordsCount) + QStringLiteral(" keywords");
    cl->addWidget(label(detail, 12, 400, Theme::Role::textSecondary, col));
    l->addWidget(col, 1);
    l->addWidget(new SymbolView(QStringLiteral("chevron.right"), 11, Theme::Role::textPrimary, 1.0, row));
    const qint64 id = list.id;
    connect(row, &QAbstractButton::clicked, this, [this, id] {
        // The router is a QPointer that may be null from the start or become null when the router
        // is destroyed; a click then does nothing.
        if (m_router)
            m_router->push(Route::list(id));
    });
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint &pos) {
        // popup() returns at once, so the menu must live on the heap. It deletes itself on close,
        // and as a child of the row it is also destroyed with the row.
        auto *menu = new QMenu(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *del = menu->addAction(QStringLiteral("Delete"));
        // The view, not the row, is the context here, so a rebuild that replaces the row doesn't
        // cut off the deletion's completion. The empty callback changes nothing on screen; the row
        // goes only when rebuildLists() next runs without that list.
        connect(del, &QAction::triggered, this, [this, id] { QCoro::connect(m_model.deleteList(id), this, [] {}); });
        // The position arrives in row coordinates, while popup() expects global ones.
        menu->popup(row->mapToGlobal(pos));
    });
    return row;
}
