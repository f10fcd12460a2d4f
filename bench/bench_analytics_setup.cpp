// The analytics Setup page's heavy paths: applying a settings answer to a page of 50 onboarding
// steps, 20 alert rules and three 2,000-line snippets, and showing a 3,000-line snippet in the code
// section's source box. Each round decodes the new answer (as the store does) and applies it;
// sections whose inputs did not change are kept.
//   build/bench/bench_analytics_setup
#include "BenchSupport.h"

#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "analytics/setup/page/AnalyticsSetupSourceBox.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "support/FakePollClock.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QVBoxLayout>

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

// Answers at once: the setup with the answer it holds, the header, and each settings write with
// the next of the prepared settings answers.
class ReadySetupService final : public AnalyticsService {
public:
    QByteArray answer;
    QByteArray header;
    QList<QByteArray> settingsAnswers;
    int nextSettings = 0;
    QCoro::Task<QByteArray> getRaw(qint64, QString path, AnalyticsQuery) override
    {
        co_return path == QLatin1String("header") ? header : answer;
    }
    QCoro::Task<QByteArray> sendRaw(qint64, QString path, HTTPMethod, std::optional<QByteArray>) override
    {
        if (path == QLatin1String("settings") && !settingsAnswers.isEmpty())
            co_return settingsAnswers[nextSettings++ % settingsAnswers.size()];
        co_return QByteArray("{}");
    }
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
        const AnalyticsSetupResponse loaded = benchAnswer(lines);
        service->answer = json::encode(loaded, json::Keys::plain);
        AnalyticsHeaderResponse header;
        header.app = loaded.app;
        header.enabled = true;
        header.holdsData = true;
        service->header = json::encode(header, json::Keys::plain);
        // The server's answers to a sampling write: the setup with new collection settings.
        service->settingsAnswers.clear();
        for (int i = 0; i < 40; ++i) {
            AnalyticsSetupEnvelope envelope;
            envelope.setup = loaded.setup;
            envelope.setup.settings.sampleMode = AnalyticsSampleMode::off;
            envelope.setup.settings.appliedRate = 0.5 + 0.01 * i;
            service->settingsAnswers.append(json::encode(envelope, json::Keys::plain));
        }
        AnalyticsSetupPage page(app, nullptr, false);
        page.resize(1180, 760);
        page.show();
        page.store().service = service;
        testsupport::run(page.store().load());
        QApplication::processEvents();
        // One round: the sampling write's answer is decoded and applied to the loaded setup in place,
        // and the page shows it (built again where it changed, laid out, painted).
        QList<double> answerMs, applyMs, paintMs;
        const bench::Stats s = bench::measure(30, [&] {
            QElapsedTimer phase;
            phase.start();
            testsupport::run(page.store().saveSampling(AnalyticsSampleMode::off, QString()));
            answerMs.append(phase.nsecsElapsed() / 1e6);
            phase.restart();
            QApplication::processEvents();
            if (qEnvironmentVariableIsSet("QM_BENCH_SPLIT"))
                std::printf("      events %.2f ms\n", phase.nsecsElapsed() / 1e6);
            page.layout()->activate();
            applyMs.append(phase.nsecsElapsed() / 1e6);
            phase.restart();
            page.repaint();
            paintMs.append(phase.nsecsElapsed() / 1e6);
        });
        bench::report(name, s, bench::kFrameMs);
        const auto medianOf = [](QList<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("    of which: answer decoded and applied to the store %.2f ms, page updated and laid out %.2f ms, painted %.2f ms\n",
                    medianOf(answerMs), medianOf(applyMs), medianOf(paintMs));
    }
    // Opening the source box on a 3,000-line snippet: built, shown, laid out and painted.
    {
        const QString code = benchSnippetCode(3000);
        QWidget host;
        host.resize(820, 420);
        auto *column = new QVBoxLayout(&host);
        host.show();
        QApplication::processEvents();
        const bench::Stats s = bench::measure(20, [&] {
            auto *box = new AnalyticsSetupSourceBox(code, 380, QStringLiteral("Swift code"));
            column->addWidget(box);
            QApplication::processEvents();
            host.repaint();
            delete box;
        });
        // Its budget is 50 ms (opening a box, not a frame of scrolling).
        bench::report("setup page: source box of 3,000 lines opened", s, 50);
    }
    return 0;
}
