// The Metadata tab's lower cards, offscreen: the change timeline (day grouping and labels, scope,
// market and field filters, count line, no-match block), the change previews by field, and the
// markets and localizations cards.
#include "appdetail/metadata/ChangePreview.h"
#include "appdetail/metadata/MarketsCards.h"
#include "appdetail/metadata/MetadataTab.h"
#include "appdetail/metadata/MetadataTimeline.h"
#include "support/LayoutCheck.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Cards.h"
#include "ui/controls/SymbolView.h"

#include <QAccessible>
#include <QLabel>
#include <QSettings>
#include <QTest>

using namespace appdetail;
using Scope = MetadataTimelineFilter::Scope;

namespace {
// An absent side is nullopt, which differs from an empty text. The added list stays unset; the
// screenshot test fills it in itself.
MetadataChange change(const QString &field, std::optional<MetadataValue> from = std::nullopt, std::optional<MetadataValue> to = std::nullopt)
{
    MetadataChange c;
    c.field = field;
    c.from = from;
    c.to = to;
    return c;
}

MetadataValue text(const QString &t)
{
    return MetadataValue::fromText(t);
}

// With no further arguments the item holds one title change in the "us" market, which is what the
// grouping and label tests need. The time text in "at" is not set here.
MetadataChangeItem item(qint64 id, bool self, std::optional<QString> date, QList<MetadataChange> changes = {change(QStringLiteral("title"))},
                        std::optional<QString> country = QStringLiteral("us"))
{
    MetadataChangeItem i;
    i.id = id;
    i.isSelf = self;
    i.date = date;
    i.country = country;
    i.appName = self ? QStringLiteral("Habit Forge") : QStringLiteral("Rival");
    // An empty list leaves the optional unset instead of storing an empty list, so passing {}
    // builds an item that has no changes at all.
    if (!changes.isEmpty())
        i.changes = changes;
    return i;
}

// Five items, two of them the app's own, over two days and two markets.
AppDetail timelineDetail()
{
    AppDetail d;
    d.trackedApp.country = QStringLiteral("us");
    d.trackedApp.platform = StorePlatform::ios;
    // Ids 1 and 4 are the app's own, 2, 3 and 5 belong to a rival. Item 2 is the only one in "gb"
    // and the only price change, item 3 has nothing but a subtitle, and item 4 has both title and
    // subtitle. The filter tests below rely on exactly this mix, so changing one item alters
    // several expected lists.
    d.metadataChanges = {item(1, true, QStringLiteral("2026-03-02")),
                         item(2, false, QStringLiteral("2026-03-02"), {change(QStringLiteral("price"))}, QStringLiteral("gb")),
                         item(3, false, QStringLiteral("2026-03-01"), {change(QStringLiteral("subtitle"))}),
                         item(4, true, QStringLiteral("2026-03-01"), {change(QStringLiteral("title")), change(QStringLiteral("subtitle"))}),
                         item(5, false, QStringLiteral("2026-02-27"))};
    MarketListing us, gb;
    us.country = QStringLiteral("us");
    gb.country = QStringLiteral("gb");
    gb.price = 1.99;
    gb.currency = QStringLiteral("GBP");
    d.marketListings = {us, gb};
    // Only "us" gets a storefront name. "gb" has a listing but no name, which makes the market
    // picker fall back to the code.
    d.storefronts = {Storefront{QStringLiteral("us"), QStringLiteral("United States")}};
    return d;
}

// Entries are found by object name and identified by their "itemId" property. They come back in
// the order of the widget tree, so the comparisons check the order of the timeline as well as its
// contents.
QList<qint64> shownIds(const QWidget *body)
{
    QList<qint64> ids;
    for (const QWidget *entry : body->findChildren<QWidget *>(QStringLiteral("entry")))
        ids << entry->property("itemId").toLongLong();
    return ids;
}

QStringList pillLabels(const QList<FilterPill *> &pills)
{
    QStringList out;
    for (const FilterPill *p : pills)
        out << p->label();
    return out;
}

QString labelText(const QWidget *root, const QString &name)
{
    const auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<none>");
}
} // namespace

// Tests that need filter state to last, or the listing to follow the market, go through
// MetadataTab. Tests of what one set of data shows build a MetadataChangesBody, a ChangePreview or
// a card directly.
class MetadataCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The names must be set before QSettings is used: the default constructor picks its store
        // from them, so clear() then empties this test's own settings and not those of another
        // program.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_metadata_cards"));
        QSettings().clear();
        // Fonts are registered before any widget is built, because text widths feed into the
        // layout checks.
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    // Consecutive items of one date share a block; a date that comes back starts a new one.
    void dayGrouping_data()
    {
        QTest::addColumn<QStringList>("dates");  // "-" for an item without a date
        QTest::addColumn<QList<int>>("blocks");
        // The third item interrupts March 2, so the fourth opens a new block: sizes 2, 1, 1.
        // Sorting or collecting by date would give 3 and 1 instead.
        QTest::newRow("returning day") << QStringList{"2026-03-02", "2026-03-02", "2026-03-01", "2026-03-02"} << QList<int>{2, 1, 1};
        QTest::newRow("undated together") << QStringList{"-", "-"} << QList<int>{2};
        // Having no date acts as a value of its own. Undated neighbours join, but the dated item
        // between these two keeps them apart.
        QTest::newRow("undated then dated") << QStringList{"-", "2026-03-02", "-"} << QList<int>{1, 1, 1};
        // Grouping compares the raw text, so two items dated "soon" share a block although no date
        // can be read from it.
        QTest::newRow("unparsable day") << QStringList{"soon", "soon", "2026-03-02"} << QList<int>{2, 1};
    }
    void dayGrouping()
    {
        QFETCH(QStringList, dates);
        QFETCH(QList<int>, blocks);
        QList<MetadataChangeItem> items;
        for (const QString &d : dates)
            items << item(items.size() + 1, true, d == QLatin1String("-") ? std::nullopt : std::optional(d));
        QList<int> sizes;
        for (const auto &day : MetadataTimelineFilter::days(items))
            sizes << day.entries.size();
        // The grouping is checked on its own first, then through the widget, so a failure shows
        // whether the rule or the display is at fault.
        QCOMPARE(sizes, blocks);
        AppDetail d;
        d.metadataChanges = items;
        // Built with default filters, so each item must appear: the block count follows the
        // grouping and the entry count equals the input, with nothing lost or drawn twice.
        MetadataChangesBody body(d, {});
        QCOMPARE(body.dayBlockCount(), blocks.size());
        QCOMPARE(shownIds(&body).size(), items.size());
    }

    void dayLabel_data()
    {
        QTest::addColumn<QString>("date");  // "-" for none
        QTest::addColumn<QString>("at");    // "-" for none
        // The number of strings tells the test which form to expect: three for a readable date,
        // one for a fallback text.
        QTest::addColumn<QStringList>("label");  // day-month, year, weekday; or the one text
        QTest::newRow("date") << "2026-03-02" << "06:00" << QStringList{"Mar 2", "2026", "Monday"};
        QTest::newRow("last day of year") << "2025-12-31" << "-" << QStringList{"Dec 31", "2025", "Wednesday"};
        QTest::newRow("not a date") << "soon" << "06:00" << QStringList{"soon"};
        // The text has the right pattern, but February has no 30th, so it cannot become a date and
        // is shown as it came.
        QTest::newRow("impossible day") << "2026-02-30" << "-" << QStringList{"2026-02-30"};
        // The time text is used just when there is no date. In the "soon" row above, a time of
        // 06:00 is present and the unreadable date still wins.
        QTest::newRow("no date, time") << "-" << "yesterday" << QStringList{"yesterday"};
        QTest::newRow("no date, no time") << "-" << "-" << QStringList{"Earlier"};
    }
    void dayLabel()
    {
        QFETCH(QString, date);
        QFETCH(QString, at);
        QFETCH(QStringList, label);
        MetadataChangeItem i = item(1, true, date == QLatin1String("-") ? std::nullopt : std::optional(date));
        if (at != QLatin1String("-"))
            i.at = at;
        // The day is put together by hand from the item's date and the item itself, so this tests
        // the label without the grouping.
        const MetadataDayLabel l = metadataDayLabel({i.date, {i}});
        if (label.size() == 3)
            QCOMPARE((QStringList{l.dayMonth, l.year, l.weekday}), label);
        else
            QCOMPARE(l.text, label.first());
        // The parsed date must be set exactly when the three-part form is used, so callers can use
        // it to choose between the parts and the single text.
        QCOMPARE(l.date.has_value(), label.size() == 3);
        // A day without entries has no item to take a time from and must still give a label.
        QCOMPARE(metadataDayLabel({std::nullopt, {}}).text, QStringLiteral("Earlier"));
    }

    void scopePillsAndCountLine()
    {
        const AppDetail d = timelineDetail();
        MetadataTab tab;
        tab.setDetail(d);
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        MetadataChangesBody *body = tab.changesBody();
        QCOMPARE(pillLabels(body->scopePills()), (QStringList{"Everything", "My app", "Competitors"}));
        // The counts come from the fixture: items 1 and 4 are the app's own, 2, 3 and 5 are
        // competitors.
        QCOMPARE(body->scopePills().at(1)->count(), std::optional<qint64>(2));
        QCOMPARE(body->scopePills().at(2)->count(), std::optional<qint64>(3));
        // With all five items visible there is nothing to explain, so the count line is left out
        // and not shown as "5 of 5".
        QVERIFY(!body->findChild<QLabel *>(QStringLiteral("countLine")));
        body->scopePills().at(2)->click();
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        // The body is asked for again after the click, so the checks do not depend on the pointer
        // taken before the filter changed. The other tests that use a tab do the same.
        body = tab.changesBody();
        QVERIFY(body->scopePills().at(2)->isActive());
        QCOMPARE(shownIds(body), (QList<qint64>{2, 3, 5}));
        QCOMPARE(labelText(body, QStringLiteral("countLine")), QStringLiteral("Showing 3 of 5 captured changes."));
        // The pills count the full list whatever the filters are.
        QCOMPARE(body->scopePills().at(1)->count(), std::optional<qint64>(2));

        // Only the app's own items: "Competitors" counts 0 and cannot be chosen.
        AppDetail own = d;
        // Indexes 0 and 3 are ids 1 and 4, so no competitor item remains.
        own.metadataChanges = {d.metadataChanges.at(0), d.metadataChanges.at(3)};
        MetadataChangesBody ownBody(own, {});
        QVERIFY(!ownBody.scopePills().at(2)->isEnabled());
        QCOMPARE(ownBody.scopePills().at(2)->count(), std::optional<qint64>(0));
        // "My app" stays enabled at count 0.
        AppDetail rivals = d;
        // Index 1 is id 2, a competitor's item. The two pills differ on purpose in this test: at
        // count 0 "Competitors" is disabled and "My app" can still be chosen.
        rivals.metadataChanges = {d.metadataChanges.at(1)};
        MetadataChangesBody rivalBody(rivals, {});
        QVERIFY(rivalBody.scopePills().at(1)->isEnabled());
    }

    void itemWithoutChangesCountsInFullList()
    {
        AppDetail d = timelineDetail();
        // The second item has no changes at all, so it gets no entry but still counts in the
        // total. The line reads "1 of 2" even though no filter is set.
        d.metadataChanges = {item(1, true, QStringLiteral("2026-03-02")), item(2, true, QStringLiteral("2026-03-02"), {})};
        MetadataTab tab;
        tab.setDetail(d);
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        QCOMPARE(shownIds(tab.changesBody()), QList<qint64>{1});
        QCOMPARE(labelText(tab.changesBody(), QStringLiteral("countLine")), QStringLiteral("Showing 1 of 2 captured changes."));
    }

    void marketOptions()
    {
        AppDetail d = timelineDetail();
        // A second storefront for a code already in the list tests duplicates: the first name is
        // kept and the market is listed once.
        d.storefronts << Storefront{QStringLiteral("us"), QStringLiteral("Second name")};
        const QList<Storefront> options = metadataMarketOptions(d);
        // "All markets" comes first, then the markets in listing order. "gb" has no storefront
        // entry, so its upper-case code serves as the name.
        QCOMPARE(options, (QList<Storefront>{{"all", "All markets"}, {"us", "United States"}, {"gb", "GB"}}));
        MetadataChangesBody two(d, {});
        QVERIFY(two.marketPicker());
        // Removes the "gb" listing and leaves one market, where a picker would offer no real
        // choice. Item 2 is still a "gb" change, so the picker depends on the listings and not on
        // the markets found in the timeline.
        d.marketListings.removeLast();
        MetadataChangesBody one(d, {});
        QVERIFY(!one.marketPicker());
    }

    void fieldPills_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("pills");
        QTest::newRow("title and price") << QStringList{"price", "title"} << QStringList{"Title", "Price"};
        // One pill could not narrow anything down, so with a single filterable field the row of
        // pills stays empty.
        QTest::newRow("only title") << QStringList{"title"} << QStringList{};
        // Subtitle gets no pill and does not count towards the two that are needed, so title is
        // left alone and its pill is dropped as well.
        QTest::newRow("subtitle never") << QStringList{"subtitle", "title"} << QStringList{};
        // The pills follow a fixed order, not the order in which the changes arrive.
        QTest::newRow("fixed order") << QStringList{"version", "icon", "description"} << QStringList{"Icon", "Description", "Version"};
    }
    void fieldPills()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, pills);
        QList<MetadataChange> changes;
        for (const QString &f : fields)
            changes << change(f);
        AppDetail d;
        // One item carries all the fields, so the pills are gathered from the changes inside an
        // item and not from the number of items.
        d.metadataChanges = {item(1, true, QStringLiteral("2026-03-02"), changes)};
        MetadataChangesBody body(d, {});
        QCOMPARE(pillLabels(body.fieldPills()), pills);
    }

    void fieldFilterHidesSubtitleOnlyItems()
    {
        MetadataTab tab;
        tab.setDetail(timelineDetail());
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        // The fixture also has subtitle changes in items 3 and 4, and they add no pill here.
        QCOMPARE(pillLabels(tab.changesBody()->fieldPills()), (QStringList{"Title", "Price"}));
        tab.changesBody()->fieldPills().first()->click();
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        QVERIFY(tab.changesBody()->fieldPills().first()->isActive());
        // Item 2 changed its price and item 3 its subtitle, so both drop out, while item 4 stays
        // for its title.
        QCOMPARE(shownIds(tab.changesBody()), (QList<qint64>{1, 4, 5}));
        // Item 4 keeps only its title change.
        QCOMPARE(tab.changesBody()->findChildren<ChangePreview *>().size(), 3);
        // Clicking the active pill a second time removes the field filter and all five items
        // return.
        tab.changesBody()->fieldPills().first()->click();
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        QCOMPARE(shownIds(tab.changesBody()).size(), 5);
    }

    // The market picker filters the timeline and switches the listing; "Clear filters" returns both.
    void marketFilterAndClear()
    {
        MetadataTab tab;
        tab.setDetail(timelineDetail());
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        // Looks the label up on each call, so it reads the summary that is current after a market
        // change and not one from an earlier listing card.
        auto summary = [&tab] { return tab.listingCard()->findChild<QLabel *>(QStringLiteral("summary"))->text(); };
        // Before a market is chosen the listing is the one for the tracked app's own country,
        // "us".
        QVERIFY(summary().startsWith(QStringLiteral("🇺🇸 US")));
        // One pick has two effects: the timeline shrinks to item 2, and the listing card changes
        // to the "gb" listing with its 1.99 in GBP shown as £1.99.
        tab.changesBody()->marketPicker()->pick(QStringLiteral("gb"));
        QCOMPARE(tab.filters().market, QStringLiteral("gb"));
        QCOMPARE(shownIds(tab.changesBody()), QList<qint64>{2});
        QVERIFY(summary().startsWith(QStringLiteral("🇬🇧 GB")));
        QVERIFY(summary().contains(QStringLiteral("£1.99")));
        tab.changesBody()->scopePills().at(1)->click();  // my app, in gb: nothing
        // Both own items are in "us", so "gb" and "My app" together match nothing. That brings up
        // the no-match block with its clear button, which is not the same as the text for a
        // timeline without any changes.
        QVERIFY(tab.changesBody()->findChild<QWidget *>(QStringLiteral("noMatch")));
        QCOMPARE(tab.changesBody()->dayBlockCount(), 0);
        tab.changesBody()->findChild<AppButton *>(QStringLiteral("clearFilters"))->click();
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        // One click on the clear button has to undo the market and the scope together; the listing
        // card then returns to "us" as well.
        QCOMPARE(tab.filters().market, QStringLiteral("all"));
        QCOMPARE(int(tab.filters().scope), int(Scope::all));
        QCOMPARE(shownIds(tab.changesBody()).size(), 5);
        QVERIFY(summary().startsWith(QStringLiteral("🇺🇸 US")));
        // The filters outlive a reload of the detail.
        tab.changesBody()->scopePills().at(2)->click();
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        // A new detail object arrives while "Competitors" is active. The filters are held by the
        // tab and applied again to the new data, so a refresh does not undo the user's choice.
        tab.setDetail(timelineDetail());
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        QCOMPARE(int(tab.filters().scope), int(Scope::competitors));
        QVERIFY(tab.changesBody()->scopePills().at(2)->isActive());
    }

    void emptyTimeline()
    {
        AppDetail d = timelineDetail();
        d.metadataChanges.clear();
        MetadataTab tab;
        tab.setDetail(d);
        QM_VERIFY_LAYOUT_SHOWN(tab, 960, 700);
        QVERIFY(tab.changesBody()->findChild<QLabel *>(QStringLiteral("emptyText")));
        // With no changes there is nothing to filter, so the whole bar is absent and not just
        // empty.
        QVERIFY(!tab.changesBody()->findChild<QWidget *>(QStringLiteral("filterBar")));
        // The fixture has no availability data and no languages, so the markets and localizations
        // cards are missing from the list.
        QCOMPARE(tab.cardNames(), (QStringList{"listing", "metadataChangesCard"}));
    }

    void fieldLabel_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("name") << "name" << "Title";
        QTest::newRow("title") << "title" << "Title";
        QTest::newRow("short description") << "short_description" << "Short description";
        // A field without its own label gets a capital at the start of each word. An underscore
        // does not separate words, so this stays one word, whereas the spaces in the next row give
        // three.
        QTest::newRow("other") << "release_notes" << "Release_notes";
        QTest::newRow("other words") << "in app events" << "In App Events";
        QTest::newRow("case sensitive") << "Title" << "Title";
    }
    void fieldLabel()
    {
        QFETCH(QString, field);
        QFETCH(QString, label);
        QCOMPARE(appdetail::changeFieldLabel(field), label);
    }

    // What each form shows: the caption, the old and new texts, and whether the arrow is there.
    void previewForms_data()
    {
        QTest::addColumn<QString>("field");
        // An invalid QVariant stands for an absent value. QVariant("") is valid and stands for an
        // empty text, which the "empty old text" row needs.
        QTest::addColumn<QVariant>("from");  // invalid: absent
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("oldText");  // "<none>" when not shown
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("arrows");
        QTest::newRow("name") << "name" << QVariant("Photo Fixer") << QVariant("Photo Fixer Pro") << "TITLE" << "Photo Fixer" << "Photo Fixer Pro" << 1;
        // Compare with the next row: without an old text a subtitle keeps its arrow, but a
        // description shows the new text alone.
        QTest::newRow("subtitle without old") << "subtitle" << QVariant() << QVariant("Edit fast") << "SUBTITLE" << "<none>" << "Edit fast" << 1;
        QTest::newRow("description without old") << "description" << QVariant() << QVariant("New words") << "DESCRIPTION" << "<none>" << "New words" << 0;
        QTest::newRow("price numbers") << "price" << QVariant(0.99) << QVariant(1.99) << "PRICE" << "0.99" << "1.99" << 1;
        // A whole number loses its decimals, so 2.0 is shown as "2" while 1.5 keeps its fraction.
        QTest::newRow("whole number") << "price" << QVariant(1.5) << QVariant(2.0) << "PRICE" << "1.5" << "2" << 1;
        // An old value that is present but empty is treated like a missing one: no old label, and
        // no arrow pointing from nothing.
        QTest::newRow("empty old text") << "version" << QVariant("") << QVariant("2.0") << "VERSION" << "<none>" << "2.0" << 0;
        QTest::newRow("other field") << "release_notes" << QVariant("a") << QVariant("b") << "RELEASE_NOTES" << "a" << "b" << 1;
        // The caption is the field's label in capitals. This field has a label with a space, so
        // its underscore is gone, unlike "RELEASE_NOTES" above. With no new value the arrow stays.
        QTest::newRow("short description") << "short_description" << QVariant("a") << QVariant() << "SHORT DESCRIPTION" << "a" << "<none>" << 1;
    }
    void previewForms()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(QString, caption);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, arrows);
        const auto value = [](const QVariant &v) -> std::optional<MetadataValue> {
            if (!v.isValid())
                return std::nullopt;
            // The QVariant's type chooses between text and number, so table rows must write prices
            // as numbers: "0.99" in quotes would skip the number formatting.
            return v.typeId() == QMetaType::QString ? text(v.toString()) : MetadataValue::fromNumber(v.toDouble());
        };
        ChangePreview preview(change(field, value(from), value(to)));
        QCOMPARE(labelText(&preview, QStringLiteral("fieldLabel")), caption);
        QCOMPARE(labelText(&preview, QStringLiteral("old")), oldText);
        QCOMPARE(labelText(&preview, QStringLiteral("new")), newText);
        QCOMPARE(preview.findChildren<SymbolView *>(QStringLiteral("arrow")).size(), arrows);
        // The old text is struck through for the title and the short description, and plain in the
        // other rows that show one, such as price and version. Rows without an old label skip the
        // check.
        if (const auto *old = preview.findChild<QLabel *>(QStringLiteral("old")))
            QCOMPARE(old->font().strikeOut(), field == QLatin1String("name") || field == QLatin1String("short_description"));
    }

    void screenshotAndIconPreviews()
    {
        // The counts and the list of added images are separate data: 5 and 6 make the count text,
        // while the two addresses make the thumbnails.
        MetadataChange shots = change(QStringLiteral("screenshots"), MetadataValue::fromNumber(5), MetadataValue::fromNumber(6));
        shots.added = QList<QString>{QStringLiteral("https://img.example.test/1.png"), QStringLiteral("file:///etc/passwd")};
        ChangePreview withCount(shots);
        QCOMPARE(labelText(&withCount, QStringLiteral("count")), QStringLiteral("5 → 6"));
        // A screen reader reads the change, not "right arrow".
        QAccessibleInterface *count = QAccessible::queryAccessibleInterface(withCount.findChild<QLabel *>(QStringLiteral("count")));
        // The query gives a null pointer when a widget has no accessible interface, so this must
        // come before the name is read.
        QVERIFY(count);
        QCOMPARE(count->text(QAccessible::Name), QStringLiteral("5 to 6"));
        const auto thumbs = withCount.findChildren<RoundedRemoteImage *>();
        // The file address still gets its thumbnail frame. It simply has no address to load, so
        // the strip keeps one place per added image.
        QCOMPARE(thumbs.size(), 2);
        QCOMPARE(thumbs.first()->size(), QSize(64, 118));
        QVERIFY(thumbs.first()->hasAddress());
        QVERIFY(!thumbs.last()->hasAddress());  // only http and https are fetched
        // With the old count gone "5 → 6" cannot be written, so the count label disappears and the
        // strip of images remains.
        shots.from.reset();
        ChangePreview stripOnly(shots);
        QVERIFY(!stripOnly.findChild<QLabel *>(QStringLiteral("count")));
        QCOMPARE(stripOnly.findChildren<RoundedRemoteImage *>().size(), 2);

        ChangePreview icon(change(QStringLiteral("icon"), text(QStringLiteral("https://img.example.test/old.png"))));
        const auto icons = icon.findChildren<RoundedRemoteImage *>();
        // Only the old icon is given, yet both 44 by 44 frames and the arrow are built. The new
        // side stays an empty frame, so the layout does not depend on which image is known.
        QCOMPARE(icons.size(), 2);
        QCOMPARE(icons.at(0)->size(), QSize(44, 44));
        QVERIFY(icons.at(0)->hasAddress());
        QVERIFY(!icons.at(1)->hasAddress());
        QCOMPARE(icon.findChildren<SymbolView *>(QStringLiteral("arrow")).size(), 1);
    }

    void marketTexts()
    {
        // The flags after the code are, judging by the results below, live, new and left. "de"
        // sets all three to test overlap: it is listed as live, and among the changes "left" takes
        // precedence over "new".
        const QList<MarketAvailability> availability{{QStringLiteral("us"), true, false, false},
                                                     {QStringLiteral("gb"), true, true, false},
                                                     {QStringLiteral("fr"), false, false, true},
                                                     {QStringLiteral("de"), true, true, true}};
        QCOMPARE(liveMarketLabels(availability), (QStringList{"🇺🇸 US", "🇬🇧 GB", "🇩🇪 DE"}));
        // The bool in each tag is true for a market that was left and false for a new one. "us" is
        // live without a change and gets no tag.
        QCOMPARE(recentMarketChanges(availability), (QList<MarketChangeTag>{{"🇬🇧 GB - new market", false},
                                                                           {"🇫🇷 FR - left", true},
                                                                           {"🇩🇪 DE - left", true}}));
        // A three-letter code has no flag, so the flag part is empty and the space before the code
        // remains.
        QCOMPARE(marketLabel(QStringLiteral("xyz")), QStringLiteral(" XYZ"));
    }

    void languageChip_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("chip");
        QTest::newRow("en") << "en" << "English · en";
        // The language name comes from the part before the hyphen, and the full code follows
        // unchanged, so regional variants can still be told apart.
        QTest::newRow("pt-BR") << "pt-BR" << "Portuguese · pt-BR";
        QTest::newRow("zh-Hans") << "zh-Hans" << "Chinese · zh-Hans";
        // A code without a known name shows itself in capitals in place of the name.
        QTest::newRow("unknown") << "xx" << "XX · xx";
    }
    void languageChip()
    {
        QFETCH(QString, code);
        QFETCH(QString, chip);
        QCOMPARE(languageChipText(code), chip);
    }

    void marketsAndLocalizationsCards()
    {
        AppDetail d;
        QVERIFY(!marketsCard(d));
        d.localizationHints = {QStringLiteral("de")};
        QVERIFY(!localizationsCard(d));  // hints alone make no card
        // A list that is present but empty is handled like no list at all: still no card.
        d.trackedApp.languages = QList<QString>{};
        QVERIFY(!localizationsCard(d));
        d.trackedApp.languages = QList<QString>{QStringLiteral("en"), QStringLiteral("pt-BR")};
        // The card is created without a parent, so the unique_ptr deletes it at the end of the
        // test.
        std::unique_ptr<QWidget> languages(localizationsCard(d));
        QCOMPARE(languages->findChild<FlowChips *>()->items(), (QStringList{"English · en", "Portuguese · pt-BR"}));
        // The hint "de" now appears as a tag next to the languages, although alone it was not
        // enough for a card.
        QCOMPARE(languages->findChild<Tag *>()->text(), QStringLiteral("🇩🇪 DE"));

        // "fr" is not live and has been left. The card therefore shows the not-live label in place
        // of the chips, plus one red tag for the market that was left.
        d.availability = {{QStringLiteral("fr"), false, false, true}};
        std::unique_ptr<QWidget> notLive(marketsCard(d));
        QVERIFY(notLive->findChild<QLabel *>(QStringLiteral("notLive")));
        QVERIFY(!notLive->findChild<FlowChips *>());
        const auto tags = notLive->findChildren<Tag *>();
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first()->color(), Theme::negativeRed());
        d.availability = {{QStringLiteral("us"), true, false, false}};
        std::unique_ptr<QWidget> quiet(marketsCard(d));
        QVERIFY(quiet->findChildren<Tag *>().isEmpty());  // no "Last 60 days:" row
    }
};

// Widgets, fonts and the accessibility query need a full QApplication, which this macro creates
// when the widgets module is in use; the guiless variant would not do.
QTEST_MAIN(MetadataCardsTest)
#include "tst_metadata_cards.moc"
