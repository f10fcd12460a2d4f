// The icon generator screen, offscreen: the credits badge, the Generate button's states, the
// style segments, the preview's waiting, stalled and failed blocks, the history cards, and
// screenshots in light and dark.
#include "IconsTestKit.h"
#include "icons/IconGeneratorView.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/TextFields.h"
#include "ui/table/RowActivation.h"

#include <QAccessible>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

// Drives the real icon generator view over the test kit's server and fake clock, and checks what
// it shows as the model changes. Most tests start from Screen, which shows the view and waits for
// its first context, then act through the model or through clicks, keys and accessibility actions.
// Layout is checked again after each notable change of state. Polls happen only when a test calls
// nextPoll(), so the waiting and stalled states can be held and inspected.
class TestIconScreen : public QObject {
    Q_OBJECT

    struct Screen {
        IconsEnv env;
        // Declared after env because it refers to env's model; it is therefore destroyed before
        // that model.
        IconGeneratorView view{*env.model};
        explicit Screen(const QString &outcome = QStringLiteral("completed")) : env(outcome)
        {
            view.resize(1180, 1000);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            // Nothing here calls load(), so the context arrives only because the shown view asks
            // for it.
            env.waitUntil([this] { return env.model->context().has_value(); });
            // Set again once the view exists, so that the scripted chooser is the one in use
            // whatever the view's construction did.
            env.model->setSaveFileChooser(&env.chooser);
            QCoreApplication::processEvents();
            testsupport::verifyLayout(&view, __FILE__, __LINE__);  // the screen as first shown
        }
    };

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_icon_screen"));
    }

    void creditsBadge_data()
    {
        QTest::addColumn<int>("credits");
        QTest::addColumn<int>("allowance");
        QTest::addColumn<double>("fill");
        QTest::addColumn<bool>("low");
        // The full bar is 150 wide: 12 / 40 = 0.3, and 0.3 × 150 = 45. The next row would give
        // 187.5 and is capped at 150.
        QTest::newRow("12 of 40") << 12 << 40 << 45.0 << false;
        QTest::newRow("50 of 40 fills the bar") << 50 << 40 << 150.0 << false;
        // 3 / 40 × 150 = 11.25. Three credits are below the 4 that one generation costs, which
        // makes the badge low.
        QTest::newRow("3 is low") << 3 << 40 << 11.25 << true;
        // A zero allowance gives an empty bar instead of a division by zero. Low depends on the
        // credits, not on the bar, so 5 credits are not low here.
        QTest::newRow("no allowance") << 5 << 0 << 0.0 << false;
    }
    void creditsBadge()
    {
        QFETCH(int, credits);
        QFETCH(int, allowance);
        QFETCH(double, fill);
        QFETCH(bool, low);
        CreditsBadge badge;
        IconGeneratorContext c{credits, allowance, QStringLiteral("Jan 1"), {}, {}};
        badge.setValues(c);
        badge.show();
        QM_VERIFY_LAYOUT(&badge);
        QCOMPARE(badge.fillWidth(), fill);
        QCOMPARE(badge.isLow(), low);
        QCOMPARE(badge.showsAllowance(), allowance >= 1);
        QCOMPARE(badge.resetText(), QStringLiteral("Resets Jan 1 \u00B7 4 per generation"));
        // With no context yet the badge counts as low and shows no reset text, so nothing from the
        // earlier values may remain.
        badge.setValues(std::nullopt);
        QVERIFY(badge.isLow());
        QVERIFY(badge.resetText().isEmpty());
    }

    void styleLabels()
    {
        QCOMPARE(iconStyleLabel("3d"), QStringLiteral("3D"));
        QCOMPARE(iconStyleLabel("flat"), QStringLiteral("Flat"));
        // Each word gets a capital and the rest is lowered, so mixed input comes out even. The
        // "3d" case above shows that a letter after a leading digit is raised too.
        QCOMPARE(iconStyleLabel("soft GLOW"), QStringLiteral("Soft Glow"));
        QCOMPARE(iconStatusText("completed"), QStringLiteral("Completed"));
        QCOMPARE(iconStatusColor("failed"), QColor(255, 59, 48));
        QCOMPARE(iconStatusColor("queued"), QColor(255, 149, 0));
    }

    void generateButtonStates()
    {
        Screen s;
        QCOMPARE(s.view.stylePicker()->options().size(), 3);
        QCOMPARE(s.view.stylePicker()->options().at(1).label, QStringLiteral("3D"));
        QCOMPARE(s.view.generateButton()->title(), std::optional<QString>("Generate 4 icons"));
        // Credits are sufficient at this point; the button is off because the name and description
        // are still empty.
        QVERIFY(!s.view.generateButton()->isEnabled());
        QM_VERIFY_LAYOUT(&s.view);
        s.view.appNameField()->setText(QStringLiteral("Focus Timer"));
        s.view.descriptionEditor()->setPlainText(QStringLiteral("A calm timer"));
        QCOMPARE(s.env.model->appName(), QStringLiteral("Focus Timer"));
        QVERIFY(s.view.generateButton()->isEnabled());
        QM_VERIFY_LAYOUT(&s.view);
        // One credit short of the 4 a generation costs. The inputs stay filled in, so the credits
        // alone must turn the button off, and the view learns of them only through the load below.
        s.env.setCredits(3);
        testsupport::run(s.env.model->load());
        QCOMPARE(s.view.generateButton()->title(), std::optional<QString>("Out of credits"));
        QVERIFY(!s.view.generateButton()->isEnabled());
        QVERIFY(s.view.creditsBadge()->isLow());
        QM_VERIFY_LAYOUT(&s.view);
    }

    void previewFollowsTheGeneration()
    {
        // With this outcome the server never finishes the generation, which lets the test use up
        // the polls.
        Screen s(QStringLiteral("endless"));
        // No generation: four dashed placeholders and the hint.
        QVERIFY(s.view.previewTiles().isEmpty());
        QM_VERIFY_LAYOUT(&s.view);
        s.env.model->setAppName(QStringLiteral("Focus Timer"));
        s.env.model->setPrompt(QStringLiteral("A calm timer"));
        testsupport::run(s.env.model->generate());
        QVERIFY(s.view.generateButton()->isLoading());
        QVERIFY(!s.view.checkStatusButton());
        QM_VERIFY_LAYOUT(&s.view);
        // Each round is one full poll without a finished answer. After maxPolls of them the model
        // stops waiting, and only then does the check button appear.
        for (int i = 0; i < IconGeneratorViewModel::maxPolls; ++i)
            s.env.nextPoll();
        QTRY_VERIFY(s.view.checkStatusButton());
        QM_VERIFY_LAYOUT(&s.view);
        QTest::mouseClick(s.view.checkStatusButton(), Qt::LeftButton);
        // Checked without waiting: the click must put the model back into generating before its
        // handler returns.
        QVERIFY(s.env.model->isGenerating());
        // A failed generation that still has images shows the images.
        IconGeneration failed = *s.env.model->activeGeneration();
        // The copy keeps the server's id and texts; only status and images change. It is taken
        // before reset(), which clears the generation on show.
        failed.status = QStringLiteral("failed");
        failed.images = {QStringLiteral("file:///etc/hosts"), QStringLiteral("https://192.0.2.1/x.png")};
        s.env.model->reset();
        s.env.model->select(failed);
        // The tile count follows the images, two here, rather than the four placeholders of the
        // empty preview.
        QTRY_COMPARE(s.view.previewTiles().size(), 2);
        // A file: address keeps its placeholder.
        QVERIFY(!s.view.previewTiles().first()->hasImage());
        QM_VERIFY_LAYOUT(&s.view);
    }

    void historyCardShowsByKeyboardAndScreenReader_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::newRow("Return") << false;
        QTest::newRow("default action") << true;
    }

    // A history card shows its generation by Return on the focused card and by a screen reader's
    // press, as a click on its header does; the preview then offers its images' saving.
    void historyCardShowsByKeyboardAndScreenReader()
    {
        QFETCH(bool, accessible);
        Screen s;
        // Two generations are needed so that the preview ends on "Leaf Notes" and showing "Focus
        // Timer" is a visible change.
        for (const QString &name : {QStringLiteral("Focus Timer"), QStringLiteral("Leaf Notes")}) {
            s.env.model->setAppName(name);
            s.env.model->setPrompt(QStringLiteral("A calm pomodoro timer with a leaf"));
            testsupport::run(s.env.model->generate());
            s.env.nextPoll();
            // The name is part of the condition because, in the second round, the first generation
            // could otherwise satisfy it.
            QVERIFY(s.env.waitUntil([&] { return !s.env.model->isGenerating() && s.env.model->activeGeneration()
                                                 && s.env.model->activeGeneration()->appName == name; }));
        }
        QListView *history = s.view.historyList();
        QTRY_VERIFY(history->isVisibleTo(&s.view));
        QTRY_COMPARE(history->model()->rowCount(), 2);
        // The card of the generation the preview does not show.
        int row = -1;
        // Found by its text rather than by a fixed row, so the test does not depend on the
        // history's sort order.
        for (int r = 0; r < 2; ++r)
            if (history->model()->index(r, 0).data().toString() == QLatin1String("Focus Timer"))
                row = r;
        QVERIFY(row >= 0);
        const QModelIndex card = history->model()->index(row, 0);
        if (accessible) {
            // Goes the way a screen reader does, from the list's table interface to the cell and
            // its action, with no mouse or key event.
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(history);
            QVERIFY(iface && iface->tableInterface());
            QAccessibleInterface *cell = iface->tableInterface()->cellAt(row, 0);
            QVERIFY(cell && cell->actionInterface());
            QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Focus Timer"));
            QCOMPARE(cell->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
            cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            // A widget gets keyboard focus only in the active window, so activation must come
            // before setFocus().
            s.view.window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(s.view.window()));
            history->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(history->hasFocus());
            // NoUpdate moves the current index without selecting the card, so it is the Return key
            // that must show the generation.
            history->selectionModel()->setCurrentIndex(card, QItemSelectionModel::NoUpdate);
            QTRY_VERIFY(rowactivation::showsFocusRing(history));
            QTest::keyClick(history, Qt::Key_Return);
        }
        // Both ways in end with the same checks. The four tiles show that the preview took over
        // the card's images, not just its name.
        QTRY_COMPARE(s.env.model->activeGeneration()->appName, std::optional<QString>(QStringLiteral("Focus Timer")));
        QTRY_COMPARE(s.view.previewTiles().size(), 4);
        QTRY_VERIFY(s.view.previewTiles().at(0)->saveButton()->isVisible());
        QM_VERIFY_LAYOUT(&s.view);
    }

    void historyCardsAndScreenshots()
    {
        Screen s;
        s.env.model->setAppName(QStringLiteral("Focus Timer"));
        s.env.model->setPrompt(QStringLiteral("A calm pomodoro timer with a leaf"));
        testsupport::run(s.env.model->generate());
        s.env.nextPoll();
        // The end of generating is not enough; the history must also hold the new entry before its
        // rows are counted.
        QVERIFY(s.env.waitUntil([&] { return !s.env.model->isGenerating() && s.env.model->context()->history.size() == 1; }));
        QTRY_VERIFY(s.view.historyList()->isVisibleTo(&s.view));
        QCOMPARE(s.view.historyList()->model()->rowCount(), 1);
        QTRY_COMPARE(s.view.previewTiles().size(), 4);
        // The tile exists before its picture has loaded, and the save below needs the picture.
        QTRY_VERIFY(s.view.previewTiles().at(0)->hasImage());
        // The tile's save button saves that image.
        s.env.chooser.answer = s.env.dir.filePath(QStringLiteral("tile.png"));
        QTest::mouseClick(s.view.previewTiles().at(0)->saveButton(), Qt::LeftButton);
        // The chooser and the write run after the click returns, so the file is awaited. The
        // proposed name is read only afterwards, when the chooser has surely been asked.
        QTRY_VERIFY(QFile::exists(s.env.dir.filePath(QStringLiteral("tile.png"))));
        // The name comes from the app name in lower case with hyphens: "Focus Timer" gives
        // focus-timer-icon.png.
        QCOMPARE(s.env.chooser.proposed.last(), QStringLiteral("focus-timer-icon.png"));
        const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            // A grab during the colour change would catch a mix of both themes.
            QVERIFY(testsupport::waitForAnimations(&s.view));
            const QString name = appearance == Theme::Appearance::dark ? QStringLiteral("icons-dark.png") : QStringLiteral("icons-light.png");
            QM_VERIFY_LAYOUT(&s.view);
            QVERIFY(s.view.grab().save(dir + QLatin1Char('/') + name));
        }
        // The theme is shared by the whole process, so it is put back for whatever runs next.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

QTEST_MAIN(TestIconScreen)
#include "tst_icon_screen.moc"
