// The open conversation's columns at the window's default and smallest size, in both appearances,
// with outside texts that do not break where a line would: a sender named by a long address and
// other conversations whose previews hold a word longer than the details column. Every column
// keeps inside its room (the details column in the wide layout, the Details popover in the
// narrow one), its text and its cards' borders included; a screen reader hears each other
// conversation by its whole preview and Return opens it. Its dividers are in the divider colour.
#include "FeedbackTestKit.h"
#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackThreadView.h"
#include "support/AppearanceShots.h"
#include "support/DrawnDividers.h"
#include "support/LayoutCheck.h"
#include "support/Settle.h"
#include "support/WindowFit.h"
#include "ui/controls/Popover.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QScrollArea>
#include <QTest>

namespace {

const QString kLongAddress = QStringLiteral("averyveryverylongname.with.several.parts+feedback-from-the-app@example-subdomain.example.test");

// The conversation as the stand-in sent it, with the long texts put in.
FeedbackThreadDetail withLongTexts(FeedbackThreadDetail detail)
{
    detail.endUser.label = kLongAddress;
    detail.endUser.email = kLongAddress;
    detail.context.email = kLongAddress;
    detail.context.installId = QStringLiteral("9F2C4A1E-7B3D-4E8A-B6C1-0D5E2F3A4B5C-0123456789ABCDEF");
    if (!detail.messages.isEmpty())
        detail.messages.first().body = QStringLiteral("Mail me at ") + kLongAddress + QStringLiteral(" if you need the log.");
    detail.relatedThreads = {
        {detail.id + 1000, QStringLiteral("Crash log attached: ") + kLongAddress + QStringLiteral(" sent it twice"), QStringLiteral("open"),
         QStringLiteral("2026-12-10T10:00:00Z")},
        {detail.id + 1001, QStringLiteral("Screenshot_2026-12-01_at_10.32.11_from_the_settings_screen_after_the_update.png"),
         QStringLiteral("resolved"), std::nullopt},
        {detail.id + 1002,
         QStringLiteral("A long note that goes on and on about what happened when the timer stopped, and then about the "
                        "widget, the sync, the export and the settings screen, well past two lines of the column."),
         QStringLiteral("open"), QStringLiteral("2026-12-12T08:30:00Z")},
    };
    return detail;
}

} // namespace

class TestInboxLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_inbox_layout"));
    }
    void cleanup() { Theme::shared().setAppearance(Theme::Appearance::system); }

    void columnsKeepInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("longTexts");
        // The inbox's part of the window, under the top bar and the banner.
        QTest::newRow("default, as sent") << QSize(1180, 640) << true << false;
        QTest::newRow("default, long texts") << QSize(1180, 640) << true << true;
        QTest::newRow("smallest, as sent") << QSize(900, 480) << false << false;
        QTest::newRow("smallest, long texts") << QSize(900, 480) << false << true;
    }
    void columnsKeepInsideTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QFETCH(bool, longTexts);
        FeedbackEnv env(40);
        AppRouter router;
        FeedbackInboxView view(*env.model, router);
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(env.waitUntil([&] { return env.model->listLoaded() && !env.model->isLoadingList() && env.model->inboxes(); }));
        // A conversation with an image, from a sender with other conversations.
        env.open(env.threadWhere(QStringLiteral("id IN (SELECT thread_id FROM fb_messages m JOIN fb_attachments a ON a.message_id = m.id "
                                                "WHERE a.mime = 'image/png')")));
        QVERIFY(env.waitUntil([&] { return view.threadView() != nullptr; }));
        FeedbackThreadView *thread = view.threadView();
        if (longTexts)
            thread->setThread(withLongTexts(*env.model->detail()));
        testsupport::deliverPostedEvents();
        QCOMPARE(thread->isWide(), wide);

        QWidget *details = nullptr;
        if (wide) {
            details = thread->sidePanel();
        } else {
            QTest::mouseClick(thread->detailsButton(), Qt::LeftButton);
            QTRY_VERIFY(!thread->findChildren<Popover *>().isEmpty());
            details = thread->findChildren<Popover *>().first();
            QVERIFY(QTest::qWaitForWindowExposed(details));
        }
        const QString name = QStringLiteral("feedback-") + (longTexts ? QStringLiteral("long-texts-") : QStringLiteral("attachments-"))
                             + (wide ? QStringLiteral("default") : QStringLiteral("smallest"));
        for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QVERIFY(testsupport::waitForAnimations(&view));
            QM_VERIFY_LAYOUT(&view);
            // The list, the conversation and the details column stand apart by lines in the
            // divider colour (the one before the details column drew nothing).
            const QStringList off = testsupport::dividersOffTheHairline(&view);
            QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
            for (QWidget *root : {static_cast<QWidget *>(&view), details->window()}) {
                QM_VERIFY_LAYOUT(root);
                const QStringList cut = testsupport::cutSideways(root);
                QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
            }
            const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
            QVERIFY(view.grab().save(dir + QLatin1Char('/') + name + suffix));
            if (!wide)
                QVERIFY(details->window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral("-popover") + suffix));
        }
        if (!longTexts)
            return;
        // A screen reader hears each other conversation by its whole preview, cut or not, and
        // Return on the focused row opens it.
        const FeedbackRelatedThread second = withLongTexts(*env.model->detail()).relatedThreads.at(1);
        QAbstractButton *row = nullptr;
        for (auto *b : details->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(details->window()) && QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name) == second.preview)
                row = b;
        QVERIFY(row);
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_COMPARE(env.model->selectedID(), std::optional<qint64>(second.id));
    }
};

QTEST_MAIN(TestInboxLayout)
#include "tst_inbox_layout.moc"
