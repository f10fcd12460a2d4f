// Linked beside ProjectFonts.cpp into every test executable that draws: a widget that was opened
// as a window of its own and is then put into a parent stops the test. Shown before it was placed
// (setVisible(true) on a widget made without a parent), it flashes on the desktop as a window and
// takes the active window, and with it keyboard focus, from the window the user is in.
// kit::setShownInPlace shows and hides a widget that may not be placed yet.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace {

class WindowPlacementGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::ParentAboutToChange && object->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(object);
            // Still a window here, and one with a native window: it was shown as one.
            if (widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created) && widget->windowType() != Qt::Popup
                && widget->windowType() != Qt::ToolTip)
                qFatal("A %s (\"%s\") was shown as a window of its own before it was placed in its parent",
                       widget->metaObject()->className(), qPrintable(widget->objectName()));
        }
        return false;
    }
};

void installWindowPlacementGuard()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QCoreApplication::instance()->installEventFilter(new WindowPlacementGuard(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWindowPlacementGuard)
