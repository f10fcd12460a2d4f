/*
 * Charts one keyword's daily positions and redraws them when the range or the source changes. The
 * constructor draws from the history that came with the row, since m_local is still empty then;
 * loadLocalHistory may later fill it through setLocalHistory. That path and setRange both end in
 * refresh, which works the points out again from m_local, m_row.history and m_range.
 */
#include "appdetail/sheets/RankTrendSheet.h"

#include "appdetail/sheets/SheetChrome.h"
#include "history/HistoryWriter.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/charts/RankTrendChart.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace appdetail;

RankTrendSheet::RankTrendSheet(TrackedKeywordRow row, ChangeMap changes, QWidget *parent)
    : QDialog(parent), m_row(std::move(row)), m_changes(std::move(changes))
{
    setUpSheet(this, QStringLiteral("Rank history"), QSize(540, 320));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new ThemedLabel(QStringLiteral("Rank history"), appFont(14, 600), Theme::Role::textPrimary));
    auto *subtitle = new ThemedLabel(QStringLiteral("“") + m_row.term + QStringLiteral("” · daily position, lower is better"),
                                     appFont(11, 400), Theme::Role::textSecondary);
    // Without this, a term that looks like markup could be shown as rich text instead of as typed.
    subtitle->setTextFormat(Qt::PlainText);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    QList<SegmentedPills::Option> options;
    for (TrendRange r : allTrendRanges())
        options.append({label(r), int(r)});
    m_pills = new SegmentedPills(options, int(m_range));
    m_pills->setAccessibleName(QStringLiteral("Range"));
    connect(m_pills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) { setRange(TrendRange(v.toInt())); });
    header->addWidget(m_pills);
    header->addWidget(doneButton(this));
    layout->addLayout(header);
    m_chart = new RankTrendChart(chartPoints(), 200, m_changes);
    layout->addWidget(m_chart);
    layout->addStretch(1);
}

// An invalid `today` selects the screens' clock. The time is made local before its date is taken,
// because 23:30 UTC is already the next day at UTC+2.
QList<RankTrendPoint> RankTrendSheet::chartPoints(const QDate &today) const
{
    return rankTrendChartPoints(rankTrendSourcePoints(m_local, m_row.history), m_range,
                                today.isValid() ? today : displayClockNow().toLocalTime().date());
}

void RankTrendSheet::setRange(TrendRange range)
{
    if (range == m_range)
        return;
    // The range is stored before the pills and chart are updated: refresh reads it, and a
    // selection signal coming back from the pills would stop at the check above.
    m_range = range;
    m_pills->setSelection(int(range));
    refresh();
}

void RankTrendSheet::setLocalHistory(QList<KeywordRankDay> history)
{
    m_local = std::move(history);
    refresh();
}

void RankTrendSheet::refresh()
{
    m_chart->setPoints(chartPoints());
}

QCoro::Task<void> RankTrendSheet::loadLocalHistory(HistoryWriter *writer)
{
    // The sheet deletes itself on close, which can happen during the wait, so no member may be
    // touched after co_await until `self` is checked.
    QPointer<RankTrendSheet> self(this);
    const qint64 id = m_row.id;
    QList<KeywordRankDay> history = co_await writer->keywordRankHistory(id);
    if (!self)
        co_return;
    // An empty answer (no store, a failed read, no points) leaves the server's history in place.
    if (!history.isEmpty())
        setLocalHistory(std::move(history));
}

#include "moc_RankTrendSheet.cpp"
