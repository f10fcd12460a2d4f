#pragma once
// The "Metadata changes" card of the Metadata tab: the listing changes captured for the app and
// its tracked competitors, with the scope, market and field filters, grouped into day blocks in
// the order the service sent them, each changed field drawn by ChangePreview. The pure pieces
// (scope counts, market options, day labels, the count line) are free functions.
#include "appdetail/performance/PanelPieces.h"
#include "apps/AppDetailModels.h"

#include <QDate>
#include <QWidget>

#include <optional>

class CountryPicker;
class FilterPill;

namespace appdetail {

// The scope pills' counts, always over the full list.
struct ScopeCounts {
    qint64 self = 0;
    qint64 competitors = 0;
    friend bool operator==(const ScopeCounts &, const ScopeCounts &) = default;
};
ScopeCounts metadataScopeCounts(const QList<MetadataChangeItem> &all);

// "All markets", then one option per market listing in record order, named from the storefronts
// (the first name of a code wins), else by the code upper-cased.
QList<Storefront> metadataMarketOptions(const AppDetail &detail);

// A day block's label: with a parsed "yyyy-MM-dd" day, "2 Mar", "2026" and "Monday" (en_US, no
// time zone involved); otherwise one text: the raw day text that did not parse, else the first
// entry's time text, else "Earlier".
struct MetadataDayLabel {
    std::optional<QDate> date;
    QString dayMonth;
    QString year;
    QString weekday;
    QString text;  // only without a date
    friend bool operator==(const MetadataDayLabel &, const MetadataDayLabel &) = default;
};
MetadataDayLabel metadataDayLabel(const MetadataTimelineFilter::Day &day);

// "Showing 3 of 5 captured changes." when the counts differ, else nothing.
std::optional<QString> metadataCountLine(qsizetype filtered, qsizetype full);

} // namespace appdetail

// The card body: header, then the empty text, or the filter bar and either the no-match block or
// the day blocks (and the count line). It holds no filter state: a filter action is reported by
// signal and the owner rebuilds the body with the new filters.
class MetadataChangesBody : public QWidget {
    Q_OBJECT
public:
    // The detail's changes, filtered by `filters`.
    MetadataChangesBody(const AppDetail &detail, const appdetail::MetadataFilters &filters, QWidget *parent = nullptr);

    QList<FilterPill *> scopePills() const { return m_scopePills; }
    QList<FilterPill *> fieldPills() const { return m_fieldPills; }
    CountryPicker *marketPicker() const { return m_picker; }
    int dayBlockCount() const { return m_dayBlocks; }

signals:
    void scopeChosen(MetadataTimelineFilter::Scope scope);
    void fieldToggled(const QString &field);
    void marketChosen(const QString &market);
    void clearRequested();

private:
    QWidget *filterBar(const QList<MetadataChangeItem> &all, const AppDetail &detail, const appdetail::MetadataFilters &filters);
    QWidget *dayBlock(const MetadataTimelineFilter::Day &day);
    QWidget *entryBlock(const MetadataChangeItem &item);

    QList<FilterPill *> m_scopePills;
    QList<FilterPill *> m_fieldPills;
    CountryPicker *m_picker = nullptr;
    int m_dayBlocks = 0;
};
