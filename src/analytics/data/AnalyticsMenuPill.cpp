/*
 * Draws a pill-shaped button and the menu it drops, made of choices, headings and dividers. The
 * label struct measures and paints the face; the pill holds one and repaints or asks for a new
 * layout when a setter changes it. A click builds the rows anew into a scrolled list inside a
 * Popover that carries a marker property; a chosen row finds that popover by walking up its
 * parents, runs its action and then closes it. Measuring and painting repeat the same paddings, so
 * a change to one has to be made in the other.
 */
#include "analytics/data/AnalyticsMenuPill.h"

#include "analytics/data/AnalyticsModels.h"
#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Popover.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kPillHeight = 30;
constexpr int kPillPad = 10;
constexpr int kPillChevron = 9;
constexpr int kPillGap = 6;
constexpr int kMenuMinWidth = 200;
constexpr int kMenuMaxWidth = 340;
constexpr int kMenuMaxHeight = 340;
// Set on the popover by openMenu() and looked for by analyticsMenuClose(); both must use this one
// name.
const char *const kMenuCloseProperty = "qmAnalyticsMenu";
} // namespace

// ---- the face ------------------------------------------------------------------------------------------------

QFont AnalyticsPillLabel::titleFont() const
{
    QFont f = monospaced ? monospacedFont(12.5) : appFont(13);
    // A placeholder keeps the regular weight even when emphasized is set.
    f.setWeight(emphasized && !isPlaceholder ? QFont::Weight(appFontWeight(500)) : QFont::Weight(appFontWeight(400)));
    return f;
}

QSize AnalyticsPillLabel::size() const
{
    // A fixed width wins over both the content and maxWidth.
    if (width)
        return {*width, kPillHeight};
    int w = kPillPad;
    if (prefix)
        w += int(std::ceil(QFontMetricsF(appFont(13)).horizontalAdvance(*prefix))) + kPillGap;
    // The extra pixel leaves room for rounding. Without a prefix, a title 80 wide gives 10 + 80 +
    // 1 + 6 + 9 + 10 = 116, which is then limited to maxWidth.
    w += int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(title))) + 1 + kPillGap + kPillChevron + kPillPad;
    return {std::min(w, maxWidth), kPillHeight};
}

bool AnalyticsPillLabel::elidesAt(int w) const
{
    // The room paint() leaves for the title at this width: at 116 without a prefix it is 116 - 20
    // - 6 - 9 = 81, so a title 80 wide fits.
    int room = w - 2 * kPillPad - kPillGap - kPillChevron;
    if (prefix)
        room -= int(std::ceil(QFontMetricsF(appFont(13)).horizontalAdvance(*prefix))) + kPillGap;
    return QFontMetricsF(titleFont()).horizontalAdvance(title) > room;
}

void AnalyticsPillLabel::paint(QPainter &p, const QRectF &rect) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isHovered ? Theme::subtleFill() : Theme::cardBackground());
    p.drawPath(kit::roundedRect(rect, 7));
    QPen border(isActive ? Theme::opacity(Theme::textPrimary(), 0.45) : Theme::hairline(), 1);
    if (dashed)
        border.setDashPattern({4, 3});
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the one-pixel line falls inside rect instead of straddling
    // its edge; the radius shrinks by the same half.
    p.drawPath(kit::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6.5));
    double x = rect.left() + kPillPad;
    const double right = rect.right() - kPillPad - kPillChevron - kPillGap;
    if (prefix) {
        const QFont pf = appFont(13);
        p.setFont(pf);
        p.setPen(Theme::textSecondary());
        const double w = QFontMetricsF(pf).horizontalAdvance(*prefix);
        p.drawText(QRectF(x, rect.top(), w + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, *prefix);
        x += std::ceil(w) + kPillGap;
    }
    const QFont tf = titleFont();
    p.setFont(tf);
    p.setPen(isPlaceholder ? Theme::textSecondary() : Theme::textPrimary());
    const double room = std::max(0.0, right - x);
    const QString shown = QFontMetricsF(tf).elidedText(title, Qt::ElideMiddle, room);
    p.drawText(QRectF(x, rect.top(), room + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    const QRectF chevron(rect.right() - kPillPad - kPillChevron, rect.center().y() - kPillChevron / 2.0, kPillChevron, kPillChevron);
    paintSymbol(p, chevron, QStringLiteral("chevron.down"), Theme::textSecondary());
    p.restore();
}

// ---- closing the menu a row sits in -----------------------------------------------------------------------

AnalyticsMenuClose analyticsMenuClose(const QWidget *row)
{
    // Starts at the row itself and takes the nearest marked widget on the way up.
    for (const QWidget *w = row; w; w = w->parentWidget()) {
        if (w->property(kMenuCloseProperty).toBool()) {
            // Held weakly, so the returned closer does nothing once the menu has been destroyed.
            QPointer<QWidget> menu(const_cast<QWidget *>(w));
            return {[menu] {
                if (menu)
                    menu->close();
            }};
        }
    }
    // Outside a menu the caller still gets something it can call.
    return {[] {}};
}

// ---- rows -----------------------------------------------------------------------------------------------------

AnalyticsMenuChoice::AnalyticsMenuChoice(QString label, std::optional<double> count, bool monospaced, bool isSelected,
                                         std::function<void()> action, QWidget *parent)
    : PlainButton(parent), m_label(std::move(label)), m_count(count), m_monospaced(monospaced), m_selected(isSelected),
      m_action(std::move(action))
{
    setAccessibleName(m_label);
    kit::setAccessibleStates(this, false, false, false, m_selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long label is cut in the middle on purpose.
    setProperty("qmElides", true);
    connect(this, &QAbstractButton::clicked, this, &AnalyticsMenuChoice::choose);
}

void AnalyticsMenuChoice::choose()
{
    // Looked up before the action runs, because the action may move or remove the row and the
    // search needs its parents. After the action only this local is used.
    const AnalyticsMenuClose close = analyticsMenuClose(this);
    if (m_action)
        m_action();
    close.close();
}

QString AnalyticsMenuChoice::countText() const
{
    return m_count ? wholeNumber(double(analyticsRoundedCount(*m_count))) : QString();
}

QColor AnalyticsMenuChoice::labelColor() const
{
    return isEnabled() ? Theme::textPrimary() : Theme::textSecondary();
}

QSize AnalyticsMenuChoice::sizeHint() const
{
    const QFont f = m_monospaced ? monospacedFont(12.5) : appFont(13);
    const int label = int(std::ceil(QFontMetricsF(f).horizontalAdvance(m_label))) + 1;
    const int count = m_count ? 12 + int(std::ceil(QFontMetricsF(tabularDigits(appFont(12))).horizontalAdvance(countText()))) + 1 : 0;
    const int h = std::max(QFontMetrics(f).height(), 16) + 10;
    // Outer margin 4, padding 10, checkmark 10, gap 10, then label and count, padding 10 and
    // margin 4: a label of 101 without a count asks for 149. paintEvent() lays out the same
    // amounts.
    return {4 + 10 + 10 + 10 + label + count + 10 + 4, h};
}

QSize AnalyticsMenuChoice::minimumSizeHint() const
{
    // Far narrower than a long label needs, since the label can be elided.
    return {80, sizeHint().height()};
}

void AnalyticsMenuChoice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 0, -4, 0);
    if (showsHighlight()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawPath(kit::roundedRect(box, 5));
    }
    double x = box.left() + 10;
    if (m_selected)
        paintSymbol(p, QRectF(x, box.center().y() - 5, 10, 10), QStringLiteral("checkmark"), Theme::textPrimary());
    // The checkmark's space is skipped even when none is drawn, so labels start at 34 in selected
    // and unselected rows alike.
    x += 10 + 10;
    double right = box.right() - 10;
    if (m_count) {
        const QFont cf = tabularDigits(appFont(12));
        p.setFont(cf);
        p.setPen(Theme::textSecondary());
        const QString text = countText();
        const double w = QFontMetricsF(cf).horizontalAdvance(text) + 1;
        p.drawText(QRectF(right - w, box.top(), w, box.height()), Qt::AlignVCenter | Qt::AlignRight, text);
        // The count is drawn in full first; the label gets what is left after a gap of 12.
        right -= w + 12;
    }
    const QFont f = m_monospaced ? monospacedFont(12.5) : appFont(13);
    p.setFont(f);
    p.setPen(labelColor());
    const double room = std::max(0.0, right - x);
    p.drawText(QRectF(x, box.top(), room + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(f).elidedText(m_label, Qt::ElideMiddle, room));
    paintFocusRing(p, box.adjusted(0.5, 0.5, -0.5, -0.5), 5);
}

AnalyticsMenuHeading::AnalyticsMenuHeading(QString title, QWidget *parent) : QWidget(parent), m_title(std::move(title))
{
    setAccessibleName(m_title);
    kit::setAccessibleRole(this, QAccessible::StaticText);
    kit::followTheme(this);
}

QSize AnalyticsMenuHeading::sizeHint() const
{
    const QFontMetrics fm(appFont(11, 500));
    // 34 is where a choice's label starts (4 + 10 + 10 + 10), so headings line up with the labels;
    // 14 matches a choice's right padding and margin.
    return {34 + fm.horizontalAdvance(m_title) + 1 + 14, 8 + fm.height() + 2};
}

void AnalyticsMenuHeading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont f = appFont(11, 500);
    p.setFont(f);
    p.setPen(Theme::textSecondary());
    p.drawText(QRect(34, 8, width() - 34 - 14, height() - 10), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(m_title, Qt::ElideRight, width() - 48));
}

AnalyticsMenuDivider::AnalyticsMenuDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kit::followTheme(this);
}

void AnalyticsMenuDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // At 4 of a height of 9, the line has 4 pixels above and 4 below.
    p.fillRect(QRect(0, 4, width(), 1), Theme::hairline());
}

AnalyticsMenuRow AnalyticsMenuRow::choice(QString label, bool selected, std::function<void()> action, std::optional<double> count)
{
    // kind, enabled and monospaced keep their defaults here; makeWidget() reads all three.
    AnalyticsMenuRow r;
    r.label = std::move(label);
    r.selected = selected;
    r.action = std::move(action);
    r.count = count;
    return r;
}

AnalyticsMenuRow AnalyticsMenuRow::heading(QString title)
{
    AnalyticsMenuRow r;
    r.kind = Kind::heading;
    r.label = std::move(title);
    return r;
}

AnalyticsMenuRow AnalyticsMenuRow::divider()
{
    AnalyticsMenuRow r;
    r.kind = Kind::divider;
    return r;
}

// The widget is created without a parent; the caller has to give it one, as openMenu() does when
// it adds the row to its list.
QWidget *AnalyticsMenuRow::makeWidget() const
{
    switch (kind) {
    case Kind::divider:
        return new AnalyticsMenuDivider;
    case Kind::heading:
        return new AnalyticsMenuHeading(label);
    case Kind::choice:
        break;
    }
    auto *row = new AnalyticsMenuChoice(label, count, monospaced, selected, action);
    row->setEnabled(enabled);
    return row;
}

// ---- the pill ----------------------------------------------------------------------------------------------------

AnalyticsMenuPill::AnalyticsMenuPill(QString accessibilityName, QWidget *parent) : PlainButton(parent)
{
    setAccessibleName(accessibilityName);
    setFont(appFont(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A long value is cut in the middle at the pill's largest width on purpose.
    setProperty("qmElides", true);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

AnalyticsPillLabel AnalyticsMenuPill::face() const
{
    AnalyticsPillLabel f = m_face;
    // Hovering is read when the face is asked for rather than stored, so m_face holds only what
    // the setters put there.
    f.isHovered = isHovering();
    return f;
}

void AnalyticsMenuPill::changed()
{
    // The size hint comes from m_face, so the layout has to ask for it again. Setters that touch
    // only the border's colour or dashes call update() alone.
    updateGeometry();
    update();
}

void AnalyticsMenuPill::setTitle(const QString &title)
{
    if (title == m_face.title)
        return;
    m_face.title = title;
    kit::setAccessibleValue(this, title);
    setAccessibleDescription(title);
    changed();
}

void AnalyticsMenuPill::setActive(bool active)
{
    if (active != m_face.isActive) {
        m_face.isActive = active;
        update();
    }
}

void AnalyticsMenuPill::setMaxWidth(int width)
{
    m_face.maxWidth = width;
    changed();
}

void AnalyticsMenuPill::setPrefix(std::optional<QString> prefix)
{
    m_face.prefix = std::move(prefix);
    changed();
}

void AnalyticsMenuPill::setPlaceholder(bool placeholder)
{
    // Goes through changed() because a placeholder loses the emphasized weight, which can alter
    // the title's width.
    m_face.isPlaceholder = placeholder;
    changed();
}

void AnalyticsMenuPill::setDashed(bool dashed)
{
    m_face.dashed = dashed;
    update();
}

void AnalyticsMenuPill::setEmphasized(bool emphasized)
{
    m_face.emphasized = emphasized;
    changed();
}

void AnalyticsMenuPill::setMonospaced(bool monospaced)
{
    m_face.monospaced = monospaced;
    changed();
}

void AnalyticsMenuPill::setPillWidth(std::optional<int> width)
{
    m_face.width = width;
    changed();
}

QSize AnalyticsMenuPill::sizeHint() const
{
    return m_face.size();
}

QSize AnalyticsMenuPill::minimumSizeHint() const
{
    // The same as the hint, so a layout does not squeeze the pill below it; long titles are
    // limited by maxWidth instead.
    return sizeHint();
}

void AnalyticsMenuPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = QRectF(rect());
    face().paint(p, r);
    paintFocusRing(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 7);
}

void AnalyticsMenuPill::closeMenu()
{
    if (m_menu)
        m_menu->close();
}

Popover *AnalyticsMenuPill::openMenu()
{
    // A call while the menu is open closes it instead of stacking another, so callers must expect
    // nullptr.
    if (m_menu) {
        m_menu->close();
        return nullptr;
    }
    auto *popover = new Popover(this);
    popover->setProperty(kMenuCloseProperty, true);
    auto *scroll = new QScrollArea;
    kit::makePageScroll(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    QList<QWidget *> built;
    // items wins over rows when both are set; with neither, the menu has no rows.
    if (items) {
        built = items();
    } else if (rows) {
        for (const AnalyticsMenuRow &row : rows())
            built.append(row.makeWidget());
    }
    int widest = kMenuMinWidth;
    // The menu opens on its selected choice, else its first one.
    AnalyticsMenuChoice *first = nullptr;
    AnalyticsMenuChoice *selected = nullptr;
    for (QWidget *w : built) {
        // Disabled choices are passed over for focus but still shown and measured. With choices A,
        // B and C, of which B and C are selected, first is A and selected stays at B; with no
        // enabled choice the focus target is null.
        if (auto *choice = qobject_cast<AnalyticsMenuChoice *>(w); choice && choice->isEnabled()) {
            first = first ? first : choice;
            selected = selected || !choice->isSelected() ? selected : choice;
        }
        w->setParent(list);
        layout->addWidget(w);
        widest = std::max(widest, w->sizeHint().width());
    }
    scroll->setWidget(list);
    const int height = std::min(list->sizeHint().height(), kMenuMaxHeight);
    // The width follows the widest row between 200 and 340, and the height is capped at 340: rows
    // asking for at most 149 give 200, while a choice asking for 500 gives 340 and has its label
    // elided.
    scroll->setFixedSize(std::min(widest, kMenuMaxWidth), height);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    popover->setContent(scroll);
    popover->setInitialFocus(selected ? selected : first);
    m_menu = popover;
    // Connected before present(), so a close during it is not missed. Clearing m_menu lets the
    // next click open a new menu; the popover is deleted later because it is still emitting its
    // signal here.
    connect(popover, &Popover::closed, this, [this, popover] {
        m_menu.clear();
        popover->deleteLater();
    });
    popover->present();
    return popover;
}

#include "moc_AnalyticsMenuPill.cpp"
