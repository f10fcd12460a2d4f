#include "support/FocusPress.h"

#include "app/Appearance.h"
#include "support/DrawnText.h"
#include "support/FocusWalk.h"
#include "support/Settle.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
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

// How a press on a stop is judged. A button, a check box, a drop-down or a control of our own
// acts when its key emits a signal of its own that something besides the walk listens to (a
// click, a toggle), or by what follows. An item view (a list, a table, a row of captions) and a
// text field are judged only by what the key opened or changed: the toolkit's own answer to Return
// (a view's `activated`, a field's `returnPressed` and `editingFinished`) comes whether or not
// anything hears it.
enum class Judged { bySignalOrEffect, byEffect };

// Whether anything listens to `signal` of `object` (the toolkit asks an object's own class).
struct SignalListeners : QObject {
    using QObject::isSignalConnected;
};
bool signalHeard(const QObject *object, const QMetaMethod &signal)
{
    return (object->*(&SignalListeners::isSignalConnected))(signal);
}

Judged judgedOf(QWidget *stop)
{
    if (qobject_cast<QAbstractItemView *>(stop) || qobject_cast<QLineEdit *>(stop) || qobject_cast<QTextEdit *>(stop)
        || qobject_cast<QPlainTextEdit *>(stop) || qobject_cast<QAbstractSpinBox *>(stop))
        return Judged::byEffect;
    return Judged::bySignalOrEffect;
}

// The outermost widget that hands its focus to `stop` (a framed field round its line), or `stop`.
QWidget *fieldOf(QWidget *stop)
{
    QWidget *field = stop;
    for (QWidget *up = stop->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        QWidget *taker = up;
        while (taker->focusProxy())
            taker = taker->focusProxy();
        if (taker != stop)
            break;
        field = up;
    }
    return field;
}

// Whether a screen reader is offered something to do on the rows, items or captions of `list` (an
// item view, or a list of our own) beside selecting them: "Press" on a cell of the current row (of
// the first where none is current), or any action on an item or a caption; the kit offers it on
// every row a click opens, and sorting on a caption.
bool rowsOpen(QWidget *list)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    if (!iface)
        return false;
    const auto acts = [](QAccessibleInterface *part) {
        QAccessibleActionInterface *actions = part ? part->actionInterface() : nullptr;
        if (!actions)
            return false;
        for (const QString &action : actions->actionNames())
            if (action != QAccessibleActionInterface::setFocusAction() && action != QAccessibleActionInterface::toggleAction())
                return true;
        return false;
    };
    if (QAccessibleTableInterface *table = iface->tableInterface()) {
        auto *view = qobject_cast<QAbstractItemView *>(list);
        const int row = view && view->currentIndex().isValid() ? view->currentIndex().row() : 0;
        for (int column = 0; row < table->rowCount() && column < table->columnCount(); ++column)
            if (acts(table->cellAt(row, column)))
                return true;
        return false;
    }
    for (int i = 0; i < iface->childCount(); ++i)
        if (acts(iface->child(i)))
            return true;
    return false;
}

// Whether Return on `stop` has anything to do, and so is judged: on a view whose rows (or
// captions) open or sort, on a field whose Return the screen listens for (to commit, search,
// check or move on), and on every other control. A list that only shows its rows is read and
// moved through by its arrows; a field whose Return nothing hears acts by what is typed into it
// (a live filter, a form sent by its button).
bool returnMustAct(QWidget *stop)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(stop))
        return rowsOpen(view) || signalHeard(view, QMetaMethod::fromSignal(&QAbstractItemView::activated))
            || signalHeard(view, QMetaMethod::fromSignal(&QAbstractItemView::clicked))
            || signalHeard(view, QMetaMethod::fromSignal(&QAbstractItemView::doubleClicked));
    if (auto *line = qobject_cast<QLineEdit *>(stop)) {
        // A field round the line (it hands its focus to the line) passes its Return on as its
        // own "submitted": whether that is heard says.
        QWidget *field = fieldOf(line);
        for (QWidget *up = line->parentWidget(); up && (up == field || field->isAncestorOf(up)); up = up->parentWidget()) {
            const int submitted = up->metaObject()->indexOfSignal("submitted()");
            if (submitted >= 0)
                return signalHeard(up, up->metaObject()->method(submitted));
        }
        return signalHeard(line, QMetaMethod::fromSignal(&QLineEdit::returnPressed));
    }
    if (qobject_cast<QAbstractSpinBox *>(stop))
        return false;
    // A list of our own (the stages of a funnel): as a view.
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop))
        if (iface->role() == QAccessible::List || iface->role() == QAccessible::Table || iface->role() == QAccessible::Tree)
            return rowsOpen(stop);
    return true;
}

// Whether `stop`'s Return waits for the rest of its form, as the form's button does: the buttons
// nearest the field (of the closest part of the screen round it that holds any) include a disabled
// one at or below it, which its text did not make usable (a sign-in with no e-mail yet, a deletion
// whose name does not match).
bool waitsForItsForm(QWidget *stop)
{
    QWidget *field = fieldOf(stop);
    const int top = field->mapTo(field->window(), QPoint(0, 0)).y();
    for (QWidget *up = field->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        bool any = false;
        for (QAbstractButton *button : up->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || field->isAncestorOf(button))
                continue;
            any = true;
            if (!button->isEnabled() && button->mapTo(field->window(), QPoint(0, 0)).y() >= top)
                return true;
        }
        if (any)
            return false;
    }
    return false;
}

// The widget the focus last came to, and why, while a key is pressed: the toolkit passes the
// focus of a control it hides or disables on as Tab would (to the next stop, ringed).
class FocusArrivals : public QObject {
public:
    FocusArrivals() { qApp->installEventFilter(this); }
    ~FocusArrivals() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            widget = static_cast<QWidget *>(watched);
            reason = static_cast<QFocusEvent *>(event)->reason();
            path << QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + widget->accessibleName()
                    + QStringLiteral("\" (reason %1)").arg(int(reason));
        }
        return false;
    }
    QPointer<QWidget> widget;
    Qt::FocusReason reason = Qt::OtherFocusReason;
    // Where the focus went on the way, for a fault's message.
    QStringList path;
};

// What a button says on screen, as drawn (its symbols and spinner leave no text).
QString shownText(QWidget *stop)
{
    return drawnTexts(stop).join(QLatin1Char(' ')).simplified();
}

// What a key on a stop did: a window shown (a popup, a menu, a sheet), the stop hidden or gone
// (another page), a link opened, the focus moved on (to what it opened), the clipboard filled, the
// stop's toggle, text or the appearance changed, a view's rows or selection changed, or the screen
// round the stop changed (a row opened beside a list, a field's search run or its message shown);
// and for a stop judged by its signals too, one of them that something listens to.
class PressWatch {
public:
    PressWatch(QWidget *stop, const OpenedLinks &links, const FocusPressHooks &hooks)
        : m_stop(stop), m_window(stop->window()), m_links(links), m_linksBefore(links.count()), m_judged(judgedOf(stop)),
          // A view's row shows what it opened; a field's commit or search may show nothing but its request.
          m_requests(qobject_cast<QAbstractItemView *>(stop) ? std::function<int()>() : hooks.requestsAnswered),
          m_requestsBefore(m_requests ? m_requests() : 0)
    {
        if (m_judged == Judged::bySignalOrEffect) {
            // Only a signal something already hears: the spy is a listener too.
            const QMetaObject *meta = stop->metaObject();
            for (int i = 0; i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.methodType() == QMetaMethod::Signal && !quietSignal(method.name()) && signalHeard(stop, method))
                    m_spies.push_back(std::make_unique<QSignalSpy>(stop, method));
            }
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (shownWindow(w))
                m_windows << w;
        if (auto *button = qobject_cast<QAbstractButton *>(stop)) {
            m_checked = button->isChecked();
            m_shownText = shownText(stop);
        }
        m_name = accessibleNameOf(stop);
        m_firstStop = firstFocusStopOf(m_window);
        m_text = fieldText(stop);
        m_appearance = Theme::shared().appearance();
        m_storedAppearance = QSettings().value(QLatin1String(appearance::settingsKey));
        m_changes = std::make_unique<QObject>();
        const auto changed = [this] { m_changed = true; };
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, m_changes.get(), changed);
        if (auto *view = qobject_cast<QAbstractItemView *>(stop)) {
            if (QAbstractItemModel *model = view->model()) {
                QObject::connect(model, &QAbstractItemModel::dataChanged, m_changes.get(), changed);
                QObject::connect(model, &QAbstractItemModel::layoutChanged, m_changes.get(), changed);
                QObject::connect(model, &QAbstractItemModel::modelReset, m_changes.get(), changed);
                QObject::connect(model, &QAbstractItemModel::rowsInserted, m_changes.get(), changed);
                QObject::connect(model, &QAbstractItemModel::rowsRemoved, m_changes.get(), changed);
                QObject::connect(model, &QAbstractItemModel::rowsMoved, m_changes.get(), changed);
            }
            if (QItemSelectionModel *selection = view->selectionModel()) {
                QObject::connect(selection, &QItemSelectionModel::selectionChanged, m_changes.get(), changed);
                QObject::connect(selection, &QItemSelectionModel::currentChanged, m_changes.get(), changed);
            }
        }
        // What a row or a field's commit opens beside it: the screen round the stop changes, and
        // nothing else says so.
        if (m_judged == Judged::byEffect) {
            m_around = around();
            m_spinnerPhase = kit::SpinnerClock::shared().phase();
        }
    }

    bool acted() const
    {
        if (!m_stop || !m_stop->isVisible() || m_stop->window() != m_window || m_links.count() != m_linksBefore || m_changed)
            return true;
        // A request sent (a field's commit, a search run) and answered while the press was waited for.
        if (m_requests && m_requests() != m_requestsBefore)
            return true;
        for (const auto &spy : m_spies)
            if (!spy->isEmpty())
                return true;
        if (!openedWindows().isEmpty())
            return true;
        if (QWidget *focus = QApplication::focusWidget(); focus && focus != m_stop && !m_stop->isAncestorOf(focus))
            return true;
        if (auto *button = qobject_cast<QAbstractButton *>(m_stop.data()); button && button->isChecked() != m_checked)
            return true;
        if (fieldText(m_stop) != m_text || Theme::shared().appearance() != m_appearance)
            return true;
        return !m_around.isNull() && aroundNow() != m_around;
    }

    // Where the key left the focus, as a keyboard user (and a screen reader) finds it: empty where
    // it stays on the stop, went into what the key opened, or to a named control or screen (what
    // replaced the stop, what it opened); otherwise what is wrong: left on nothing, out of sight,
    // on an unnamed widget or a container, fallen back to the window's first stop, or passed on by
    // the toolkit as Tab passes it (the stop was hidden or disabled under it).
    QString landingFault() const
    {
        // Where no window of the application is active (a popup closed with none to go back to),
        // nothing has the keyboard to judge.
        if (!QApplication::activeWindow())
            return {};
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("the focus is left on nothing");
        if (focus == m_stop)
            return {};
        for (QWidget *opened : openedWindows())
            if (opened == focus || opened->isAncestorOf(focus))
                return {};
        const QString fault = landingFaultOn(focus);
        if (fault.isEmpty())
            return {};
        // The last few places the focus went on the way, for the message.
        return fault + QStringLiteral(" (on the way: ") + m_arrivals->path.mid(std::max<qsizetype>(0, m_arrivals->path.size() - 4)).join(QStringLiteral(", "))
            + QLatin1Char(')');
    }

    QString landingFaultOn(QWidget *focus) const
    {
        if (focus->isVisible() && !(focus == m_firstStop && focus->window() == m_window) && m_arrivals->widget == focus
            && (m_arrivals->reason == Qt::TabFocusReason || m_arrivals->reason == Qt::BacktabFocusReason))
            return QStringLiteral("the focus was passed on as Tab passes it, to ") + focusChainDescription(focus);
        return focusLandingFault(focus, m_window == focus->window() ? m_firstStop.data() : nullptr);
    }

    // Where the stop, still shown, says something else than before the key (a button that now reads
    // "Update"), whether it is named by what it says now: empty where it is.
    QString staleNameFault() const
    {
        if (!m_stop || !m_stop->isVisible() || m_shownText.isEmpty() || !qobject_cast<QAbstractButton *>(m_stop.data()))
            return {};
        const QString now = shownText(m_stop);
        // A name that was what the button said follows what it says (a name of its own, "Copy the
        // webhook URL" beside a "Copy" that reads "Copied" a moment, is not its text).
        if (now.isEmpty() || now == m_shownText || m_name != m_shownText || accessibleNameOf(m_stop) != m_name)
            return {};
        return QStringLiteral("reads \"%1\" after the key (\"%2\" before), and is still named \"%3\"").arg(now, m_shownText, m_name);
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
    // The screen round the stop now, its busy indicators (which turn on one shared clock) at the
    // step they showed before the press.
    QImage aroundNow() const
    {
        kit::SpinnerClock &spinners = kit::SpinnerClock::shared();
        if (spinners.isRunning() && spinners.phase() != m_spinnerPhase)
            (void)QTest::qWaitFor([&spinners, this] { return !spinners.isRunning() || spinners.phase() == m_spinnerPhase; }, 5000);
        return around();
    }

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

    static QString accessibleNameOf(QWidget *widget)
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        return iface ? iface->text(QAccessible::Name) : QString();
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
    Judged m_judged;
    std::function<int()> m_requests;
    int m_requestsBefore = 0;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    // The receiver of the clipboard's, the model's and the selection's changes (gone with the watch).
    std::unique_ptr<QObject> m_changes;
    bool m_changed = false;
    QList<QWidget *> m_windows;
    bool m_checked = false;
    QString m_shownText;
    QString m_name;
    QPointer<QWidget> m_firstStop;
    std::unique_ptr<FocusArrivals> m_arrivals = std::make_unique<FocusArrivals>();
    QString m_text;
    Theme::Appearance m_appearance;
    QVariant m_storedAppearance;
    QImage m_around;
    int m_spinnerPhase = 0;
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

// What the walk types into an empty field before its Return: a digit, which a number field takes too.
const QString kProbeText = QStringLiteral("1");

QString keyName(Qt::Key key) { return key == Qt::Key_Space ? QStringLiteral("Space") : QStringLiteral("Return"); }

// The controls (by class and name) pressed in the walks of this run: the window's own bar, an
// app's header and tab strip, a sheet's Done stand on many screens, and are pressed on the first.
QSet<QString> &pressedInThisRun()
{
    static QSet<QString> pressed;
    return pressed;
}

} // namespace

QString focusLandingFault(QWidget *focus, const QWidget *firstStop)
{
    if (!focus)
        return QStringLiteral("the focus is left on nothing");
    const QString what = focusChainDescription(focus);
    if (!focus->isVisible())
        return QStringLiteral("the focus is left out of sight, on ") + what;
    if (focus == firstStop)
        return QStringLiteral("the focus fell back to the window's first stop, ") + what;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focus);
    if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("the focus is left on a widget with no name, ") + what;
    if (!kit::isNamedPage(focus)) {
        switch (iface->role()) {
        case QAccessible::NoRole:
        case QAccessible::Client:
        case QAccessible::Pane:
        case QAccessible::Grouping:
        case QAccessible::Whitespace:
        case QAccessible::Separator:
        case QAccessible::Window:
            return QStringLiteral("the focus is left on a container, ") + what;
        default:
            break;
        }
    }
    return {};
}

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
        if (kind == StopKind::read || (kind == StopKind::control && !returnMustAct(stop)))
            continue;
        QList<Qt::Key> keys = {Qt::Key_Return};
        if (kind == StopKind::button || kind == StopKind::check)
            keys << Qt::Key_Space;
        QStringList missed;
        bool left = false;
        bool waits = false;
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
            // What the focus or the current cell started (the page scrolled to bring it into
            // sight) ends before the screen is taken as it was.
            settle();
            if (!target->isVisible())
                return std::nullopt;
            PressWatch watch(target, links, hooks);
            QTest::keyClick(target, key);
            ++presses;
            settle();
            const bool acted = watch.acted();
            for (const QString &fault : {watch.landingFault(), watch.staleNameFault()})
                if (!fault.isEmpty())
                    faults << name + QStringLiteral(": ") + keyName(key) + QStringLiteral(": ") + fault;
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
            // An empty field has nothing to commit, search or check: it is given a text, as the
            // user types one before Return, and taken out again after.
            if (acted == false && key == Qt::Key_Return && !left && stop && stop == chain.value(i)) {
                if (auto *line = qobject_cast<QLineEdit *>(stop.data()); line && line->text().isEmpty() && !line->isReadOnly()) {
                    acted = pressOnce(Qt::Key_Return, [](QWidget *target) {
                        QTest::keyClicks(target, kProbeText);
                        deliverPostedEvents();
                    });
                    QLineEdit *typed = qobject_cast<QLineEdit *>(chain.value(signatures.indexOf(signature)).data());
                    // Judged with the text in it: the form's button stays disabled.
                    waits = acted == false && typed && waitsForItsForm(typed);
                    if (typed && !typed->text().isEmpty()) {
                        typed->setFocus(Qt::TabFocusReason);
                        typed->selectAll();
                        QTest::keyClick(typed, Qt::Key_Backspace);
                        settle();
                    }
                }
            }
            if (acted == false)
                missed << keyName(key);
            if (lost)
                return faults;
        }
        // A field of a form that cannot be sent yet waits, as the form's button does.
        if (!missed.isEmpty() && (waits || (stop && qobject_cast<QLineEdit *>(stop.data()) && waitsForItsForm(stop))))
            missed.clear();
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
