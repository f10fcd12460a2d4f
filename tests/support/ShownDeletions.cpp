#include "support/ShownDeletions.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

class ShownDeletionWatch : public QObject {
public:
    using QObject::QObject;
    ~ShownDeletionWatch() override { judge(); }

    testsupport::ShownDeletionReport report;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            watch(object);
        } else if (event->type() == QEvent::ChildRemoved) {
            // The last step of a deletion (or of a widget taken out of its parent): whatever of it
            // is still listed as being deleted, its own children included, is gone now.
            const qsizetype at = m_dying.lastIndexOf(static_cast<QChildEvent *>(event)->child());
            if (at >= 0)
                m_dying.resize(at);
        }
        return false;
    }

private:
    struct Found {
        QString what;
        QPointer<QObject> parent;
    };

    void watch(QObject *object)
    {
        if (m_classes.contains(object))
            return;
        // Shown, so made whole: its own class, which its destructor no longer knows.
        m_classes.insert(object, object->metaObject()->className());
        connect(object, &QObject::destroyed, this, &ShownDeletionWatch::deleting);
    }

    // A widget's destroyed() comes at the start of ~QWidget, before its children go: what it was as a
    // widget (shown, a window, its parent) still holds.
    void deleting(QObject *object)
    {
        const char *className = m_classes.take(object);
        const auto *widget = static_cast<const QWidget *>(object);
        if (!widget->isVisible() || widget->isWindow())
            return;
        QObject *parent = object->parent();
        const bool withItsParent = m_dying.contains(parent);
        m_dying.append(object);
        if (withItsParent || !report)
            return;
        const QString name = !widget->accessibleName().isEmpty() ? widget->accessibleName() : object->objectName();
        m_found.append({QString::fromLatin1(className) + (name.isEmpty() ? QString() : QLatin1String(" \"") + name + QLatin1Char('"'))
                            + QLatin1String(" in ") + QString::fromLatin1(parent ? parent->metaObject()->className() : "nothing"),
                        parent});
        // Judged once the deletion's own call has returned: a widget that goes in its parent's
        // destructor (a page that deletes its parts first) goes with its parent.
        if (m_found.size() == 1)
            QMetaObject::invokeMethod(this, &ShownDeletionWatch::judge, Qt::QueuedConnection);
    }

    void judge()
    {
        const QList<Found> found = std::exchange(m_found, {});
        for (const Found &f : found)
            if (f.parent && report)
                report(f.what);
    }

    QHash<QObject *, const char *> m_classes;  // the watched widgets
    QList<QObject *> m_dying;                  // shown widgets being deleted, outermost first
    QList<Found> m_found;                      // deletions to judge
};

ShownDeletionWatch *shownDeletionWatch()
{
    static ShownDeletionWatch *watch = [] {
        auto *w = new ShownDeletionWatch(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(w);
        return w;
    }();
    return watch;
}

} // namespace

namespace testsupport {

ShownDeletionReport reportShownDeletions(ShownDeletionReport report)
{
    ShownDeletionWatch *watch = shownDeletionWatch();
    std::swap(watch->report, report);
    return report;
}

void deleteShown(QWidget *widget)
{
    ShownDeletionReport report = reportShownDeletions({});
    delete widget;
    reportShownDeletions(std::move(report));
}

} // namespace testsupport
