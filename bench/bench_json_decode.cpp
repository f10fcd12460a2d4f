// Decoding a ~1 MB backend answer into records, beside a plain parse of the same bytes.
//   build-*/bench/bench_json_decode
#include "service/Json.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include "BenchSupport.h"

namespace {

// A competitor-like app as the keyword endpoints send it.
struct JsonDecodeBenchApp {
    qint64 appId = 0;
    QString name;
    QString developerName;
    QString iconUrl;
    // Optional because every seventh generated record leaves the rating out.
    std::optional<double> rating;
    std::optional<qint64> ratingCount;
    int rank = 0;
    std::optional<QString> genre;
    bool isTracked = false;

    // Ties each JSON name to its member, so a new member is decoded only once it is listed here.
    // The names are camel case although the bytes carry app_id and the like.
    static auto jsonFields()
    {
        using C = JsonDecodeBenchApp;
        return std::make_tuple(json::field("appId", &C::appId), json::field("name", &C::name),
                               json::field("developerName", &C::developerName), json::field("iconUrl", &C::iconUrl),
                               json::field("rating", &C::rating), json::field("ratingCount", &C::ratingCount, json::lenient),
                               json::field("rank", &C::rank), json::field("genre", &C::genre), json::field("isTracked", &C::isTracked));
    }
};

struct JsonDecodeBenchAnswer {
    QList<JsonDecodeBenchApp> apps;
    bool hasMore = false;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("apps", &JsonDecodeBenchAnswer::apps), json::field("hasMore", &JsonDecodeBenchAnswer::hasMore));
    }
};

// Appends whole records until the target is reached, so the result runs over by up to one record
// and the closing brackets. A target of 0 still gives valid JSON with an empty list.
QByteArray makeAnswer(qsizetype targetBytes)
{
    // The fixed seed gives the same bytes in every run, so times can be compared.
    QRandomGenerator rng(7);
    const char *genres[] = {"Games", "Productivity", "Health & Fitness", "Photo & Video", "Education"};
    QByteArray out = "{\"has_more\":true,\"apps\":[";
    int i = 0;
    while (out.size() < targetBytes) {
        // The comma goes before every record but the first, which leaves none trailing.
        if (i)
            out += ',';
        QByteArray rec = "{";
        rec += "\"app_id\":" + QByteArray::number(qint64(1000000000) + qint64(rng.bounded(900000000))) + ",";
        // The doubled backslash keeps the escape itself in the JSON, so both benchmarks also pay
        // for turning it into a character.
        rec += "\"name\":\"App number " + QByteArray::number(i) + " \\u2013 Planner & Notes\",";
        rec += "\"developer_name\":\"Studio " + QByteArray::number(rng.bounded(5000)) + " Ltd.\",";
        rec += "\"icon_url\":\"https://is1-ssl.mzstatic.com/image/thumb/Purple/v4/" + QByteArray::number(rng.generate(), 16)
               + "/AppIcon-0-1x_U007emarketing.png/100x100bb.jpg\",";
        if (i % 7 != 0)
            rec += "\"rating\":" + QByteArray::number(1 + rng.generateDouble() * 4, 'f', 2) + ",";
        rec += "\"rating_count\":" + QByteArray::number(rng.bounded(2000000)) + ",";
        // Ranks run from 1 to 200 and start again: record 199 has rank 200, record 200 has rank 1.
        rec += "\"rank\":" + QByteArray::number(i % 200 + 1) + ",";
        rec += "\"genre\":\"" + QByteArray(genres[i % 5]) + "\",";
        rec += "\"is_tracked\":" + QByteArray(i % 3 ? "false" : "true");
        rec += "}";
        out += rec;
        ++i;
    }
    out += "]}";
    return out;
}

// Built on the first call and then shared, so both benchmarks read the same bytes. They fetch it
// before their loops, which keeps the building out of the measured time.
const QByteArray &answer()
{
    static const QByteArray bytes = makeAnswer(1024 * 1024);
    return bytes;
}

// The baseline for the ratio that main prints. The document lives inside the loop, so freeing it
// is timed too.
void BM_PlainParse(benchmark::State &state)
{
    const QByteArray &bytes = answer();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_DecodeRecords(benchmark::State &state)
{
    const QByteArray &bytes = answer();
    for (auto _ : state) {
        JsonDecodeBenchAnswer r = json::decode<JsonDecodeBenchAnswer>(bytes);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    // Decodes once more after the timed loop, just to report how many records the bytes hold.
    state.counters["records"] = double(json::decode<JsonDecodeBenchAnswer>(bytes).apps.size());
}

} // namespace

BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMillisecond);
int main(int argc, char **argv)
{
    const auto times = bench::runGoogle(argc, argv);
    const auto plain = times.find("BM_PlainParse"), records = times.find("BM_DecodeRecords");
    // Either entry may be absent, for example when a command-line filter picks one benchmark, and
    // then no ratio is printed. Both are registered in milliseconds, so the quotient is a plain
    // factor, checked against 2.0.
    if (plain != times.end() && records != times.end())
        bench::line("1 MB into records, times a plain parse", records->second / plain->second, "x", 2.0);
    return 0;
}
