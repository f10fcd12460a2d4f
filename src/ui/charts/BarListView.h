#pragma once
// A short ranked breakdown: one row per entry, a label and a value over a pale bar whose length is the
// value's share of the largest value, with an optional second number, a short third text in a column of
// its own, an emoji before the label, and a popout card that shows above the row under the pointer.
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <optional>

class BarListView : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;  // also the row's identity
        double value = 0;
        std::optional<double> secondary;
        std::optional<QString> tertiary;
        std::optional<QString> leadingEmoji;
        std::optional<QString> popoutTitle;
        std::optional<QList<QPair<QString, QString>>> popout;
    };

    // The card of label/value lines shown above a hovered row; a line with an empty label is a divider.
    struct RowPopout {
        std::optional<QString> title;
        QList<QPair<QString, QString>> lines;
        static constexpr double width = 190;
        QSizeF size() const;
        void paint(QPainter &painter, const QRectF &rect) const;
    };

    static constexpr int rowHeight = 30;
    static constexpr int rowSpacing = 6;

    BarListView(QList<Row> rows, bool currency, bool secondaryCurrency, QWidget *parent = nullptr);
    ~BarListView() override;

    const QList<Row> &rows() const { return m_rows; }
    // Replaces the rows; the hovered row id is kept.
    void setRows(QList<Row> rows);

    std::optional<QString> hoveredRowId() const { return m_hoveredRowId; }
    // The pointer entered or left the row at `index` (rows without a popout ignore the pointer).
    void rowEntered(qsizetype index);
    void rowLeft(qsizetype index);
    // Whether the row at `index` shows its popout now.
    bool showsPopout(qsizetype index) const;

    // The largest value of the rows, and at least 1.
    static double scaleMaximum(const QList<Row> &rows);
    // The bar of a value in a row of `rowWidth`: its share of the scale maximum, never below 6 points.
    static double barWidth(double value, double scaleMaximum, double rowWidth);
    // Whether the rows get the tertiary column (some row has a tertiary text).
    static bool hasTertiaryColumn(const QList<Row> &rows);

    // The main and secondary number texts of a row.
    QString valueText(const Row &row) const;
    std::optional<QString> secondaryText(const Row &row) const;

    QRectF rowRect(qsizetype index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QString summary() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    qsizetype rowAt(QPointF pos) const;
    void syncPopout();

    QList<Row> m_rows;
    bool m_currency;
    bool m_secondaryCurrency;
    std::optional<QString> m_hoveredRowId;
    qsizetype m_pointerRow = -1;
    QPointer<QWidget> m_popout;
};
