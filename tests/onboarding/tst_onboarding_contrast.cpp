// The onboarding wizard is always dark: each of its steps' texts (the faint "You can finish this
// later in Settings" and the key steps' hints too) reads at 4.5:1 on what it is drawn on, as drawn.
// Its wrapped texts keep their hyphenated compounds whole at a line's end.
#include "OnboardingTestKit.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/OnboardingWizard.h"
#include "onboarding/WizardSteps.h"
#include "support/AppTestSetup.h"
#include "support/DrawnContrast.h"
#include "support/LineBreaks.h"
#include "support/Settle.h"
#include "ui/controls/KitPaint.h"

#include <QLabel>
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

    // "read-" at one line's end and "only key." on the next split a compound word: no wrapped text
    // of any step breaks at a compound's hyphen, at any width.
    void compoundWordsStayWholeAtLineEnds()
    {
        OnboardingEnv env;
        OnboardingShownWizard shown(env);
        QVERIFY(shown.asksToShow);
        OnboardingWizardView &wizard = shown.wizard;
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QStringList split;
        int joined = 0;
        const auto check = [&] {
            split << testsupport::compoundsSplitAtLineEnds(&wizard);
            // What keeps a compound whole draws nothing: the text is as wide as without it, to
            // a fraction of a pixel (the kerning across the hyphen).
            for (QLabel *label : wizard.findChildren<QLabel *>()) {
                if (!label->text().contains(QChar(0x2060)))
                    continue;
                ++joined;
                const QFontMetricsF metrics(label->font());
                const qreal with = metrics.horizontalAdvance(label->text());
                const qreal without = metrics.horizontalAdvance(QString(label->text()).remove(QChar(0x2060)));
                QVERIFY2(std::abs(with - without) < 1, qPrintable(label->text() + QStringLiteral(": %1 / %2").arg(with).arg(without)));
            }
        };
        check();
        for (int step = 0; step < 3; ++step) {
            wizard.advance();
            QVERIFY(testsupport::waitForAnimations(&wizard));
            check();
        }
        split.removeDuplicates();
        QVERIFY2(split.isEmpty(), qPrintable(QStringLiteral("\n") + split.join(QLatin1Char('\n'))));
        QVERIFY(joined > 0);
    }
};

QTEST_MAIN(TestOnboardingContrast)
#include "tst_onboarding_contrast.moc"
