/*
 * Shows the keyword lists as rows in a card, or a page with a New List button when there are none.
 * The model's changed signal drives render, which picks the page, updates the offline banner and
 * error lines, and rebuilds the rows only when the lists differ. A row paints itself and merely
 * signals a click or a delete request; the screen turns these into a router push or a call on the
 * model. Loading starts with the first show, not in the constructor.
 */
#include "keywords/lists/KeywordListsView.h"

#include "app/AppRouter.h"
#include "keywords/lists/ListScreenFrame.h"
#include "keywords/lists/NewListSheet.h"
#include "ui/controls/PageBackground.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Retire.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 900;

using listscreen::plainLabel;
} // namespace

// ---- a row ------------------------------------------------------------------------------------

KeywordListRowButton::KeywordListRowButton(KeywordListSummary list, QWidget *parent) : PlainButton(parent), m_list(std::move(list))
{
    setCursor(Qt::PointingHandCursor);
    // The row paints its text itself and has no child labels, so the name and description set here
    // are what a screen reader can announce.
    setAccessibleName(m_list.name);
    setAccessibleDescription(storefrontText(m_list.country) + QStringLiteral(", ") + countText(m_list.keywordsCount));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString KeywordListRowButton::storefrontText(const QString &country)
{
    return flagEmoji(country) + QLatin1Char(' ') + country.toUpper();
}

QString KeywordListRowButton::countText(const std::optional<qint64> &count)
{
    // A missing count gives an empty text, which paintEvent takes as a sign to draw nothing. A
    // count of zero still gives a text.
    return count ? groupedInteger(*count) + QStringLiteral(" keywords") : QString();
}

QSize KeywordListRowButton::sizeHint() const
{
    const int text = QFontMetrics(appFont(14, 500)).height() + 2 + QFontMetrics(appFont(11, 400)).height();
    return QSize(400, std::max(24, text) + 24);
}

void KeywordListRowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovering())
        p.fillRect(rect(), Theme::opacity(Theme::subtleFill(), 0.5));
    const QRect content = rect().adjusted(16, 12, -16, -12);
    // x moves in from the left and right moves in from the right as pieces are drawn; the name and
    // storefront get what is left between them.
    int x = content.left();
    // The 16 px symbol sits 4 px inside a 24 px slot. The half pixel makes up for QRect::center
    // being a whole number: content 33 px high has its middle at 16.5, but center gives 16.
    paintSymbol(p, QRectF(x + 4, content.center().y() - 8 + 0.5, 16, 16), QStringLiteral("list.bullet.rectangle"), Theme::accentBlue());
    x += 24 + 12;

    // Trailing: chevron, then the count. The chevron's strokes are thin: drawn in the primary
    // text colour they reach 3:1 on the page as drawn, where the secondary grey fell short.
    int right = content.right();
    const QFont chevronFont = appFont(11, 600);
    paintSymbol(p, QRectF(right - 9, content.center().y() - 5.5 + 0.5, 11, 11), QStringLiteral("chevron.right"),
                Theme::textPrimary());
    right -= 11 + 12;
    const QString count = countText(m_list.keywordsCount);
    if (!count.isEmpty()) {
        // Digits of equal width keep the counts lined up from row to row.
        const QFont f = tabularDigits(appFont(13, 400));
        p.setFont(f);
        p.setPen(Theme::textSecondary());
        const int w = QFontMetrics(f).horizontalAdvance(count);
        // QRect::right is the last pixel inside the rectangle, so a width of w + 1 starting at
        // right - w ends exactly on it.
        p.drawText(QRect(right - w, content.top(), w + 1, content.height()), Qt::AlignVCenter | Qt::AlignRight, count);
        // Space is taken only when a count was drawn; without one the name runs on up to the
        // chevron's gap.
        right -= w + 12;
    }

    const QFont nameFont = appFont(14, 500);
    const QFont lineFont = appFont(11, 400);
    const int nameH = QFontMetrics(nameFont).height();
    const int lineH = QFontMetrics(lineFont).height();
    // Centres both lines as one block. In a row 57 px high the centre is 28 and half of 33 rounds
    // down to 16, so the name starts at 12, the top margin.
    const int top = content.center().y() - (nameH + 2 + lineH) / 2;
    // In a very narrow row the icon and count can meet, which would make the width negative.
    const int width = std::max(0, right - x);
    p.setFont(nameFont);
    p.setPen(Theme::textPrimary());
    p.drawText(QRect(x, top, width, nameH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(nameFont).elidedText(m_list.name, Qt::ElideRight, width));
    p.setFont(lineFont);
    p.setPen(Theme::textSecondary());
    p.drawText(QRect(x, top + nameH + 2, width, lineH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               storefrontText(m_list.country));
    Q_UNUSED(chevronFont);
    // Drawn last so that nothing covers it, and inset by 2 px so the ring stays inside the row.
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
}

void KeywordListRowButton::showContextMenu(const QPoint &globalPos)
{
    // The menu is built on first use and then kept, so the action is connected once and one choice
    // emits one request.
    if (!m_menu) {
        m_menu = new QMenu(this);  // owned by the row
        QAction *remove = m_menu->addAction(QStringLiteral("Delete"));
        connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(m_list.id); });
    }
    // popup returns at once; the choice arrives later through the action's signal.
    m_menu->popup(globalPos);
}

void KeywordListRowButton::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->globalPos());
    // An accepted event does not travel on to the parent widget.
    event->accept();
}

// ---- the screen -------------------------------------------------------------------------------

KeywordListsView::KeywordListsView(std::unique_ptr<KeywordListsViewModel> model, AppRouter *router, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_router(router)
{
    setObjectName(QStringLiteral("KeywordListsView"));
    setWindowTitle(QStringLiteral("Lists"));
    // Has to come first, because applyTheme and render use the widgets made here. Both are also
    // called directly below, since the signals report only later changes.
    build();
    connect(m_model.get(), &KeywordListsViewModel::changed, this, &KeywordListsView::render);
    connect(&Theme::shared(), &Theme::changed, this, &KeywordListsView::applyTheme);
    applyTheme();
    render();
}

// m_model is freed before the QWidget base deletes child widgets, so a sheet left to the base
// would outlast the store it uses. Without a sheet the pointer is null and the delete does
// nothing.
KeywordListsView::~KeywordListsView()
{
    // An open sheet works on this screen's store; it goes with the screen.
    delete m_sheet.data();
}

void KeywordListsView::build()
{
    // The two pages share the same space and one shows at a time, in the order of neither: render
    // picks by widget.
    m_stack = new QStackedLayout(this);

    // Empty state.
    m_empty = new QWidget(this);
    auto *el = new QVBoxLayout(m_empty);
    el->setSpacing(10);
    // This stretch and the one at the end share the spare height, which keeps the message in the
    // middle.
    el->addStretch(1);
    el->addWidget(new SymbolView(QStringLiteral("list.bullet.rectangle"), 34, Theme::Role::textSecondary, 1.0, m_empty), 0, Qt::AlignHCenter);
    auto *heading = plainLabel(QStringLiteral("No keyword lists"), appFont(17, 600), Theme::Role::textPrimary, m_empty);
    heading->setAlignment(Qt::AlignHCenter);
    el->addWidget(heading);
    auto *description = plainLabel(QStringLiteral("Group keywords into lists - useful before launch or when planning metadata."),
                                   appFont(13, 400), Theme::Role::textSecondary, m_empty);
    description->setAlignment(Qt::AlignHCenter);
    description->setWordWrap(true);
    el->addWidget(description);
    auto *emptyNew = new AppButton(QStringLiteral("New List"), QStringLiteral("plus"), AppButtonVariant::primary, AppButtonSize::regular, m_empty);
    connect(emptyNew, &QAbstractButton::clicked, this, &KeywordListsView::openNewList);
    el->addWidget(emptyNew, 0, Qt::AlignHCenter);
    // The other page has its own error line. This one is needed because a failed first load leaves
    // no lists, and so this page is the one in view.
    m_emptyError = plainLabel(QString(), appFont(11, 400), Theme::Role::negativeRed, m_empty);
    m_emptyError->setAlignment(Qt::AlignHCenter);
    m_emptyError->setWordWrap(true);
    el->addWidget(m_emptyError);
    el->addStretch(1);
    m_stack->addWidget(m_empty);

    // The lists.
    const listscreen::Page page = listscreen::makePage(this, kColumnWidth);
    m_scroll = page.scroll;
    QWidget *column = page.column;
    QVBoxLayout *cl = page.layout;
    m_offline = new OfflineBanner(column);
    cl->addWidget(m_offline);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = plainLabel(QStringLiteral("Lists"), appFont(26, 600), Theme::Role::textPrimary, column);
    QFont tf = title->font();
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title->setFont(tf);
    titles->addWidget(title);
    titles->addWidget(plainLabel(QStringLiteral("Group keywords into lists for planning and metadata work"), appFont(13, 400),
                                 Theme::Role::textSecondary, column));
    header->addLayout(titles);
    header->addStretch(1);
    m_newList = new AppButton(QStringLiteral("New list"), QStringLiteral("plus"), AppButtonVariant::primary, AppButtonSize::regular, column);
    connect(m_newList, &QAbstractButton::clicked, this, &KeywordListsView::openNewList);
    header->addWidget(m_newList, 0, Qt::AlignTop);
    cl->addLayout(header);

    m_error = listscreen::makeErrorLine(column);
    cl->addWidget(m_error);

    m_card = new Card(0, nullptr, column);
    // Stays empty here; render fills it with rows and dividers.
    m_rowsLayout = m_card->contentLayout();
    // No gap, so dividers touch the rows above and below them.
    m_rowsLayout->setSpacing(0);
    cl->addWidget(m_card);
    // Takes the spare height, so a short card stays at the top and is not stretched.
    cl->addStretch(1);
    m_stack->addWidget(m_scroll);
}

bool KeywordListsView::showsEmptyState() const
{
    // Reads the page actually chosen, so the answer is that of the last render, not of a model
    // change still to be drawn.
    return m_stack->currentWidget() == m_empty;
}

void KeywordListsView::render()
{
    const bool empty = m_model->lists().isEmpty();
    // Holding no lists is enough for the empty page, whatever the reason, an unfinished load
    // included.
    m_stack->setCurrentWidget(empty ? m_empty : static_cast<QWidget *>(m_scroll));
    m_offline->setVisible(m_model->isOffline());
    listscreen::showError(m_error, m_model->errorMessage());
    listscreen::showError(m_emptyError, m_model->errorMessage());

    // changed also fires for errors and the offline flag. Leaving equal lists alone keeps the row
    // widgets, and with them keyboard focus and an open context menu.
    if (m_model->lists() == m_shown && m_rows.size() == m_shown.size())
        return;
    m_shown = m_model->lists();
    // Rebuild the card's rows: one per list, a divider before every row but the first.
    kit::retireAll(m_rowsLayout);
    // The old pointers belong to retired rows. Were they kept, the test below would also put a
    // divider above the first row.
    m_rows.clear();
    for (const KeywordListSummary &list : m_shown) {
        // Three lists give three rows and two dividers.
        if (!m_rows.isEmpty())
            m_rowsLayout->addWidget(new HairlineDivider(m_card));
        auto *row = new KeywordListRowButton(list, m_card);
        // Copied because the click handler runs long after the loop's reference has gone.
        const qint64 id = list.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { openList(id); });
        connect(row, &KeywordListRowButton::deleteRequested, this, &KeywordListsView::deleteList);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

void KeywordListsView::applyTheme()
{
    kit::applyPageBackground(this, m_scroll);
}

void KeywordListsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restored window. The flag
    // covers the rest: hiding the screen and showing it again does not load a second time.
    if (!event->spontaneous() && !m_started) {
        m_started = true;
        // Not awaited, since an event handler cannot wait; the load runs on and reports through
        // changed.
        startUp();
    }
}

QCoro::Task<void> KeywordListsView::startUp()
{
    QCoro::Task<void> loading = m_model->load();
    co_await std::move(loading);
}

void KeywordListsView::openNewList()
{
    // A second request brings the present sheet forward, so two sheets never work on the same
    // model side by side.
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    m_sheet = makeNewListSheet(*m_model, this);
    m_sheet->open();
}

void KeywordListsView::openList(qint64 id)
{
    // Without a router a click on a row does nothing.
    if (m_router)
        m_router->push(Route::list(id));
}

void KeywordListsView::deleteList(qint64 id)
{
    m_model->deleteList(id);  // runs on by itself; the row goes once the backend confirmed
}

#include "moc_KeywordListsView.cpp"
