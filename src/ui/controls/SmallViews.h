#pragma once
// Small shared views: `SkeletonBar` (a pulsing placeholder of the size of loading content),
// `CompetitorStack` (overlapping icons of a keyword's competitors and the count of the rest),
// `BackButton` (a text link with a chevron that leads back) and `Chip` (a small capsule button
// with an optional symbol and store mark).
#include "ui/CompetitorApp.h"
#include "ui/StorePlatform.h"
#include "ui/controls/PlainButton.h"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class IconImageCache;

class SkeletonBar : public QWidget {
    Q_OBJECT
public:
    SkeletonBar(qreal width, qreal height, QWidget *parent = nullptr);
    bool isPulsing() const { return m_pulse; }
    qreal currentOpacity() const { return m_opacity; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_width;
    qreal m_height;
    bool m_pulse = false;
    qreal m_opacity = 0.9;
    QVariantAnimation m_animation;
};

class CompetitorStack : public QWidget {
    Q_OBJECT
public:
    CompetitorStack(QList<CompetitorApp> competitors, int max, qreal iconSize, QWidget *parent = nullptr,
                    IconImageCache *cache = nullptr);
    int shownCount() const;
    QString overflowText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<CompetitorApp> m_competitors;
    int m_max;
    qreal m_iconSize;
};

class BackButton : public PlainButton {
    Q_OBJECT
public:
    explicit BackButton(const QString &title, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QColor foreground() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
};

class Chip : public PlainButton {
    Q_OBJECT
public:
    Chip(const QString &text, std::optional<QString> systemImage = std::nullopt,
         std::optional<StorePlatform> store = std::nullopt, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal contentWidth() const;
    QString m_text;
    std::optional<QString> m_systemImage;
    std::optional<StorePlatform> m_store;
};
