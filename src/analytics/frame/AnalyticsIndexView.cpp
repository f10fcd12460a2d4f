/*
 * Shows the analytics home: a table of the connected apps, a list of apps that can be set up, and
 * a search for others. The store holds the data and the load, busy and error states; its changed
 * signal makes the view, the lists and the search compare what they show with what it holds and
 * rebuild where the two differ. A "Set up" press travels from the row through its list to the
 * store, and the inbox id that comes back goes through a callback to the view, which asks the
 * router for the set-up page. Rows are built from copies of the data and replaced rather than
 * edited, so callbacks that may run after their widget is gone hold guarded pointers or copies.
 */
#include "analytics/frame/AnalyticsIndexView.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsScrollPage.h"
#include "app/AnalyticsPage.h"
#include "app/AppRouter.h"
#include "platform/Graphemes.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/LinkLabel.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
// The sections' one column: 1080 with its padding, as Overview, Research and the others stand.
constexpr int kHomeMaxWidth = 1080 - 2 * 24;

// A card: the surface colour in a rounded rectangle with a hairline inside its edge.
void homePaintCard(QWidget *w)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(w->rect()), 12, Theme::cardBackground(), Theme::hairline());
}

ThemedLabel *homeLabel(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent = nullptr)
{
    return new ThemedLabel(text, appFont(size, weight), role, 1.0, parent);
}

// A text link in the secondary colour, underlined.
class HomeUnderlinedLink final : public PlainButton {
public:
    // The text is painted by hand and not set as the button's own text, so the accessible name has
    // to be given separately.
    HomeUnderlinedLink(const QString &text, QWidget *parent) : PlainButton(parent), m_text(text)
    {
        QFont f = appFont(12);
        f.setUnderline(true);
        setFont(f);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Measured with the widget's own font, so it has to be set first. Under the fixed size policy
    // this is the size the layout gives, and the equal minimum keeps the text from being cut.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(m_text) + 2, QFontMetrics(font()).height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(isHovering() ? Theme::textPrimary() : Theme::textSecondary());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        paintFocusRing(p, QRectF(rect()), 3);
    }

private:
    QString m_text;
};

// A box outlined by a dashed rounded rectangle around a wrapping text (the home's note).
class HomeNoteBox final : public QWidget {
public:
    explicit HomeNoteBox(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 22, 16, 22);
        m_label = new LinkLabel(this);
        m_label->setWordWrap(true);
        m_label->setFont(appFont(13));
        m_label->setTextFormat(Qt::RichText);  // our own fixed texts, one with a link
        m_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // With this off, QLabel reports a pressed link through linkActivated and opens nothing
        // itself; AnalyticsIndexView answers that signal.
        m_label->setOpenExternalLinks(false);
        column->addWidget(m_label);
        kit::followTheme(this);
    }
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::hairline(), 1);
        // Dash lengths count in pen widths, so at width 1 the line is 4 on and 3 off.
        pen.setDashPattern({4, 3});
        pen.setMiterLimit(10);
        p.setPen(pen);
        // The pen is centred on the path: half a unit of inset keeps the whole line inside the
        // widget, and a radius of 11.5 plus half the pen gives an outer corner of 12.
        p.drawPath(kit::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
    }

private:
    QLabel *m_label;
};

} // namespace

// ---- available apps ----------------------------------------------------------------------------------

AnalyticsAvailableAppRow::AnalyticsAvailableAppRow(const AnalyticsAvailableApp &app, bool isEnabling, std::optional<QString> error,
                                                   std::function<void()> setUp, std::function<void()> openKeptData, QWidget *parent)
    : QWidget(parent)
{
    // The busy state and the error are fixed when the row is built. To show a change in either,
    // the list builds new rows.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 11, 16, 11);
    row->setSpacing(12);
    row->addWidget(new AppIconView(app.iconUrl, 32, 7, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = homeLabel(app.name, 13.5, 500, Theme::Role::textPrimary, this);
    name->setElided(Qt::ElideRight);
    texts->addWidget(name);
    auto *sub = homeLabel(subtitle(app), 12, 400, Theme::Role::textSecondary, this);
    sub->setElided(Qt::ElideRight);
    texts->addWidget(sub);
    // Both conditions count: the list's handler for this link needs the inbox id to know which
    // app's page to open.
    if (app.inboxId && app.keptData) {
        auto *link = new HomeUnderlinedLink(QStringLiteral("Turned off, data kept: delete a user's data"), this);
        connect(link, &QAbstractButton::clicked, this, [openKeptData] {
            if (openKeptData)
                openKeptData();
        });
        m_keptData = link;
        texts->addWidget(link);
    }
    // The label is made only for an error. The list's refresh asks errorLabel() whether a row
    // shows one, so its presence is part of the row's state.
    if (error) {
        m_error = homeLabel(*error, 12, 400, Theme::Role::negativeRed, this);
        m_error->setWordWrap(true);
        texts->addWidget(m_error);
    }
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_setUp = new AppButton(isEnabling ? QStringLiteral("Setting up...") : QStringLiteral("Set up"), std::nullopt, AppButtonVariant::outline,
                            AppButtonSize::small, this);
    // The list reads this flag back through isLoading() to learn whether the row shows as busy.
    // Disabling the button as well keeps a second press from starting the same set-up again.
    m_setUp->setLoading(isEnabling);
    m_setUp->setEnabled(!isEnabling);
    // Rows share the same button text, so the spoken label adds the app's name. It stays the same
    // while the visible title says "Setting up...".
    m_setUp->setAccessibilityLabel(QStringLiteral("Set up analytics for ") + app.name);
    connect(m_setUp, &QAbstractButton::clicked, this, [setUp] {
        if (setUp)
            setUp();
    });
    row->addWidget(m_setUp, 0, Qt::AlignVCenter);
}

// The second part appears for an app that already has an inbox.
QString AnalyticsAvailableAppRow::subtitle(const AnalyticsAvailableApp &app)
{
    QString s = analyticsPlatformLabel(rawValue(app.platform));
    if (app.inboxId)
        s += QStringLiteral(" · uses the App key feedback already has");
    return s;
}

AnalyticsAvailableAppsList::AnalyticsAvailableAppsList(QList<AnalyticsAvailableApp> apps, AnalyticsIndexStore &store,
                                                       std::function<void(qint64)> onEnabled, std::function<void(qint64)> onOpenKeptData,
                                                       QWidget *parent)
    : QWidget(parent), m_apps(std::move(apps)), m_store(store), m_onEnabled(std::move(onEnabled)), m_onOpenKeptData(std::move(onOpenKeptData))
{
    m_column = new QVBoxLayout(this);
    // One unit on each side keeps the rows and dividers off the hairline that homePaintCard draws
    // inside the card's edge.
    m_column->setContentsMargins(1, 1, 1, 1);
    m_column->setSpacing(0);
    kit::followTheme(this);
    rebuild();
    // The list is the receiver, so Qt drops the connection when the list is destroyed. The store
    // is held by reference and has to outlive the list.
    connect(&m_store, &AnalyticsIndexStore::changed, this, &AnalyticsAvailableAppsList::refresh);
}

// Forgets the old rows before they are replaced, so m_rows holds no pointer to a retired one. The
// new fill appends in the order of m_apps, and refresh depends on the two lists matching index by
// index.
void AnalyticsAvailableAppsList::rebuild()
{
    // A row's own "Set up" press may be what changed its state: the rows that go are retired, and
    // the focus goes on to the same control of the row that replaces it.
    m_rows.clear();
    m_dividers = 0;
    kit::replaceContent(this, [this] { fill(); });
}

void AnalyticsAvailableAppsList::fill()
{
    for (int i = 0; i < m_apps.size(); ++i) {
        // A copy, because the handlers below capture the app and run long after this pass of the
        // loop.
        const AnalyticsAvailableApp app = m_apps[i];
        if (i > 0) {
            // Dividers go between rows, so three apps get two of them.
            m_column->addWidget(new HairlineDivider(this));
            ++m_dividers;
        }
        // The handlers hold a guarded pointer, which turns null once the list is destroyed; a
        // plain one would dangle.
        QPointer<AnalyticsAvailableAppsList> self(this);
        auto *row = new AnalyticsAvailableAppRow(
            app, m_store.enabling().contains(app.trackedAppId), m_store.enableErrors().value(app.trackedAppId).isEmpty()
                ? std::nullopt : std::optional<QString>(m_store.enableErrors().value(app.trackedAppId)),
            [self, app] {
                if (!self)
                    return;
                // The list is rebuilt when the index reloads after the set-up: the answer goes to
                // the caller's action, which guards its own screen.
                const std::function<void(qint64)> onEnabled = self->m_onEnabled;
                // With the application object as context the answer still arrives after this list
                // has been replaced; with the list as context it would be dropped. The copied
                // callback is used for the same reason, as self may be null by then. No id means
                // that no page is opened.
                QCoro::connect(self->m_store.enable(app), qApp, [onEnabled](std::optional<qint64> inboxId) {
                    if (inboxId && onEnabled)
                        onEnabled(*inboxId);
                });
            },
            [self, app] {
                if (self && app.inboxId && self->m_onOpenKeptData)
                    self->m_onOpenKeptData(*app.inboxId);
            },
            this);
        m_rows.append(row);
        m_column->addWidget(row);
    }
}

void AnalyticsAvailableAppsList::refresh()
{
    // Only the busy and error states change here; rows are rebuilt when they differ.
    for (int i = 0; i < m_rows.size(); ++i) {
        // Valid because rows are appended in the order of m_apps, one for each app.
        const qint64 id = m_apps[i].trackedAppId;
        const bool busy = m_store.enabling().contains(id);
        const bool hasError = m_store.enableErrors().contains(id);
        // What is shown is read back from the widgets, so there is no second record of it to keep
        // in step.
        const bool shownBusy = m_rows[i]->setUpButton()->isLoading();
        const bool shownError = m_rows[i]->errorLabel() != nullptr;
        // The order of the tests matters: the text comparison is reached only when hasError equals
        // shownError, so a row with an error surely has a label to read.
        if (busy != shownBusy || hasError != shownError
            || (hasError && m_rows[i]->errorLabel()->text() != m_store.enableErrors().value(id))) {
            // The rebuild replaces the rows this loop walks over, so it has to return at once. One
            // pass of the rebuild brings the other rows up to date too.
            rebuild();
            return;
        }
    }
}

void AnalyticsAvailableAppsList::paintEvent(QPaintEvent *)
{
    homePaintCard(this);
}

// ---- search -------------------------------------------------------------------------------------------------

AnalyticsAppSearch::AnalyticsAppSearch(AnalyticsIndexStore &store, std::function<void(qint64)> onEnabled,
                                       std::function<void(qint64)> onOpenKeptData, QWidget *parent)
    : QWidget(parent), m_store(store), m_onEnabled(std::move(onEnabled)), m_onOpenKeptData(std::move(onOpenKeptData))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);
    m_opener = new AppButton(QStringLiteral("Set up another app"), QStringLiteral("magnifyingglass"), AppButtonVariant::ghost,
                             AppButtonSize::small, this);
    column->addWidget(m_opener, 0, Qt::AlignLeft);
    // The form exists from the start and is merely hidden, so refresh can use the field and the
    // message before the search is opened.
    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 4, 0, 0);
    form->setSpacing(10);
    m_field = new DebouncedTextField(QStringLiteral("Search your tracked apps"), QStringLiteral("magnifyingglass"), 250, m_form);
    m_field->setMaximumWidth(380);
    m_field->setAccessibleName(QStringLiteral("Search your tracked apps"));
    form->addWidget(m_field);
    m_results_column = new QVBoxLayout;
    m_results_column->setSpacing(0);
    form->addLayout(m_results_column);
    m_message = homeLabel(QString(), 12, 400, Theme::Role::textSecondary, m_form);
    m_message->setWordWrap(true);
    m_message->hide();
    form->addWidget(m_message);
    column->addWidget(m_form);
    m_form->hide();
    connect(m_opener, &QAbstractButton::clicked, this, &AnalyticsAppSearch::open);
    connect(m_field, &DebouncedTextField::textChanged, this, &AnalyticsAppSearch::termChanged);
    connect(&m_store, &AnalyticsIndexStore::changed, this, &AnalyticsAppSearch::refresh);
    // The store may still hold a term from an earlier visit; the search then starts open.
    // Otherwise the refresh below sets the closed state.
    if (!m_store.searchedTerm().isEmpty())
        open();
    refresh();
}

// Counts graphemes, what a reader sees as one character, so the cut does not split an emoji or a
// letter from its accent. Of 150 of them the first 100 stay.
QString AnalyticsAppSearch::clippedTerm(const QString &term)
{
    return platform::firstGraphemes(term, 100);
}

void AnalyticsAppSearch::open()
{
    // Both the constructor and the opener button lead here, and a second call changes nothing.
    if (m_open)
        return;
    // Has to be set before the refresh at the end, which shows no result while the search is
    // closed.
    m_open = true;
    m_opener->hide();
    m_form->show();
    // A returning user sees the last search.
    if (m_field->text().isEmpty() && !m_store.searchedTerm().isEmpty())
        m_field->setText(m_store.searchedTerm());
    // The opener that was pressed is hidden by now, so the keyboard focus moves to the field that
    // takes its place.
    m_field->setFocus();
    refresh();
}

void AnalyticsAppSearch::termChanged(const QString &term)
{
    const QString clipped = clippedTerm(term);
    // The write back cannot go round for ever: clipping a term that is already clipped gives the
    // same term, and the second pass goes on to the search.
    if (clipped != term) {
        m_field->setText(clipped);
        return;  // the write back comes round as another change
    }
    // The task's end needs no handling here, since the results are read from the store when it
    // signals a change. The refresh that follows makes an emptied field drop its list without
    // waiting for that.
    QCoro::connect(m_store.search(clipped), this, [] {});
    refresh();
}

void AnalyticsAppSearch::refresh()
{
    // One of four states comes out: "list", "none", "error", or empty when nothing is to be shown.
    // Empty also stands for a search that has neither results nor an error yet.
    QString state;
    const QString term = m_field->text();
    // Spaces and tabs are removed on a copy, so a field holding just those counts as blank while
    // its text stays as typed.
    QString blank = term;
    blank.remove(QLatin1Char(' '));
    blank.remove(QLatin1Char('\t'));
    if (!m_open || blank.isEmpty()) {
        state = QString();
    } else if (m_store.searchResults() && !m_store.searchedTerm().isEmpty()) {
        // Results are tested before the error, so when the store holds both, the results are what
        // the user sees.
        state = m_store.searchResults()->isEmpty() ? QStringLiteral("none") : QStringLiteral("list");
    } else if (m_store.searchError()) {
        state = QStringLiteral("error");
    }
    m_resultState = state;
    if (state == QLatin1String("list")) {
        // The list is kept while the searched term is the same. Busy and error changes of its rows
        // reach it through its own connection to the store, so they need no new list here.
        if (!m_results || m_listFor != m_store.searchedTerm()) {
            // The member is cleared in the same step as the old list is retired, so it does not
            // point at a widget on its way out.
            kit::retire(std::exchange(m_results, nullptr));
            m_results = new AnalyticsAvailableAppsList(*m_store.searchResults(), m_store, m_onEnabled, m_onOpenKeptData, m_form);
            m_results_column->addWidget(m_results);
            m_listFor = m_store.searchedTerm();
        }
    } else {
        kit::retire(std::exchange(m_results, nullptr));
        m_listFor.clear();
    }
    if (state == QLatin1String("none")) {
        m_message->setText(QStringLiteral("No other tracked app matches \"") + m_store.searchedTerm() + QStringLiteral("\"."));
        // The cast holds because homeLabel made this label as a ThemedLabel. The colour is set in
        // both branches, since the label is reused and would otherwise stay red after an error.
        static_cast<ThemedLabel *>(m_message)->setColorRole(Theme::Role::textSecondary);
    } else if (state == QLatin1String("error")) {
        m_message->setText(*m_store.searchError());
        static_cast<ThemedLabel *>(m_message)->setColorRole(Theme::Role::negativeRed);
    }
    m_message->setVisible(state == QLatin1String("none") || state == QLatin1String("error"));
}

// ---- connected apps ---------------------------------------------------------------------------------------

namespace {
// The header and the rows are separate layouts, so their columns line up only because both use
// these widths and this spacing. A change to one constant moves both.
constexpr int kColInstalls = 76;
constexpr int kColCompleted = 104;
constexpr int kColWindow = 92;
constexpr int kColLast = 104;
constexpr int kColChevron = 12;
constexpr int kTableSpacing = 16;

QLabel *tableFigure(const QString &text, QWidget *parent, int width)
{
    auto *l = new ThemedLabel(text, tabularDigits(appFont(13.5, 500)), Theme::Role::textPrimary, 1.0, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedWidth(width);
    return l;
}
} // namespace

AnalyticsConnectedAppRow::AnalyticsConnectedAppRow(const AnalyticsIndexApp &app, std::function<void()> open, QWidget *parent)
    : QWidget(parent), m_open(std::move(open))
{
    // The row is a plain widget that acts as a button, so focus, cursor, role and press action are
    // set by hand. Mouse, keyboard and accessibility all end in click().
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const QString installs = wholeNumber(double(analyticsRoundedCount(app.summary.count)));
    kit::setAccessibleRole(this, QAccessible::Button);
    kit::setAccessibleActions(this, {QAccessibleActionInterface::pressAction()});
    setAccessibleName(app.header.name + QStringLiteral(", ") + installs + QStringLiteral(" installs"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 11, 16, 11);
    row->setSpacing(kTableSpacing);
    auto *appCell = new QHBoxLayout;
    appCell->setSpacing(12);
    appCell->addWidget(new AppIconView(app.header.iconUrl, 32, 7, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = homeLabel(app.header.name, 13.5, 500, Theme::Role::textPrimary, this);
    name->setElided(Qt::ElideRight);
    texts->addWidget(name);
    auto *sub = homeLabel(subtitle(app), 12, 400, Theme::Role::textSecondary, this);
    sub->setElided(Qt::ElideRight);
    texts->addWidget(sub);
    appCell->addLayout(texts, 1);
    row->addLayout(appCell, 1);
    row->addWidget(tableFigure(installs, this, kColInstalls));
    row->addWidget(tableFigure(analyticsPercentText(app.summary.completionRate), this, kColCompleted));
    // Trial comes first and paid second, the order in which headerLabels names the two columns.
    for (bool paid : {false, true}) {
        const WindowCell cell = windowCell(app.summary, paid);
        // A "too new" cell is a sentence fragment in the quieter style. That label comes without
        // width or alignment, so both are set below, where for a figure they merely repeat what
        // tableFigure did.
        QLabel *l = cell.tooNew ? homeLabel(cell.text, 13, 400, Theme::Role::textSecondary, this) : tableFigure(cell.text, this, kColWindow);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFixedWidth(kColWindow);
        if (cell.help)
            l->setToolTip(plainToolTip(*cell.help));
        row->addWidget(l);
    }
    auto *last = new AnalyticsAgoText(app.header.lastReceivedAt, QStringLiteral("No events yet"), QString(), QString(), this);
    last->setFont(appFont(12.5));
    QPalette pal = last->palette();
    pal.setColor(QPalette::WindowText, Theme::textSecondary());
    last->setPalette(pal);
    // A palette stores a finished colour, so it has to be set again when the theme changes; the
    // text would otherwise keep the colour of the theme it was built under.
    kit::followTheme(last, [last] {
        QPalette p = last->palette();
        p.setColor(QPalette::WindowText, Theme::textSecondary());
        last->setPalette(p);
    });
    last->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    last->setFixedWidth(kColLast);
    row->addWidget(last);
    auto *chevron = new SymbolView(QStringLiteral("chevron.right"), 11, Theme::Role::textTertiary, 1.0, this);
    chevron->setFixedWidth(kColChevron);
    row->addWidget(chevron);
    // Children let the mouse through, so the hover, the cursor and the click belong to the row.
    // Those with a tooltip keep their events, as the tooltip would not appear otherwise. The loop
    // has to come after the cells are added and their tooltips set.
    for (QWidget *child : findChildren<QWidget *>())
        if (child->toolTip().isEmpty())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::followTheme(this);
}

// Gives the platform alone, or for a sampled app that no longer accepts events the platform
// followed by "sampled · paused".
QString AnalyticsConnectedAppRow::subtitle(const AnalyticsIndexApp &app)
{
    QStringList parts{analyticsPlatformLabel(rawValue(app.header.platform))};
    if (app.summary.sampled)
        parts << QStringLiteral("sampled");
    if (!app.header.accepting)
        parts << QStringLiteral("paused");
    return parts.join(QStringLiteral(" · "));
}

AnalyticsConnectedAppRow::WindowCell AnalyticsConnectedAppRow::windowCell(const AnalyticsAppSummary &summary, bool paid)
{
    const AnalyticsAppSummary::Window &w = paid ? summary.windows.paid : summary.windows.trial;
    const std::optional<double> rate = paid ? summary.paidRate : summary.trialRate;
    // With 12 installs, none eligible and a window of 14 days, the cell reads "too new" and its
    // help says that no install is 14 days old yet. Without installs the test fails, and the cell
    // shows the rate's own text instead.
    if (summary.count > 0 && w.eligible == 0) {
        return {QStringLiteral("too new"),
                QStringLiteral("No install in this period is ") + groupedInteger(w.days) + (w.days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"))
                    + QStringLiteral(" old yet."),
                true};
    }
    return {analyticsPercentText(rate), std::nullopt, false};
}

void AnalyticsConnectedAppRow::click()
{
    if (m_open)
        m_open();
}

void AnalyticsConnectedAppRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    update();
    kit::confirmHoverOncePlaced(this, event);
}

void AnalyticsConnectedAppRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

void AnalyticsConnectedAppRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts on release and inside the row, so a press can be called off by dragging
    // away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        click();
}

void AnalyticsConnectedAppRow::accessibleAction(const QString &name)
{
    // The name has to equal the one action offered in the constructor; other names do nothing.
    if (name == QAccessibleActionInterface::pressAction())
        click();
}

void AnalyticsConnectedAppRow::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter are separate keys in Qt, so both are listed, with Space as for
    // a usual button. Other keys go to the base class, which leaves them for the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnalyticsConnectedAppRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A widget paints before its children, so this tint lies behind the texts and the icon.
    if (m_hovering)
        p.fillRect(rect(), Theme::opacity(Theme::subtleFill(), 0.5));
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::accentBlue(), 2));
        // The pen is 2 wide and centred on the line, so an inset of 1 keeps the focus frame wholly
        // inside the row.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// The window lengths in the titles come from the first app and stand for the whole table: 7 trial
// days there give "TRIAL IN 7 DAYS". With no apps, 3 and 14 are used. The order has to match the
// widths in the constructor and the cells of a row.
QStringList AnalyticsConnectedAppsTable::headerLabels(const QList<AnalyticsIndexApp> &apps)
{
    const qint64 trial = apps.isEmpty() ? 3 : apps.first().summary.windows.trial.days;
    const qint64 paid = apps.isEmpty() ? 14 : apps.first().summary.windows.paid.days;
    return {QStringLiteral("APP"), QStringLiteral("INSTALLS"), QStringLiteral("COMPLETED ONBOARDING"),
            QStringLiteral("TRIAL IN %1 DAYS").arg(trial), QStringLiteral("PAID IN %1 DAYS").arg(paid), QStringLiteral("LAST EVENT")};
}

AnalyticsConnectedAppsTable::AnalyticsConnectedAppsTable(QList<AnalyticsIndexApp> apps, std::function<void(const AnalyticsIndexApp &)> open,
                                                         QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    // paintEvent finds the header by this name to tint the area behind it, so the two strings have
    // to stay the same.
    header->setObjectName(QStringLiteral("connectedAppsHeader"));
    header->setAutoFillBackground(false);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(15, 8, 15, 8);
    headerRow->setSpacing(kTableSpacing);
    const QStringList labels = headerLabels(apps);
    // Read with the same index as the labels, so a new label needs an entry here or the loop reads
    // past the end. The 0 marks the app column, which has no fixed width and takes the free space.
    const int widths[] = {0, kColInstalls, kColCompleted, kColWindow, kColWindow, kColLast};
    for (int i = 0; i < labels.size(); ++i) {
        auto *l = new ThemedLabel(labels[i], kit::trackedFont(10, 500, 0.6), Theme::Role::textSecondary, 1.0, header);
        // Titles after the first may wrap, as their columns are narrow and fixed. Aligned to the
        // bottom, titles of one line and of two end at the same height.
        l->setWordWrap(i > 0);
        l->setAlignment((i == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom);
        if (widths[i] > 0)
            l->setFixedWidth(widths[i]);
        headerRow->addWidget(l, i == 0 ? 1 : 0, Qt::AlignBottom);
    }
    // Holds the place of the rows' chevron, so that the header's titles stand above their figures
    // and not to the right of them.
    auto *spacer = new QWidget(header);
    spacer->setFixedSize(kColChevron, 1);
    headerRow->addWidget(spacer);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));
    for (int i = 0; i < apps.size(); ++i) {
        if (i > 0)
            column->addWidget(new HairlineDivider(this));
        // A copy for the handler: the list given to the constructor is gone by the time a row is
        // pressed.
        const AnalyticsIndexApp app = apps[i];
        auto *row = new AnalyticsConnectedAppRow(app, [open, app] {
            if (open)
                open(app);
        }, this);
        m_rows.append(row);
        column->addWidget(row);
    }
    kit::followTheme(this);
}

void AnalyticsConnectedAppsTable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::cardBackground());
    p.drawPath(kit::roundedRect(r, 12));
    // The header row's tint, clipped to the card's top corners.
    if (QWidget *header = findChild<QWidget *>(QStringLiteral("connectedAppsHeader"))) {
        p.save();
        p.setClipPath(kit::roundedRect(r, 12));
        p.fillRect(header->geometry(), Theme::opacity(Theme::subtleFill(), 0.5));
        p.restore();
    }
    // Drawn last, so that neither the fill nor the header's tint covers the hairline.
    kit::strokeInside(p, r, 12, Theme::hairline());
}

// ---- skeleton ------------------------------------------------------------------------------------------------

namespace {
class HomeSkeletonCard final : public QWidget {
public:
    explicit HomeSkeletonCard(QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(1, 1, 1, 1);
        column->setSpacing(0);
        // Three placeholder rows with the icon size, the side margins and the dividers of real
        // rows, so the page moves less when the data arrives.
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                column->addWidget(new HairlineDivider(this));
            auto *rowWidget = new QWidget(this);
            auto *row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(16, 12, 16, 12);
            row->setSpacing(12);
            row->addWidget(new SkeletonBar(32, 32, rowWidget));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(6);
            texts->addWidget(new SkeletonBar(160, 12, rowWidget));
            texts->addWidget(new SkeletonBar(60, 10, rowWidget));
            row->addLayout(texts);
            // The stretch pushes the four bars to the right, where the table has its figures.
            row->addStretch(1);
            for (int j = 0; j < 4; ++j)
                row->addWidget(new SkeletonBar(56, 12, rowWidget));
            column->addWidget(rowWidget);
        }
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { homePaintCard(this); }
};
} // namespace

AnalyticsIndexSkeleton::AnalyticsIndexSkeleton(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Stands for the heading line; the spacing of 10 is the one between the heading and the table
    // in the loaded view.
    column->addWidget(new SkeletonBar(90, 14, this), 0, Qt::AlignLeft);
    column->addWidget(new HomeSkeletonCard(this));
    setAccessibleName(QStringLiteral("Loading"));
}

// ---- the home ----------------------------------------------------------------------------------------------------

AnalyticsIndexView::AnalyticsIndexView(AnalyticsIndexStore &store, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_store(store), m_router(router)
{
    // The fixed parts are built once here, and refresh then shows, hides and fills them. The table
    // and the list of available apps are left to refresh, since they depend on the index.
    setObjectName(QStringLiteral("analyticsIndexView"));
    const AnalyticsScrollPage scrollPage = makeAnalyticsScrollPage(this, kHomeMaxWidth, 28);
    m_scroll = scrollPage.scroll;
    QWidget *columnWidget = scrollPage.column;
    QVBoxLayout *column = scrollPage.layout;
    column->addWidget(new PageTitle(QStringLiteral("Analytics"),
                                    QStringLiteral("Analytics for your own apps: from the store download through every onboarding step to the "
                                                   "paywall and the first payment, then the screens, features and sessions after it."),
                                    columnWidget));
    m_offline = new OfflineBanner(columnWidget);
    column->addWidget(m_offline);
    m_problem = new AnalyticsProblem(QString(), columnWidget);
    column->addWidget(m_problem);
    // The message has to go before the load starts: as long as the store holds one and has no
    // index, refresh chooses the problem view over the skeleton.
    connect(m_problem, &AnalyticsProblem::retry, this, [this] {
        // The skeleton shows while the new load runs.
        m_store.clearErrorMessage();
        load();
    });
    m_skeleton = new AnalyticsIndexSkeleton(columnWidget);
    column->addWidget(m_skeleton);

    // The parent of both sections, so one call in refresh switches the whole loaded view.
    m_loaded = new QWidget(columnWidget);
    auto *loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(28);
    m_stale = new AnalyticsStaleLine(QString(), false, m_loaded);
    // Unlike the retry above, this goes straight to load: an index is present, and its numbers
    // stay in view while new ones are fetched.
    connect(m_stale, &AnalyticsStaleLine::retry, this, &AnalyticsIndexView::load);
    loaded->addWidget(m_stale);
    m_connected = new QWidget(m_loaded);
    m_connectedColumn = new QVBoxLayout(m_connected);
    m_connectedColumn->setContentsMargins(0, 0, 0, 0);
    m_connectedColumn->setSpacing(10);
    auto *headerLine = new QHBoxLayout;
    headerLine->addWidget(homeLabel(QStringLiteral("Your apps"), 14, 600, Theme::Role::textPrimary, m_connected), 0, Qt::AlignBaseline);
    headerLine->addSpacing(8);
    headerLine->addStretch(1);
    m_range = homeLabel(QString(), 12, 400, Theme::Role::textSecondary, m_connected);
    headerLine->addWidget(m_range, 0, Qt::AlignBaseline);
    m_connectedColumn->addLayout(headerLine);
    loaded->addWidget(m_connected);

    auto *setup = new QWidget(m_loaded);
    m_setupColumn = new QVBoxLayout(setup);
    m_setupColumn->setContentsMargins(0, 0, 0, 0);
    m_setupColumn->setSpacing(10);
    m_setupHeading = homeLabel(QString(), 14, 600, Theme::Role::textPrimary, setup);
    m_setupColumn->addWidget(m_setupHeading);
    m_recentNote = homeLabel(QStringLiteral("Your recently added apps. Pick the one you build, or search below for another."), 13, 400,
                             Theme::Role::textSecondary, setup);
    m_recentNote->setWordWrap(true);
    m_setupColumn->addWidget(m_recentNote);
    // Not placed in the layout here; refresh puts it above the note box on its first pass with an
    // index.
    m_moreRow = new QWidget(setup);
    auto *moreRow = new QHBoxLayout(m_moreRow);
    moreRow->setContentsMargins(0, 0, 0, 0);
    moreRow->setSpacing(8);
    m_more = new AppButton(QStringLiteral("Show more"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_moreRow);
    moreRow->addWidget(m_more);
    m_moreError = homeLabel(QString(), 12, 400, Theme::Role::warningAmber, m_moreRow);
    m_moreError->setWordWrap(true);
    moreRow->addWidget(m_moreError, 1);
    // The task's end is ignored on purpose: the progress, the new apps and the error reach refresh
    // through the store.
    connect(m_more, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_store.loadMore(), this, [] {}); });
    auto *noteBox = new HomeNoteBox(setup);
    m_noteBox = noteBox;
    m_note = noteBox->label();
    connect(m_note, &QLabel::linkActivated, this, [this](const QString &) {
        // Whatever the address, the link only selects the Apps section.
        m_router.show(AppSection::apps);
    });
    m_setupColumn->addWidget(m_noteBox);
    // The callback is copied into the search, its lists and the answer to a set-up, which can
    // arrive after this view is gone. The guard then makes the call do nothing.
    const QPointer<AnalyticsIndexView> guard(this);
    const auto openSetup = [guard](qint64 inboxId) {
        if (guard)
            guard->openSetup(inboxId);
    };
    // The same function is given twice because a finished set-up and the link to kept data lead to
    // the same page.
    m_search = new AnalyticsAppSearch(m_store, openSetup, openSetup, setup);
    m_setupColumn->addWidget(m_search);
    loaded->addWidget(setup);
    column->addWidget(m_loaded);
    column->addStretch(1);

    // A theme change needs a full refresh, since the note's text carries its colours inside its
    // markup and has to be composed again.
    kit::followTheme(this, [this] { refresh(); });
    connect(&m_store, &AnalyticsIndexStore::changed, this, &AnalyticsIndexView::refresh);
    // Comes last because refresh uses the widgets created above without checking them for null.
    refresh();
}

void AnalyticsIndexView::openSetup(qint64 inboxId)
{
    // The set-up page is opened for the inbox the store or the row named, not for the tracked
    // app's id.
    m_router.openAnalytics(inboxId, AnalyticsPage::plain(AnalyticsPage::Kind::setup));
}

void AnalyticsIndexView::load()
{
    QCoro::connect(m_store.load(), this, [] {});
}

void AnalyticsIndexView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program itself, such as a return to this section, loads
    // again.
    if (!event->spontaneous())
        load();
}

void AnalyticsIndexView::refresh()
{
    m_offline->setVisible(m_store.isOffline());
    const std::optional<AnalyticsIndexResponse> &index = m_store.index();
    // An index wins over an error message, so a failed reload does not take away numbers already
    // on screen. The problem view is for a failure with nothing to show, and the skeleton for
    // neither.
    m_showing = index ? QStringLiteral("loaded") : (m_store.errorMessage() ? QStringLiteral("problem") : QStringLiteral("skeleton"));
    m_loaded->setVisible(index.has_value());
    m_problem->setVisible(m_showing == QLatin1String("problem"));
    m_skeleton->setVisible(m_showing == QLatin1String("skeleton"));
    if (m_store.errorMessage())
        m_problem->setMessage(*m_store.errorMessage());
    // The parts below read the index. They may keep old contents here, as their parent has just
    // been hidden.
    if (!index)
        return;
    const std::optional<QString> stale = m_store.staleMessage();
    m_stale->setVisible(stale.has_value());
    if (stale)
        m_stale->setMessage(*stale, false);

    // Rebuild the lists only when the index itself changed (busy and error states update in place).
    const bool changedIndex = !m_shownIndex || !(*m_shownIndex == *index);
    // Stored after the comparison above, which needs the previous value. The comparison is by
    // content, so a reload that brings equal data leaves the widgets alone, and with them the
    // focus.
    m_shownIndex = index;
    const QList<AnalyticsIndexApp> &apps = index->apps;
    m_connected->setVisible(!apps.isEmpty());
    if (!apps.isEmpty()) {
        // The period is read from the first app and shown once for the whole table.
        m_range->setText(QStringLiteral("Installs first opened ") + analyticsRangeLabel(apps.first().summary.from, apps.first().summary.to));
        // The second test covers a table that has not been built yet although the index is
        // unchanged.
        if (changedIndex || !m_table) {
            kit::retire(std::exchange(m_table, nullptr));
            m_table = new AnalyticsConnectedAppsTable(apps, [this](const AnalyticsIndexApp &app) {
                m_router.openAnalytics(app.header.id, AnalyticsPage::plain(AnalyticsPage::Kind::overview));
            }, m_connected);
            m_connectedColumn->addWidget(m_table);
        }
    }
    // Dimmed while the numbers may be out of date.
    m_connected->setProperty("qmDimmed", stale.has_value());
    if (stale) {
        // The widget takes ownership of the effect and deletes the one it had, so a new one on
        // each refresh does not pile up. Passing null removes the dimming in the same way.
        auto *effect = new QGraphicsOpacityEffect(m_connected);
        effect->setOpacity(0.6);
        m_connected->setGraphicsEffect(effect);
    } else {
        m_connected->setGraphicsEffect(nullptr);
    }

    m_setupHeading->setText(apps.isEmpty() ? QStringLiteral("Set up an app") : QStringLiteral("Not set up yet"));
    const bool showAvailable = !index->available.isEmpty();
    // Recent apps are a fallback for a user with nothing connected and nothing available. With two
    // connected apps and none available neither list shows, and the note appears instead.
    const bool showRecent = !showAvailable && apps.isEmpty() && !index->recent.isEmpty();
    m_recentNote->setVisible(showRecent);
    // An unchanged index keeps the list, so a busy row is updated by the list itself and not
    // thrown away from here. The second part builds a list that should show but does not exist.
    if (changedIndex || (!m_available && (showAvailable || showRecent))) {
        kit::retire(std::exchange(m_available, nullptr));
        if (showAvailable || showRecent) {
            const QPointer<AnalyticsIndexView> guard(this);
            const auto openSetup = [guard](qint64 inboxId) {
                if (guard)
                    guard->openSetup(inboxId);
            };
            m_available = new AnalyticsAvailableAppsList(showAvailable ? index->available : index->recent, m_store, openSetup, openSetup,
                                                         m_setupHeading->parentWidget());
            // Placed right behind the recent note, hidden or not, so the "Show more" row, the note
            // box and the search stay below the list.
            m_setupColumn->insertWidget(m_setupColumn->indexOf(m_recentNote) + 1, m_available);
            // Tab reaches "Show more" after the list it extends, as it is drawn.
            QWidget::setTabOrder(m_available, m_more);
        }
    }
    // Paging belongs to the available apps; the recent ones are shown without a way to load more,
    // even if the index carries an offset.
    const bool more = showAvailable && index->availableNextOffset.has_value();
    m_moreRow->setVisible(more);
    // After an error the same button serves as the retry, since its handler calls loadMore in
    // either case.
    m_more->setTitle(m_store.moreError() ? QStringLiteral("Try again") : QStringLiteral("Show more"));
    m_more->setLoading(m_store.isLoadingMore());
    m_moreError->setVisible(m_store.moreError().has_value());
    m_moreError->setText(m_store.moreError().value_or(QString()));
    // The index is negative until the row has been inserted, so this runs once. The row goes
    // directly above the note box, below whichever list is shown.
    if (m_setupColumn->indexOf(m_moreRow) < 0)
        m_setupColumn->insertWidget(m_setupColumn->indexOf(m_noteBox), m_moreRow);
    // The note fills the place of a missing list, so it shows exactly when neither list does.
    const bool note = !showAvailable && !showRecent;
    m_noteBox->setVisible(note);
    if (note) {
        // Colours inside rich text do not follow the label's palette, so the current theme's
        // values are written into the markup as colour names.
        const QString link = Theme::textPrimary().name();
        // With no connected apps the note offers a way to add one; otherwise it says that nothing
        // is left to set up.
        m_note->setText(apps.isEmpty()
                            ? QStringLiteral("<span style=\"color:%1\">No app of yours found yet: apps with feedback or connected store reports "
                                             "show up here. <a href=\"quenmoor-section://apps\" style=\"color:%2\">Add your app</a> or search "
                                             "below.</span>")
                                  .arg(Theme::textSecondary().name(), link)
                            : QStringLiteral("<span style=\"color:%1\">Every app of yours we know of has analytics.</span>").arg(Theme::textSecondary().name()));
    }
}

#include "moc_AnalyticsIndexView.cpp"
