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

#include <functional>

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
        QStringList low;
        walkSteps([&](OnboardingWizardView &wizard, const QString &step) {
            for (const QString &text : testsupport::lowContrastTexts(&wizard))
                low << step + QStringLiteral(": ") + text;
        });
        QVERIFY2(low.isEmpty(), qPrintable(QStringLiteral("\n") + low.join(QLatin1Char('\n'))));
    }

    // "read-" at one line's end and "only key." on the next split a compound word: no wrapped text
    // of any step breaks at a compound's hyphen, at any width.
    void compoundWordsStayWholeAtLineEnds()
    {
        QStringList split;
        int joined = 0;
        walkSteps([&](OnboardingWizardView &wizard, const QString &) {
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
        });
        split.removeDuplicates();
        QVERIFY2(split.isEmpty(), qPrintable(QStringLiteral("\n") + split.join(QLatin1Char('\n'))));
        QVERIFY(joined > 0);
    }

private:
    // The wizard shown on its first step, then each step in turn, `visit`ed once it has settled.
    void walkSteps(const std::function<void(OnboardingWizardView &, const QString &)> &visit)
    {
        OnboardingEnv env;
        OnboardingShownWizard shown(env);
        QVERIFY(shown.asksToShow);
        OnboardingWizardView &wizard = shown.wizard;
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QVERIFY(testsupport::waitForAnimations(&wizard));
        visit(wizard, QStringLiteral("welcome"));
        for (const char *step : {"read-only key", "Admin key", "import"}) {
            wizard.advance();
            QVERIFY(testsupport::waitForAnimations(&wizard));
            visit(wizard, QString::fromLatin1(step));
        }
    }
};

QTEST_MAIN(TestOnboardingContrast)
#include "tst_onboarding_contrast.moc"
