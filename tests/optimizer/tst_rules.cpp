// The optimizer's text rules on Unicode tables: scalar lengths, budgets and their sentences,
// placement and density texts, keyword terms, listing words, clean-up, append and live matching.
#include "optimizer/OptimizerRules.h"

#include <QTest>

using namespace optimizer;

// Slots run in the order declared here. A slot whose name ends in _data fills a table, and Qt Test
// then calls the slot without that ending once per row; the three without a table run once. The
// rules take their whole input as arguments, so no row depends on an earlier one.
class TestOptimizerRules : public QObject {
    Q_OBJECT
private slots:
    void scalarLengths_data();
    void scalarLengths();
    void appStoreBudgets();
    void googlePlayBudgets();
    void placementAndDensity_data();
    void placementAndDensity();
    void terms_data();
    void terms();
    void words_data();
    void words();
    void cleanUp_data();
    void cleanUp();
    void append_data();
    void append();
    void liveMatches_data();
    void liveMatches();
    void joinsLines();
};

namespace {
// Only the limit matters to the budget tests. The draft's texts are passed to the rules
// separately, so the text and count in here stay blank.
MetadataField field(qint64 limit) { return MetadataField{QString(), 0, limit, false}; }
// Builds the limits that an analysis would bring. The third limit goes to the description or to
// the keywords, never to both, and without it both stay absent, which makes the rules fall back on
// their own limits.
MetadataAnalysis::Fields fields(qint64 title = 30, qint64 subtitle = 30, std::optional<qint64> third = std::nullopt, bool description = false)
{
    MetadataAnalysis::Fields f{field(title), field(subtitle), std::nullopt, std::nullopt};
    // Tests whether a third limit was given, not whether it is above zero.
    if (third && description)
        f.description = field(*third);
    else if (third)
        f.keywords = field(*third);
    return f;
}
// Takes two capital ASCII letters and gives one regional indicator for each: "US" becomes U+1F1FA
// and U+1F1F8. That is one flag on screen, two scalars and four UTF-16 units, so the three ways of
// counting give different results.
QString flag(const char *code) { return QString::fromUcs4(std::array<char32_t, 2>{char32_t(0x1F1E6 + code[0] - 'A'), char32_t(0x1F1E6 + code[1] - 'A')}.data(), 2); }
} // namespace

void TestOptimizerRules::scalarLengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("length");
    // The cast is needed: Qt Test checks the streamed type against the column's, and a plain 5 is
    // an int.
    QTest::newRow("ascii") << QStringLiteral("Photo") << qint64(5);
    QTest::newRow("flag counts 2") << flag("US") << qint64(2);
    // Forty UTF-16 units and ten visible flags, so neither QString::size() nor a count of visible
    // characters gives 20.
    QTest::newRow("ten flags count 20") << flag("JP").repeated(10) << qint64(20);
    QTest::newRow("skin tone counts 2") << QString::fromUcs4(std::array<char32_t, 2>{0x1F44D, 0x1F3FD}.data(), 2) << qint64(2);
    // A surrogate pair in UTF-16, where size() would say 2.
    QTest::newRow("astral counts 1") << QString::fromUcs4(std::array<char32_t, 1>{0x1D11E}.data(), 1) << qint64(1);
    // The text is counted as it stands, without composing it first: this and the next row look the
    // same but differ by one.
    QTest::newRow("combining accent counts 2") << QStringLiteral("e\u0301") << qint64(2);
    QTest::newRow("precomposed counts 1") << QStringLiteral("\u00e9") << qint64(1);
    QTest::newRow("untrimmed") << QStringLiteral("  a ") << qint64(4);
}

void TestOptimizerRules::scalarLengths()
{
    QFETCH(QString, text);
    QFETCH(qint64, length);
    QCOMPARE(scalarLength(text), length);
}

void TestOptimizerRules::appStoreBudgets()
{
    // A limit is inclusive: 30 of 30 passes, and empty texts are never over.
    QVERIFY(appStoreOverBudget(QString(30, u'a'), {}, {}, fields()).isEmpty());
    const auto over = appStoreOverBudget(QString(31, u'a'), QString(34, u'b'), QString(101, u'c'), fields());
    // Must come before the indexing below: a failed QCOMPARE leaves the function, so a shorter
    // list is never read past its end.
    QCOMPARE(over.size(), 3);
    QCOMPARE(over[0].label, QStringLiteral("Title"));
    QCOMPARE(over[1].message(), QStringLiteral("Subtitle is 34 of 30 characters and would be rejected by App Store Connect."));
    QCOMPARE(over[2].label, QStringLiteral("Keyword field"));
    QCOMPARE(over[2].limit, 100);  // fallback without a keyword field in the analysis
    // The analysis' own limit wins over the fallback: 101 is over 100 but within 120.
    QVERIFY(appStoreOverBudget({}, {}, QString(101, u'c'), fields(30, 30, 120)).isEmpty());
    // Ten flags: 20 scalars, within a limit of 20.
    QVERIFY(appStoreOverBudget(flag("DE").repeated(10), {}, {}, fields(20)).isEmpty());
}

void TestOptimizerRules::googlePlayBudgets()
{
    // The description has no limit in these fields, so 4000 is the rule's fallback; the 80 belongs
    // to the short description.
    const auto over = googlePlayOverBudget({}, {}, QString(4001, u'x'), fields(30, 80));
    QCOMPARE(over.size(), 1);
    QCOMPARE(over[0], (OverBudgetField{QStringLiteral("Full description"), 4001, 4000, QStringLiteral("the Google Play Console")}));
    QCOMPARE(over[0].message(), QStringLiteral("Full description is 4001 of 4000 characters and would be rejected by the Google Play Console."));
    QVERIFY(googlePlayOverBudget({}, {}, QString(4000, u'x'), fields(30, 80)).isEmpty());
    // value(0) gives a blank entry for an empty list, so a missing result fails on its label
    // instead of on the index.
    QCOMPARE(googlePlayOverBudget({}, QString(81, u's'), {}, fields(30, 80)).value(0).label, QStringLiteral("Short description"));
}

void TestOptimizerRules::placementAndDensity_data()
{
    // Every column is optional because absent and zero mean different things to the texts: no
    // count at all against a count of none.
    QTest::addColumn<std::optional<QString>>("placement");
    QTest::addColumn<std::optional<qint64>>("mentions");
    QTest::addColumn<std::optional<double>>("density");
    QTest::addColumn<std::optional<QString>>("flag");
    QTest::addColumn<std::optional<QString>>("summary");
    QTest::addColumn<std::optional<QString>>("note");
    // Typed, since a bare std::nullopt would not match the column's type.
    const std::optional<QString> none;
    const auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    // Without a count there is no summary either, though the placement is known.
    QTest::newRow("no mentions") << s("title") << std::optional<qint64>() << std::optional<double>() << none << none << none;
    // Zero mentions still give a summary, but the density note needs at least one.
    QTest::newRow("title, none in description") << s("title") << std::optional<qint64>(0) << std::optional<double>() << none
                                                << s("in title · not in description") << none;
    // 2.46 is rounded to one decimal, 2.5, and the flag adds "too often" to the summary, not to
    // the note.
    QTest::newRow("short, five, high") << s("short_description") << std::optional<qint64>(5) << std::optional<double>(2.46) << s("high")
                                       << s("in short description · 5 mentions · too often")
                                       << s("5 mentions in the description, 2.5% of its words");
    // With the description as placement, zero mentions means that the words occur apart from each
    // other. The flag is set here to show that it adds nothing when there is no mention.
    QTest::newRow("only words in description") << s("description") << std::optional<qint64>(0) << std::optional<double>() << s("high")
                                               << s("words only in description · never as a phrase") << none;
    // A subtitle placement is not named in the summary. One mention takes the singular, and 12.0
    // is written without its decimal.
    QTest::newRow("other field, one") << s("subtitle") << std::optional<qint64>(1) << std::optional<double>(12.0) << none
                                      << s("1 mention") << s("1 mention in the description, 12% of its words");
    // An absent density is written as 0% rather than dropping the note.
    QTest::newRow("description, density absent") << s("description") << std::optional<qint64>(3) << std::optional<double>() << none
                                                 << s("only in description · 3 mentions")
                                                 << s("3 mentions in the description, 0% of its words");
}

void TestOptimizerRules::placementAndDensity()
{
    QFETCH(std::optional<QString>, placement);
    QFETCH(std::optional<qint64>, mentions);
    QFETCH(std::optional<double>, density);
    // From here on this local hides the helper flag() in this function.
    QFETCH(std::optional<QString>, flag);
    QFETCH(std::optional<QString>, summary);
    QFETCH(std::optional<QString>, note);
    CoverageRow row;
    row.placement = placement;
    row.mentions = mentions;
    row.density = density;
    row.densityFlag = flag;
    QCOMPARE(row.placementSummary(), summary);
    QCOMPARE(row.densityNote(), note);
}

void TestOptimizerRules::terms_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("absent") << std::optional<QString>() << QStringList();
    QTest::newRow("empty") << std::optional<QString>(QString()) << QStringList();
    QTest::newRow("commas and spaces") << std::optional<QString>(QStringLiteral(" , ,, ")) << QStringList();
    // Each term is trimmed, line break included, and terms left blank are dropped.
    QTest::newRow("messy") << std::optional<QString>(QStringLiteral(" Photo,,editor ,  \n")) << QStringList{"Photo", "editor"};
    // Splitting neither folds case nor removes repeats; that is left to cleanedKeywords().
    QTest::newRow("repeats kept") << std::optional<QString>(QStringLiteral("a,A,a")) << QStringList{"a", "A", "a"};
}

void TestOptimizerRules::terms()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QStringList, terms);
    QCOMPARE(keywordFieldTerms(text), terms);
}

void TestOptimizerRules::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("punctuation") << QStringLiteral("Photo Editor: Pro-Filters") << QStringList{"Photo", "Editor", "Pro", "Filters"};
    QTest::newRow("apostrophe") << QStringLiteral("don't") << QStringList{"don", "t"};
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("separators only") << QStringLiteral("  - ") << QStringList();
    QTest::newRow("digits and scripts") << QStringLiteral("写真 2024 Ünïcode") << QStringList{"写真", "2024", "Ünïcode"};
    // The accent is a mark, not a letter. Splitting on it would give "cafe" and lose the accent.
    QTest::newRow("combining accent stays in word") << QStringLiteral("cafe\u0301 bar") << QStringList{QStringLiteral("cafe\u0301"), "bar"};
    QTest::newRow("emoji separates") << QStringLiteral("Snap") + flag("US") + QStringLiteral("Go") << QStringList{"Snap", "Go"};
}

void TestOptimizerRules::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(listingWords(text), words);
}

void TestOptimizerRules::cleanUp_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("duplicates");
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<QString>("result");
    // The first spelling stays: "Photo" is kept, and "photo" and "PHOTO" go as repeats of it.
    QTest::newRow("repeats and spaces") << QStringLiteral(" Photo ,editor,photo,, PHOTO ,maker") << QString() << QStringList()
                                        << QStringList() << QStringLiteral("Photo,editor,maker");
    // "editor" goes because it is listed as a duplicate and the title has that word in another
    // case. "Editor Pro" stays, as a term is compared whole and not word by word.
    QTest::newRow("duplicate of a title word") << QStringLiteral("editor,filters,Editor Pro") << QStringLiteral("Photo Editor")
                                               << QStringList{"editor"} << QStringList() << QStringLiteral("filters,Editor Pro");
    // A listed duplicate is checked against the title passed in, so a word that the title no
    // longer has keeps its place.
    QTest::newRow("duplicate not in title stays") << QStringLiteral("maker,filters") << QStringLiteral("Photo Editor")
                                                  << QStringList{"maker"} << QStringList() << QStringLiteral("maker,filters");
    QTest::newRow("ignored in any case") << QStringLiteral("The,photo,THE,the") << QString() << QStringList() << QStringList{"the"}
                                         << QStringLiteral("photo");
}

void TestOptimizerRules::cleanUp()
{
    QFETCH(QString, keywords);
    QFETCH(QString, title);
    QFETCH(QStringList, duplicates);
    QFETCH(QStringList, ignored);
    QFETCH(QString, result);
    // The third text is empty in all rows, so the title alone decides whether a duplicate goes.
    QCOMPARE(cleanedKeywords(keywords, title, QString(), duplicates, ignored), result);
}

void TestOptimizerRules::append_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("result");
    // The new term follows a bare comma, and the space already in the text is left alone.
    QTest::newRow("after a term") << QStringLiteral("photo, editor") << QStringLiteral("photo, editor,filter");
    QTest::newRow("after a comma") << QStringLiteral("photo,") << QStringLiteral("photo,filter");
    QTest::newRow("empty") << QString() << QStringLiteral("filter");
    // Blank text has no term to separate, so no comma is added, and the spaces stay.
    QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("   filter");
    // The last character that is not a space decides: a comma before trailing spaces is not
    // doubled.
    QTest::newRow("comma then space") << QStringLiteral("photo, ") << QStringLiteral("photo, filter");
}

void TestOptimizerRules::append()
{
    QFETCH(QString, keywords);
    QFETCH(QString, result);
    QCOMPARE(appendedKeyword(keywords, QStringLiteral("filter")), result);
}

void TestOptimizerRules::liveMatches_data()
{
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("draft");
    QTest::addColumn<bool>("keywordField");
    QTest::addColumn<bool>("same");
    QTest::newRow("case and ends") << QStringLiteral("Photo Editor") << QStringLiteral("  photo editor\n") << false << true;
    QTest::newRow("one word more") << QStringLiteral("Photo Editor") << QStringLiteral("Photo Editor Pro") << false << false;
    // As a keyword field both sides are compared as sets, so order, case, spaces and the repeated
    // "photo" make no difference.
    QTest::newRow("term sets") << QStringLiteral("photo,editor") << QStringLiteral("Editor, photo, photo") << true << true;
    // The sets must be equal; holding all live terms and one more is not a match.
    QTest::newRow("one more term") << QStringLiteral("photo,editor") << QStringLiteral("editor,photo,maker") << true << false;
}

void TestOptimizerRules::liveMatches()
{
    QFETCH(QString, live);
    QFETCH(QString, draft);
    QFETCH(bool, keywordField);
    QFETCH(bool, same);
    QCOMPARE(liveValueMatches(live, draft, keywordField), same);
}

void TestOptimizerRules::joinsLines()
{
    // A run of breaks becomes one space, whether it is a blank line or CR LF, and the separator at
    // the end leaves no trailing space.
    QCOMPARE(joinedLines(QStringLiteral("One\n\nTwo\r\nThree\u2028")), QStringLiteral("One Two Three"));
}

// No widget or font is needed here, so a QCoreApplication is enough and no display is opened.
QTEST_GUILESS_MAIN(TestOptimizerRules)
#include "tst_rules.moc"
