#include "support/FocusWalk.h"

#include "support/AppearanceShots.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace testsupport {
namespace {

// Whether any of `widget` shows. A scroll area is covered whole by its own viewport and page, so
// for one the test is its rectangle, clipped by every widget it stands in, up to its window.
bool inSight(QWidget *widget)
{
    if (!qobject_cast<QAbstractScrollArea *>(widget))
        return !widget->visibleRegion().isEmpty();
    QRect shown = widget->rect();
    for (QWidget *at = widget; !at->isWindow() && at->parentWidget() && !shown.isEmpty(); at = at->parentWidget())
        shown = at->parentWidget()->rect().intersected(shown.translated(at->pos()));
    return widget->isVisible() && !shown.isEmpty();
}

// The controls below `area` that a click works, as the user sees them: a shown button that takes
// the pointer, and a text with a link in it.
QList<QWidget *> clickableControls(QWidget *area)
{
    QList<QWidget *> out;
    for (QWidget *w : area->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->visibleRegion().isEmpty())
            continue;
        bool clickable = false;
        if (auto *label = qobject_cast<QLabel *>(w))
            clickable = label->textFormat() != Qt::PlainText && label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive);
        else if (qobject_cast<QAbstractButton *>(w))
            clickable = !w->testAttribute(Qt::WA_TransparentForMouseEvents);
        if (clickable)
            out << w;
    }
    return out;
}

} // namespace

QString focusChainDescription(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    text += QStringLiteral(" %1x%2").arg(widget->width()).arg(widget->height());
    if (widget->visibleRegion().isEmpty())
        text += QStringLiteral(" (out of sight at %1,%2)").arg(widget->mapTo(widget->window(), QPoint(0, 0)).x()).arg(widget->mapTo(widget->window(), QPoint(0, 0)).y());
    if (iface)
        text += QStringLiteral(" role 0x") + QString::number(int(iface->role()), 16) + QStringLiteral(" \"") + iface->text(QAccessible::Name)
            + QLatin1Char('"');
    for (QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (!up->accessibleName().isEmpty()) {
            text += QStringLiteral(" in \"") + up->accessibleName() + QLatin1Char('"');
            break;
        }
    return text;
}

QString focusShotName(const QString &screen)
{
    QString name;
    for (const QChar c : screen.toLower())
        if (c.isLetterOrNumber())
            name += c;
        else if (!name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    return name;
}

QString focusStopFault(QWidget *window, QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return QStringLiteral("no accessible interface");
    switch (iface->role()) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Window:
    case QAccessible::Grouping:
    case QAccessible::Dialog:
    case QAccessible::Whitespace:
    case QAccessible::Separator:
        return QStringLiteral("a container, not a control");
    default:
        break;
    }
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("no accessible name");
    if (!inSight(widget))
        return QStringLiteral("out of sight");
    // Its focus is drawn: the window where it stands reads otherwise without the focus.
    const QRect area = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).adjusted(-4, -4, 4, 4).intersected(window->rect());
    const QImage focused = window->grab(area).toImage();
    widget->clearFocus();
    testsupport::deliverPostedEvents();
    const QImage unfocused = window->grab(area).toImage();
    widget->setFocus(Qt::TabFocusReason);
    testsupport::deliverPostedEvents();
    if (!widget->hasFocus())
        return QStringLiteral("does not take the focus back");
    if (focused == unfocused)
        return QStringLiteral("draws no focus");
    return {};
}

QWidget *firstFocusStopOf(QWidget *area)
{
    if (!area)
        return nullptr;
    for (QWidget *w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain())
        if (area->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

void walkFocusChain(const QString &screen, QWidget *start, QWidget *shotArea, int fewestStops, const FocusPressHooks &hooks)
{
    QWidget *window = start->window();
    // Focus a window gave the start when it opened is not the keyboard's: it is taken back first.
    if (start->hasFocus()) {
        start->clearFocus();
        testsupport::deliverPostedEvents();
    }
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());
    QStringList faults;
    if (const QString fault = focusStopFault(window, start); !fault.isEmpty())
        faults << focusChainDescription(start) + QStringLiteral(": ") + fault;
    QList<QWidget *> stops;
    QWidget *at = start;
    for (int step = 0; step < 150; ++step) {
        QTest::keyClick(at, Qt::Key_Tab);
        testsupport::deliverPostedEvents();
        QWidget *next = QApplication::focusWidget();
        if (!next || next == start)
            break;
        if (next == at) {
            faults << QStringLiteral("Tab stays on ") + focusChainDescription(next);
            break;
        }
        if (stops.contains(next))
            break;
        stops << next;
        const QString fault = focusStopFault(window, next);
        if (!fault.isEmpty())
            faults << focusChainDescription(next) + QStringLiteral(": ") + fault;
        at = next;
    }
    QVERIFY2(stops.size() >= fewestStops, qPrintable(screen));
    QVERIFY(shotArea);
    // Whatever a click works on the screen, a key reaches.
    for (QWidget *control : clickableControls(shotArea))
        if (control != start && !stops.contains(control))
            faults << focusChainDescription(control) + QStringLiteral(": no key reaches it");
    const auto onPage = std::find_if(stops.cbegin(), stops.cend(), [shotArea](QWidget *w) { return shotArea->isAncestorOf(w); });
    if (onPage != stops.cend()) {
        (*onPage)->setFocus(Qt::TabFocusReason);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("focus-chain-") + focusShotName(screen)));
        start->setFocus(Qt::TabFocusReason);
    }
    // Round the whole window: Tab comes back to where it started.
    QCOMPARE(QApplication::focusWidget(), start);
    faults << pressEveryStop(start, hooks);
    // One line each (a failure message is cut short).
    for (const QString &fault : std::as_const(faults))
        qWarning("%s: %s", qPrintable(screen), qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(screen + QStringLiteral(": %1 faults (above)").arg(faults.size())));
}

} // namespace testsupport
