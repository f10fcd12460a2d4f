#pragma once
// Two daily series on one value scale: the primary as a smooth line, the secondary as pale bars behind
// it, dashed flags on days with a change note, and a hover card listing the day, both series and the
// day's note. Values are written as compact numbers.
#include "ui/charts/ChangeMarkers.h"
#include "ui/charts/ChartTooltip.h"
#include "ui/charts/ChartWidget.h"

#include <optional>

class DualTrendChart : public ChartWidget {
    Q_OBJECT
public:
    DualTrendChart(QList<double> primary, QList<double> secondary, QWidget *parent = nullptr);

    const QList<double> &primary() const { return m_primary; }
    const QList<double> &secondary() const { return m_secondary; }

    void setPrimaryColor(ChartColor color);
    void setSecondaryColor(ChartColor color);
    void setPrimaryLabel(const QString &label);
    void setSecondaryLabel(const QString &label);
    void setDates(QList<QString> dates);
    void setChanges(ChangeMap changes);
    QString primaryLabel() const { return m_primaryLabel; }
    QString secondaryLabel() const { return m_secondaryLabel; }

    std::optional<int> selected() const { return m_selected; }

    // The card of a day (`dualTooltip`).
    SeriesTooltip dualTooltip(int index) const;

    QString summary() const override;

protected:
    bool hasChart() const override { return m_primary.size() >= 2; }
    void buildChart(chart::Chart &chart) const override;
    bool selectAt(QPointF pos, const chart::Frame &frame) override;
    bool clearSelection() override;
    QRectF paintHover(QPainter *painter, const chart::Frame &frame) const override;

private:
    QList<double> m_primary;
    QList<double> m_secondary;
    ChartColor m_primaryColor = Theme::Role::accentBlue;
    ChartColor m_secondaryColor = Theme::Role::positiveGreen;
    QString m_primaryLabel;
    QString m_secondaryLabel;
    QList<QString> m_dates;
    ChangeMap m_changes;
    std::optional<int> m_selected;
};
