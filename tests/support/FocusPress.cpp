#include "support/FocusPress.h"

#include "app/Appearance.h"
#include "support/Settle.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport {
namespace {

// How a stop answers the keyboard: read (text, a document, a chart: nothing to press), a button
// (Return and Space each press it), a check box or a drop-down (Space ticks or opens it; Return
// may) or any other control (Return works it: a list opens its row, a field commits).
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
    // A drop-down opens by Space (its popup's own key); Return may.
    if (qobject_cast<QCheckBox *>(stop) || qobject_cast<QRadioButton *>(stop) || qobject_cast<QComboBox *>(stop))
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
        m_appearance = Theme::shared().appearance();
        m_storedAppearance = QSettings().value(QLatin1String(appearance::settingsKey));
        // A list's row opens beside it (a conversation in its pane): the screen round the stop
        // changes, and nothing else says so.
        if (qobject_cast<QAbstractItemView *>(stop))
            m_around = around();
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
        if (fieldText(m_stop) != m_text || Theme::shared().appearance() != m_appearance)
            return true;
        return !m_around.isNull() && around() != m_around;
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
    // took is taken out again, a switched appearance switched back.
    void undoOnStop() const
    {
        if (Theme::shared().appearance() != m_appearance || QSettings().value(QLatin1String(appearance::settingsKey)) != m_storedAppearance) {
            QSettings().setValue(QLatin1String(appearance::settingsKey), m_storedAppearance);
            Theme::shared().setAppearance(m_appearance);
            deliverPostedEvents();
        }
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
    // The stop's window as it shows, the stop itself blanked out.
    QImage around() const
    {
        if (!m_stop || !m_window)
            return {};
        QImage shown = m_window->grab().toImage();
        QPainter painter(&shown);
        painter.fillRect(QRect(m_stop->mapTo(m_window, QPoint(0, 0)), m_stop->size()).adjusted(-4, -4, 4, 4), Qt::black);
        return shown;
    }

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
    Theme::Appearance m_appearance;
    QVariant m_storedAppearance;
    QImage m_around;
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

// The controls (by class and name) pressed in the walks of this run: the window's own bar, an
// app's header and tab strip, a sheet's Done stand on many screens, and are pressed on the first.
QSet<QString> &pressedInThisRun()
{
    static QSet<QString> pressed;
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
    const QSet<QString> pressedInEarlierWalks = pressedInThisRun();
    const auto settle = [&hooks] {
        deliverPostedEvents();
        if (hooks.settle)
            hooks.settle();
    };
    bool lost = false;
    // Shows the screen again where a press left it; false where it cannot.
    const auto comeBack = [&](const QString &by) -> bool {
        if (intact(chain, window))
            return true;
        QWidget *again = hooks.reshow ? hooks.reshow() : nullptr;
        if (!again) {
            faults << by + QStringLiteral(": leaves the screen, and it does not show again");
            lost = true;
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
        // Guarded: a press may delete the stop with its screen.
        const QPointer<QWidget> stop = chain.at(i);
        if (!stop || judged.contains(signature))
            continue;
        judged << signature;
        const QString name = describe(stop);
        if (pressedInEarlierWalks.contains(name))
            continue;
        pressedInThisRun() << name;
        const StopKind kind = kindOf(stop);
        if (kind == StopKind::read)
            continue;
        QList<Qt::Key> keys = {Qt::Key_Return};
        if (kind == StopKind::button || kind == StopKind::check)
            keys << Qt::Key_Space;
        QStringList missed;
        bool left = false;
        // One key on the stop as it shows now; false where the key did nothing. What it opened
        // is closed and what it changed on the stop put back; a screen it left is shown again.
        const auto pressOnce = [&](Qt::Key key, const std::function<void(QWidget *)> &before) -> std::optional<bool> {
            const int at = signatures.indexOf(signature);
            QWidget *target = at < 0 ? nullptr : chain.at(at).data();
            // What an earlier key did (a reply sent, a key rotated) left it disabled or gone.
            if (!target || !target->isEnabled() || !target->isVisible())
                return std::nullopt;
            target->setFocus(Qt::TabFocusReason);
            deliverPostedEvents();
            if (before)
                before(target);
            PressWatch watch(target, links);
            QTest::keyClick(target, key);
            ++presses;
            settle();
            const bool acted = watch.acted();
            closeOpened(watch);
            watch.undoOnStop();
            settle();
            if (!intact(chain, window)) {
                left = true;
                if (!comeBack(name))
                    return std::nullopt;
            }
            return acted;
        };
        for (const Qt::Key key : std::as_const(keys)) {
            std::optional<bool> acted = pressOnce(key, {});
            // A table whose cells open things of their own: the keyboard goes along the row to
            // a cell that opens (a list: to another row, the current one may be open already).
            if (acted == false && key == Qt::Key_Return && stop && qobject_cast<QAbstractItemView *>(stop.data()) && stop == chain.value(i)) {
                auto *view = static_cast<QAbstractItemView *>(stop.data());
                const QModelIndex current = view->currentIndex();
                QList<QModelIndex> others;
                for (int column = 0; current.isValid() && column < view->model()->columnCount(current.parent()); ++column)
                    if (column != current.column())
                        others << current.siblingAtColumn(column);
                if (current.isValid() && view->model()->columnCount(current.parent()) == 1 && view->model()->rowCount(current.parent()) > 1)
                    others << current.siblingAtRow(current.row() == 0 ? 1 : 0);
                for (const QModelIndex &cell : std::as_const(others)) {
                    if (acted != false || left)
                        break;
                    acted = pressOnce(Qt::Key_Return, [cell](QWidget *target) {
                        if (auto *on = qobject_cast<QAbstractItemView *>(target); on && on->model() == cell.model()) {
                            on->scrollTo(cell);
                            on->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
                            deliverPostedEvents();
                        }
                    });
                }
            }
            if (acted == false)
                missed << keyName(key);
            if (lost)
                return faults;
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
