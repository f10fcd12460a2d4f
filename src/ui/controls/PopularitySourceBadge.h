#pragma once
// Where a keyword's popularity number comes from: "APPLE" (green) for Apple's own search data,
// "EST." for the calibrated estimate, nothing for any other source. Always 38 × 12 points, so a
// column keeps its alignment whether or not a badge shows. Tables paint the same badge with
// tablepaint::paintSourceTag.
#include <QWidget>

#include <optional>

class PopularitySourceBadge : public QWidget {
    Q_OBJECT
public:
    explicit PopularitySourceBadge(std::optional<QString> source = std::nullopt, QWidget *parent = nullptr);
    void setSource(std::optional<QString> source);
    const std::optional<QString> &source() const { return m_source; }
    // "APPLE", "EST." or empty.
    static QString textFor(const std::optional<QString> &source);
    QSize sizeHint() const override { return QSize(38, 12); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_source;
};
