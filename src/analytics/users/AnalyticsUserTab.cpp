/*
 * Builds one install's page: a back button above a stack of skeleton, problem, not-found state and
 * timeline. AnalyticsInstallModel holds the data, and its changed signal leads to render(), which
 * picks the stack's page and fills it. The header is made with the first timeline, while the
 * sessions are handed over on each render to a list model that updates in place where it can. Row
 * heights, painting and chip tooltips all take their geometry from sessionLine(), so they have to
 * agree on the row's width and on the separator pixel above it.
 */
#include "analytics/users/AnalyticsUserTab.h"

#include "ui/controls/PlainButton.h"
#include "ui/table/RowActivation.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/users/AnalyticsInstallModel.h"
#include "analytics/users/InstallTexts.h"
#include "analytics/users/LivePainting.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/ThemedPanel.h"
#include "ui/controls/Retire.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QResizeEvent>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// ---- header pieces ----

class InstallPropChip final : public QWidget {
public:
    // The header uses the filled form for user properties and the outlined one for experiment
    // variants. The accessible name joins the three parts without spaces, so the key plan with the
    // value pro is read as plan=pro.
    InstallPropChip(const QString &name, const QString &separator, const QString &value, bool outlined, QWidget *parent)
        : QWidget(parent), m_outlined(outlined)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        row->addWidget(new ThemedLabel(name, appFont(12), Theme::Role::textSecondary, 1.0, this));
        row->addWidget(new ThemedLabel(separator, appFont(12), Theme::Role::textSecondary, 1.0, this));
        auto *shown = new ThemedLabel(value, monospacedFont(12), Theme::Role::textPrimary, 1.0, this);
        row->addWidget(shown);
        setAccessibleName(name + separator + value);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_outlined) {
            p.setPen(QPen(Theme::hairline(), 1));
            p.setBrush(Qt::NoBrush);
            // Moving in by half a pixel puts the one-pixel pen on whole pixels; the radius goes
            // from 6 to 5.5 with it, so the outer edge keeps the shape of the filled chip.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::subtleFill());
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
    }

private:
    bool m_outlined;
};

class StageConnector final : public QWidget {
public:
    explicit StageConnector(QWidget *parent) : QWidget(parent) { setFixedSize(24, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // In the fixed width of 24 the rule runs from x = 4 to x = 20, which leaves a gap of 4 on
        // both sides between the neighbouring chips.
        p.fillRect(QRectF(4, height() / 2.0, 16, 1), Theme::opacity(Theme::textPrimary(), 0.25));
    }
};

// ---- sessions ----

constexpr int kSessionLeftWidth = 144;

// The laid-out chips of one session row. chipRects runs parallel to chips, and its rectangles
// count from the row's top left below the separator, so callers have to add the row's position.
// byId points into the session's own event list: a SessionLine must not outlive that session or be
// used after its events change.
struct SessionLine {
    QList<AnalyticsEventChips::Chip> chips;
    QHash<qint64, const AnalyticsTimelineEvent *> byId;
    QList<QRect> chipRects;
    int height = 0;
};

// Works out the chips of a session, where each one goes at this width, and the height the row
// needs. Nothing is cached: sizing, painting and the tooltip search each call it again and get the
// same rectangles as long as they pass the same width.
SessionLine sessionLine(const AnalyticsTimelineSession &session, int width)
{
    SessionLine line;
    QList<AnalyticsEventChips::Entry> entries;
    // The events are read from the end of the session's list to its start, and the chips keep that
    // reversed order.
    for (auto it = session.events.crbegin(); it != session.events.crend(); ++it) {
        const AnalyticsEventChips::Classified c = AnalyticsEventChips::classifyTimelineEvent(it->name, *it);
        entries.append({it->id, c.text, c.tone});
        // If an id occurs twice, the first one met stays, which is the later one in the session's
        // list; a plain insert would overwrite it.
        if (!line.byId.contains(it->id))
            line.byId.insert(it->id, &*it);
    }
    // Joined repeats become one chip with a count and a single id. That id leads back through byId
    // to the event that supplies the debug mark and the help text.
    line.chips = AnalyticsEventChips::collapseRepeats(entries);
    // The chips start after the left column with 16 on either side of it: 16 + 144 + 16 = 176. At
    // a width of 600 they may reach to 584.
    const int left = 16 + kSessionLeftWidth + 16;
    const int right = width - 16;
    int x = left, y = 12;
    int bottom = 12;
    for (const auto &chip : line.chips) {
        const QSize s = livepaint::chipSize(chip.text, chip.count);
        // At a width of 600, chips 200 wide start at 176 and 380; the third would start at 584 and
        // end at 784, past 584, so it goes to a new line at 176. Asking for x > left lets a chip
        // wider than the whole column stay where it is, since a new line would give it no more
        // room and only leave an empty one above.
        if (x > left && x + s.width() > right) {
            x = left;
            y = bottom + 4;
        }
        line.chipRects.append(QRect(QPoint(x, y), s));
        bottom = std::max(bottom, y + s.height());
        x += s.width() + 4;
    }
    const QFontMetrics fm(appFont(12));
    // The left column holds two lines of text with 2 between them, starting at y = 12, and must
    // fit even when there are few chips or none. With a font height of 15 the text ends at 12 + 30
    // + 2 = 44, so a row whose chips end at 32 is 44 + 12 = 56 tall.
    line.height = std::max(bottom, 12 + fm.height() * 2 + 2) + 12;
    return line;
}

class SessionDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *rows = static_cast<const AnalyticsSessionRows *>(index.model());
        // An option that has no width yet is measured at 600. Rows after the first are one pixel
        // taller, for the separator that paint() draws at their top.
        const int w = option.rect.width() > 0 ? option.rect.width() : 600;
        return QSize(w, sessionLine(rows->sessions()[index.row()], w).height + (index.row() > 0 ? 1 : 0));
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The static cast needs the view to use AnalyticsSessionRows directly; a proxy model in
        // between would make it invalid.
        const auto *rows = static_cast<const AnalyticsSessionRows *>(index.model());
        const AnalyticsTimelineSession &s = rows->sessions()[index.row()];
        QRect r = option.rect;
        p->save();
        if (index.row() > 0) {
            p->fillRect(QRect(r.left(), r.top(), r.width(), 1), Theme::hairline());
            // The separator uses up the top pixel, and the text and chips are placed from the
            // moved top. chipHelpAt() adds the same pixel to find them again.
            r.setTop(r.top() + 1);
        }
        // Moving the top leaves the width as it was, so the chips wrap here as they did in
        // sizeHint(), provided the row is painted at the width it was measured for.
        const SessionLine line = sessionLine(s, r.width());
        const QDateTime now = livepaint::nowFor(qobject_cast<const QWidget *>(option.widget));
        const QFont medium = tabularDigits(appFont(12, 500)), regular = tabularDigits(appFont(12));
        const QFontMetrics fm(medium);
        p->setFont(medium);
        p->setPen(Theme::textPrimary());
        p->drawText(QRect(r.left() + 16, r.top() + 12, kSessionLeftWidth, fm.height()), Qt::AlignLeft,
                    timelineDateText(s.startedAt, now) + QLatin1Char(' ') + timelineTimeText(s.startedAt));
        p->setFont(regular);
        p->setPen(Theme::textSecondary());
        QString second = analyticsDurationText(s.seconds);
        if (s.appVersion)
            second += QStringLiteral(" \u00b7 ") + *s.appVersion;
        p->drawText(QRect(r.left() + 16, r.top() + 12 + fm.height() + 2, kSessionLeftWidth, fm.height()), Qt::AlignLeft, second);
        for (qsizetype i = 0; i < line.chips.size(); ++i) {
            const auto &chip = line.chips[i];
            // A chip whose id is not in the map is still painted, just without the debug mark.
            const AnalyticsTimelineEvent *event = line.byId.value(chip.id, nullptr);
            livepaint::paintChip(*p, line.chipRects[i].topLeft() + r.topLeft(), chip.text, chip.tone, chip.count, event && event->debug, false);
        }
        p->restore();
    }
};

// Placeholder bars in the outline of the finished page: the id line, five panels, a row of stages
// and a card of session lines. The counts and widths only suggest the shape and do not depend on
// any data, but the five panels match the number the header adds.
QWidget *installSkeleton(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setAccessibleName(QStringLiteral("Loading"));
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new SkeletonBar(288, 14, w));
    auto *panels = new Card(18, nullptr, w);
    auto *panelRow = new QHBoxLayout;
    panelRow->setSpacing(12);
    for (int i = 0; i < 5; ++i) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(8);
        cell->addWidget(new SkeletonBar(64, 10, panels));
        cell->addWidget(new SkeletonBar(80, 24, panels));
        panelRow->addLayout(cell, 1);
    }
    panels->contentLayout()->addLayout(panelRow);
    column->addWidget(panels);
    auto *stages = new QHBoxLayout;
    stages->setSpacing(8);
    for (int i = 0; i < 5; ++i)
        stages->addWidget(new SkeletonBar(64, 18, w));
    stages->addStretch(1);
    column->addLayout(stages);
    auto *sessions = new Card(16, nullptr, w);
    sessions->contentLayout()->setSpacing(14);
    for (int i = 0; i < 6; ++i) {
        auto *line = new QHBoxLayout;
        line->setSpacing(16);
        line->addWidget(new SkeletonBar(112, 28, sessions));
        line->addWidget(new SkeletonBar(420, 18, sessions));
        line->addStretch(1);
        sessions->contentLayout()->addLayout(line);
    }
    column->addWidget(sessions);
    column->addStretch(1);
    return w;
}

} // namespace

// ---- header ----

AnalyticsInstallHeaderView::AnalyticsInstallHeaderView(const AnalyticsInstallTimeline &timeline, QWidget *parent)
    : QWidget(parent), m_installId(timeline.header.installId), m_copy(new RingedToolButton(this))
{
    const AnalyticsInstallHeader &h = timeline.header;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *identity = new QVBoxLayout;
    identity->setSpacing(4);
    auto *idRow = new QHBoxLayout;
    idRow->setSpacing(8);
    auto *id = new ThemedLabel(h.installId, monospacedFont(14, 600), Theme::Role::textPrimary, 1.0, this);
    id->setElided(Qt::ElideMiddle);
    id->setProperty("qmElides", true);
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    idRow->addWidget(id, 0);
    // The button's first icon, before anything is copied; the callback below draws the same symbol
    // for as long as m_copied is false.
    m_copy->setIcon(symbolIcon(QStringLiteral("doc.on.doc"), Theme::textSecondary(), 14));
    // Tinted again in a new appearance, in the state it shows.
    kit::followTheme(m_copy, [this] {
        m_copy->setIcon(symbolIcon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), Theme::textSecondary(), 14));
    });
    m_copy->setFixedSize(kit::kMinimumTarget, kit::kMinimumTarget);
    m_copy->setToolTip(QStringLiteral("Copy the install id"));
    m_copy->setAccessibleName(QStringLiteral("Copy the install id"));
    connect(m_copy, &QToolButton::clicked, this, &AnalyticsInstallHeaderView::copyInstallID);
    idRow->addWidget(m_copy);
    if (h.debug)
        idRow->addWidget(new AnalyticsBadge(QStringLiteral("debug"), AnalyticsBadge::Style::strong, std::nullopt, this));
    idRow->addStretch(1);
    identity->addLayout(idRow);
    if (h.externalUserId) {
        auto *userRow = new QHBoxLayout;
        userRow->setSpacing(6);
        userRow->addWidget(new SymbolView(QStringLiteral("person"), 11, Theme::Role::textSecondary, 1.0, this));
        auto *user = new ThemedLabel(*h.externalUserId, monospacedFont(12), Theme::Role::textSecondary, 1.0, this);
        user->setElided(Qt::ElideMiddle);
        user->setProperty("qmElides", true);
        user->setTextInteractionFlags(Qt::TextSelectableByMouse);
        userRow->addWidget(user);
        userRow->addStretch(1);
        identity->addLayout(userRow);
    }
    const QString deviceLine = h.deviceLine();
    // A header with nothing to say about the device gets no label, which would otherwise leave an
    // empty line and its spacing.
    if (!deviceLine.isEmpty())
        identity->addWidget(new ThemedLabel(deviceLine, appFont(12), Theme::Role::textSecondary, 1.0, this));
    column->addLayout(identity);

    // Five panels.
    auto *strip = new AnalyticsPanelStrip(std::nullopt, 960, this);
    const QDateTime now = livepaint::nowFor(this);
    strip->addPanel(new AnalyticsPanel(QStringLiteral("First open"), std::nullopt, timelineDateText(h.firstSeenAt, now),
                                       timelineTimeText(h.firstSeenAt), nullptr, strip));
    auto *lastSeen = new AnalyticsPanel(QStringLiteral("Last seen"), std::nullopt, analyticsShortRelativeTime(h.lastSeenAt, now), std::nullopt, nullptr, strip);
    const QString lastSeenAt = h.lastSeenAt;
    // This text is relative to now and grows old while the page is open, so it is worked out again
    // with the current time. The callback keeps its own copy of the timestamp, because the
    // timeline passed to this constructor is only a reference and may be gone when it runs.
    new LiveTickRepaint(lastSeen, [lastSeen, lastSeenAt] { lastSeen->setValue(analyticsShortRelativeTime(lastSeenAt, livepaint::nowFor(lastSeen))); });
    strip->addPanel(lastSeen);
    strip->addPanel(new AnalyticsPanel(QStringLiteral("Sessions"), std::nullopt, groupedInteger(h.sessions), std::nullopt, nullptr, strip));
    strip->addPanel(new AnalyticsPanel(QStringLiteral("Time in app"), std::nullopt, analyticsDurationText(h.activeSeconds), std::nullopt, nullptr, strip));
    QWidget *dot = nullptr;
    // The green dot needs an amount above zero and no refund date. For 499 cents that were
    // refunded there is no dot and the detail reads Refunded in place of the product, while the
    // amount text is still made from the 499.
    if (h.revenue.usdCents > 0 && !h.revenue.refundedAt) {
        dot = new ThemedPanel(4, [] { return Theme::positiveGreen(); }, {}, strip);
        dot->setFixedSize(8, 8);
        dot->setAccessibleName(QStringLiteral("Paid"));
        dot->installEventFilter(this);
        dot->setObjectName(QStringLiteral("installRevenueDot"));
    }
    const std::optional<QString> revenueDetail = h.revenue.refundedAt ? std::optional<QString>(QStringLiteral("Refunded")) : h.revenue.product;
    strip->addPanel(new AnalyticsPanel(QStringLiteral("Revenue"), std::nullopt, installRevenueText(h.revenue.usdCents), revenueDetail, dot, strip));
    column->addWidget(strip);

    // The stages reached, joined by short rules.
    if (!h.stages.isEmpty()) {
        auto *chain = new QWidget(this);
        chain->setAccessibleName(QStringLiteral("Funnel stages reached"));
        auto *flow = new FlowLayout(0, 8, chain);
        for (qsizetype i = 0; i < h.stages.size(); ++i) {
            // Each chip shares a piece with the rule that leads to it, so the two wrap together
            // and a rule is never left alone at the end of a line. Three stages give three pieces
            // and two rules; a piece that wraps begins its line with its rule.
            auto *piece = new QWidget(chain);
            auto *row = new QHBoxLayout(piece);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            if (i > 0)
                row->addWidget(new StageConnector(piece));
            auto *chip = new AnalyticsEventChip(h.stages[i].label, stageTone(h.stages[i].kind), 1, false, false, piece);
            chip->setToolTip(installStageHelp(h.stages[i]));
            row->addWidget(chip);
            flow->addWidget(piece);
        }
        column->addWidget(chain);
    }
    // Properties come before variants in a single flow, so the first variant can follow the last
    // property on the same line. With neither, the whole block is left out and the column gets no
    // extra spacing.
    if (!h.userProps.isEmpty() || !h.variants.isEmpty()) {
        auto *props = new QWidget(this);
        props->setAccessibleName(QStringLiteral("User properties and experiments"));
        auto *flow = new FlowLayout(6, 6, props);
        for (const auto &prop : h.userProps)
            flow->addWidget(new InstallPropChip(prop.key, QStringLiteral("="), prop.value, false, props));
        for (const auto &variant : h.variants)
            flow->addWidget(new InstallPropChip(variant.experiment, QStringLiteral("\u00b7"), variant.variant, true, props));
        column->addWidget(props);
    }
}

void AnalyticsInstallHeaderView::copyInstallID()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_installId);
    // Set so that a later change of appearance draws the checkmark again; the theme callback from
    // the constructor chooses the symbol by this flag.
    m_copied = true;
    m_copy->setIcon(symbolIcon(QStringLiteral("checkmark"), Theme::textSecondary(), 14));
    m_copy->setToolTip(QStringLiteral("Copied"));
}

// ---- sessions ----

void AnalyticsSessionRows::setSessions(const QList<AnalyticsTimelineSession> &sessions)
{
    // Older pages grow the list at its end; a joined session changes the last row in place.
    const qsizetype before = m_sessions.size();
    // The last loaded row is left out of the comparison, because joining it with its other half
    // from an older page may have changed it. The size test keeps std::equal from reading past the
    // end of the new list, and before > 0 keeps end() - 1 valid. Going from A, B, C to A, B, C2,
    // D, E counts as growth: row 2 is updated and rows 3 and 4 are inserted.
    const bool grows = sessions.size() >= before && before > 0 && std::equal(m_sessions.begin(), m_sessions.end() - 1, sessions.begin());
    if (!grows) {
        // The first load, a shorter list or a difference in an earlier row ends here. A reset
        // makes the view drop its current row and scroll state, which the path below avoids.
        beginResetModel();
        m_sessions = sessions;
        endResetModel();
        return;
    }
    // The changed row is announced while the row count is still the old one; the new rows may only
    // appear between beginInsertRows() and endInsertRows().
    m_sessions[before - 1] = sessions[before - 1];
    emit dataChanged(index(int(before - 1)), index(int(before - 1)));
    if (sessions.size() > before) {
        beginInsertRows({}, int(before), int(sessions.size() - 1));
        // Taking over the whole list is correct here because its first rows already equal the ones
        // held, so the only change the view sees is the announced rows at the end.
        m_sessions = sessions;
        endInsertRows();
    }
}

QVariant AnalyticsSessionRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const AnalyticsTimelineSession &s = m_sessions[index.row()];
    // The delegate draws from sessions() and never asks for this text; it serves those who read
    // the model by role, such as assistive tools.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(QStringLiteral("Session ") + s.startedAt);
    return {};
}

AnalyticsInstallSessions::AnalyticsInstallSessions(QWidget *parent)
    : QWidget(parent), m_rows(new AnalyticsSessionRows(this)), m_list(new QListView(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The list card or the empty note, one at a time; the one shown gives the height (a stacked
    // layout would give the card the empty note's height, and the page's where it stretched).
    m_card = new QWidget(this);
    auto *cardColumn = new QVBoxLayout(m_card);
    // The margin of one pixel keeps the list off the card's border, which paintEvent() draws on
    // the parent widget beneath it.
    cardColumn->setContentsMargins(1, 1, 1, 1);
    cardColumn->addWidget(m_list);
    m_list->setModel(m_rows);
    m_list->setAccessibleName(QStringLiteral("Sessions"));
    m_list->setItemDelegate(new SessionDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    // The list and its viewport stay unfilled so that the card background painted by the parent
    // shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // As tall as its rows: the page scrolls, not the list.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport, not the list, receives the tooltip and resize events that eventFilter()
    // handles.
    m_list->viewport()->installEventFilter(this);
    // A stop of the keyboard's path that opens nothing: the current session shows the focus ring.
    rowactivation::install(m_list, {}, {.openable = [](const QModelIndex &) { return false; }});
    // Starts without text and hidden; setSessions() puts a note with the number of days in its
    // place once an empty list arrives.
    m_empty = new AnalyticsEmptyNote(QString(), std::nullopt, false, this);
    m_empty->hide();
    column->addWidget(m_card);
    column->addWidget(m_empty);
    m_note = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
}

void AnalyticsInstallSessions::fitListHeight()
{
    // Each row as tall as the delegate makes it at the list's own width, the width it is laid
    // out at (the chips wrap by it; the view's size hints assume another width).
    QStyleOptionViewItem option;
    // initFrom() also fills in rect, so the rect is set after it: the delegate reads its width
    // from there. While the viewport has no width the delegate measures at 600, and the resize
    // that follows brings the right height through eventFilter().
    option.initFrom(m_list->viewport());
    option.rect = QRect(0, 0, m_list->viewport()->width(), 0);
    int height = 0;
    for (int row = 0; row < m_rows->rowCount(); ++row)
        height += m_list->itemDelegate()->sizeHint(option, m_rows->index(row, 0)).height();
    height += 2 * m_list->frameWidth();
    // Left alone when nothing changes, since a new fixed height sets off another layout pass. The
    // minimum height is compared too, because the list may happen to have the right height without
    // being fixed to it.
    if (m_list->height() != height || m_list->minimumHeight() != height)
        m_list->setFixedHeight(height);
}

void AnalyticsInstallSessions::setSessions(const QList<AnalyticsTimelineSession> &sessions, const AnalyticsInstallTimeline::RetentionNote &note)
{
    // The rows have to be in the model first: fitListHeight() adds up the heights of the rows it
    // finds there.
    m_rows->setSessions(sessions);
    fitListHeight();
    if (sessions.isEmpty()) {
        auto *old = m_empty;
        // Built anew with the current number of days. m_empty has to point to the new note from
        // here on, as showing, hiding and showsEmptyNote() all go through it.
        m_empty = new AnalyticsEmptyNote(QStringLiteral("No single events kept for this install: they are kept ") + QString::number(note.days)
                                             + QStringLiteral(" days."),
                                         std::nullopt, false, this);
        kit::replace(old, m_empty);
        m_card->hide();
        m_empty->show();
    } else {
        m_empty->hide();
        m_card->show();
    }
    // With no sessions the empty note already gives the number of days, and without a start there
    // is nothing to say about this install. For 30 days and a start of 12 May the text is: Single
    // events are kept 30 days · this install's go back to 12 May.
    const bool showNote = !sessions.isEmpty() && note.historyStartsAt;
    m_note->setText(showNote ? QStringLiteral("Single events are kept ") + QString::number(note.days) + QStringLiteral(" days \u00b7 this install's go back to ")
                                   + *note.historyStartsAt
                             : QString());
    m_note->setVisible(showNote);
}

bool AnalyticsInstallSessions::showsEmptyNote() const
{
    // isHidden() reads the note's own state, so the answer holds while the page itself is not on
    // screen; isVisible() would then be false in either case.
    return !m_empty->isHidden();
}

QString AnalyticsInstallSessions::noteText() const
{
    return m_note->isVisible() ? m_note->text() : QString();
}

// Takes a position in the viewport, lays out the row under it again and looks for the chip that
// contains it. Below the rows, in the left column and between chips the result is empty.
QString AnalyticsInstallSessions::chipHelpAt(const QPoint &pos) const
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return {};
    const QRect item = m_list->visualRect(index);
    // The same separator pixel that paint() skips; without it the rectangles would sit one pixel
    // too high in all rows but the first.
    const int top = item.top() + (index.row() > 0 ? 1 : 0);
    const SessionLine line = sessionLine(m_rows->sessions()[index.row()], item.width());
    for (qsizetype i = 0; i < line.chips.size(); ++i)
        if (line.chipRects[i].translated(item.left(), top).contains(pos))
            return timelineChipHelp(line.byId.value(line.chips[i].id, nullptr));
    return {};
}

bool AnalyticsInstallSessions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Event names and props are the app's own text: shown plain.
        showPlainToolTip(help->globalPos(), chipHelpAt(help->pos()), m_list->viewport());
        // The event ends here even when there is no help text, so the view does not go on to its
        // own tooltip handling.
        return true;
    }
    // Another width wraps the chips into other rows.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // A change of height alone is passed over: fitListHeight() causes those itself, and the
        // wrapping depends on nothing but the width.
        if (resize->size().width() != resize->oldSize().width())
            fitListHeight();
    }
    return QWidget::eventFilter(watched, event);
}

void AnalyticsInstallSessions::paintEvent(QPaintEvent *)
{
    if (m_card->isHidden())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // m_card is nested in this widget's layout, so its corner is mapped into the coordinates this
    // painter uses.
    const QRectF card(QPointF(m_card->mapTo(this, QPoint(0, 0))), QSizeF(m_card->size()));
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::cardBackground());
    p.drawRoundedRect(card, 12, 12);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

// ---- the page ----

AnalyticsUserTab::AnalyticsUserTab(AnalyticsAppStore &store, qint64 installID, QWidget *parent)
    : QWidget(parent), m_store(store), m_model(new AnalyticsInstallModel(store, installID, this)), m_back(new BackButton(QString(), this))
{
    setObjectName(QStringLiteral("analyticsUserTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    delete m_back;
    m_back = new BackButton(backTitle(), this);
    column->addWidget(m_back, 0, Qt::AlignLeft);
    auto *stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_skeleton = installSkeleton(stackHost);
    // The failure and the not-found state stand at the top of the page, as tall as their content.
    const auto topOfPage = [stackHost](QWidget *content) {
        // The holder becomes the stack's page and the content its child, which is why render()
        // switches to parentWidget() for these two states. The stretch takes the height the
        // content does not need.
        auto *holder = new QWidget(stackHost);
        auto *holding = new QVBoxLayout(holder);
        holding->setContentsMargins(0, 0, 0, 0);
        content->setParent(holder);
        holding->addWidget(content);
        holding->addStretch(1);
        return holder;
    };
    m_problem = new AnalyticsProblem(QString(), stackHost);
    m_notFoundBack = new AppButton(QStringLiteral("Back to ") + backTitle(), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
    m_notFound = new AnalyticsEmptyState(QStringLiteral("person.crop.circle.badge.xmark"), QStringLiteral("Install not found"), QString(),
                                         m_notFoundBack, stackHost);
    m_timeline = new QWidget(stackHost);
    m_timelineColumn = new QVBoxLayout(m_timeline);
    m_timelineColumn->setContentsMargins(0, 0, 0, 0);
    m_timelineColumn->setSpacing(16);
    m_sessions = new AnalyticsInstallSessions(m_timeline);
    // The sessions card is as tall as its rows; what the page has left stays under the column.
    m_timelineColumn->addWidget(m_sessions);
    // The button and its error text share one block, so hiding the block removes both when there
    // is nothing older to load.
    m_olderBlock = new QWidget(m_timeline);
    auto *older = new QVBoxLayout(m_olderBlock);
    older->setContentsMargins(0, 0, 0, 0);
    older->setSpacing(6);
    m_older = new AppButton(QStringLiteral("Older events"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, m_olderBlock);
    older->addWidget(m_older, 0, Qt::AlignHCenter);
    m_olderError = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, m_olderBlock);
    older->addWidget(m_olderError, 0, Qt::AlignHCenter);
    m_timelineColumn->addWidget(m_olderBlock);
    m_timelineColumn->addStretch(1);
    // The first widget added becomes the current one, so the skeleton is up before render() has
    // chosen anything.
    m_stack->addWidget(m_skeleton);
    m_stack->addWidget(topOfPage(m_problem));
    m_stack->addWidget(topOfPage(m_notFound));
    m_stack->addWidget(m_timeline);
    column->addWidget(stackHost, 1);

    connect(m_back, &QAbstractButton::clicked, this, &AnalyticsUserTab::goBack);
    connect(m_notFoundBack, &QAbstractButton::clicked, this, &AnalyticsUserTab::goBack);
    // The two lambdas below hold the model weakly, so a press after it is destroyed starts
    // nothing.
    QPointer<AnalyticsInstallModel> model(m_model);
    connect(m_problem, &AnalyticsProblem::retry, this, [model] {
        // The continuation is empty because results and failures come back through the model's
        // state and its changed signal, which render() is connected to.
        if (model)
            QCoro::connect(model->load(), model.data(), [] {});
    });
    connect(m_older, &QAbstractButton::clicked, this, [model] {
        if (model)
            QCoro::connect(model->loadOlder(), model.data(), [] {});
    });
    connect(m_model, &AnalyticsInstallModel::changed, this, &AnalyticsUserTab::render);
    // No load has been started at this point, so this draws the model's initial state; the first
    // request goes out in showEvent().
    render();
}

void AnalyticsUserTab::goBack()
{
    // Arriving from Live leads back to Live; any other previous page, or none, leads to Users.
    // backTitle() makes the same test, and the two have to change together or the button would
    // name one page and open another.
    const bool fromLive = m_store.previousPage() && m_store.previousPage()->kind() == AnalyticsPage::Kind::live;
    m_store.open(AnalyticsPage::plain(fromLive ? AnalyticsPage::Kind::live : AnalyticsPage::Kind::users));
}

QString AnalyticsUserTab::backTitle() const
{
    const bool fromLive = m_store.previousPage() && m_store.previousPage()->kind() == AnalyticsPage::Kind::live;
    return fromLive ? QStringLiteral("Live") : QStringLiteral("Users");
}

bool AnalyticsUserTab::olderShown() const
{
    // Asks for the block's own state, so it answers correctly even while the timeline is not the
    // page on show.
    return !m_olderBlock->isHidden();
}

QString AnalyticsUserTab::olderFailureText() const
{
    return m_olderError->isHidden() ? QString() : m_olderError->text();
}

void AnalyticsUserTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The request waits for the page to be shown. An install already loaded is not fetched again
    // on a later show, while one that has no timeline yet, after a failure for instance, is asked
    // for once more.
    if (!m_model->timeline())
        QCoro::connect(m_model->load(), this, [] {});
}

void AnalyticsUserTab::render()
{
    // A timeline comes before a failure, and a failure before the skeleton. Once a timeline is
    // there, a failure held by the model does not take it off the screen.
    const auto &timeline = m_model->timeline();
    if (timeline) {
        // Inserted at index 0, above the sessions that are already in the column. Later renders
        // keep this widget, and with it the state of its copy button.
        if (!m_header) {
            m_header = new AnalyticsInstallHeaderView(*timeline, m_timeline);
            m_timelineColumn->insertWidget(0, m_header);
        }
        m_sessions->setSessions(m_model->sessions(), timeline->retentionNote);
        // A nextBefore value means that a further page can be asked for; without one the older
        // block goes away.
        const bool older = m_model->nextBefore().has_value();
        // The last older events loaded by the button's own press: it goes with its block, and the
        // focus it held goes to the sessions that show them (not on, as Tab, to the window's top).
        if (!older && kit::holdFocusOf(m_olderBlock, m_timeline))
            kit::takeHeldFocusUnlessNamed(m_sessions, m_timeline);
        // Qt moves the focus on as soon as the widget holding it is hidden, so the focus had to be
        // held before this line.
        m_olderBlock->setVisible(older);
        m_older->setLoading(m_model->isLoadingMore());
        // Disabled while a page is on its way, so a second press cannot start another request for
        // it.
        m_older->setEnabled(!m_model->isLoadingMore());
        // The previous failure is not shown while a new attempt runs, even if the model still
        // holds it; it appears again only if it is still set when loading ends.
        const bool failed = m_model->moreFailure() && !m_model->isLoadingMore();
        m_olderError->setText(failed ? installFailureText(*m_model->moreFailure()) : QString());
        m_olderError->setVisible(failed);
        m_shows = Shows::timeline;
        m_stack->setCurrentWidget(m_timeline);
    } else if (const auto &failure = m_model->failure()) {
        // An install the app does not have (or an id that is not one) stays so however often it is
        // asked for: the way back, no retry. Other failures (offline, the server, analytics off)
        // can pass, so they offer "Try again".
        const bool missing = failure->kind() == AnalyticsFailure::Kind::notFound || failure->kind() == AnalyticsFailure::Kind::invalid;
        if (missing) {
            m_notFound->setMessage(installFailureText(*failure));
            // The title is taken afresh, since it depends on the store's previous page at this
            // moment.
            m_notFoundBack->setTitle(QStringLiteral("Back to ") + backTitle());
            m_shows = Shows::notFound;
            m_stack->setCurrentWidget(m_notFound->parentWidget());
        } else {
            m_problem->setMessage(installFailureText(*failure));
            m_shows = Shows::problem;
            m_stack->setCurrentWidget(m_problem->parentWidget());
        }
    } else {
        // Neither a timeline nor a failure: the first load has not started or is not finished.
        m_shows = Shows::skeleton;
        m_stack->setCurrentWidget(m_skeleton);
    }
}

#include "moc_AnalyticsUserTab.cpp"
