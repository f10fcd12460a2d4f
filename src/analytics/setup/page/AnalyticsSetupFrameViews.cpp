/*
 * Supplies the small widgets that frame the setup page: a menu row, the header of a folded
 * section, a text button, a notice line, a loading placeholder and a few sentences. The three
 * buttons paint themselves, so their size hints and paint code must agree on fonts and paddings.
 * The folded header works out its layout in one function that both painting and shownSummary()
 * use, so what is reported is what is drawn. The notice line and the placeholder are built from
 * child widgets in their constructors instead.
 */
#include "analytics/setup/page/AnalyticsSetupFrameViews.h"

#include "analytics/data/AnalyticsMenuPill.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These measures are shared by geometry(), sizeHint() and minimumSizeHint(). The literal gaps of 8
// and 5 in those functions have to be kept in step by hand.
constexpr qreal kFoldPadX = 18;
constexpr qreal kFoldPadY = 12;
constexpr qreal kFoldGap = 12;
constexpr qreal kFoldChevron = 11;
constexpr qreal kFoldDot = 7;

// Measuring and painting both take their fonts from here. With two different fonts the text would
// be cut at the wrong place.
QFont foldTitleFont() { return appFont(13.5, 600); }
QFont foldSummaryFont() { return appFont(13); }

} // namespace

// ---- menu row --------------------------------------------------------------------------------------------------

AnalyticsSetupMenuRow::AnalyticsSetupMenuRow(QString title, std::function<void()> action, QWidget *parent)
    : PlainButton(parent), m_title(std::move(title)), m_action(std::move(action))
{
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // clicked is emitted for the mouse and for the keyboard, so both take the same path through
    // choose().
    connect(this, &QAbstractButton::clicked, this, &AnalyticsSetupMenuRow::choose);
}

void AnalyticsSetupMenuRow::choose()
{
    // The menu goes first, so it is gone before the page starts to scroll.
    const AnalyticsMenuClose close = analyticsMenuClose(this);
    // Closing the menu may destroy this row and m_action with it. The action is copied first, and
    // nothing after close() touches a member.
    const std::function<void()> action = m_action;
    close.close();
    // Calling an empty std::function throws, so a row without an action just closes the menu.
    if (action)
        action();
}

QSize AnalyticsSetupMenuRow::sizeHint() const
{
    const QFontMetricsF metrics(appFont(13));
    // The 24 and 12 are twice the insets of 12 and 6 used in paintEvent. Widths are rounded up so
    // that a fraction does not clip the text: 80.3 gives 81 + 24 = 105.
    return {int(std::ceil(metrics.horizontalAdvance(m_title))) + 24, int(std::ceil(metrics.height())) + 12};
}

void AnalyticsSetupMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isHovering())
        painter.fillRect(rect(), Theme::subtleFill());
    painter.setFont(appFont(13));
    painter.setPen(Theme::textPrimary());
    painter.drawText(rect().adjusted(12, 6, -12, -6), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

// ---- folded header ---------------------------------------------------------------------------------------------

AnalyticsSetupFoldedHeader::AnalyticsSetupFoldedHeader(QString title, QString summary, std::optional<QString> firing, QWidget *parent)
    : PlainButton(parent), m_title(std::move(title)), m_summary(std::move(summary)), m_firing(std::move(firing))
{
    setObjectName(QStringLiteral("setupFoldedHeader"));
    setAccessibleName(m_title);
    setAccessibleDescription(QStringLiteral("Shows the section"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long summary is cut to one line on purpose.
    setProperty("qmElides", true);
}

// Places the parts from left to right for the current size, and is worked out anew on each call so
// that a resize needs no stored layout. With a width of 400, a title of 100 and no firing text,
// the summary starts at 18 + 100 + 12 = 130, the chevron at 400 - 18 - 11 = 371, and the summary
// has 371 - 8 - 130 = 233.
AnalyticsSetupFoldedHeader::Geometry AnalyticsSetupFoldedHeader::geometry() const
{
    Geometry g;
    const QFontMetricsF titleMetrics(foldTitleFont());
    const QFontMetricsF summaryMetrics(foldSummaryFont());
    const qreal mid = height() / 2.0;
    qreal x = kFoldPadX;
    const qreal titleWidth = titleMetrics.horizontalAdvance(m_title);
    g.title = QRectF(x, mid - titleMetrics.height() / 2, titleWidth + 1, titleMetrics.height());
    x += titleWidth + kFoldGap;
    g.chevron = QRectF(width() - kFoldPadX - kFoldChevron, mid - kFoldChevron / 2, kFoldChevron, kFoldChevron);
    // The summary takes what is left before a gap of at least 8 ahead of the chevron.
    qreal room = std::max<qreal>(0, g.chevron.left() - 8 - x);
    if (m_firing) {
        const qreal firingWidth = kFoldDot + 5 + summaryMetrics.horizontalAdvance(*m_firing) + 1;
        // The firing text gets its full width before the summary does, but leaves the summary a
        // gap of 8 and the width of three ellipses. With a room of 233, a firing text of 60 and an
        // ellipsis of 10, it wants 7 + 5 + 60 + 1 = 73, may have up to 195, and so gets 73. The
        // summary keeps 233 - 73 - 8 = 152.
        const qreal firingRoom = std::min(firingWidth, std::max<qreal>(0, room - 8 - summaryMetrics.horizontalAdvance(QStringLiteral("…")) * 3));
        room = std::max<qreal>(0, room - firingRoom - 8);
        g.summaryText = summaryMetrics.elidedText(m_summary, Qt::ElideRight, room);
        const qreal summaryWidth = summaryMetrics.horizontalAdvance(g.summaryText);
        g.summary = QRectF(x, mid - summaryMetrics.height() / 2, summaryWidth + 1, summaryMetrics.height());
        // The dot follows the summary as it was cut, not the room it could have had. A summary of
        // 90 in the example puts the dot at 130 + 90 + 8 = 228 and the text at 240.
        qreal fx = x + summaryWidth + 8;
        g.dot = QRectF(fx, mid - kFoldDot / 2, kFoldDot, kFoldDot);
        fx += kFoldDot + 5;
        // The width becomes 0 when there is no space beyond the dot and its gap; paintEvent then
        // draws neither dot nor text.
        g.firing = QRectF(fx, mid - summaryMetrics.height() / 2, std::max<qreal>(0, firingRoom - kFoldDot - 5), summaryMetrics.height());
    } else {
        g.summaryText = summaryMetrics.elidedText(m_summary, Qt::ElideRight, room);
        g.summary = QRectF(x, mid - summaryMetrics.height() / 2, room, summaryMetrics.height());
    }
    return g;
}

QString AnalyticsSetupFoldedHeader::shownSummary() const
{
    // The answer depends on the current width, so the same summary can come back whole or cut.
    return geometry().summaryText;
}

// The width at which nothing is cut, adding up the same parts as geometry(). A title of 100 and a
// summary of 90 give 36 + 100 + 12 + 90 + 8 + 11 = 257, and a firing text of 60 adds 8 + 7 + 5 +
// 60 = 80.
QSize AnalyticsSetupFoldedHeader::sizeHint() const
{
    const QFontMetricsF titleMetrics(foldTitleFont());
    const QFontMetricsF summaryMetrics(foldSummaryFont());
    qreal width = kFoldPadX * 2 + titleMetrics.horizontalAdvance(m_title) + kFoldGap + summaryMetrics.horizontalAdvance(m_summary) + 8 + kFoldChevron;
    if (m_firing)
        width += 8 + kFoldDot + 5 + summaryMetrics.horizontalAdvance(*m_firing);
    const qreal line = std::max({titleMetrics.height(), summaryMetrics.height(), kFoldChevron});
    return {int(std::ceil(width)), int(std::ceil(line + kFoldPadY * 2))};
}

QSize AnalyticsSetupFoldedHeader::minimumSizeHint() const
{
    // The title and the chevron always show; the summary gives way.
    const QFontMetricsF titleMetrics(foldTitleFont());
    // A title of 100 gives 36 + 100 + 12 + 8 + 11 = 167. At that width geometry() finds a room of
    // exactly 0 for the summary.
    return {int(std::ceil(kFoldPadX * 2 + titleMetrics.horizontalAdvance(m_title) + kFoldGap + 8 + kFoldChevron)), sizeHint().height()};
}

void AnalyticsSetupFoldedHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset centres the one pixel line on whole pixels, so it is sharp and stays
    // inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    painter.fillPath(shape, isHovering() ? Theme::opacity(Theme::subtleFill(), 0.5) : Theme::cardBackground());
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.drawPath(shape);
    const Geometry g = geometry();
    painter.setFont(foldTitleFont());
    painter.setPen(Theme::textPrimary());
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(foldSummaryFont());
    painter.setPen(Theme::textSecondary());
    painter.drawText(g.summary, Qt::AlignLeft | Qt::AlignVCenter, g.summaryText);
    // Without the width test a narrow header would show a red dot with no text beside it.
    if (m_firing && g.firing.width() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::negativeRed());
        painter.drawEllipse(g.dot);
        painter.setPen(Theme::textFor(Theme::negativeRed()));
        // geometry() cuts the summary but only limits the box of the firing text, so that text is
        // cut here to fit.
        const QString firing = QFontMetricsF(foldSummaryFont()).elidedText(*m_firing, Qt::ElideRight, g.firing.width());
        painter.drawText(g.firing, Qt::AlignLeft | Qt::AlignVCenter, firing);
    }
    paintSymbol(painter, g.chevron, QStringLiteral("chevron.down"), Theme::textSecondary());
    paintFocusRing(painter, frame, 12);
}

// ---- text button -----------------------------------------------------------------------------------------------

AnalyticsSetupTextButton::AnalyticsSetupTextButton(QString title, qreal size, bool hoverPrimary, QWidget *parent)
    : PlainButton(parent), m_title(std::move(title)), m_size(size), m_hoverPrimary(hoverPrimary)
{
    setAccessibleName(m_title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize AnalyticsSetupTextButton::sizeHint() const
{
    const QFontMetricsF metrics(appFont(m_size));
    return {int(std::ceil(metrics.horizontalAdvance(m_title))) + 2, int(std::ceil(metrics.height())) + 2};
}

void AnalyticsSetupTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(appFont(m_size));
    // The brighter colour needs both the option and the pointer over the button; otherwise the
    // text stays secondary.
    painter.setPen(m_hoverPrimary && isHovering() ? Theme::textPrimary() : Theme::textSecondary());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    paintFocusRing(painter, QRectF(rect()), 3);
}

// ---- notice line -----------------------------------------------------------------------------------------------

AnalyticsSetupNoticeText::AnalyticsSetupNoticeText(const std::optional<AnalyticsSetupStore::Notice> &notice, QWidget *parent)
    : QWidget(parent), m_notice(notice)
{
    setObjectName(QStringLiteral("setupNoticeText"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    // Without a notice the widget is still made but hidden, so a layout gives it no space and
    // callers need no separate case.
    if (!m_notice) {
        hide();
        return;
    }
    const Theme::Role role = m_notice->isError ? Theme::Role::negativeRed : Theme::Role::textSecondary;
    // symbolName() reads m_notice, which the initializer list has already set. Symbol and label
    // share one role, so an error is red in both.
    row->addWidget(new SymbolView(symbolName(), 12, role), 0, Qt::AlignTop);
    auto *label = new ThemedLabel(m_notice->text, appFont(12), role, 1.0);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    setAccessibleName(m_notice->text);
}

QString AnalyticsSetupNoticeText::symbolName() const
{
    if (!m_notice)
        return {};
    return m_notice->isError ? QStringLiteral("exclamationmark.circle") : QStringLiteral("checkmark.circle");
}

QString AnalyticsSetupNoticeText::text() const
{
    // Gives an empty string when there is no notice, so the result alone tells whether something
    // is shown.
    return m_notice ? m_notice->text : QString();
}

// ---- loading placeholder ---------------------------------------------------------------------------------------

AnalyticsSetupSkeleton::AnalyticsSetupSkeleton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("setupSkeleton"));
    setAccessibleName(QStringLiteral("Loading"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // One card per entry, each with a title bar, a description bar and a block. The entry sets
    // only the height of the block.
    for (const int blockHeight : kBlockHeights) {
        // The colours are passed as functions, so the frame can ask for them again instead of
        // keeping the ones of the moment it was built.
        auto *card = new SetupFrame([] { return Theme::cardBackground(); }, [] { return Theme::hairline(); }, 12);
        auto *stack = new QVBoxLayout(card);
        stack->setContentsMargins(18, 18, 18, 18);
        stack->setSpacing(12);
        stack->addWidget(new SkeletonBar(160, 14), 0, Qt::AlignLeft);
        stack->addWidget(new SkeletonBar(360, 10), 0, Qt::AlignLeft);
        auto *block = new SetupFrame([] { return Theme::opacity(Theme::subtleFill(), 0.6); }, [] { return QColor(Qt::transparent); }, 8);
        block->setFixedHeight(blockHeight);
        stack->addWidget(block);
        column->addWidget(card);
    }
}

// ---- texts -----------------------------------------------------------------------------------------------------

namespace AnalyticsSetupFrameText {

QString hideTitle(const QString &title)
{
    // The whole title is put in lower case to read on within the sentence, so "Collection" becomes
    // "Hide collection".
    return QStringLiteral("Hide ") + title.toLower();
}

// The first sentence always stands and the others are added independently, each with its own
// leading space. With the name Notes, kept true and canTurnOn false, the result has three
// sentences, from "Analytics is off for Notes." to the one about the list of apps.
QString offMessage(const QString &name, bool kept, bool canTurnOn)
{
    QString text = QStringLiteral("Analytics is off for ") + name + QLatin1Char('.');
    if (kept)
        text += QStringLiteral(" Its data is kept, so turning it on again shows the same history.");
    if (!canTurnOn)
        text += QStringLiteral(" Turn it on again from the list of your apps.");
    return text;
}

} // namespace AnalyticsSetupFrameText

#include "moc_AnalyticsSetupFrameViews.cpp"
