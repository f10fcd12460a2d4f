/*
 * Lets the user choose a country in two ways: a picker with a searchable list of storefronts, and
 * a filter button whose menu lists the countries found in a set of codes with their counts.
 * CountryPicker builds its popover on first opening and keeps it, refilling the list model through
 * filterStorefronts when the query or the storefronts change. CountryFilterButton keeps the
 * popover but builds new content for each opening. Both hold the choice as a code and emit
 * selectionChanged only from pick(), so setting a selection from outside stays silent. Until the
 * first opening the popover pointers are null, which is why the setters test them.
 */
#include "ui/controls/CountryPickers.h"
#include "ui/controls/HairlineDivider.h"

#include "ui/Formatting.h"
#include "ui/Countries.h"
#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SymbolView.h"
#include "ui/table/RowActivation.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr qreal kCountryPickerSurroundingFont = 13;

QString globeEmoji()
{
    // Stands in for a flag on a row whose code is empty, the one that covers all countries.
    return QStringLiteral("\U0001F310");
}

void styleScrollArea(QAbstractScrollArea *area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeScrollAreaTransparent(area);
}

// One row of the storefront list: flag, name, check mark on the chosen storefront.
class StorefrontDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The 12 added to the line height are the 6 above and 6 below that paint() insets, so the
        // two must change together. The size does not depend on the row, which the list's uniform
        // item sizes rely on.
        return QSize(250, int(std::ceil(QFontMetricsF(appFont(kCountryPickerSurroundingFont, 400)).height())) + 12);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r(option.rect);
        // This is the chosen storefront, held by the model, and not the view's own selection,
        // which follows the keyboard. The two can sit on different rows: the fill and the check
        // mark show the first, the focus ring the second.
        const bool selected = index.data(StorefrontListModel::SelectedRole).toBool();
        if (selected)
            painter->fillRect(r, Theme::subtleFill());
        else if (option.state & QStyle::State_MouseOver)
            painter->fillRect(r, Theme::opacity(Theme::subtleFill(), 0.6));
        if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected)
            kit::strokeInside(*painter, r, 0, Theme::opacity(Theme::accentBlue(), 0.6), 2);
        const QRectF content = r.adjusted(10, 6, -10, -6);
        const QFont font = appFont(kCountryPickerSurroundingFont, 400);
        const QFontMetricsF fm(font);
        painter->setFont(font);
        const QString code = index.data(StorefrontListModel::CodeRole).toString();
        const QString flag = flagEmoji(code);
        qreal x = content.left();
        if (!flag.isEmpty()) {
            const qreal w = flagTextAdvance(font, flag);
            painter->setPen(Theme::textPrimary());
            drawFlagText(*painter, QRectF(x, content.top(), w + 1, content.height()), flag);
            x += w + 8;
        }
        // Keeps 19 free at the right end of the chosen row, so a long name is elided before it
        // runs into the check mark.
        const qreal checkW = selected ? 11 + 8 : 0;
        const QString name = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                           std::max<qreal>(0, content.right() - x - checkW));
        painter->setPen(Theme::textPrimary());
        painter->drawText(QRectF(x, content.top(), content.right() - x, content.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        if (selected)
            kit::paintSymbol(*painter, QStringLiteral("checkmark"), Theme::accentBlue(),
                             QRectF(content.right() - 12, content.center().y() - 6, 12, 12), 12);
        painter->restore();
    }
};

// The search field forwards Down/Up to the list so the keyboard reaches the rows.
class SearchKeys : public QObject {
public:
    // The list is only borrowed. The filter belongs to the search field, and field and list sit in
    // the same popover content.
    SearchKeys(QListView *list, QObject *parent) : QObject(parent), m_list(list) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // With no rows to move to, the key stays with the field, so a search without matches
            // does not lose the focus.
            if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && m_list->model()->rowCount() > 0) {
                m_list->setFocus(Qt::TabFocusReason);
                // A row that is already current is kept. After a search there is none, since the
                // model was reset, and the keyboard starts on the first match.
                if (!m_list->currentIndex().isValid())
                    m_list->setCurrentIndex(m_list->model()->index(0, 0));
                // Swallows the key: this press only moves the focus into the list, and the next
                // one moves between rows.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView *m_list;
};

} // namespace

// MARK: Pure helpers

void makeScrollAreaTransparent(QAbstractScrollArea *area)
{
    auto clear = [](QWidget *w) {
        // A scroll area has no inner widget until one is set. Calling this earlier clears only the
        // frame and the viewport, so it has to be called again after setWidget(), as
        // CountryFilterButton::buildPopover() does.
        if (!w)
            return;
        w->setAutoFillBackground(false);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, Qt::transparent);
        pal.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(pal);
    };
    clear(area);
    clear(area->viewport());
    if (auto *scroll = qobject_cast<QScrollArea *>(area))
        clear(scroll->widget());
}

QList<Storefront> filterStorefronts(const QList<Storefront> &storefronts, const QString &query)
{
    // Spaces and tabs are trimmed from both ends, then the text is lower-cased.
    qsizetype start = 0, end = query.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(query.at(start)))
        ++start;
    while (end > start && blank(query.at(end - 1)))
        --end;
    // " De" becomes "de", which finds the code "DE" as well as any name with "de" inside it, such
    // as Sweden. Matches keep the order of the list, and a blank query returns the whole list.
    const QString needle = query.mid(start, end - start).toLower();
    if (needle.isEmpty())
        return storefronts;
    QList<Storefront> out;
    for (const Storefront &s : storefronts) {
        if (s.name.toLower().contains(needle) || s.code.toLower().contains(needle))
            out.append(s);
    }
    return out;
}

QString countryDisplayName(const QString &code, const QList<Storefront> &storefronts)
{
    for (const Storefront &s : storefronts) {
        if (s.code == code)
            return s.name;
    }
    // The comparison above is exact, case included. An unlisted code is shown as itself, "xx" as
    // "XX", so the text is empty only for an empty code.
    return code.toUpper();
}

// MARK: Country option rows

void paintCountryOptionRow(QPainter &painter, const QRectF &content, const QString &code, const QString &label,
                           qint64 count, bool selected, const CountryOptionRowStyle &style)
{
    painter.save();
    const qreal cy = content.center().y();
    qreal x = content.left();
    const QString flag = code.isEmpty() ? globeEmoji() : flagEmoji(code);
    const QFont labelFont = appFont(style.labelSize, 400);
    const QFontMetricsF labelMetrics(labelFont);
    painter.setPen(Theme::textPrimary());
    painter.setFont(labelFont);
    if (!flag.isEmpty()) {
        const qreal w = flagTextAdvance(labelFont, flag);
        drawFlagText(painter, QRectF(x, content.top(), w + 1, content.height()), flag);
        x += w + 8;
    }
    // From here the row is laid out from the right: check mark, then count, each moving `right`
    // inwards. The label comes last because it gets whatever is left between the flag and the
    // count.
    qreal right = content.right();
    if (selected) {
        const qreal s = style.checkSize;
        kit::paintSymbol(painter, QStringLiteral("checkmark"), Theme::accentBlue(), QRectF(right - s, cy - s / 2, s, s), s);
        right -= s + 8;
    }
    const QFont countFont = tabularDigits(appFont(11, 400));
    const QString countText = groupedInteger(count);
    const qreal countW = QFontMetricsF(countFont).horizontalAdvance(countText);
    painter.setFont(countFont);
    painter.setPen(Theme::textSecondary());
    painter.drawText(QRectF(right - countW - 1, content.top(), countW + 1, content.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, countText);
    right -= countW + style.minSpacing;
    painter.setFont(labelFont);
    painter.setPen(Theme::textPrimary());
    // A row too narrow for flag and count leaves a negative width; it is raised to zero so the
    // label vanishes and nothing is drawn backwards.
    const QString shown = labelMetrics.elidedText(label, Qt::ElideRight, std::max<qreal>(0, right - x));
    painter.drawText(QRectF(x, content.top(), std::max<qreal>(0, right - x), content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

CountryOptionRow::CountryOptionRow(const QString &code, const QString &label, qint64 count, bool selected,
                                   CountryOptionRowStyle style, QWidget *parent)
    : PlainButton(parent), m_code(code), m_label(label), m_count(count), m_selected(selected), m_style(style)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(label);
    kit::setAccessibleValue(this, groupedInteger(count));
    kit::setAccessibleStates(this, false, false, false, selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the style alone, not on label, count or selection, so it can be fixed
    // once here.
    setFixedHeight(sizeHint().height());
}

void CountryOptionRow::setSelected(bool selected)
{
    // Sends no signal. CountryFilterButton calls this for each of its rows when the selection
    // changes, and only those whose state differs repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    kit::setAccessibleStates(this, false, false, false, selected);
    update();
}

QSize CountryOptionRow::sizeHint() const
{
    // The taller of the two fonts sets the height, so the count, drawn at 11, still fits when the
    // label is smaller.
    const qreal lineHeight = std::max(QFontMetricsF(appFont(m_style.labelSize, 400)).height(),
                                      QFontMetricsF(appFont(11, 400)).height());
    return QSize(200, int(std::lround(lineHeight)) + 2 * m_style.paddingV);
}

void CountryOptionRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // Selection wins over hover, so the chosen row does not turn paler under the pointer.
    if (m_selected)
        kit::paintChrome(p, r, m_style.selectionRadius, Theme::subtleFill(), Qt::transparent);
    else if (isHovering())
        kit::paintChrome(p, r, m_style.selectionRadius, Theme::opacity(Theme::subtleFill(), 0.6), Qt::transparent);
    paintFocusRing(p, r, m_style.selectionRadius);
    paintCountryOptionRow(p, r.adjusted(m_style.paddingH, m_style.paddingV, -m_style.paddingH, -m_style.paddingV), m_code,
                          m_label, m_count, m_selected, m_style);
}

// MARK: StorefrontListModel

void StorefrontListModel::setRows(QList<Storefront> rows, QString selection)
{
    // Rows and selection change inside one reset, so a view does not see new rows with the old
    // check mark. A reset also drops the view's current row, so use setSelection() when only the
    // choice changes.
    beginResetModel();
    m_rows = std::move(rows);
    m_selection = std::move(selection);
    endResetModel();
}

void StorefrontListModel::setSelection(QString selection)
{
    m_selection = std::move(selection);
    // Every row is announced, because the old choice loses its check mark while the new one gains
    // it. Unlike a reset, this keeps the current row. An empty list has no last row to name.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {SelectedRole});
}

int StorefrontListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows, and a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StorefrontListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Storefront &s = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return s.name;
    case CodeRole:
        return s.code;
    case SelectedRole:
        return s.code == m_selection;
    default:
        return {};
    }
}

// MARK: CountryPicker

CountryPicker::CountryPicker(QList<Storefront> storefronts, QString selection, QWidget *parent)
    : PlainButton(parent), m_storefronts(std::move(storefronts)), m_selection(std::move(selection))
{
    kit::setAccessibleRole(this, QAccessible::ComboBox);
    refreshAccessibleName();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &CountryPicker::open);
}

void CountryPicker::refreshAccessibleName()
{
    // Name and value both come from the trigger text, so this has to run after each change of the
    // selection or the storefronts.
    setAccessibleName(triggerText());
    kit::setAccessibleValue(this, triggerText());
}

void CountryPicker::setStorefronts(QList<Storefront> storefronts)
{
    m_storefronts = std::move(storefronts);
    refreshAccessibleName();
    // Before the first opening there is no model to refill; buildPopover() fills it from the same
    // fields later.
    if (m_model)
        m_model->setRows(filtered(), m_selection);
    updateGeometry();
    update();
}

void CountryPicker::setSelection(const QString &code)
{
    // Setting the current code again does nothing, so an owner may echo a choice back without
    // causing a repaint.
    if (code == m_selection)
        return;
    m_selection = code;
    refreshAccessibleName();
    if (m_model)
        m_model->setSelection(code);
    updateGeometry();
    update();
}

std::optional<Storefront> CountryPicker::selectedStorefront() const
{
    for (const Storefront &s : m_storefronts) {
        if (s.code == m_selection)
            return s;
    }
    // The selection may name a storefront that is not in the list; triggerText() then shows its
    // code in capitals, "us" as "US".
    return std::nullopt;
}

QString CountryPicker::triggerText() const
{
    const auto s = selectedStorefront();
    return s ? s->name : m_selection.toUpper();
}

void CountryPicker::setQuery(const QString &query)
{
    m_query = query;
    // setText() does not raise textEdited, so the handler in buildPopover() stays quiet and the
    // rows are refilled just below. The comparison leaves the cursor alone when the text is
    // already there.
    if (m_search && m_search->text() != query)
        m_search->setText(query);
    if (m_model)
        m_model->setRows(filtered(), m_selection);
}

void CountryPicker::buildPopover()
{
    m_popover = new Popover(this);
    auto *content = new QWidget;
    content->setFixedWidth(250);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QWidget(content);
    auto *row = new QHBoxLayout(searchRow);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    auto *glass = new SymbolView(QStringLiteral("magnifyingglass"), 12, Theme::Role::textSecondary, 1.0, searchRow);
    m_search = new QLineEdit(searchRow);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search country"));
    m_search->setAccessibleName(QStringLiteral("Search country"));
    m_search->setFont(appFont(kCountryPickerSurroundingFont, 400));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto applySearchColors = [search = m_search] {
        QPalette pal = search->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, Theme::textPrimary());
        pal.setColor(QPalette::PlaceholderText, Theme::textTertiary());
        search->setPalette(pal);
    };
    applySearchColors();
    kit::followTheme(m_search, applySearchColors);
    row->addWidget(glass);
    row->addWidget(m_search, 1);
    kit::ringFocusOf(searchRow, m_search, 6);
    column->addWidget(searchRow);
    column->addWidget(new HairlineDivider(content));

    // The view takes ownership of neither model nor delegate, so each gets a parent here: the
    // popover for the model, the list for the delegate.
    m_model = new StorefrontListModel(m_popover);
    m_model->setRows(filtered(), m_selection);
    m_list = new QListView(content);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new StorefrontDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFixedHeight(280);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("Countries"));
    styleScrollArea(m_list);
    // Has to follow styleScrollArea(), which sets the bar to appear only when needed.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(m_list);
    m_popover->setContent(content);

    m_search->installEventFilter(new SearchKeys(m_list, m_search));
    // Only the user's typing arrives here. Texts set by open() and setQuery() do not, and both
    // refill the model themselves.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_query = text;
        m_model->setRows(filtered(), m_selection);
    });
    auto choose = [this](const QModelIndex &index) {
        if (index.isValid())
            pick(index.data(StorefrontListModel::CodeRole).toString());
    };
    connect(m_list, &QListView::clicked, this, choose);
    // Return and a screen reader's press pick as a click does (Qt's activated would also come
    // on a double click, after the click picked).
    rowactivation::install(m_list, choose);
    // Keeps the flag right however the popover closes, also when nothing was picked.
    connect(m_popover, &Popover::closed, this, [this] { m_showing = false; });
}

void CountryPicker::open()
{
    if (!m_popover)
        buildPopover();
    // A query left from an earlier opening that ended without a pick is still in force, so the
    // field and the rows are both brought back to it.
    m_search->setText(m_query);
    m_model->setRows(filtered(), m_selection);
    m_showing = true;
    m_popover->present();
    m_search->setFocus(Qt::PopupFocusReason);
    // Bring the chosen storefront into view.
    for (int i = 0; i < m_model->rowCount(); ++i) {
        // When the query hides the chosen storefront no row matches, and the list stays where it
        // is.
        if (m_model->index(i, 0).data(StorefrontListModel::SelectedRole).toBool()) {
            m_list->scrollTo(m_model->index(i, 0), QAbstractItemView::PositionAtCenter);
            break;
        }
    }
}

void CountryPicker::pick(const QString &code)
{
    // The new choice is stored and shown before the signal, so a receiver that reads the picker
    // back sees it. The signal comes even when the same storefront is picked again, unlike
    // setSelection(), which ignores a repeat and emits nothing.
    m_selection = code;
    refreshAccessibleName();
    updateGeometry();
    update();
    emit selectionChanged(code);
    // Clears the search for the next opening. It also refills the rows with the new selection,
    // which moves the check mark, since the model was not told above.
    setQuery(QString());
    m_showing = false;
    if (m_popover && m_popover->isVisible())
        m_popover->close();
}

QSize CountryPicker::sizeHint() const
{
    const QFontMetricsF fm(appFont(kCountryPickerSurroundingFont, 400));
    const QString flag = flagEmoji(m_selection);
    qreal w = 0;
    if (!flag.isEmpty())
        w += flagTextAdvance(appFont(kCountryPickerSurroundingFont, 400), flag) + 6;
    // Mirrors paintEvent(): the chevron takes 10 and the gap before it 4, which leaves the name 6
    // to spare. With no flag and a name 50 wide, the width is 50 + 20, plus 20 for the side
    // insets, so 90.
    w += fm.horizontalAdvance(triggerText()) + 6 + 4 + 10;
    return QSize(int(std::ceil(w)) + 20, int(std::ceil(fm.height())) + 12);
}

QSize CountryPicker::minimumSizeHint() const
{
    // Lets a tight layout shrink the picker to 90; paintEvent() then elides the name. A picker
    // that wants less than 90 keeps its own width.
    return QSize(std::min(sizeHint().width(), 90), sizeHint().height());
}

void CountryPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    kit::paintChrome(p, r, 8, Theme::subtleFill(), Theme::hairline());
    paintFocusRing(p, r, 8);
    // Set after the background and the focus ring, so a press fades only flag, name and chevron.
    if (isDown())
        p.setOpacity(0.7);
    const QRectF content = r.adjusted(10, 6, -10, -6);
    const QFont font = appFont(kCountryPickerSurroundingFont, 400);
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(Theme::textPrimary());
    qreal x = content.left();
    const QString flag = flagEmoji(m_selection);
    if (!flag.isEmpty()) {
        const qreal w = flagTextAdvance(font, flag);
        drawFlagText(p, QRectF(x, content.top(), w + 1, content.height()), flag);
        x += w + 6;
    }
    const qreal chevron = 10;
    const qreal textRight = content.right() - chevron - 4;
    p.drawText(QRectF(x, content.top(), std::max<qreal>(0, textRight - x), content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(triggerText(), Qt::ElideRight, std::max<qreal>(0, textRight - x)));
    kit::paintSymbol(p, QStringLiteral("chevron.up.chevron.down"), Theme::textSecondary(),
                     QRectF(content.right() - chevron, content.center().y() - chevron / 2, chevron, chevron), chevron + 1);
}

// MARK: CountryFilterButton

CountryFilterButton::CountryFilterButton(QStringList codes, QList<Storefront> storefronts, QString selection,
                                         QWidget *parent)
    : PlainButton(parent), m_codes(std::move(codes)), m_storefronts(std::move(storefronts)),
      m_selection(std::move(selection))
{
    kit::setAccessibleRole(this, QAccessible::ButtonMenu);
    setAccessibleName(triggerText());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(32);
    connect(this, &QAbstractButton::clicked, this, &CountryFilterButton::toggle);
}

void CountryFilterButton::setCodes(QStringList codes)
{
    m_codes = std::move(codes);
    // A closed menu needs no work, as toggle() builds it from the current codes at each opening.
    // An open one is rebuilt at once so its counts stay right.
    if (m_popover && m_popover->isVisible())
        buildPopover();
}

void CountryFilterButton::setStorefronts(QList<Storefront> storefronts)
{
    m_storefronts = std::move(storefronts);
    setAccessibleName(triggerText());
    updateGeometry();
    update();
}

void CountryFilterButton::setSelection(const QString &code)
{
    if (code == m_selection)
        return;
    m_selection = code;
    setAccessibleName(triggerText());
    // Moves the mark in an open menu without rebuilding it. Before the first opening rows() is
    // empty and the loop does nothing.
    for (CountryOptionRow *row : rows())
        row->setSelected(row->code() == code);
    updateGeometry();
    update();
}

QList<CountryFilterButton::Option> CountryFilterButton::options() const
{
    QList<Option> out;
    for (const auto &entry : countryFrequencies(m_codes))
        out.append(Option{entry.code, entry.count});
    return out;
}

QString CountryFilterButton::triggerText() const
{
    return m_selection.isEmpty() ? QStringLiteral("All countries") : countryName(m_selection);
}

QList<CountryOptionRow *> CountryFilterButton::rows() const
{
    if (!m_popover || !m_popover->content())
        return {};
    // The search goes through all levels, so it finds the "All countries" row at the top as well
    // as the rows inside the scroll area.
    return m_popover->content()->findChildren<CountryOptionRow *>();
}

void CountryFilterButton::buildPopover()
{
    // The popover and its connection are made once. Connecting on every rebuild would add another
    // handler each time.
    if (!m_popover) {
        m_popover = new Popover(this);
        connect(m_popover, &Popover::closed, this, [this] { m_showing = false; });
    }
    const CountryOptionRowStyle style{13, 11, 6, 10, 6, 0};
    auto *content = new QWidget;
    content->setFixedWidth(230);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    // The menu opens on the chosen country's row ("All countries" when none is chosen).
    CountryOptionRow *chosen = nullptr;
    auto addRow = [this, style, &chosen](QBoxLayout *layout, QWidget *parent, const QString &code, const QString &label,
                                         qint64 count) {
        auto *row = new CountryOptionRow(code, label, count, m_selection == code, style, parent);
        // The code is captured by copy, because the reference passed in is gone by the time the
        // row is clicked.
        connect(row, &QAbstractButton::clicked, this, [this, code] { pick(code); });
        layout->addWidget(row);
        // The first row added, "All countries", is taken as the fallback, and a row that matches
        // the selection replaces it. If the chosen country is not among the codes, the menu opens
        // on "All countries" with no row marked.
        if (!chosen || m_selection == code)
            chosen = row;
    };
    // Its code is empty, like the selection when no country is chosen, so the comparison in addRow
    // marks it. The count is the number of codes with repeats: "us", "us", "de" gives 3.
    addRow(column, content, QString(), QStringLiteral("All countries"), m_codes.size());
    column->addWidget(new HairlineDivider(content));

    auto *scroll = new QScrollArea(content);
    kit::makePageScroll(scroll);
    styleScrollArea(scroll);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    const auto entries = options();
    int listHeight = 0;
    for (const Option &entry : entries) {
        addRow(listLayout, list, entry.code, countryName(entry.code), entry.count);
        // Reads back the row just added, which is the last item of the layout. That holds only
        // because the stretch is added after the loop.
        listHeight += listLayout->itemAt(listLayout->count() - 1)->widget()->sizeHint().height();
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    // styleScrollArea() ran before the area had an inner widget, so the list's own background is
    // cleared only by this second call.
    makeScrollAreaTransparent(scroll);
    // The list is as tall as its rows up to 260, and scrolls beyond that: five rows of 28 take
    // 140, while twelve would need 336 and are cut to 260.
    scroll->setFixedHeight(std::min(260, listHeight));
    scroll->setVisible(!entries.isEmpty());
    column->addWidget(scroll);
    m_popover->setContent(content);
    m_popover->setInitialFocus(chosen);
    // The new content may be taller or shorter than the last, so the size is taken afresh before
    // the popover is shown.
    m_popover->adjustSize();
}

void CountryFilterButton::toggle()
{
    // A second click closes the menu. The flag alone is not enough: the popover must really be
    // visible, otherwise the click opens it.
    if (m_showing && m_popover && m_popover->isVisible()) {
        m_popover->close();
        m_showing = false;
        return;
    }
    buildPopover();
    m_showing = true;
    m_popover->present();
}

void CountryFilterButton::pick(const QString &code)
{
    // Runs before the signal, so a receiver that reads the button back finds the new code. Picking
    // the current country again changes nothing here but still emits.
    setSelection(code);
    emit selectionChanged(code);
    m_showing = false;
    if (m_popover && m_popover->isVisible())
        m_popover->close();
}

QSize CountryFilterButton::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 500));
    qreal w = 0;
    if (m_selection.isEmpty()) {
        w += 13 + 6;
    } else {
        const QString flag = flagEmoji(m_selection);
        if (!flag.isEmpty())
            w += flagTextAdvance(appFont(13, 500), flag) + 6;
    }
    // Adds up what paintEvent() draws from left to right, so a change there belongs here too. With
    // "All countries" 80 wide: 19 for the globe and its gap, 80, and 15 for the chevron part make
    // 114, plus 24 of side padding gives 138. The size policy is fixed, which is why each change
    // of the text calls updateGeometry().
    w += fm.horizontalAdvance(triggerText()) + 6 + 9;
    return QSize(int(std::ceil(w)) + 24, 32);
}

void CountryFilterButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // A border in accent blue shows that a country is filtered on, even when the pointer is
    // elsewhere; the fill shows only the hover.
    kit::paintChrome(p, r, 6, isHovering() ? Theme::hairline() : Theme::subtleFill(),
                     m_selection.isEmpty() ? Theme::hairline() : Theme::opacity(Theme::accentBlue(), 0.5));
    paintFocusRing(p, r, 6);
    if (isDown())
        p.setOpacity(0.7);
    const QRectF content = r.adjusted(12, 0, -12, 0);
    const QFont font = appFont(13, 500);
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(Theme::textPrimary());
    qreal x = content.left();
    if (m_selection.isEmpty()) {
        kit::paintSymbol(p, QStringLiteral("globe"), Theme::textPrimary(), QRectF(x, content.center().y() - 6.5, 13, 13), 13);
        x += 13 + 6;
    } else {
        const QString flag = flagEmoji(m_selection);
        if (!flag.isEmpty()) {
            const qreal w = flagTextAdvance(font, flag);
            drawFlagText(p, QRectF(x, content.top(), w + 1, content.height()), flag);
            x += w + 6;
        }
    }
    // The text is measured, not elided, because the button takes its width from the same text in
    // sizeHint(). The chevron follows right after it and is not pinned to the right edge.
    const qreal textW = fm.horizontalAdvance(triggerText());
    p.drawText(QRectF(x, content.top(), textW + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               triggerText());
    x += textW + 6;
    kit::paintSymbol(p, QStringLiteral("chevron.down"), Theme::textSecondary(), QRectF(x, content.center().y() - 5, 10, 10), 10);
}

#include "moc_CountryPickers.cpp"
