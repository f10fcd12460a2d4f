#pragma once
// What a report shows for its loader's state: a placeholder shaped like the report while there is
// nothing to show, the failure with "Try again" when a load failed without a value, and the
// report itself (dimmed while refreshing or stale) under a warning line when its update failed.
#include "analytics/data/AnalyticsReport.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class ThemedLabel;
class SymbolView;

// The warning line over a stale value.
class AnalyticsStaleLine : public QWidget {
    Q_OBJECT
public:
    AnalyticsStaleLine(const QString &message, bool offline, QWidget *parent = nullptr);
    void setMessage(const QString &message, bool offline);
    QString message() const;
    QString symbolName() const;
signals:
    void retry();

private:
    SymbolView *m_icon;
    ThemedLabel *m_text;
};

// The failure that replaces a report with nothing to show.
class AnalyticsProblem : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsProblem(const QString &message, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;
signals:
    void retry();

private:
    ThemedLabel *m_text;
};

// Placeholders: figure tiles over a chart block; a flow of columns; a strip of panels.
class AnalyticsReportSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsReportSkeleton(QWidget *parent = nullptr);
};
class AnalyticsFlowSkeleton : public QWidget {
    Q_OBJECT
public:
    AnalyticsFlowSkeleton(int columns, bool framed, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_framed;
};
class AnalyticsPanelsSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPanelsSkeleton(int count, QWidget *parent = nullptr);
    // Two columns below 960 points when there are four panels; one row otherwise.
    int columnsFor(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    QList<QWidget *> m_panels;
    int m_columns = 0;
};

// Chooses between the placeholder, the problem and the content of one report, and dims the
// content while it refreshes or is stale (a 0.15 s ease-out). The content is made once, when the
// first value arrives; the tab updates it in place from the loader.
class AnalyticsReportContent : public QWidget {
    Q_OBJECT
public:
    AnalyticsReportContent(AnalyticsReportBase *report, std::function<QWidget *()> makePlaceholder, std::function<QWidget *()> makeContent,
                           QWidget *parent = nullptr);

    enum class Showing { placeholder, problem, content };
    Showing showing() const { return m_showing; }
    qreal contentOpacity() const;
    AnalyticsStaleLine *staleLine() const { return m_stale; }
    AnalyticsProblem *problem() const { return m_problem; }
    QWidget *content() const { return m_content; }

signals:
    void retry();

private:
    void refresh();

    QPointer<AnalyticsReportBase> m_report;
    std::function<QWidget *()> m_makeContent;
    Showing m_showing = Showing::placeholder;
    QWidget *m_placeholder = nullptr;
    AnalyticsProblem *m_problem = nullptr;
    AnalyticsStaleLine *m_stale = nullptr;
    QWidget *m_content = nullptr;
    QGraphicsOpacityEffect *m_dim = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_dimmed = false;
};
