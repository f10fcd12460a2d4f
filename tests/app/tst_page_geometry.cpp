// One geometry for every page of the signed-in window, on the stand-in's demo account: each
// section's page (Reverse Lookup also with an app's keywords), a tracked app's page, the optimizer,
// a keyword list and the analytics tabs. A page scrolls at the window's right edge (its scroll bar runs along it), and its
// content column stands at one x with one width whether or not the scroll bar shows: the same on
// every page of its kind, at the default window and at the smallest. The lines a page draws as
// dividers are drawn in the divider colour. A storefront picker in a row of controls is as tall as
// the row.
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/AnalyticsUsersTab.h"
#include "app/AppRouter.h"
#include "app/shell/MainView.h"
#include "appdetail/AppDetailPage.h"
#include "apps/AppsView.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackListViews.h"
#include "optimizer/OptimizerWidgets.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "reverselookup/ReverseLookupView.h"
#include "reverselookup/ReverseResultRow.h"
#include "service/AuthStore.h"
#include "support/AppTestSetup.h"
#include "support/AppearanceShots.h"
#include "support/DemoAppWindow.h"
#include "support/DrawnDividers.h"
#include "support/DrawnText.h"
#include "support/LayoutCheck.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/PageTabButton.h"
#include "ui/controls/TextFields.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBoxLayout>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

// The application's wiring of its sections (src/Sections.cpp, compiled into this area's executable
// by tst_signin_requests.cpp).
void registerAllSections();

namespace {
const QString kPageGeometryPassword = QStringLiteral("page-geometry-demo-password-1");

// The widest shown scroll area of the screen that scrolls its page up and down: the page's own.
QScrollArea *pageScrollOf(QWidget *screenArea)
{
    QScrollArea *found = nullptr;
    for (QScrollArea *scroll : screenArea->findChildren<QScrollArea *>()) {
        if (!scroll->isVisible() || scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || !scroll->widget())
            continue;
        if (scroll->width() < screenArea->width() / 2)
            continue;
        if (!found || scroll->width() > found->width())
            found = scroll;
    }
    return found;
}

// Where a page stands, in the window's coordinates: its content (from the leftmost of the shown
// widgets inside it to the rightmost, leaving out the containers that hold all of them), its
// column by name (inside its padding), its scroll area's right edge, and the scroll bar's span
// when it shows.
struct PageSpan {
    int contentLeft = 0;
    int contentRight = 0;
    bool hasColumn = false;
    int columnX = 0;
    int columnWidth = 0;
    int scrollRight = 0;
    bool barShown = false;
    int barLeft = 0;
    int barRight = 0;
    QString text() const
    {
        return QStringLiteral("content %1-%2, column %3 x %4 wide, scroll area to %5, bar %6")
            .arg(contentLeft)
            .arg(contentRight)
            .arg(hasColumn ? QString::number(columnX) : QStringLiteral("-"))
            .arg(columnWidth)
            .arg(scrollRight)
            .arg(barShown ? QStringLiteral("%1-%2").arg(barLeft).arg(barRight) : QStringLiteral("hidden"));
    }
};

// The page's column: the one named so under the page, inside its padding.
QRect pageColumnIn(QWidget *page, QWidget *window)
{
    for (QWidget *column : page->findChildren<QWidget *>(QStringLiteral("pageColumn")))
        if (column->isVisible()) {
            const QRect inside = column->contentsRect().marginsRemoved(column->layout() ? column->layout()->contentsMargins() : QMargins());
            return QRect(column->mapTo(window, inside.topLeft()), inside.size());
        }
    return {};
}

PageSpan spanOf(QScrollArea *scroll, QWidget *window)
{
    PageSpan span;
    span.scrollRight = scroll->mapTo(window, QPoint(scroll->width(), 0)).x();
    const QScrollBar *bar = scroll->verticalScrollBar();
    span.barShown = bar->isVisible();
    if (span.barShown) {
        span.barLeft = bar->mapTo(window, QPoint(0, 0)).x();
        span.barRight = span.barLeft + bar->width();
    }
    QWidget *page = scroll->widget();
    const QRect at = pageColumnIn(page, window);
    if (!at.isNull()) {
        span.hasColumn = true;
        span.columnX = at.x();
        span.columnWidth = at.width();
    }
    QList<QWidget *> shown;
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->isVisibleTo(page) && w->width() > 0 && w->height() > 0)
            shown << w;
    QList<QWidget *> leaves;
    for (QWidget *w : std::as_const(shown))
        if (std::none_of(shown.cbegin(), shown.cend(), [w](QWidget *c) { return c->parentWidget() == w; }))
            leaves << w;
    bool any = false;
    for (QWidget *w : std::as_const(shown)) {
        if (std::all_of(leaves.cbegin(), leaves.cend(), [w](QWidget *leaf) { return w->isAncestorOf(leaf); }))
            continue;  // the column and what holds it
        // What shows of it: clipped by every widget it stands in (a wide chart scrolls in a strip).
        QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        for (QWidget *up = w->parentWidget(); up && up != page; up = up->parentWidget())
            at &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        if (at.isEmpty())
            continue;
        const int left = at.left();
        const int right = at.left() + at.width();
        span.contentLeft = any ? std::min(span.contentLeft, left) : left;
        span.contentRight = any ? std::max(span.contentRight, right) : right;
        any = true;
    }
    return span;
}

// The drawn extent of a tab, in its parent's x: its title and its count (the selected tab's
// underline or face, as wide as the tab, left out); none for a tab that shows a symbol alone.
std::optional<std::pair<qreal, qreal>> drawnSpanOf(QWidget *tab)
{
    qreal left = tab->width(), right = 0;
    bool titled = false;
    for (const testsupport::DrawnItem &item : testsupport::drawnItems(tab))
        if (item.rect.width() < tab->width() - 1 && item.rect.width() > 0) {
            titled = titled || item.isText();
            left = std::min(left, item.rect.left());
            right = std::max(right, item.rect.right());
        }
    if (!titled)
        return std::nullopt;
    return std::make_pair(tab->x() + left, tab->x() + right);
}

// The drawn gaps between the neighbouring titled tabs of each shown tab row of `root`, left to right.
QList<QList<int>> tabRowGaps(QWidget *root)
{
    QHash<QWidget *, QList<PageTabButton *>> rows;
    for (PageTabButton *tab : root->findChildren<PageTabButton *>())
        if (tab->isVisible())
            rows[tab->parentWidget()] << tab;
    QList<QList<int>> out;
    for (QList<PageTabButton *> &row : rows) {
        std::sort(row.begin(), row.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        QList<int> gaps;
        for (qsizetype i = 1; i < row.size(); ++i) {
            const auto before = drawnSpanOf(row[i - 1]);
            const auto after = drawnSpanOf(row[i]);
            if (before && after)
                gaps << int(std::lround(after->first - before->second));
        }
        if (!gaps.isEmpty())
            out << gaps;
    }
    return out;
}

// The layout that holds `widget` as one of its own items, searched from `layout` down.
QBoxLayout *boxHolding(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (auto *box = qobject_cast<QBoxLayout *>(layout); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout *found = boxHolding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

// Each shown storefront picker of `root` that stands in a row of controls (a search field, a
// switch, a button) at another height than the row's tallest: the picker's height, the row's and
// what sets it.
QStringList pickersOffTheirRow(QWidget *root)
{
    QStringList out;
    for (CountryPicker *picker : root->findChildren<CountryPicker *>()) {
        if (!picker->isVisible() || !picker->parentWidget())
            continue;
        QBoxLayout *row = boxHolding(picker->parentWidget()->layout(), picker);
        if (!row || (row->direction() != QBoxLayout::LeftToRight && row->direction() != QBoxLayout::RightToLeft))
            continue;
        QWidget *tallest = nullptr;
        for (int i = 0; i < row->count(); ++i) {
            QWidget *w = row->itemAt(i)->widget();
            if (!w || w == picker || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (!tallest || w->height() > tallest->height())
                tallest = w;
        }
        if (tallest && tallest->height() != picker->height())
            out << QStringLiteral("the picker \"%1\" is %2 tall at y %3-%4, its row %5 (%6)")
                       .arg(picker->triggerText())
                       .arg(picker->height())
                       .arg(picker->mapTo(root, QPoint(0, 0)).y())
                       .arg(picker->mapTo(root, QPoint(0, picker->height())).y())
                       .arg(tallest->height())
                       .arg(QString::fromLatin1(tallest->metaObject()->className()));
    }
    return out;
}

// Each shown button of `root` that shows a symbol alone (it draws no text) to act (a copy, clear,
// dismiss or look-up button) and is smaller than the kit's minimum target in either direction:
// its name, class, size and place. Left out: the selection controls (a check box, a switch: they
// hold a state, at the sizes their controls give them), and the close button of the window's
// banners, whose hit area is the padded 18-point square the banners give it.
QStringList smallSymbolButtons(QWidget *root)
{
    QStringList out;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->width() <= 0 || button->height() <= 0 || button->visibleRegion().isEmpty())
            continue;
        const QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(button);
        const bool holdsState = button->isCheckable() || (reading && (reading->role() == QAccessible::CheckBox || reading->role() == QAccessible::RadioButton));
        if (holdsState || button->inherits("BannerCloseButton") || button->inherits("BannerDismissButton"))
            continue;
        if (button->width() >= kit::kMinimumTarget && button->height() >= kit::kMinimumTarget)
            continue;
        const QList<testsupport::DrawnItem> drawn = testsupport::drawnItems(button);
        if (drawn.isEmpty() || std::any_of(drawn.cbegin(), drawn.cend(), [](const testsupport::DrawnItem &item) { return item.isText(); }))
            continue;
        const QPoint at = button->mapTo(root, QPoint(0, 0));
        out << QStringLiteral("\"%1\" (%2) %3x%4 at %5,%6")
                   .arg(button->accessibleName(), QString::fromLatin1(button->metaObject()->className()))
                   .arg(button->width())
                   .arg(button->height())
                   .arg(at.x())
                   .arg(at.y());
    }
    return out;
}

struct ScreenCase {
    const char *name;
    int maxWidth;  // the column's widest, padding left out
};

} // namespace

class TestPageGeometry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_page_geometry"), m_server.siteAddress());
        registerAllSections();
        m_root = std::make_unique<testsupport::DemoAppWindow>(m_server.server().api(), kPageGeometryPassword);
        m_root->showSignedIn();
    }

    void cleanupTestCase() { m_root.reset(); }

    void columnStaysAndScrollsAtTheWindowEdge_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QSize>("window");
        // Each page's column at its widest, inside its 24 of padding, which the page's widest
        // counts: every section's page and a tracked app's page are 1080 wide with their padding
        // (switching sections keeps the page's edges), the optimizer 1060, a keyword list 1000,
        // Settings 760 and an app's analytics frame 1180. A window wider than the default shows
        // each at its widest.
        const ScreenCase screens[] = {
            {"Overview", 1032},           {"Research", 1032},           {"Reverse Lookup", 1032},     {"Apps & lists", 1032},
            {"Icons", 1032},              {"Settings", 712},            {"Analytics home", 1032},     {"App page", 1032},
            {"Optimizer", 1012},          {"Keyword list", 952},        {"Analytics, overview", 1132}, {"Analytics, funnels", 1132},
            {"Analytics, retention", 1132}, {"Analytics, activity", 1132}, {"Analytics, events", 1132}, {"Analytics, users", 1132},
            {"Analytics, revenue", 1132}, {"Analytics, live", 1132},   {"Analytics, setup", 1132},
        };
        for (const QSize window : {QSize(1180, 760), QSize(900, 600), QSize(1440, 900)})
            for (const ScreenCase &s : screens)
                QTest::addRow("%s %dx%d", s.name, window.width(), window.height()) << QString::fromLatin1(s.name) << s.maxWidth << window;
        // Reverse Lookup again with an app's keywords in its table, as a lookup leaves it.
        for (const QSize window : {QSize(1180, 760), QSize(900, 600), QSize(1440, 900)})
            QTest::addRow("Reverse Lookup, results %dx%d", window.width(), window.height()) << QStringLiteral("Reverse Lookup, results") << 1032 << window;
    }

    // The page's scroll area reaches the window's right edge and its bar runs along it; the column
    // is centred in the width beside the bar, at most its widest, with and without the bar shown.
    void columnStaysAndScrollsAtTheWindowEdge()
    {
        QFETCH(QString, screen);
        QFETCH(int, maxWidth);
        QFETCH(QSize, window);
        RootView *root = m_root.get();
        root->resize(window);
        openScreen(screen);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(testsupport::settleDemoWindow(root));
        QWidget *area = root->findChild<QWidget *>(QStringLiteral("screenArea"));
        QVERIFY(area);
        QScrollArea *scroll = pageScrollOf(area);
        QVERIFY2(scroll, qPrintable(screen + QStringLiteral(": no page scroll area")));
        const int windowRight = area->mapTo(root, QPoint(area->width(), 0)).x();
        const int barWidth = scroll->verticalScrollBar()->sizeHint().width();
        const PageSpan natural = spanOf(scroll, root);
        qInfo("%s at %dx%d: %s", qPrintable(screen), window.width(), window.height(), qPrintable(natural.text()));

        QCOMPARE(natural.scrollRight, windowRight);
        // Centred in the width beside the bar, inside 24 of padding on either side: the content
        // starts at the column's left and ends inside its right, and the column, by name, is as
        // wide as the room allows.
        const int room = area->width() - barWidth;
        const int expectedWidth = std::min(maxWidth, room - 48);
        const int expectedX = area->mapTo(root, QPoint(0, 0)).x() + (room - expectedWidth) / 2;
        const auto same = [&](const PageSpan &s, const char *state) {
            const QString where = screen + QStringLiteral(" (") + QLatin1String(state) + QStringLiteral("): ") + s.text()
                + QStringLiteral(", expected column %1 x %2 wide").arg(expectedX).arg(expectedWidth);
            QVERIFY2(std::abs(s.contentLeft - expectedX) <= 1 && s.contentRight <= expectedX + expectedWidth + 1, qPrintable(where));
            QVERIFY2(s.contentLeft == natural.contentLeft && s.contentRight == natural.contentRight, qPrintable(where));
            QVERIFY2(s.hasColumn && std::abs(s.columnX - expectedX) <= 1 && s.columnWidth == expectedWidth, qPrintable(where));
            if (s.barShown)
                QVERIFY2(s.barRight == windowRight, qPrintable(where));
        };
        same(natural, "as it stands");
        if (QTest::currentTestFailed())
            return;
        // The same with the bar shown and with it hidden, whatever the page's length.
        const Qt::ScrollBarPolicy policy = scroll->verticalScrollBarPolicy();
        for (const auto forced : {Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff}) {
            scroll->setVerticalScrollBarPolicy(forced);
            QVERIFY(testsupport::waitForAnimations(root));
            testsupport::deliverPostedEvents();
            same(spanOf(scroll, root), forced == Qt::ScrollBarAlwaysOn ? "bar shown" : "bar hidden");
            if (QTest::currentTestFailed())
                break;
        }
        scroll->setVerticalScrollBarPolicy(policy);
        QVERIFY(testsupport::waitForAnimations(root));
        QM_VERIFY_LAYOUT(root);
        // The lines it draws between its parts are in the divider colour, in both appearances.
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            QVERIFY(testsupport::waitForAnimations(root));
            const QStringList off = testsupport::dividersOffTheHairline(area);
            QVERIFY2(off.isEmpty(), qPrintable(screen + QStringLiteral(": ") + off.join(QStringLiteral("; "))));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
        if (window == QSize(1180, 760) || screen.startsWith(QLatin1String("Reverse")) || screen == QLatin1String("Research")
            || screen == QLatin1String("Overview") || screen == QLatin1String("Analytics, overview") || screen == QLatin1String("Analytics, setup")) {
            QString name = QStringLiteral("page-geometry-") + screen.toLower().replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-'))
                + QStringLiteral("-%1").arg(window.width());
            name.remove(QLatin1Char('&'));
            QVERIFY(testsupport::saveInBothAppearances(*root, name));
        }
    }

    // Each tab row draws one gap between its tabs: a tab's room ends where what it draws does (a
    // count still to come, or none, takes none), at the default window and at the smallest.
    void tabRowsKeepOneGap_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("window");
        for (const QSize window : {QSize(1180, 760), QSize(900, 600)})
            for (const char *screen : {"App page", "Apps & lists", "Analytics, overview"})
                QTest::addRow("%s %dx%d", screen, window.width(), window.height()) << QString::fromLatin1(screen) << window;
    }

    void tabRowsKeepOneGap()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, window);
        QWidget *area = shownScreenArea(screen, window);
        if (!area)
            return;
        const QList<QList<int>> rows = tabRowGaps(area);
        QVERIFY2(!rows.isEmpty(), qPrintable(screen + QStringLiteral(": no tab row")));
        for (const QList<int> &gaps : rows) {
            QStringList shown;
            for (int gap : gaps)
                shown << QString::number(gap);
            qInfo("%s: gaps %s", qPrintable(screen), qPrintable(shown.join(QLatin1Char(' '))));
            QVERIFY2(std::ranges::max(gaps) - std::ranges::min(gaps) <= 3, qPrintable(screen + QStringLiteral(": gaps ") + shown.join(QLatin1Char(' '))));
        }
    }

    // A storefront picker in a row of controls is as tall as the row: the same on every screen that
    // sets one beside a search field, at the default window and at the smallest.
    void pickersFillTheirRow_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("window");
        for (const QSize window : {QSize(1180, 760), QSize(900, 600)})
            for (const char *screen : {"Overview", "Research", "Reverse Lookup", "Reverse Lookup, results", "Apps & lists", "App page", "Keyword list"})
                QTest::addRow("%s %dx%d", screen, window.width(), window.height()) << QString::fromLatin1(screen) << window;
    }

    void pickersFillTheirRow()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, window);
        QWidget *area = shownScreenArea(screen, window);
        if (!area)
            return;
        QVERIFY2(testsupport::shownChild<CountryPicker>(area), qPrintable(screen + QStringLiteral(": no storefront picker")));
        const QStringList off = pickersOffTheirRow(m_root.get());
        QVERIFY2(off.isEmpty(), qPrintable(screen + QStringLiteral(": ") + off.join(QStringLiteral("; "))));
    }

    // A button that shows a symbol alone (a copy, clear, dismiss or look-up button) is at least
    // the kit's minimum target in both directions, on every page and in the window's bars.
    void symbolButtonsAreAtLeastTheMinimumTarget_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char *screen : {"Overview", "Research", "Reverse Lookup", "Reverse Lookup, results", "Apps & lists", "Icons", "Settings",
                                   "Analytics home", "App page", "Optimizer", "Keyword list", "Analytics, overview", "Analytics, funnels",
                                   "Analytics, retention", "Analytics, activity", "Analytics, events", "Analytics, users", "Analytics, revenue",
                                   "Analytics, live", "Analytics, setup", "App page, competitors", "Analytics, users, searched",
                                   "Analytics, install", "Feedback, searched"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }

    void symbolButtonsAreAtLeastTheMinimumTarget()
    {
        QFETCH(QString, screen);
        if (!shownScreenArea(screen, QSize(1180, 760)))
            return;
        const QStringList small = smallSymbolButtons(m_root.get());
        QVERIFY2(small.isEmpty(), qPrintable(screen + QStringLiteral(": ") + small.join(QStringLiteral("; "))));
    }

    // The optimizer's live listing: each copy button stands centred on its row's match badge, its
    // symbol centred in it, and the row's first line of text centred on both.
    void liveCopyButtonsStandOnTheirBadges()
    {
        QWidget *area = shownScreenArea(QStringLiteral("Optimizer"), QSize(1180, 760));
        if (!area)
            return;
        const auto middle = [area](const QWidget *w, qreal top, qreal height) { return w->mapTo(area, QPoint(0, 0)).y() + top + height / 2; };
        QStringList wrong;
        int judged = 0;
        for (optimizerui::ContentButton *copy : area->findChildren<optimizerui::ContentButton *>()) {
            if (!copy->isVisible() || !copy->accessibleName().startsWith(QLatin1String("Copy the live")))
                continue;
            const QRect at(copy->mapTo(area, QPoint(0, 0)), copy->size());
            const optimizerui::MatchBadge *badge = nullptr;
            QList<const QWidget *> texts;
            for (QWidget *w : copy->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
                // What starts in the button's row, to its left.
                if (!w->isVisible() || r.left() >= at.left() || r.top() < at.top() - 8 || r.top() > at.bottom())
                    continue;
                if (const auto *b = dynamic_cast<const optimizerui::MatchBadge *>(w); b && (!badge || b->x() > badge->x()))
                    badge = b;
                else if (!dynamic_cast<const optimizerui::MatchBadge *>(w))
                    texts << w;
            }
            QVERIFY2(badge, qPrintable(copy->accessibleName() + QStringLiteral(": no badge beside it")));
            const qreal copyMiddle = middle(copy, 0, copy->height());
            const qreal badgeMiddle = middle(badge, 0, badge->height());
            // The first line a text beside it draws: its highest text run.
            std::optional<qreal> lineMiddle;
            for (const QWidget *t : std::as_const(texts))
                for (const testsupport::DrawnItem &item : testsupport::drawnItems(const_cast<QWidget *>(t)))
                    if (item.isText()) {
                        const qreal m = middle(t, item.rect.top(), item.rect.height());
                        lineMiddle = lineMiddle ? std::min(*lineMiddle, m) : m;
                    }
            std::optional<qreal> symbolMiddle;
            for (const testsupport::DrawnItem &item : testsupport::drawnItems(copy))
                if (!item.isText())
                    symbolMiddle = middle(copy, item.rect.top(), item.rect.height());
            ++judged;
            qInfo("%s: button %d-%d, badge middle %.1f, button middle %.1f, symbol middle %.1f, first line middle %.1f", qPrintable(copy->accessibleName()),
                  at.top(), at.bottom() + 1, badgeMiddle, copyMiddle, symbolMiddle.value_or(-1), lineMiddle.value_or(-1));
            if (std::abs(badgeMiddle - copyMiddle) > 1 || !symbolMiddle || std::abs(*symbolMiddle - copyMiddle) > 1
                || !lineMiddle || std::abs(*lineMiddle - copyMiddle) > 2)
                wrong << QStringLiteral("%1: badge middle %2, button %3, symbol %4, first line %5")
                             .arg(copy->accessibleName())
                             .arg(badgeMiddle, 0, 'f', 1)
                             .arg(copyMiddle, 0, 'f', 1)
                             .arg(symbolMiddle.value_or(-1), 0, 'f', 1)
                             .arg(lineMiddle.value_or(-1), 0, 'f', 1);
        }
        QVERIFY2(judged >= 3, "fewer than three copy buttons on the live listing");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

private:
    // The window's screen area with `screen` shown in a window of `window`, settled; none (and the
    // test failed) when it could not be shown.
    QWidget *shownScreenArea(const QString &screen, QSize window)
    {
        m_root->resize(window);
        openScreen(screen);
        if (QTest::currentTestFailed())
            return nullptr;
        if (!testsupport::settleDemoWindow(m_root.get())) {
            QTest::qFail("the window did not settle", __FILE__, __LINE__);
            return nullptr;
        }
        QWidget *area = m_root->findChild<QWidget *>(QStringLiteral("screenArea"));
        if (!area)
            QTest::qFail("no screen area", __FILE__, __LINE__);
        return area;
    }

    // Shows `screen` as a user reaches it: a section, a keyword list, the first tracked app's page
    // or its optimizer, or a tab of the first analytics app.
    void openScreen(const QString &screen)
    {
        RootView *root = m_root.get();
        AppRouter &router = root->router();
        router.show(AppSection::dashboard);
        const QHash<QString, AppSection> sections = {
            {QStringLiteral("Overview"), AppSection::dashboard},      {QStringLiteral("Research"), AppSection::keywords},
            {QStringLiteral("Reverse Lookup"), AppSection::reverseLookup}, {QStringLiteral("Apps & lists"), AppSection::apps},
            {QStringLiteral("Icons"), AppSection::icons},             {QStringLiteral("Settings"), AppSection::settings},
            {QStringLiteral("Analytics home"), AppSection::analytics},
        };
        const QString analytics = QStringLiteral("Analytics, ");
        if (const auto section = sections.constFind(screen); section != sections.cend()) {
            router.show(*section);
        } else if (screen == QLatin1String("Reverse Lookup, results")) {
            router.show(AppSection::reverseLookup);
            ReverseLookupView *lookup = nullptr;
            QTRY_VERIFY((lookup = testsupport::shownChild<ReverseLookupView>(root)));
            // An app looked up and chosen: its keywords fill the table.
            if (!lookup->table()->isVisible()) {
                lookup->searchField()->setText(QStringLiteral("habit"));
                lookup->searchButton()->click();
                ReverseResultRow *first = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT((first = testsupport::shownChild<ReverseResultRow>(lookup)) && first->isEnabled(), 30000);
                first->click();
            }
            QTRY_VERIFY_WITH_TIMEOUT(lookup->table()->isVisible() && lookup->table()->view()->model()->rowCount() > 0, 30000);
        } else if (screen == QLatin1String("Keyword list")) {
            const std::optional<qint64> list = testsupport::firstListedId(QStringLiteral("keyword-lists"), QStringLiteral("lists"));
            QVERIFY(list);
            router.show(AppSection::apps);
            router.push(Route::list(*list));
        } else if (screen == QLatin1String("App page") || screen == QLatin1String("Optimizer")) {
            const std::optional<qint64> app = testsupport::firstListedId(QStringLiteral("apps"), QStringLiteral("apps"));
            QVERIFY(app);
            router.show(AppSection::apps);
            if (screen == QLatin1String("Optimizer"))
                router.push(Route::optimize(*app));
            else
                router.openApp(*app);
            QTRY_VERIFY_WITH_TIMEOUT(screen == QLatin1String("Optimizer")
                                         || (testsupport::shownChild<AppDetailPage>(root) && testsupport::shownChild<AppDetailPage>(root)->model().detail()),
                                     30000);
        } else if (screen == QLatin1String("App page, competitors")) {
            openScreen(QStringLiteral("App page"));
            if (QTest::currentTestFailed())
                return;
            testsupport::shownChild<AppDetailPage>(root)->selectTab(appdetail::DetailTab::competitors);
        } else if (screen == QLatin1String("Analytics, users, searched")) {
            openScreen(QStringLiteral("Analytics, users"));
            if (QTest::currentTestFailed())
                return;
            AnalyticsUsersTab *users = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((users = testsupport::shownChild<AnalyticsUsersTab>(root)), 30000);
            QTest::keyClicks(users->searchField(), QStringLiteral("a"));
        } else if (screen == QLatin1String("Analytics, install")) {
            const std::optional<qint64> inbox = testsupport::firstListedId(QStringLiteral("analytics/apps"), QStringLiteral("apps"));
            QVERIFY(inbox);
            const std::optional<qint64> install = testsupport::firstListedId(QStringLiteral("analytics/%1/installs").arg(*inbox), QStringLiteral("installs"));
            QVERIFY(install);
            router.openAnalytics(*inbox, AnalyticsPage::user(*install));
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownChild<AnalyticsInstallHeaderView>(root), 30000);
        } else if (screen == QLatin1String("Feedback, searched")) {
            router.show(AppSection::feedback);
            FeedbackInboxView *inbox = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((inbox = testsupport::shownChild<FeedbackInboxView>(root)) && inbox->listPane()->isVisible(), 30000);
            QTest::keyClicks(inbox->listPane()->filterBar()->searchField()->lineEdit(), QStringLiteral("a"));
            // The search commits after its pause; its clear button shows then.
            const auto clearShown = [inbox] {
                for (QAbstractButton *b : inbox->listPane()->filterBar()->findChildren<QAbstractButton *>())
                    if (b->accessibleName() == QLatin1String("Clear search") && b->isVisible())
                        return true;
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(clearShown(), 30000);
        } else if (screen.startsWith(analytics)) {
            const std::optional<qint64> inbox = testsupport::firstListedId(QStringLiteral("analytics/apps"), QStringLiteral("apps"));
            QVERIFY(inbox);
            const std::optional<AnalyticsTab> tab = analyticsTabFromRaw(screen.mid(analytics.size()));
            QVERIFY2(tab, qPrintable(screen));
            router.openAnalytics(*inbox, analyticsTabFirstPage(*tab));
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownChild<AnalyticsAppView>(root), 30000);
        } else {
            QFAIL(qPrintable(QStringLiteral("no such screen: ") + screen));
        }
    }

    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
    std::unique_ptr<testsupport::DemoAppWindow> m_root;
};

QTEST_MAIN(TestPageGeometry)
#include "tst_page_geometry.moc"
