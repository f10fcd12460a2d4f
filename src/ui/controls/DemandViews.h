#pragma once
// Demand meters and the store switch: `DemandBars` (five bars rising to the right, filled up to a
// step), `DemandMeter` (the bars with the band's label, for stores without a popularity number),
// `NotInResultsLabel` (the dash of Google Play rank cells) and `PlatformSwitch` (the segmented
// control that chooses the store: App Store, Mac, Play).
#include "ui/StorePlatform.h"
#include "ui/controls/PlainButton.h"

#include <QWidget>

#include <optional>

class DemandBars : public QWidget {
    Q_OBJECT
public:
    DemandBars(qint64 step, qreal height = 16, QWidget *parent = nullptr);
    void setStep(qint64 step);
    qint64 step() const { return m_step; }
    QSize sizeHint() const override;
    // Draws the bars with their bottoms on `rect`'s bottom edge, from its left edge.
    static void paint(QPainter &painter, const QRectF &rect, qint64 step, qreal height);
    static qreal width() { return 5 * 4 + 4 * 3; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_step;
    qreal m_height;
};

class DemandMeter : public QWidget {
    Q_OBJECT
public:
    DemandMeter(std::optional<DemandBand> demand, StorePlatform platform, bool compact = false, QWidget *parent = nullptr);
    void setDemand(std::optional<DemandBand> demand, StorePlatform platform);
    // The step shown: the band clamped to 1...5.
    qint64 step() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    std::optional<DemandBand> m_demand;
    StorePlatform m_platform;
    bool m_compact;
};

class NotInResultsLabel : public QWidget {
    Q_OBJECT
public:
    explicit NotInResultsLabel(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class PlatformSwitch : public QWidget {
    Q_OBJECT
public:
    explicit PlatformSwitch(StorePlatform selection = StorePlatform::ios, qreal height = 32, QWidget *parent = nullptr);
    StorePlatform selection() const { return m_selection; }
    // A change made by the owner (no signal).
    void setSelection(StorePlatform platform);
    // The segments in display order: App Store, Mac, Play.
    QList<QAbstractButton *> segments() const;
    static QList<StorePlatform> segmentOrder() { return {StorePlatform::ios, StorePlatform::mac, StorePlatform::android}; }

    class Segment;

signals:
    // A segment was chosen (also the selected one again).
    void selectionChanged(StorePlatform platform);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StorePlatform m_selection;
    QList<Segment *> m_segments;
};

class PlatformSwitch::Segment : public PlainButton {
    Q_OBJECT
public:
    Segment(StorePlatform platform, QWidget *parent);
    StorePlatform platform() const { return m_platform; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StorePlatform m_platform;
    bool m_selected = false;
};
