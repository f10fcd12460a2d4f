#pragma once
// A symbol glyph as a small widget, tinted with a (theme) colour that follows the appearance.
#include "ui/Theme.h"

#include <QWidget>

#include <functional>

class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString &name, qreal size, Theme::Role role, qreal opacity = 1.0, QWidget *parent = nullptr);
    SymbolView(const QString &name, qreal size, std::function<QColor()> tint, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    void setTint(std::function<QColor()> tint);
    QColor tint() const { return m_tint(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    qreal m_size;
    std::function<QColor()> m_tint;
};
