#pragma once
// A layout that lines its children up left to right and wraps to a new row whenever the next
// child would not fit, like words in a paragraph (rows of chips, pills and tags).
#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(qreal spacing = 8, qreal lineSpacing = 8, QWidget *parent = nullptr);
    ~FlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }
    qreal lineSpacing() const { return m_lineSpacing; }
    void setFlowSpacing(qreal spacing);
    void setLineSpacing(qreal lineSpacing);

    // The steps, on the children's ideal sizes.
    static QList<QList<int>> breakRows(const QList<QSizeF> &sizes, qreal maxWidth, qreal spacing);
    static qreal rowHeight(const QList<int> &row, const QList<QSizeF> &sizes);
    // The size the flow needs for a proposed width (none or infinite: one row).
    static QSizeF sizeThatFits(std::optional<qreal> proposedWidth, const QList<QSizeF> &sizes, qreal spacing,
                               qreal lineSpacing);
    // Each child's frame inside the bounds: rows broken on the bounds' width, children centred
    // vertically in their row, none wider than the bounds.
    static QList<QRectF> placeSubviews(const QRectF &bounds, const QList<QSizeF> &sizes, qreal spacing,
                                       qreal lineSpacing);

    // QLayout
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> measure(QList<QLayoutItem *> *visible) const;

    QList<QLayoutItem *> m_items;
    qreal m_spacing;
    qreal m_lineSpacing;
};
