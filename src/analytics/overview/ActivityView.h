#pragma once
// The content of the Activity page for one loaded report: the note on filters the server did not
// apply, the active-installs card beside the stickiness card (stacked below 960 points), the strip
// of session and screen figures, and the screens with proportional bars. It only reads the report;
// a new report updates it in place (the chart keeps the user's line choice).
#include "analytics/overview/ActiveInstallsChart.h"
#include "analytics/overview/ActivityReport.h"

#include <QWidget>

class AnalyticsIgnoredFilters;
class AnalyticsPanel;
class AnalyticsPanelStrip;
class AnalyticsSparkline;
class Card;
class QBoxLayout;
class QLabel;
class QVBoxLayout;
class ThemedLabel;

// The share of each day (stickiness) as a small filled line; nothing below two present values.
class ActivityShareLine : public QWidget {
    Q_OBJECT
public:
    explicit ActivityShareLine(QList<std::optional<double>> values, QWidget *parent = nullptr);
    void setValues(QList<std::optional<double>> values);
    // (day index, value) of the present values.
    QList<QPointF> points() const;
    bool showsLine() const { return points().size() >= 2; }

private:
    class Canvas;
    QList<std::optional<double>> m_values;
    Canvas *m_canvas;
};

// The screens in the server's order: label (the raw name as its plain tooltip) over a bar as wide
// as its share of the busiest screen, views, share and daily bars.
class ActivityScreenBars : public QWidget {
    Q_OBJECT
public:
    explicit ActivityScreenBars(QList<ActivityScreen> screens, QWidget *parent = nullptr);
    // The bar fraction of each screen (events over the largest; 0 when the largest is not above 0).
    static QList<double> barFractions(const QList<ActivityScreen> &screens);
    QList<QLabel *> nameLabels() const { return m_names; }

private:
    QList<QLabel *> m_names;
};

class ActivityStickinessCard : public QWidget {
    Q_OBJECT
public:
    explicit ActivityStickinessCard(QWidget *parent = nullptr);
    void setContent(const ActivityReport &report, const QList<ActivityDay> &days);
    QString valueText() const;
    QString previousText() const;
    // The gauge's fill as a fraction of its track (the current stickiness clamped to 0...1).
    double gaugeFraction() const { return m_fraction; }
    ActivityShareLine *shareLine() const { return m_line; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Gauge;
    QLabel *m_value;
    QLabel *m_previous;
    Gauge *m_gauge;
    ActivityShareLine *m_line;
    double m_fraction = 0;
};

class ActivityView : public QWidget {
    Q_OBJECT
public:
    ActivityView(ActivityReport report, QString today, QWidget *parent = nullptr);
    void setReport(ActivityReport report, QString today);

    const ActivityReport &report() const { return m_report; }
    bool isWide() const { return m_wide; }
    ActiveInstallsChart *chart() const { return m_chart; }
    ActivityStickinessCard *stickinessCard() const { return m_stickiness; }
    QWidget *installsCard() const { return m_installsCard; }
    AnalyticsPanel *panel(int index) const { return m_panels.value(index); }
    AnalyticsPanelStrip *strip() const { return m_strip; }
    ActivityScreenBars *screenBars() const { return m_screenBars; }
    QLabel *noScreensLabel() const { return m_noScreens; }
    QLabel *dayLabel() const { return m_dayLabel; }

    // The figures of the four panels, as shown.
    struct PanelTexts {
        QString value;
        std::optional<QString> detail;
        bool operator==(const PanelTexts &) const = default;
    };
    static QList<PanelTexts> panelTexts(const ActivityReport &report, const QString &today);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void arrange(int width);

    ActivityReport m_report;
    QString m_today;
    bool m_wide = true;
    QVBoxLayout *m_column;
    QWidget *m_ignored = nullptr;
    QBoxLayout *m_cardsRow;
    QWidget *m_installsCard;
    QLabel *m_dayLabel;
    ActiveInstallsChart *m_chart;
    ActivityStickinessCard *m_stickiness;
    AnalyticsPanelStrip *m_strip;
    QList<AnalyticsPanel *> m_panels;
    QList<AnalyticsSparkline *> m_sparks;
    QWidget *m_screensCard;
    QVBoxLayout *m_screensLayout;
    ActivityScreenBars *m_screenBars = nullptr;
    QLabel *m_noScreens = nullptr;
};

// The placeholder of the Activity page before its first report.
class ActivitySkeleton : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySkeleton(QWidget *parent = nullptr);
};
