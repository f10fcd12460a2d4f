#pragma once
// `FilterPill`: a capsule toggle chip for quick filters above lists, with an optional count.
// `OfflineBanner`: the full-width notice that a screen is showing saved data while offline.
#include "ui/controls/PlainButton.h"

#include <QWidget>

#include <optional>

class FilterPill : public PlainButton {
    Q_OBJECT
public:
    // `clicked()` is the action; the owner flips its filter and calls setActive.
    FilterPill(const QString &label, std::optional<qint64> count = std::nullopt, bool isActive = false,
               QWidget *parent = nullptr);

    QString label() const { return m_label; }
    std::optional<qint64> count() const { return m_count; }
    void setCount(std::optional<qint64> count);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString countText() const;
    QString m_label;
    std::optional<qint64> m_count;
    bool m_active = false;
};

class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget *parent = nullptr);
    static QString message();

protected:
    void paintEvent(QPaintEvent *event) override;
};
