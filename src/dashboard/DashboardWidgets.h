#pragma once
// The panels of the dashboard: the portfolio tiles (`MetricTile`, `DeltaChip`,
// `ConnectAscAction`), the reach panel with its chart, and the movers panel with the sheet of
// all movers.
#include "dashboard/DashboardRules.h"
#include "ui/controls/PlainButton.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class AreaTrendChart;
class QPainter;
class SegmentedPills;
class QHBoxLayout;
class QListView;
class QVBoxLayout;

// A signed change on a faint capsule of its colour; hidden without a value.
class DeltaChip : public QWidget {
    Q_OBJECT
public:
    DeltaChip(std::optional<double> value, QString suffix, int digits, QWidget *parent = nullptr);
    const std::optional<dashboardrules::SignedText> &look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<dashboardrules::SignedText> m_look;
};

// A mover's change chip: "+3" green, "−3" red, "0" grey.
class MoveDeltaChip : public QWidget {
    Q_OBJECT
public:
    explicit MoveDeltaChip(qint64 delta, QWidget *parent = nullptr);
    const dashboardrules::SignedText &look() const { return m_look; }
    QSize sizeHint() const override;
    static void paintChip(QPainter &painter, const QRectF &rect, const dashboardrules::SignedText &look, bool withArrow);
    static QSizeF chipSize(const dashboardrules::SignedText &look, bool withArrow);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    dashboardrules::SignedText m_look;
};

// One summary tile: the label in capitals, the value, and a row of the change and a note.
class MetricTile : public QWidget {
    Q_OBJECT
public:
    MetricTile(const QString &label, const QString &value, std::optional<QString> meta, QWidget *delta,
               QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    std::optional<QString> meta() const { return m_meta; }

private:
    QString m_label;
    QString m_value;
    std::optional<QString> m_meta;
};

// "Connect App Store Connect", or the connected notice with its "View status" link.
class ConnectAscAction : public QWidget {
    Q_OBJECT
public:
    ConnectAscAction(bool ascConnected, std::function<void()> onConnect, QWidget *parent = nullptr);
    QAbstractButton *button() const { return m_button; }

private:
    QAbstractButton *m_button;
};

class PortfolioTiles : public QWidget {
    Q_OBJECT
public:
    PortfolioTiles(const PortfolioSummary &portfolio, bool ascConnected, ReachRange range, std::function<void()> onConnect,
                   QWidget *parent = nullptr);
    QList<MetricTile *> tiles() const { return findChildren<MetricTile *>(); }
    bool showsInvitation() const { return m_invitation; }

private:
    bool m_invitation = false;
};

class ReachPanel : public QWidget {
    Q_OBJECT
public:
    enum class Metric { impressions, downloads };
    ReachPanel(const PortfolioSummary &portfolio, bool ascConnected, ReachRange range, std::function<void()> onConnect,
               QWidget *parent = nullptr);
    // The stored metric ("dashboard.reach.metric"); impressions for any other text.
    static Metric storedMetric();
    static QString metricRaw(Metric metric);
    static QString metricLabel(Metric metric);
    AreaTrendChart *chart() const { return m_chart; }
    SegmentedPills *rangePills() const { return m_rangePills; }
    SegmentedPills *metricPills() const { return m_metricPills; }
    QString throughText() const { return m_through; }

signals:
    // A range pill was picked.
    void rangeChanged(ReachRange range);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshChart();
    void layoutHeader();
    PortfolioSummary m_portfolio;
    ReachRange m_range;
    AreaTrendChart *m_chart = nullptr;
    SegmentedPills *m_rangePills = nullptr;
    SegmentedPills *m_metricPills = nullptr;
    QWidget *m_throughLabel = nullptr;
    QString m_through;
    QWidget *m_header = nullptr;
    QHBoxLayout *m_row = nullptr;
    bool m_stacked = false;
};

// One keyword movement: term, storefront and app, old position, change, new position.
class MoverRow : public PlainButton {
    Q_OBJECT
public:
    explicit MoverRow(DashboardMover mover, QWidget *parent = nullptr);
    const DashboardMover &mover() const { return m_mover; }
    QSize sizeHint() const override;
    // Draws one movement into `rect` (the panel's rows and the sheet's delegate share it).
    static void paintMover(QPainter &painter, const QRect &rect, const DashboardMover &mover, bool hovering);
    static constexpr int rowHeight = 9 + 18 + 2 + 15 + 9;
    // What a screen reader reads for a movement.
    static QString spokenText(const DashboardMover &mover);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hoverChanged() override { update(); }

private:
    DashboardMover m_mover;
};

// The whole movers list for the sheet's view, in the order it is given.
class MoverListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit MoverListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    void setMovers(QList<DashboardMover> movers);
    const QList<DashboardMover> &movers() const { return m_movers; }
    const DashboardMover &mover(int row) const { return m_movers.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_movers.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<DashboardMover> m_movers;
};

// Every mover in a list view that builds rows only as they scroll into view; a row closes the
// sheet, then opens its app.
class AllMoversSheet : public QDialog {
    Q_OBJECT
public:
    AllMoversSheet(QList<DashboardMover> movers, std::function<void(qint64)> onOpen, QWidget *parent = nullptr);
    // A new answer: the open sheet shows the new list.
    void setMovers(QList<DashboardMover> movers);
    MoverListModel *model() const { return m_model; }
    QListView *view() const { return m_view; }
    // The rectangle of a row in the view's viewport.
    QRect rowRect(int row) const;

private:
    MoverListModel *m_model;
    QListView *m_view;
    std::function<void(qint64)> m_onOpen;
};

class MoversPanel : public QWidget {
    Q_OBJECT
public:
    MoversPanel(QList<DashboardMover> movers, std::function<void(qint64)> onOpen, QWidget *parent = nullptr);
    QList<MoverRow *> rows() const;
    QAbstractButton *seeAllButton() const { return m_seeAll; }
    // The widget the sheet of all movers belongs to: the screen, so that the sheet goes with it
    // (and outlives a panel rebuilt for a new answer). The panel itself until one is set.
    void setSheetOwner(QWidget *owner) { m_sheetOwner = owner; }
    // Takes over an open sheet from the panel this one replaces and shows it the new list.
    void adoptSheet(AllMoversSheet *sheet);
    // Opens the sheet of all movers (as the see-all button does).
    AllMoversSheet *showAll();
    AllMoversSheet *sheet() const { return m_sheet; }

private:
    QList<DashboardMover> m_movers;
    std::function<void(qint64)> m_onOpen;
    QAbstractButton *m_seeAll = nullptr;
    QWidget *m_list = nullptr;
    QPointer<QWidget> m_sheetOwner;
    QPointer<AllMoversSheet> m_sheet;
};
