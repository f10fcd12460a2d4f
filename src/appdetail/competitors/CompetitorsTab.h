#pragma once
// The Competitors tab: the competitors card (icon, name, seller, installs, rating, a link to the
// keywords each competitor ranks for, removal) and the keyword gap as chips that open keyword
// research for the term. Keeps no state: the page confirms removals and opens the add sheet.
#include "app/AppRouter.h"
#include "apps/AppDetailModels.h"

#include <QVBoxLayout>
#include <QWidget>

#include <optional>

class AppButton;
class FlowChips;

namespace appdetail {
// "term  ×3".
QString gapChipLabel(const GapRow &row);
// What the reverse lookup screen is asked for a competitor: none without a store reference.
std::optional<PendingReverseLookup> competitorLookup(const CompetitorRow &row, const QString &country);
} // namespace appdetail

class CompetitorsTab : public QWidget {
    Q_OBJECT
public:
    explicit CompetitorsTab(AppRouter *router, QWidget *parent = nullptr);

    void setDetail(const std::optional<AppDetail> &detail);
    QStringList cardNames() const;
    AppButton *addButton() const { return m_addButton; }
    FlowChips *gapChips() const { return m_gapChips; }

    // The magnifying glass of a row, and a tapped gap chip.
    void seeRankingKeywords(const CompetitorRow &row);
    void researchGapChip(const QString &label);

signals:
    void addRequested();
    void removeRequested(qint64 competitorId);

private:
    void rebuild();

    AppRouter *m_router;
    std::optional<AppDetail> m_detail;
    QVBoxLayout *m_column;
    AppButton *m_addButton = nullptr;
    FlowChips *m_gapChips = nullptr;
};
