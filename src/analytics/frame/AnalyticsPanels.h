#pragma once
// The number panels at the top of the analytics pages: a rounded card split by hairlines into
// panels, each with a small label (its explanation as a tooltip), one big figure, an optional
// detail line and an optional small visual at the right of the figure (a sparkline or a
// "1 in N" chip). Every figure arrives already formatted by the calling page.
#include "analytics/data/AnalyticsModels.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

// A panel's caption in appFont 12 medium, secondary colour; with a hint, the hint is its tooltip
// and the caption gets a dotted underline while the pointer is over it.
class AnalyticsPanelLabel : public QLabel {
    Q_OBJECT
public:
    AnalyticsPanelLabel(QString label, std::optional<QString> hint = std::nullopt, QWidget *parent = nullptr);
    const std::optional<QString> &hint() const { return m_hint; }
    bool isHovering() const { return m_hovering; }
    bool showsUnderline() const { return m_hovering && m_hint.has_value(); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_hint;
    bool m_hovering = false;
};

// One panel: label, figure (28 semibold, shrinking to 0.7 of its size before it is cut), the
// visual at the right of the figure, and the detail line. Takes all the width it is given.
class AnalyticsPanel : public QWidget {
    Q_OBJECT
public:
    AnalyticsPanel(QString label, std::optional<QString> hint, QString value, std::optional<QString> detail = std::nullopt,
                   QWidget *visual = nullptr, QWidget *parent = nullptr);
    void setValue(const QString &value);
    void setDetail(const std::optional<QString> &detail);
    QString value() const;
    QWidget *visual() const { return m_visual; }
    AnalyticsPanelLabel *label() const { return m_label; }
    QLabel *detailLabel() const { return m_detail; }

protected:
    // Replaces the visual (the window panel changes its chip).
    void setVisual(QWidget *visual);

private:
    AnalyticsPanelLabel *m_label;
    QLabel *m_value;
    QLabel *m_detail;
    QWidget *m_visual = nullptr;
    class QHBoxLayout *m_figureRow;
};

// The card that lays panels out: one row, or rows of `narrowColumns` cells when narrower than
// `narrowWidth`, with 1-point rules between rows and between the cells of a row.
class AnalyticsPanelStrip : public QWidget {
    Q_OBJECT
public:
    AnalyticsPanelStrip(std::optional<int> narrowColumns = std::nullopt, int narrowWidth = 960, QWidget *parent = nullptr);
    void addPanel(QWidget *panel);
    QList<QWidget *> panels() const { return m_cells; }

    // The layout root's rule: the children split in order into rows of `columns` (all in one row
    // when absent; below 2 counts as 1); the last row holds the remainder.
    struct DividedGrid {
        std::optional<int> columns;
        QList<QList<int>> rows(int count) const;
    };
    // The grid used at `width`.
    DividedGrid gridFor(int width) const;
    // Cell rectangles at `width` (rules included between them).
    QList<QRect> cellRects(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<int> rowHeights(const QList<QList<int>> &rows, int width) const;
    void arrange();
    std::optional<int> m_narrowColumns;
    int m_narrowWidth;
    QList<QWidget *> m_cells;
};

// A tiny line of daily values (absent entries are gaps, bridged by the line) with a fading area
// and a dot on the last point. No drawable points means no view at all (hidden, no space).
class AnalyticsSparkline : public QWidget {
    Q_OBJECT
public:
    AnalyticsSparkline(QList<std::optional<double>> values, std::function<QColor()> color, int width = 96, int height = 32,
                       QWidget *parent = nullptr);
    void setValues(QList<std::optional<double>> values);
    // The plotted points: present and finite values only; empty below two.
    static QList<QPointF> points(const QList<std::optional<double>> &values, double width, double height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<std::optional<double>> m_values;
    std::function<QColor()> m_color;
    int m_width, m_height;
};

// "1 in 29" for a rate of 0.034, in a green chip; nothing (hidden) for no rate, not a number,
// zero or negative.
class AnalyticsOneIn : public QLabel {
    Q_OBJECT
public:
    explicit AnalyticsOneIn(std::optional<double> rate, QWidget *parent = nullptr);
    void setRate(std::optional<double> rate);
    static std::optional<QString> text(std::optional<double> rate);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The panel of a conversion within a time window ("Paid in 7 days"), with a "1 in N" chip.
class AnalyticsWindowPanel : public AnalyticsPanel {
    Q_OBJECT
public:
    struct Content {
        QString label;
        std::optional<QString> hint;
        QString value;
        std::optional<QString> detail;
        std::optional<double> oneInRate;
        friend bool operator==(const Content &, const Content &) = default;
    };
    AnalyticsWindowPanel(const QString &label, std::optional<double> fromStart, const std::optional<AnalyticsWindowFigure> &window,
                         QWidget *parent = nullptr);
    static Content content(const QString &label, std::optional<double> fromStart, const std::optional<AnalyticsWindowFigure> &window);
    // "1 day", "7 days", "0 days".
    static QString dayText(qint64 days);

private:
    AnalyticsWindowPanel(const Content &content, QWidget *parent);
};
