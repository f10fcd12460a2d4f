// App Store Connect documents and the pure operations on them: store codes, live texts and
// seeds, assembling versions, the upload cap, error codes, owned listings and the wire forms.
#include "appstoreconnect/ASCClient.h"
#include "appstoreconnect/ASCModels.h"
#include "appstoreconnect/ASCSetup.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "appstoreconnect/IntegrationsResponse.h"
#include "appstoreconnect/OwnedAppsImporter.h"
#include "appstoreconnect/Uploaders.h"

#include <QJsonDocument>
#include <QTest>

#include "AppleAnswers.h"

using PlatformGroups = QList<std::pair<QString, int>>;
using KeptCounts = QHash<QString, int>;
// QTest identifies a table column by its meta type, so the types declared here can be used with
// addColumn and QFETCH.
Q_DECLARE_METATYPE(VersionLookup)
Q_DECLARE_METATYPE(SyncSummary)

namespace {

// Decodes each body as one page of a listing answer. The order of the list is the order of the
// pages, and assemble depends on it: an earlier page wins for a version id, a later one for an
// included localization.
QList<ASCListingVersionsPage> pages(const QList<QByteArray> &docs)
{
    QList<ASCListingVersionsPage> out;
    for (const QByteArray &d : docs)
        out.append(json::decode<ASCListingVersionsPage>(d, json::Keys::plain));
    return out;
}

// Builds count versions whose ids are the prefix plus a running index, so a result can be checked
// for both membership and order. No dates are set, because the cap works on the order of the list.
// A null platform becomes an absent one, while an empty but non-null string would stay a present
// value.
QList<ASCListingVersion> versions(const QString &platform, int count, const QString &prefix)
{
    QList<ASCListingVersion> out;
    for (int i = 0; i < count; ++i)
        out.append(ASCListingVersion{prefix + QString::number(i), QStringLiteral("1.%1").arg(i), std::nullopt,
                                     platform.isNull() ? std::nullopt : std::optional<QString>(platform), std::nullopt, {}});
    return out;
}

// Parsing both sides of a comparison makes key order and white space irrelevant. Bytes that are
// not a JSON object give an empty object, so a typo in an expected literal shows up as a mismatch
// against a non-empty body.
QJsonObject object(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

// Each private slot is one test, and a slot named with the suffix _data fills the table for the
// slot of the same name, which then runs once per row. The class has no fields: each test builds
// its input itself or takes it from the answers in AppleAnswers.h, so tests do not depend on each
// other's order. Expectations are written as values, and absence is kept apart from emptiness
// throughout.
class TestAscModels : public QObject {
    Q_OBJECT
private slots:
    // The expected code is a null QString where no store should result, since a string column
    // cannot hold an absent optional. The test checks isNull rather than comparing with "",
    // because QString treats null and empty as equal.
    void storeCode_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");  // null: no code
        QTest::newRow("region") << "en-US" << "us";
        QTest::newRow("pt-BR") << "pt-BR" << "br";
        // Hans is a script and not a region, so the store cannot be read off the tag and comes
        // from a lookup. The next row shows that the lookup ignores case.
        QTest::newRow("table") << "zh-Hans" << "cn";
        QTest::newRow("table upper case") << "ZH-HANT" << "tw";
        QTest::newRow("language only") << "fr" << "fr";
        QTest::newRow("table ja") << "ja" << "jp";
        // A region that is present but is no two-letter country gives no code at all. There is no
        // fallback to the language part, which would have produced "es".
        QTest::newRow("three-digit region") << "es-419" << QString();
        // A bare language may stand for its country, as "fr" does above, but "ca" is refused: as a
        // store code it means Canada, which is where en-CA lands in the live texts test below.
        QTest::newRow("catalan") << "ca" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("dash only") << "--" << QString();
    }
    void storeCode()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(ASCListingRead::storeCode(locale), code.isNull() ? std::nullopt : std::optional<QString>(code));
        // A locale that is absent altogether is accepted as input and gives no code. This does not
        // depend on the row and is simply repeated for each.
        QCOMPARE(ASCListingRead::storeCode(std::nullopt), std::nullopt);
    }

    // Several locales can share one store, so records are merged field by field. Here en-CA and
    // fr-CA both map to "ca": the later name "Nom" replaces "English name", while the subtitle and
    // the keywords stay from en-CA because fr-CA has none. An absent field never erases an earlier
    // value.
    void liveByStoreTakesTheLastLocalizationCarryingAField()
    {
        ASCListingRead read;
        // App info records and version records use the same row type, in the order locale,
        // keywords, subtitle, name. Info rows leave the keywords empty and version rows leave the
        // last two empty. The es-419 row has no store code, so its texts must not show up
        // anywhere.
        read.info = {{QStringLiteral("en-CA"), {}, QStringLiteral("English sub"), QStringLiteral("English name")},
                     {QStringLiteral("fr-CA"), {}, {}, QStringLiteral("Nom")},
                     {QStringLiteral("de-DE"), {}, {}, {}},
                     {QStringLiteral("es-419"), {}, QStringLiteral("ignored"), QStringLiteral("ignored")}};
        read.version = {{QStringLiteral("en-CA"), QStringLiteral("a,b"), {}, {}}, {QStringLiteral("fr-CA"), {}, {}, {}}};
        const auto live = read.liveByStore();
        QCOMPARE(live.size(), 2);
        // The members of the expected value are ordered name, subtitle, keywords, which is not the
        // order of the rows above.
        QCOMPARE(live.value(QStringLiteral("ca")), (ASCLiveMetadata{QStringLiteral("Nom"), QStringLiteral("English sub"), QStringLiteral("a,b")}));
        QVERIFY(live.contains(QStringLiteral("de")));  // a record with all fields absent is still kept
        QCOMPARE(live.value(QStringLiteral("de")), ASCLiveMetadata{});
    }

    // Seeds are the keyword field split at commas, trimmed and freed of blanks, followed by the
    // whole subtitle as one more seed. Duplicates are found without regard to case and the first
    // spelling stays: "Photo Editor" and the subtitle "FILTERS" both vanish behind earlier
    // entries, leaving three seeds for "us".
    void seedKeywords()
    {
        ASCListingRead read;
        read.version = {{QStringLiteral("en-US"), QStringLiteral("photo editor, filters,,collage, Photo Editor"), {}, {}},
                        {QStringLiteral("de-DE"), QStringLiteral(" , ,"), {}, {}},
                        {QStringLiteral("fr-FR"), QStringLiteral(" ,"), {}, {}},
                        {QStringLiteral("ca"), QStringLiteral("dropped"), {}, {}}};
        read.info = {{QStringLiteral("en-US"), {}, QStringLiteral("FILTERS"), QStringLiteral("App name never seeds")},
                     {QStringLiteral("fr-FR"), {}, QStringLiteral("Retouche photo"), {}},
                     {QStringLiteral("de-DE"), {}, QStringLiteral(""), {}}};
        const auto seeds = read.seedKeywordsByCountry();
        QCOMPARE(seeds.value(QStringLiteral("us")), (QStringList{QStringLiteral("photo editor"), QStringLiteral("filters"), QStringLiteral("collage")}));
        QCOMPARE(seeds.value(QStringLiteral("fr")), QStringList{QStringLiteral("Retouche photo")});
        QVERIFY(!seeds.contains(QStringLiteral("de")));
        // Only "us" and "fr" remain: "de" has no seeds, and the bare locale "ca" has no store
        // code, so its keyword is dropped.
        QCOMPARE(seeds.size(), 2);
    }

    // A country keeps its first hundred seeds. Of kw0 to kw149 the last one kept is kw99, and the
    // subtitle is lost as well because it is added after the keywords.
    void seedKeywordsKeepTheFirstHundred()
    {
        QStringList many;
        for (int i = 0; i < 150; ++i)
            many << QStringLiteral("kw%1").arg(i);
        ASCListingRead read;
        read.version = {{QStringLiteral("en-US"), many.join(QLatin1Char(',')), {}, {}}};
        read.info = {{QStringLiteral("en-US"), {}, QStringLiteral("subtitle after the cut"), {}}};
        const QStringList seeds = read.seedKeywordsByCountry().value(QStringLiteral("us"));
        QCOMPARE(seeds.size(), 100);
        QCOMPARE(seeds.last(), QStringLiteral("kw99"));
    }

    // Joins the pages of one answer into a single list. Versions and included localizations are
    // collected across the pages before references are resolved, so a reference on page 1 can be
    // answered by a record from page 2.
    void assemble()
    {
        // Page 1: v1 (blank version string, so v1 on page 2 is taken), v2 with three references,
        // one of them missing and one with a blank locale; an item of another type.
        const QByteArray page1 = R"({"data":[
            {"id":"v1","attributes":{"versionString":"  ","platform":"IOS","createdDate":"2024-03-01"}},
            {"id":"v2","attributes":{"versionString":" 2.0\n","appStoreState":"READY_FOR_SALE","platform":"IOS","createdDate":"2024-05-01"},
             "relationships":{"appStoreVersionLocalizations":{"data":[{"id":"l1"},{"id":"missing"},{"id":"l2"},{"id":"l3"}]}}},
            {"id":"v3","attributes":{"versionString":"0.9"}}],
          "included":[{"type":"appStoreVersionLocalizations","id":"l1","attributes":{"locale":"en-US","keywords":" old "}},
                      {"type":"appStoreVersionLocalizations","id":"l2","attributes":{"locale":"  ","keywords":"x"}},
                      {"type":"appStoreVersions","id":"l3","attributes":{"locale":"de-DE","keywords":"wrong type"}}]})";
        // The first usable version with an id wins, so "dup" does not replace 2.0. A version
        // skipped for its blank string does not claim its id, which is why v1 is taken from here
        // with MAC_OS. Localizations go the other way: this l1 replaces the one from page 1. The
        // record l9 without attributes must not fail the decode.
        const QByteArray page2 = R"({"data":[
            {"id":"v1","attributes":{"versionString":"1.0","platform":"MAC_OS","createdDate":"2024-03-01"}},
            {"id":"v2","attributes":{"versionString":"dup"}},
            {"id":"v4","attributes":{"versionString":"1.5","createdDate":"2024-03-01"},
             "relationships":{"appStoreVersionLocalizations":{"data":[{"id":"l4"}]}}}],
          "included":[{"type":"appStoreVersionLocalizations","id":"l1","attributes":{"locale":"en-US","keywords":"new"}},
                      {"type":"appStoreVersionLocalizations","id":"l4","attributes":{"locale":"fr-FR","keywords":"   "}},
                      {"type":"appStoreVersionLocalizations","id":"l9"}]})";
        const QList<ASCListingVersion> out = ASCListingVersion::assemble(pages({page1, page2}));
        QStringList order;
        for (const auto &v : out)
            order << v.id;
        // Newest first by createdAt text; equal dates keep page order; undated last.
        QCOMPARE(order, (QStringList{QStringLiteral("v2"), QStringLiteral("v1"), QStringLiteral("v4"), QStringLiteral("v3")}));
        // The version string is trimmed, including the line break it arrived with.
        QCOMPARE(out[0].version, QStringLiteral("2.0"));
        QCOMPARE(out[0].state, QStringLiteral("READY_FOR_SALE"));
        // Four references leave one localization: "missing" matches no record, l2 has a blank
        // locale, and l3 belongs to a record of another type. The keywords are "new" because the
        // later page's l1 counts.
        QCOMPARE(out[0].localizations, (QList<ASCListingVersion::Localization>{{QStringLiteral("en-US"), QStringLiteral("new")}}));
        QCOMPARE(out[1].platform, QStringLiteral("MAC_OS"));
        // Blank keywords become absent, but the localization itself stays, since its locale is
        // usable.
        QCOMPARE(out[2].localizations, (QList<ASCListingVersion::Localization>{{QStringLiteral("fr-FR"), std::nullopt}}));
        QCOMPARE(out[3].createdAt, std::nullopt);
    }

    // Apple's dates carry the offset of their day: around a change of offset, their text sorts
    // otherwise than their instants.
    void assembleOrdersByInstant()
    {
        // Compared as text, 01:30-07:00 would sort as newer than 01:10-08:00, although it is forty
        // minutes earlier. The dates therefore have to be turned into instants before sorting.
        // Versions whose date gives no instant go to the end instead of being dropped.
        QStringList order;
        for (const auto &v : ASCListingVersion::assemble(pages({appleanswers::kVersionsAcrossOffsetChange})))
            order << v.id;
        // 01:10-08:00 is 09:10Z, after 01:30-07:00 (08:30Z), after 08:00Z.
        QCOMPARE(order, (QStringList{QStringLiteral("v-winter"), QStringLiteral("v-summer"), QStringLiteral("v-utc"),
                                     QStringLiteral("v-unreadable"), QStringLiteral("v-undated")}));
    }

    // One attribute type serves two kinds of record: app infos carry "state" and versions carry
    // "appVersionState", both next to the older "appStoreState". The older field alone is enough
    // to count as live, and a pre-order counts as live too.
    void liveRecordStates_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<bool>("live");
        QTest::newRow("live app info") << QByteArray(R"({"appStoreState":"READY_FOR_SALE","state":"READY_FOR_DISTRIBUTION"})") << true;
        QTest::newRow("editable app info") << QByteArray(R"({"appStoreState":"PREPARE_FOR_SUBMISSION","state":"PREPARE_FOR_SUBMISSION"})") << false;
        QTest::newRow("live version") << QByteArray(R"({"appStoreState":"READY_FOR_SALE","appVersionState":"READY_FOR_DISTRIBUTION"})") << true;
        QTest::newRow("in review") << QByteArray(R"({"appStoreState":"WAITING_FOR_REVIEW","appVersionState":"WAITING_FOR_REVIEW"})") << false;
        QTest::newRow("older field only") << QByteArray(R"({"appStoreState":"READY_FOR_SALE"})") << true;
        QTest::newRow("pre-order") << QByteArray(R"({"appStoreState":"PREORDER_READY_FOR_SALE"})") << true;
        // Absent states, or attributes that are null as a whole, still decode and simply count as
        // not live.
        QTest::newRow("no states") << QByteArray(R"({"appStoreAgeRating":"FOUR_PLUS"})") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void liveRecordStates()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(bool, live);
        QCOMPARE(json::decode<ASCStateAttrs>(attributes, json::Keys::plain).isLive(), live);
    }

    // An app can have an editable and a live info record at once. The live one is second here, so
    // code that wants the live texts must look for it with isLive and cannot take the first row.
    void twoAppInfosDecode()
    {
        const auto list = json::decode<ASCList<ASCStateAttrs>>(appleanswers::kTwoAppInfos, json::Keys::plain);
        QCOMPARE(list.data.size(), 2);
        QVERIFY(!list.data[0].attributes.isLive());
        QVERIFY(list.data[1].attributes.isLive());
        QCOMPARE(list.data[1].id, QStringLiteral("e1d2c3b4-a596-4877-8c6d-5e4f3a2b1c0d"));
    }

    // What each real error answer becomes, and what the user reads.
    void appleAnswersMapToErrors_data()
    {
        // The kind travels as an int, which spares the enum a meta type declaration, and is cast
        // back only for comparison. The rows with status 403 matter most: the same status splits
        // by error code into a missing agreement, a rejected key and a general refusal.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("agreements missing")
            << 403 << appleanswers::kAgreementsMissing << int(ASCError::Kind::forbidden)
            << "An App Store Connect agreement is missing or has expired, so Apple refuses requests with this key for now. The Account "
               "Holder can accept the latest agreements in App Store Connect (Business), then try again. Apple says: This request "
               "requires an in-effect agreement that has not been signed or has expired.";
        QTest::newRow("invalid filter") << 400 << appleanswers::kInvalidFilter << int(ASCError::Kind::apple)
                                        << "App Store Connect error 400 (PARAMETER_ERROR.INVALID). Apple says: 'emaill' is not a valid filter type";
        // The detail of this answer contains a line break, which the message must turn into a
        // single space.
        QTest::newRow("state conflict, detail on two lines")
            << 409 << appleanswers::kStateConflict << int(ASCError::Kind::apple)
            << "App Store Connect error 409 (STATE_ERROR.ENTITY_STATE_INVALID). Apple says: appStoreVersions with id "
               "'8f2b6c1e-5d4a-4e3b-9c7d-1a2b3c4d5e6f' is not in valid state. This resource cannot be edited at this time";
        // A plain FORBIDDEN_ERROR speaks about the key's rights, so it is reported like a 401 and
        // sends the user to check the key. The agreement case above must not end up here, since a
        // new key would not help.
        QTest::newRow("role") << 403 << appleanswers::kRoleForbidden << int(ASCError::Kind::authRejected)
                              << "Apple rejected the Admin key (FORBIDDEN_ERROR). Check the Issuer ID, Key ID and that it is an Admin-role key. "
                                 "Apple says: The API key in use does not allow this request";
        QTest::newRow("unauthorized") << 401 << appleanswers::kUnauthorized << int(ASCError::Kind::authRejected)
                                      << "Apple rejected the Admin key (NOT_AUTHORIZED). Check the Issuer ID, Key ID and that it is an Admin-role "
                                         "key. Apple says: Provide a properly configured and signed bearer token, and make sure that it has not "
                                         "expired. Learn more about Generating Tokens for API Requests https://developer.apple.com/go/?id=api-generating-tokens";
        QTest::newRow("not found") << 404 << appleanswers::kNotFound << int(ASCError::Kind::notFound)
                                   << "App Store Connect returned not found. Apple says: There is no resource of type 'apps' with id '1234'";
        // Without a detail the title of the error serves as Apple's reason. A 403 with an
        // unfamiliar code stays a refusal and does not blame the key.
        QTest::newRow("other 403, title only") << 403 << appleanswers::kTitleOnly << int(ASCError::Kind::forbidden)
                                               << "App Store Connect refused the request (FORBIDDEN_ERROR.CONTRACT_NOT_VALID). Apple says: The contract is not valid.";
        // With no body there is no code to tell the cases apart, so a 403 falls back to a rejected
        // key, and both the code and Apple's reason are left out of the text.
        QTest::newRow("403 without a body") << 403 << QByteArray() << int(ASCError::Kind::authRejected)
                                            << "Apple rejected the Admin key. Check the Issuer ID, Key ID and that it is an Admin-role key.";
    }
    void appleAnswersMapToErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        const ASCError e = ASCError::fromAnswer(status, body);
        QCOMPARE(int(e.kind()), kind);
        // A not-found error carries no status of its own and reports 0. The other kinds in the
        // table keep the status they were made from.
        QCOMPARE(e.status(), status == 404 ? 0 : status);
        // errorMessage takes an exception_ptr so that one function can word errors of unrelated
        // types. That is why the value is wrapped here instead of being passed directly.
        QCOMPARE(ASCSetup::errorMessage(std::make_exception_ptr(e)), message);
    }

    // Apple's reason is one line of plain text, cut to a sensible length.
    void appleReasonIsCut()
    {
        // The text is 18 characters of tagged words plus 600 of filler, 618 in all, to push it
        // over the limit. The tags have to survive as ordinary characters, neither stripped nor
        // interpreted.
        const QString longDetail = QStringLiteral("<b>not markup</b> ") + QString(600, QLatin1Char('x'));
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("errors"),
                                                           QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("ENTITY_ERROR")},
                                                                                  {QStringLiteral("detail"), longDetail}}}}})
                                    .toJson();
        const ASCError e = ASCError::fromAnswer(422, body);
        // The ellipsis checked below counts towards the limit: the cut text including it is
        // exactly maxReasonLength long, not one longer.
        QCOMPARE(e.appleReason().size(), ASCError::maxReasonLength);
        QVERIFY(e.appleReason().startsWith(QLatin1String("<b>not markup</b> xxx")));
        QVERIFY(e.appleReason().endsWith(QChar(0x2026)));
    }

    // A version keeps its first eighty localizations in the order of its references. With 81 of
    // them, loc0 to loc79 stay and loc80 is cut.
    void assembleKeepsEightyLocalizations()
    {
        QJsonArray refs, included;
        for (int i = 0; i < 81; ++i) {
            refs.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("l%1").arg(i)}});
            included.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("appStoreVersionLocalizations")},
                                        {QStringLiteral("id"), QStringLiteral("l%1").arg(i)},
                                        {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("locale"), QStringLiteral("loc%1").arg(i)}}}});
        }
        // The version string must not be blank, or assemble would drop the version and the list
        // would have no first element to look at.
        const QJsonObject doc{{QStringLiteral("data"), QJsonArray{QJsonObject{
                                  {QStringLiteral("id"), QStringLiteral("v")},
                                  {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("versionString"), QStringLiteral("1")}}},
                                  {QStringLiteral("relationships"), QJsonObject{{QStringLiteral("appStoreVersionLocalizations"), QJsonObject{{QStringLiteral("data"), refs}}}}}}}},
                              {QStringLiteral("included"), included}};
        const auto out = ASCListingVersion::assemble(pages({QJsonDocument(doc).toJson()}));
        QCOMPARE(out.first().localizations.size(), 80);
        QCOMPARE(out.first().localizations.last().locale, QStringLiteral("loc79"));
    }

    // Up to 500 versions pass untouched, whatever their platform. Above that, only iOS and macOS
    // versions are candidates if there are any, and a small group is kept whole while the larger
    // one gets the rest.
    void capForUpload_data()
    {
        // Groups as (platform, count) in newest-first order; expected kept count per platform.
        QTest::addColumn<PlatformGroups>("groups");
        QTest::addColumn<KeptCounts>("kept");
        using G = PlatformGroups;
        using K = QHash<QString, int>;
        QTest::newRow("500 unchanged") << G{{"IOS", 300}, {"TV_OS", 200}} << K{{"IOS", 300}, {"TV_OS", 200}};
        QTest::newRow("501 iOS") << G{{"IOS", 501}} << K{{"IOS", 500}};
        // 600 versions exceed the cap, so TV_OS drops out first. The 30 of MAC_OS fit whole and
        // leave 500 - 30 = 470 places for IOS.
        QTest::newRow("third platform dropped") << G{{"IOS", 550}, {"MAC_OS", 30}, {"TV_OS", 20}} << K{{"IOS", 470}, {"MAC_OS", 30}};
        // Neither group fits into an even half, so each is cut to 250.
        QTest::newRow("two groups of 400") << G{{"IOS", 400}, {"MAC_OS", 400}} << K{{"IOS", 250}, {"MAC_OS", 250}};
        // Both spellings form one group of 600 with 500 places. The lower case ones come first in
        // the list, so all 300 stay and 200 places are left for the others.
        QTest::newRow("lower case counts as IOS") << G{{"ios", 300}, {"IOS", 300}} << K{{"ios", 300}, {"IOS", 200}};
        // With no iOS or macOS version in the input, dropping other platforms would leave nothing,
        // so they share the cap instead. The absent platform is a group of its own: its 200 fit,
        // and TV_OS gets the remaining 300.
        QTest::newRow("no Apple platform: all are candidates") << G{{"TV_OS", 400}, {QString(), 200}} << K{{"TV_OS", 300}, {QString(), 200}};
    }
    void capForUpload()
    {
        // QFETCH is a macro and would split a type at its comma, so pair lists and hashes need an
        // alias without one.
        QFETCH(PlatformGroups, groups);
        QFETCH(KeptCounts, kept);
        QList<ASCListingVersion> input;
        for (const auto &[platform, count] : groups)
            input += versions(platform, count, platform + QLatin1Char('-'));
        const auto out = ASCListingVersion::capForUpload(input);
        QHash<QString, int> counts;
        // Versions without a platform are counted under the empty string, which equals the null
        // key used in the table.
        for (const auto &v : out)
            ++counts[v.platform.value_or(QString())];
        QCOMPARE(counts, kept);
        // Within a group the newest (earliest in the list) win, in their order.
        for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
            // The expected ids are the first ones of the platform in the input, up to the kept
            // count. Comparing whole lists checks the choice and the order together, which the
            // counts above cannot do.
            QStringList expected, got;
            for (const auto &v : input)
                if (v.platform.value_or(QString()) == it.key() && expected.size() < it.value())
                    expected << v.id;
            for (const auto &v : out)
                if (v.platform.value_or(QString()) == it.key())
                    got << v.id;
            QCOMPARE(got, expected);
        }
    }

    // Only the first error is consulted. If it has no code the result is absent, even when a later
    // error has one. A body that is no JSON, such as a gateway's HTML page, gives no code instead
    // of an exception.
    void firstCode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::newRow("first of two") << QByteArray(R"({"errors":[{"code":"A"},{"code":"B"}]})") << "A";
        QTest::newRow("empty object") << QByteArray("{}") << QString();
        QTest::newRow("empty list") << QByteArray(R"({"errors":[]})") << QString();
        QTest::newRow("not JSON") << QByteArray("<html>Bad gateway</html>") << QString();
        QTest::newRow("first without code") << QByteArray(R"({"errors":[{"status":"409"},{"code":"LATER"}]})") << QString();
    }
    void firstCode()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QCOMPARE(ASCErrorEnvelope::firstCode(body), code.isNull() ? std::nullopt : std::optional<QString>(code));
    }

    // A lookup has three outcomes, because "no version" and "could not find out" must not be
    // confused. The last member of a listing records that the iOS lookup failed.
    void ownedListings_data()
    {
        QTest::addColumn<VersionLookup>("ios");
        QTest::addColumn<VersionLookup>("mac");
        QTest::addColumn<QList<ASCOwnedListing>>("expected");
        using L = QList<ASCOwnedListing>;
        // An app without any version still gets an iOS listing, so it does not disappear from the
        // result. Once a macOS version is found, as in the last row, that placeholder is not
        // added.
        QTest::newRow("both none") << VersionLookup::none() << VersionLookup::none() << L{{StorePlatform::ios, std::nullopt, false}};
        QTest::newRow("ios failed, mac none") << VersionLookup::failed() << VersionLookup::none() << L{{StorePlatform::ios, std::nullopt, true}};
        // A failed macOS lookup adds no listing and leaves the iOS one unmarked.
        QTest::newRow("ios found, mac failed") << VersionLookup::found("i1") << VersionLookup::failed() << L{{StorePlatform::ios, QStringLiteral("i1"), false}};
        QTest::newRow("both found") << VersionLookup::found("i1") << VersionLookup::found("m1")
                                    << L{{StorePlatform::ios, QStringLiteral("i1"), false}, {StorePlatform::mac, QStringLiteral("m1"), false}};
        QTest::newRow("mac only") << VersionLookup::none() << VersionLookup::found("m1") << L{{StorePlatform::mac, QStringLiteral("m1"), false}};
    }
    void ownedListings()
    {
        QFETCH(VersionLookup, ios);
        QFETCH(VersionLookup, mac);
        QFETCH(QList<ASCOwnedListing>, expected);
        QCOMPARE(ASCOwnedListing::fromLatestVersions(ios, mac), expected);
    }

    void documentsDecodeByTheirRules()
    {
        // A list row without "attributes" fails the whole answer; EmptyAttrs accepts null.
        QVERIFY_THROWS_EXCEPTION(ASCError, ASCClient::decodeAnswer<ASCList<ASCAppAttrs>>("{\"data\":[{\"id\":\"1\"}]}"));
        // EmptyAttrs is for rows whose attributes do not matter. The member may be null but has to
        // be there, as the next check shows.
        QCOMPARE(ASCClient::decodeAnswer<ASCList<EmptyAttrs>>("{\"data\":[{\"id\":\"1\",\"attributes\":null}]}").data.size(), 1);
        QVERIFY_THROWS_EXCEPTION(ASCError, ASCClient::decodeAnswer<ASCList<EmptyAttrs>>("{\"data\":[{\"id\":\"1\"}]}"));
        const auto apps = ASCClient::decodeAnswer<ASCList<ASCAppAttrs>>(
            "{\"data\":[{\"id\":\"42\",\"type\":\"apps\",\"attributes\":{\"name\":\"Notes\",\"bundleId\":\"b\",\"primaryLocale\":\"en-US\"}}],\"links\":{\"next\":\"https://x/next\"}}");
        QCOMPARE(ASCApp::fromRow(apps.data.first()), (ASCApp{QStringLiteral("42"), QStringLiteral("b"), QStringLiteral("Notes"), QStringLiteral("en-US")}));
        QCOMPARE(apps.links->next, QStringLiteral("https://x/next"));
        // The exception is caught by hand because its kind matters too: an answer that cannot be
        // decoded counts as a transport problem, not as an error reported by Apple, and still
        // needs a text for the user.
        try {
            ASCClient::decodeAnswer<ASCList<ASCAppAttrs>>("{}");
            QFAIL("a body without data decoded");
        } catch (const ASCError &e) {
            QCOMPARE(e.kind(), ASCError::Kind::transport);
            QVERIFY(!e.errorDescription().isEmpty());
        }
    }

    // Pins the exact bodies sent out and the stored form of a key. Most are compared as parsed
    // objects, so key order is free. The report request is compared as bytes, because its order is
    // part of the check: passing it through QJsonObject, which sorts its keys, would move
    // "attributes" ahead of "type".
    void wireForms()
    {
        // Listing versions travel with snake_case record keys and without absent members.
        const ListingVersionsUploader::Body body{{ASCListingVersion{QStringLiteral("v1"), QStringLiteral("1.0"), std::nullopt, QStringLiteral("ios"),
                                                                     QStringLiteral("2024-01-01T00:00:00-07:00"),
                                                                     {{QStringLiteral("en-US"), QStringLiteral("a,b")}, {QStringLiteral("fr-FR"), std::nullopt}}}}};
        // The absent state of the version and the absent keywords of fr-FR must be missing
        // altogether, not sent as null. The key createdAt becomes created_at, while the date keeps
        // its offset.
        QCOMPARE(object(json::encode(body, json::Keys::wire)),
                 object(R"({"versions":[{"id":"v1","version":"1.0","platform":"ios","created_at":"2024-01-01T00:00:00-07:00",
                            "localizations":[{"locale":"en-US","keywords":"a,b"},{"locale":"fr-FR"}]}]})"));

        // Store codes are data: they keep their spelling; an entry with nothing is an empty object.
        LiveListingUploader::Body live;
        live.byCountry.insert(QStringLiteral("us"), {std::nullopt, std::nullopt, QStringLiteral("kw")});
        live.byCountry.insert(QStringLiteral("zz_Odd"), {});
        // The conversion to snake_case applies to member names only. The map key "zz_Odd" is a
        // value from the data and would name another store if it were rewritten.
        QCOMPARE(object(json::encode(live, json::Keys::wire)), object(R"({"by_country":{"us":{"keywords":"kw"},"zz_Odd":{}}})"));

        // An empty map is sent as an empty object, as live_by_country shows, whereas an absent
        // optional is left out of the body.
        OwnedAppsImporter::OwnedAppPayload app;
        app.itunesId = 1234;
        app.platform = StorePlatform::mac;
        app.seedKeywordsByCountry.insert(QStringLiteral("us"), {QStringLiteral("notes")});
        app.reportRequests = {{QStringLiteral("ONGOING"), QStringLiteral("r1")}};
        QCOMPARE(object(json::encode(OwnedAppsImporter::SyncOwnedRequest{QStringLiteral("us"), {app}}, json::Keys::wire)),
                 object(R"({"country":"us","apps":[{"itunes_id":1234,"platform":"mac","seed_keywords_by_country":{"us":["notes"]},
                            "live_by_country":{},"report_requests":[{"access_type":"ONGOING","apple_request_id":"r1"}]}]})"));

        // The report request is sent as written, every object's keys in their documented order.
        QCOMPARE((CreateAnalyticsReportRequestBody{QStringLiteral("ONGOING"), QStringLiteral("99")}.encoded()),
                 QByteArray(R"({"data":{"type":"analyticsReportRequests","attributes":{"accessType":"ONGOING"},)"
                            R"("relationships":{"app":{"data":{"type":"apps","id":"99"}}}}})"));

        // Empty label and vendor number leave three keys; the values travel untrimmed.
        QCOMPARE(object(json::encode(ASCSetup::Body{std::nullopt, QStringLiteral("iss"), QStringLiteral("KEY "), QStringLiteral("pem"), std::nullopt})),
                 object(R"({"issuer_id":"iss","key_id":"KEY ","private_key":"pem"})"));

        // The Keychain form of a key: plain member names, all three required.
        const AdminKeyCredentials key{QStringLiteral("i"), QStringLiteral("k"), QStringLiteral("p")};
        // These member names are what a saved key is read back by. Renaming a member would leave
        // keys stored earlier undecodable, because each of the three is required.
        QCOMPARE(object(json::encode(key, json::Keys::plain)), object(R"({"issuerId":"i","keyId":"k","privateKeyPEM":"p"})"));
        // A stored key that lacks its private part is refused as a whole, so no half-filled
        // credentials come out of the decode.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<AdminKeyCredentials>("{\"issuerId\":\"i\",\"keyId\":\"k\"}", json::Keys::plain));
    }

    // Only a count of exactly 1 takes the singular, zero does not. Thousands are grouped, so 1204
    // reads 1,204. The short text leaves out the analytics requests.
    void syncSummaryTexts_data()
    {
        QTest::addColumn<SyncSummary>("summary");
        QTest::addColumn<QString>("longText");
        QTest::addColumn<QString>("shortText");
        QTest::newRow("plural") << SyncSummary{3, 4, 47, {}} << "Imported 3 apps, 4 analytics requests, 47 keywords." << "Imported 3 apps, seeded 47 keywords.";
        QTest::newRow("singular and grouped") << SyncSummary{1, 1, 1204, {}} << "Imported 1 app, 1 analytics request, 1,204 keywords."
                                              << "Imported 1 app, seeded 1,204 keywords.";
        QTest::newRow("zero is plural") << SyncSummary{0, 0, 1, {}} << "Imported 0 apps, 0 analytics requests, 1 keyword." << "Imported 0 apps, seeded 1 keyword.";
    }
    void syncSummaryTexts()
    {
        QFETCH(SyncSummary, summary);
        QFETCH(QString, longText);
        QFETCH(QString, shortText);
        QCOMPARE(summary.longText(), longText);
        QCOMPARE(summary.shortText(), shortText);
    }

    // The number in each row is an index into the array in errorMessages, so rows and array must
    // be changed together.
    void errorMessages_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("rejected with code") << 0 << "Apple rejected the Admin key (NOT_AUTHORIZED). Check the Issuer ID, Key ID and that it is an Admin-role key.";
        QTest::newRow("rejected without code") << 1 << "Apple rejected the Admin key. Check the Issuer ID, Key ID and that it is an Admin-role key.";
        QTest::newRow("apple with code") << 2 << "App Store Connect error 409 (STATE_ERROR).";
        // Status 0 marks an error that came from no HTTP answer but was raised on this side. It is
        // worded like an Apple error, with its code in parentheses.
        QTest::newRow("internal") << 3 << "App Store Connect error 0 (TOO_MANY_PAGES).";
        QTest::newRow("apple without code") << 4 << "App Store Connect error 500.";
        QTest::newRow("rate limited") << 5 << "App Store Connect is rate-limiting requests. Try again in a little while.";
        QTest::newRow("not found") << 6 << "App Store Connect returned not found.";
        QTest::newRow("invalid key") << 7 << "That .p8 key could not be read. Make sure it is the private key file you downloaded from App Store Connect.";
        QTest::newRow("keychain") << 8 << "Couldn\u2019t save the Admin key to your keyring. Make sure the keyring is unlocked and try again.";
        // The expected text is asked from the error itself, so the check is that errorMessage
        // passes it on unchanged, whatever its wording.
        QTest::newRow("backend") << 9 << APIError::offline().errorDescription();
        // An exception of no known type falls back to its what() text.
        QTest::newRow("other") << 10 << "disk full";
    }
    void errorMessages()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        const std::exception_ptr errors[] = {
            std::make_exception_ptr(ASCError::authRejected(401, QStringLiteral("NOT_AUTHORIZED"))),
            std::make_exception_ptr(ASCError::authRejected(403, std::nullopt)),
            std::make_exception_ptr(ASCError::apple(409, QStringLiteral("STATE_ERROR"))),
            std::make_exception_ptr(ASCError::apple(0, QStringLiteral("TOO_MANY_PAGES"))),
            std::make_exception_ptr(ASCError::apple(500, std::nullopt)),
            std::make_exception_ptr(ASCError::rateLimited()),
            std::make_exception_ptr(ASCError::notFound()),
            std::make_exception_ptr(ASCError::invalidKey()),
            std::make_exception_ptr(AdminKeyStore::KeychainError()),
            std::make_exception_ptr(APIError::offline()),
            std::make_exception_ptr(std::runtime_error("disk full")),
        };
        QCOMPARE(ASCSetup::errorMessage(errors[which]), message);
    }

    void integrations()
    {
        // Member names arrive in snake_case here, and a member the type does not know is ignored,
        // so the server can add fields without breaking the decode.
        const auto full = APIClient::decode<IntegrationsResponse>(
            "{\"connection\":{\"key_id\":\"K\",\"issuer_id\":\"I\",\"vendor_error\":\"bad vendor\"},\"app_count\":2,"
            "\"untracked_owned_count\":1,\"web_integrations_url\":\"https://x\",\"unknown\":true}");
        QCOMPARE(full.connection->keyId, QStringLiteral("K"));
        // There is no health in this answer, so the vendor error of the connection is what makes
        // the problem, under the fixed code "vendor_blocked".
        QCOMPARE(full.syncProblem(), std::make_optional(std::make_pair(QStringLiteral("vendor_blocked"), QStringLiteral("bad vendor"))));
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<IntegrationsResponse>("{\"app_count\":2,\"untracked_owned_count\":1}"));

        // Works on a copy, because the unchanged original is needed for the round trip at the end.
        IntegrationsResponse ok = full;
        ok.health = IntegrationsResponse::Health{QStringLiteral("ok"), QStringLiteral("fine")};
        QVERIFY(!ok.health->needsAttention());
        QCOMPARE(ok.syncProblem(), std::nullopt);  // vendor error not consulted while a health is present
        // A missing agreement has a label of its own but does not count as needing attention, so
        // the label and needsAttention have to be asked separately.
        ok.health = IntegrationsResponse::Health{QStringLiteral("agreement_missing"), QString()};
        QVERIFY(!ok.health->needsAttention());
        QCOMPARE(connectionHealthLabel(QStringLiteral("agreement_missing")).label, QStringLiteral("Agreement needed"));
        QVERIFY(connectionHealthLabel(QStringLiteral("key_invalid")).isWarning);
        QVERIFY(!connectionHealthLabel(QStringLiteral("vendor_pending")).isWarning);
        // A state this client does not know yet is shown as plainly connected and not as an error.
        QCOMPARE(connectionHealthLabel(QStringLiteral("something_new")).label, QStringLiteral("Connected"));
        // The cache form reads back equal.
        QCOMPARE(json::decode<IntegrationsResponse>(json::encode(full, json::Keys::plain), json::Keys::plain), full);
    }

    // An id has to be a whole number from end to end: a leading plus is accepted, a leading space
    // is not trimmed away. The last row lies beyond the qint64 maximum of 9223372036854775807 and
    // must be refused instead of wrapping round.
    void appIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");  // -1: not an id
        QTest::newRow("digits") << "1480007919" << qint64(1480007919);
        QTest::newRow("sign") << "+12" << qint64(12);
        QTest::newRow("letters") << "12a" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("space") << " 12" << qint64(-1);
        QTest::newRow("too large") << "99999999999999999999" << qint64(-1);
    }
    void appIds()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        const auto parsed = OwnedAppsImporter::parseAppId(text);
        // The sentinel -1 stands for no result, which works because no row expects -1 as a real
        // id.
        QCOMPARE(parsed.value_or(-1), value);
    }

    // The wait follows the server's value within 1 to 60 seconds: 0 is raised to 1, so a retry
    // never comes at once, and 300 is lowered to 60. Without a value the wait is 30.
    void rateLimitWait_data()
    {
        QTest::addColumn<qint64>("retryAfter");  // -1: none
        QTest::addColumn<int>("seconds");
        QTest::newRow("zero") << qint64(0) << 1;
        QTest::newRow("large") << qint64(300) << 60;
        QTest::newRow("none") << qint64(-1) << 30;
        QTest::newRow("in range") << qint64(12) << 12;
    }
    void rateLimitWait()
    {
        QFETCH(qint64, retryAfter);
        QFETCH(int, seconds);
        // Negative table values are turned back into an absent optional before the call, so the
        // function itself never sees -1.
        QCOMPARE(ListingVersionsUploader::rateLimitWaitSeconds(retryAfter < 0 ? std::nullopt : std::optional<qint64>(retryAfter)), seconds);
    }

    // Groups tracked apps by store id, because one id can be tracked more than once. Store id 100
    // collects apps 1 and 2 in input order: a missing platform is accepted, while app 3 shares the
    // id but is left out as an Android app.
    void trackedAppsByStoreId()
    {
        using T = ListingVersionsUploader::TrackedApp;
        const QList<T> apps{{1, QStringLiteral("ios"), QStringLiteral("100")}, {2, std::nullopt, QStringLiteral("100")},
                            {3, QStringLiteral("android"), QStringLiteral("100")}, {4, QStringLiteral("mac"), QStringLiteral("200")},
                            {5, QStringLiteral("ios"), QString()}, {6, QStringLiteral("ios"), std::nullopt}};
        const auto map = ListingVersionsUploader::trackedAppIdsByStoreId(apps);
        QCOMPARE(map.value(QStringLiteral("100")), (QList<qint64>{1, 2}));
        QCOMPARE(map.value(QStringLiteral("200")), QList<qint64>{4});
        // Apps 5 and 6 have an empty and an absent store id. Neither may create a key, or
        // unrelated apps would be gathered under the empty string.
        QCOMPARE(map.size(), 2);
    }
};

// Runs with a QCoreApplication only, so no display is needed. The class is defined in a source
// file, so its moc output has to be included below for the slots to be found.
QTEST_GUILESS_MAIN(TestAscModels)
#include "tst_asc_models.moc"
