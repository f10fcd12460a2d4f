/*
 * Builds page frames from layouts, themed labels and painted shapes. Card paints a panel behind
 * children that a private layout places, while the two title widgets only assemble labels and
 * create a subtitle when one is given. Tag turns a role or a colour into a callback that is asked
 * at paint time, and its static helpers do the measuring and painting for the widget as well.
 */
#include "ui/controls/Cards.h"

#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// MARK: Card

namespace {

// The card's content stack, packed at the top and, unless something in it grows sideways or wraps,
// at the left, but as tall as it needs at the width it gets. (A QVBoxLayout aligned top-left
// keeps its size hint's height, so wrapped text and flowing chips past the first lines were cut
// while the card itself was given their height.)
class CardContentLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    // Shrinks the rectangle before the base class places the items. In a 400 by 300 area, content
    // with a 120 by 40 hint that neither grows nor wraps gets 120 by 40 at the top left. Wrapping
    // content keeps the 400 and gets the height it needs at that width.
    void setGeometry(const QRect &rect) override
    {
        const Qt::Orientations grows = expandingDirections();
        const bool wraps = hasHeightForWidth();
        int width = rect.width();
        if (!(grows & Qt::Horizontal) && !wraps)
            width = std::min(width, sizeHint().width());
        int height = rect.height();
        // Needs the final width from above, since wrapped height depends on it. The minimum keeps
        // the content inside the card.
        if (!(grows & Qt::Vertical))
            height = std::min(height, wraps ? heightForWidth(width) : sizeHint().height());
        QVBoxLayout::setGeometry(QRect(rect.topLeft(), QSize(width, height)));
    }
};

} // namespace

Card::Card(qreal padding, QWidget *content, QWidget *parent) : QWidget(parent), m_padding(padding)
{
    m_layout = new CardContentLayout(this);
    // Margins are whole pixels, so a padding of 12.5 becomes 13, while padding() still returns
    // 12.5.
    const int pad = int(std::lround(padding));
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_layout->setSpacing(8);
    // Adding the widget makes the card its parent, and so its owner.
    if (content)
        m_layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    kit::followTheme(this);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// MARK: SectionHeader

SectionHeader::SectionHeader(const QString &title, std::optional<QString> subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Created without a parent; the row takes ownership when the column is added to it.
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = new ThemedLabel(title, kit::trackedFont(15, 600, -0.2), Theme::Role::textPrimary, 1.0, this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new ThemedLabel(*subtitle, appFont(13, 400), Theme::Role::textSecondary, 1.0, this);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    // The titles take the row's free width (the flexible space pushes the trailing view right).
    row->addLayout(column, 1);
    // Stretch 0 leaves the spare width to the titles. The header becomes the control's parent.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

// MARK: PageTitle

PageTitle::PageTitle(const QString &title, std::optional<QString> subtitle, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title = new ThemedLabel(title, kit::trackedFont(26, 600, -0.5), Theme::Role::textPrimary, 1.0, this);
    m_title->setWordWrap(true);
    kit::setAccessibleRole(m_title, QAccessible::Heading);
    // An explicit name is not updated with the label, so changing the title text later means
    // setting this again.
    m_title->setAccessibleName(title);
    column->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new ThemedLabel(*subtitle, appFont(13, 400), Theme::Role::textSecondary, 1.0, this);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// MARK: Tag

Tag::Tag(const QString &text, Theme::Role role, QWidget *parent)
    : Tag(text, std::function<QColor()>([role] { return Theme::color(role); }), parent)
{
}

// The colour is captured by value and stays the same in each appearance, unlike a role, which is
// looked up on every call.
Tag::Tag(const QString &text, const QColor &color, QWidget *parent)
    : Tag(text, std::function<QColor()>([color] { return color; }), parent)
{
}

// Both public constructors end here. The callback must not be empty, because color() and
// paintEvent() call it without a test.
Tag::Tag(const QString &text, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(std::move(color))
{
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
}

QSize Tag::sizeHint() const
{
    return sizeFor(m_text);
}

// Rounds up so the text is not cut, then adds 7 pixels on each side: a text 30.2 wide gives 31 +
// 14 = 45. The font must stay the same as in paint().
QSize Tag::sizeFor(const QString &text)
{
    const QFontMetricsF fm(appFont(11, 500));
    return QSize(int(std::ceil(fm.horizontalAdvance(text))) + 14, int(std::ceil(fm.height())) + 4);
}

// Saves and restores the painter, because a table delegate goes on using it for other cells. A
// radius of half the height makes the ends round, 9 for a height of 18.
void Tag::paint(QPainter &p, const QRectF &r, const QString &text, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, r, r.height() / 2, Theme::opacity(c, 0.12), Qt::transparent);
    p.setFont(appFont(11, 500));
    p.setPen(Theme::textFor(c));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}

void Tag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_text, m_color());
}

#include "moc_Cards.cpp"
