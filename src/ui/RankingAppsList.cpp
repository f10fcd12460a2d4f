/*
 * Shows the apps ranking for a term as painted rows, followed by an empty state or a footer with a
 * spinner, an error or a "Load more" button. The list model holds the apps and the loading state.
 * Its appsChanged signal updates the item model's copy of the rows and requests icons, while its
 * changed signal runs render, which sets heights and visibility afresh from that state. Button
 * clicks go straight to the list model and come back through those signals. The first show tells
 * the model to appear. A trash button that turns red under the pointer is defined at the end.
 */
#include "ui/RankingAppsList.h"

#include "ui/table/RowActivation.h"

#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Retire.h"
#include "ui/controls/PageScroll.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// ---- rows ----------------------------------------------------------------------------------

RankingAppsItemModel::RankingAppsItemModel(RankingAppsListModel *list, QObject *parent)
    : QAbstractListModel(parent), m_list(list), m_apps(list->apps())
{
    connect(list, &RankingAppsListModel::appsChanged, this, &RankingAppsItemModel::reload);
}

// Compares the new apps with the copy in m_apps to choose the smallest notice to the view: an
// insert, a reset, or nothing when both lists are equal. With 50 rows shown and 100 apps whose
// first 50 are the same, rows 50 to 99 are inserted. The size test comes first so that the
// comparison can't read past the end of a shorter new list.
void RankingAppsItemModel::reload()
{
    const QList<CompetitorApp> next = m_list->apps();
    // Appending keeps the rows already shown (and the scroll position).
    const bool appended = next.size() >= m_apps.size() && std::equal(m_apps.begin(), m_apps.end(), next.begin());
    if (appended && next.size() > m_apps.size()) {
        beginInsertRows({}, int(m_apps.size()), int(next.size()) - 1);
        // The copy changes between the begin and end calls, as Qt requires, so rowCount still
        // gives the old count when the insert is announced.
        m_apps = next;
        endInsertRows();
    } else if (!appended) {
        beginResetModel();
        m_apps = next;
        endResetModel();
    }
}

int RankingAppsItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

// Rows count from 0 and positions from 1, so row 0 reads "#1".
QString RankingAppsItemModel::positionText(int row)
{
    return QLatin1Char('#') + QString::number(row + 1);
}

// Rounds to one decimal, so 4.56 gives "4.6". A missing rating gives an empty string, which paint
// takes as "no rating line".
QString RankingAppsItemModel::ratingText(const CompetitorApp &app)
{
    return app.rating ? QString::asprintf("%.1f", *app.rating) : QString();
}

QString RankingAppsItemModel::secondLine(const CompetitorApp &app, StorePlatform listPlatform)
{
    // Android on either side, the list or the app, selects installs. Such an app without installs
    // gets no second line, even when it has a rating count.
    if (listPlatform == StorePlatform::android || app.platform == StorePlatform::android)
        return app.installs ? installsLabel(app.installs) + QStringLiteral(" installs") : QString();
    // A count without a rating is left out, so this line doesn't appear without the star line
    // above it.
    if (app.rating && app.ratingCount)
        return groupedInteger(*app.ratingCount) + QStringLiteral(" ratings");
    return {};
}

QVariant RankingAppsItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const CompetitorApp &app = m_apps[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return app.name.value_or(QStringLiteral("-"));
    // Reads the painted row out in one string, leaving out what is absent: row 2 with a seller, a
    // 4.56 rating and no second line gives "#3, name, seller, 4.6 stars".
    case Qt::AccessibleTextRole: {
        QStringList parts{positionText(index.row()), app.name.value_or(QStringLiteral("-"))};
        if (app.sellerName && !app.sellerName->isEmpty())
            parts << *app.sellerName;
        if (app.rating)
            parts << ratingText(app) + QStringLiteral(" stars");
        const QString second = secondLine(app, m_list->platform());
        if (!second.isEmpty())
            parts << second;
        return parts.join(QStringLiteral(", "));
    }
    // The value is the row number, not the app itself.
    case AppRole:
        return QVariant::fromValue(index.row());
    default:
        return {};
    }
}

namespace {

class RankingRowDelegate : public QStyledItemDelegate {
public:
    // The icon cache comes as a function, called at paint time, so a cache set later through
    // setIconCache is used without a new delegate.
    RankingRowDelegate(RankingAppsListModel *list, std::function<IconImageCache &()> icons, QObject *parent)
        : QStyledItemDelegate(parent), m_list(list), m_icons(std::move(icons))
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // render sizes the view as the row count times this same height. The two must agree,
        // because the view has no scroll bars to reach rows that don't fit.
        return {option.rect.width(), RankingAppsList::rowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        // Apps are read from the list model, while the row comes from the item model's copy. The
        // two can differ until reload has run, so a row past the end paints nothing.
        if (row >= m_list->apps().size())
            return;
        const CompetitorApp &app = m_list->apps()[row];
        const QRectF r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::TextAntialiasing);
        // The line sits at the top of a row and the first row has none, so lines fall between rows
        // and not around the list.
        if (row > 0)
            p->fillRect(QRectF(r.left(), r.top(), r.width(), 1), Theme::hairline());

        // x moves right as the parts are painted: the position starts 16 from the row's left edge,
        // the icon at 16 + 30 + 10 = 56, and the name at 56 + 36 + 10 = 102.
        qreal x = r.left() + 16;
        const qreal cy = r.center().y();
        // position
        p->setFont(tabularDigits(appFont(11, 400)));
        p->setPen(Theme::textSecondary());
        p->drawText(QRectF(x, r.top(), 30, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    RankingAppsItemModel::positionText(row));
        x += 30 + 10;
        // icon
        std::optional<QImage> image;
        if (const auto url = AppIconView::iconURL(app.iconUrl))
            image = m_icons().memoryImage(*url);
        // Without an image in memory the icon is painted from an empty optional; the loadFinished
        // connection in setIconCache repaints the rows when one arrives.
        AppIconView::paintIcon(*p, QRectF(x, cy - 18, 36, 36), image, 8);
        x += 36 + 10;

        // trailing column
        const QFont small = appFont(11, 400);
        const QFont tiny = appFont(10, 400);
        const QString rating = RankingAppsItemModel::ratingText(app);
        const QString second = RankingAppsItemModel::secondLine(app, m_list->platform());
        const QFontMetricsF fmSmall(small), fmTiny(tiny);
        const qreal star = 10;
        qreal trailingWidth = 0;
        if (!rating.isEmpty())
            trailingWidth = fmSmall.horizontalAdvance(rating) + 3 + star;
        if (!second.isEmpty())
            trailingWidth = std::max(trailingWidth, fmTiny.horizontalAdvance(second));
        const qreal right = r.right() - 16;
        const qreal lines = (rating.isEmpty() ? 0 : fmSmall.height()) + (second.isEmpty() ? 0 : fmTiny.height());
        // Centres the lines that are present as one block, so a lone rating or a lone second line
        // sits in the middle of the row.
        qreal ty = cy - lines / 2;
        if (!rating.isEmpty()) {
            p->setFont(small);
            p->setPen(Theme::textSecondary());
            const qreal tw = fmSmall.horizontalAdvance(rating);
            // Laid out from the right edge inwards: the star touches it, then a gap of 3, then the
            // number. Stars therefore line up down the list whatever the rating's width.
            const qreal left = right - tw - 3 - star;
            p->drawText(QRectF(left, ty, tw, fmSmall.height()), Qt::AlignLeft | Qt::AlignVCenter, rating);
            paintSymbol(*p, QRectF(right - star, ty + (fmSmall.height() - star) / 2, star, star),
                        QStringLiteral("star.fill"), Theme::textSecondary());
            ty += fmSmall.height();
        }
        if (!second.isEmpty()) {
            p->setFont(tiny);
            p->setPen(Theme::textTertiary());
            p->drawText(QRectF(right - trailingWidth, ty, trailingWidth, fmTiny.height()),
                        Qt::AlignRight | Qt::AlignVCenter, second);
        }

        // name and seller
        const qreal textRight = right - (trailingWidth > 0 ? trailingWidth + 10 : 0);
        const QFont nameFont = appFont(14, 500);
        const QFontMetricsF fmName(nameFont);
        // Room for the seller is kept even when there is none, so names stay at the same height in
        // all rows.
        const qreal blockHeight = fmName.height() + 1 + fmSmall.height();
        const qreal ny = cy - blockHeight / 2;
        // What the fixed parts and the trailing column leave over. In a row 300 wide with a 70
        // wide column, the text ends at 284 - 70 - 10 = 204 and starts at 102, leaving 102. A very
        // narrow row would give a negative width, hence the floor of 0; longer text is elided to
        // fit.
        const qreal w = std::max<qreal>(0, textRight - x);
        p->setFont(nameFont);
        p->setPen(Theme::textPrimary());
        p->drawText(QRectF(x, ny, w, fmName.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmName.elidedText(app.name.value_or(QStringLiteral("-")), Qt::ElideRight, w));
        p->setFont(small);
        p->setPen(Theme::textSecondary());
        p->drawText(QRectF(x, ny + fmName.height() + 1, w, fmSmall.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmSmall.elidedText(app.sellerName.value_or(QString()), Qt::ElideRight, w));
        p->restore();
    }

private:
    RankingAppsListModel *m_list;
    std::function<IconImageCache &()> m_icons;
};

// The small busy indicator of the footer.
class FooterSpinner : public QWidget {
public:
    explicit FooterSpinner(QWidget *parent = nullptr) : QWidget(parent)
    {
        // 14 above, 18 for the spinner and 14 below; paintEvent draws at the same offsets, so
        // change them together.
        setFixedHeight(14 + 18 + 14);
        setAccessibleName(QStringLiteral("Loading"));
    }

protected:
    // The listener is active just while the widget is shown, so a hidden footer doesn't ask for
    // animation.
    void showEvent(QShowEvent *) override { m_spinner.setActive(true); }
    void hideEvent(QHideEvent *) override { m_spinner.setActive(false); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintSpinner(p, QRectF(width() / 2.0 - 9, 14, 18, 18), Theme::textSecondary(),
                          kit::SpinnerClock::shared().phase());
    }

private:
    kit::SpinnerListener m_spinner{this};
};

// "No apps found" with the "app.dashed" symbol.
class EmptyState : public QWidget {
public:
    explicit EmptyState(QWidget *parent = nullptr) : QWidget(parent)
    {
        // Adds up the margins, the symbol, the gap and the text line, 144 in all. The text's top
        // of 82 in paintEvent is 40 + 32 + 10 from the same sum.
        setFixedHeight(40 + 32 + 10 + 22 + 40);
        setAccessibleName(QStringLiteral("No apps found"));
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbol(p, QRectF(width() / 2.0 - 16, 40, 32, 32), QStringLiteral("app.dashed"), Theme::textSecondary());
        p.setFont(appFont(17, 600));
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(0, 82, width(), 22), Qt::AlignCenter, QStringLiteral("No apps found"));
    }
};

} // namespace

// ---- the list -----------------------------------------------------------------------------

RankingAppsList::RankingAppsList(QString term, QString country, StorePlatform platform, QList<CompetitorApp> apps,
                                 APIClient *client, QWidget *parent)
    : QWidget(parent),
      m_model(new RankingAppsListModel(std::move(term), std::move(country), platform, std::move(apps), client, this))
{
    setAccessibleName(QStringLiteral("Apps ranking for ") + m_model->term());
    m_items = new RankingAppsItemModel(m_model, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    // Has no parent yet; setWidget below hands it to the scroll area, which then owns it and
    // everything built on it.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The list view doesn't scroll by itself: render gives it the full height of its rows and both
    // its scroll bars are off, so the rows and the footer move together in the outer scroll area.
    m_rows = new QListView(content);
    m_rows->setModel(m_items);
    m_rows->setItemDelegate(new RankingRowDelegate(m_model, [this]() -> IconImageCache & { return icons(); }, m_rows));
    m_rows->setUniformItemSizes(true);
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setFocusPolicy(Qt::TabFocus);
    m_rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->viewport()->setAutoFillBackground(false);
    m_rows->setAccessibleName(QStringLiteral("Ranking apps"));
    // Its rows open nothing; the keyboard reads them with the arrows, and the focused row shows the ring.
    rowactivation::install(m_rows, {}, {.openable = [](const QModelIndex &) { return false; }});
    column->addWidget(m_rows);

    m_empty = new EmptyState(content);
    column->addWidget(m_empty);

    m_spinner = new FooterSpinner(content);
    column->addWidget(m_spinner);

    m_errorBox = new QWidget(content);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(16, 14, 16, 14);
    errorColumn->setSpacing(6);
    m_error = new QLabel(m_errorBox);
    // Plain text, so that a message with markup characters shows as written.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setFont(appFont(11, 400));
    errorColumn->addWidget(m_error);
    m_retry = new AppButton(QStringLiteral("Retry"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, m_errorBox);
    errorColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addWidget(m_errorBox);

    m_moreBox = new QWidget(content);
    auto *moreColumn = new QVBoxLayout(m_moreBox);
    moreColumn->setContentsMargins(0, 0, 0, 0);
    moreColumn->setSpacing(0);
    m_moreDivider = new HairlineDivider(m_moreBox);
    moreColumn->addWidget(m_moreDivider);
    moreColumn->addSpacing(10);
    m_loadMore = new AppButton(QStringLiteral("Load more"), QStringLiteral("arrow.down"), AppButtonVariant::ghost,
                               AppButtonSize::small, m_moreBox);
    moreColumn->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    moreColumn->addSpacing(10);
    column->addWidget(m_moreBox);
    column->addStretch(1);
    m_scroll->setWidget(content);

    connect(m_retry, &QAbstractButton::clicked, m_model, &RankingAppsListModel::retry);
    connect(m_loadMore, &QAbstractButton::clicked, m_model, &RankingAppsListModel::loadMore);
    connect(m_model, &RankingAppsListModel::changed, this, &RankingAppsList::render);
    connect(m_model, &RankingAppsListModel::appsChanged, this, &RankingAppsList::prefetchIcons);
    // render also sets the error label's colour, so a theme change has to run it again.
    kit::followTheme(this, [this] { render(); });
    // Passing null picks the shared cache, connects to its loadFinished and requests the first
    // icons. It needs m_rows and m_model, so it comes after both are built.
    setIconCache(nullptr);
    render();
}

IconImageCache &RankingAppsList::icons() const
{
    return m_iconCache ? *m_iconCache : IconImageCache::shared();
}

void RankingAppsList::setIconCache(IconImageCache *cache)
{
    // Runs before m_iconCache is replaced, while icons() still returns the old cache. After the
    // assignment it would disconnect the new one and leave the old one repainting this list.
    if (m_iconCache || cache)
        disconnect(&icons(), &IconImageCache::loadFinished, this, nullptr);
    m_iconCache = cache;
    // The URL isn't matched to a row: a successful load repaints the visible rows, and a failed
    // one changes nothing on screen.
    connect(&icons(), &IconImageCache::loadFinished, this, [this](const QUrl &, bool got) {
        if (got)
            m_rows->viewport()->update();
    });
    prefetchIcons();
}

void RankingAppsList::prefetchIcons()
{
    QStringList urls;
    for (const CompetitorApp &app : m_model->apps())
        if (app.iconUrl)
            urls << *app.iconUrl;
    icons().prefetch(urls);
}

void RankingAppsList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The model's appear runs at the first show and not again when the list is hidden and shown
    // later.
    if (!m_appeared) {
        m_appeared = true;
        m_model->appear();
    }
}

bool RankingAppsList::showsEmptyState() const
{
    // isHidden tells whether render hid the widget itself. isVisible would also be false whenever
    // a parent isn't on screen.
    return !m_empty->isHidden();
}

bool RankingAppsList::showsSpinner() const
{
    return !m_spinner->isHidden();
}

// Derives everything from the model's current state and keeps none of its own, so it may run at
// any time and repeatedly.
void RankingAppsList::render()
{
    const int rows = int(m_model->apps().size());
    m_rows->setFixedHeight(rows * rowHeight);
    m_rows->setVisible(rows > 0);
    // An empty list that hasn't loaded live results yet isn't called empty. After a failed load,
    // this state and the error box can both show if loadedLive is true.
    m_empty->setVisible(rows == 0 && !m_model->isLoading() && m_model->loadedLive());
    // The footer: the first case that applies.
    const bool loading = m_model->isLoading();
    // Each case excludes the ones before it, so at most one footer part shows. During a retry the
    // spinner replaces an old error, and a failure hides "Load more" even when there is more to
    // load.
    const bool failed = !loading && m_model->errorMessage().has_value();
    const bool more = !loading && !failed && m_model->hasMore();
    m_spinner->setVisible(loading);
    m_errorBox->setVisible(failed);
    if (failed) {
        m_error->setText(*m_model->errorMessage());
        QPalette pal = m_error->palette();
        pal.setColor(QPalette::WindowText, Theme::negativeRedText());
        m_error->setPalette(pal);
    }
    // Pressed, "Load more" gives way to the spinner while the next apps come: the list holds the
    // focus for it meanwhile, and the rows take it once none are left to load.
    QWidget *list = m_moreBox->parentWidget();
    // Has to come before the box is hidden, because Qt moves the focus away from a widget as it
    // hides.
    if (!more)
        kit::holdFocusOf(m_moreBox, list);
    m_moreBox->setVisible(more);
    // The line separates the button from the rows above, so it goes when there are none.
    m_moreDivider->setVisible(rows > 0);
    // A failed load gets here too, since more is false then; while loading, the focus stays held.
    if (!more && !loading)
        kit::takeHeldFocusUnlessNamed(m_rows, list);
}

// ---- DeleteButton --------------------------------------------------------------------------

DeleteButton::DeleteButton(const QString &help, qreal size, QWidget *parent) : PlainButton(parent), m_size(size)
{
    setToolTip(help);
    // The button paints a glyph and has no text, so the help text also serves as its name for
    // screen readers.
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor DeleteButton::currentColor() const
{
    return isHovering() ? Theme::negativeRed() : Theme::textSecondary();
}

QSize DeleteButton::sizeHint() const
{
    // The glyph's box, inside at least the kit's minimum target.
    const int s = std::max(qCeil(m_size * 1.25), kit::kMinimumTarget);
    // Square, and rounded up so the glyph isn't clipped: a size of 13 gives a glyph of 16.25 and a
    // side of 17, or the kit's minimum if that is larger.
    return {s, s};
}

void DeleteButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same factor as in sizeHint. The glyph keeps its size and is centred, so extra room from
    // the minimum target becomes an even margin around it.
    const qreal glyph = m_size * 1.25;
    paintSymbol(p, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), QStringLiteral("trash"), currentColor());
    paintFocusRing(p, QRectF(rect()), 4);
}

#include "moc_RankingAppsList.cpp"
