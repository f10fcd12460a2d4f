// Keyword history records in both key forms: defaults, the empty-map rule, strictness, round trips,
// and the values derived from them (locales, notes, movement, texts, term matching).
#include "HistoryFixtures.h"
#include "keywords/history/KeywordHistoryModels.h"
#include "keywords/history/KeywordHistoryValues.h"

#include <QTest>

using namespace historyfixtures;

namespace {
// Decodes a whole answer in the wire key form. Malformed bytes make it throw json::DecodeError,
// while an answer without a history decodes normally and leaves the history field unset, so
// callers that dereference it must use a fixture that has one.
KeywordHistoryResponse wire(const QByteArray &bytes)
{
    return json::decode<KeywordHistoryResponse>(bytes, json::Keys::wire);
}
// Builds a row for the movement and window tests. An empty rank means the term held no place,
// which is separate from the checked flags: those say whether anyone looked. Fields not set here,
// such as settled and cutShort, keep their defaults, and afterWindowText() relies on that.
KeywordHistoryAffected row(std::optional<qint64> before, std::optional<qint64> after, bool checkedBefore = true,
                           bool checkedAfter = true)
{
    KeywordHistoryAffected a;
    a.term = QStringLiteral("t");
    a.before = before;
    a.after = after;
    a.beforeChecked = checkedBefore;
    a.afterChecked = checkedAfter;
    return a;
}
} // namespace

// Covers the history records from bytes to displayed text: decoding in both key forms first, then
// the values computed from decoded or hand-built records. Slots named with _data fill the table
// for the slot of the same name, and the streamed values must follow the order and exact types of
// the columns. Each test builds its own records, so no slot depends on another having run.
class TestHistoryModels : public QObject {
    Q_OBJECT

private slots:
    void decodesAFullAnswer()
    {
        // The history is copied out because the decoded response is a temporary that is gone at
        // the end of this statement; a reference into it would dangle.
        const KeywordHistory h = *wire(fullWire).history;
        QCOMPARE(h.status, QStringLiteral("ready"));
        QCOMPARE(h.access, QStringLiteral("owner"));
        QCOMPARE(h.settingsUrl, QStringLiteral("https://site.test/settings/integrations#history"));
        QCOMPARE(h.syncedAt, QStringLiteral("2026-12-15T08:00:00Z"));
        QCOMPARE(h.defaultLocale, QStringLiteral("en-US"));
        QVERIFY(h.truncated);
        QCOMPARE(h.sourcePlatform, QStringLiteral("ios"));
        QCOMPARE(h.locales.size(), 2);
        QCOMPARE(h.locales[0].country, QStringLiteral("us"));
        QVERIFY(!h.locales[1].country);
        QCOMPARE(h.versions.size(), 2);
        const KeywordHistoryVersion &v3 = h.versions[0];
        QVERIFY(v3.live && v3.dateExact && !v3.pending);
        // value() returns a copy, which the const reference keeps alive. For a missing locale it
        // would return a default entry instead of failing, so it is the comparisons below that
        // prove the entry was found.
        const KeywordHistoryEntry &e = v3.locales.value(QStringLiteral("en-US"));
        QCOMPARE(e.keywords, QStringLiteral("photo,editor,filters"));
        QCOMPARE(e.readded, QList<QString>{QStringLiteral("filters")});
        QCOMPARE(e.affectedTotal, 7);
        QVERIFY(!e.affected[0].settled);
        // Missing "settled" means settled; missing "country" means "".
        QVERIFY(e.affected[1].settled);
        QCOMPARE(e.affected[1].country, QString());
        // The id is the country, a colon and the term, so an empty country leaves the colon in
        // front.
        QCOMPARE(e.affected[1].id(), QStringLiteral(":filters"));
        QVERIFY(h.versions[1].pending);
        QVERIFY(h.versions[1].locales.isEmpty());
        const QList<KeywordHistoryTerm> terms = h.terms.value(QStringLiteral("en-US"));
        QCOMPARE(terms[0].stints, 2);
        QCOMPARE(terms[0].retest, QStringLiteral("skip"));
        QCOMPARE(terms[1].stints, 1);  // missing: one run, one version
        QCOMPARE(terms[1].versions, 1);
        QCOMPARE(terms[1].removedIn, QStringLiteral("3.0"));
    }

    void answersWithoutAHistory_data()
    {
        // A missing history key and an explicit null are both valid answers: neither may throw,
        // and both leave the history unset.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty object") << emptyObject;
        QTest::newRow("null") << nullHistory;
    }
    void answersWithoutAHistory()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!wire(bytes).history);
    }

    void defaultsAndTheEmptyMapRule()
    {
        const KeywordHistory h = *wire(statusOnly).history;
        QVERIFY(h.locales.isEmpty() && h.versions.isEmpty() && h.terms.isEmpty());
        QVERIFY(!h.truncated);
        // An empty array standing where a map belongs is read as an empty map, both for terms and
        // for a version's locales. The rule stops there: a non-empty array is an error, as the
        // malformed answers show.
        const KeywordHistory arrays = *wire(emptyArrays).history;
        QVERIFY(arrays.terms.isEmpty());
        QVERIFY(arrays.versions[0].locales.isEmpty());
    }

    void malformedAnswersFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("non-empty array for terms") << nonEmptyArrayTerms;
        QTest::newRow("no status") << noStatus;
        QTest::newRow("wrong type") << wrongType;
    }
    void malformedAnswersFail()
    {
        QFETCH(QByteArray, bytes);
        // Passes only if json::DecodeError or a type derived from it is thrown; another exception
        // type, or a normal return, fails the row.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, wire(bytes));
    }

    void entryCountsItsRowsWhenTheTotalIsMissing()
    {
        // Without a total the number of decoded rows stands in, so two rows give 2 and an entry
        // with no rows gives 0. The rows also show that a term alone is enough for a valid row.
        const auto e = json::decode<KeywordHistoryEntry>("{\"affected\":[{\"term\":\"a\"},{\"term\":\"b\"}]}", json::Keys::wire);
        QCOMPARE(e.affectedTotal, 2);
        QCOMPARE(json::decode<KeywordHistoryEntry>("{}", json::Keys::wire).affectedTotal, 0);
    }

    void roundTripsThroughTheCacheForm()
    {
        const KeywordHistoryResponse original = wire(fullWire);
        const QByteArray plain = json::encode(original, json::Keys::plain);
        // Unset fields must be left out, not written as null. The search covers the whole output,
        // so a fixture text containing the word null would fail here too.
        QVERIFY(!plain.contains("null"));
        QVERIFY(plain.contains("\"settingsUrl\""));
        // Encoding and decoding must use the same key form. Comparing whole responses means a
        // field lost on either side shows up here, as long as the fixture fills it and the type's
        // equality includes it.
        QCOMPARE(json::decode<KeywordHistoryResponse>(plain, json::Keys::plain), original);
        QCOMPARE(json::encode(KeywordHistoryResponse{}, json::Keys::plain), QByteArray("{}"));
        const KeywordHistory cached = *json::decode<KeywordHistoryResponse>(plainHistory, json::Keys::plain).history;
        QVERIFY(cached.isPending());
        QVERIFY(cached.versions[0].dateExact);
        QCOMPARE(cached.terms.value(QStringLiteral("ja")).first().firstVersion, QStringLiteral("1.0"));
    }

    void optimizerHistoryAndPastTerms()
    {
        // A missing status falls back to off here, whereas a keyword history without a status is
        // rejected as malformed.
        const auto off = json::decode<OptimizerHistory>(optimizerNoStatus, json::Keys::wire);
        QCOMPARE(off.status, QStringLiteral("off"));
        // Past terms keep missing counts unset, unlike KeywordHistoryTerm, where they become 1.
        // With a default of 1, runText() would claim a run in 1 version that the answer never
        // reported.
        QVERIFY(!off.pastTerms[0].stints && !off.pastTerms[0].versions);  // not defaulted to 1
        QCOMPARE(off.pastTerms[0].id(), QStringLiteral("en-US|photo"));
        const auto full = json::decode<OptimizerHistory>(optimizerFull, json::Keys::wire);
        QCOMPARE(full.pastTerms[0].runText(), QStringLiteral("ran in 3 versions over 2 runs, removed in 2.4 on Mar 5, 2024"));
        QCOMPARE(full.pastTerms[0].verdictText(), QStringLiteral("You marked it: test again"));
        PastKeywordTerm bare;
        bare.term = QStringLiteral("x");
        // A missing locale leaves the part before the bar empty, so the bar is always present in
        // these ids.
        QCOMPARE(bare.id(), QStringLiteral("|x"));
    }

    void noteBodyAndAnswer()
    {
        KeywordNoteBody body{QStringLiteral("en-US"), QStringLiteral("photo"), std::nullopt, std::nullopt};
        // The comparison is on exact bytes, so it fixes the order of the keys as well as the
        // omission of unset fields.
        QCOMPARE(json::encode(body, json::Keys::wire), QByteArray("{\"locale\":\"en-US\",\"term\":\"photo\"}"));
        body.retest = QStringLiteral("skip");
        body.note = QStringLiteral("n");
        QCOMPARE(json::encode(body, json::Keys::wire),
                 QByteArray("{\"locale\":\"en-US\",\"term\":\"photo\",\"retest\":\"skip\",\"note\":\"n\"}"));
        QCOMPARE(json::decode<KeywordNoteResponse>(noteAnswer).note->retest, QStringLiteral("retest"));
        QVERIFY(!json::decode<KeywordNoteResponse>(noteAnswerEmpty).note);
    }

    void resolvedDefaultLocale()
    {
        KeywordHistory h;
        h.status = QStringLiteral("ready");
        QVERIFY(!keywordhistory::resolvedDefaultLocale(h));
        h.terms.insert(QStringLiteral("ja"), {});
        h.terms.insert(QStringLiteral("en-US"), {});
        // With no default set, the choice falls on en-US although ja was inserted first. Since
        // en-US also sorts before ja, this case does not tell a preference for en-US from taking
        // the first key.
        QCOMPARE(keywordhistory::resolvedDefaultLocale(h), QStringLiteral("en-US"));
        h.defaultLocale = QStringLiteral("ja");
        QCOMPARE(keywordhistory::resolvedDefaultLocale(h), QStringLiteral("ja"));  // found among the terms
        h.defaultLocale = QStringLiteral("fr");
        h.locales = {{QStringLiteral("de"), {}, {}}, {QStringLiteral("fr-CA"), {}, {}}};
        // The default fr is in neither the locales nor the terms, so the first listed locale wins.
        // It is not matched loosely to fr-CA, and the listed locales come before the en-US still
        // present in the terms.
        QCOMPARE(keywordhistory::resolvedDefaultLocale(h), QStringLiteral("de"));
    }

    void versionsNotesAndSharedField()
    {
        const KeywordHistory h = *wire(fullWire).history;
        // Only the first of the two versions has an en-US entry; the pending one has no locales
        // and is left out.
        QCOMPARE(keywordhistory::versionsWithEntries(h, QStringLiteral("en-US")).size(), 1);
        QVERIFY(keywordhistory::versionsWithEntries(h, QStringLiteral("ja")).isEmpty());
        // The history's source platform is ios, so the note about a shared field appears when
        // viewing mac and not when viewing ios itself.
        QVERIFY(keywordhistory::sharedKeywordFieldNote(h, StorePlatform::mac));
        QVERIFY(!keywordhistory::sharedKeywordFieldNote(h, StorePlatform::ios));

        // A locale without terms is not an error: the history comes back equal to the one passed
        // in, with no empty list added for fr.
        QCOMPARE(keywordhistory::applyingNote(h, QStringLiteral("fr"), QStringLiteral("photo"), {}, {}), h);
        KeywordHistory twice = h;
        // Repeats the first term at the end of the list. The checks below expect the copy at index
        // 2, so they depend on the fixture having exactly two en-US terms.
        twice.terms[QStringLiteral("en-US")].append(twice.terms[QStringLiteral("en-US")].first());
        const KeywordHistory noted = keywordhistory::applyingNote(twice, QStringLiteral("en-US"), QStringLiteral("photo"),
                                                                  QStringLiteral("retest"), std::nullopt);
        QCOMPARE(noted.terms[QStringLiteral("en-US")][0].retest, QStringLiteral("retest"));
        QVERIFY(!noted.terms[QStringLiteral("en-US")][0].note);  // an absent note clears it
        QCOMPARE(noted.terms[QStringLiteral("en-US")][2].note, QStringLiteral("flat"));  // only the first changes
    }

    void afterWindowText()
    {
        KeywordHistoryEntry e;
        QCOMPARE(e.afterWindowText(), QStringLiteral("14 days after"));
        // Being cut short outranks being unsettled: this row is both, and the text speaks of the
        // next version.
        KeywordHistoryAffected first = row(1, 2);
        first.cutShort = true;
        first.settled = false;
        KeywordHistoryAffected second = row(1, 2);
        second.settled = false;
        e.affected = {first, second};
        QCOMPARE(e.afterWindowText(), QStringLiteral("up to the day before the next version"));
        // Swapping the rows shows that the first one decides for the whole entry. The cut-short
        // row now comes second and has no effect, just as the unsettled second row has none in the
        // last case.
        e.affected = {second, first};
        QCOMPARE(e.afterWindowText(), QStringLiteral("so far (still inside 14 days)"));
        e.affected = {row(1, 2), second};
        QCOMPARE(e.afterWindowText(), QStringLiteral("14 days after"));
    }

    void movement_data()
    {
        using K = KeywordHistoryAffected::Movement::Kind;
        QTest::addColumn<KeywordHistoryAffected>("affected");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("places");
        // A smaller number is a better place, so 5 to 2 is up by 3 and 2 to 9 is down by 7. Places
        // is a positive distance, with the direction carried by the kind alone.
        QTest::newRow("up") << row(5, 2) << int(K::up) << qint64(3);
        QTest::newRow("down") << row(2, 9) << int(K::down) << qint64(7);
        // With a rank on one side only there is no distance to measure, so places stays 0.
        QTest::newRow("entered") << row({}, 12) << int(K::entered) << qint64(0);
        QTest::newRow("dropped out") << row(4, {}) << int(K::droppedOut) << qint64(0);
        QTest::newRow("unchanged") << row(4, 4) << int(K::unchanged) << qint64(0);
        QTest::newRow("neither") << row({}, {}) << int(K::none) << qint64(0);
        // An unchecked side cancels the comparison even though both ranks are present: 5 to 2
        // would otherwise read as up by 3.
        QTest::newRow("not checked before") << row(5, 2, false, true) << int(K::none) << qint64(0);
        QTest::newRow("not checked after") << row(5, 2, true, false) << int(K::none) << qint64(0);
    }
    void movement()
    {
        QFETCH(KeywordHistoryAffected, affected);
        QFETCH(int, kind);
        QFETCH(qint64, places);
        QCOMPARE(int(affected.movement().kind), kind);
        QCOMPARE(affected.movement().places, places);
    }

    void runAndVerdictTexts_data()
    {
        QTest::addColumn<std::optional<qint64>>("versions");
        QTest::addColumn<std::optional<qint64>>("stints");
        QTest::addColumn<std::optional<QString>>("removedIn");
        QTest::addColumn<std::optional<QString>>("removedDate");
        QTest::addColumn<QString>("text");
        using OI = std::optional<qint64>;
        using OS = std::optional<QString>;
        // A single run adds no "over" part, and the noun is singular for one version.
        QTest::newRow("one version") << OI(1) << OI(1) << OS() << OS() << QStringLiteral("ran in 1 version");
        // Both counts get thousands separators, so 1200 becomes 1,200 and 1001 becomes 1,001.
        QTest::newRow("grouped") << OI(1200) << OI(1001) << OS() << OS() << QStringLiteral("ran in 1,200 versions over 1,001 runs");
        // Zero versions and a present but empty removedIn are treated like missing ones, so the
        // whole text is empty, not a fragment.
        QTest::newRow("nothing") << OI(0) << OI() << OS(QString()) << OS() << QString();
        QTest::newRow("absent") << OI() << OI() << OS() << OS() << QString();
        // A date that cannot be read as a day is shown as it came, so the sentence stays complete.
        QTest::newRow("not a day") << OI() << OI() << OS(QStringLiteral("2.4")) << OS(QStringLiteral("soon"))
                                   << QStringLiteral("removed in 2.4 on soon");
        QTest::newRow("no date") << OI() << OI() << OS(QStringLiteral("2.4")) << OS() << QStringLiteral("removed in 2.4");
    }
    void runAndVerdictTexts()
    {
        QFETCH(std::optional<qint64>, versions);
        QFETCH(std::optional<qint64>, stints);
        QFETCH(std::optional<QString>, removedIn);
        QFETCH(std::optional<QString>, removedDate);
        QFETCH(QString, text);
        PastKeywordTerm t;
        t.term = QStringLiteral("x");
        t.versions = versions;
        t.stints = stints;
        t.removedIn = removedIn;
        t.removedDate = removedDate;
        QCOMPARE(t.runText(), text);
        // Verdict values are matched with their exact case, so capitals give no verdict at all.
        t.retest = QStringLiteral("RETEST");
        QVERIFY(!t.verdictText());
        t.retest = QStringLiteral("skip");
        QCOMPARE(t.verdictText(), QStringLiteral("You marked it: don\u2019t retest"));
    }

    void historyDates_data()
    {
        QTest::addColumn<std::optional<QString>>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << std::optional<QString>() << QString();
        QTest::newRow("empty") << std::optional<QString>(QString()) << QString();
        QTest::newRow("day") << std::optional<QString>(QStringLiteral("2024-03-05")) << QStringLiteral("Mar 5, 2024");
        // The day is taken from the text without converting time zones. In a zone two hours ahead
        // of UTC, 22:10 would become 00:10 on Mar 6.
        QTest::newRow("late timestamp stays on its day")
            << std::optional<QString>(QStringLiteral("2024-03-05T22:10:00Z")) << QStringLiteral("Mar 5, 2024");
        QTest::newRow("short") << std::optional<QString>(QStringLiteral("2024")) << QStringLiteral("2024");
        QTest::newRow("word") << std::optional<QString>(QStringLiteral("soon")) << QStringLiteral("soon");
    }
    void historyDates()
    {
        QFETCH(std::optional<QString>, day);
        QFETCH(QString, text);
        QCOMPARE(historyDateText(day), text);
    }

    void normalizedTerms_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("spaces") << QStringLiteral("  Photo   EDITOR ") << QStringLiteral("photo editor");
        // A run of whitespace collapses to one space whatever it is made of, so the pair \r\n
        // gives a single space between c and d.
        QTest::newRow("tabs and breaks") << QStringLiteral("a\tb\nc\r\nd") << QStringLiteral("a b c d");
        QTest::newRow("no-break and ideographic") << QStringLiteral("a\u00A0b\u3000c\u2003d") << QStringLiteral("a b c d");
        QTest::newRow("line separator and NEL") << QStringLiteral("a\u2028b\u0085c") << QStringLiteral("a b c");
        QTest::newRow("default case mapping") << QStringLiteral("\u0130STANBUL \u00C9T\u00C9") << QStringLiteral("i\u0307stanbul \u00E9t\u00E9");
        QTest::newRow("only spaces") << QStringLiteral(" \t ") << QString();
    }
    void normalizedTerms()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(normalizedKeywordTerm(input), output);
    }

    void scalarsAndTruncation()
    {
        KeywordHistoryEntry e;
        QCOMPARE(e.keywordsLength(), 0);
        e.keywords = QStringLiteral("a\U0001F600b\u00E9");  // an emoji is one scalar, two UTF-16 units
        // Four scalars take five UTF-16 units here, so QString::size() would give 5.
        QCOMPARE(e.keywordsLength(), 4);
        e.keywords = QStringLiteral("e\u0301");  // a decomposed letter is two scalars
        QCOMPARE(e.keywordsLength(), 2);
        // The result is three UTF-16 units long. Cutting at two units would split the emoji's
        // surrogate pair and leave half a character.
        QCOMPARE(keywordhistory::truncatedToScalars(QStringLiteral("a\U0001F600b"), 2), QStringLiteral("a\U0001F600"));
        QCOMPARE(keywordhistory::truncatedToScalars(QStringLiteral("a\U0001F600b"), 1), QStringLiteral("a"));
        QCOMPARE(keywordhistory::truncatedToScalars(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    }

    void draftTermsAndUsedBefore()
    {
        // The field splits at the ASCII comma, the full-width comma and the ideographic comma. Its
        // five pieces are normalized, the second photo editor is dropped as a duplicate and the
        // empty last piece is skipped, which leaves three terms in order of first appearance.
        const QString field = QStringLiteral("Photo Editor, photo  editor,PHOTO\uFF0C\u5199\u771F\u3001");
        QCOMPARE(draftKeywordTerms(field),
                 (QList<QString>{QStringLiteral("photo editor"), QStringLiteral("photo"), QStringLiteral("\u5199\u771F")}));
        QVERIFY(draftKeywordTerms(QStringLiteral(",,\u3001 ,")).isEmpty());

        PastKeywordTerm en{QStringLiteral("Photo  Editor"), QStringLiteral("en-US")};
        PastKeywordTerm gb{QStringLiteral("photo editor"), QStringLiteral("en-GB")};
        PastKeywordTerm split{QStringLiteral("photo,editor"), QStringLiteral("en-US")};  // never split at separators
        PastKeywordTerm jp{QStringLiteral("\u5199\u771F"), QStringLiteral("ja")};
        const QList<PastKeywordTerm> past{jp, en, split, gb};
        const QList<PastKeywordTerm> used = usedBeforeTerms(field, past);
        QCOMPARE(used.size(), 3);
        // Results follow the order of the draft, not of the past list: jp comes first in past but
        // last here because its term is last in the field. Matches for the same term, en and gb,
        // keep their order from past.
        QCOMPARE(used[0].id(), en.id());
        QCOMPARE(used[1].id(), gb.id());
        QCOMPARE(used[2].id(), jp.id());
        QVERIFY(usedBeforeTerms(QString(), past).isEmpty());
        QVERIFY(usedBeforeTerms(field, {}).isEmpty());
        // Keys are normalized terms, so "Photo  Editor" with two spaces and "photo editor" share
        // one key and both locales are kept under it.
        QCOMPARE(pastTermsByNormalizedTerm(past).value(QStringLiteral("photo editor")).size(), 2);
    }

    void searchRespectsCanonicalEquivalence_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("decomposed term, precomposed query") << QStringLiteral("cafe\u0301 finder") << QStringLiteral("caf\u00E9") << true;
        QTest::newRow("precomposed term, decomposed query") << QStringLiteral("caf\u00E9") << QStringLiteral("cafe\u0301") << true;
        QTest::newRow("inside words") << QStringLiteral("photo editor") << QStringLiteral("edit") << true;
        QTest::newRow("across words") << QStringLiteral("photo editor") << QStringLiteral("o e") << true;
        // The stored term is not lowercased before matching, so a lowercase query misses its
        // capitals.
        QTest::newRow("stored capitals") << QStringLiteral("Photo Editor") << QStringLiteral("photo") << false;
        QTest::newRow("empty query") << QStringLiteral("x") << QString() << true;
        // The query must occur as one continuous piece; having the same words in another order is
        // not a match.
        QTest::newRow("no match") << QStringLiteral("editor photo") << QStringLiteral("photo editor") << false;
    }
    void searchRespectsCanonicalEquivalence()
    {
        QFETCH(QString, term);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(keywordSearchMatches(term, query), found);
    }
};

// These tests create no widgets, so a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestHistoryModels)
#include "tst_models.moc"
