#pragma once
// The Funnel page of an app: the onboarding funnel report with its installs panel and headline,
// the flow from install to paid, the completion chart and the table of every number.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "analytics/funnels/FunnelReportFigures.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnalyticsAllNumbers;
class AnalyticsReportContent;
class AnalyticsSparkline;
class FunnelFlow;
class QBoxLayout;
class QVBoxLayout;
class ThemedLabel;

// The installs the funnel counts beside the store's downloads, or a link to connect the store: a
// cell of the headline strip, which draws the card.
class FunnelInstallsPanel : public QWidget {
    Q_OBJECT
public:
    FunnelInstallsPanel(const AnalyticsFunnelReport &funnel, QList<std::optional<double>> installs, QWidget *parent = nullptr);
    void setReport(const AnalyticsFunnelReport &funnel, QList<std::optional<double>> installs);
    QString figureText() const;
    FunnelInstallsFigures::StoreLine storeLine() const { return m_line; }
    QWidget *connectLink() const { return m_link; }
    // What the connect link does; by default Settings at App Store Connect, or the web page of
    // the integrations for a Google Play app.
    std::function<void(bool googlePlay)> connectAction;
    void connectStore();

private:
    AnalyticsFunnelReport m_funnel;
    FunnelInstallsFigures::StoreLine m_line;
    class AnalyticsPanelLabel *m_label;
    ThemedLabel *m_figure;
    AnalyticsSparkline *m_sparkline;
    ThemedLabel *m_note;
    QWidget *m_link;
};

// The headline strip: the installs panel (given, kept across reports) and three panels: completed
// onboarding (with its completion sparkline), trial, paid. One card, its cells of one height: one
// row from 960 points on, rows of two below.
class FunnelHeadline : public QWidget {
    Q_OBJECT
public:
    FunnelHeadline(const AnalyticsFunnelReport &funnel, const QString &today, FunnelInstallsPanel *installs = nullptr, QWidget *parent = nullptr);
    void setReport(const AnalyticsFunnelReport &funnel, const QString &today);
    QString completedValue() const;
    QString completedDetail() const;

private:
    QVBoxLayout *m_layout;
    QWidget *m_strip = nullptr;
    QPointer<FunnelInstallsPanel> m_installs;
    QString m_value;
    QString m_detail;
};

// "Completed onboarding, by day of install": the share of each day's new installs that finished
// onboarding, with release and listing-change markers and a hover read-out.
class FunnelCompletionChart : public QWidget {
    Q_OBJECT
public:
    FunnelCompletionChart(const AnalyticsFunnelReport &funnel, const QString &today, QWidget *parent = nullptr);
    void setReport(const AnalyticsFunnelReport &funnel, const QString &today);
    const QList<FunnelCompletionFigures::Point> &points() const { return m_points; }
    bool showsEmpty() const;
    // Selects the day nearest to x in the plot (what hovering does); none clears it.
    void hoverAt(std::optional<qreal> x);
    std::optional<qsizetype> selected() const { return m_selected; }
    // Where a point stands in the plot, across (none while the plot has no room).
    std::optional<qreal> pointX(qsizetype index) const;
    QString readoutTitle() const;
    QString readoutValue() const;
    std::optional<QString> readoutChange() const;
    // Paints the plot into `painter` over `rect` (the widget's own paint and the benchmark).
    void paintPlot(QPainter &painter, const QRectF &rect) const;
    QRect plotRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    AnalyticsFunnelReport m_funnel;
    QString m_today;
    QList<FunnelCompletionFigures::Point> m_points;
    QList<std::pair<QString, QString>> m_notes;
    std::optional<qsizetype> m_selected;
    QWidget *m_plotArea;
    ThemedLabel *m_empty;
    QWidget *m_legend;
};

// Every number of the funnel, one row per stage, with the method note.
class FunnelTable : public QWidget {
    Q_OBJECT
public:
    explicit FunnelTable(const AnalyticsFunnelReport &funnel, QWidget *parent = nullptr);
    void setReport(const AnalyticsFunnelReport &funnel);
    QString subtitle() const;
    QStringList methodParagraphs() const;
    std::optional<QString> greyedNote() const;
    // The six cells of each stage row, as shown.
    QList<QStringList> cellTexts() const { return m_cells; }
    static QString fairFigureText(const AnalyticsWindowFigure &figure);
    static std::optional<QString> eventCaption(const AnalyticsFunnelStep &step);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    AnalyticsFunnelReport m_funnel;
    QList<QStringList> m_cells;
};

// The loaded report: headline row, flow, completion chart and all numbers; or the empty note.
class AnalyticsFunnelView : public QWidget {
    Q_OBJECT
public:
    AnalyticsFunnelView(const AnalyticsFunnelReport &funnel, const QString &today, QWidget *parent = nullptr);
    void setReport(const AnalyticsFunnelReport &funnel, const QString &today);
    static QString emptyText(const AnalyticsFunnelReport &funnel);
    FunnelFlow *flow() const { return m_flow; }
    FunnelCompletionChart *chart() const { return m_chart; }
    FunnelHeadline *headline() const { return m_headline; }
    FunnelInstallsPanel *installsPanel() const { return m_installs; }
    AnalyticsAllNumbers *allNumbers() const { return m_allNumbers; }
    bool showsEmptyNote() const;

private:
    QVBoxLayout *m_layout;
    FunnelInstallsPanel *m_installs = nullptr;
    FunnelHeadline *m_headline = nullptr;
    FunnelFlow *m_flow = nullptr;
    FunnelCompletionChart *m_chart = nullptr;
    FunnelTable *m_table = nullptr;
    AnalyticsAllNumbers *m_allNumbers = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_full = nullptr;
};

class AnalyticsFunnelTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsFunnelTab(AnalyticsAppStore &store, QWidget *parent = nullptr);
    AnalyticsReport<AnalyticsFunnelReport> &report() { return *m_report; }
    AnalyticsReportContent *content() const { return m_content; }
    AnalyticsFunnelView *view() const;
    void load();

private:
    void storeChanged();
    AnalyticsAppStore &m_store;
    AnalyticsReport<AnalyticsFunnelReport> *m_report;
    AnalyticsReportContent *m_content;
    std::optional<AnalyticsRequestKey> m_key;
};
