// The Keywords tab's filter and the tracked keyword table's sort, the page's small rules
// (tabs, confirmation titles, change colours, store page address, top counts).
#include "appdetail/AppDetailTypes.h"
#include "appdetail/keywords/TrackedKeywordOrder.h"

#include <QtTest>

using namespace appdetail;

namespace {
// "term:popularity:difficulty:current:band:source" with "-" for absent values.
TrackedKeywordRow keywordOrderRow(qint64 id, const QString &fields)
{
    // Fields are read by position with value(), which gives an empty string past the end, so a
    // short spec is allowed: "a:30" sets popularity 30 and leaves difficulty, position, band and
    // source absent.
    const QStringList p = fields.split(u':');
    TrackedKeywordRow r;
    r.id = id;
    r.term = p.value(0);
    r.country = QStringLiteral("us");
    // An empty field and "-" both mean absent. Other text goes through toInt(), which gives 0 for
    // a non-number, so a typo in a spec becomes a real 0 and not a missing value.
    auto opt = [](const QString &s) { return s == QLatin1String("-") || s.isEmpty() ? std::optional<int>() : std::optional<int>(s.toInt()); };
    r.popularity = opt(p.value(1));
    r.difficulty = opt(p.value(2));
    r.current = opt(p.value(3));
    // The band's label is the same text in each row built here, so it cannot influence an expected
    // order; the band number is what differs.
    if (const auto band = opt(p.value(4)))
        r.demand = DemandBand{*band, QStringLiteral("x")};
    // The source stays unset unless the sixth field is filled, which lets a row without a
    // popularity number be either plainly missing or marked "below_floor".
    if (!p.value(5).isEmpty() && p.value(5) != QLatin1String("-"))
        r.popularitySource = p.value(5);
    return r;
}

// Ids count from 1 in spec order, while the indexes that visibleKeywordIndexes returns count from
// 0. The copiedTerms test passes ids, termsOf takes indexes; mixing them up would shift each
// result by one row.
QList<TrackedKeywordRow> rows(const QStringList &specs)
{
    QList<TrackedKeywordRow> out;
    for (int i = 0; i < specs.size(); ++i)
        out.append(keywordOrderRow(i + 1, specs.at(i)));
    return out;
}

// Joins the terms in index order, so one string comparison checks both which rows are visible and
// how they are sorted. Terms in specs must not contain a space, or the joined text becomes
// ambiguous.
QString termsOf(const QList<TrackedKeywordRow> &keywords, const QList<qsizetype> &indexes)
{
    QStringList terms;
    for (qsizetype i : indexes)
        terms.append(keywords.at(i).term);
    return terms.join(u' ');
}
} // namespace

// Lets the two enums travel through QVariant, which addColumn and QFETCH use to store test data.
// The macro has to stand at global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(KeywordSortField)
Q_DECLARE_METATYPE(StorePlatform)

class KeywordOrderTest : public QObject {
    Q_OBJECT
private slots:
    void sortOrder_data()
    {
        QTest::addColumn<StorePlatform>("platform");
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<KeywordSortField>("field");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("expected");

        // Rows a and e tie at 30. Rows b and d both lack a number, but d carries the "below_floor"
        // source and so ranks as 5, while b has nothing to rank by.
        const QStringList pop{QStringLiteral("a:30"), QStringLiteral("b:-"), QStringLiteral("c:70"), QStringLiteral("d:-:::-:below_floor"),
                              QStringLiteral("e:30")};
        QTest::newRow("popularity descending, missing last, below floor as 5")
            << StorePlatform::ios << pop << KeywordSortField::popularity << false << "c a e d b";
        // Ascending is not the descending list reversed: d comes first with its 5, then a and e
        // still in list order, then c with 70, and b stays at the end.
        QTest::newRow("popularity ascending, missing still last")
            << StorePlatform::ios << pop << KeywordSortField::popularity << true << "d a e c b";
        // Row a has popularity 90 but no band. On Google Play it still goes last in both
        // directions, which shows that the number is not used as a fallback for the band.
        const QStringList bands{QStringLiteral("a:90::::"), QStringLiteral("b::::3"), QStringLiteral("c::::1"), QStringLiteral("d::::5")};
        QTest::newRow("google play sorts by demand band, rows without a band last")
            << StorePlatform::android << bands << KeywordSortField::popularity << false << "d b c a";
        QTest::newRow("google play ascending, without a band still last")
            << StorePlatform::android << bands << KeywordSortField::popularity << true << "c b d a";
        // Rows a and d share position 12 to test ties, and b has no position at all.
        const QStringList pos{QStringLiteral("a:::12"), QStringLiteral("b:::-"), QStringLiteral("c:::3"), QStringLiteral("d:::12")};
        QTest::newRow("position ascending: best rank first, unranked last")
            << StorePlatform::ios << pos << KeywordSortField::position << true << "c a d b";
        // Descending puts 12, 12 and 3 in that order with a before d. Reversing the ascending
        // result would give "b d a c", so direction has to be applied to the comparison and not to
        // the finished list.
        QTest::newRow("position descending: unranked still last, ties keep server order")
            << StorePlatform::ios << pos << KeywordSortField::position << false << "a d c b";
        const QStringList diff{QStringLiteral("a::50"), QStringLiteral("b::-"), QStringLiteral("c::10")};
        QTest::newRow("difficulty ascending") << StorePlatform::ios << diff << KeywordSortField::difficulty << true << "c a b";
        // "Alpha" and "alpha" count as equal, so they keep their list order here and in the
        // descending row below, where a reversed list would swap them.
        const QStringList terms{QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("gamma")};
        QTest::newRow("keyword ascending, case-insensitive, equal terms stable")
            << StorePlatform::ios << terms << KeywordSortField::keyword << true << "Alpha alpha beta gamma";
        QTest::newRow("keyword descending") << StorePlatform::ios << terms << KeywordSortField::keyword << false << "gamma beta Alpha alpha";
    }
    void sortOrder()
    {
        QFETCH(StorePlatform, platform);
        QFETCH(QStringList, specs);
        QFETCH(KeywordSortField, field);
        QFETCH(bool, ascending);
        QFETCH(QString, expected);
        const auto keywords = rows(specs);
        const KeywordSort sort{field, ascending};
        // A default KeywordFilterState lets each row through, so the expected strings name all
        // rows and a difference points to the sort.
        QCOMPARE(termsOf(keywords, visibleKeywordIndexes(keywords, KeywordFilterState{}, sort, platform)), expected);
        // The pairwise comparison agrees with the sorted list.
        const auto order = visibleKeywordIndexes(keywords, KeywordFilterState{}, sort, platform);
        // keywordOrder acts as a "comes before" test. For each pair of neighbours the later row
        // must not come before the earlier one; tied rows give false both ways and therefore pass.
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY(!keywordOrder(sort, platform, keywords.at(order.at(i)), keywords.at(order.at(i - 1))));
    }

    // Each step feeds the previous result back in, so the order of the calls matters. The same
    // column again flips the direction; another column starts in its own first direction,
    // descending for popularity and ascending for keyword and position.
    void headerClicks()
    {
        KeywordSort s = defaultKeywordSort();
        QCOMPARE(s, (KeywordSort{KeywordSortField::popularity, false}));
        s = nextKeywordSort(s, KeywordSortField::popularity);
        QCOMPARE(s, (KeywordSort{KeywordSortField::popularity, true}));
        s = nextKeywordSort(s, KeywordSortField::keyword);
        QCOMPARE(s, (KeywordSort{KeywordSortField::keyword, true}));
        s = nextKeywordSort(s, KeywordSortField::keyword);
        QCOMPARE(s, (KeywordSort{KeywordSortField::keyword, false}));
        s = nextKeywordSort(s, KeywordSortField::position);
        QCOMPARE(s, (KeywordSort{KeywordSortField::position, true}));
        // Popularity starts descending again although it was ascending when last left: no
        // direction is remembered per column.
        s = nextKeywordSort(s, KeywordSortField::popularity);
        QCOMPARE(s, (KeywordSort{KeywordSortField::popularity, false}));
    }

    void filter_data()
    {
        QTest::addColumn<StorePlatform>("platform");
        // All five commas must be written even when the values are empty, because the test reads
        // the six parts with at(), which does not accept a missing index.
        QTest::addColumn<QString>("filter");  // "popMin,popMax,diffMin,diffMax,listing,country"
        QTest::addColumn<QString>("expected");

        // a: pop 30 diff 40 in listing; b: pop - diff 80; c: band 3 diff 20 (GB); d: pop 60 diff - in listing=false
        QTest::newRow("no filter keeps every row") << StorePlatform::ios << ",,,,all," << "a b c d";
        // Only row a has in-listing set to true. Row d is false, b and c were not set, and all
        // three count as gaps.
        QTest::newRow("gaps keep rows whose in-listing is false or missing") << StorePlatform::ios << ",,,,gaps," << "b c d";
        QTest::newRow("in listing") << StorePlatform::ios << ",,,,inListing," << "a";
        // Row c has a band but no popularity number, so on iOS a minimum of 20 drops it along with
        // b; 30 and 60 pass.
        QTest::newRow("popularity bound drops rows without a number") << StorePlatform::ios << "20,,,,all," << "a d";
        QTest::newRow("bounds are inclusive") << StorePlatform::ios << "30,30,,,all," << "a";
        // Row d has popularity 60, which is above 40, yet it is dropped on Android because it has
        // no band. Together with the next row this places band 3's comparison value at 40 or more
        // but below 43.
        QTest::newRow("band 3 passes a minimum of 40") << StorePlatform::android << "40,,,,all," << "c";
        QTest::newRow("band 3 fails a minimum of 43") << StorePlatform::android << "43,,,,all," << "";
        // Difficulties 40 and 20 are within the maximum of 50, 80 is not, and d has no value to
        // compare.
        QTest::newRow("difficulty bound drops rows without difficulty") << StorePlatform::ios << ",,,50,all," << "a c";
        QTest::newRow("lower-case country matches any case") << StorePlatform::ios << ",,,,all,gb" << "c";
        // Row c's own country is "GB" and still fails to match "GB": the row's code is lower-cased
        // for the comparison, the filter's is not. Code that sets the filter must supply a
        // lower-case country.
        QTest::newRow("upper-case filter country matches nothing") << StorePlatform::ios << ",,,,all,GB" << "";
    }
    void filter()
    {
        QFETCH(StorePlatform, platform);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QList<TrackedKeywordRow> keywords = rows({QStringLiteral("a:30:40"), QStringLiteral("b:-:80"), QStringLiteral("c::20:::"),
                                                  QStringLiteral("d:60:-")});
        // The spec string has no place for in-listing or country, so these are set afterwards by
        // index. The later edits depend on the row order a, b, c, d.
        keywords[0].inListing = true;
        keywords[2].demand = DemandBand{3, QStringLiteral("Medium")};
        keywords[2].country = QStringLiteral("GB");
        keywords[3].inListing = false;
        const QStringList f = filter.split(u',');
        KeywordFilterState state;
        // Here just the empty string means no bound; "-" has no special meaning as it does in
        // keywordOrderRow and would be read as 0.
        auto opt = [](const QString &s) { return s.isEmpty() ? std::optional<int>() : std::optional<int>(s.toInt()); };
        state.popMin = opt(f.at(0));
        state.popMax = opt(f.at(1));
        state.diffMin = opt(f.at(2));
        state.diffMax = opt(f.at(3));
        state.listing = *KeywordFilterState::listingScopeFromRaw(f.at(4));
        state.country = f.at(5);
        // Sorting by term makes each expected list alphabetical on both platforms, so the results
        // depend on the filter alone.
        const KeywordSort byTerm{KeywordSortField::keyword, true};
        QCOMPARE(termsOf(keywords, visibleKeywordIndexes(keywords, state, byTerm, platform)), expected);
    }

    void copiedTermsIgnoreTheFilterAndFollowTheSort()
    {
        // Popularity 10, 90 and 50 under the default descending sort gives b, c, a, whatever order
        // the selected ids come in.
        const auto keywords = rows({QStringLiteral("a:10"), QStringLiteral("b:90"), QStringLiteral("c:50")});
        QCOMPARE(copiedTerms(keywords, {1, 2, 3}, defaultKeywordSort(), StorePlatform::ios), QStringLiteral("b, c, a"));
        QCOMPARE(copiedTerms(keywords, {1}, defaultKeywordSort(), StorePlatform::ios), QStringLiteral("a"));
        QCOMPARE(copiedTerms(keywords, {}, defaultKeywordSort(), StorePlatform::ios), QString());
    }

    void storedTab_data()
    {
        QTest::addColumn<QString>("stored");
        // The enum is stored as an int, so this column needs no metatype declaration and a failure
        // prints plain numbers.
        QTest::addColumn<int>("tab");
        QTest::newRow("exact title") << "Ratings & reviews" << int(DetailTab::ratings);
        // Titles are matched with their exact letter case. A near miss falls back to the Keywords
        // tab, the same as an unknown or empty value.
        QTest::newRow("other letter case") << "performance" << int(DetailTab::keywords);
        QTest::newRow("unknown") << "Reviews" << int(DetailTab::keywords);
        QTest::newRow("empty") << "" << int(DetailTab::keywords);
    }
    void storedTab()
    {
        QFETCH(QString, stored);
        QFETCH(int, tab);
        QCOMPARE(int(detailTabFromStored(stored)), tab);
    }

    void confirmationTitles()
    {
        QCOMPARE(bulkRemoveTitle(1), QStringLiteral("Remove 1 keyword?"));
        QCOMPARE(bulkRemoveTitle(3), QStringLiteral("Remove 3 keywords?"));
        QCOMPARE(keywordRemovalTitle(QStringLiteral("habit app")), QStringLiteral("Stop tracking \u201Chabit app\u201D?"));
        // Without a name the title says "this app" instead of leaving a gap in the sentence.
        QCOMPARE(competitorRemovalTitle(std::nullopt), QStringLiteral("Remove this app as a competitor?"));
        QCOMPARE(competitorRemovalTitle(QStringLiteral("Nova")), QStringLiteral("Remove Nova as a competitor?"));
    }

    void deltaColours_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("change");
        QTest::addColumn<int>("role");
        // For crashes and deletions a rise is bad, for downloads a rise is good, so the sign alone
        // does not decide the colour. Zero is neutral even for a metric where less is better.
        QTest::newRow("rise in crashes") << "crashes" << 3.0 << int(Theme::Role::negativeRed);
        QTest::newRow("fall in deletions") << "deletions" << -1.0 << int(Theme::Role::positiveGreen);
        QTest::newRow("fall in downloads") << "downloads" << -2.0 << int(Theme::Role::negativeRed);
        QTest::newRow("rise in downloads") << "downloads" << 2.0 << int(Theme::Role::positiveGreen);
        QTest::newRow("no change") << "crashes" << 0.0 << int(Theme::Role::textSecondary);
    }
    void deltaColours()
    {
        QFETCH(QString, metric);
        QFETCH(double, change);
        QFETCH(int, role);
        QCOMPARE(int(deltaRole(metric, change)), role);
    }

    // The store page button opens only web addresses.
    void storePageAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("shown");
        QTest::newRow("https") << "https://apps.apple.com/us/app/id1" << true;
        QTest::newRow("http") << "http://play.google.com/store/apps/details?id=a.b" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // This address points at a store too, but its scheme is neither http nor https, so it gets
        // no button.
        QTest::newRow("custom scheme") << "itms-apps://apps.apple.com/app/id1" << false;
        // The scheme is allowed here, but the space in the host makes the address invalid, so
        // checking the scheme alone would not be enough.
        QTest::newRow("not a url") << "http://exa mple.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void storePageAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, shown);
        QCOMPARE(storePageButtonUrl(url).has_value(), shown);
        // An absent address is not one of the table's rows, as the column holds a plain QString;
        // this check repeats with each row.
        QVERIFY(!storePageButtonUrl(std::nullopt));
    }

    void topCountBounds()
    {
        // Both limits are inclusive. Positions 10 and 1 make top10 equal 2, and 50 joins them for
        // a top50 of 3; 51 and the unranked entry count in neither.
        const TopCounts c = topCounts({10, 50, 51, std::nullopt, 1});
        QCOMPARE(c.top10, 2);
        QCOMPARE(c.top50, 3);
        QCOMPARE(ratingLabel(std::nullopt), QStringLiteral("RATING"));
        QCOMPARE(ratingLabel(1204), QStringLiteral("1,204 ratings"));
        QCOMPARE(ratingText(std::nullopt), QStringLiteral("-"));
        // The rating is rounded to one decimal, so 4.46 becomes 4.5 and is not cut to 4.4.
        QCOMPARE(ratingText(4.46), QStringLiteral("4.5"));
    }
};

// Runs with a QCoreApplication, so nothing tested here may create widgets or use fonts. The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(KeywordOrderTest)
#include "tst_keyword_order.moc"
