#pragma once
// The funnel flow diagram: one column per stage, a band whose height is the share of installs
// that reached each stage, a header cell above each column and a loss cell below it, a legend and
// a row of hints. Hovering a column (or the keyboard on its header, in the row of stages) makes it
// active: its tile darkens, its dot grows and a detail card floats beside it. A compact form
// without frame, legend or hints draws the funnel cards of saved views.
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "analytics/funnels/FunnelFlowModel.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AnalyticsColumnTiles;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ThemedLabel;

// The line and fill colours of a column of the given tone (resolved for the current theme).
struct FunnelToneColors {
    QColor line;
    QColor fill;
};
FunnelToneColors funnelToneColors(const FunnelStageTone &tone);

// The header above a column: name (two lines at most, bottom-aligned in 32 points), share of all
// installs, and the count (or "NN% saw it" for an optional stage). An item of the row of stages
// (FunnelStageStrip), never a stop of its own.
class FunnelStageHeader : public QWidget {
    Q_OBJECT
public:
    FunnelStageHeader(const AnalyticsFunnelStep &step, bool compact, QWidget *parent = nullptr);
    void setState(bool isActive, bool isLeak);
    // The keyboard is on this stage: its ring is drawn.
    void setKeyboardCurrent(bool current);
    bool isKeyboardCurrent() const { return m_keyboardCurrent; }
    QString nameText() const;
    QString shareText() const;
    QString detailText() const;
    QColor nameColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnalyticsFunnelStep m_step;
    bool m_compact;
    bool m_active = false;
    bool m_leak = false;
    bool m_keyboardCurrent = false;
};

// The row of stage headers, one stop of the keyboard's path (outside the compact form): the
// arrows, Home and End go from stage to stage, and while the row holds the focus the stage the
// keyboard is on is the active column, its card shown. A screen reader meets it as the list of the
// stages, the active one selected and named as the focus when the keyboard moves to it.
class FunnelStageStrip : public QWidget {
    Q_OBJECT
public:
    FunnelStageStrip(bool compact, QWidget *parent = nullptr);
    // The stages' headers, left to right; the keyboard starts again at the first.
    void setHeaders(QList<FunnelStageHeader *> headers);
    const QList<FunnelStageHeader *> &headers() const { return m_headers; }
    // The stage the keyboard is on while the row holds the focus.
    std::optional<int> focusedStage() const;

signals:
    // The keyboard moved onto a stage, or (none) left the row.
    void focusedStageChanged(std::optional<int> stage);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void moveTo(int stage);
    // Lights the keyboard's stage (none) and makes it the active column.
    void light(std::optional<int> stage);

    QList<FunnelStageHeader *> m_headers;
    int m_current = 0;
};

// The loss under a column: "−N" in a capsule (red for the leak), or nothing; always 34 high.
class FunnelLossCell : public QWidget {
    Q_OBJECT
public:
    FunnelLossCell(std::optional<double> dropOff, bool isLeak, QWidget *parent = nullptr);
    std::optional<QString> text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_dropOff;
    bool m_leak;
};

// The card beside the active column: the stage name (" · optional") and its detail rows.
class FunnelStageCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 208;
    explicit FunnelStageCard(QWidget *parent = nullptr);
    void setStep(const AnalyticsFunnelStep &step);
    const QList<FunnelFlowModel::StageRow> &rows() const { return m_rows; }
    QString title() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnalyticsFunnelStep m_step;
    QList<FunnelFlowModel::StageRow> m_rows;
};

// The hints under the diagram ("Biggest drop", "Slowest", transitions); hidden when empty.
class FunnelHintsRow : public QWidget {
    Q_OBJECT
public:
    explicit FunnelHintsRow(QWidget *parent = nullptr);
    void setHints(const FunnelFlowModel::Hints &hints);
    // (label, value) of each hint in order.
    QList<std::pair<QString, QString>> entries() const { return m_entries; }

private:
    QWidget *m_flowHost;
    QList<std::pair<QString, QString>> m_entries;
};

// The band, top edge and dots of the visible stages.
class FunnelPlot : public QWidget {
    Q_OBJECT
public:
    explicit FunnelPlot(int height, QWidget *parent = nullptr);
    void setData(QList<AnalyticsFunnelStep> steps, QList<double> shares, QList<FunnelStageTone> tones);
    void setActive(std::optional<int> active);
    // Paints the whole plot into `painter` over `size` (the widget's own paint and the benchmark).
    void paintPlot(QPainter &painter, const QSizeF &size, qreal devicePixelRatio) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<AnalyticsFunnelStep> m_steps;
    QList<double> m_shares;
    QList<FunnelStageTone> m_tones;
    std::optional<int> m_active;
    int m_height;
};

class FunnelFlowGrid;

class FunnelFlow : public QWidget {
    Q_OBJECT
public:
    FunnelFlow(QList<AnalyticsFunnelStep> steps, QString title, bool compact, bool unreached, QWidget *parent = nullptr);
    void setSteps(QList<AnalyticsFunnelStep> steps);
    void setTitle(const QString &title);

    const QList<AnalyticsFunnelStep> &visibleSteps() const { return m_visible; }
    std::optional<int> active() const { return m_active; }
    // Hover at x of the grid's inner area (what the pointer does); none leaves.
    void hoverAt(std::optional<qreal> x);
    // The width the columns need: 56 per stage when compact, else 84 per stage and at least 576.
    int gridWidthNeeded() const;
    FunnelStageCard *stageCard() const;
    FunnelHintsRow *hintsRow() const { return m_hints; }
    FunnelPlot *plot() const;
    QList<FunnelStageHeader *> headers() const;
    FunnelStageStrip *stageStrip() const;
    QWidget *grid() const;
    bool scrolls() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class FunnelFlowGrid;
    void rebuild();
    void setActive(std::optional<int> active);
    void fitScrollArea();

    QList<AnalyticsFunnelStep> m_steps;
    QList<AnalyticsFunnelStep> m_visible;
    QString m_title;
    bool m_compact;
    bool m_unreached;
    std::optional<int> m_active;
    QVBoxLayout *m_layout;
    QWidget *m_header = nullptr;
    ThemedLabel *m_titleLabel = nullptr;
    QWidget *m_legend = nullptr;
    QScrollArea *m_scroll;
    FunnelFlowGrid *m_grid;
    FunnelHintsRow *m_hints = nullptr;
};

// The compact flow of a saved custom funnel on an Overview card: every stage, those nobody has
// reached yet included, without frame, legend or hints.
class FunnelCompactFlow : public FunnelFlow {
    Q_OBJECT
public:
    explicit FunnelCompactFlow(const AnalyticsCustomFunnelReport &report, QWidget *parent = nullptr);
};
