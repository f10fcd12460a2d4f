#pragma once
// The common frame of the pages: `Card` (a padded, rounded, outlined panel), `SectionHeader`
// (title, optional subtitle, optional trailing control), `PageTitle` (a page's large title) and
// `Tag` (a small coloured capsule label).
#include "ui/Theme.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVBoxLayout;
class ThemedLabel;

class Card : public QWidget {
    Q_OBJECT
public:
    // The content (may be null and added later through contentLayout()) is inset by `padding`.
    explicit Card(qreal padding, QWidget *content = nullptr, QWidget *parent = nullptr);
    QVBoxLayout *contentLayout() const { return m_layout; }
    qreal padding() const { return m_padding; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_padding;
    QVBoxLayout *m_layout;
};

class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString &title, std::optional<QString> subtitle = std::nullopt, QWidget *trailing = nullptr,
                  QWidget *parent = nullptr);
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }  // null without subtitle

private:
    ThemedLabel *m_title;
    ThemedLabel *m_subtitle = nullptr;
};

class PageTitle : public QWidget {
    Q_OBJECT
public:
    explicit PageTitle(const QString &title, std::optional<QString> subtitle = std::nullopt, QWidget *parent = nullptr);
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }

private:
    ThemedLabel *m_title;
    ThemedLabel *m_subtitle = nullptr;
};

class Tag : public QWidget {
    Q_OBJECT
public:
    // A theme colour follows the appearance, text and faded capsule alike.
    Tag(const QString &text, Theme::Role role, QWidget *parent = nullptr);
    // A fixed colour.
    Tag(const QString &text, const QColor &color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QColor color() const { return m_color(); }
    QSize sizeHint() const override;
    // The capsule of a text, as the widget draws it (table delegates paint tags with these).
    static QSize sizeFor(const QString &text);
    static void paint(QPainter &painter, const QRectF &rect, const QString &text, const QColor &color);
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tag(const QString &text, std::function<QColor()> color, QWidget *parent);
    QString m_text;
    std::function<QColor()> m_color;
};
