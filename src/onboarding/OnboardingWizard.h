#pragma once
// The full-window onboarding wizard laid over the main window: welcome, read-only key, Admin key,
// import. `OnboardingFlow` is its step machine (which step comes first, next and back, and the
// issuer text both key steps share), `OnboardingWizardView` the frame: a top bar with the brand,
// the step indicator and "Skip for now", the scrolling step, and a bottom bar with "Back". It is
// always drawn in the dark design kit, whatever the appearance.
#include "onboarding/OnboardingStore.h"

#include <QPointer>
#include <QWidget>

class AdminKeyStep;
class IntroStep;
class LuxButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReadOnlyKeyStep;
class StepIndicator;
class OnboardingSyncStep;
struct AppContext;

class OnboardingFlow {
public:
    using Step = OnboardingStore::Step;

    Step step() const { return m_step; }
    const QString &issuer() const { return m_issuer; }
    void setIssuer(const QString &issuer) { m_issuer = issuer; }

    // The first step for the keys in place: both → sync, Admin only → readOnly, read-only
    // only → admin, none → intro; then the issuer is filled from the connection.
    void chooseInitialStep(bool adminKeyPresent, bool readOnlyReady, const std::optional<QString> &connectionIssuer);
    // Fills an empty issuer from the connection's issuer ID; true when it changed.
    bool prefillIssuer(const std::optional<QString> &connectionIssuer);
    // The step after a finished one, passing over steps whose key is already in place.
    void advance(bool adminKeyPresent, bool readOnlyReady);
    void back(bool readOnlyReady);

private:
    Step m_step = Step::intro;
    QString m_issuer;
};

class OnboardingWizardView : public QWidget {
    Q_OBJECT
public:
    OnboardingWizardView(OnboardingStore &store, AppContext &context, QWidget *parent = nullptr);

    const OnboardingFlow &flow() const { return m_flow; }
    QWidget *stepView() const { return m_stepView; }
    LuxButton *skipButton() const { return m_skip; }
    LuxButton *backButton() const { return m_back; }
    StepIndicator *indicator() const { return m_indicator; }

    void advance();
    void back();
    void skip();
    void finish();

    // The room kept above and below the step: 40 points, less (down to 16) in a window too short
    // for the step with it, before the step scrolls.
    static int verticalMarginFor(int viewportHeight, int stepHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The wizard covers the window: Tab and Shift+Tab go round its own controls only, never to
    // the main view under it.
    bool focusNextPrevChild(bool next) override;

private:
    void showStep();
    void storeChanged();
    void placeIndicator();
    void fitPageMargins();

    OnboardingStore &m_store;
    AppContext &m_context;
    OnboardingFlow m_flow;
    QWidget *m_topBar;
    StepIndicator *m_indicator;
    LuxButton *m_skip;
    LuxButton *m_back;
    QScrollArea *m_scroll;
    QWidget *m_page;
    QWidget *m_column;
    QVBoxLayout *m_stepHolder;
    QPointer<QWidget> m_stepView;
    bool m_adminKeyPresent = false;
};

// "Step N of 4" above four capsules: white for the current step, 40 % before it, 12 % after.
class StepIndicator : public QWidget {
    Q_OBJECT
public:
    explicit StepIndicator(QWidget *parent = nullptr);
    void setStep(int index);
    int step() const { return m_index; }
    QString text() const;
    // The capsule opacities for a step, in order.
    static QList<qreal> capsuleOpacities(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index = 0;
    qreal m_shown = 0;  // animated towards m_index
    class QVariantAnimation *m_animation;
};
