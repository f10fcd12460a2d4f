// The research screen as a whole: start-up, typing and the Research button, pending rows filling
// in, the hand-over from the router, selection with the modifier keys, Escape, the compact
// layout, the sheets' texts, and screenshots in light and dark.
#include "app/AppRouter.h"
#include "keywords/research/CompetitorsSheet.h"
#include "keywords/research/KeywordResearchView.h"
#include "keywords/research/KeywordResultsTable.h"
#include "keywords/research/PopularityTrendViews.h"
#include "keywords/research/ResearchTestKit.h"
#include "ui/controls/SaveListDialog.h"
#include "support/Settle.h"
#include "support/DrawnContrast.h"
#include "support/DrawnText.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/TextFields.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// Runs the research view against a ResearchEnv and a router, mostly through the Screen fixture,
// which shows the window and waits for the storefronts before a test acts. Input goes in by real
// clicks and keys where the gesture matters, and through the model or the router elsewhere. The
// work that follows is asynchronous, so a test settles the environment's tasks or polls before it
// reads the model, the table or the request log. Theme::shared() outlives a single test, so the
// tests that turn it dark end by setting light again.
class TestScreen : public QObject {
    Q_OBJECT

    struct Screen {
        // The view is built from the model and the router, so both must be declared before it.
        // Members are destroyed in reverse order, which takes the view down while what it refers
        // to still exists.
        ResearchEnv env;
        AppRouter router;
        KeywordResearchView view{*env.model, &router};
        explicit Screen(int pendingMs = 0) : env(pendingMs)
        {
            view.resize(1180, 760);
            view.show();
            QVERIFY2(QTest::qWaitForWindowExposed(&view), "window shown");
            // The storefronts arrive after the view is shown. Waiting here lets a test choose
            // countries and submit terms with the list already loaded.
            env.waitUntil([this] { return !env.model->storefronts().isEmpty(); });
            testsupport::verifyLayout(&view, __FILE__, __LINE__);  // the screen as first shown
        }
        // Skips the text field and the button: the text goes straight into the model and submit()
        // is called on the view. emptyStateThenResults() covers the route by keyboard and mouse,
        // so the other tests can use this shorter one.
        void type(const QString &text)
        {
            env.model->setInput(text);
            view.submit();
            env.settleTasks();
            // Settled tasks can leave posted layout and update events behind. They are delivered
            // first so that the layout check measures the finished rows.
            QCoreApplication::processEvents();
            testsupport::verifyLayout(&view, __FILE__, __LINE__);  // the researched terms
        }
        // Looks the row up by term on each call, so the point stays right after rows have moved or
        // been removed; a point kept from before a removal could hit a neighbour. visualRect()
        // answers in viewport coordinates, which is why the clicks are sent to table->viewport()
        // and not to the table. The term must have a row at the time of the call.
        QPoint cellCenter(const QString &term, int column)
        {
            auto *table = view.table();
            const QModelIndex index = table->model()->index(view.results().rowOf(term), column);
            return table->visualRect(index).center();
        }
    };

private slots:
    void initTestCase()
    {
        // QSettings and QStandardPaths derive their default locations from these two names, so
        // they are set before a test builds a model or a view.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_research_screen"));
        registerAppFonts();  // as the application does: screenshots in Instrument Sans
        kit::setInstantMotionForTesting(true);  // the selection bar is checked where it lands, not half-way in
    }

    void emptyStateThenResults()
    {
        Screen s;
        QVERIFY(s.view.emptyState()->isVisible());
        QVERIFY(!s.view.table()->isVisible());
        QVERIFY(!s.view.researchButton()->isEnabled());
        // Typing is what enables the button.
        QTest::keyClicks(s.view.termField()->lineEdit(), QStringLiteral("photo editor, meditation"));
        // Polls instead of reading once, so a button state that follows the keystrokes on a later
        // turn of the event loop also passes.
        QTRY_VERIFY(s.view.researchButton()->isEnabled());
        QM_VERIFY_LAYOUT(&s.view);
        QTest::mouseClick(s.view.researchButton(), Qt::LeftButton);
        QVERIFY(s.env.settleTasks());
        QTRY_VERIFY(s.view.table()->isVisible());
        QVERIFY(!s.view.emptyState()->isVisible());
        // The comma separates terms and the space inside one does not: "photo editor, meditation"
        // gives two rows, not three.
        QCOMPARE(s.view.table()->model()->rowCount(), 2);
        QM_VERIFY_LAYOUT(&s.view);
        // The small "Tip:" line over the results reads at 4.5:1 as drawn, in both appearances.
        QVERIFY(testsupport::drawnTexts(&s.view).join(QLatin1Char('|')).contains(QStringLiteral("Tip:")));
        // The filter keeps just the low-contrast runs that begin with "Tip:", so other texts
        // cannot fail this loop. An undrawn tip would also give an empty list, which is why the
        // line above first proves that the tip is drawn.
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            QCoreApplication::processEvents();
            const QStringList low = testsupport::lowContrastRuns(&s.view).filter(QStringLiteral("\"Tip:"));
            QVERIFY2(low.isEmpty(), qPrintable((dark ? QStringLiteral("dark: ") : QStringLiteral("light: ")) + low.join(QStringLiteral("; "))));
        }
        // The theme object is shared by the whole process, so the appearance is put back for the
        // tests that run after this one.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    // A screen reader reads what the research table paints: popularity, difficulty and verdict
    // cells have their text, and the capitalised headers read in title case.
    void screenReaderReadsTheResearchTable()
    {
        Screen s;
        s.type(QStringLiteral("photo editor"));
        QTRY_VERIFY(s.env.model->result(QStringLiteral("photo editor")).has_value());
        QCoreApplication::processEvents();
        // Qt keeps the interface in its own cache, so the test must not delete it. It is queried
        // after the result has arrived and the events have run, when row 0 has its values.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(s.view.table());
        QVERIFY(iface && iface->tableInterface());
        using Col = KeywordResultsModel;
        // These cells are painted from values, so their accessible text has to be supplied on
        // purpose. On failure the message is the column number, which tells which of the four had
        // none.
        for (int column : {Col::keywordColumn, Col::popularityColumn, Col::difficultyColumn, Col::verdictColumn}) {
            QAccessibleInterface *cell = iface->tableInterface()->cellAt(0, column);
            QVERIFY(cell);
            QVERIFY2(!cell->text(QAccessible::Name).isEmpty(), qPrintable(QString::number(column)));
        }
        // The children of the table's interface include header cells as well as data cells, so the
        // role picks out the headers. The check needs both halves: "Verdict" must be there, and
        // the capitals "VERDICT" must not be offered beside it.
        QStringList headers;
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface *child = iface->child(i); child && child->role() == QAccessible::ColumnHeader)
                headers << child->text(QAccessible::Name);
        QVERIFY2(headers.contains(QStringLiteral("Verdict")) && !headers.contains(QStringLiteral("VERDICT")), qPrintable(headers.join(QLatin1Char('|'))));
    }

    // A hand-over to another country and store changes the pair as one: the terms are resolved
    // for the chosen storefront and store only, never for a half-changed pair.
    void handOverChangingCountryAndPlatformResolvesOnce()
    {
        Screen s;
        s.type(QStringLiteral("alpha, beta"));
        // Marks where the hand-over's requests begin. mid(before) then drops those that type()
        // caused for the earlier storefront, which would fail the country and platform checks.
        const int before = s.env.requestCount();
        s.router.setPendingResearch(PendingResearch{QStringLiteral("gamma"), QStringLiteral("gb"), StorePlatform::android});
        // An emptied router means that the view has taken the hand-over. Settling before that
        // could end with nothing started yet.
        QTRY_VERIFY(!s.router.pendingResearch().has_value());
        QVERIFY(s.env.settleTasks());
        QCOMPARE(s.env.model->country(), QStringLiteral("gb"));
        QCOMPARE(s.env.model->platform(), StorePlatform::android);
        const auto requests = s.env.resolveRequests().mid(before);
        QVERIFY(!requests.isEmpty());
        // Collects terms across requests, so the model may split them into batches as it likes,
        // but a term that turns up in two batches fails.
        QSet<QString> resolved;
        for (const auto &r : requests) {
            QCOMPARE(r.country, QStringLiteral("gb"));
            QCOMPARE(r.platform, QStringLiteral("android"));
            for (const QString &t : r.terms) {
                QVERIFY2(!resolved.contains(t), qPrintable(QStringLiteral("resolved twice: ") + t));
                resolved.insert(t);
            }
        }
        // The hand-over adds to the research and does not replace it: alpha and beta are resolved
        // again for the new storefront, together with gamma.
        QCOMPARE(resolved, QSet<QString>({"alpha", "beta", "gamma"}));
        QM_VERIFY_LAYOUT(&s.view);
    }

    // Restoring the saved research at start-up (which moves the selection to its country and
    // store) never writes an empty research over the saved one.
    void restoreKeepsTheSavedResearch()
    {
        // The Screen fixture would not do here: it shows the view in its constructor, and the
        // saved research must be in the cache before the view starts.
        const QStringList terms{QStringLiteral("saved one"), QStringLiteral("saved two")};
        ResearchEnv env;
        saveCachedResponse(KeywordResearchViewModel::CachedResearch{terms, {}, QStringLiteral("gb"), StorePlatform::android},
                           QLatin1String(KeywordResearchViewModel::resultsCacheKey));
        // Saving can still be under way when saveCachedResponse() returns. Without this wait the
        // view could start before there is anything to restore.
        waitForCacheWritesForTesting();
        AppRouter router;
        KeywordResearchView view{*env.model, &router};
        view.resize(1180, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(env.waitUntil([&] { return env.model->workingTerms() == terms; }));
        QCOMPARE(env.model->country(), QStringLiteral("gb"));
        QCOMPARE(env.model->platform(), StorePlatform::android);
        QVERIFY(env.settleTasks());
        QM_VERIFY_LAYOUT(&view);
        // Waits for writes that the start-up itself caused, so that the read below sees the final
        // content. A late empty write would otherwise go unnoticed.
        waitForCacheWritesForTesting();
        const auto saved = readCachedResponse<KeywordResearchViewModel::CachedResearch>(QLatin1String(KeywordResearchViewModel::resultsCacheKey));
        QVERIFY(saved);
        QCOMPARE(saved->terms, terms);
        // Nothing was resolved for a store nobody chose.
        for (const auto &r : env.resolveRequests())
            QVERIFY(r.country == QLatin1String("gb") && r.platform == QLatin1String("android"));
    }

    // The country list keeps its rows and scroll position while the research refreshes.
    void countryPickerKeepsItsPlaceOnRefresh()
    {
        Screen s;
        CountryPicker *picker = s.view.countryPicker();
        picker->open();
        QTRY_VERIFY(picker->listView() && picker->listView()->isVisible());
        QM_VERIFY_LAYOUT(picker->listView()->window());
        QScrollBar *bar = picker->listView()->verticalScrollBar();
        // Half-way down, so that a jump to either end of the list changes the value.
        const int offset = bar->maximum() / 2;
        bar->setValue(offset);
        const QModelIndex top = picker->listView()->indexAt(QPoint(4, 4));
        // The spy is attached once the list is open, so resets made while filling it do not count.
        // A reset would drop the view's indexes and scroll position, which is why zero is required
        // as well as an unchanged offset.
        QSignalSpy resets(picker->listView()->model(), &QAbstractItemModel::modelReset);
        // The text is changed and then emptied again, which gives two changes of the model while
        // the input ends as it began.
        s.env.model->setInput(QStringLiteral("refresh"));  // a refresh of the screen, as a poll gives
        s.env.model->setInput(QString());
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(bar->value(), offset);
        QCOMPARE(picker->listView()->indexAt(QPoint(4, 4)), top);
    }

    // Here the hand-over is set while the research is still empty, so the working list holds just
    // its two terms: "habit tracker, budget planner" splits at the comma.
    // handOverChangingCountryAndPlatformResolvesOnce() covers a list that already has terms.
    void handOverFromAnotherScreen()
    {
        Screen s;
        s.router.setPendingResearch(PendingResearch{QStringLiteral("habit tracker, budget planner"), QStringLiteral("gb"), StorePlatform::ios});
        // Taken once the screen's start-up (context, saved research) has ended.
        QTRY_VERIFY(!s.router.pendingResearch().has_value());
        QVERIFY(s.env.settleTasks());
        QCOMPARE(s.env.model->country(), QStringLiteral("gb"));
        QCOMPARE(s.env.model->workingTerms().size(), 2);
        QM_VERIFY_LAYOUT(&s.view);
    }

    // One selection is carried through the whole test, so the order of the steps matters: three
    // terms after the Shift click, none after Escape, one after the checkbox, none after the
    // removal.
    void modifierClicksSelectAndEscapeClears()
    {
        Screen s;
        s.type(QStringLiteral("a one, b two, c three, d four"));
        auto *table = s.view.table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, s.cellCenter(QStringLiteral("b two"), KeywordResultsModel::keywordColumn));
        // The Ctrl click set the anchor and the Shift click extends from it: "b two" to "d four"
        // takes in "c three" and leaves "a one" outside, three terms in all.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, s.cellCenter(QStringLiteral("d four"), KeywordResultsModel::keywordColumn));
        QCOMPARE(s.view.results().selectedTerms(), QSet<QString>({"b two", "c three", "d four"}));
        QTRY_VERIFY(s.view.selectionToolbar()->isPresented());
        QCOMPARE(s.view.selectionToolbar()->count(), 3);
        QM_VERIFY_LAYOUT(&s.view);
        // A plain click on a row selects nothing.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, s.cellCenter(QStringLiteral("a one"), KeywordResultsModel::keywordColumn));
        // The count staying at 3 also shows that a plain click does not replace the standing
        // selection.
        QCOMPARE(s.view.results().selectedTerms().size(), 3);
        s.view.copySelected();
        // The selection is a QSet, which has no order of its own, so the copied text must take its
        // order from somewhere else: here it matches the rows from top to bottom.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b two, c three, d four"));
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Escape);
        QVERIFY(s.view.results().selectedTerms().isEmpty());
        // The checkbox toggles one row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, s.cellCenter(QStringLiteral("c three"), KeywordResultsModel::selectColumn));
        QCOMPARE(s.view.results().selectedTerms(), QSet<QString>({"c three"}));
        // The remove button removes the row, and the term leaves the selection.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, s.cellCenter(QStringLiteral("c three"), KeywordResultsModel::removeColumn));
        // Four terms were typed and one removed, which leaves three. The removed term was the one
        // selected, so the selection must end empty and not keep a term without a row.
        QCOMPARE(s.env.model->workingTerms().size(), 3);
        QVERIFY(s.view.results().selectedTerms().isEmpty());
        QM_VERIFY_LAYOUT(&s.view);
    }

    // applyWidth() is called directly, so both sides of the limit are tested without resizing the
    // window: 959 is compact and hides the country column, 960 is full and shows it again.
    void compactLayoutUnder960()
    {
        Screen s;
        s.type(QStringLiteral("compact"));
        auto *table = s.view.table();
        table->applyWidth(959);
        QVERIFY(table->isColumnHidden(KeywordResultsModel::countryColumn));
        // The cell passed in is as wide as the column, and the content inside it is 150 wide in
        // compact and 200 in full. A change to either width has to be made here too.
        QCOMPARE(table->contentRect(QRect(0, 0, table->columnWidth(KeywordResultsModel::popularityColumn), 10), KeywordResultsModel::popularityColumn).width(), 150);
        table->applyWidth(960);
        QVERIFY(!table->isColumnHidden(KeywordResultsModel::countryColumn));
        QCOMPARE(table->contentRect(QRect(0, 0, table->columnWidth(KeywordResultsModel::popularityColumn), 10), KeywordResultsModel::popularityColumn).width(), 200);
        // Zero lies under 960 but is an exception: it counts as full.
        QVERIFY(!KeywordResultsTable::compactFor(0));
    }

    void sheetsAndTexts()
    {
        QCOMPARE(CompetitorsSheet::titleFor(QStringLiteral("photo editor")), QStringLiteral("Apps ranking for “photo editor”"));
        Screen s;
        s.type(QStringLiteral("one"));
        // One term was typed, so the message must use the singular "keyword".
        QCOMPARE(s.view.saveAsListMessage(), QStringLiteral("Save the 1 keyword you’re researching as a new list."));
        SaveListDialog dialog(s.view.saveAsListMessage());
        dialog.show();
        QM_VERIFY_LAYOUT(&dialog);
        // A name of blanks counts as empty and keeps Save disabled. With " Travel " the button is
        // enabled and name() gives "Travel", so callers get the trimmed text and not what the
        // field holds.
        dialog.nameField()->setText(QStringLiteral("   "));
        QVERIFY(!dialog.saveButton()->isEnabled());
        dialog.nameField()->setText(QStringLiteral(" Travel "));
        QVERIFY(dialog.saveButton()->isEnabled());
        QCOMPARE(dialog.name(), QStringLiteral("Travel"));
        // An empty history is valid input: the sheet still opens at its default range and must
        // pass the layout check with no points.
        PopularityTrendSheet sheet(QStringLiteral("one"), {});
        QCOMPARE(sheet.range(), PopularityTrendRange::d90);
        sheet.show();
        QM_VERIFY_LAYOUT(&sheet);
    }

    void screenshots()
    {
        Screen s(0);
        s.type(QStringLiteral("photo editor, meditation, budget planner, ai chatbot, habit tracker, sleep sounds, "
                              "pixel art, language learning, step counter, recipe book"));
        // Two terms stay pending to show the skeleton rows.
        s.env.setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("1000000000"));
        // The first ten terms had settled before the setting changed, so these two alone stay
        // pending: 1000000000 ms is more than eleven days.
        s.type(QStringLiteral("travel planner, focus timer"));
        // Two terms will not finish during the test, so the model's loops are stopped before the
        // pictures are taken.
        s.env.model->cancelLoops();
        // Two selected terms bring the selection toolbar into the pictures.
        s.view.results().toggleSelection(QStringLiteral("meditation"));
        s.view.results().toggleSelection(QStringLiteral("budget planner"));
        const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
        // Light comes first and dark last on purpose: the compact picture below is taken in the
        // appearance this loop leaves behind.
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            // grab() takes the widget as it is at that moment, so a transition still running would
            // end up in the file.
            QVERIFY(testsupport::waitForAnimations(&s.view));
            const QString name = appearance == Theme::Appearance::dark ? QStringLiteral("research-dark.png") : QStringLiteral("research-light.png");
            QM_VERIFY_LAYOUT(&s.view);
            QVERIFY(s.view.grab().save(dir + QLatin1Char('/') + name));
        }
        s.view.results().clearSelection();
        // The table lies inside the window, so a window of 940 puts it under the 960 limit and
        // into the compact layout.
        s.view.resize(940, 760);
        QVERIFY(testsupport::waitForAnimations(&s.view));
        QM_VERIFY_LAYOUT(&s.view);
        QVERIFY(s.view.grab().save(dir + QStringLiteral("/research-compact-dark.png")));
        Theme::shared().setAppearance(Theme::Appearance::light);

        // The sheets.
        const QString term = s.env.model->workingTerms().first();
        auto result = s.env.model->result(term);
        QVERIFY(result.has_value());
        // The trend is optional in a result. A result without one gives the sheet an empty list,
        // which it accepts, as sheetsAndTexts() shows.
        PopularityTrendSheet trend(result->keyword.term, result->popularityTrend.value_or(QList<PopularityPoint>{}));
        trend.show();
        QVERIFY(testsupport::waitForAnimations(&trend));
        QM_VERIFY_LAYOUT(&trend);
        QVERIFY(trend.grab().save(dir + QStringLiteral("/research-trend-sheet.png")));
        trend.close();
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it, and the name in the include must follow the name of the source file.
QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
