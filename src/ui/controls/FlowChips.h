#pragma once
// `FlowChips`: a wrapping set of capsule chips, one per item, lined up like words in a paragraph
// (8 points apart, rows 8 points apart). With a tap action each chip is a button with a leading
// "plus" that reports its item; without one the chips are inert labels.
// `FlowChipsInline`: a single, never wrapping line of secondary-coloured tags.
#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <functional>

class FlowLayout;

// One chip of FlowChips; a button only when `tappable`.
class FlowChip : public QAbstractButton {
    Q_OBJECT
public:
    FlowChip(const QString &text, bool tappable, QWidget *parent = nullptr);
    bool isTappable() const { return m_tappable; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Return and Enter (the keypad's too) click the focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override {}

private:
    bool m_tappable;
    bool m_hovering = false;
};

class FlowChips : public QWidget {
    Q_OBJECT
public:
    using TapAction = std::function<void(const QString &)>;
    explicit FlowChips(QStringList items = {}, TapAction onTap = {}, QWidget *parent = nullptr);

    // Replaces the chips (the tap action stays).
    void setItems(const QStringList &items);
    void setOnTap(TapAction onTap);
    const QStringList &items() const { return m_items; }
    bool isTappable() const { return bool(m_onTap); }
    QList<FlowChip *> chips() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // Emitted with the tapped chip's item (also when no TapAction is set, for tappable chips).
    void chipTapped(const QString &item);

private:
    void rebuild();
    QStringList m_items;
    TapAction m_onTap;
    FlowLayout *m_layout;
};

class FlowChipsInline : public QWidget {
    Q_OBJECT
public:
    explicit FlowChipsInline(QStringList items = {}, QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    const QStringList &items() const { return m_items; }

private:
    QStringList m_items;
};
