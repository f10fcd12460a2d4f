/*
 * Builds the feedback setup screen: a sidebar of inboxes next to a detail pane that holds either
 * one inbox's settings or the panel that enables another app. The view owns one store, and the
 * sidebar, the panel and the view keep references to it. Clicks call methods of the store, the
 * store answers with its changed signal, and each of the three then renders again from the store's
 * current state, so no widget passes state to another. Showing the screen starts a load, and
 * hiding it drops the values the server gives out only once.
 */
#include "feedback/setup/FeedbackSetupView.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "feedback/setup/FeedbackSetupFormat.h"
#include "platform/Desktop.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "ui/AppIconView.h"
#include "ui/PlainToolTip.h"
#include "ui/StoreMarks.h"
#include "ui/StorePlatform.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"
#include "ui/controls/Retire.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>

#include <QCoro/QCoroTask>

namespace {

// A line one pixel thick. Only the thickness is fixed here: the layout stretches the other side,
// unless the caller fixes it too, as the header does with a height of 18 for its upright rule.
class SetupViewLine : public QWidget {
public:
    SetupViewLine(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
    {
        if (orientation == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The colour is read from the theme at paint time, so a repaint after a theme change is
        // enough to bring it up to date.
        p.fillRect(rect(), Theme::hairline());
    }
};

// One inbox of the sidebar: icon, name (with the seal when verified), store mark and subtitle.
class SetupInboxRow : public PlainButton {
public:
    // Builds the row empty. It knows nothing of its inbox until set() fills it, which the picker
    // does on every render, so one row can be kept and refreshed instead of being built again.
    explicit SetupInboxRow(QWidget *parent) : PlainButton(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(9);
        icon = new AppIconView(std::nullopt, 26, 6, this);
        row->addWidget(icon);
        auto *column = new QVBoxLayout;
        column->setSpacing(1);
        auto *first = new QHBoxLayout;
        first->setSpacing(4);
        name = new ThemedLabel(QString(), appFont(13, 500), Theme::Role::textPrimary, 1.0, this);
        // The sidebar has a fixed width, so a long name is cut at its end instead of pushing the
        // seal out of the row.
        name->setElided(Qt::ElideRight);
        first->addWidget(name, 1);
        seal = new SymbolView(QStringLiteral("checkmark.seal"), 11, Theme::Role::textSecondary, 1.0, this);
        seal->setToolTip(plainToolTip(QStringLiteral("Verified")));
        seal->setAccessibleName(QStringLiteral("Verified"));
        first->addWidget(seal);
        column->addLayout(first);
        auto *second = new QHBoxLayout;
        second->setSpacing(4);
        mark = new StoreIcon(StorePlatform::ios, 9, this);
        second->addWidget(mark);
        subtitle = new ThemedLabel(QString(), appFont(11.5), Theme::Role::textSecondary, 1.0, this);
        subtitle->setElided(Qt::ElideRight);
        second->addWidget(subtitle, 1);
        column->addLayout(second);
        row->addLayout(column, 1);
        // The contents let mouse events through, so a press on the icon or the name lands on the
        // row itself and counts as a click on the whole button.
        for (QWidget *w : {static_cast<QWidget *>(icon), static_cast<QWidget *>(name), static_cast<QWidget *>(seal), static_cast<QWidget *>(mark),
                           static_cast<QWidget *>(subtitle)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The store mark is given a finished colour, not a role as the labels are, so it has to be
        // given the new one each time the theme changes.
        kit::followTheme(this, [this] { mark->setColor(Theme::textSecondary()); });
    }
    // Brings the whole row in line with the inbox and the selection. It must set every part each
    // time, since the row may still show older values of the same inbox.
    void set(const FeedbackSetupInbox &inbox, bool selected)
    {
        icon->setUrlString(inbox.app.iconUrl);
        name->setText(inbox.app.name);
        seal->setVisible(inbox.verified);
        mark->setPlatform(storePlatformFromText(inbox.platform));
        mark->setColor(Theme::textSecondary());
        const QString sub = FeedbackSetupFormat::statusSummary(inbox);
        subtitle->setText(sub);
        // Painting goes by this copy and not by isChecked(), because Qt toggles a checkable button
        // on a click by itself, before the store has decided what is selected.
        m_selected = selected;
        setAccessibleName(inbox.app.name);
        // The seal is only a picture, so its meaning is put into the spoken description too, in
        // front of the same summary that the subtitle shows.
        setAccessibleDescription(inbox.verified ? QStringLiteral("Verified, ") + sub : sub);
        // This has to come before setChecked, which Qt ignores on a button that isn't checkable.
        // The checked state is what tells assistive tools which row is selected.
        setCheckable(true);
        setChecked(selected);
        update();
    }
    AppIconView *icon;
    ThemedLabel *name;
    SymbolView *seal;
    StoreIcon *mark;
    ThemedLabel *subtitle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Selection wins over hover: a selected row keeps the full fill under the pointer, another
        // row gets the fill at half strength while hovered, and a row that is neither gets no fill
        // at all.
        if (m_selected || isHovering())
            kit::paintChrome(p, QRectF(rect()), 6, m_selected ? Theme::subtleFill() : Theme::opacity(Theme::subtleFill(), 0.5), Qt::transparent);
        paintFocusRing(p, QRectF(rect()), 6);
    }

private:
    bool m_selected = false;
};

// "Enable for another app".
class SetupEnableRow : public PlainButton {
public:
    explicit SetupEnableRow(QWidget *parent) : PlainButton(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 7, 8, 7);
        row->setSpacing(8);
        plus = new SymbolView(QStringLiteral("plus"), 12, Theme::Role::textSecondary, 1.0, this);
        row->addWidget(plus);
        label = new ThemedLabel(QStringLiteral("Enable for another app"), appFont(13), Theme::Role::textSecondary, 1.0, this);
        row->addWidget(label, 1);
        plus->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("Enable for another app"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setActive(bool active)
    {
        m_active = active;
        label->setColorRole(active ? Theme::Role::textPrimary : Theme::Role::textSecondary);
        // The tint is passed as a function, so the colour is looked up when the symbol needs it
        // and not frozen here. Both lambdas are wrapped in std::function because two lambdas have
        // different types and the conditional needs one common type.
        plus->setTint(active ? std::function<QColor()>([] { return Theme::textPrimary(); }) : std::function<QColor()>([] { return Theme::textSecondary(); }));
        update();
    }
    SymbolView *plus;
    ThemedLabel *label;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_active)
            kit::paintChrome(p, QRectF(rect()), 6, Theme::subtleFill(), Qt::transparent);
        paintFocusRing(p, QRectF(rect()), 6);
    }

private:
    bool m_active = false;
};

// One tracked app of the enable panel.
class SetupTrackableRow : public QWidget {
public:
    // The button is left unconnected here because the row doesn't know which app it stands for.
    // The panel connects it when it makes the row and fills in the texts on each render.
    explicit SetupTrackableRow(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        icon = new AppIconView(std::nullopt, 30, 7, this);
        row->addWidget(icon);
        auto *column = new QVBoxLayout;
        column->setSpacing(1);
        name = new ThemedLabel(QString(), appFont(13, 500), Theme::Role::textPrimary, 1.0, this);
        name->setElided(Qt::ElideRight);
        column->addWidget(name);
        store = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
        column->addWidget(store);
        row->addLayout(column, 1);
        row->addSpacing(8);
        button = new AppButton(QStringLiteral("Enable"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, this);
        row->addWidget(button);
    }
    AppIconView *icon;
    ThemedLabel *name;
    ThemedLabel *store;
    AppButton *button;
};

} // namespace

// ---- sidebar ----

FeedbackSetupAppPicker::FeedbackSetupAppPicker(FeedbackSetupStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    kit::makePageScroll(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the page paints a background, so the one painted by the screen
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget hands it to the scroll area below, which then owns
    // it.
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    auto *caption = new ThemedLabel(QStringLiteral("Apps"), appFont(11.5, 500), Theme::Role::textSecondary, 1.0, page);
    caption->setContentsMargins(8, 0, 0, 4);
    column->addWidget(caption);
    m_empty = new ThemedLabel(QStringLiteral("No app has feedback yet."), appFont(12.5), Theme::Role::textSecondary, 1.0, page);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(8, 0, 0, 0);
    column->addWidget(m_empty);
    // The inbox rows have a layout of their own, so that position i in it is inbox i of the list.
    // The caption, the empty text and the enable row stay outside and don't shift the count.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    column->addLayout(m_rows);
    auto *enable = new SetupEnableRow(page);
    connect(enable, &QAbstractButton::clicked, this, [this] { m_store.selectEnable(); });
    m_enable = enable;
    column->addWidget(m_enable);
    column->addStretch(1);
    // Qt wants the page's layout in place before this call, otherwise the page may not become
    // visible. That is why it comes after everything has been added.
    scroll->setWidget(page);
    outer->addWidget(scroll);
    connect(&store, &FeedbackSetupStore::changed, this, &FeedbackSetupAppPicker::render);
    // The signal only reports later changes, so the state the store already has is drawn once by
    // hand.
    render();
}

// Gives null when the inbox has no row, for instance before the first load or after the inbox was
// removed.
QAbstractButton *FeedbackSetupAppPicker::row(qint64 inboxID) const
{
    return static_cast<QAbstractButton *>(m_rowByID.value(inboxID));
}

QAbstractButton *FeedbackSetupAppPicker::enableRow() const
{
    return static_cast<QAbstractButton *>(m_enable);
}

void FeedbackSetupAppPicker::render()
{
    // A list that hasn't loaded counts as an empty one here. The picker sits on the loaded page,
    // which isn't on screen until the list exists, so the empty text doesn't show too early.
    const QList<FeedbackSetupInbox> inboxes = m_store.inboxes().value_or(QList<FeedbackSetupInbox>());
    const auto &selection = m_store.selection();
    m_empty->setVisible(inboxes.isEmpty());
    // Rows are kept by inbox id and only put in order; a row of an inbox that went is removed.
    QSet<qint64> present;
    for (int i = 0; i < inboxes.size(); ++i) {
        const FeedbackSetupInbox &inbox = inboxes[i];
        present.insert(inbox.id);
        auto *row = static_cast<SetupInboxRow *>(m_rowByID.value(inbox.id));
        if (!row) {
            row = new SetupInboxRow(this);
            // The id is copied for the lambda because inbox refers into a list that is local to
            // this call and gone by the time of a click.
            const qint64 id = inbox.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { m_store.select(id); });
            m_rowByID.insert(inbox.id, row);
        }
        // Positions before i are already right, so moving this row to i settles it. A new row
        // gives -1 and is inserted in the same way. With rows A, B, C and inboxes A, C, the row of
        // C moves from 2 to 1, which leaves A, C, B, and B is then removed by the loop below.
        if (m_rows->indexOf(row) != i) {
            m_rows->removeWidget(row);
            m_rows->insertWidget(i, row);
        }
        row->set(inbox, selection && selection->kind == FeedbackSetupStore::Selection::Kind::inbox && selection->inboxID == inbox.id);
    }
    for (auto it = m_rowByID.begin(); it != m_rowByID.end();) {
        if (!present.contains(it.key())) {
            kit::retire(it.value());
            // erase returns the next entry, so the iterator moves on only in the other branch.
            // Advancing it here as well would skip an entry.
            it = m_rowByID.erase(it);
        } else {
            ++it;
        }
    }
    // With no app left to enable, the entry goes, as the panel behind it would have nothing to
    // offer.
    m_enable->setVisible(!m_store.trackable().isEmpty());
    static_cast<SetupEnableRow *>(m_enable)->setActive(selection && selection->kind == FeedbackSetupStore::Selection::Kind::enable);
}

// ---- enable panel ----

QList<FeedbackTrackableApp> FeedbackEnablePanel::matches(const QList<FeedbackTrackableApp> &apps, const QString &query)
{
    // White space other than line breaks goes from both ends.
    qsizetype start = 0;
    // start and end close in on the text to keep, with end one past its last character. For a
    // query of two spaces, "Ab" and one space, the size is 5, start stops at 2, end stops at 4,
    // and mid(2, 2) gives "Ab".
    qsizetype end = query.size();
    auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x2028) && c != QChar(0x2029); };
    while (start < end && blank(query.at(start)))
        ++start;
    // The check against start ends the loop for a query that is all blanks: start has reached end
    // already, the needle is empty and the whole list is returned unfiltered.
    while (end > start && blank(query.at(end - 1)))
        --end;
    const QString needle = query.mid(start, end - start).toLower();
    if (needle.isEmpty())
        return apps;
    QList<FeedbackTrackableApp> found;
    for (const FeedbackTrackableApp &app : apps) {
        // Both sides are lowered, so case doesn't matter, and the needle may stand anywhere in the
        // name. The matches keep the order of the given list.
        if (app.name.toLower().contains(needle))
            found.append(app);
    }
    return found;
}

// Creates every widget once, and render() later only shows, hides and fills them. The first render
// comes last because it touches all of them.
FeedbackEnablePanel::FeedbackEnablePanel(FeedbackSetupStore &store, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_store(store), m_router(router)
{
    m_section = addSetupSection(this, QStringLiteral("Enable feedback"),
                                         QStringLiteral("Pick one of your tracked apps. Each app gets its own inbox and publishable key. Apps on more "
                                                        "than one store get one inbox per store."),
                                         false);
    m_cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_section);
    // Cancel has no earlier selection to return to, so it goes to the first inbox. Without an
    // inbox there is nowhere to go, which is why render() hides the button then and the handler
    // checks again.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        const auto &inboxes = m_store.inboxes();
        if (inboxes && !inboxes->isEmpty())
            m_store.select(inboxes->first().id);
    });
    m_section->actions()->addWidget(m_cancel, 0, Qt::AlignTop);
    QVBoxLayout *content = m_section->content();
    content->setSpacing(10);

    m_emptyBlock = new QWidget(m_section);
    auto *emptyColumn = new QVBoxLayout(m_emptyBlock);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(10);
    m_emptyText = new ThemedLabel(QString(), appFont(13), Theme::Role::textSecondary, 1.0, m_emptyBlock);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    m_apps = new AppButton(QStringLiteral("Go to apps"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_emptyBlock);
    connect(m_apps, &QAbstractButton::clicked, this, [this] { m_router.show(AppSection::apps); });
    emptyColumn->addWidget(m_apps, 0, Qt::AlignLeft);
    content->addWidget(m_emptyBlock);

    m_search = new AppTextField(QStringLiteral("Search your apps"), m_section);
    m_search->lineEdit()->setAccessibleName(QStringLiteral("Search your apps"));
    m_search->setAccessibleName(QStringLiteral("Search your apps"));
    // The query lives in the field and not in the store, so typing raises no changed signal and
    // has to ask for a render itself.
    connect(m_search, &AppTextField::textChanged, this, [this] { render(); });
    content->addWidget(m_search);
    m_noMatch = new ThemedLabel(QStringLiteral("No tracked app matches."), appFont(13), Theme::Role::textSecondary, 1.0, m_section);
    content->addWidget(m_noMatch);
    m_list = new SetupFrame({}, [] { return Theme::hairline(); }, 8, m_section);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    content->addWidget(m_list);
    m_note = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, m_section);
    m_note->setWordWrap(true);
    content->addWidget(m_note);
    m_error = new FeedbackSetupFieldError(QString(), m_section);
    content->addWidget(m_error);
    connect(&store, &FeedbackSetupStore::changed, this, &FeedbackEnablePanel::render);
    render();
}

// Rows outlive their place in the list, because one that the search filtered out is kept hidden.
// The check against m_shown makes this return null for such a row, as it does for an app with no
// row.
AppButton *FeedbackEnablePanel::enableButton(qint64 trackedAppID) const
{
    auto *row = static_cast<SetupTrackableRow *>(m_rows.value(trackedAppID));
    return row && m_shown.contains(trackedAppID) ? row->button : nullptr;
}

void FeedbackEnablePanel::render()
{
    // Not loaded and loaded but empty both count as having no inbox. This one flag picks the
    // title, the empty text and whether Cancel is there.
    const bool hasInbox = m_store.inboxes() && !m_store.inboxes()->isEmpty();
    const QList<FeedbackTrackableApp> &trackable = m_store.trackable();
    m_section->setTitle(hasInbox ? QStringLiteral("Enable feedback for an app") : QStringLiteral("Enable feedback"));
    m_cancel->setVisible(hasInbox);
    const bool none = trackable.isEmpty();
    m_emptyBlock->setVisible(none);
    m_emptyText->setText(hasInbox ? QStringLiteral("Every app you track already has feedback.")
                                  : QStringLiteral("Track your app first, then come back to enable feedback for it."));
    m_search->setVisible(!none && trackable.size() >= searchFrom);
    const QList<FeedbackTrackableApp> found = none ? QList<FeedbackTrackableApp>() : matches(trackable, m_search->text());
    m_noMatch->setVisible(!none && found.isEmpty());
    m_list->setVisible(!found.isEmpty());
    // The note appears only when matches were left out. With a limit of 50, 73 matches read
    // "Showing 50 of 73", while exactly 50 matches show no note.
    m_note->setVisible(found.size() > shownRows);
    m_note->setText(QStringLiteral("Showing %1 of %2. Search to find the others.").arg(shownRows).arg(found.size()));

    // Rows are kept by tracked app id; the list shows the first 50 matches in order, each but the
    // first under a divider.
    QList<qint64> shown;
    QSet<qint64> wanted;
    for (int i = 0; i < found.size() && i < shownRows; ++i) {
        shown.append(found[i].trackedAppId);
        wanted.insert(found[i].trackedAppId);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        bool known = false;
        // Compared with all trackable apps and not just the matches, so a row hidden by the search
        // survives and is used again when the query changes. Only an app that can no longer be
        // enabled loses its row.
        for (const FeedbackTrackableApp &app : trackable)
            known = known || app.trackedAppId == it.key();
        if (!known) {
            kit::retire(it.value());
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // The layout is rebuilt only when the ids or their order differ. A change that leaves them
    // alone, such as an app becoming busy, goes straight to the refresh below and the rows stay
    // where they are.
    if (shown != m_shown) {
        // takeAt hands over the layout item but not its widget. Dividers are made anew below, so
        // the old ones are retired, while rows are only hidden because m_rows still holds them.
        while (QLayoutItem *item = m_listLayout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                if (qobject_cast<HairlineDivider *>(w))
                    kit::retire(w);
                else
                    w->hide();
            }
            // Deletes just the layout's wrapper. The widget in it belongs to its parent and isn't
            // touched.
            delete item;
        }
        for (int i = 0; i < shown.size(); ++i) {
            if (i > 0)
                m_listLayout->addWidget(new HairlineDivider(m_list));
            auto *row = static_cast<SetupTrackableRow *>(m_rows.value(shown[i]));
            if (!row) {
                row = new SetupTrackableRow(m_list);
                const qint64 id = shown[i];
                // The result isn't awaited: progress and failure come back through the store, as
                // its busy keys and as the error of the enable section, and both are read further
                // down.
                connect(row->button, &QAbstractButton::clicked, this, [this, id] { m_store.enable(id); });
                m_rows.insert(id, row);
            }
            m_listLayout->addWidget(row);
            // A row taken out above was hidden explicitly, and Qt's layouts don't show such a
            // widget again on their own.
            row->show();
        }
        m_shown = shown;
    }
    // While one app is being enabled, the buttons of all shown rows are disabled, but only the
    // app's own row says so. With app 7 in flight and 9 next to it, 7 reads "Enabling..." and
    // shows as loading, while 9 still reads "Enable" and can't be pressed.
    const bool enabling = m_store.isEnabling();
    for (const FeedbackTrackableApp &app : found.mid(0, shownRows)) {
        auto *row = static_cast<SetupTrackableRow *>(m_rows.value(app.trackedAppId));
        if (!row)
            continue;
        row->icon->setUrlString(app.iconUrl);
        row->name->setText(app.name);
        row->store->setText(feedbackSetupStoreName(app.platform));
        bool mine = false;
        for (const FeedbackSetupStore::BusyKey &key : m_store.busy())
            mine = mine || (key.action == FeedbackSetupStore::Busy::enable && key.trackedAppID == app.trackedAppId);
        row->button->setTitle(mine ? QStringLiteral("Enabling...") : QStringLiteral("Enable"));
        row->button->setLoading(mine);
        row->button->setEnabled(!enabling);
        row->button->setAccessibilityLabel(QStringLiteral("Enable feedback for ") + app.name);
    }
    m_error->showMessage(m_store.sectionError(FeedbackSetupStore::Section::enable));
}

// ---- the screen ----

std::unique_ptr<FeedbackSetupStore> FeedbackSetupView::makeStore(std::optional<qint64> initialInboxID, APIClient &api, AuthStore &auth)
{
    // The sign-out callback may run after the session object is gone. The guarded pointer turns
    // null then, and the callback does nothing.
    QPointer<AuthStore> session(&auth);
    // The two copy callbacks differ only in the flag they pass on: true marks the text as a
    // secret.
    return std::make_unique<FeedbackSetupStore>(
        initialInboxID, std::make_shared<LiveFeedbackSetupService>(api), [](const QString &text) { copyToPasteboard(text, false); },
        [](const QString &text) { copyToPasteboard(text, true); },
        [](std::optional<qint64> removed) {
            // The feedback inbox is a separate screen with a shared model of its own, so it has to
            // be told. A deleted inbox is taken out first, and the list is refreshed after any
            // reported change, with or without a removal.
            FeedbackInboxViewModel &model = FeedbackInboxViewModel::shared();
            if (removed)
                model.removeInbox(*removed);
            model.refreshInboxes();
        },
        [session] {
            if (session)
                session->signOut();
        });
}

FeedbackSetupView::FeedbackSetupView(std::unique_ptr<FeedbackSetupStore> store, AppRouter &router, FeedbackSetupPageActions actions, QWidget *parent)
    : QWidget(parent), m_store(std::move(store)), m_router(router), m_actions(std::move(actions))
{
    // The unique_ptr owns the store. With a QObject parent as well, both would try to delete it.
    m_store->setParent(nullptr);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(54);
    auto *bar = new QHBoxLayout(header);
    bar->setContentsMargins(18, 0, 18, 0);
    bar->setSpacing(14);
    auto *back = new BackButton(QStringLiteral("Inbox"), header);
    connect(back, &QAbstractButton::clicked, this, [this] { m_router.back(); });
    bar->addWidget(back);
    auto *rule = new SetupViewLine(Qt::Vertical, header);
    rule->setFixedHeight(18);
    bar->addWidget(rule);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new ThemedLabel(QStringLiteral("Feedback setup"), appFont(14, 600), Theme::Role::textPrimary, 1.0, header));
    auto *subtitle = new ThemedLabel(QStringLiteral("Collect conversations from your app's users, with screenshots and device details, and ask resolved "
                                                    "users for a store review."),
                                     appFont(12), Theme::Role::textSecondary, 1.0, header);
    subtitle->setElided(Qt::ElideRight);
    titles->addWidget(subtitle);
    bar->addLayout(titles, 1);
    outer->addWidget(header);
    outer->addWidget(new SetupViewLine(Qt::Horizontal, this));

    // Holds three pages, loaded, loading and message, all built up front. render() picks the one
    // on screen, and load errors and being offline share the message page.
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    m_loaded = new QWidget(m_pages);
    auto *split = new QHBoxLayout(m_loaded);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    m_picker = new FeedbackSetupAppPicker(*m_store, m_loaded);
    m_picker->setFixedWidth(sidebarWidth);
    split->addWidget(m_picker);
    split->addWidget(new SetupViewLine(Qt::Vertical, m_loaded));
    auto *detail = new QWidget(m_loaded);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 0, 0, 0);
    split->addWidget(detail, 1);
    m_pages->addWidget(m_loaded);

    // The skeleton of the loaded layout.
    m_loading = new QWidget(m_pages);
    auto *skeleton = new QHBoxLayout(m_loading);
    skeleton->setContentsMargins(0, 0, 0, 0);
    skeleton->setSpacing(0);
    auto *side = new QWidget(m_loading);
    side->setFixedWidth(sidebarWidth);
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(14, 14, 14, 14);
    sideColumn->setSpacing(12);
    for (int i = 0; i < 3; ++i)
        sideColumn->addWidget(new SkeletonBar(170, 24, side), 0, Qt::AlignLeft);
    sideColumn->addStretch(1);
    skeleton->addWidget(side);
    skeleton->addWidget(new SetupViewLine(Qt::Vertical, m_loading));
    auto *right = new QWidget(m_loading);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(24, 24, 24, 24);
    rightColumn->setSpacing(16);
    rightColumn->addWidget(new SkeletonBar(240, 20, right), 0, Qt::AlignLeft);
    rightColumn->addWidget(new SkeletonBar(520, 120, right), 0, Qt::AlignLeft);
    rightColumn->addWidget(new SkeletonBar(520, 160, right), 0, Qt::AlignLeft);
    rightColumn->addStretch(1);
    skeleton->addWidget(right, 1);
    m_pages->addWidget(m_loading);

    m_messagePage = new QWidget(m_pages);
    auto *messageColumn = new QVBoxLayout(m_messagePage);
    messageColumn->setSpacing(10);
    messageColumn->addStretch(1);
    m_message = new ThemedLabel(QString(), appFont(13), Theme::Role::textSecondary, 1.0, m_messagePage);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(420);
    messageColumn->addWidget(m_message, 0, Qt::AlignHCenter);
    m_tryAgain = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_messagePage);
    connect(m_tryAgain, &QAbstractButton::clicked, this, [this] {
        // render() puts a load error ahead of the skeleton, so the old error has to go before the
        // new load. Left in place, its message would stay up while the request runs.
        m_store->clearLoadError();
        m_store->load();
    });
    messageColumn->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    messageColumn->addStretch(1);
    m_pages->addWidget(m_messagePage);

    connect(m_store.get(), &FeedbackSetupStore::changed, this, &FeedbackSetupView::render);
    render();
}

// Members are destroyed before QWidget deletes its children. Without this, the store would be gone
// while the pages that hold references to it still exist.
FeedbackSetupView::~FeedbackSetupView()
{
    // The pages observe the store: they go first.
    delete m_pages;
    m_pages = nullptr;
}

// The order of the checks is the rule: a loaded list wins over an error or being offline, so a
// reload that fails leaves the settings on screen. An empty list counts as loaded too, and the
// skeleton shows only when none of the three applies.
void FeedbackSetupView::render()
{
    QWidget *page;
    if (m_store->inboxes()) {
        m_state = State::loaded;
        page = m_loaded;
    } else if (m_store->loadError()) {
        m_state = State::loadError;
        m_message->setText(*m_store->loadError());
        page = m_messagePage;
    } else if (m_store->isOffline()) {
        m_state = State::offline;
        m_message->setText(QStringLiteral("You\u2019re offline. Feedback setup loads when you\u2019re back online."));
        page = m_messagePage;
    } else {
        m_state = State::loading;
        page = m_loading;
    }
    if (m_pages->currentWidget() != page)
        m_pages->setCurrentWidget(page);
    renderDetail();
}

void FeedbackSetupView::renderDetail()
{
    // The detail's identity: the selected inbox (a fresh page and scroll position per inbox) or
    // the enable panel; nothing while the selection is absent or names no listed inbox.
    const auto &selection = m_store->selection();
    std::optional<FeedbackSetupInbox> inbox = m_store->selectedInbox();
    // Stays empty when there is nothing to show. Otherwise it is "enable", or for example
    // "inbox:4".
    QString key;
    if (selection && selection->kind == FeedbackSetupStore::Selection::Kind::enable)
        key = QStringLiteral("enable");
    else if (inbox)
        key = QStringLiteral("inbox:%1").arg(inbox->id);
    // Most important for keeping the page: the same key means the same widgets, so scroll position
    // and typed text survive a store change. Going from inbox 4 to inbox 9 changes the key, and
    // the page is built anew.
    if (key == m_detailKey)
        return;
    m_detailKey = key;
    // The old page goes even when the new key is empty, so the settings of an inbox that has
    // vanished don't linger.
    if (m_scroll) {
        kit::retire(m_scroll);
        m_scroll = nullptr;
    }
    if (key.isEmpty())
        return;
    m_scroll = new FeedbackSetupScroll(640, m_detail->parentWidget());
    // This relies on selectedInbox() being empty while the enable panel is selected, because the
    // key above was chosen by the selection's kind and the page is chosen by the inbox.
    if (inbox) {
        m_page = new FeedbackInboxSettingsView(*m_store, *inbox, m_router, m_scroll->layoutContext(), m_actions);
        m_scroll->addContent(m_page);
    } else {
        m_scroll->addContent(new FeedbackSetupNoticeLine(*m_store));
        m_enable = new FeedbackEnablePanel(*m_store, m_router);
        m_scroll->addContent(m_enable);
    }
    m_detail->addWidget(m_scroll);
    m_scroll->show();
}

// Each real appearance loads the setup again, including a return to a screen that was only hidden.
// The task isn't awaited, as the outcome arrives through the changed signal.
void FeedbackSetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored from the dock is not the screen appearing again.
    if (!event->spontaneous())
        m_store->load();
}

void FeedbackSetupView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Secrets shown once, test results and errors go with the screen; minimising the window
    // (a spontaneous hide) keeps them.
    if (!event->spontaneous())
        m_store->forgetOneTimes();
}

void FeedbackSetupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::pageBackground());
}

void registerFeedbackSetupRoute()
{
    // The route may name an inbox to open first, and its id is passed to the store as it is. The
    // new screen belongs to the given parent, which deletes it, and keeps a reference to the
    // context's router.
    registerRouteScreen(Route::Kind::feedbackSetup, [](AppContext &context, const Route &route, QWidget *parent) -> QWidget * {
        return new FeedbackSetupView(FeedbackSetupView::makeStore(route.inboxID(), context.api, context.auth), context.router,
                                     FeedbackSetupPageActions::standard(&context.auth, context.router), parent);
    });
}

#include "moc_FeedbackSetupView.cpp"
