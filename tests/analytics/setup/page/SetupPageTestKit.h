#pragma once
// The configuration page's tests (tst_setup_page.cpp, tst_setup_page_settings.cpp,
// tst_setup_page_code.cpp): the page over the in-process stand-in for the demo's "Trailhead"
// inbox, shown at a given width in a padded page scroll area of its own (as the analytics frame's
// holds it; its bar always shows, so the page is as wide as asked), with the helpers that load it,
// go to a part and wait until its layout has stopped moving.
#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "routes/AnalyticsStore.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PageScroll.h"
#include "ui/setup/SetupControls.h"

#include "support/AnalyticsClientEnv.h"
#include "support/Settle.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <mutex>

struct SetupPageEnv : AnalyticsClientEnv {
    qint64 inbox = 0;
    std::unique_ptr<AnalyticsAppStore> app;
    // The scroll area the page scrolls in; it outlives the page, which goes first.
    std::unique_ptr<QScrollArea> host;
    std::unique_ptr<AnalyticsSetupPage> page;
    bool exposed = false;

    // `silent`: the app has never sent an event.
    explicit SetupPageEnv(int width = 1180, bool silent = false)
    {
        // Trailhead without the revenue providers the demo connects for it: the page's tests
        // connect them themselves.
        setSetting(QStringLiteral("analytics.paywall_variant"), QStringLiteral("none"));
        {
            std::lock_guard guard(api().lock());
            inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = 'Trailhead'"))
                        ->value(QStringLiteral("id")).toLongLong();
            if (silent)
                api().db().exec(QStringLiteral("UPDATE analytics_inboxes SET no_events = 1 WHERE id = ?"), {inbox});
        }
        app = std::make_unique<AnalyticsAppStore>(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::setup), service, index, toasts, clock, session,
                                                  AnalyticsAppStore::Options{});
        host = std::make_unique<QScrollArea>();
        host->setFrameShape(QFrame::NoFrame);
        host->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        host->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        host->setWidgetResizable(true);
        kit::makePageScroll(host.get());
        kit::applyPageBackground(host.get(), host.get());
        kit::followTheme(host.get(), [area = host.get()] { kit::applyPageBackground(area, area); });
        // Inside padding, as the frame's column gives it.
        auto *padded = new QWidget;
        auto *column = new QVBoxLayout(padded);
        column->setContentsMargins(kPadding, 20, kPadding, 20);
        page = std::make_unique<AnalyticsSetupPage>(*app, nullptr, false);
        column->addWidget(page.get());
        host->setWidget(padded);
        page->store().service = service;
        page->store().refreshUser = []() -> QCoro::Task<void> { co_return; };
        page->store().copy = [](const QString &) {};
        page->store().copySecret = [](const QString &) {};
        resize(width, 760);
        host->show();
        exposed = QTest::qWaitForWindowExposed(host.get());
    }
    // The page `width` wide, its scroll area `height` high.
    void resize(int width, int height) { host->resize(width + 2 * kPadding + host->verticalScrollBar()->sizeHint().width(), height); }
    static constexpr int kPadding = 24;
    void load()
    {
        QVERIFY(exposed);
        testsupport::run(page->store().load());
        settle();
    }
    // Goes to a part and waits until the page has scrolled there and stopped.
    bool goTo(AnalyticsSetupFormat::Part part)
    {
        page->go(part);
        QScrollBar *bar = page->scroll()->verticalScrollBar();
        const bool there = QTest::qWaitFor([&] {
            QWidget *target = page->section(part);
            if (!target || !page->scroll()->widget())
                return false;
            for (const QPropertyAnimation *a : page->findChildren<QPropertyAnimation *>())
                if (a->targetObject() == bar && a->state() == QAbstractAnimation::Running)
                    return false;
            return bar->value() == std::clamp(target->mapTo(page->scroll()->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
        }, 10000);
        settle();
        return there;
    }
    // The page lays its sections out over several event passes (layout requests posted in turn,
    // zero-time timers, the animations a rebuild starts). Delivers them until no widget of the
    // page moves or resizes between two looks.
    void settle()
    {
        const auto shape = [this] {
            QList<QRect> boxes;
            for (const QWidget *w : page->findChildren<QWidget *>())
                boxes.append(w->isVisible() ? w->geometry() : QRect());
            return boxes;
        };
        auto before = shape();
        for (int pass = 0; pass < 100; ++pass) {
            QTest::qVerify(testsupport::waitForAnimations(page.get()), "waitForAnimations", "an animation of the page never ended", __FILE__, __LINE__);
            auto now = shape();
            if (now == before)
                return;
            before = std::move(now);
        }
        QTest::qVerify(false, "settle()", "the page never stopped moving", __FILE__, __LINE__);
    }
    template <class W>
    W *find(const QString &name) { return page->findChild<W *>(name); }
};

// The page's visible kit button of that title, or null.
inline AppButton *setupButtonTitled(QWidget *root, const QString &title)
{
    for (AppButton *b : root->findChildren<AppButton *>())
        if (b->title() == title && b->isVisibleTo(root))
            return b;
    return nullptr;
}
