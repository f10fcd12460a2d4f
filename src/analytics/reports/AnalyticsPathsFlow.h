#pragma once
// The paths diagram: the starting event, what its installs did next, and what the installs of one
// opened node did after that, as columns of node boxes on one scale joined by bands. A click on
// a node that leads on opens it. The regular diagram has column headings and scrolls sideways
// at 176 points per column; the compact one (the overview's cards) has neither and shrinks the
// first level to four nodes and "Something else".
#include "analytics/reports/AnalyticsPathsGeometry.h"

#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <optional>

class QScrollArea;
class AnalyticsPathsCanvas;

class AnalyticsPathsNodeView : public QWidget {
    Q_OBJECT
public:
    struct Size {
        double height = 360;
        double minNode = 30;
        int depth = 3;
        double minColumnWidth = 176;
        double font = 12;
        double tall = 46;
        static Size regular() { return {}; }
        static Size compact() { return {168, 20, 2, 0, 11, 34}; }
    };

    AnalyticsPathsNodeView(const AnalyticsPathsGeometry::PlacedNode &placed, bool first, Size size, QWidget *parent = nullptr);
    void setPlaced(const AnalyticsPathsGeometry::PlacedNode &placed);
    const AnalyticsPathsGeometry::PlacedNode &placed() const { return m_placed; }
    bool isFirst() const { return m_first; }
    bool isHovering() const { return m_hovering; }
    // The summary read out and shown as the tooltip.
    QString summary() const;
    QColor barColor() const;
    // Which of the name's companions the box has room for.
    bool showsShareInline() const;
    bool showsShareLine() const;
    bool showsInstallsLine() const;

    // A screen reader's press shows what came next, as a click does.
    Q_INVOKABLE void accessibleAction(const QString &name);

signals:
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The box's texts, cut to its width and placed, each with the top-left corner it is drawn at;
    // laid out on the first drawing after the node or the size changes.
    struct Texts {
        QStaticText name;
        QPointF namePos;
        std::optional<QStaticText> share;
        QPointF sharePos;
        std::optional<QStaticText> installs;
        QPointF installsPos;
    };
    Texts layOutTexts() const;
    void updateAccessibility();

    AnalyticsPathsGeometry::PlacedNode m_placed;
    bool m_first;
    Size m_size;
    bool m_hovering = false;
    bool m_focusRing = false;
    std::optional<bool> m_pressable;  // the role its accessible interface was made with: a button or not
    std::optional<Texts> m_texts;
};

class AnalyticsPathsFlow : public QWidget {
    Q_OBJECT
public:
    using Size = AnalyticsPathsNodeView::Size;

    AnalyticsPathsFlow(AnalyticsPathsReport report, bool compact, QWidget *parent = nullptr);

    // A report of the same starting event keeps the opened nodes; another starts over.
    void setReport(AnalyticsPathsReport report);
    const AnalyticsPathsReport &report() const { return m_report; }
    bool isCompact() const { return m_compact; }
    const QStringList &trail() const { return m_trail; }
    Size sizes() const { return m_compact ? Size::compact() : Size::regular(); }

    // The root of the diagram: the starting event over the report's tree (collapsed when compact).
    AnalyticsPathNode root() const;
    AnalyticsPathsGeometry::Layout currentLayout() const;
    // Opens the node of that column, as a click does.
    void openNode(int column, const QString &key);
    QList<AnalyticsPathsNodeView *> nodeViews() const;
    AnalyticsPathsCanvas *canvas() const { return m_canvas; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void trailChanged();

private:
    AnalyticsPathsReport m_report;
    bool m_compact;
    QStringList m_trail;
    AnalyticsPathsCanvas *m_canvas;
    QScrollArea *m_scroll = nullptr;
    friend class AnalyticsPathsCanvas;
};

// The headings, bands and node views of the diagram.
class AnalyticsPathsCanvas : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPathsCanvas(AnalyticsPathsFlow *flow);
    void relayout();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    double diagramTop() const;
    int columnCount() const { return m_columns; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double unit() const;
    AnalyticsPathsFlow *m_flow;
    QHash<QString, AnalyticsPathsNodeView *> m_views;  // "<column>|<key>"
    int m_columns = 1;
    // The layout shown, worked out again whenever the report, the opened nodes or the size change.
    AnalyticsPathsGeometry::Layout m_layout;
};
