#include "support/FocusPress.h"

#include "support/Settle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

namespace testsupport {
namespace {

// How a stop answers the keyboard: read (text, a document, a chart: nothing to press), a button
// (Return and Space each press it), a check box (Space ticks it; Return may) or any other control
// (Return works it: a list opens its row, a field commits).
enum class StopKind { read, button, check, control };

StopKind kindOf(QWidget *stop)
{
    if (auto *line = qobject_cast<QLineEdit *>(stop))
        return line->isReadOnly() ? StopKind::read : StopKind::control;
    if (auto *text = qobject_cast<QTextEdit *>(stop))
        return text->isReadOnly() ? StopKind::read : StopKind::control;
    if (auto *text = qobject_cast<QPlainTextEdit *>(stop))
        return text->isReadOnly() ? StopKind::read : StopKind::control;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
    const QAccessible::Role role = iface ? iface->role() : QAccessible::NoRole;
    switch (role) {
    case QAccessible::StaticText:
    case QAccessible::Document:
    case QAccessible::Chart:
    case QAccessible::Graphic:
    case QAccessible::ProgressBar:
    case QAccessible::Indicator:
        return StopKind::read;
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return StopKind::check;
    default:
        break;
    }
    if (qobject_cast<QCheckBox *>(stop) || qobject_cast<QRadioButton *>(stop))
        return StopKind::check;
    if (qobject_cast<QAbstractButton *>(stop))
        return StopKind::button;
    return StopKind::control;
}

// Signals that say nothing about a press: the object's own housekeeping, the pointer, a press not
// yet released, the caret and the selection.
bool quietSignal(const QByteArray &name)
{
    static const QSet<QByteArray> quiet = {"destroyed", "objectNameChanged", "windowTitleChanged", "windowIconChanged", "windowIconTextChanged",
                                           "customContextMenuRequested", "pressed", "released", "entered", "viewportEntered",
                                           "iconSizeChanged", "cursorPositionChanged", "selectionChanged", "copyAvailable",
                                           "undoAvailable", "redoAvailable", "currentCharFormatChanged", "modificationChanged",
                                           "blockCountChanged", "updateRequest", "inputRejected"};
    return quiet.contains(name);
}

bool shownWindow(QWidget *w)
{
    return w->isWindow() && w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Desktop;
}

// The links a press opens (a web page, a mail), caught while the walk presses: acting, and
// nothing opens outside the test.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks()
    {
        for (const QString &scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedLinks() override
    {
        for (const QString &scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    int count() const { return m_count; }
    Q_INVOKABLE void open(const QUrl &) { ++m_count; }

private:
    static QStringList schemes() { return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")}; }
    int m_count = 0;
};

// What a key on a stop did: the stop's signals (a click, a toggle, a row opened, a field's edit or
// commit), a window shown (a popup, a menu, a sheet), the stop hidden or gone (another page).
class PressWatch {
public:
    PressWatch(QWidget *stop, const OpenedLinks &links) : m_stop(stop), m_window(stop->window()), m_links(links), m_linksBefore(links.count())
    {
        const QMetaObject *meta = stop->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && !quietSignal(method.name()))
                m_spies.push_back(std::make_unique<QSignalSpy>(stop, method));
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (shownWindow(w))
                m_windows << w;
        if (auto *button = qobject_cast<QAbstractButton *>(stop))
            m_checked = button->isChecked();
        m_text = fieldText(stop);
    }

    bool acted() const
    {
        if (!m_stop || !m_stop->isVisible() || m_stop->window() != m_window || m_links.count() != m_linksBefore)
            return true;
        for (const auto &spy : m_spies)
            if (!spy->isEmpty())
                return true;
        if (!openedWindows().isEmpty())
            return true;
        if (auto *button = qobject_cast<QAbstractButton *>(m_stop.data()); button && button->isChecked() != m_checked)
            return true;
        return fieldText(m_stop) != m_text;
    }

    // The windows shown since the press, the last opened (a popup over a sheet) first.
    QList<QWidget *> openedWindows() const
    {
        QList<QWidget *> out;
        if (QWidget *popup = QApplication::activePopupWidget(); popup && !m_windows.contains(popup))
            out << popup;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (shownWindow(w) && !m_windows.contains(w) && !out.contains(w))
                out << w;
        return out;
    }

    // Undoes what the press left on the stop itself: a toggle is toggled back, a line a field
    // took is taken out again.
    void undoOnStop() const
    {
        if (!m_stop || !m_stop->isVisible())
            return;
        if (auto *button = qobject_cast<QAbstractButton *>(m_stop.data()); button && button->isChecked() != m_checked) {
            button->click();
            deliverPostedEvents();
        }
        if (fieldText(m_stop) != m_text) {
            QTest::keyClick(m_stop, Qt::Key_Backspace);
            deliverPostedEvents();
        }
    }

private:
    static QString fieldText(QWidget *stop)
    {
        if (auto *line = qobject_cast<QLineEdit *>(stop))
            return line->text();
        if (auto *text = qobject_cast<QTextEdit *>(stop))
            return text->toPlainText();
        if (auto *text = qobject_cast<QPlainTextEdit *>(stop))
            return text->toPlainText();
        return {};
    }

    QPointer<QWidget> m_stop;
    QPointer<QWidget> m_window;
    const OpenedLinks &m_links;
    int m_linksBefore = 0;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    QList<QWidget *> m_windows;
    bool m_checked = false;
    QString m_text;
};

// Closes what a press opened, as the user does: Escape in it, and where that leaves it open, its
// close button.
void closeOpened(const PressWatch &watch)
{
    for (int round = 0; round < 4; ++round) {
        const QList<QWidget *> opened = watch.openedWindows();
        if (opened.isEmpty())
            return;
        QPointer<QWidget> window(opened.first());
        QWidget *target = window->focusWidget() ? window->focusWidget() : window.data();
        QTest::keyClick(target, Qt::Key_Escape);
        deliverPostedEvents();
        if (window && window->isVisible())
            window->close();
        deliverPostedEvents();
    }
}

// The keyboard's path from `start`, the start first.
QList<QPointer<QWidget>> chainFrom(QWidget *start)
{
    QList<QPointer<QWidget>> chain;
    if (!start)
        return chain;
    start->setFocus(Qt::TabFocusReason);
    deliverPostedEvents();
    chain << start;
    QWidget *at = start;
    for (int step = 0; step < 150; ++step) {
        QTest::keyClick(at, Qt::Key_Tab);
        deliverPostedEvents();
        QWidget *next = QApplication::focusWidget();
        if (!next || next == start || next == at || chain.contains(next))
            break;
        chain << next;
        at = next;
    }
    return chain;
}

// A stop as the walk knows it again on the screen shown anew: its class, its name and how many
// stops before it on the path have both.
QStringList signaturesOf(const QList<QPointer<QWidget>> &chain)
{
    QStringList out;
    QHash<QString, int> seen;
    for (const QPointer<QWidget> &stop : chain) {
        QString key;
        if (stop) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
            key = QString::fromLatin1(stop->metaObject()->className()) + QLatin1Char('|') + (iface ? iface->text(QAccessible::Name) : QString());
        }
        out << key + QLatin1Char('|') + QString::number(seen[key]++);
    }
    return out;
}

// Whether every stop of `chain` still shows in `window`: nothing a press did left the screen.
bool intact(const QList<QPointer<QWidget>> &chain, QWidget *window)
{
    for (const QPointer<QWidget> &stop : chain)
        if (!stop || !stop->isVisible() || stop->window() != window)
            return false;
    return true;
}

QString describe(QWidget *stop)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
    return QString::fromLatin1(stop->metaObject()->className()) + QStringLiteral(" \"") + (iface ? iface->text(QAccessible::Name) : QString())
        + QLatin1Char('"');
}

QString keyName(Qt::Key key) { return key == Qt::Key_Space ? QStringLiteral("Space") : QStringLiteral("Return"); }

// Stops pressed in an earlier walk of this run that still stand: the window's own bar, the same
// widget on every screen.
QList<QPointer<QWidget>> &pressedBefore()
{
    static QList<QPointer<QWidget>> pressed;
    pressed.removeAll(nullptr);
    return pressed;
}

} // namespace

QStringList pressEveryStop(QWidget *&start, const FocusPressHooks &hooks)
{
    QStringList faults;
    const OpenedLinks links;
    QWidget *window = start->window();
    QList<QPointer<QWidget>> chain = chainFrom(start);
    QStringList signatures = signaturesOf(chain);
    QSet<QString> judged;
    const auto settle = [&hooks] {
        deliverPostedEvents();
        if (hooks.settle)
            hooks.settle();
    };
    // Shows the screen again where a press left it; false where it cannot.
    const auto comeBack = [&]() -> bool {
        if (intact(chain, window))
            return true;
        QWidget *again = hooks.reshow ? hooks.reshow() : nullptr;
        if (!again) {
            faults << QStringLiteral("the screen a press left does not show again");
            return false;
        }
        start = again;
        window = again->window();
        chain = chainFrom(again);
        signatures = signaturesOf(chain);
        return true;
    };
    // A press costs a settle and sometimes the whole screen again: a runaway path stops here.
    int presses = 0;
    for (int i = 0; i < chain.size() && presses < 400; ++i) {
        const QString signature = signatures.at(i);
        QWidget *stop = chain.at(i);
        if (!stop || judged.contains(signature))
            continue;
        judged << signature;
        if (pressedBefore().contains(stop))
            continue;
        pressedBefore() << stop;
        const StopKind kind = kindOf(stop);
        if (kind == StopKind::read)
            continue;
        const QString name = describe(stop);
        QList<Qt::Key> keys = {Qt::Key_Return};
        if (kind == StopKind::button || kind == StopKind::check)
            keys << Qt::Key_Space;
        QStringList missed;
        bool left = false;
        for (const Qt::Key key : std::as_const(keys)) {
            const int at = signatures.indexOf(signature);
            if (at < 0 || !chain.at(at))
                break;
            QWidget *target = chain.at(at);
            target->setFocus(Qt::TabFocusReason);
            deliverPostedEvents();
            PressWatch watch(target, links);
            QTest::keyClick(target, key);
            ++presses;
            settle();
            if (!watch.acted())
                missed << keyName(key);
            if (qEnvironmentVariableIsSet("QM_PRESS_DEBUG"))
                qDebug("press %s %s: %s%s", qPrintable(name), qPrintable(keyName(key)), watch.acted() ? "acted" : "NOT", intact(chain, window) ? "" : " (left)");
            closeOpened(watch);
            watch.undoOnStop();
            settle();
            if (!intact(chain, window)) {
                left = true;
                if (!comeBack())
                    return faults;
            }
        }
        // A button acts by each of its keys; a check box by either.
        if (kind == StopKind::check ? missed.size() == keys.size() : !missed.isEmpty())
            faults << name + QStringLiteral(": does not act by ") + missed.join(QStringLiteral(" or "));
        if (left)
            i = -1;
    }
    if (start) {
        start->setFocus(Qt::TabFocusReason);
        deliverPostedEvents();
    }
    return faults;
}

} // namespace testsupport

#include "FocusPress.moc"
