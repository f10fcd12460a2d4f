// The buttons that submit a typed query follow one rule, on every screen that has one: the
// Overview's Search, Apps & lists' Search, Reverse Lookup's Search and Research. The whole
// application on the stand-in's demo account; the query is typed into the field from the
// keyboard. A button is enabled only while its field holds more than white space, and a disabled
// one is drawn and announced as disabled, whatever its variant (the primary variant was drawn at
// full opacity disabled, and read as enabled beside the faded secondary one).
#include "app/AppRouter.h"
#include "app/shell/RootView.h"
#include "service/APIClient.h"
#include "support/AppTestSetup.h"
#include "support/AppearanceShots.h"
#include "support/DemoAppWindow.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitAccessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kSubmitButtonsPassword = QStringLiteral("submit-buttons-demo-password-1");

// The one shown button titled `title` under `root`.
AppButton *submitButtonTitled(QWidget *root, const QString &title)
{
    AppButton *found = nullptr;
    for (AppButton *b : root->findChildren<AppButton *>())
        if (b->isVisible() && b->title() == title) {
            if (found)
                return nullptr;
            found = b;
        }
    return found;
}

// The shown text field on the button's row, before it: the input the button submits.
QLineEdit *submitFieldOf(QWidget *root, AppButton *button)
{
    const int middle = button->mapTo(root, button->rect().center()).y();
    const int left = button->mapTo(root, QPoint(0, 0)).x();
    QLineEdit *best = nullptr;
    int bestDistance = 0;
    for (QLineEdit *edit : root->findChildren<QLineEdit *>()) {
        if (!edit->isVisible() || edit->mapTo(root, QPoint(0, 0)).x() >= left)
            continue;
        const int distance = std::abs(edit->mapTo(root, edit->rect().center()).y() - middle);
        if (distance <= 12 && (!best || distance < bestDistance)) {
            best = edit;
            bestDistance = distance;
        }
    }
    return best;
}

struct SubmitPlace {
    const char *name;
    AppSection section;
    const char *button;
};
} // namespace

class TestSubmitButtons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_submit_buttons"), m_server.siteAddress());
        kit::installAccessibility();
        registerAllSections();
    }

    void searchButtonsFollowOneRule()
    {
        testsupport::DemoAppWindow root(m_server.server().api(), kSubmitButtonsPassword);
        QM_SHOW_SIGNED_IN_DEMO(root);
        const SubmitPlace places[] = {
            {"overview", AppSection::dashboard, "Search"},
            {"apps", AppSection::apps, "Search"},
            {"reverse-lookup", AppSection::reverseLookup, "Search"},
            {"research", AppSection::keywords, "Research"},
        };
        const std::pair<QString, bool> inputs[] = {{QString(), false}, {QStringLiteral("   "), false}, {QStringLiteral("fitness"), true},
                                                   {QStringLiteral(" fit "), true}};
        for (const SubmitPlace &place : places) {
            const QString where = QString::fromLatin1(place.name);
            root.router().show(place.section);
            testsupport::waitForQuietNetwork(APIClient::shared(), 30000);
            testsupport::deliverPostedEvents();
            AppButton *button = submitButtonTitled(&root, QString::fromLatin1(place.button));
            QVERIFY2(button, qPrintable(where));
            QLineEdit *field = submitFieldOf(&root, button);
            QVERIFY2(field, qPrintable(where));
            for (const auto &[typed, submittable] : inputs) {
                field->setFocus();
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Backspace);
                QTest::keyClicks(field, typed);
                QCOMPARE(field->text(), typed);
                const QString state = where + QStringLiteral(", typed \"") + typed + u'"';
                // A debounced field hands its text over a quarter second later.
                QTRY_VERIFY2_WITH_TIMEOUT(button->isEnabled() == submittable, qPrintable(state), 3000);
                QVERIFY2(button->currentColors().opacity == (submittable ? 1.0 : 0.5), qPrintable(state));
                QVERIFY2(QAccessible::queryAccessibleInterface(button)->state().disabled == !submittable, qPrintable(state));
                if (typed.isEmpty()) {
                    testsupport::waitForAnimations(&root);
                    QVERIFY2(testsupport::saveInBothAppearances(root, QStringLiteral("submit-") + where + QStringLiteral("-empty")), qPrintable(state));
                }
            }
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        SyncManager::shared().stop();
    }

private:
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
};

QTEST_MAIN(TestSubmitButtons)
#include "tst_submit_buttons.moc"
