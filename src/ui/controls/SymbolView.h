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

class ThemedLabel;

// A label with a leading symbol, both in one colour: the rating with its star, a badge with its
// glyph. The widget carries the text as its accessible name; the symbol is decoration.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, qreal symbolSize, const QString &text, const QFont &font, Theme::Role role,
                int spacing = 3, QWidget *parent = nullptr);
    ThemedLabel *label() const { return m_label; }
    SymbolView *symbol() const { return m_symbol; }

private:
    SymbolView *m_symbol;
    ThemedLabel *m_label;
};
