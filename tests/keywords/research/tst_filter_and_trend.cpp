// The kit inside the research screen: typing a bound into the open keyword filter keeps the
// popover's fields (every keystroke counts), and a range change of the popularity history sheet
// fades the chart in over 0.35 s on the ease-in-out curve.
#include "app/AppRouter.h"
#include "keywords/research/KeywordResearchView.h"
#include "keywords/research/KeywordResultsTable.h"
#include "keywords/research/PopularityTrendViews.h"
#include "keywords/research/ResearchTestKit.h"
#include "ui/Theme.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Popover.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

class FilterAndTrendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_filter_and_trend"));
        registerAppFonts();
    }

    // Typing "42" into min and then max of the popularity bounds, one key at a time, with the
    // screen re-applying the filter after each key.
    void typingBoundsKeepsTheFields()
    {
        ResearchEnv env;
        AppRouter router;
        KeywordResearchView view(*env.model, &router);
        view.resize(1180, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        env.waitUntil([&] { return !env.model->storefronts().isEmpty(); });
        env.model->setInput(QStringLiteral("photo editor, meditation, budget planner"));
        view.submit();
        QVERIFY(env.settleTasks());
        QTRY_VERIFY(view.table()->isVisible());

        auto *button = view.findChild<KeywordFilterButton *>();
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        button->toggle();
        QVERIFY(button->popover() && button->popover()->isVisible());

        for (const bool lower : {true, false}) {
            FilterBoundField *field = button->boundField(true, lower);
            QVERIFY(field);
            QPointer<QLineEdit> edit = field->lineEdit();
            edit->setFocus();
            for (QChar c : QStringLiteral("42")) {
                QVERIFY2(edit, "the field is still the one being typed into");
                QTest::keyClick(edit.data(), c.toLatin1());
                QCoreApplication::processEvents();
            }
            QVERIFY2(edit, "the field survives the last key");
            QCOMPARE(edit->text(), QStringLiteral("42"));
            QCOMPARE(button->boundField(true, lower), field);
        }
        QCOMPARE(view.results().filter().popMin, std::optional<int>(42));
        QCOMPARE(view.results().filter().popMax, std::optional<int>(42));
        QCOMPARE(button->filter().popMin, std::optional<int>(42));
    }

    void rangeChangeFadesTheChartIn()
    {
        kit::setInstantMotionForTesting(false);
        QList<PopularityPoint> points;
        const QDate start(2026, 1, 5);
        for (int w = 0; w < 40; ++w)
            points.append({start.addDays(7 * w).toString(Qt::ISODate), 30 + (w * 7) % 50});
        PopularityTrendSheet sheet(QStringLiteral("photo editor"), points);
        sheet.show();
        QVERIFY(!sheet.chart()->transition());

        sheet.setRange(PopularityTrendRange::d30);
        const QVariantAnimation *transition = sheet.chart()->transition();
        QVERIFY(transition);
        QCOMPARE(transition->duration(), 350);
        QCOMPARE(transition->easingCurve(), kit::easeInOut());
        QCOMPARE(sheet.chart()->data().size(), populartrend::chartData(populartrend::visiblePoints(points, PopularityTrendRange::d30)).size());
        // It ends at full opacity and leaves no effect behind.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.chart()->graphicsEffect(), 5000);

        // Without motion the change is immediate.
        kit::setInstantMotionForTesting(true);
        sheet.setRange(PopularityTrendRange::all);
        QVERIFY(!sheet.chart()->transition() || sheet.chart()->transition()->state() != QAbstractAnimation::Running);
        QVERIFY(!sheet.chart()->graphicsEffect());
    }
};

QTEST_MAIN(FilterAndTrendTest)
#include "tst_filter_and_trend.moc"
