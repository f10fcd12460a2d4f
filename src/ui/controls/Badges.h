#pragma once
// The number badges of keyword tables: `RankBadge` (an app's rank for a keyword), `MetricBadge`
// (a popularity or difficulty score as a number with a short bar) and `ScoreChip` (the same
// score as a tinted chip). Each handles a missing value; the score views know the demand that is
// below the measurable floor ("below_floor").
#include "ui/StorePlatform.h"
#include "ui/controls/ControlStyle.h"

#include <QWidget>

#include <optional>

class RankBadge : public QWidget {
    Q_OBJECT
public:
    enum class Look { position, notChecked, notInResults, missing };

    RankBadge(std::optional<qint64> position, StorePlatform platform, bool notCheckedYet, QWidget *parent = nullptr);
    void setValue(std::optional<qint64> position, StorePlatform platform, bool notCheckedYet);
    Look look() const;
    QString text() const;  // "#12", "-" or empty (the clock)
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    std::optional<qint64> m_position;
    StorePlatform m_platform;
    bool m_notCheckedYet;
};

class MetricBadge : public QWidget {
    Q_OBJECT
public:
    enum class Kind { popularity, difficulty };

    MetricBadge(std::optional<qint64> value, Kind kind, std::optional<QString> source = std::nullopt,
                qreal numberWidth = 24, qreal barWidth = 44, QWidget *parent = nullptr);
    void setValue(std::optional<qint64> value, std::optional<QString> source = std::nullopt);
    bool isBelowFloor() const;
    QString text() const;
    // The coloured capsule's width (max(v × barWidth / 100, 3); 5 below the floor).
    qreal fillWidth() const;
    QColor fillColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    std::optional<qint64> m_value;
    Kind m_kind;
    std::optional<QString> m_source;
    qreal m_numberWidth;
    qreal m_barWidth;
};

class ScoreChip : public QWidget {
    Q_OBJECT
public:
    ScoreChip(std::optional<qint64> value, ScoreKind kind, std::optional<QString> source = std::nullopt,
              QWidget *parent = nullptr);
    void setValue(std::optional<qint64> value, std::optional<QString> source = std::nullopt);
    bool isBelowFloor() const;
    QString text() const;
    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    std::optional<qint64> m_value;
    ScoreKind m_kind;
    std::optional<QString> m_source;
};
