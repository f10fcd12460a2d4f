// The new keyword list sheet: when "Create" can run, what it hands to the owner's action, that it
// closes whatever the outcome, and the variant of the keyword lists screen.
#include "apps/NewAppsListSheet.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/TextFields.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace {

// Holds the arguments the create action was called with. The platform starts as ios, so a test
// that expects android can pass only if the switch's choice really reached the action.
struct Sent {
    QString name, terms, country;
    StorePlatform platform = StorePlatform::ios;
};

// Stands in for a slow create action. The texts are taken by value, so they live in the
// coroutine's frame across the wait; out and done are raw pointers, so both targets must outlive
// the task. The flag is set after the record is stored, so whoever waits on it reads a full
// record.
QCoro::Task<void> recordAfterDelay(Sent *out, QString name, QString terms, QString country, StorePlatform platform, bool *done)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(30);
    // The timer has to be running before it is awaited, and the 30 ms pause is what lets a test
    // look at the sheet while it is still saving.
    co_await timer;
    *out = Sent{name, terms, country, platform};
    *done = true;
}

const QList<Storefront> kStorefronts{{QStringLiteral("us"), QStringLiteral("United States")},
                                     {QStringLiteral("de"), QStringLiteral("Germany")}};

} // namespace

class TestNewListSheet : public QObject {
    Q_OBJECT
private slots:
    void createNeedsANameOrKeywords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << QString() << QString() << false;
        // Two spaces count as a name: the button's rule looks at the raw text and does not trim
        // it.
        QTest::newRow("name of spaces") << QStringLiteral("  ") << QString() << true;
        QTest::newRow("keywords only") << QString() << QStringLiteral("a, b") << true;
    }
    void createNeedsANameOrKeywords()
    {
        QFETCH(QString, name);
        QFETCH(QString, terms);
        QFETCH(bool, enabled);
        auto *sheet = new NewAppsListSheet(kStorefronts, QStringLiteral("de"), [](QString, QString, QString, StorePlatform) -> QCoro::Task<void> { co_return; });
        sheet->nameField()->setText(name);
        sheet->termsEditor()->setPlainText(terms);
        QCOMPARE(sheet->createButton()->isEnabled(), enabled);
        delete sheet;
    }

    void createSendsTheTextAsTypedAndCloses()
    {
        Sent sent;
        bool done = false;
        // The QPointer turns null when the sheet is destroyed, so the test can watch for the
        // deletion without reading a dangling pointer.
        QPointer<NewAppsListSheet> sheet = new NewAppsListSheet(
            kStorefronts, QStringLiteral("de"),
            [&](QString n, QString t, QString c, StorePlatform p) { return recordAfterDelay(&sent, n, t, c, p, &done); });
        sheet->show();
        QCOMPARE(sheet->country(), QStringLiteral("de"));
        // No name is typed, which leads to "Untitled list" below. The double space and the line
        // break must arrive unchanged, because splitting the terms is not the sheet's job.
        sheet->termsEditor()->setPlainText(QStringLiteral("photo editor,  collage\nfilters"));
        QM_VERIFY_LAYOUT(sheet.data());
        emit sheet->platformSwitch()->selectionChanged(StorePlatform::android);
        QM_VERIFY_LAYOUT(sheet.data());
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        // The action is still waiting on its timer here, so the saving state can be seen before
        // the event loop runs on.
        QVERIFY(sheet->isSaving());
        QVERIFY(sheet->createButton()->isLoading());
        QM_VERIFY_LAYOUT(sheet.data());
        QTRY_VERIFY(done);
        QCOMPARE(sent.name, QStringLiteral("Untitled list"));
        QCOMPARE(sent.terms, QStringLiteral("photo editor,  collage\nfilters"));
        QCOMPARE(sent.country, QStringLiteral("de"));
        QCOMPARE(sent.platform, StorePlatform::android);
        QTRY_VERIFY(sheet.isNull());  // closed and deleted
    }

    void closesAfterAFailedCreate()
    {
        // The co_return after the throw makes the lambda a coroutine, so the exception is kept in
        // the task and reaches the code that awaits it, not the code that calls the action.
        QPointer<NewAppsListSheet> sheet = new NewAppsListSheet(
            kStorefronts, QStringLiteral("us"),
            [](QString, QString, QString, StorePlatform) -> QCoro::Task<void> { throw std::runtime_error("offline"); co_return; });
        sheet->show();
        sheet->nameField()->setText(QStringLiteral("Launch"));
        QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
        QTRY_VERIFY(sheet.isNull());
    }

    void listsScreenVariant()
    {
        // The storefront list is empty, yet the default country must still be reported as "us".
        auto *sheet = new NewAppsListSheet({}, QLatin1String(NewAppsListSheet::listsScreenDefaultCountry),
                                           [](QString, QString, QString, StorePlatform) -> QCoro::Task<void> { co_return; },
                                           NewAppsListSheet::listsScreenOptions());
        QCOMPARE(sheet->country(), QStringLiteral("us"));
        QCOMPARE(sheet->termsEditor()->accessibleName(), QStringLiteral("Keywords (comma separated)"));
        bool captionShown = false;
        for (QLabel *l : sheet->findChildren<QLabel *>())
            captionShown |= l->text() == QStringLiteral("Keywords (comma separated)");
        QVERIFY(captionShown);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QM_VERIFY_LAYOUT(sheet);
        sheet->nameField()->setText(QStringLiteral("x"));
        // The sheet is read and deleted after this call, so a close must leave the deletion to the
        // event loop.
        sheet->create();
        QVERIFY(!sheet->createButton()->isLoading());
        delete sheet;
    }
};

QTEST_MAIN(TestNewListSheet)
#include "tst_new_list_sheet.moc"
