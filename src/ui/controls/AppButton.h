#pragma once
// The standard push button of the main window: a self-drawn rounded label in five variants and
// four sizes, with an optional leading symbol that a busy indicator replaces while loading.
// `clicked()` is the action; the button is disabled from outside (setEnabled / a disabled parent).
#include "ui/controls/ControlStyle.h"

#include <QAbstractButton>

#include <optional>
#include "ui/controls/KitPaint.h"

class AppButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading WRITE setLoading)
public:
    explicit AppButton(QWidget *parent = nullptr);
    AppButton(std::optional<QString> title, std::optional<QString> systemImage = std::nullopt,
              AppButtonVariant variant = AppButtonVariant::secondary, AppButtonSize size = AppButtonSize::regular,
              QWidget *parent = nullptr);

    std::optional<QString> title() const { return m_title; }
    void setTitle(std::optional<QString> title);
    std::optional<QString> systemImage() const { return m_systemImage; }
    void setSystemImage(std::optional<QString> name);
    AppButtonVariant variant() const { return m_variant; }
    void setVariant(AppButtonVariant variant);
    AppButtonSize buttonSize() const { return m_size; }
    void setButtonSize(AppButtonSize size);
    // Draws a busy indicator in place of the symbol. It does not disable the button: a click
    // still runs the action, so callers that must not run twice disable the button themselves.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    bool isFullWidth() const { return m_fullWidth; }
    void setFullWidth(bool fullWidth);
    std::optional<QString> accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::optional<QString> label);

    bool isHovering() const { return m_hovering; }
    // The colours drawn in the current state.
    kit::AppButtonColors currentColors() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    void relayout();
    void updateAccessibleName();
    void updateSpinner();
    qreal contentWidth() const;

    std::optional<QString> m_title;
    std::optional<QString> m_systemImage;
    AppButtonVariant m_variant = AppButtonVariant::secondary;
    AppButtonSize m_size = AppButtonSize::regular;
    bool m_loading = false;
    bool m_fullWidth = false;
    std::optional<QString> m_accessibilityLabel;
    bool m_hovering = false;
    kit::SpinnerListener m_spinner{this};
};
