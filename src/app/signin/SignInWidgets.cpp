#include "app/signin/SignInWidgets.h"

#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/lux/LuxFrame.h"

#include <QAbstractTextDocumentLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>

namespace signin {

QColor primaryText() { return QColor::fromRgbF(0.96f, 0.96f, 0.96f); }
QColor secondaryText() { return QColor::fromRgbF(1, 1, 1, 0.55f); }
QColor tertiaryText() { return Theme::luxTextTertiary(); }
QColor errorText() { return QColor::fromRgbF(0.98f, 0.45f, 0.52f); }
QColor successText() { return QColor::fromRgbF(0.2f, 0.83f, 0.6f); }
QColor hairlineColor() { return QColor::fromRgbF(1, 1, 1, 0.08f); }

namespace {
// The scroll area sizes its widget by height-for-width when the layout offers it, and then
// ignores the layout's minimum height; this column has a fixed width, so its height at that
// width is the right minimum. A plain minimum counts wrapping text (an error message, a hint) at
// the width it would like, often one line where the column wraps it to two, and the squeezed
// column then closed its gaps up to make room.
class FixedWidthColumnLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return false; }
    QSize minimumSize() const override
    {
        QSize size = QVBoxLayout::minimumSize();
        for (int i = 0; i < count(); ++i) {
            const QLayoutItem *item = itemAt(i);
            if (!item->hasHeightForWidth() || item->isEmpty())
                continue;
            const QSize least = item->minimumSize();
            size.rheight() += item->heightForWidth(least.width()) - least.height();
        }
        return size;
    }
    // Centres the column, as tall as its content at its own width (a box layout would ask its
    // height at the whole page's width, where wrapping text takes fewer lines), from the top
    // once it is taller than the page.
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const QRect inner = rect.marginsRemoved(contentsMargins());
        for (int i = 0; i < count(); ++i) {
            QLayoutItem *item = itemAt(i);
            if (!item->widget() || item->isEmpty())
                continue;
            const QSize least = item->minimumSize();
            const int width = std::max(least.width(), std::min(item->sizeHint().width(), inner.width()));
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : std::max(least.height(), item->sizeHint().height());
            const int x = inner.x() + std::max(0, (inner.width() - width) / 2);
            const int y = inner.y() + std::max(0, (inner.height() - height) / 2);
            item->setGeometry(QRect(x, y, width, height));
        }
    }
};

// Wrapping text as tall as its lines at the width it has: a plain label's preferred height is
// its text wrapped at a narrow guess, and the layouts took that as its least height (a two-line
// hint kept the room of four).
class WrappingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        QSize size = QLabel::sizeHint();
        if (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible))
            size.setHeight(heightForWidth(width()));
        return size;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        if (event->oldSize().width() != width())
            updateGeometry();
    }
};

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}
} // namespace

namespace {
QLabel *styled(QLabel *label, const QString &text, qreal size, int weight, const QColor &color, qreal tracking)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = appFont(size, weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}
} // namespace

QLabel *plainLabel(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent, qreal tracking)
{
    return styled(new QLabel(parent), text, size, weight, color, tracking);
}

QLabel *wrappingLabel(const QString &text, qreal size, const QColor &color, Qt::Alignment alignment, QWidget *parent)
{
    QLabel *label = styled(new WrappingLabel(parent), text, size, 400, color, 0);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

QWidget *hairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, hairlineColor());
    line->setPalette(pal);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

void addSpaced(QVBoxLayout *layout, QWidget *widget, int above, Qt::Alignment alignment)
{
    if (above > 0)
        layout->addSpacing(above);
    layout->addWidget(widget, 0, alignment);
}

QSize ScrollPage::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    // The scroll area takes the larger of its viewport's height and the page's height for the
    // viewport's width.
    if (layout() && layout()->hasHeightForWidth())
        size.setHeight(0);
    return size;
}

SignInPage::SignInPage(int columnWidth, bool card, QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new LuxBackdrop(this), 0, 0);

    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *outer = new FixedWidthColumnLayout(holder);
    // The column is centred; a tall one keeps 24 points from the window's edges before it scrolls.
    outer->setContentsMargins(24, 24, 24, 24);

    m_columnWidget = new QWidget;
    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    QWidget *framed = m_columnWidget;
    if (card) {
        m_card = new LuxCard(m_columnWidget);
        m_card->setFixedWidth(columnWidth);
        framed = m_card;
    } else {
        m_columnWidget->setFixedWidth(columnWidth);
    }
    auto *entrance = new LuxEntrance(framed, 0);
    outer->addStretch(1);
    outer->addWidget(entrance, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    m_scroll->setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget turned it on
    grid->addWidget(m_scroll, 0, 0);
    // These screens keep the kit's dark look whatever the appearance setting.
    setPalette(Theme::paletteFor(true));
}

LuxCheckBox::LuxCheckBox(const QString &accessibleLabel, QWidget *parent) : QCheckBox(parent)
{
    setAccessibleName(accessibleLabel);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(18, 18);
    connect(this, &QCheckBox::toggled, this, qOverload<>(&QWidget::update));
    kit::ringFromOutside(this, 5.5, [] { return Theme::luxText(); });
}

void LuxCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(primaryText());
        p.drawRoundedRect(box, 4.5, 4.5);
        QPen pen(QColor::fromRgbF(0.04f, 0.04f, 0.045f), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.26, box.top() + box.height() * 0.53);
        tick.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.70);
        tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.04f));
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, underMouse() ? 0.45f : 0.28f), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    }
}

LinkText::LinkText(const QString &html, const QString &accessibleName, Qt::Alignment alignment, int textWidth,
                   QWidget *parent)
    : PlainButton(parent), m_doc(new QTextDocument), m_textWidth(textWidth)
{
    m_doc->setDocumentMargin(0);
    QTextOption option;
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::WordWrap);
    m_doc->setDefaultTextOption(option);
    m_doc->setHtml(html);
    m_doc->setTextWidth(textWidth);
    setAccessibleName(accessibleName);
    kit::setAccessibleRole(this, QAccessible::Link);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kit::ringFromOutside(this, 4, [] { return Theme::luxText(); });
}

void LinkText::setTextWidth(int width)
{
    if (width == m_textWidth)
        return;
    m_textWidth = width;
    m_doc->setTextWidth(width);
    updateGeometry();
    update();
}

LinkText::~LinkText()
{
    delete m_doc;
}

QSize LinkText::sizeHint() const
{
    return QSize(m_textWidth, int(std::ceil(m_doc->size().height())) + 2);
}

void LinkText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal left = std::max(0.0, (width() - m_textWidth) / 2.0);
    p.translate(left, 0);
    const qreal top = std::max(0.0, (height() - m_doc->size().height()) / 2);
    p.translate(0, top);
    m_doc->drawContents(&p);
}

QIcon googleMarkIcon()
{
    QIcon icon;
    for (int px : {16, 32, 48}) {
        QPixmap pm(px, px);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = px;
        const qreal stroke = s * 0.2;
        const QRectF ring(stroke / 2 + s * 0.04, stroke / 2 + s * 0.04, s - stroke - s * 0.08, s - stroke - s * 0.08);
        auto arc = [&](const QColor &c, qreal startDeg, qreal spanDeg) {
            p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::FlatCap));
            p.drawArc(ring, int(startDeg * 16), int(spanDeg * 16));
        };
        arc(QColor(0xEA, 0x43, 0x35), 40, 100);    // red, top
        arc(QColor(0xFB, 0xBC, 0x05), 140, 80);    // yellow, left
        arc(QColor(0x34, 0xA8, 0x53), 220, 100);   // green, bottom
        arc(QColor(0x42, 0x85, 0xF4), 320, 40);    // blue, right
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x42, 0x85, 0xF4));
        p.drawRect(QRectF(s / 2, s / 2 - stroke / 2, ring.right() + stroke / 2 - s / 2, stroke));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace signin

#include "moc_SignInWidgets.cpp"
