// The onboarding wizard is always dark: each of its steps' texts (the faint "You can finish this
// later in Settings" and the key steps' hints too) reads at 4.5:1 on what it is drawn on, as drawn.
#include "OnboardingTestKit.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/OnboardingWizard.h"
#include "onboarding/WizardSteps.h"
#include "support/AppTestSetup.h"
#include "support/DrawnContrast.h"
#include "support/Settle.h"
#include "ui/controls/KitPaint.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestOnboardingContrast : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        testsupport::prepareScreenTest(m_dir);
    }

    void everyStepsTextsReachTheirContrast()
    {
        OnboardingEnv env;
        OnboardingShownWizard shown(env);
        QVERIFY(shown.asksToShow);
        OnboardingWizardView &wizard = shown.wizard;
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QStringList low;
        const auto measure = [&](const QString &step) {
            QVERIFY(testsupport::waitForAnimations(&wizard));
            for (const QString &text : testsupport::lowContrastTexts(&wizard))
                low << step + QStringLiteral(": ") + text;
        };
        measure(QStringLiteral("welcome"));
        for (const char *step : {"read-only key", "Admin key", "import"}) {
            wizard.advance();
            measure(QString::fromLatin1(step));
        }
        QVERIFY2(low.isEmpty(), qPrintable(QStringLiteral("\n") + low.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestOnboardingContrast)
#include "tst_onboarding_contrast.moc"
