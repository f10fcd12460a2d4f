/*
 * Builds and paints the retention page's event pills, weekly table and loading placeholder from
 * values handed in; nothing here sends a request. The pills keep the last pair given to setValue()
 * and report a click through a callback, so the owner has to hand the new pair back before the
 * titles change. The grid measures its columns and lays out its texts once, in the constructor.
 * After that painting and tooltips both find rows and cells through rowTop() and cellRect(), so a
 * change of the geometry belongs there. The table card puts the grid in a scroll area and paints
 * the frame behind it.
 */
#include "analytics/reports/AnalyticsRetentionViews.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/data/AnalyticsFormat.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The header is 8 above, 14 of text and 8 below, 30 in all; a row is a 32 high cell with 4 on both
// sides, 40 in all. The grid's height, rowTop() and the choice of exposed rows rest on these sums.
constexpr double kRetentionHeaderRow = 8 + 14 + 8;
constexpr double kRetentionRow = 4 + 32 + 4;
constexpr double kRetentionCellMin = 56;
const char *const kRetentionTooEarly = "Too early: the week's newest installs have not lived this long yet";
} // namespace

const QStringList &retentionMethodParagraphs()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList paragraphs{
        QStringLiteral("Installs are grouped by the week (Monday to Sunday, UTC) of their **first open**. A cell is the share of that week's installs "
                       "that opened the app at least once on that day."),
        QStringLiteral("A **day** is a whole 24 hour period counted from each install's own first open: day 1 is 24 to 48 hours after it, day 7 is 7 "
                       "to 8 days after it. This does not depend on the user's time zone or the calendar."),
        QStringLiteral("A day is shown only when even the week's newest install has lived through it, plus a few hours for phones that send their "
                       "events late. Until then the cell says **too early** instead of a number that would still be climbing."),
        QStringLiteral("The numbers above the curve pool, per day, every week that already shows that day. Day 30 can only use the oldest weeks, day 1 "
                       "nearly all of them; the small number is how many installs each one covers. The faint lines are the most recent full weeks "
                       "on their own."),
        QStringLiteral("Deeper green cells are higher, compared with the best cell on the table. A week cut by the period (the current week, or one "
                       "where the period starts or ends) shows the days it holds."),
    };
    return paragraphs;
}

// ---- pills ----

RetentionEventSelects::RetentionEventSelects(OnChange onChange, QWidget *parent) : QWidget(parent), m_onChange(std::move(onChange))
{
    // Placeholders and pills share one row, and setValue() shows exactly one of the two.
    auto *stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_placeholders = new QWidget(this);
    auto *ph = new QHBoxLayout(m_placeholders);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(8);
    ph->addWidget(new SkeletonBar(192, 30, m_placeholders));
    ph->addWidget(new SkeletonBar(208, 30, m_placeholders));
    ph->addStretch(1);
    m_pills = new QWidget(this);
    auto *pl = new QHBoxLayout(m_pills);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(8);
    m_start = new AnalyticsMenuPill(QStringLiteral("Starts with"), m_pills);
    m_return = new AnalyticsMenuPill(QStringLiteral("Comes back with"), m_pills);
    m_start->setMaxWidth(288);
    m_return->setMaxWidth(288);
    m_start->setPrefix(QStringLiteral("Starts with"));
    m_return->setPrefix(QStringLiteral("Comes back with"));
    pl->addWidget(m_start);
    pl->addWidget(m_return);
    pl->addStretch(1);
    stack->addWidget(m_placeholders);
    stack->addWidget(m_pills);

    const auto rowsOf = [](const QList<RetentionRules::PillEntry> &entries, std::function<void(std::optional<QString>)> choose) {
        QList<AnalyticsMenuRow> rows;
        for (const RetentionRules::PillEntry &e : entries) {
            // Copied into the row's action, because the entries are gone by the time a row is
            // clicked.
            const std::optional<QString> name = e.name;
            rows.append(AnalyticsMenuRow::choice(e.label, e.selected, [choose, name] { choose(name); }));
        }
        return rows;
    };
    // The rows are worked out from m_value and m_events whenever the function runs, so setValue()
    // has no menu to rebuild. A choice is sent as a full pair, with the other pill's current value
    // beside it. m_onChange is called unchecked and must be callable.
    m_start->rows = [this, rowsOf] {
        return rowsOf(RetentionRules::pillEntries(QStringLiteral("First open"), m_value.start, RetentionRules::startPillEvents(m_events)),
                      [this](std::optional<QString> name) { m_onChange(name, m_value.returnEvent); });
    };
    m_return->rows = [this, rowsOf] {
        return rowsOf(RetentionRules::pillEntries(QStringLiteral("Any event"), m_value.returnEvent, m_events),
                      [this](std::optional<QString> name) { m_onChange(m_value.start, name); });
    };
    // With no list of events yet, the widget begins with its placeholders.
    setValue({}, std::nullopt);
}

// No value in events means they are still awaited and shows the placeholders; an empty list is an
// answer and shows the pills. The callback is not called from here, so an owner can pass a choice
// back without starting a loop.
void RetentionEventSelects::setValue(const RetentionEvents &value, const std::optional<QStringList> &events)
{
    m_value = value;
    m_events = events.value_or(QStringList());
    m_placeholders->setVisible(!events);
    m_pills->setVisible(events.has_value());
    m_start->setTitle(value.start.value_or(QStringLiteral("First open")));
    m_start->setActive(value.start.has_value());
    m_return->setTitle(value.returnEvent.value_or(QStringLiteral("Any event")));
    m_return->setActive(value.returnEvent.has_value());
}

// Asks for visibility relative to this widget, which gives the right answer even while the window
// is hidden.
bool RetentionEventSelects::showsPlaceholders() const { return m_placeholders->isVisibleTo(this); }

// ---- the grid ----

RetentionGrid::RetentionGrid(const RetentionReport &report, QString today, QWidget *parent)
    : QWidget(parent), m_report(report), m_today(std::move(today)), m_max(RetentionRules::tableScale(report))
{
    // The labels come first: measureWeekColumn() and layOutTexts() read them, the latter by row
    // index, so their order has to follow the cohorts.
    for (const RetentionCohort &c : m_report.cohorts)
        m_labels.append(RetentionRules::weekLabel(c, m_report.filters, m_today));
    m_weekWidth = measureWeekColumn();
    m_installsWidth = measureInstallsColumn();
    layOutTexts();
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("By week of install"));
    kit::followTheme(this);
}

// Prepares each row's texts with the fonts that paintEvent() sets. The two sets of fonts must stay
// the same: a static text drawn in another font is laid out again, and the stored widths would no
// longer fit it.
void RetentionGrid::layOutTexts()
{
    const QFont labelFont = appFont(13, 500);
    const QFont noteFont = appFont(12);
    const QFont numberFont = tabularDigits(appFont(13));
    const QFont rateFont = tabularDigits(appFont(13, 500));
    const auto laid = [](const QString &text, const QFont &font) {
        LaidText out;
        // Keeps Qt from reading a text that looks like markup as rich text.
        out.text.setTextFormat(Qt::PlainText);
        out.text.setPerformanceHint(QStaticText::AggressiveCaching);
        out.text.setText(text);
        out.text.prepare(QTransform(), font);
        out.width = QFontMetricsF(font).horizontalAdvance(text);
        return out;
    };
    m_rowTexts.clear();
    m_rowTexts.reserve(m_report.cohorts.size());
    for (int r = 0; r < rowCount(); ++r) {
        const RetentionCohort &c = m_report.cohorts[r];
        RowTexts row;
        row.label = laid(m_labels[r].label, labelFont);
        if (m_labels[r].note)
            row.note = laid(*m_labels[r].note, noteFont);
        row.installs = laid(wholeNumber(std::round(c.count)), numberFont);
        for (int d = 0; d < 5; ++d) {
            // A day without a rate leaves its slot empty; paintEvent() then draws no text there,
            // just the dashed outline.
            if (const std::optional<double> &rate = c.rate(allRetentionDays()[d]))
                row.rates[size_t(d)] = laid(analyticsPercentText(rate), rateFont);
        }
        m_rowTexts.append(std::move(row));
    }
}

// The widest label with its note, or the heading if that is wider, plus 20 on the left and 12 on
// the right. A label of 90.3 with a note of 40 needs 90.3 + 6 + 40 = 136.3, rounded up to 137,
// which makes a column of 169.
double RetentionGrid::measureWeekColumn() const
{
    const QFontMetricsF lm(appFont(13, 500));
    const QFontMetricsF nm(appFont(12));
    double w = QFontMetricsF(kit::trackedFont(11, 500, 0.4)).horizontalAdvance(QStringLiteral("WEEK"));
    for (const RetentionRules::WeekLabel &l : m_labels) {
        w = std::max(w, lm.horizontalAdvance(l.label) + (l.note ? 6 + nm.horizontalAdvance(*l.note) : 0));
    }
    return 20 + std::ceil(w) + 12;
}

double RetentionGrid::measureInstallsColumn() const
{
    const QFontMetricsF fm(tabularDigits(appFont(13)));
    double w = QFontMetricsF(kit::trackedFont(11, 500, 0.4)).horizontalAdvance(QStringLiteral("INSTALLS"));
    // Rounded the same way as in layOutTexts(), so the measured text is the one that is drawn.
    for (const RetentionCohort &c : m_report.cohorts)
        w = std::max(w, fm.horizontalAdvance(wholeNumber(std::round(c.count))));
    return 12 + std::ceil(w) + 12;
}

QSize RetentionGrid::minimumSizeHint() const
{
    // The five day columns ask for 56 + 8 each and the edge for 12 more, 332 on top of the two
    // measured columns. For 12 cohorts the height is 30 + 1 + 12 * 40 + 4 = 515.
    const double natural = m_weekWidth + m_installsWidth + 5 * (kRetentionCellMin + 8) + 12;
    return QSize(int(std::ceil(std::max<double>(kMinWidth, natural))), int(std::ceil(kRetentionHeaderRow + 1 + rowCount() * kRetentionRow + 4)));
}

QSize RetentionGrid::sizeHint() const { return minimumSizeHint(); }

// The 1 is the line under the header: row 0 starts at 31, row 3 at 151.
double RetentionGrid::rowTop(int row) const { return kRetentionHeaderRow + 1 + row * kRetentionRow; }

// The width left of the first two columns is split in five, with 4 kept free on both sides of a
// cell and 16 after the last. At a width of 800 with 250 taken, a column is 110: day index 0 runs
// from 254 to 356, and index 4 from 694 to 784, which is 16 short of the edge.
QRectF RetentionGrid::cellRect(int row, int day) const
{
    const double left = m_weekWidth + m_installsWidth;
    const double columnWidth = (width() - left) / 5.0;
    const double x = left + day * columnWidth + 4;
    const double w = columnWidth - 4 - (day == 4 ? 16 : 4);
    return QRectF(x, rowTop(row) + 4, w, 32);
}

// Counts by the same rule that paintEvent() draws by: a row has a divider unless its week is that
// of the last cohort. With no cohorts the loop body does not run, so last() is not called on an
// empty list.
int RetentionGrid::dividerCount() const
{
    int n = 0;
    for (const RetentionCohort &c : m_report.cohorts)
        n += c.week != m_report.cohorts.last().week;
    return n;
}

void RetentionGrid::paintEvent(QPaintEvent *event)
{
    // A window shows a dozen of the rows: only the rows (and header) in the exposed part are
    // drawn. Texts come laid out from layOutTexts(); the cells are filled with their tint mixed
    // over the card beforehand, since an opaque fill is written straight into the pixels while a
    // see-through one is blended (which Qt hands to its worker threads for a shape of more than a
    // few dozen spans, and waits for).
    const QRectF exposed = event->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double weekW = m_weekWidth;
    const double installsW = m_installsWidth;
    const double left = weekW + installsW;
    const double columnWidth = (width() - left) / 5.0;
    const QColor card = Theme::cardBackground();
    // Splits a tint into its opaque colour and its alpha and uses the alpha as the weight of the
    // mix with the card.
    const auto overCard = [&card](const QColor &tint) { return kit::mix(card, QColor(tint.rgb()), tint.alphaF()); };

    if (exposed.top() < kRetentionHeaderRow + 1) {
        const QFont hf = kit::trackedFont(11, 500, 0.4);
        const QFontMetricsF hm(hf);
        p.setFont(hf);
        p.setPen(Theme::textSecondary());
        // Drawing at a point places the baseline there, so the ascent is added to reach a text top
        // of 8.
        const double hy = 8 + hm.ascent();
        p.drawText(QPointF(20, hy), QStringLiteral("WEEK"));
        p.drawText(QRectF(weekW + 12, 8, installsW - 24, 14), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("INSTALLS"));
        static const QStringList days{QStringLiteral("DAY 1"), QStringLiteral("DAY 3"), QStringLiteral("DAY 7"), QStringLiteral("DAY 14"),
                                      QStringLiteral("DAY 30")};
        for (int d = 0; d < 5; ++d) {
            const double x = left + d * columnWidth + 4;
            // The same left and right margins as in cellRect(), so a heading stays centred over
            // its cells; change both together.
            p.drawText(QRectF(x, 8, columnWidth - 4 - (d == 4 ? 16 : 4), 14), Qt::AlignCenter, days[d]);
        }
        p.fillRect(QRectF(0, kRetentionHeaderRow, width(), 1), Theme::hairline());
    }

    // The rows in the exposed part.
    const int first = std::max(0, int(std::floor((exposed.top() - rowTop(0)) / kRetentionRow)));
    // Rows are found by division. An exposed part from y 200 to 400 gives (200 - 31) / 40 = 4.2
    // and (400 - 31) / 40 = 9.2, so rows 4 to 9 are drawn. Clamping covers a part that begins in
    // the header or ends below the last row.
    const int last = std::min(rowCount() - 1, int(std::floor((exposed.bottom() - rowTop(0)) / kRetentionRow)));
    // Also the way out for a report without cohorts, where last is -1; the call to cohorts.last()
    // further down needs at least one.
    if (first > last)
        return;

    // Cells and dividers first, then the texts over them a font at a time.
    const QColor empty = overCard(Theme::opacity(Theme::subtleFill(), 0.5));
    const QColor hairline = Theme::hairline();
    QPen dash(overCard(Theme::opacity(Theme::textPrimary(), 0.1)), 1);
    // Dash lengths count in pen widths, here 3 pixels on and 3 off.
    dash.setDashPattern({3, 3});
    const QString lastWeek = m_report.cohorts.last().week;
    for (int r = first; r <= last; ++r) {
        const RetentionCohort &c = m_report.cohorts[r];
        for (int d = 0; d < 5; ++d) {
            const QRectF cell = cellRect(r, d);
            // A rate, even one of zero, gets a filled cell, in the faint neutral tint when its
            // heat level is not above 0. A missing rate gets an outline, so "nobody came back" and
            // "too early" look different.
            if (const std::optional<double> &rate = c.rate(allRetentionDays()[d])) {
                const double level = RetentionRules::heatLevel(*rate, m_max);
                p.setPen(Qt::NoPen);
                p.setBrush(level > 0 ? overCard(Theme::opacity(Theme::positiveGreen(), RetentionRules::heatOpacityPercent(level, Theme::shared().isDark()) / 100.0)) : empty);
                p.drawRoundedRect(cell, 6, 6);
            } else {
                // Half a pixel inwards keeps the 1 pixel stroke inside the cell and on whole
                // pixels.
                p.strokePath(kit::roundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 6), dash);
            }
        }
        const double top = rowTop(r);
        // The divider takes the last pixel line of the row, 39 below its top.
        if (c.week != lastWeek)
            p.fillRect(QRectF(0, top + kRetentionRow - 1, width(), 1), hairline);
    }

    const QFontMetricsF lm(appFont(13, 500));
    const QFontMetricsF nm(appFont(12));
    const QFontMetricsF numbers(tabularDigits(appFont(13)));
    const QFontMetricsF rates(tabularDigits(appFont(13, 500)));
    // Where a text whose top sits `top` lies centred in a row or cell of that height.
    const auto centredTop = [](double top, double height, const QFontMetricsF &fm) { return top + (height - fm.height()) / 2; };
    // Finds the baseline for text centred on mid and steps back up by the ascent, since static
    // texts are placed by their top. With ascent 12 and descent 4, row 0 has its middle at 51 and
    // the text top at 51 + 4 - 12 = 43, the same as centredTop() gives for that row.
    const auto baselineTop = [](double mid, const QFontMetricsF &fm) { return mid + (fm.ascent() - fm.descent()) / 2 - fm.ascent(); };
    p.setPen(Theme::textPrimary());
    p.setFont(appFont(13, 500));
    for (int r = first; r <= last; ++r)
        p.drawStaticText(QPointF(20, baselineTop(rowTop(r) + kRetentionRow / 2, lm)), m_rowTexts[r].label.text);
    p.setFont(tabularDigits(appFont(13)));
    for (int r = first; r <= last; ++r) {
        const LaidText &installs = m_rowTexts[r].installs;
        // Right aligned 12 before the column's end, where the INSTALLS heading ends too.
        p.drawStaticText(QPointF(weekW + installsW - 12 - installs.width, centredTop(rowTop(r), kRetentionRow, numbers)), installs.text);
    }
    p.setFont(tabularDigits(appFont(13, 500)));
    for (int r = first; r <= last; ++r) {
        for (int d = 0; d < 5; ++d) {
            if (const std::optional<LaidText> &rate = m_rowTexts[r].rates[size_t(d)]) {
                const QRectF cell = cellRect(r, d);
                p.drawStaticText(QPointF(cell.center().x() - rate->width / 2, centredTop(cell.top(), cell.height(), rates)), rate->text);
            }
        }
    }
    p.setPen(Theme::textSecondary());
    p.setFont(appFont(12));
    for (int r = first; r <= last; ++r) {
        // The gap of 6 after the label is the one measureWeekColumn() reserved; a wider gap here
        // would run into the installs column.
        if (const std::optional<LaidText> &note = m_rowTexts[r].note)
            p.drawStaticText(QPointF(20 + m_rowTexts[r].label.width + 6, baselineTop(rowTop(r) + kRetentionRow / 2, nm)), note->text);
    }
}

bool RetentionGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // Looks for a cell without a rate under the pointer, using the rectangles the cells are
        // painted with. Over anything else the tip is hidden, so it does not linger from a
        // neighbouring cell. Both ways return true, which ends the handling of the event here.
        for (int r = 0; r < rowCount(); ++r)
            for (int d = 0; d < 5; ++d)
                if (!m_report.cohorts[r].rate(allRetentionDays()[d]) && cellRect(r, d).contains(help->pos())) {
                    // The cell's rectangle goes along so the tip can be tied to that cell.
                    showPlainToolTip(help->globalPos(), QString::fromUtf8(kRetentionTooEarly), this, cellRect(r, d).toRect());
                    return true;
                }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- the table card ----

RetentionTable::RetentionTable(const RetentionReport &report, const QString &today, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(0);
    auto *header = new QWidget(this);
    m_headerRow = new QHBoxLayout(header);
    m_headerRow->setContentsMargins(20, 12, 20, 12);
    m_headerRow->setSpacing(8);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(QStringLiteral("By week of install"), appFont(14, 600), Theme::Role::textPrimary, 1.0, header));
    if (report.sampled)
        titles->addWidget(new ThemedLabel(QStringLiteral("Sampled data, scaled up to all installs."), appFont(12), Theme::Role::textSecondary, 1.0, header));
    m_headerRow->addLayout(titles);
    // With the note about sampling the titles take two lines and sit at the top of the row; a
    // single title is centred in it.
    m_headerRow->setAlignment(titles, report.sampled ? Qt::AlignTop : Qt::AlignVCenter);
    m_headerRow->addStretch(1);
    v->addWidget(header);
    v->addWidget(new HairlineDivider(this));
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    m_grid = new RetentionGrid(report, today);
    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the grid grow with the card, which widens its day columns; below the grid's minimum
    // width the area scrolls sideways instead.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this fill on. With the viewport's fill off as well,
    // the card painted by this widget shows behind the cells.
    m_grid->setAutoFillBackground(false);
    // Makes room for the whole grid. With the Fixed policy and no vertical bar, a long table would
    // otherwise be held at the scroll area's own size hint and its lower rows cut off.
    m_scroll->setMinimumHeight(m_grid->minimumSizeHint().height() + 12);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    v->addWidget(m_scroll);
    setAccessibleName(QStringLiteral("By week of install"));
    kit::followTheme(this);
}

void RetentionTable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// ---- placeholder ----

namespace {
// The table's placeholder card: a title bar and eight rows of a week bar and five cells, the
// later cells of the later rows fainter.
class RetentionTableSkeleton : public QWidget {
public:
    explicit RetentionTableSkeleton(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kit::followTheme(this);
    }
    // Padding, title bar, gap, eight rows of 30 with seven gaps of 12, padding: 382 in all.
    // paintEvent() repeats these numbers, so a change has to be made in both.
    QSize sizeHint() const override { return QSize(600, 16 + 14 + 12 + 8 * 30 + 7 * 12 + 16); }
    QSize minimumSizeHint() const override { return QSize(360, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(QRectF(16, 16, 160, 14), 4, 4);
        const double cellsLeft = 16 + 112 + 8;
        // What remains after the week bar, the right padding and four gaps of 8, split in five. At
        // a width of 600 that is (600 - 16 - 136 - 32) / 5 = 83.2, and the last cell ends at 584,
        // 16 before the edge.
        const double cellWidth = (width() - 16 - cellsLeft - 4 * 8) / 5.0;
        for (int row = 0; row < 8; ++row) {
            // Rows are 30 high with gaps of 12, hence 42. The last one starts at 336 and ends at
            // 366, which leaves the bottom padding of 16.
            const double y = 16 + 14 + 12 + row * 42;
            // Reset for every row, since row 6 ends on a faint cell and the week bar of row 7
            // would inherit its opacity.
            p.setOpacity(1);
            p.drawRoundedRect(QRectF(16, y, 112, 30), 4, 4);
            for (int cell = 0; cell < 5; ++cell) {
                // Three cells reach a sum of 10: the last one of row 6 and the last two of row 7.
                p.setOpacity(row + cell >= 10 ? 0.4 : 1.0);
                p.drawRoundedRect(QRectF(cellsLeft + cell * (cellWidth + 8), y, cellWidth, 30), 4, 4);
            }
        }
    }
};
} // namespace

RetentionSkeleton::RetentionSkeleton(QWidget *parent) : QWidget(parent)
{
    // The two placeholders are stacked without a margin, 20 apart, and the spoken name stands for
    // both.
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    v->addWidget(new AnalyticsFlowSkeleton(6, true, this));
    auto *card = new RetentionTableSkeleton(this);
    v->addWidget(card);
    setAccessibleName(QStringLiteral("Loading"));
}

#include "moc_AnalyticsRetentionViews.cpp"
