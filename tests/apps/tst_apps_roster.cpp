// The roster's stored sort, the order of apps (never-checked apps last for the top counts, stable
// ties) and the storefront filters.
#include "apps/AppsRoster.h"

#include <QTest>

namespace {

// The default check state marks the app as checked, so its top counts are taken as real. Pass
// never() or unknown() to test the other states.
TrackedAppListItem app(qint64 id, const QString &name, qint64 top10, qint64 top50, qint64 keywords,
                       RankCheckState checked = RankCheckState::checked(QStringLiteral("t")), const QString &country = QStringLiteral("us"))
{
    TrackedAppListItem a;
    a.id = id;
    a.name = name;
    a.inTop10 = top10;
    a.inTop50 = top50;
    a.keywordsCount = keywords;
    a.lastCheckedAt = checked;
    a.country = country;
    return a;
}

QList<qint64> ids(const QList<TrackedAppListItem> &apps)
{
    QList<qint64> out;
    for (const auto &a : apps)
        out.append(a.id);
    return out;
}

} // namespace

// QTest keeps column values in QVariant, so the optional type has to be declared as a metatype, at
// global scope and ahead of its first use in addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<AppSortState>)

class TestAppsRoster : public QObject {
    Q_OBJECT
private slots:
    // The rules these rows pin down: the text is split at colons, empty pieces are dropped, and
    // exactly two pieces must remain. The field name is case-sensitive. A direction of "a" means
    // ascending and another one, such as "x", descending.
    void parsesTheStoredSort_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<AppSortState>>("state");
        QTest::newRow("empty") << QString() << std::optional<AppSortState>();
        QTest::newRow("name") << QStringLiteral("name") << std::optional<AppSortState>();
        QTest::newRow("three pieces") << QStringLiteral("name:a:x") << std::optional<AppSortState>();
        QTest::newRow("capitalised") << QStringLiteral("Name:a") << std::optional<AppSortState>();
        // Dropping the empty piece leaves only "top10", one piece too few.
        QTest::newRow("no direction") << QStringLiteral("top10:") << std::optional<AppSortState>();
        QTest::newRow("name ascending") << QStringLiteral("name:a") << std::optional<AppSortState>(AppSortState{AppSortField::name, true});
        QTest::newRow("odd direction") << QStringLiteral("top10:x") << std::optional<AppSortState>(AppSortState{AppSortField::top10, false});
        // Four pieces, two of them empty, leave "keywords" and "a", which is a valid pair.
        QTest::newRow("empty pieces dropped") << QStringLiteral(":keywords::a") << std::optional<AppSortState>(AppSortState{AppSortField::keywords, true});
    }
    void parsesTheStoredSort()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<AppSortState>, state);
        QCOMPARE(parseAppSort(raw), state);
    }

    // The result is the text to store, in the form parseAppSort reads. A newly chosen field starts
    // in its own direction, names ascending and counts descending, whatever the previous sort was;
    // choosing the current field again flips it.
    void togglesTheSort()
    {
        QCOMPARE(toggledAppSort(std::nullopt, AppSortField::name), QStringLiteral("name:a"));
        QCOMPARE(toggledAppSort(std::nullopt, AppSortField::top50), QStringLiteral("top50:d"));
        QCOMPARE(toggledAppSort(AppSortState{AppSortField::top50, false}, AppSortField::top50), QStringLiteral("top50:a"));
        QCOMPARE(toggledAppSort(AppSortState{AppSortField::name, true}, AppSortField::keywords), QStringLiteral("keywords:d"));
    }

    // Only never() sends an app to the end. App 3 is unknown() and still takes its place by its
    // count of 7.
    void neverCheckedAppsGoLastBothWays()
    {
        const QList<TrackedAppListItem> apps{app(1, QStringLiteral("a"), 5, 9, 1, RankCheckState::never()),
                                             app(2, QStringLiteral("b"), 3, 9, 1),
                                             app(3, QStringLiteral("c"), 7, 9, 1, RankCheckState::unknown()),
                                             app(4, QStringLiteral("d"), 3, 9, 1),
                                             app(5, QStringLiteral("e"), 0, 9, 1, RankCheckState::never())};
        // Checked apps come first by count: 7 (app 3), then 3 and 3 (apps 2 and 4, in index
        // order). Apps 1 and 5 follow in index order; by count alone, the 5 of app 1 would have
        // put it second.
        QCOMPARE(ids(sortedApps(apps, {}, AppSortState{AppSortField::top10, false})), (QList<qint64>{3, 2, 4, 1, 5}));
        // Not the reverse of the descending result: the tied apps 2 and 4 keep their order, and
        // the 0 of app 5 does not bring it to the front.
        QCOMPARE(ids(sortedApps(apps, {}, AppSortState{AppSortField::top10, true})), (QList<qint64>{2, 4, 3, 1, 5}));
        // Ties keep the index order: every top-50 count is 9.
        QCOMPARE(ids(sortedApps(apps, {}, AppSortState{AppSortField::top50, true})), (QList<qint64>{2, 3, 4, 1, 5}));
    }

    void namesSortCaseInsensitively()
    {
        const QList<TrackedAppListItem> apps{app(1, QStringLiteral("beta"), 0, 0, 0), app(2, QStringLiteral("Alpha"), 0, 0, 0),
                                             app(3, QStringLiteral("alpha"), 0, 0, 0), app(4, QStringLiteral("Ćerry"), 0, 0, 0)};
        // Apps 2 and 3 differ only in case, so they tie and stay in index order.
        QCOMPARE(ids(sortedApps(apps, {}, AppSortState{AppSortField::name, true})), (QList<qint64>{2, 3, 1, 4}));
        // Descending turns the comparison round, not the finished list, so 2 still comes before 3.
        QCOMPARE(ids(sortedApps(apps, {}, AppSortState{AppSortField::name, false})), (QList<qint64>{4, 1, 2, 3}));
        // Without a sort the index order is left alone.
        QCOMPARE(ids(sortedApps(apps, {}, std::nullopt)), (QList<qint64>{1, 2, 3, 4}));
    }

    void filtersByStorefront()
    {
        const QList<TrackedAppListItem> apps{app(1, QStringLiteral("a"), 0, 0, 3, RankCheckState::unknown(), QStringLiteral("US")),
                                             app(2, QStringLiteral("b"), 0, 0, 9, RankCheckState::unknown(), QStringLiteral("de")),
                                             app(3, QStringLiteral("c"), 0, 0, 5, RankCheckState::unknown(), QStringLiteral("us"))};
        // The filter ignores case, so "us" keeps apps 1 and 3 and drops app 2 despite its highest
        // count. The remaining counts, 5 and 3, give the order 3, 1.
        QCOMPARE(ids(sortedApps(apps, QStringLiteral("us"), AppSortState{AppSortField::keywords, false})), (QList<qint64>{3, 1}));
        // An empty country means no filter, whereas one that matches no app gives an empty list.
        QCOMPARE(ids(countryFilteredApps(apps, QString())), (QList<qint64>{1, 2, 3}));
        QCOMPARE(ids(countryFilteredApps(apps, QStringLiteral("fr"))), QList<qint64>{});
        const QList<KeywordListSummary> lists{{1, QStringLiteral("x"), QStringLiteral("DE"), {}}, {2, QStringLiteral("y"), QStringLiteral("us"), 3}};
        QCOMPARE(countryFilteredLists(lists, QStringLiteral("de")).size(), 1);
    }

    // Only the exact text "Lists" selects the lists tab. Other case or an empty value falls back
    // to the apps tab.
    void storedTab()
    {
        QCOMPARE(appsTabFromStored(QStringLiteral("Lists")), AppsTab::lists);
        QCOMPARE(appsTabFromStored(QStringLiteral("lists")), AppsTab::apps);
        QCOMPARE(appsTabFromStored(QString()), AppsTab::apps);
    }

    void neverCheckedRowsShowADash()
    {
        AppsRosterModel model;
        // App 1 has a top-50 count of 4 that must stay hidden, since it was never checked. App 2
        // was checked, so its 0 is a real result and is shown as a number. The keyword count does
        // not depend on a check and appears for both.
        model.setApps({app(1, QStringLiteral("a"), 0, 4, 1234, RankCheckState::never()), app(2, QStringLiteral("b"), 0, 4, 2)});
        QCOMPARE(model.index(0, AppsRosterModel::top10Column).data().toString(), QStringLiteral("-"));
        QCOMPARE(model.index(0, AppsRosterModel::top50Column).data().toString(), QStringLiteral("-"));
        // Plain integers, no grouping.
        QCOMPARE(model.index(0, AppsRosterModel::keywordsColumn).data().toString(), QStringLiteral("1234"));
        QCOMPARE(model.index(1, AppsRosterModel::top10Column).data().toString(), QStringLiteral("0"));
    }

    // The painted cells a screen reader announces: the trend by its direction (the last value
    // against the first, as the line is coloured), the chevron as opening its app. Neither shows text.
    void trendAndChevronCellsAreNamed_data()
    {
        QTest::addColumn<QList<int>>("series");
        QTest::addColumn<QString>("trend");
        // Only the ends count: 4 against 1 is up, although the series falls from 5 to 3 on the
        // way. Likewise 3 against 3 is flat, and a single value has nothing to be compared with.
        QTest::newRow("up") << QList<int>{1, 5, 3, 4} << QStringLiteral("Trend up");
        QTest::newRow("down") << QList<int>{6, 9, 2} << QStringLiteral("Trend down");
        QTest::newRow("flat") << QList<int>{3, 1, 5, 3} << QStringLiteral("Trend flat");
        QTest::newRow("one value") << QList<int>{7} << QStringLiteral("No trend");
        QTest::newRow("none") << QList<int>{} << QStringLiteral("No trend");
    }
    void trendAndChevronCellsAreNamed()
    {
        QFETCH(QList<int>, series);
        QFETCH(QString, trend);
        TrackedAppListItem item = app(1, QStringLiteral("Habit Forge"), 2, 4, 9);
        item.visibilitySeries = series;
        AppsRosterModel model;
        model.setApps({item});
        QCOMPARE(model.index(0, AppsRosterModel::trendColumn).data(Qt::AccessibleTextRole).toString(), trend);
        QCOMPARE(model.index(0, AppsRosterModel::chevronColumn).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Open Habit Forge"));
        // An invalid QVariant is required, not an empty string, which would still count as valid.
        QVERIFY(!model.index(0, AppsRosterModel::trendColumn).data(Qt::DisplayRole).isValid());
        QVERIFY(!model.index(0, AppsRosterModel::chevronColumn).data(Qt::DisplayRole).isValid());
    }
};

// Runs on a QCoreApplication without a window system, which is enough for functions and models. A
// test that creates widgets would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestAppsRoster)
#include "tst_apps_roster.moc"
