#pragma once
// The button of the dark design kit: a rounded label of fixed height in three variants (a bright
// primary button with a soft glow, a translucent secondary one with a hairline border, a ghost
// button that only tints on hover) and three sizes, with an optional leading icon that a spinner
// replaces while loading. The label shrinks very slightly while pressed (the press style).
#include <QAbstractButton>
#include <QIcon>
#include <QVariantAnimation>

#include <optional>
#include "ui/controls/KitPaint.h"

enum class LuxButtonVariant { primary, secondary, ghost };
enum class LuxButtonSize { small, regular, large };

class Underlay;

class LuxButton : public QAbstractButton {
    Q_OBJECT
public:
    LuxButton(std::optional<QString> title = std::nullopt, LuxButtonVariant variant = LuxButtonVariant::primary,
              LuxButtonSize size = LuxButtonSize::regular, QWidget *parent = nullptr);

    std::optional<QString> title() const { return m_title; }
    void setTitle(std::optional<QString> title);
    void setSystemImage(std::optional<QString> name);
    // An image shown before the caption, resized to 16 × 16; it wins over the system image.
    void setImage(const QIcon &icon);
    LuxButtonVariant variant() const { return m_variant; }
    void setVariant(LuxButtonVariant variant);
    LuxButtonSize buttonSize() const { return m_size; }
    void setButtonSize(LuxButtonSize size);
    // A spinner in place of the icon; the button stays enabled and keeps its caption.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    void setFullWidth(bool fullWidth);
    void setAccessibilityLabel(std::optional<QString> label);

    bool isHovering() const { return m_hovering; }
    // The scale applied to the label (0.985 while pressed, after the animation).
    qreal pressScale() const { return m_scale; }

    struct Metrics {
        int height;
        int padding;
        qreal fontSize;
    };
    static Metrics metrics(LuxButtonSize size);
    struct Colors {
        QColor foreground;
        QColor fill;
        QColor border;
        QColor glow;
        qreal opacity;
    };
    // Colours of a variant in a hover/enabled state (hover progress 0...1).
    static Colors colors(LuxButtonVariant variant, qreal hover, bool enabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Return and Enter (the keypad's too) click the focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    // Disabled or hidden while it holds the focus, it keeps it or leaves it held for itself.
    bool focusNextPrevChild(bool next) override;

private:
    void setHovering(bool hovering);
    void relayout();
    void updateAccessibleName();
    void updateSpinner();
    void animatePress(bool down);
    qreal contentWidth() const;
    bool hasLeading() const;

    std::optional<QString> m_title;
    std::optional<QString> m_systemImage;
    QIcon m_icon;
    LuxButtonVariant m_variant;
    LuxButtonSize m_size;
    bool m_loading = false;
    bool m_fullWidth = false;
    kit::SpinnerListener m_spinner{this};
    std::optional<QString> m_accessibilityLabel;
    bool m_hovering = false;
    qreal m_hoverT = 0;
    qreal m_scale = 1;
    QVariantAnimation m_hoverAnimation;
    QVariantAnimation m_pressAnimation;
    Underlay *m_underlay = nullptr;
};
