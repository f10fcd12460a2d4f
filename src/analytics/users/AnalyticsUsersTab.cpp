/*
 * Shows the installs as a list card with a search field, and leaves all state to the model.
 * Typing, clearing, retrying and "Show more" call the model; its changed signal brings render(),
 * which sets the widgets from that state and picks one of the stack's four pages.
 * AnalyticsUsersRows passes the model's rows to the list view, and the delegate paints them on
 * column positions shared with the titles. The list doesn't scroll by itself, so fitListHeight()
 * has to follow changes of rows and of page. Opening an install leaves its id in the store as an
 * anchor, which a later showEvent() takes to bring that row back to the middle.
 */
#include "analytics/users/AnalyticsUsersTab.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/users/AnalyticsUsersModel.h"
#include "analytics/users/InstallTexts.h"
#include "analytics/users/LivePainting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/Retire.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/RowActivation.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A line of 20 with 10 above and below, so 40. sizeHint() and fitListHeight() both build on it; if
// they disagreed, the last row would be cut or a blank band left under it.
constexpr int kUsersRowHeight = 10 + 20 + 10;
// Column widths after the install column, in order: platform, version, country, last seen,
// furthest, the chevron.
constexpr int kUsersColumns[] = {88, 80, 128, 88, 144, 12};
constexpr int kUsersGap = 16;

struct UsersColumns {
    int install;
    QList<int> lefts;  // left of each column, install first
};

UsersColumns usersColumns(int width)
{
    // The fixed columns take 540 and their six gaps 96, so the install column gets the width less
    // 636 and the side margins of 32. At 1000 that is 332, with lefts of 16, 364, 468, 564, 708,
    // 812 and 972; the chevron ends at 984. Below a width of 808 the install column stays at 140
    // and the last columns run past the right margin.
    int fixed = 0;
    for (int w : kUsersColumns)
        fixed += w + kUsersGap;
    UsersColumns c;
    c.install = std::max(140, width - 32 - fixed);
    int x = 16;
    c.lefts << x;
    x += c.install + kUsersGap;
    for (int w : kUsersColumns) {
        c.lefts << x;
        x += w + kUsersGap;
    }
    return c;
}

// Only holds a height of 1 in the layout. The tab's paintEvent() finds these widgets by their
// object name and fills them, so a divider under another name would stay blank.
QWidget *usersDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, false);
    line->setObjectName(QStringLiteral("usersDivider"));
    line->installEventFilter(parent);
    return line;
}

// Places its titles with usersColumns(), as the rows do, so both stay in line without a shared
// layout. The seventh column, the chevron, has no title.
class UsersColumnHeader final : public QWidget {
public:
    explicit UsersColumnHeader(QWidget *parent) : QWidget(parent) { setFixedHeight(8 + QFontMetrics(appFont(11, 500)).height() + 8); }
    // The list whose columns the titles stand over (its viewport may be narrowed by a scroll bar).
    QPointer<QListView> list;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = appFont(11, 500);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        p.setFont(f);
        p.setPen(Theme::textSecondary());
        // The strip's own width serves while the list is hidden, on the empty, problem and
        // skeleton pages.
        const UsersColumns c = usersColumns(list && list->isVisible() ? list->viewport()->width() : width());
        const QStringList titles = {"INSTALL", "PLATFORM", "VERSION", "COUNTRY", "LAST SEEN", "FURTHEST"};
        for (int i = 0; i < titles.size(); ++i)
            p.drawText(c.lefts[i], 8 + QFontMetrics(f).ascent(), titles[i]);
    }
};

class UsersRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The first row is 40 high and the later ones 41: the extra pixel is the hairline that
        // paint() draws at their top, so lines stand only between rows.
        return QSize(option.rect.width(), kUsersRowHeight + (index.row() > 0 ? 1 : 0));
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast is unchecked, so the view has to hold AnalyticsUsersRows itself as its model;
        // with a proxy model in between this would be undefined behaviour.
        const auto *rows = static_cast<const AnalyticsUsersRows *>(index.model());
        const AnalyticsInstallRow &row = rows->row(index.row());
        QRect r = option.rect;
        p->save();
        if (index.row() > 0) {
            p->fillRect(QRect(r.left(), r.top(), r.width(), 1), Theme::hairline());
            // From here r is the row without its hairline, so the hover fill leaves the line alone
            // and the contents sit as they do in the first row.
            r.setTop(r.top() + 1);
        }
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, Theme::opacity(Theme::subtleFill(), 0.5));
        const UsersColumns c = usersColumns(r.width());
        const QFont mono = monospacedFont(13), body = appFont(13), digits = tabularDigits(appFont(13));
        const QFontMetrics mm(mono), bm(body);
        const int mid = r.top() + r.height() / 2;
        const int baseline = mid + bm.ascent() / 2 - 1;
        // Install: short id, the person mark, the debug badge.
        int x = r.left() + c.lefts[0];
        p->setFont(mono);
        p->setPen(Theme::textPrimary());
        p->drawText(x, mid + mm.ascent() / 2 - 1, mm.elidedText(row.installIdShort, Qt::ElideRight, c.install));
        // x moves on past each part that was drawn, so the debug badge closes up to the id when
        // there is no person mark.
        x += mm.horizontalAdvance(row.installIdShort) + 8;
        if (row.externalUserIdPresent) {
            // Made at the device's pixel ratio, then drawn whole into 12 by 12 logical units, so
            // it stays sharp on a dense screen.
            const QPixmap person = symbolPixmap(QStringLiteral("person"), Theme::textSecondary(), 12, p->device()->devicePixelRatioF());
            p->drawPixmap(QRectF(x, mid - 6, 12, 12), person, QRectF(person.rect()));
            x += 12 + 8;
        }
        if (row.debug)
            livepaint::paintBadge(*p, QPoint(x, mid - livepaint::badgeSize(QStringLiteral("debug")).height() / 2), QStringLiteral("debug"));
        p->setFont(body);
        p->setPen(Theme::textPrimary());
        p->drawText(r.left() + c.lefts[1], baseline, analyticsPlatformLabel(row.platform));
        p->setFont(digits);
        p->drawText(r.left() + c.lefts[2], baseline, bm.elidedText(row.appVersion.value_or(QStringLiteral("-")), Qt::ElideRight, kUsersColumns[1]));
        p->setFont(body);
        p->drawText(r.left() + c.lefts[3], baseline,
                    bm.elidedText(row.country ? analyticsCountryName(*row.country) : QStringLiteral("-"), Qt::ElideRight, kUsersColumns[2]));
        p->setFont(digits);
        // The text depends on the present moment, so a painted row ages without any change of
        // data. The LiveTickRepaint made in the constructor updates the viewport for this reason.
        p->drawText(r.left() + c.lefts[4], baseline, analyticsShortRelativeTime(row.lastSeenAt, livepaint::nowFor(qobject_cast<const QWidget *>(option.widget))));
        const QSize chip = livepaint::chipSize(row.furthest.label, 1);
        livepaint::paintChip(*p, QPoint(r.left() + c.lefts[5], mid - chip.height() / 2), row.furthest.label, stageTone(row.furthest.kind), 1, false, false);
        const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), Theme::textSecondary(), 11, p->device()->devicePixelRatioF());
        p->drawPixmap(QRectF(r.left() + c.lefts[6], mid - 5.5, 11, 11), chevron, QRectF(chevron.rect()));
        p->restore();
    }
};

// Stands in for the list while there are neither rows nor a failure to show. The stretch within
// each line pushes its last two bars to the right; the one below keeps the lines at the top.
class UsersSkeleton final : public QWidget {
public:
    explicit UsersSkeleton(QWidget *parent) : QWidget(parent)
    {
        setAccessibleName(QStringLiteral("Loading"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(14);
        for (int i = 0; i < 10; ++i) {
            auto *line = new QHBoxLayout;
            line->setSpacing(16);
            line->addWidget(new SkeletonBar(96, 14, this));
            line->addWidget(new SkeletonBar(56, 14, this));
            line->addWidget(new SkeletonBar(48, 14, this));
            line->addStretch(1);
            line->addWidget(new SkeletonBar(64, 14, this));
            line->addWidget(new SkeletonBar(80, 18, this));
            column->addLayout(line);
        }
        column->addStretch(1);
    }
};

} // namespace

AnalyticsUsersRows::AnalyticsUsersRows(AnalyticsUsersModel &model, QObject *parent) : QAbstractListModel(parent), m_model(model)
{
    // m_count is the count the view was last told of. When the model's signals arrive its rows
    // have already changed, while Qt expects the old count until a reset or insert has begun, so
    // rowCount() answers from here and not from the model.
    m_count = m_model.rows() ? int(m_model.rows()->size()) : 0;
    connect(&model, &AnalyticsUsersModel::rowsReset, this, [this] {
        beginResetModel();
        m_count = m_model.rows() ? int(m_model.rows()->size()) : 0;
        endResetModel();
    });
    connect(&model, &AnalyticsUsersModel::rowsAppended, this, [this](int from) {
        const int now = m_model.rows() ? int(m_model.rows()->size()) : 0;
        // An insert is announced only when it continues the known rows: with m_count 30, from 30
        // and 50 rows now, it covers 30 to 49. If every added row was a duplicate the range would
        // be 30 to 29, which beginInsertRows() doesn't allow, so that case resets, as does a count
        // out of step.
        if (now <= from || from != m_count) {
            beginResetModel();
            m_count = now;
            endResetModel();
            return;
        }
        beginInsertRows({}, from, now - 1);
        m_count = now;
        endInsertRows();
    });
}

int AnalyticsUsersRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

// Needs the model to have rows and i to be below rowCount(); neither is checked here. The
// reference points into the model's list, so don't keep it across a change of the rows.
const AnalyticsInstallRow &AnalyticsUsersRows::row(int i) const
{
    return (*m_model.rows())[i];
}

QVariant AnalyticsUsersRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return {};
    const AnalyticsInstallRow &r = row(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(QStringLiteral("Install ") + r.installIdShort + QStringLiteral(", ") + r.furthest.label);
    if (role == Qt::ToolTipRole && r.externalUserIdPresent)
        return QStringLiteral("Has a user id");
    // The install's id goes with the index, so openRow needs nothing but the index it is given.
    if (role == Qt::UserRole)
        return r.id;
    return {};
}

AnalyticsUsersTab::AnalyticsUsersTab(AnalyticsAppStore &store, AnalyticsUsersModel &model, QWidget *parent)
    : QWidget(parent), m_store(store), m_model(model), m_rows(new AnalyticsUsersRows(model, this))
{
    setObjectName(QStringLiteral("analyticsUsersTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("usersCard"));
    outer->addWidget(m_card);
    auto *column = new QVBoxLayout(m_card);
    // The margin of 1 keeps the children off the border that paintEvent() draws round the card.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    // Header: title, search field.
    auto *header = new QWidget(m_card);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(12);
    m_title = new ThemedLabel(model.listTitle(), appFont(14, 600), Theme::Role::textPrimary, 1.0, header);
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    auto *field = new QWidget(header);
    field->setObjectName(QStringLiteral("usersSearchField"));
    field->setFixedSize(320, 32);
    field->installEventFilter(this);
    // 6 on the right: the clear button's symbol stands 10 from the edge in its wider target.
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(10, 0, 6, 0);
    fieldRow->setSpacing(7);
    auto *glass = new SymbolView(QStringLiteral("magnifyingglass"), 12, Theme::Role::textSecondary, 1.0, field);
    glass->setObjectName(QStringLiteral("usersSearchGlass"));
    fieldRow->addWidget(glass);
    m_search = new QLineEdit(field);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Install id or user id"));
    m_search->setAccessibleName(QStringLiteral("Search by install id or user id"));
    // What is typed is an id, set monospaced; the placeholder is words, in the app's face.
    const auto searchFont = [this] { m_search->setFont(m_search->text().isEmpty() ? appFont(13) : monospacedFont(13)); };
    searchFont();
    // Connected before the setText() below, so a search restored from the model gets the
    // monospaced face too.
    connect(m_search, &QLineEdit::textChanged, m_search, searchFont);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_search->setText(model.typed());
    auto searchColors = [this] {
        QPalette pal = m_search->palette();
        pal.setColor(QPalette::Text, Theme::textPrimary());
        pal.setColor(QPalette::PlaceholderText, Theme::textTertiary());
        m_search->setPalette(pal);
    };
    searchColors();
    connect(&Theme::shared(), &Theme::changed, m_search, searchColors);
    fieldRow->addWidget(m_search, 1);
    m_clear = new RingedToolButton(field);
    // Tinted again in a new appearance.
    const auto clearIcon = [this] { m_clear->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), Theme::textTertiary(), 14)); };
    clearIcon();
    kit::followTheme(m_clear, clearIcon);
    m_clear->setFixedSize(kit::kMinimumTarget, kit::kMinimumTarget);
    m_clear->setToolTip(QStringLiteral("Clear the search"));
    m_clear->setAccessibleName(QStringLiteral("Clear the search"));
    // It goes with the text it cleared: the search takes the focus back.
    m_search->setObjectName(QStringLiteral("usersSearch"));
    kit::setFocusSuccessor(m_clear, {m_search->objectName()});
    fieldRow->addWidget(m_clear);
    // The frame, painted by the tab, rings while the search holds the keyboard's focus.
    kit::ringFocusOf(field, m_search, 6);
    headerRow->addWidget(field);
    column->addWidget(header);
    column->addWidget(usersDivider(m_card));
    auto *columnHeader = new UsersColumnHeader(m_card);
    column->addWidget(columnHeader);
    column->addWidget(usersDivider(m_card));

    // Failure banner above the rows.
    m_banner = new QWidget(m_card);
    auto *bannerColumn = new QVBoxLayout(m_banner);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(0);
    auto *bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(16, 6, 16, 6);
    bannerRow->setSpacing(10);
    m_bannerText = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, m_banner);
    m_bannerText->setWordWrap(true);
    auto *bannerRetry = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_banner);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addWidget(bannerRetry);
    bannerColumn->addLayout(bannerRow);
    bannerColumn->addWidget(usersDivider(m_banner));
    column->addWidget(m_banner);

    // Content.
    auto *content = new QWidget(m_card);
    m_stack = new QStackedLayout(content);
    m_list = new QListView(content);
    m_list->setAccessibleName(QStringLiteral("Installs"));
    // The titles are built before the list, so they learn of it only here.
    columnHeader->list = m_list;
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new UsersRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // The first row is a pixel lower than the others. With uniform sizes the view would use one
    // row's height for all of them, and the rows would drift from fitListHeight()'s sum.
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as its rows: the frame's page scrolls, not the list (a list of its own height
    // inside the page cut a row at its bottom above a blank band, with a scroll bar of its own).
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);
    new LiveTickRepaint(m_list, [this] { m_list->viewport()->update(); });
    m_empty = new ThemedLabel(QString(), appFont(13), Theme::Role::textSecondary, 1.0, content);
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(16, 56, 16, 56);
    m_problem = new AnalyticsProblem(QString(), content);
    m_skeleton = new UsersSkeleton(content);
    // The order has to match the values of Content, because render() casts m_content to the index
    // of the page to show.
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_problem);
    m_stack->addWidget(m_skeleton);
    column->addWidget(content, 1);

    // Footer: "Show more" and its failure.
    m_footer = new QWidget(m_card);
    auto *footerColumn = new QVBoxLayout(m_footer);
    footerColumn->setContentsMargins(0, 0, 0, 8);
    footerColumn->setSpacing(4);
    footerColumn->addWidget(usersDivider(m_footer));
    footerColumn->addSpacing(4);
    m_showMore = new AppButton(QStringLiteral("Show more"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_footer);
    footerColumn->addWidget(m_showMore, 0, Qt::AlignHCenter);
    m_moreError = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, m_footer);
    footerColumn->addWidget(m_moreError, 0, Qt::AlignHCenter);
    column->addWidget(m_footer);

    // The model's operations; the loads finish on the model even when the page goes.
    QPointer<AnalyticsUsersModel> target(&model);
    // textEdited comes only from the user's own edits, so the setText() in render() doesn't return
    // to the model as typing.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.updateTyped(text); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // clear() emits no textEdited, so the model is told separately; the unfiltered list then
        // loads after the same pause as for typing.
        m_search->clear();
        m_model.updateTyped(QString());
    });
    // Loads the committed term again, even when newer text in the field is still waiting for its
    // pause to end.
    auto retry = [target] {
        if (target)
            QCoro::connect(target->load(), target.data(), [] {});
    };
    connect(bannerRetry, &QAbstractButton::clicked, this, retry);
    connect(m_problem, &AnalyticsProblem::retry, this, retry);
    connect(m_showMore, &QAbstractButton::clicked, this, [target] {
        if (target)
            QCoro::connect(target->loadMore(), target.data(), [] {});
    });
    auto openRow = [this](const QModelIndex &index) { openInstall(index.data(Qt::UserRole).toLongLong()); };
    connect(m_list, &QListView::clicked, this, openRow);
    rowactivation::install(m_list, openRow);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_rows, signal, this, &AnalyticsUsersTab::fitListHeight);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &AnalyticsUsersTab::fitListHeight);
    connect(&model, &AnalyticsUsersModel::changed, this, &AnalyticsUsersTab::render);
    // Direct connections run in the order they were made. AnalyticsUsersRows connected to
    // rowsReset in its own constructor, so it has already taken the new count when
    // scrollToAnchor() walks its rows.
    connect(&model, &AnalyticsUsersModel::rowsReset, this, &AnalyticsUsersTab::scrollToAnchor);
    render();
}

void AnalyticsUsersTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored from minimised keeps the rows "Show more" added.
    if (event->spontaneous())
        return;
    // Taken before appear(), which either keeps the rows or starts a load. Kept rows are searched
    // by the call at the end; loaded ones when rowsReset arrives.
    if (const auto anchor = m_store.takeScrollAnchor(AnalyticsPage::plain(AnalyticsPage::Kind::users)))
        m_pendingAnchor = anchor->installId;
    m_model.appear(m_store.previousPage());
    scrollToAnchor();
}

void AnalyticsUsersTab::scrollToAnchor()
{
    // Without rows the anchor waits for the next rowsReset. It is cleared only once its row is
    // found, so an install that isn't in the first page leaves it pending.
    if (!m_pendingAnchor || !m_model.rows())
        return;
    for (int i = 0; i < m_rows->rowCount(); ++i)
        if (m_rows->row(i).id == *m_pendingAnchor) {
            m_pendingAnchor.reset();
            fitListHeight();
            // Once the page has taken the list's new height: the row in the middle of the page.
            QTimer::singleShot(0, this, [self = QPointer<AnalyticsUsersTab>(this), i] {
                if (self)
                    self->centreRow(i);
            });
            return;
        }
}

void AnalyticsUsersTab::centreRow(int row)
{
    // The row number was found before the timer ran and the rows may have been replaced since, so
    // one past the end is dropped.
    if (row < 0 || row >= m_rows->rowCount())
        return;
    QScrollArea *page = nullptr;
    // The nearest scroll area above the tab is the page that moves. Without one, the list is asked
    // to scroll itself.
    for (QWidget *p = parentWidget(); p && !page; p = p->parentWidget())
        page = qobject_cast<QScrollArea *>(p);
    if (!page || !page->widget()) {
        m_list->scrollTo(m_rows->index(row, 0), QAbstractItemView::PositionAtCenter);
        return;
    }
    // Applies the list's new height now; otherwise the position mapped below could still come from
    // the old layout.
    if (QLayout *layout = page->widget()->layout())
        layout->activate();
    const QRect rect = m_list->visualRect(m_rows->index(row, 0));
    const QPoint centre = m_list->viewport()->mapTo(page->widget(), rect.center());
    // A margin of half the viewport leaves one position that fits: with a viewport 600 high and
    // the row's centre at 1000, the page shows 700 to 1300. Near the top or bottom the scroll
    // range stops it short of the middle.
    page->ensureVisible(centre.x(), centre.y(), 0, page->viewport()->height() / 2);
}

void AnalyticsUsersTab::fitListHeight()
{
    // Only while the rows show: the stack is as tall as its tallest page, the hidden list too.
    if (m_content != Content::rows) {
        m_list->setMinimumHeight(0);
        m_list->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Has to equal the sum of the delegate's heights: three rows give 3 * 40 plus 2 hairlines,
    // 122. The max() keeps an empty list from counting -1 hairlines.
    const int rows = m_rows->rowCount();
    const int height = rows * kUsersRowHeight + std::max(0, rows - 1) + 2 * m_list->frameWidth();
    // An unchanged height is not set again, so the frequent calls from render() ask for no new
    // layout.
    if (m_list->minimumHeight() != height || m_list->maximumHeight() != height)
        m_list->setFixedHeight(height);
}

void AnalyticsUsersTab::openInstall(qint64 installId)
{
    // Stored before open() moves on to the other page, under the same users page key that
    // showEvent() takes it by.
    m_store.scrollAnchors.insert(AnalyticsPage::plain(AnalyticsPage::Kind::users), AnalyticsScrollAnchor{installId});
    m_store.open(AnalyticsPage::user(installId));
}

QString AnalyticsUsersTab::titleText() const
{
    return m_title->text();
}

bool AnalyticsUsersTab::bannerShown() const
{
    // isHidden() gives what render() decided even while the tab itself is off screen, when
    // isVisible() would be false.
    return !m_banner->isHidden();
}

bool AnalyticsUsersTab::footerShown() const
{
    return !m_footer->isHidden();
}

qreal AnalyticsUsersTab::cardOpacity() const
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_card->graphicsEffect());
    // The effect exists only while the card is dimmed, so having none means full opacity.
    return effect ? effect->opacity() : 1.0;
}

void AnalyticsUsersTab::render()
{
    m_title->setText(m_model.listTitle());
    // setText() moves the cursor to the end, so it is called only when the texts differ, for
    // example after the model cut a long text at its limit.
    if (m_search->text() != m_model.typed())
        m_search->setText(m_model.typed());
    m_clear->setVisible(!m_model.typed().isEmpty());
    const auto &rows = m_model.rows();
    const bool loading = m_model.isLoading();
    m_bannerText->setText(m_model.errorMessage().value_or(QString()));
    // A failure has two places: this banner when there are rows to keep showing, and the problem
    // page when there are none.
    m_banner->setVisible(rows && m_model.errorMessage() && !loading);
    // An empty list and absent rows are different: the empty list is an answer and gets the empty
    // text, while absent rows mean there is no answer to show, so the problem or the skeleton
    // takes the page.
    if (rows && !rows->isEmpty())
        m_content = Content::rows;
    else if (rows)
        m_content = Content::empty;
    else if (m_model.errorMessage() && !loading)
        m_content = Content::problem;
    else
        m_content = Content::skeleton;
    m_empty->setText(m_model.emptyText());
    m_problem->setMessage(m_model.errorMessage().value_or(QString()));
    m_stack->setCurrentIndex(int(m_content));
    // Comes after m_content is set, since the list's height is fixed only on the rows page and
    // released on the others.
    fitListHeight();
    m_footer->setVisible(m_model.nextBefore() && rows && !rows->isEmpty());
    m_showMore->setLoading(m_model.isLoadingMore());
    m_showMore->setEnabled(!m_model.isLoadingMore());
    m_moreError->setText(m_model.moreError().value_or(QString()));
    m_moreError->setVisible(m_model.moreError() && !m_model.isLoadingMore());
    // Rows being reloaded stay in view at 0.6. The effect is made once and kept through repeated
    // renders; setGraphicsEffect(nullptr) deletes it, so no pointer to it is held.
    const bool dim = loading && rows;
    if (dim && !m_card->graphicsEffect()) {
        auto *effect = new QGraphicsOpacityEffect(m_card);
        effect->setOpacity(0.6);
        m_card->setGraphicsEffect(effect);
    } else if (!dim && m_card->graphicsEffect()) {
        m_card->setGraphicsEffect(nullptr);
    }
}

// The tab paints these parts and not the card, so the card's opacity effect doesn't reach them:
// while dimmed, the background, border, dividers and search frame keep full strength and only the
// card's children fade. Dividers in a hidden banner or footer are skipped by the visibility test.
void AnalyticsUsersTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(m_card->geometry());
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::cardBackground());
    p.drawRoundedRect(card, 12, 12);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the line of width 1 on whole pixels inside the card; the radius
    // shrinks by the same half, from 12 to 11.5.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    // The dividers and the search field are drawn here, under the card's children.
    for (QWidget *line : m_card->findChildren<QWidget *>(QStringLiteral("usersDivider")))
        if (line->isVisible())
            p.fillRect(QRectF(QPointF(line->mapTo(this, QPoint(0, 0))), QSizeF(line->size())), Theme::hairline());
    if (auto *field = m_card->findChild<QWidget *>(QStringLiteral("usersSearchField"))) {
        // The field lies inside the header, so its own geometry() would be relative to that;
        // mapTo() gives the place in the tab's coordinates, where this painter works.
        const QRectF f(QPointF(field->mapTo(this, QPoint(0, 0))), QSizeF(field->size()));
        p.setBrush(Theme::opacity(Theme::subtleFill(), 0.35));
        p.setPen(QPen(Theme::hairline(), 1));
        p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

#include "moc_AnalyticsUsersTab.cpp"
