#pragma once
// The apps ranking for one keyword of a list, in the row's storefront and store: the shared
// ranking apps list, loaded afresh every time the sheet opens (nothing is taken from the row).
#include "keywords/research/CompetitorsSheet.h"

// Which keyword the sheet is for; its id "<term>|<country>|<store>" keys the presentation.
struct ListCompetitorContext {
    QString term;
    QString country;
    StorePlatform platform = StorePlatform::ios;

    QString id() const { return term + QLatin1Char('|') + country + QLatin1Char('|') + rawValue(platform); }
    bool operator==(const ListCompetitorContext &) const = default;
};

class ListCompetitorsSheet : public CompetitorsSheet {
    Q_OBJECT
public:
    explicit ListCompetitorsSheet(const ListCompetitorContext &context, QWidget *parent = nullptr);
    const ListCompetitorContext &context() const { return m_context; }

private:
    ListCompetitorContext m_context;
};
