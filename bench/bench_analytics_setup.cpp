// The analytics Setup page's heavy paths: applying a settings answer to a page of 50 onboarding
// steps, 20 alert rules and three 2,000-line snippets, and showing a 3,000-line snippet in the code
// section's source box. Each round decodes the new answer (as the store does) and applies it;
// sections whose inputs did not change are kept.
//   build/bench/bench_analytics_setup
#include "BenchSupport.h"

#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "support/FakePollClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLayout>

namespace {

QString benchSnippetCode(int lines)
{
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << (i % 50 == 0 ? QStringLiteral("// EDIT: line %1 wants your own value").arg(i) : QStringLiteral("Quenmoor.track(\"event_%1\", [\"n\": %1])").arg(i));
    return out.join(QLatin1Char('\n'));
}

AnalyticsSetupResponse benchAnswer(int snippetLines)
{
    AnalyticsSetupResponse r;
    r.app.id = 1;
    r.app.name = QStringLiteral("Trailhead");
    r.app.received = true;
    r.setup.appKey = QStringLiteral("pk_live_0123456789abcdef");
    for (int i = 0; i < 50; ++i) {
        AnalyticsSetupStep s;
        s.key = QStringLiteral("step_%1").arg(i);
        s.label = QStringLiteral("Step %1").arg(i);
        s.meanIndex = i;
        r.setup.steps.append(s);
    }
    for (int i = 0; i < 20; ++i) {
        AnalyticsAlertRule a;
        a.id = i + 1;
        a.event = QStringLiteral("event_%1").arg(i);
        a.thresholdPercent = 50;
        r.alerts.append(a);
    }
    for (const char *id : {"swift", "kotlin", "react-native"})
        r.snippets.append({QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("App.code"), benchSnippetCode(snippetLines)});
    r.prompt = QStringLiteral("Add analytics with pk_live_0123456789abcdef.");
    return r;
}

// Answers the setup request at once with the answer it holds.
class ReadySetupService final : public AnalyticsService {
public:
    QByteArray answer;
    QCoro::Task<QByteArray> getRaw(qint64, QString, AnalyticsQuery) override { co_return answer; }
    QCoro::Task<QByteArray> sendRaw(qint64, QString, HTTPMethod, std::optional<QByteArray>) override { co_return QByteArray("{}"); }
    QCoro::Task<QByteArray> appsRaw(std::optional<QString>, std::optional<qint64>) override { co_return QByteArray("{}"); }
    QCoro::Task<QByteArray> enableRaw(qint64) override { co_return QByteArray("{}"); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    auto service = std::make_shared<ReadySetupService>();
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, QStringLiteral("bench.index"), session};
    AnalyticsToasts toasts;
    FakePollClock clock;
    AnalyticsAppStore app(1, AnalyticsPage::plain(AnalyticsPage::Kind::setup), service, index, toasts, clock, session, AnalyticsAppStore::Options{});

    for (const auto &[name, lines] : {std::pair{"setup page: settings answer (50 steps, 20 rules, 3x2000)", 2000},
                                      std::pair{"setup page: settings answer with 3x3000-line snippets", 3000}}) {
        service->answer = json::encode(benchAnswer(lines), json::Keys::plain);
        AnalyticsSetupPage page(app, nullptr, false);
        page.resize(1180, 760);
        page.show();
        testsupport::run(page.store().load());
        QApplication::processEvents();
        // A settings answer: new collection settings, everything else as before.
        int round = 0;
        const bench::Stats s = bench::measure(20, [&] {
            AnalyticsSetupResponse next = *page.store().payload();
            next.setup.settings.appliedRate = 0.5 + 0.01 * (++round % 40);
            service->answer = json::encode(next, json::Keys::plain);
            testsupport::run(page.store().load());
            page.rebuild();
            page.layout()->activate();
            QApplication::processEvents();
        });
        bench::report(name, s);
    }
    return 0;
}
