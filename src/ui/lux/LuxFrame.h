#pragma once
// The frame of the dark sign-in and onboarding screens: `LuxBackdrop` (near-black ground, two soft
// glows, a vignette and a faint film grain), `LuxCard` (the raised panel that holds a form),
// `LuxBrandMark` (the application's square mark, optionally glowing) and `LuxEntrance` (fades,
// lifts and scales its content in once, after a delay).
#include <QGraphicsEffect>
#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

class QVBoxLayout;

// The 128 × 128 grey grain of the backdrop: cryptographically secure random bytes, made once per
// process on first use and shared by every backdrop.
const QImage &luxGrainImage();

class LuxCard : public QWidget {
    Q_OBJECT
public:
    explicit LuxCard(QWidget *content = nullptr, QWidget *parent = nullptr);
    QVBoxLayout *contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};

class LuxBrandMark : public QWidget {
    Q_OBJECT
public:
    explicit LuxBrandMark(qreal size = 56, bool glow = true, QWidget *parent = nullptr);
    qreal markSize() const { return m_size; }
    bool hasGlow() const { return m_glow; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    bool m_glow;
};

// The ground of an always-dark screen: the window's menu bar takes the dark look while one shows
// (ThemeStyle), and is repainted when it comes and goes.
class LuxBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit LuxBackdrop(QWidget *parent = nullptr);
    ~LuxBackdrop() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// Wraps `content`: it comes in once when first shown, `delaySeconds` later, fading from 0 to 1,
// rising from 8 points below, and scaling from 0.99 to 1 over 0.5 s (ease-out).
class LuxEntrance : public QWidget {
    Q_OBJECT
public:
    LuxEntrance(QWidget *content, qreal delaySeconds, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    qreal delay() const { return m_delay; }
    // 0 before the entrance, 1 once it has played.
    qreal progress() const { return m_progress; }
    bool isShown() const { return m_shown; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setProgress(qreal progress);
    void finish();

    QWidget *m_content;
    qreal m_delay;
    qreal m_progress = 0;
    bool m_shown = false;
    bool m_started = false;
    QVariantAnimation m_animation;
    class Effect;
    Effect *m_effect = nullptr;
};
