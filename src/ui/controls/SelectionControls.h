#pragma once
// Multiple selection in tables: `SelectionCheckbox` (off, on, partly on; the header box selects or
// clears all rows) and `SelectionToolbar` (the floating bar over the bottom of a table while rows
// are selected, with the count, a hint and the bulk actions Copy, Remove and Clear). The owning
// table holds the selection and does the work.
#include "ui/controls/PlainButton.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class AppButton;
class ThemedLabel;
class Underlay;
class QGraphicsOpacityEffect;

class SelectionCheckbox : public PlainButton {
    Q_OBJECT
public:
    // `clicked()` is the action: the owner toggles its selection and calls setState.
    explicit SelectionCheckbox(bool selectsAll = false, QWidget *parent = nullptr);

    void setState(bool isOn, bool mixed);
    bool isOn() const { return m_on; }
    bool isMixed() const { return m_mixed; }
    bool selectsAll() const { return m_selectsAll; }
    QString symbolName() const;
    QColor tint() const;

    QSize sizeHint() const override { return QSize(16, 16); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshAccessibility();
    bool m_on = false;
    bool m_mixed = false;
    bool m_selectsAll = false;
};

class SelectionToolbar : public QWidget {
    Q_OBJECT
public:
    // `showsRemove` false hides the Remove button (no removal for this table).
    explicit SelectionToolbar(bool showsRemove = true, QWidget *parent = nullptr);

    void setCount(qint64 count);
    qint64 count() const { return m_count; }
    AppButton *copyButton() const { return m_copy; }
    AppButton *removeButton() const { return m_remove; }  // null without Remove
    AppButton *clearButton() const { return m_clear; }
    QString countText() const;

    // Floats the bar over the bottom of `area` (24 from the sides, 18 from the bottom); it follows
    // the area's size. Show and hide it with setPresented (moves in from the bottom with a fade).
    void attachOverlay(QWidget *area);
    // While the bar shows, each scrolling page of the area keeps room below its content for it,
    // so that its last rows can be scrolled into view above the bar.
    void setPresented(bool presented);
    bool isPresented() const { return m_presented; }

signals:
    void copyRequested();
    void removeRequested();
    void clearRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect overlayGeometry() const;
    void applyTransition(qreal t);
    void keepRoomBelow(bool kept);

    qint64 m_count = 0;
    ThemedLabel *m_countLabel;
    AppButton *m_copy;
    AppButton *m_remove = nullptr;
    AppButton *m_clear;
    Underlay *m_underlay;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPointer<QWidget> m_area;
    bool m_presented = false;
    qreal m_t = 0;
    QVariantAnimation m_animation;
};
