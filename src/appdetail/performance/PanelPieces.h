#pragma once
// Pieces of the app page's panels that the page itself provides: the row of a Google Play
// breakdown table, the metadata timeline's filter state with its actions, and the current-listing
// toggle.
#include "apps/ListingModels.h"
#include "apps/PerformanceModels.h"
#include "ui/controls/AppButton.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace appdetail {

// The texts of one breakdown row's cells.
struct BreakdownCells {
    QString name;
    std::optional<QString> installs;  // only with the show-installs flag; 0 when the row has none
    QString visitors;
    QString acquisitions;
    QString conversion;  // "-" without a rate, else one decimal and "%"
};
BreakdownCells breakdownCells(const PlayBreakdownRow &row, const std::function<QString(const QString &)> &name, bool showInstalls);

// Widths of the breakdown columns: installs 62, visitors 70, acquisitions 88, conversion 76.
inline constexpr int breakdownInstallsWidth = 62;
inline constexpr int breakdownVisitorsWidth = 70;
inline constexpr int breakdownAcquisitionsWidth = 88;
inline constexpr int breakdownConversionWidth = 76;

// The filters of the metadata changes timeline (view state of one page).
struct MetadataFilters {
    MetadataTimelineFilter::Scope scope = MetadataTimelineFilter::Scope::all;
    QString market = QStringLiteral("all");
    QSet<QString> fields;

    void setScope(MetadataTimelineFilter::Scope s) { scope = s; }
    // Adds the field when absent, removes it when present.
    void toggleField(const QString &field);
    // Scope all, every market, every field.
    void clear();
};

// "Show listing" with "chevron.down", or "Hide listing" with "chevron.up".
QString listingToggleTitle(bool open);
QString listingToggleSymbol(bool open);
// Flips the remembered "appdetail.metadata.listingOpen" and returns the new value.
bool toggleListingOpen();
bool listingOpen();

} // namespace appdetail

// One row of a breakdown table: a divider, then name, (installs), visitors, acquisitions and
// conversion, 10 apart, 7 above and below, 13-point text with tabular digits.
class BreakdownRowView : public QWidget {
    Q_OBJECT
public:
    BreakdownRowView(const PlayBreakdownRow &row, const std::function<QString(const QString &)> &name, bool showInstalls,
                     QWidget *parent = nullptr);
    const appdetail::BreakdownCells &cells() const { return m_cells; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    appdetail::BreakdownCells m_cells;
};
