#pragma once
// The page of a newly tracked app on the stand-in server, shown offscreen at 1200 × 900 and loaded.
#include "support/LayoutCheck.h"
#include "AppDetailTestKit.h"
#include "app/AppRouter.h"
#include "appdetail/AppDetailPage.h"

#include <QTest>

struct ShownAppPage {
    AppDetailEnv env;
    AppRouter router;
    qint64 appId = 0;
    std::unique_ptr<AppDetailPage> page;

    explicit ShownAppPage(const QStringList &keywords, const QString &storeUrl = {}, const QString &platform = QStringLiteral("ios"))
    {
        appId = env.trackApp(QStringLiteral("Habit Forge"), platform, false, keywords, storeUrl);
        router.openApp(appId);
        page = std::make_unique<AppDetailPage>(env.model(appId).release(), &router);
        page->resize(1200, 900);
        page->show();
        QVERIFY(QTest::qWaitFor([this] { return page->model().detail().has_value() && !page->model().isLoading(); }, 15000));
        QCoreApplication::processEvents();
        testsupport::verifyLayout(page.get(), __FILE__, __LINE__);  // the loaded page, as first shown
    }
};
