// The keyword history card: its six states from the pure view-state function and on screen, the
// ready content (localization, versions collapsed to six, terms table with filter and search, note
// sheet that stays open on failure and closes on success), the version row texts, and screenshots
// in light and dark under the build folder.
#include "HistoryTestKit.h"
#include "keywords/history/KeywordHistoryCard.h"
#include "keywords/history/KeywordHistoryViews.h"
#include "keywords/history/KeywordTermsDelegate.h"
#include "keywords/history/KeywordTermsModel.h"
#include "support/AppearanceShots.h"
#include "support/FocusWalk.h"
#include "support/LayoutCheck.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/table/TableRoles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
KeywordHistory readyHistory(int versions)
{
    KeywordHistory h;
    h.status = QStringLiteral("ready");
    h.syncedAt = QStringLiteral("2026-12-15T08:00:00Z");
    h.settingsUrl = QStringLiteral("https://example.test/settings/integrations");
    h.locales = {{QStringLiteral("en-US"), QStringLiteral("us"), {}}, {QStringLiteral("ja"), QStringLiteral("jp"), {}}};
    h.defaultLocale = QStringLiteral("en-US");
    h.truncated = true;
    for (int i = versions; i >= 1; --i) {
        KeywordHistoryVersion v;
        v.id = QStringLiteral("v%1").arg(i);
        v.version = QStringLiteral("1.%1").arg(i);
        v.live = i == versions;
        v.date = QStringLiteral("2026-0%1-05").arg(1 + i % 9);
        KeywordHistoryEntry e;
        e.keywords = QStringLiteral("photo,editor,filters,collage,camera");
        e.baseline = i == 1;
        if (i > 1) {
            e.added = {QStringLiteral("filters"), QStringLiteral("collage")};
            e.removed = {QStringLiteral("retro")};
            e.readded = {QStringLiteral("collage")};
            KeywordHistoryAffected a;
            a.term = QStringLiteral("photo editor");
            a.country = QStringLiteral("us");
            a.before = 12;
            a.after = 5;
            a.beforeChecked = a.afterChecked = true;
            KeywordHistoryAffected b = a;
            b.term = QStringLiteral("collage maker");
            b.before = 40;
            b.after.reset();
            e.affected = {a, b};
            e.affectedTotal = 9;
        }
        v.locales.insert(QStringLiteral("en-US"), e);
        h.versions.append(v);
    }
    QList<KeywordHistoryTerm> terms;
    for (const char *t : {"photo", "editor", "filters", "collage", "retro", "caf\u00E9 finder"}) {
        KeywordHistoryTerm term;
        term.term = QString::fromUtf8(t);
        term.live = term.term != QStringLiteral("retro");
        term.firstVersion = QStringLiteral("1.1");
        term.firstDate = QStringLiteral("2026-01-05");
        term.versions = 3;
        term.stints = term.term == QStringLiteral("collage") ? 2 : 1;
        if (!term.live) {
            term.removedIn = QStringLiteral("1.4");
            term.removedDate = QStringLiteral("2026-04-05");
        }
        terms.append(term);
    }
    terms[1].retest = QStringLiteral("skip");
    terms[1].note = QStringLiteral("No lift after two weeks.");
    h.terms.insert(QStringLiteral("en-US"), terms);
    return h;
}

// Whether any nearly opaque pixel inside `area` is close to `color`.
bool hasInk(const QImage &image, const QRect &area, const QColor &color, int tolerance = 40)
{
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 120 && std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue()) < tolerance)
                return true;
        }
    return false;
}

KeywordHistory withStatus(const QString &status)
{
    KeywordHistory h;
    h.status = status;
    return h;
}
} // namespace

class TestKeywordHistoryCard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_keywords_history_card"));
    }

    void viewStates_data()
    {
        using S = KeywordHistoryCard::ViewState;
        QTest::addColumn<std::optional<KeywordHistory>>("history");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("key");
        QTest::addColumn<int>("state");
        QTest::newRow("nothing yet") << std::optional<KeywordHistory>() << false << false << int(S::placeholder);
        QTest::newRow("reading without history") << std::optional<KeywordHistory>() << true << false << int(S::reading);
        QTest::newRow("pending while reading") << std::optional<KeywordHistory>(withStatus(QStringLiteral("pending"))) << true << true << int(S::reading);
        QTest::newRow("pending with a key") << std::optional<KeywordHistory>(withStatus(QStringLiteral("pending"))) << false << true << int(S::readOffer);
        QTest::newRow("pending without a key") << std::optional<KeywordHistory>(withStatus(QStringLiteral("pending"))) << false << false << int(S::pending);
        QTest::newRow("off without a key") << std::optional<KeywordHistory>(withStatus(QStringLiteral("off"))) << false << false << int(S::setupPrompt);
        QTest::newRow("ready while reading") << std::optional<KeywordHistory>(withStatus(QStringLiteral("ready"))) << true << false << int(S::ready);
    }
    void viewStates()
    {
        QFETCH(std::optional<KeywordHistory>, history);
        QFETCH(bool, reading);
        QFETCH(bool, key);
        QFETCH(int, state);
        QCOMPARE(int(KeywordHistoryCard::viewState(history, reading, key)), state);
    }

    void versionRowTexts()
    {
        KeywordHistoryEntry e;
        QCOMPARE(KeywordVersionRow::lengthText(e), QStringLiteral("0/100"));
        e.keywords = QString(100, QLatin1Char('a'));
        bool over = true;
        QCOMPARE(KeywordVersionRow::lengthText(e, &over), QStringLiteral("100/100"));
        QVERIFY(!over);
        e.keywords = QString(99, QLatin1Char('a')) + QStringLiteral("\U0001F1FA\U0001F1F8");  // a flag is two scalars
        QCOMPARE(KeywordVersionRow::lengthText(e, &over), QStringLiteral("101/100"));
        QVERIFY(over);
        QCOMPARE(KeywordVersionRow::summaryText(e), QStringLiteral("Keyword field unchanged."));
        e.baseline = true;
        e.added = {QStringLiteral("x")};
        QCOMPARE(KeywordVersionRow::summaryText(e), QStringLiteral("Starting point: the first version with this localization."));
        KeywordHistoryVersion v;
        v.date = QStringLiteral("2024-03-05");
        QCOMPARE(KeywordVersionRow::dateText(v), QStringLiteral("created Mar 5, 2024"));
        v.dateExact = true;
        QCOMPARE(KeywordVersionRow::dateText(v), QStringLiteral("Mar 5, 2024"));
        QCOMPARE(AffectedKeywordsTable::positionText(4, false), QStringLiteral("no data"));
        QCOMPARE(AffectedKeywordsTable::positionText(std::nullopt, true), QStringLiteral("not ranked"));
        QCOMPARE(AffectedKeywordsTable::positionText(1200, true), QStringLiteral("#1200"));
        KeywordHistoryEntry many;
        many.affected = QList<KeywordHistoryAffected>(12);
        many.affectedTotal = 40;
        QCOMPARE(AffectedKeywordsTable::biggestMovesText(many), QStringLiteral("Showing the 12 biggest moves of 40."));
        many.affectedTotal = 12;
        QVERIFY(AffectedKeywordsTable::biggestMovesText(many).isEmpty());
        AffectedKeywordsTable table(KeywordHistoryEntry{{}, false, {}, {}, {}, QList<KeywordHistoryAffected>(7), 7}, false);
        QCOMPARE(table.shownRows(), 6);
        QCOMPARE(table.toggleButton()->title(), QStringLiteral("Show all 7 keywords"));
        table.resize(900, 400);
        table.show();
        QM_VERIFY_LAYOUT(&table);
        table.toggleButton()->click();
        QCOMPARE(table.shownRows(), 7);
        QCOMPARE(table.toggleButton()->title(), QStringLiteral("Show fewer"));
        QM_VERIFY_LAYOUT(&table);
    }

    void termsModelFiltersAndSearches()
    {
        KeywordTermsModel model;
        QCOMPARE(model.emptyText(), QStringLiteral("Nothing here yet."));
        model.setTerms(readyHistory(2).terms.value(QStringLiteral("en-US")));
        QCOMPARE(model.allCount(), 6);
        QCOMPARE(model.removedCount(), 1);
        model.setQuery(QStringLiteral("  Cafe\u0301   FINDER "));
        QCOMPARE(model.visibleCount(), 1);  // canonically equivalent, query lower-cased
        model.setQuery(QStringLiteral("\u00E9 fin"));
        QCOMPARE(model.visibleCount(), 1);  // across words
        model.setFilter(KeywordTermsModel::Filter::removed);
        QCOMPARE(model.visibleCount(), 0);
        QCOMPARE(model.emptyText(), QStringLiteral("You have not used \"\u00E9 fin\" in this localization."));
        QCOMPARE(model.liveCount() + model.removedCount(), model.allCount());
    }

    // A term's note opens by Return on its cell and by a screen reader's press, as a click does;
    // the term's other cells open nothing.
    void noteOpensByKeyboardAndScreenReader()
    {
        KeywordTermsTable table(readyHistory(2).terms.value(QStringLiteral("en-US")), false);
        QList<QString> edited;
        connect(&table, &KeywordTermsTable::editRequested, &table, [&edited](const KeywordHistoryTerm &term) { edited << term.term; });
        table.resize(900, 400);
        table.show();
        table.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&table));
        QTableView *view = table.view();
        const QModelIndex note = view->model()->index(1, KeywordTermsModel::noteColumn);
        const QString term = tableroles::rowValue<KeywordHistoryTerm>(note)->term;
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        view->selectionModel()->setCurrentIndex(note, QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(edited, QList<QString>{term});
        view->selectionModel()->setCurrentIndex(view->model()->index(1, KeywordTermsModel::termColumn), QItemSelectionModel::NoUpdate);
        QTest::keyClick(view, Qt::Key_Return);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QVERIFY(iface && iface->tableInterface());
        QAccessibleInterface *termCell = iface->tableInterface()->cellAt(1, KeywordTermsModel::termColumn);
        QVERIFY(termCell && !termCell->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QAccessibleInterface *noteCell = iface->tableInterface()->cellAt(1, KeywordTermsModel::noteColumn);
        QVERIFY(noteCell && noteCell->actionInterface());
        QCOMPARE(noteCell->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
        noteCell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(edited, (QList<QString>{term, term}));
    }

    // The status tag, the verdict tag and the pencil glyph are drawn in their colours by the cells'
    // delegate (a missing glyph or a wrong tag colour shows here).
    void termCellsDrawTagsAndPencil_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("retest");
        QTest::addColumn<QString>("note");
        QTest::newRow("live, no note") << true << QString() << QString();
        QTest::newRow("removed, retest") << false << QStringLiteral("retest") << QString();
        QTest::newRow("live, skip with note") << true << QStringLiteral("skip") << QStringLiteral("Flat for a month.");
        QTest::newRow("unknown verdict") << true << QStringLiteral("maybe") << QStringLiteral("  \n ");
    }

    void termCellsDrawTagsAndPencil()
    {
        QFETCH(bool, live);
        QFETCH(QString, retest);
        QFETCH(QString, note);
        KeywordHistoryTerm term;
        term.term = QStringLiteral("photo editor");
        term.live = live;
        term.versions = 2;
        if (!retest.isEmpty())
            term.retest = retest;
        if (!note.isEmpty())
            term.note = note;
        KeywordTermsModel model;
        model.setTerms({term});
        KeywordTermsDelegate delegate;
        QStyleOptionViewItem option;
        QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
        const auto paintCell = [&](int column, int width) {
            image = QImage(width, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            option.rect = image.rect();
            QPainter p(&image);
            delegate.paint(&p, option, model.index(0, column));
        };

        paintCell(KeywordTermsModel::statusColumn, 76);
        // Tag texts are drawn in the text shades of their colours.
        QVERIFY(hasInk(image, image.rect(), live ? Theme::positiveGreenText() : Theme::textSecondary()));

        paintCell(KeywordTermsModel::noteColumn, 260);
        const QRect pencil = KeywordTermsDelegate::pencilRect(image.rect()).toAlignedRect();
        QVERIFY(hasInk(image, pencil, Theme::textSecondary()));
        const QRect label(0, 0, pencil.left() - 4, 40);
        const auto verdict = keywordVerdictFromRaw(term.retest);
        QCOMPARE(hasInk(image, label, Theme::accentBlueText()), verdict == KeywordVerdict::retest);
        QCOMPARE(hasInk(image, label, Theme::warningAmberText()), verdict == KeywordVerdict::skip);
        // "Add note" in the tertiary colour only on a row without verdict and note.
        QCOMPARE(hasInk(image, label, Theme::textTertiary(), 12), !KeywordTermsModel::isAnnotated(term));
    }

    void readyCardOnScreen()
    {
        HistoryEnv env;
        KeywordHistoryStore store(readyHistory(7), env.deps());
        bool key = false;
        KeywordHistoryCard card(&store, StorePlatform::mac, true, nullptr, [&key] { return key; });
        card.resize(980, 900);
        card.show();
        QCOMPARE(card.currentState(), KeywordHistoryCard::ViewState::ready);
        QCOMPARE(card.findChildren<KeywordVersionRow *>().size(), 6);
        QM_VERIFY_LAYOUT(&card);
        auto *showAll = card.findChild<AppButton *>(QStringLiteral("showAllVersions"));
        QCOMPARE(showAll->title(), QStringLiteral("Show all 7 versions"));
        showAll->click();
        QApplication::processEvents();
        // The old card left the tree at once (it is deleted later: this ran inside its button's click).
        QCOMPARE(card.findChildren<KeywordVersionRow *>().size(), 7);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(card.findChildren<KeywordVersionRow *>().size(), 7);
        QM_VERIFY_LAYOUT(&card);
        card.pickLocale(QStringLiteral("ja"));
        QVERIFY(!card.showsAllVersions());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(card.findChildren<KeywordVersionRow *>().size(), 0);  // ja has no versions
        QM_VERIFY_LAYOUT(&card);
        card.pickLocale(QStringLiteral("en-US"));

        QVERIFY(testsupport::saveInBothAppearances(card, QStringLiteral("keyword-history-versions")));
        card.setMode(KeywordHistoryCard::Mode::terms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card.termsTable());
        card.termsTable()->searchField()->setText(QStringLiteral("edit"));
        QCOMPARE(card.termsTable()->model().visibleCount(), 1);
        QVERIFY(testsupport::saveInBothAppearances(card, QStringLiteral("keyword-history-terms")));
        // A reload keeps the table's search.
        emit store.changed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(card.termsTable()->searchField()->text(), QStringLiteral("edit"));
        QM_VERIFY_LAYOUT(&card);
    }

    // Without an Admin key or access on the web, the last read's note ends in one sentence with
    // two links in it: each a link (a button to assistive technology) as wide as its words, a
    // space apart from the words around it.
    void setupLinksReadAsOneSentence()
    {
        HistoryEnv env;
        KeywordHistoryStore store(readyHistory(2), env.deps());
        KeywordHistoryCard card(&store, StorePlatform::ios, true, nullptr, [] { return false; });
        card.resize(980, 900);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QFont font = appFont(12, 400);
        const int space = QFontMetrics(font).horizontalAdvance(QLatin1Char(' '));
        QList<QAbstractButton *> links;
        for (const QString &title : {QStringLiteral("Add your Admin key"), QStringLiteral("turn it on on the web")}) {
            QAbstractButton *link = nullptr;
            for (QAbstractButton *b : card.findChildren<QAbstractButton *>())
                if (b->accessibleName() == title && b->isVisible())
                    link = b;
            QVERIFY2(link, qPrintable(title));
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(link);
            QVERIFY(node);
            QVERIFY2(node->role() == QAccessible::Link || node->role() == QAccessible::Button, qPrintable(QString::number(int(node->role()))));
            QVERIFY2(link->width() <= QFontMetrics(font).horizontalAdvance(title) + 2, qPrintable(QString::number(link->width())));
            links.append(link);
        }
        // "or" sits a space after the first link and a space before the second.
        const int gap = links[1]->x() - (links[0]->x() + links[0]->width());
        QVERIFY2(gap <= 2 * space + QFontMetrics(font).horizontalAdvance(QStringLiteral("or")) + 2, qPrintable(QString::number(gap)));
        QCOMPARE(links[0]->y(), links[1]->y());
        QM_VERIFY_LAYOUT(&card);
    }

    // The localization picker opens its list by Return, and the keyboard walks the list: each
    // localization a named stop that draws its focus, Tab round the list and back.
    void localizationListWalksByKeyboard()
    {
        HistoryEnv env;
        KeywordHistoryStore store(readyHistory(3), env.deps());
        KeywordHistoryCard card(&store, StorePlatform::ios, true, nullptr, [] { return false; });
        card.resize(980, 900);
        card.show();
        card.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        QVERIFY(card.findChild<AppButton *>(QStringLiteral("localePicker")));
        // Opens the list by Return; a press that picked a localization (the card shows it anew)
        // and closed the list opens it again.
        const auto openList = [&card]() -> QWidget * {
            auto *picker = card.findChild<AppButton *>(QStringLiteral("localePicker"));
            if (!picker)
                return nullptr;
            picker->setFocus(Qt::TabFocusReason);
            QTest::keyClick(picker, Qt::Key_Return);
            Popover *shown = card.findChild<Popover *>();
            if (!QTest::qWaitFor([&] { return (shown = card.findChild<Popover *>()) && shown->isVisible(); }, 5000))
                return nullptr;
            return testsupport::firstFocusStopOf(shown);
        };
        QWidget *start = openList();
        QVERIFY(start);
        QPointer<Popover> popover = card.findChild<Popover *>();
        testsupport::FocusPressHooks hooks;
        hooks.reshow = [&] {
            if (Popover *open = card.findChild<Popover *>(); open && open->isVisible())
                open->close();
            return openList();
        };
        testsupport::walkFocusChain(QStringLiteral("Keyword history localizations"), start, popover, 1, hooks);
        if (Popover *open = card.findChild<Popover *>())
            open->close();
    }

    // A store change or a page sync that changes nothing on the card leaves it as it is: an opened
    // release section, the locale popover and the focus stay. A rebuild for a real change (here
    // the terms and back) keeps the opened sections.
    void updatesKeepWhatTheUserOpened()
    {
        HistoryEnv env;
        KeywordHistory history = readyHistory(3);
        KeywordHistoryEntry &entry = history.versions.first().locales[QStringLiteral("en-US")];
        for (int i = 0; i < 8; ++i) {
            KeywordHistoryAffected a = entry.affected.first();
            a.term = QStringLiteral("term %1").arg(i);
            entry.affected.append(a);
        }
        KeywordHistoryStore store(history, env.deps());
        KeywordHistoryCard card(&store, StorePlatform::ios, true, nullptr, [] { return false; });
        card.resize(980, 900);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto *table = card.findChild<AffectedKeywordsTable *>();
        QVERIFY(table && table->toggleButton());
        QM_VERIFY_LAYOUT(&card);
        table->toggleButton()->click();
        QVERIFY(table->isExpanded());
        QM_VERIFY_LAYOUT(&card);
        QPointer<AffectedKeywordsTable> same(table);
        auto *picker = card.findChild<AppButton *>(QStringLiteral("localePicker"));
        QVERIFY(picker);
        picker->click();
        QPointer<Popover> popover = card.findChild<Popover *>();
        QTRY_VERIFY(popover && popover->isVisible());
        QM_VERIFY_LAYOUT(&card);

        for (int sync = 0; sync < 3; ++sync) {
            emit store.changed();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(same);
        QVERIFY(same->isExpanded());
        QVERIFY(popover && popover->isVisible());
        QM_VERIFY_LAYOUT(&card);
        popover->close();

        card.setMode(KeywordHistoryCard::Mode::terms);
        card.setMode(KeywordHistoryCard::Mode::versions);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!same);  // built anew for the mode switch
        auto *rebuilt = card.findChild<KeywordVersionRow *>(QStringLiteral("version:v3"))->findChild<AffectedKeywordsTable *>();
        QVERIFY(rebuilt && rebuilt->isExpanded());
        QM_VERIFY_LAYOUT(&card);
    }

    void noteSheetStaysOpenOnFailure()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("5"), false);
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 5);
        QVERIFY(env.settle(store));
        KeywordHistoryTerm term;
        term.term = QStringLiteral("photo");
        term.retest = QStringLiteral("skip");
        term.note = QStringLiteral("flat");
        int calls = 0;
        bool fail = true;
        auto *sheet = new KeywordNoteSheet(term, [&](std::optional<KeywordVerdict> verdict, QString note) -> QCoro::Task<void> {
            ++calls;
            if (fail)
                return []() -> QCoro::Task<void> { throw APIError::validation({}, QStringLiteral("The note may not be greater than 500 characters.")); co_return; }();
            return store.saveNote(QStringLiteral("en-US"), QStringLiteral("photo"), verdict, note);
        });
        QPointer<KeywordNoteSheet> alive(sheet);
        sheet->show();
        QCOMPARE(sheet->verdict(), KeywordVerdict::skip);
        QCOMPARE(sheet->counterText(), QStringLiteral("4/500"));
        QM_VERIFY_LAYOUT(sheet);
        sheet->setNote(QString(600, QLatin1Char('x')));
        QCOMPARE(sheet->note().size(), 500);
        QCOMPARE(sheet->counterText(), QStringLiteral("500/500"));
        QM_VERIFY_LAYOUT(sheet);
        sheet->setNote(QStringLiteral("short"));
        QVERIFY(KeywordNoteSheet::summary(term).startsWith(QStringLiteral("ran in 1 version")));
        sheet->save();
        QVERIFY(env.waitUntil([&] { return alive && !alive->isSaving(); }));
        QCOMPARE(sheet->errorText(), QStringLiteral("The note may not be greater than 500 characters."));
        QVERIFY(sheet->isVisible());
        QM_VERIFY_LAYOUT(sheet);
        fail = false;
        sheet->save();
        QVERIFY(env.waitUntil([&] { return !alive || !alive->isVisible(); }));
        QCOMPARE(calls, 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The walk-through after an import: listing versions uploaded for an owned app, the card read
    // from the stand-in server, then the note sheet of a term; screenshots in light and dark.
    void importedHistoryAndNoteSheetOnScreen()
    {
        HistoryEnv env;
        env.credentials = AdminKeyCredentials{QStringLiteral("issuer"), QStringLiteral("KEY1"), QStringLiteral("-----BEGIN PRIVATE KEY-----")};
        env.ownedIds = QSet<QString>{QStringLiteral("61")};
        const qint64 app = env.addApp(QStringLiteral("61"), true);
        env.addKeyword(app, QStringLiteral("photo editor"));
        env.addKeyword(app, QStringLiteral("collage maker"));
        const QString en = QStringLiteral("en-US");
        env.upload(app, QJsonArray{
            HistoryEnv::version(QStringLiteral("a1"), QStringLiteral("1.0"), QStringLiteral("READY_FOR_SALE"), QStringLiteral("2026-09-01"),
                                {{en, QStringLiteral("photo,editor,retro,camera")}}),
            HistoryEnv::version(QStringLiteral("a2"), QStringLiteral("1.1"), QStringLiteral("READY_FOR_SALE"), QStringLiteral("2026-10-06"),
                                {{en, QStringLiteral("photo,editor,collage,filters")}}),
            HistoryEnv::version(QStringLiteral("a3"), QStringLiteral("1.2"), QStringLiteral("READY_FOR_SALE"), QStringLiteral("2026-11-10"),
                                {{en, QStringLiteral("photo,editor,collage,retro,maker")}})});
        KeywordHistoryStore store(std::nullopt, env.deps());
        KeywordHistoryCard card(&store, StorePlatform::ios, false, nullptr, [] { return true; });
        card.resize(980, 900);
        card.show();
        card.configure(app, 61, StorePlatform::ios);
        QVERIFY(env.settle(store));
        QTRY_COMPARE(card.currentState(), KeywordHistoryCard::ViewState::ready);
        QVERIFY(store.history()->versions.size() >= 3);

        QVERIFY(testsupport::saveInBothAppearances(card, QStringLiteral("keyword-history-imported")));
        card.setMode(KeywordHistoryCard::Mode::terms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card.termsTable());
        QVERIFY(testsupport::saveInBothAppearances(card, QStringLiteral("keyword-history-imported-terms")));
        const QList<KeywordHistoryTerm> terms = card.termsTable()->model().terms();
        const auto retro = std::find_if(terms.cbegin(), terms.cend(), [](const KeywordHistoryTerm &t) { return t.term == QStringLiteral("retro"); });
        QVERIFY(retro != terms.cend());
        QCOMPARE(retro->stints, 2);  // removed in 1.1, back in 1.2
        card.editTerm(*retro);
        QVERIFY(card.noteSheet());
        card.noteSheet()->setNote(QStringLiteral("Came back in 1.2; ranks were flat the first time."));
        QVERIFY(testsupport::saveInBothAppearances(*card.noteSheet(), QStringLiteral("keyword-note-sheet")));
        card.noteSheet()->save();
        QVERIFY(env.waitUntil([&] { return !card.noteSheet(); }));
        QVERIFY(env.settle(store));
        QM_VERIFY_LAYOUT(&card);
        const auto saved = store.history()->terms.value(en);
        QVERIFY(std::any_of(saved.cbegin(), saved.cend(), [](const KeywordHistoryTerm &t) { return t.term == QStringLiteral("retro") && t.note; }));
    }

    void notReadyStatesOnScreen()
    {
        HistoryEnv env;
        KeywordHistory off = withStatus(QStringLiteral("off"));
        off.error = QStringLiteral("The listing could not be read.");
        KeywordHistoryStore store(off, env.deps());
        KeywordHistoryCard card(&store, StorePlatform::ios, false, nullptr, [] { return false; });
        card.resize(820, 400);
        card.show();
        QCOMPARE(card.currentState(), KeywordHistoryCard::ViewState::setupPrompt);
        QM_VERIFY_LAYOUT(&card);
        QVERIFY(card.grab().save(testsupport::artifactsDir(QStringLiteral("screens")) + QStringLiteral("/keyword-history-setup-light.png")));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestKeywordHistoryCard)
#include "tst_card.moc"
