// The keyword history card: its six states from the pure view-state function and on screen, the
// ready content (localization, versions collapsed to six, terms table with filter and search, note
// sheet that stays open on failure and closes on success), the version row texts, and screenshots
// in light and dark under the build folder.
#include "HistoryTestKit.h"
#include "keywords/history/KeywordHistoryCard.h"
#include "keywords/history/KeywordHistoryViews.h"
#include "keywords/history/KeywordTermsModel.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SegmentedPills.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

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
        table.toggleButton()->click();
        QCOMPARE(table.shownRows(), 7);
        QCOMPARE(table.toggleButton()->title(), QStringLiteral("Show fewer"));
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
        auto *showAll = card.findChild<AppButton *>(QStringLiteral("showAllVersions"));
        QCOMPARE(showAll->title(), QStringLiteral("Show all 7 versions"));
        showAll->click();
        QApplication::processEvents();
        QCOMPARE(card.findChildren<KeywordVersionRow *>().size() - 6, 7);  // the old card goes later
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(card.findChildren<KeywordVersionRow *>().size(), 7);
        card.pickLocale(QStringLiteral("ja"));
        QVERIFY(!card.showsAllVersions());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(card.findChildren<KeywordVersionRow *>().size(), 0);  // ja has no versions
        card.pickLocale(QStringLiteral("en-US"));

        const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QTest::qWait(200);
            const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(card.grab().save(dir + QStringLiteral("/keyword-history-versions-") + suffix + QStringLiteral(".png")));
        }
        card.setMode(KeywordHistoryCard::Mode::terms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card.termsTable());
        card.termsTable()->searchField()->setText(QStringLiteral("edit"));
        QCOMPARE(card.termsTable()->model().visibleCount(), 1);
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QTest::qWait(200);
            const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(card.grab().save(dir + QStringLiteral("/keyword-history-terms-") + suffix + QStringLiteral(".png")));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
        // A reload keeps the table's search.
        emit store.changed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(card.termsTable()->searchField()->text(), QStringLiteral("edit"));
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
        sheet->setNote(QString(600, QLatin1Char('x')));
        QCOMPARE(sheet->note().size(), 500);
        QCOMPARE(sheet->counterText(), QStringLiteral("500/500"));
        sheet->setNote(QStringLiteral("short"));
        QVERIFY(KeywordNoteSheet::summary(term).startsWith(QStringLiteral("ran in 1 version")));
        sheet->save();
        QVERIFY(env.waitUntil([&] { return alive && !alive->isSaving(); }));
        QCOMPARE(sheet->errorText(), QStringLiteral("The note may not be greater than 500 characters."));
        QVERIFY(sheet->isVisible());
        fail = false;
        sheet->save();
        QVERIFY(env.waitUntil([&] { return !alive || !alive->isVisible(); }));
        QCOMPARE(calls, 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
        QVERIFY(card.grab().save(testsupport::artifactsDir(QStringLiteral("screens")) + QStringLiteral("/keyword-history-setup-light.png")));
    }
};

QTEST_MAIN(TestKeywordHistoryCard)
#include "tst_card.moc"
