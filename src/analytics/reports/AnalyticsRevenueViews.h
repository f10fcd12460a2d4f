#pragma once
// The Revenue page's views: the "Revenue sources" card (a chip per provider, per source no longer
// connected and for in-app purchases, the notice when nothing is connected, and a row per failing
// provider and per provider with events not linked yet), the paywall table with its rows, and the
// page's loading placeholder. Every text comes from the report when drawn.
#include "analytics/reports/AnalyticsReportModels.h"
#include "ui/controls/PlainButton.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// One capsule of the chip line: an optional status dot, the name and an optional value text.
class RevenueHealthChip : public QWidget {
    Q_OBJECT
public:
    enum class Dot { none, hollow, green, red };
    RevenueHealthChip(Dot dot, QString name, std::optional<QString> value, bool dashed, std::optional<QColor> tint, QString tooltip,
                      QWidget *parent = nullptr);
    Dot dot() const { return m_dot; }
    QString name() const { return m_name; }
    std::optional<QString> value() const { return m_value; }
    bool isDashed() const { return m_dashed; }
    bool isTinted() const { return m_tint.has_value(); }
    QString tooltip() const { return m_tooltip; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Dot m_dot;
    QString m_name;
    std::optional<QString> m_value;
    bool m_dashed;
    std::optional<QColor> m_tint;
    QString m_tooltip;
};

// The "Revenue sources" card. `now` stands for the current time when set (else the clock when
// drawn).
class RevenueHealth : public QWidget {
    Q_OBJECT
public:
    RevenueHealth(const PaywallReport &report, std::function<void()> connect, std::optional<QDateTime> fixedNow = std::nullopt,
                  QWidget *parent = nullptr);
    QList<RevenueHealthChip *> chips() const;
    QWidget *notice() const { return m_notice; }
    QAbstractButton *connectButton() const { return m_connect; }
    // The failure and unmatched rows, in order.
    QList<QWidget *> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_notice = nullptr;
    QAbstractButton *m_connect = nullptr;
    QList<QWidget *> m_rows;
};

// One paywall: its name and reach, the bar of those who saw it first with trial and paid over it,
// the rates line, and its revenue.
class PaywallRowView : public QWidget {
    Q_OBJECT
public:
    PaywallRowView(const PaywallRow &row, double max, QWidget *parent = nullptr);
    const PaywallRow &row() const { return m_row; }
    // The two coloured layers, largest first (trial first on a tie).
    struct Layer {
        bool paid = false;
        double count = 0;
    };
    QList<Layer> layers() const;
    QRectF barTrack() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF nameRect() const;
    PaywallRow m_row;
    double m_max;
};

class PaywallTable : public QWidget {
    Q_OBJECT
public:
    explicit PaywallTable(const PaywallReport &report, QWidget *parent = nullptr);
    QList<PaywallRowView *> rowViews() const;
    // The rules under rows (one fewer than rows).
    int ruleCount() const { return m_rules; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class QHBoxLayout *m_headerRow = nullptr;
    int m_rules = 0;
};

class PaywallSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit PaywallSkeleton(QWidget *parent = nullptr);
};
