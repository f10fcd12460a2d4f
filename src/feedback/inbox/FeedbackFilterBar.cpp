// The filter bar over the conversation list, with its pop-up menus and choice pickers.
#include "feedback/inbox/FeedbackListViews.h"

#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackText.h"
#include "platform/Graphemes.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QAbstractItemView>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolTip>

namespace {

// Case is ignored. Whatever is neither android nor mac, an empty value included, counts as ios, so
// the caller always has a mark to paint.
StorePlatform storePlatform(const QString &raw)
{
    const QString p = raw.toLower();
    if (p == QLatin1String("android"))
        return StorePlatform::android;
    if (p == QLatin1String("mac"))
        return StorePlatform::mac;
    return StorePlatform::ios;
}

// A symbol without chrome, in the secondary text colour.
class SymbolButton : public PlainButton {
public:
    SymbolButton(QString symbol, int size, QWidget *parent) : PlainButton(parent), m_symbol(std::move(symbol)), m_size(size) {}
    // Two units of room on each side: a 12 symbol asks for 16.
    QSize sizeHint() const override { return {m_size + 4, m_size + 4}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The symbol keeps its own size and stays centred when the button is given a larger fixed
        // size, as the clear button is.
        const QRectF r((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
        paintSymbol(p, r, m_symbol, Theme::textSecondary());
        paintFocusRing(p, QRectF(rect()), height() / 2.0);
    }

private:
    QString m_symbol;
    int m_size;
};

} // namespace

// ---- menus ----------------------------------------------------------------------------------------

FeedbackMenuRow::FeedbackMenuRow(const QString &title, bool checked, QWidget *parent)
    : PlainButton(parent), m_title(title), m_checked(checked)
{
    setAccessibleName(title);
    // The checked state is what checkedRow() reads to place the focus. The painted tick follows
    // m_checked instead, so the toggle a click causes on a checkable button does not flip the
    // tick.
    setCheckable(true);
    setChecked(checked);
}

// Turns a plain row into an app row. sizeHint() and paintEvent() both branch on m_inbox, so the
// layout has to ask for the size again and the row has to repaint.
void FeedbackMenuRow::setInbox(const FeedbackInboxSummary &inbox)
{
    m_inbox = inbox;
    m_title = inbox.app.name;
    setAccessibleName(inbox.app.name);
    updateGeometry();
    update();
}

QSize FeedbackMenuRow::sizeHint() const
{
    const QFontMetrics fm(appFont(12));
    // With a font height of 15 a plain row is 27 high, while the 18 icon makes an app row 30.
    const int height = std::max(fm.height(), m_inbox ? 18 : 0) + 12;
    // A plain row adds 34 to its title: 16 of side padding, 10 for the tick and 8 for the gap. An
    // app row adds 83 more: the icon and its gap 26, the store mark and its gap 17, and 40 set
    // aside for the unread count. A 100-wide title thus asks for 134 or 217.
    return {fm.horizontalAdvance(m_title) + 16 + 10 + 8 + (m_inbox ? 18 + 8 + 11 + 6 + 40 : 0), height};
}

void FeedbackMenuRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovering() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    qreal x = 8;
    const qreal cy = height() / 2.0;
    QColor check = Theme::textPrimary();
    // An unchecked row paints the tick fully transparent. Its column is passed over either way, so
    // checked and unchecked titles line up.
    check.setAlphaF(m_checked ? 1.0 : 0.0);
    paintSymbol(p, QRectF(x, cy - 5, 10, 10), QStringLiteral("checkmark"), check);
    x += 10 + 8;
    const QFont f = appFont(12);
    const QFontMetrics fm(f);
    // From here x moves in from the left and right moves in from the right as parts are painted;
    // the name gets what remains between them.
    qreal right = width() - 8;
    if (m_inbox) {
        // Takes just what the image cache already holds in memory. With no usable address or no
        // cached image, the painter gets an empty value instead of waiting for a download.
        AppIconView::paintIcon(p, QRectF(x, cy - 9, 18, 18), [&]() -> std::optional<QImage> {
            const auto url = AppIconView::iconURL(m_inbox->app.iconUrl);
            return url ? IconImageCache::shared().memoryImage(*url) : std::nullopt;
        }(), 4);
        x += 18 + 8;
        // With nothing unread no number is painted, and its room goes to the name.
        if (m_inbox->unreadCount >= 1) {
            QFont digits = tabularDigits(appFont(12));
            const QString count = groupedInteger(m_inbox->unreadCount);
            const int w = QFontMetrics(digits).horizontalAdvance(count);
            p.setFont(digits);
            p.setPen(Theme::textSecondary());
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, count);
            right -= w + 6;
        }
        // The store mark's room is taken off before the name is shortened. In a 268-wide row with
        // a 14-wide count, right is 260 - 20 = 240 and x is 52, so the name gets 240 - 52 - 17 =
        // 171. The lower bound of 0 covers a row too narrow for its parts.
        const qreal nameWidth = std::max<qreal>(0, right - x - 11 - 6);
        p.setFont(f);
        p.setPen(Theme::textPrimary());
        const QString name = fm.elidedText(m_title, Qt::ElideRight, int(nameWidth));
        p.drawText(QRectF(x, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        // Placed by the width of the name as drawn, so the mark sits 6 behind a short name and
        // still fits behind a shortened one.
        StoreIcon::paintMark(p, QRectF(x + fm.horizontalAdvance(name) + 6, cy - 5.5, 11, 11), storePlatform(m_inbox->app.platform),
                             Theme::textSecondary());
    } else {
        p.setFont(f);
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }
    paintFocusRing(p, QRectF(rect()), 5);
}

FeedbackMenuFace::FeedbackMenuFace(const QString &accessibleLabel, QWidget *parent) : PlainButton(parent)
{
    setAccessibleName(accessibleLabel);
    setFixedHeight(28);
}

void FeedbackMenuFace::setText(const QString &text)
{
    // The filter bar calls this on each render, mostly for other reasons than a new label; an
    // equal text costs no new layout or repaint.
    if (text == m_text)
        return;
    m_text = text;
    // The accessible name stays the filter's own, such as App, and the current choice becomes the
    // description.
    setAccessibleDescription(text);
    updateGeometry();
    update();
}

void FeedbackMenuFace::setIcon(std::optional<QString> iconUrl)
{
    m_iconUrl = std::move(iconUrl);
    update();
}

QSize FeedbackMenuFace::sizeHint() const
{
    const QFontMetrics fm(appFont(12));
    // Edges of 8, the text, a gap of 7 and 9 for the arrow, plus 20 when there is an icon. A
    // 60-wide text asks for 92 without an icon and 112 with one.
    return {8 + (m_iconUrl ? 14 + 6 : 0) + fm.horizontalAdvance(m_text) + 7 + 9 + 8, 28};
}

QSize FeedbackMenuFace::minimumSizeHint() const
{
    // Less than the size hint, so a narrow bar can squeeze the face; paintEvent() then shortens
    // the text.
    return {60, 28};
}

void FeedbackMenuFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Theme::subtleFill();
    fill.setAlphaF(0.35);
    p.setBrush(fill);
    p.setPen(QPen(Theme::hairline(), 1));
    p.drawRoundedRect(r, 6, 6);
    qreal x = 8;
    const qreal chevron = 8.5;
    // The text stops 5 before the arrow. At a width of 116, right is 116 - 8 - 8.5 - 5 = 94.5,
    // which leaves 86.5 for a text that starts at 8.
    const qreal right = width() - 8 - chevron - 5;
    // The icon's place is kept as soon as an address is set, even if it gives no picture yet, so
    // the text does not jump when one arrives.
    if (m_iconUrl) {
        const auto url = AppIconView::iconURL(m_iconUrl);
        AppIconView::paintIcon(p, QRectF(x, (height() - 14) / 2.0, 14, 14), url ? IconImageCache::shared().memoryImage(*url) : std::nullopt, 3);
        x += 14 + 6;
    }
    const QFont f = appFont(12);
    p.setFont(f);
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_text, Qt::ElideRight, int(right - x)));
    paintSymbol(p, QRectF(width() - 8 - chevron, (height() - chevron) / 2.0, chevron, chevron), QStringLiteral("chevron.down"),
                Theme::textSecondary());
    paintFocusRing(p, r, 6);
}

namespace {

// The content of a menu: the first row, a divider, then the rows.
QWidget *menuContent(int width, FeedbackMenuRow *first, const QList<FeedbackMenuRow *> &rows)
{
    // Made without a parent; the caller passes it to its popover. The rows, also made without
    // parents, become children of this widget when they join its layout.
    auto *content = new QWidget;
    content->setFixedWidth(width);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    column->addWidget(first);
    // The line sits in a wrapper that brings 4 of space above and below, because the column itself
    // has no spacing.
    auto *divider = new QWidget;
    auto *dl = new QVBoxLayout(divider);
    dl->setContentsMargins(0, 4, 0, 4);
    dl->addWidget(new HairlineDivider);
    column->addWidget(divider);
    for (FeedbackMenuRow *row : rows)
        column->addWidget(row);
    return content;
}

// The row a menu opens on: the checked one (the first row, "All…", when none is).
FeedbackMenuRow *checkedRow(FeedbackMenuRow *first, const QList<FeedbackMenuRow *> &rows)
{
    // The first checked row wins. A selected value that matches no option leaves them all
    // unchecked, and falling back to the first row means there is still a row to focus.
    for (FeedbackMenuRow *row : rows)
        if (row->isChecked())
            return row;
    return first;
}

} // namespace

FeedbackChoicePicker::FeedbackChoicePicker(const QString &accessibleLabel, QString allTitle, QList<std::pair<QString, QString>> options,
                                           int width, QWidget *parent)
    : QWidget(parent), m_allTitle(std::move(allTitle)), m_options(std::move(options)), m_face(new FeedbackMenuFace(accessibleLabel, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_face);
    // The width does not follow the label, so a new choice never shifts the neighbouring controls.
    setFixedWidth(width);
    connect(m_face, &QAbstractButton::clicked, this, &FeedbackChoicePicker::toggle);
}

// Both values come from the owner. A choice in the menu only emits chosen; the face and the tick
// follow once the owner calls this again.
void FeedbackChoicePicker::setState(const QString &label, const std::optional<QString> &selected)
{
    m_face->setText(label);
    m_selected = selected;
}

void FeedbackChoicePicker::toggle()
{
    // A click on the face while the menu is open closes it. The rows are built anew for each
    // opening, so they reflect the latest m_selected.
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto *first = new FeedbackMenuRow(m_allTitle, !m_selected);
    QList<FeedbackMenuRow *> rows;
    for (const auto &[value, label] : m_options)
        rows << new FeedbackMenuRow(label, m_selected && *m_selected == value);
    m_popover = new Popover(m_face);
    m_popover->setContent(menuContent(180, first, rows));
    m_popover->setInitialFocus(checkedRow(first, rows));
    // Emitting chosen runs the owner's code first, and the popover may be gone when that returns.
    // The guarded pointer turns null in that case, and close() is skipped.
    QPointer<Popover> popover = m_popover;
    auto choose = [this, popover](std::optional<QString> value) {
        emit chosen(std::move(value));
        if (popover)
            popover->close();
    };
    connect(first, &QAbstractButton::clicked, this, [choose] { choose(std::nullopt); });
    // rows was filled from m_options in order, so the same index fits both. The value is copied
    // into the lambda, which outlives this function.
    for (int i = 0; i < rows.size(); ++i)
        connect(rows[i], &QAbstractButton::clicked, this, [choose, value = m_options[i].first] { choose(value); });
    // The signal comes from the popover itself, whose code is still running, so it is deleted
    // later and not here. Clearing the pointer lets the next toggle() open a new menu.
    connect(m_popover, &Popover::closed, this, [this] {
        if (m_popover)
            m_popover->deleteLater();
        m_popover = nullptr;
    });
    m_popover->present();
}

// ---- filter bar ---------------------------------------------------------------------------------

FeedbackFilterBar::FeedbackFilterBar(FeedbackInboxViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_search = new DebouncedTextField(QStringLiteral("Search messages, emails, user ids"), QStringLiteral("magnifyingglass"), 300, this);
    m_search->setAccessibleName(QStringLiteral("Search conversations"));
    column->addWidget(m_search);
    // A child of the search field but in no layout, so placeClearButton() has to position it.
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 12, m_search);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setFixedSize(kit::kMinimumTarget, kit::kMinimumTarget);
    // Without this the button would inherit the text cursor of the field it lies on.
    m_clear->setCursor(Qt::ArrowCursor);
    // Clears the model's query, not the field; render() empties the field when the filter change
    // comes back.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { change([](FeedbackFilters &f) { f.query.clear(); }); });
    connect(m_search, &DebouncedTextField::textChanged, this, [this](const QString &text) {
        // Cut before the model sees it. If that shortened the text, the next render() finds the
        // field and the query different and writes the shorter one back.
        const QString cut = platform::firstGraphemes(text, FeedbackFilters::maxQueryCharacters);
        change([&cut](FeedbackFilters &f) { f.query = cut; });
    });

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(6);
    m_appFace = new FeedbackMenuFace(QStringLiteral("App"), this);
    m_appFace->setMinimumWidth(80);
    m_appFace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_appFace, &QAbstractButton::clicked, this, &FeedbackFilterBar::toggleAppMenu);
    row2->addWidget(m_appFace, 1);
    m_category = new FeedbackChoicePicker(QStringLiteral("Category"), QStringLiteral("All categories"), feedbackCategoryOptions(), 116, this);
    // An empty value, from the first row, removes the category filter.
    connect(m_category, &FeedbackChoicePicker::chosen, this, [this](std::optional<QString> v) {
        change([&v](FeedbackFilters &f) { f.category = v; });
    });
    row2->addWidget(m_category);
    m_platform = new FeedbackChoicePicker(QStringLiteral("Platform"), QStringLiteral("All platforms"), feedbackPlatformOptions(), 108, this);
    connect(m_platform, &FeedbackChoicePicker::chosen, this, [this](std::optional<QString> v) {
        change([&v](FeedbackFilters &f) { f.platform = v; });
    });
    row2->addWidget(m_platform);
    column->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    QList<SegmentedPills::Option> options;
    // The status travels as an int inside a QVariant. The options, the initial selection and
    // render() must use the same conversion, or the pills would find no match.
    for (FeedbackStatusFilter s : feedbackstatus::allCases())
        options.append({feedbackstatus::title(s), QVariant(int(s))});
    m_status = new SegmentedPills(options, QVariant(int(FeedbackStatusFilter::open)), this);
    m_status->setAccessibleName(QStringLiteral("Status"));
    connect(m_status, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) {
        change([&v](FeedbackFilters &f) { f.status = FeedbackStatusFilter(v.toInt()); });
    });
    row3->addWidget(m_status);
    row3->addStretch(1);
    m_needsReply = new SelectionCheckbox(false, this);
    m_needsReply->setAccessibleName(QStringLiteral("Needs reply"));
    connect(m_needsReply, &QAbstractButton::clicked, this, [this] {
        // Flips the model's value instead of reading the checkbox, so the model decides and
        // render() sets the box to match.
        change([](FeedbackFilters &f) { f.needsReply = !f.needsReply; });
    });
    row3->addWidget(m_needsReply);
    auto *needsLabel = new ThemedLabel(QStringLiteral("Needs reply"), appFont(12), Theme::Role::textSecondary, 1.0, this);
    needsLabel->setBuddy(m_needsReply);
    row3->addWidget(needsLabel);
    column->addLayout(row3);

    connect(&m_model, &FeedbackInboxViewModel::filtersChanged, this, &FeedbackFilterBar::render);
    // The app's name and icon are looked up in the inbox list, which may arrive after the filter
    // was set.
    connect(&m_model, &FeedbackInboxViewModel::inboxesChanged, this, &FeedbackFilterBar::render);
    render();
}

// The controls change filters through here: copy the current set, let edit change its field, and
// hand the whole set back, so the other filters survive. edit runs before this returns, which is
// why callers may capture by reference.
void FeedbackFilterBar::change(const std::function<void(FeedbackFilters &)> &edit)
{
    FeedbackFilters next = m_model.filters();
    edit(next);
    m_model.setFilters(next);
}

void FeedbackFilterBar::render()
{
    const FeedbackFilters &f = m_model.filters();
    // Written only when different, so the cursor is left alone while the user types.
    if (m_search->text() != f.query)
        m_search->setText(f.query);
    m_clear->setVisible(!f.query.isEmpty());
    placeClearButton();

    // Stays empty while the inbox list is not loaded or holds no such id; the face then reads "All
    // apps".
    std::optional<FeedbackInboxSummary> selected;
    if (f.inbox && m_model.inboxes())
        for (const FeedbackInboxSummary &inbox : *m_model.inboxes())
            if (inbox.id == *f.inbox) {
                selected = inbox;
                break;
            }
    m_appFace->setText(selected ? selected->app.name : QStringLiteral("All apps"));
    // A selected app without an icon address passes an empty string, not an empty optional, so the
    // face still keeps the icon's place. For all apps nothing is passed and the text starts at the
    // left edge.
    m_appFace->setIcon(selected ? std::optional<QString>(selected->app.iconUrl.value_or(QString())) : std::nullopt);

    m_category->setState(f.category ? feedbackCategoryLabel(f.category) : QStringLiteral("All categories"), f.category);
    m_platform->setState(feedbackPlatformLabel(f.platform).value_or(QStringLiteral("All platforms")), f.platform);
    m_status->setSelection(QVariant(int(f.status)));
    m_needsReply->setState(f.needsReply, false);
}

// In a field 300 wide, a 24-wide button goes to 300 - 18 - 12 = 270 and has its middle at 282.
void FeedbackFilterBar::placeClearButton()
{
    // The symbol's middle 18 from the field's right edge.
    m_clear->move(m_search->width() - 18 - m_clear->width() / 2, (m_search->height() - m_clear->height()) / 2);
    // Keeps the button above the field's other children, which could cover it.
    m_clear->raise();
}

void FeedbackFilterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the button, so it is placed again after a resize.
    placeClearButton();
}

void FeedbackFilterBar::toggleAppMenu()
{
    // Works like the choice pickers: a second click closes the menu, and the closed handler clears
    // the pointer.
    if (m_appMenu) {
        m_appMenu->close();
        return;
    }
    const FeedbackFilters f = m_model.filters();
    auto *first = new FeedbackMenuRow(QStringLiteral("All apps"), !f.inbox);
    QList<FeedbackMenuRow *> rows;
    QList<qint64> ids;
    // Before the list is loaded the menu holds just the "All apps" row.
    if (m_model.inboxes())
        for (const FeedbackInboxSummary &inbox : *m_model.inboxes()) {
            auto *row = new FeedbackMenuRow(inbox.app.name, f.inbox && *f.inbox == inbox.id);
            row->setInbox(inbox);
            rows << row;
            // Filled in step with rows, so one index gives a row and its inbox id.
            ids << inbox.id;
        }
    m_appMenu = new Popover(m_appFace);
    m_appMenu->setContent(menuContent(280, first, rows));
    m_appMenu->setInitialFocus(checkedRow(first, rows));
    QPointer<Popover> menu = m_appMenu;
    // The filter is changed before the menu closes, and listeners of that change may close it
    // first; the guarded pointer covers that.
    auto choose = [this, menu](std::optional<qint64> id) {
        change([&id](FeedbackFilters &filters) { filters.inbox = id; });
        if (menu)
            menu->close();
    };
    connect(first, &QAbstractButton::clicked, this, [choose] { choose(std::nullopt); });
    // The id is copied, because the local list is gone by the time of a click.
    for (int i = 0; i < rows.size(); ++i)
        connect(rows[i], &QAbstractButton::clicked, this, [choose, id = ids[i]] { choose(id); });
    connect(m_appMenu, &Popover::closed, this, [this] {
        if (m_appMenu)
            m_appMenu->deleteLater();
        m_appMenu = nullptr;
    });
    // Comes last, when the content, the initial focus and the handlers are in place.
    m_appMenu->present();
}
