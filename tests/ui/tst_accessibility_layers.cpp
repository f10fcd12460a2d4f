// Screen readers reach what a person sees, and only that: an open menu's or popover's items hang
// under the application's node of the accessibility tree, and a screen covered by a full-size layer
// is left out of the tree while covered.
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/Popover.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Every accessible name below `iface` (depth-first, bounded).
QStringList namesBelow(QAccessibleInterface *iface, int depth = 0)
{
    QStringList names;
    if (!iface || depth > 12)
        return names;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *c = iface->child(i);
        if (!c)
            continue;
        const QString name = c->text(QAccessible::Name);
        if (!name.isEmpty())
            names << name;
        names << namesBelow(c, depth + 1);
    }
    return names;
}

QStringList namesFromRoot()
{
    return namesBelow(QAccessible::queryAccessibleInterface(qApp));
}

// A shown window holding one button, that the menus and popovers below open from.
struct AccessibilityLayersWindow {
    explicit AccessibilityLayersWindow(const QString &label)
        : button(new QPushButton(label, &window))
    {
        window.resize(300, 200);
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
    // Opens the menu under the button.
    void popUp(QMenu *menu) { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); }

    QWidget window;
    QPushButton *button;
};

} // namespace

class AccessibilityLayersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::installAccessibility();
    }

    void openMenuItemsAreReachable()
    {
        AccessibilityLayersWindow shown(QStringLiteral("Account"));
        QVERIFY(shown.exposed());
        auto *menu = new QMenu(shown.button);
        menu->addAction(QStringLiteral("Settings"));
        menu->addAction(QStringLiteral("Help && feedback"));
        menu->addAction(QStringLiteral("Sign Out"));
        QVERIFY(!namesFromRoot().contains(QStringLiteral("Settings")));
        shown.popUp(menu);
        QTRY_VERIFY(menu->isVisible());
        const QStringList names = namesFromRoot();
        for (const char *item : {"Settings", "Help & feedback", "Sign Out"})
            QVERIFY2(names.contains(QString::fromUtf8(item)), qPrintable(names.join(QStringLiteral(", "))));
        menu->close();
        QTRY_VERIFY(!namesFromRoot().contains(QStringLiteral("Sign Out")));
    }

    // A screen reader's press on a menu item runs it and closes the menu, as a click does: the
    // menu is no longer drawn over what the item opened, and its items leave the tree.
    void pressedMenuItemClosesItsMenu()
    {
        AccessibilityLayersWindow shown(QStringLiteral("Account"));
        QVERIFY(shown.exposed());
        auto *menu = new QMenu(shown.button);
        int settingsRuns = 0;
        QAction *settings = menu->addAction(QStringLiteral("Settings"));
        connect(settings, &QAction::triggered, this, [&settingsRuns] { ++settingsRuns; });
        menu->addAction(QStringLiteral("Sign Out"));
        shown.popUp(menu);
        QTRY_VERIFY(menu->isVisible());
        QAccessibleInterface *menuIface = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(menuIface);
        QAccessibleInterface *item = nullptr;
        for (int i = 0; i < menuIface->childCount(); ++i)
            if (QAccessibleInterface *c = menuIface->child(i); c && c->text(QAccessible::Name) == QLatin1String("Settings"))
                item = c;
        QVERIFY(item && item->actionInterface());
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(settingsRuns, 1);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(!namesFromRoot().contains(QStringLiteral("Sign Out")));
        // Shown again, it works as before.
        shown.popUp(menu);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(namesFromRoot().contains(QStringLiteral("Settings")));
        menu->close();
    }

    void openPopoverContentIsReachable()
    {
        AccessibilityLayersWindow shown(QStringLiteral("Filter"));
        QVERIFY(shown.exposed());
        auto *popover = new Popover(shown.button);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addWidget(new AppButton(QStringLiteral("Clear filters")));
        popover->setContent(content);
        popover->present();
        QTRY_VERIFY(popover->isVisible());
        QVERIFY2(namesFromRoot().contains(QStringLiteral("Clear filters")), qPrintable(namesFromRoot().join(QStringLiteral(", "))));
        popover->close();
    }

    // A full-window layer over a screen: the screen's controls leave the tree while covered and
    // come back when the layer goes.
    void coveredContentLeavesTheTree()
    {
        QWidget window;
        window.resize(400, 300);
        auto *screen = new QWidget(&window);
        screen->setGeometry(window.rect());
        auto *screenColumn = new QVBoxLayout(screen);
        screenColumn->addWidget(new QPushButton(QStringLiteral("Sign In"), screen));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(namesBelow(root).contains(QStringLiteral("Sign In")));

        auto *layer = new QWidget(&window);
        layer->setGeometry(window.rect());
        auto *layerColumn = new QVBoxLayout(layer);
        layerColumn->addWidget(new QPushButton(QStringLiteral("Update Now"), layer));
        layer->show();
        layer->raise();
        kit::setAccessibilityCovered(screen, true);
        root = QAccessible::queryAccessibleInterface(&window);
        QStringList names = namesBelow(root);
        QVERIFY2(!names.contains(QStringLiteral("Sign In")), qPrintable(names.join(QStringLiteral(", "))));
        QVERIFY(names.contains(QStringLiteral("Update Now")));
        QVERIFY(namesFromRoot().contains(QStringLiteral("Update Now")));
        QVERIFY(!namesFromRoot().contains(QStringLiteral("Sign In")));

        delete layer;
        kit::setAccessibilityCovered(screen, false);
        names = namesBelow(QAccessible::queryAccessibleInterface(&window));
        QVERIFY(names.contains(QStringLiteral("Sign In")));
    }
};

QTEST_MAIN(AccessibilityLayersTest)
#include "tst_accessibility_layers.moc"
