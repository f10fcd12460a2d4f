/*
 * Builds the widgets of the keyword history page: a row for a version with its term chips and
 * ranking table, a searchable table of terms, and a dialog for a verdict and note. The version row
 * is filled once from a version and its entry, while the ranking table rebuilds its lines when
 * expanded or collapsed. The terms table leaves filtering and counting to its model and reports a
 * chosen note cell through editRequested. The dialog hands its input to a save callback, waits for
 * it, and closes only when it succeeds. Colours set by hand, in palettes, style sheets or icons,
 * are set again through kit::followTheme.
 */
#include "keywords/history/KeywordHistoryViews.h"

#include "keywords/history/KeywordHistoryValues.h"
#include "keywords/history/KeywordTermsDelegate.h"
#include "ui/PlainToolTip.h"
#include "platform/Desktop.h"
#include "service/APIError.h"
#include "ui/Countries.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/TableRoles.h"
#include "ui/table/RowActivation.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // The colour comes from the palette's Window role, which a child widget paints only with
    // auto-fill on.
    line->setAutoFillBackground(true);
    const auto paint = [line] {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, Theme::opacity(Theme::hairline(), 0.6));
        line->setPalette(p);
    };
    paint();
    // The palette holds a fixed colour, so the same lambda has to run again when the theme
    // changes.
    kit::followTheme(line, paint);
    return line;
}

ThemedLabel *text(const QString &value, qreal size, int weight, Theme::Role role, QWidget *parent, bool wrap = false)
{
    auto *label = new ThemedLabel(value, appFont(size, weight), role, 1.0, parent);
    label->setWordWrap(wrap);
    return label;
}

QFont monospaced(qreal size)
{
    QFont f = monospacedFont(size);
    return f;
}

} // namespace

// ---- chip ------------------------------------------------------------------------------------

KeywordTermChip::KeywordTermChip(const QString &term, bool added, bool usedBefore, QWidget *parent)
    : QWidget(parent), m_added(added), m_usedBefore(usedBefore)
{
    // The glyph, weight, strike-out and fill all follow the added flag, so the two kinds of chip
    // can be told apart without relying on colour.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 3, 7, 3);
    row->setSpacing(4);
    const Theme::Role role = added ? Theme::Role::textPrimary : Theme::Role::textSecondary;
    auto *glyph = new SymbolView(added ? QStringLiteral("plus") : QStringLiteral("minus"), 9, role, 1.0, this);
    glyph->setAccessibleName(added ? QStringLiteral("Added") : QStringLiteral("Removed"));
    row->addWidget(glyph);
    QFont font = appFont(12, added ? 500 : 400);
    font.setStrikeOut(!added);
    auto *label = new ThemedLabel(term, font, role, 1.0, this);
    label->setToolTip(plainToolTip(term));
    row->addWidget(label);
    if (usedBefore) {
        auto *badge = new SymbolLabel(QStringLiteral("arrow.counterclockwise"), 8, QStringLiteral("used before"), appFont(10, 500),
                                      Theme::Role::warningAmber, 2, this);
        badge->setObjectName(QStringLiteral("usedBefore"));
        badge->setContentsMargins(4, 1, 4, 1);
        badge->setToolTip(QStringLiteral("You already used this term in an earlier version and removed it."));
        row->addWidget(badge);
    }
    // Chips keep their size hint, so the flow layout around them wraps whole chips instead of
    // stretching or squeezing them.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Spoken as "Added photo" or "Removed photo", because the strike-out and the fill mean nothing
    // to a screen reader.
    setAccessibleName((added ? QStringLiteral("Added ") : QStringLiteral("Removed ")) + term);
    kit::followTheme(this);
}

void KeywordTermChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(m_added ? QBrush(Theme::subtleFill()) : Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget and on pixel rows.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// ---- affected rankings -------------------------------------------------------------------------

AffectedKeywordsTable::AffectedKeywordsTable(KeywordHistoryEntry entry, bool showCountry, QWidget *parent)
    : QWidget(parent), m_entry(std::move(entry)), m_showCountry(showCountry)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(text(caption(m_entry), 11, 400, Theme::Role::textSecondary, this, true));
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("affectedBox"));
    // Only this layout is emptied by rebuild(); the caption, the toggle and the closing text
    // around it are built once.
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    stack->addWidget(box);
    // Must agree with shownRows(), which shows up to 6 rows unasked: from the seventh on, this
    // button is the way to the rest. With fewer rows m_toggle is not created, and rebuild() tests
    // for that.
    if (m_entry.affected.size() >= 7) {
        m_toggle = new AppButton(QString(), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, this);
        connect(m_toggle, &QAbstractButton::clicked, this, [this] {
            m_expanded = !m_expanded;
            rebuild();
        });
        stack->addWidget(m_toggle, 0, Qt::AlignLeft);
    }
    const QString biggest = biggestMovesText(m_entry);
    if (!biggest.isEmpty())
        stack->addWidget(text(biggest, 11, 400, Theme::Role::textSecondary, this));
    // Comes after the toggle exists, since rebuild() also gives the button its title, which is
    // empty until then.
    rebuild();
}

void AffectedKeywordsTable::setExpanded(bool expanded)
{
    // Setting the present state again returns early, so the rows are not thrown away and rebuilt
    // for nothing.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    rebuild();
}

QString AffectedKeywordsTable::caption(const KeywordHistoryEntry &entry)
{
    return QStringLiteral("Tracked keywords containing these words, 14 days before the release and ") + entry.afterWindowText()
           + QStringLiteral(". Rank also moves for other reasons, so read this as a hint.");
}

QString AffectedKeywordsTable::positionText(std::optional<qint64> position, bool checked)
{
    // The check flag is tested first: without a check, a missing position says nothing about the
    // rank. An absent position reads "no data" when unchecked and "not ranked" when checked, and
    // position 12 reads "#12".
    if (!checked)
        return QStringLiteral("no data");
    if (!position)
        return QStringLiteral("not ranked");
    return QStringLiteral("#") + QString::number(*position);
}

QString AffectedKeywordsTable::movementText(const KeywordHistoryAffected::Movement &movement)
{
    using K = KeywordHistoryAffected::Movement::Kind;
    switch (movement.kind) {
    case K::up:
        return QString::number(movement.places) + QStringLiteral("\u2191");
    case K::down:
        return QString::number(movement.places) + QStringLiteral("\u2193");
    case K::unchanged:
        return QStringLiteral("no move");
    case K::entered:
        return QStringLiteral("entered");
    case K::droppedOut:
        return QStringLiteral("dropped out");
    case K::none:
        return {};
    }
    // Reached only by a value outside the enumerators; it gives the function a result on that path
    // too.
    return {};
}

QString AffectedKeywordsTable::biggestMovesText(const KeywordHistoryEntry &entry)
{
    // The entry may carry fewer rows than the total. With 20 rows of 57 the text is "Showing the
    // 20 biggest moves of 57."; with all of them present there is nothing to add.
    if (entry.affected.size() >= entry.affectedTotal)
        return {};
    return QStringLiteral("Showing the ") + groupedInteger(entry.affected.size()) + QStringLiteral(" biggest moves of ")
           + groupedInteger(entry.affectedTotal) + QLatin1Char('.');
}

int AffectedKeywordsTable::shownRows() const
{
    // 5 rows show 5, 7 rows show 6 until expanded and 7 afterwards. rebuild() uses this as its
    // loop bound, so it must not exceed the size of the list.
    return (m_expanded || m_entry.affected.size() <= 6) ? int(m_entry.affected.size()) : 6;
}

void AffectedKeywordsTable::rebuild()
{
    // The old lines, header included, have to go first; otherwise every toggle would append a
    // second table below the first.
    kit::retireAll(m_rows);
    QWidget *box = m_rows->parentWidget();
    // Each line is a widget with its own layout, so nothing aligns the columns but the fixed
    // widths of 190 and 84 and the equal margins. The first cell takes the rest. The header passes
    // through here as well and so stays in line with the rows.
    const auto line = [box](QWidget *a, QWidget *b, QWidget *c, int vPad) {
        auto *row = new QWidget(box);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, vPad, 10, vPad);
        h->setSpacing(10);
        h->addWidget(a, 1);
        b->setFixedWidth(190);
        c->setFixedWidth(84);
        h->addWidget(b);
        h->addWidget(c);
        return row;
    };
    const auto header = [box](const char *title, Qt::Alignment align) {
        auto *l = text(QString::fromLatin1(title).toUpper(), 10, 500, Theme::Role::textSecondary, box);
        l->setAlignment(align | Qt::AlignVCenter);
        return l;
    };
    m_rows->addWidget(line(header("Keyword", Qt::AlignLeft), header("Before and after", Qt::AlignRight), header("Move", Qt::AlignRight), 6));
    for (int i = 0; i < shownRows(); ++i) {
        const KeywordHistoryAffected &a = m_entry.affected.at(i);
        m_rows->addWidget(divider(box));
        QString keyword = a.term;
        // The flag is only put before the shown text; the tooltip below keeps the bare term.
        if (m_showCountry && !a.country.isEmpty())
            keyword = flagEmoji(a.country) + QLatin1Char(' ') + a.term;
        auto *term = text(keyword, 12, 400, Theme::Role::textPrimary, box);
        term->setToolTip(plainToolTip(a.term));
        // Before, the arrow symbol, after: trailing-aligned in their column.
        auto *moves = new QWidget(box);
        auto *movesRow = new QHBoxLayout(moves);
        movesRow->setContentsMargins(0, 0, 0, 0);
        movesRow->setSpacing(6);
        movesRow->addStretch(1);
        movesRow->addWidget(text(positionText(a.before, a.beforeChecked), 12, 400, Theme::Role::textPrimary, moves));
        auto *arrow = new SymbolView(QStringLiteral("arrow.right"), 9, Theme::Role::textSecondary, 1.0, moves);
        arrow->setAccessibleName(QStringLiteral("then"));
        movesRow->addWidget(arrow, 0, Qt::AlignVCenter);
        movesRow->addWidget(text(positionText(a.after, a.afterChecked), 12, 400, Theme::Role::textPrimary, moves));
        // The one movement value decides text, colour, weight and spoken name, so these cannot
        // contradict each other. Entering the ranking is coloured like a rise and dropping out
        // like a fall; the remaining kinds stay grey.
        const KeywordHistoryAffected::Movement m = a.movement();
        using K = KeywordHistoryAffected::Movement::Kind;
        const Theme::Role role = (m.kind == K::up || m.kind == K::entered) ? Theme::Role::positiveGreen
                                 : (m.kind == K::down || m.kind == K::droppedOut) ? Theme::Role::negativeRed
                                                                                  : Theme::Role::textSecondary;
        auto *move = text(movementText(m), 11, m.kind == K::unchanged ? 400 : 500, role, box);
        move->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The visible text is a number with an arrow, such as "3↑"; the spoken form is "up 3". The
        // other kinds are words already and need no extra name.
        if (m.kind == K::up || m.kind == K::down)
            move->setAccessibleName((m.kind == K::up ? QStringLiteral("up ") : QStringLiteral("down ")) + QString::number(m.places));
        m_rows->addWidget(line(term, moves, move, 5));
    }
    if (m_toggle) {
        // The count in the title is that of the rows held here, not affectedTotal, because
        // expanding can show no more than those.
        m_toggle->setTitle(m_expanded ? QStringLiteral("Show fewer")
                                      : QStringLiteral("Show all ") + groupedInteger(m_entry.affected.size()) + QStringLiteral(" keywords"));
    }
}

// ---- version row -------------------------------------------------------------------------------

KeywordVersionRow::KeywordVersionRow(const KeywordHistoryVersion &version, const KeywordHistoryEntry &entry, bool showCountry, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);

    auto *left = new QWidget(this);
    // A fixed width makes the right-hand parts of all version rows start at the same place.
    left->setFixedWidth(132);
    auto *leftStack = new QVBoxLayout(left);
    leftStack->setContentsMargins(0, 0, 0, 0);
    leftStack->setSpacing(4);
    auto *marks = new QHBoxLayout;
    marks->setSpacing(6);
    marks->addWidget(text(version.version, 13, 600, Theme::Role::textPrimary, left));
    if (version.live)
        marks->addWidget(new Tag(QStringLiteral("Live"), Theme::Role::positiveGreen, left));
    if (version.pending)
        marks->addWidget(new Tag(QStringLiteral("Not released"), Theme::Role::textSecondary, left));
    marks->addStretch(1);
    leftStack->addLayout(marks);
    // Empty when the version has no date. The label is then left out, and the copy button further
    // down is described by the version number alone.
    const QString date = dateText(version);
    if (!date.isEmpty()) {
        auto *dateLabel = text(date, 11, 400, Theme::Role::textSecondary, left);
        dateLabel->setToolTip(version.dateExact ? QStringLiteral("The day this version appeared on the App Store.")
                                                : QStringLiteral("The day this version was created in App Store Connect. It went live some days later."));
        leftStack->addWidget(dateLabel);
    }
    leftStack->addStretch(1);
    row->addWidget(left, 0, Qt::AlignTop);

    auto *right = new QWidget(this);
    auto *rightStack = new QVBoxLayout(right);
    rightStack->setContentsMargins(0, 0, 0, 0);
    rightStack->setSpacing(10);
    // An empty summary means that terms were added or removed. A starting point shows its sentence
    // instead of chips even if the entry lists added terms.
    const QString summary = summaryText(entry);
    if (!summary.isEmpty()) {
        rightStack->addWidget(text(summary, 12, 400, Theme::Role::textSecondary, right, true));
    } else {
        auto *chips = new QWidget(right);
        auto *flow = new FlowLayout(6, 6, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &t : entry.added) {
            // Only an added chip can carry the "used before" badge, and it does so when the entry
            // lists the term as added again.
            auto *chip = new KeywordTermChip(t, true, entry.readded.contains(t), chips);
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        for (const QString &t : entry.removed) {
            auto *chip = new KeywordTermChip(t, false, false, chips);
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        rightStack->addWidget(chips);
    }
    // A version that left the field unchanged shows the summary sentence without repeating the
    // field text. A starting point shows its field because there is no earlier one to compare
    // with.
    const bool changed = entry.baseline || !entry.added.isEmpty() || !entry.removed.isEmpty();
    if (changed) {
        auto *fieldLine = new QHBoxLayout;
        fieldLine->setSpacing(8);
        auto *field = new ThemedLabel(entry.keywords.value_or(QStringLiteral("(empty)")), monospaced(11), Theme::Role::textSecondary, 1.0, right);
        field->setObjectName(QStringLiteral("keywordField"));
        field->setWordWrap(true);
        field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        fieldLine->addWidget(field, 1);
        // Filled in by lengthText(), so the red colour and the printed number come from the same
        // measurement.
        bool over = false;
        const QString length = lengthText(entry, &over);
        // The secondary grey: the tertiary fell under 4.5:1 as drawn at 11 px.
        auto *counter = text(length, 11, 400, over ? Theme::Role::negativeRed : Theme::Role::textSecondary, right);
        counter->setObjectName(QStringLiteral("lengthCounter"));
        fieldLine->addWidget(counter, 0, Qt::AlignTop);
        if (entry.keywords && !entry.keywords->isEmpty()) {
            auto *copy = new AppButton(std::nullopt, QStringLiteral("doc.on.doc"), AppButtonVariant::ghost, AppButtonSize::icon, right);
            copy->setObjectName(QStringLiteral("copyField"));
            copy->setAccessibilityLabel(QStringLiteral("Copy this keyword field"));
            copy->setToolTip(QStringLiteral("Copy this keyword field."));
            // Every version has one: a screen reader hears which version's field it copies.
            copy->setAccessibleDescription(date.isEmpty() ? version.version : version.version + QStringLiteral(", ") + date);
            // The lambda keeps its own copy of the text: entry is a reference that may be gone by
            // the time the button is clicked.
            const QString keywords = *entry.keywords;
            connect(copy, &QAbstractButton::clicked, copy, [keywords] { copyToPasteboard(keywords, false); });
            fieldLine->addWidget(copy, 0, Qt::AlignTop);
        }
        rightStack->addLayout(fieldLine);
    }
    // The table takes the entry by value, so it can rebuild its rows long after this constructor
    // has returned.
    if (!entry.affected.isEmpty())
        rightStack->addWidget(new AffectedKeywordsTable(entry, showCountry, right));
    row->addWidget(right, 1);
}

QString KeywordVersionRow::lengthText(const KeywordHistoryEntry &entry, bool *over)
{
    // Exactly 100 is still within the limit: 100 gives "100/100" and over = false, 101 gives
    // "101/100" and true. A caller that needs only the text may pass null for over.
    const qint64 length = entry.keywordsLength();
    if (over)
        *over = length > 100;
    return groupedInteger(length) + QStringLiteral("/100");
}

QString KeywordVersionRow::summaryText(const KeywordHistoryEntry &entry)
{
    // Tested before the added and removed lists, so a starting point gets its sentence whether or
    // not those lists are filled.
    if (entry.baseline)
        return QStringLiteral("Starting point: the first version with this localization.");
    if (!entry.added.isEmpty() || !entry.removed.isEmpty())
        return {};
    return QStringLiteral("Keyword field unchanged.");
}

QString KeywordVersionRow::dateText(const KeywordHistoryVersion &version)
{
    if (!version.date)
        return {};
    const QString day = historyDateText(version.date);
    // An inexact date is the day of creation, not of release, and says so: "created Mar 5, 2024"
    // against a plain "Mar 5, 2024".
    return version.dateExact ? day : QStringLiteral("created ") + day;
}

// ---- terms table -------------------------------------------------------------------------------

KeywordTermsTable::KeywordTermsTable(QList<KeywordHistoryTerm> terms, bool approximateDates, QWidget *parent)
    : QWidget(parent), m_model(new KeywordTermsModel(this))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    // The order matters: refresh() addresses the pills by index as All, Live and Removed, so an
    // added or moved filter has to be changed there too.
    const QList<std::pair<QString, KeywordTermsModel::Filter>> filters{{QStringLiteral("All"), KeywordTermsModel::Filter::all},
                                                                       {QStringLiteral("Live"), KeywordTermsModel::Filter::live},
                                                                       {QStringLiteral("Removed"), KeywordTermsModel::Filter::removed}};
    for (const auto &[label, filter] : filters) {
        // Built with a count of 0; the real counts arrive with the setTerms() call at the end of
        // this constructor.
        auto *pill = new FilterPill(label, 0, filter == KeywordTermsModel::Filter::all, this);
        // The lambda captures this plain copy, since C++17 does not allow a structured binding to
        // be captured.
        const KeywordTermsModel::Filter f = filter;
        connect(pill, &QAbstractButton::clicked, this, [this, f] {
            m_model->setFilter(f);
            refresh();
        });
        bar->addWidget(pill);
        m_pills.append(pill);
    }
    bar->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Have I used..."));
    m_search->setAccessibleName(QStringLiteral("Search the terms you have used"));
    m_search->setFont(appFont(12, 400));
    m_search->setFixedWidth(210);
    m_search->setClearButtonEnabled(true);
    // The magnifying glass in front, on the subtle fill inside a hairline with radius 7.
    auto *glass = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    // The icon is a pixmap drawn in one colour and the style sheet has its colours written in as
    // text, so neither follows a theme change until this runs again.
    const auto styleSearch = [this, glass] {
        glass->setIcon(QIcon(symbolPixmap(QStringLiteral("magnifyingglass"), Theme::textSecondary(), 11, devicePixelRatioF())));
        m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 7px; padding: 4px 6px; color: %3; }")
                                    .arg(Theme::subtleFill().name(QColor::HexArgb), Theme::hairline().name(QColor::HexArgb),
                                         Theme::textPrimary().name(QColor::HexArgb)));
    };
    styleSearch();
    kit::followTheme(m_search, styleSearch);
    kit::ringFocusOf(m_search, m_search, 7);
    // Runs on each change of the text, clearing included. The query goes to the model before
    // refresh() reads the results back, otherwise the empty message would lag one keystroke
    // behind.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &q) {
        m_model->setQuery(q);
        refresh();
    });
    bar->addWidget(m_search);
    stack->addLayout(bar);

    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setObjectName(QStringLiteral("termsTable"));
    m_view->verticalHeader()->hide();
    m_view->setShowGrid(false);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setFont(appFont(12, 400));
    m_view->horizontalHeader()->setFont(kit::trackedFont(10, 500, 0.4));
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *cells = new KeywordTermsDelegate(m_view);
    m_view->setItemDelegate(cells);
    keepItemToolTipsPlain(m_view);
    // The delegate's size hint, asked without a real index, sets one height for all rows, so no
    // row is measured by its content.
    m_view->verticalHeader()->setDefaultSectionSize(cells->sizeHint(QStyleOptionViewItem(), QModelIndex()).height());
    m_view->setMinimumHeight(220);
    // Outlined with radius 8; the header's titles in the secondary colour over a hairline.
    const auto styleTable = [this] {
        m_view->setStyleSheet(
            QStringLiteral("QTableView { border: 1px solid %1; border-radius: 8px; background: transparent; }"
                           "QHeaderView { background: transparent; }"
                           "QHeaderView::section { background: transparent; color: %2; border: none; border-bottom: 1px solid %3;"
                           " padding: 7px 5px; }")
                .arg(Theme::hairline().name(QColor::HexArgb), Theme::textSecondary().name(QColor::HexArgb),
                     Theme::opacity(Theme::hairline(), 0.6).name(QColor::HexArgb)));
    };
    styleTable();
    kit::followTheme(m_view, styleTable);
    // One entry per column, indexed up to columnCount_ - 1, so a new column needs a width here or
    // the loop reads past the array. The first entry is not used: the loop starts at 1, and the
    // term column stretches over the space left.
    const int widths[] = {0, 76, 138, 60, 138, 62, 200};
    // The widths are the cells' content; each cell adds its padding on both sides.
    for (int c = 1; c < KeywordTermsModel::columnCount_; ++c)
        m_view->setColumnWidth(c, widths[c] + 2 * KeywordTermsDelegate::horizontalPadding);
    m_view->horizontalHeader()->setSectionResizeMode(KeywordTermsModel::termColumn, QHeaderView::Stretch);
    m_view->setMouseTracking(true);
    // Shared by the mouse click and the activation installed below, so both ways of opening a note
    // obey the same column test. A click on another column, or on an index without a term, does
    // nothing.
    auto editNote = [this](const QModelIndex &index) {
        if (index.column() != KeywordTermsModel::noteColumn)
            return;
        if (const auto term = tableroles::rowValue<KeywordHistoryTerm>(index))
            emit editRequested(*term);
    };
    connect(m_view, &QTableView::clicked, this, editNote);
    // The note opens by Return on its cell and a screen reader's press too.
    rowactivation::Options noteCells;
    noteCells.cells = true;
    // Mirrors the two tests in editNote; if they drift apart, a cell could be offered as openable
    // and then do nothing.
    noteCells.openable = [](const QModelIndex &index) {
        return index.column() == KeywordTermsModel::noteColumn && tableroles::rowValue<KeywordHistoryTerm>(index).has_value();
    };
    rowactivation::install(m_view, editNote, std::move(noteCells));
    stack->addWidget(m_view, 1);
    // Left blank here, because refresh() sets both the text and the visibility from the model.
    m_empty = text(QString(), 13, 400, Theme::Role::textSecondary, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 18, 0, 18);
    stack->addWidget(m_empty);
    if (approximateDates) {
        stack->addWidget(text(QStringLiteral("Versions released before this app was tracked are dated by the day they were created in App Store "
                                             "Connect, a few days ahead of the release."),
                              11, 400, Theme::Role::textSecondary, this, true));
    }
    // Has to stay last: it ends in refresh(), which uses the pills and the empty label created
    // above.
    setTerms(std::move(terms));
}

void KeywordTermsTable::setTerms(QList<KeywordHistoryTerm> terms)
{
    // Only the list is replaced here; refresh() then reads the filter, counts and empty text back
    // from the model.
    m_model->setTerms(std::move(terms));
    refresh();
}

void KeywordTermsTable::refresh()
{
    // The widgets keep no filter state of their own and copy it from the model, so every change to
    // the model must be followed by this call. The indexes follow the filter list in the
    // constructor.
    m_pills[0]->setCount(m_model->allCount());
    m_pills[1]->setCount(m_model->liveCount());
    m_pills[2]->setCount(m_model->removedCount());
    m_pills[0]->setActive(m_model->filter() == KeywordTermsModel::Filter::all);
    m_pills[1]->setActive(m_model->filter() == KeywordTermsModel::Filter::live);
    m_pills[2]->setActive(m_model->filter() == KeywordTermsModel::Filter::removed);
    m_empty->setText(m_model->emptyText());
    // The message depends on the rows left after filter and search, so it can also appear while
    // the list itself holds terms.
    m_empty->setVisible(m_model->visibleCount() == 0);
}

// ---- note sheet --------------------------------------------------------------------------------

KeywordNoteSheet::KeywordNoteSheet(const KeywordHistoryTerm &term, Save save, QWidget *parent)
    : QDialog(parent), m_save(std::move(save))
{
    // The dialog deletes itself once closed, so a pointer to it must not be kept past that, and
    // runSave() has to expect it gone after its wait.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedWidth(460);
    setWindowTitle(QStringLiteral("Note"));
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(0);
    auto *header = new QHBoxLayout;
    auto *title = text(QStringLiteral("Note on \u201C") + term.term + QStringLiteral("\u201D"), 15, 600, Theme::Role::textPrimary, this);
    title->setObjectName(QStringLiteral("title"));
    // The title's own width is ignored, so a long term cannot push the Cancel button out of the
    // fixed 460 px sheet.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel);
    stack->addLayout(header);
    stack->addSpacing(8);
    stack->addWidget(divider(this));
    stack->addSpacing(8);

    auto *body = new QVBoxLayout;
    body->setSpacing(14);
    body->addWidget(text(summary(term), 12, 400, Theme::Role::textSecondary, this, true));
    auto *verdictBlock = new QVBoxLayout;
    verdictBlock->setSpacing(6);
    verdictBlock->addWidget(text(QStringLiteral("Verdict"), 13, 500, Theme::Role::textPrimary, this));
    m_pills = new SegmentedPills({{QStringLiteral("No verdict"), QString()},
                                  {verdictLabel(KeywordVerdict::retest), rawValue(KeywordVerdict::retest)},
                                  {verdictLabel(KeywordVerdict::skip), rawValue(KeywordVerdict::skip)}},
                                 QString(), this);
    // m_verdict, not the pills, is what runSave() sends; this handler keeps it in step with the
    // user's choice.
    connect(m_pills, &SegmentedPills::selectionChanged, this,
            [this](const QVariant &value) { m_verdict = keywordVerdictFromRaw(value.toString()); });
    verdictBlock->addWidget(m_pills, 0, Qt::AlignLeft);
    body->addLayout(verdictBlock);

    auto *noteBlock = new QVBoxLayout;
    noteBlock->setSpacing(6);
    auto *noteHeader = new QHBoxLayout;
    noteHeader->addWidget(text(QStringLiteral("Note"), 13, 500, Theme::Role::textPrimary, this));
    noteHeader->addStretch(1);
    m_counter = text(QString(), 11, 400, Theme::Role::textSecondary, this);
    m_counter->setObjectName(QStringLiteral("counter"));
    noteHeader->addWidget(m_counter);
    noteBlock->addLayout(noteHeader);
    m_editor = new QPlainTextEdit(this);
    m_editor->setFont(appFont(13, 400));
    m_editor->setFixedHeight(96);
    m_editor->setAccessibleName(QStringLiteral("Note"));
    // Tab goes on to the next control instead of typing a tab character.
    m_editor->setTabChangesFocus(true);
    kit::ringFocusOf(m_editor, m_editor, 4);
    noteBlock->addWidget(m_editor);
    noteBlock->addWidget(text(QStringLiteral("What you saw when it ran. The metadata optimizer shows the verdict and the note when you type this term again."),
                              11, 400, Theme::Role::textSecondary, this, true));
    body->addLayout(noteBlock);
    m_error = text(QString(), 12, 400, Theme::Role::negativeRed, this, true);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->hide();
    body->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_saveButton = new AppButton(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, this);
    m_saveButton->setShortcut(QKeySequence(Qt::Key_Return));
    connect(m_saveButton, &QAbstractButton::clicked, this, &KeywordNoteSheet::save);
    buttons->addWidget(m_saveButton);
    body->addLayout(buttons);
    stack->addLayout(body);

    // Prefill: the stored verdict (exact raw value) and note (as stored).
    setVerdict(keywordVerdictFromRaw(term.retest));
    // Filled before textChanged is connected, so a stored note above the limit is shown uncut
    // until the first edit. For the same reason the counter has to be set by hand on the next
    // line.
    m_editor->setPlainText(term.note.value_or(QString()));
    m_counter->setText(counterText());
    connect(m_editor, &QPlainTextEdit::textChanged, this, &KeywordNoteSheet::noteEdited);
}

QString KeywordNoteSheet::summary(const KeywordHistoryTerm &term)
{
    QStringList parts;
    // For a term removed in 2.1 on 2024-03-05 that ran in 3 versions from 1.4 on, the result is
    // "Removed in 2.1 on Mar 5, 2024, ran in 3 versions, first used in 1.4." A term neither live
    // nor marked as removed starts at "ran in".
    if (term.live) {
        parts.append(QStringLiteral("In the keyword field now"));
    } else if (term.removedIn) {
        QString removed = QStringLiteral("Removed in ") + *term.removedIn;
        const QString day = historyDateText(term.removedDate);
        if (!day.isEmpty())
            removed += QStringLiteral(" on ") + day;
        parts.append(removed);
    }
    parts.append(QStringLiteral("ran in ") + groupedInteger(term.versions) + QStringLiteral(" version")
                 + (term.versions == 1 ? QString() : QStringLiteral("s")));
    if (term.firstVersion)
        parts.append(QStringLiteral("first used in ") + *term.firstVersion);
    return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

void KeywordNoteSheet::setVerdict(std::optional<KeywordVerdict> verdict)
{
    // Sets the value directly and then the pills, so it is right whether or not a selection made
    // by code sends selectionChanged.
    m_verdict = verdict;
    m_pills->setSelection(verdict ? rawValue(*verdict) : QString());
}

QString KeywordNoteSheet::note() const
{
    return m_editor->toPlainText();
}

void KeywordNoteSheet::setNote(const QString &note)
{
    // Once the constructor is done this passes through noteEdited() like typed text, so a note
    // over the limit is cut here as well.
    m_editor->setPlainText(note);
}

QString KeywordNoteSheet::errorText() const
{
    // isVisibleTo() asks whether the label would show inside the sheet, so the answer also holds
    // while the sheet itself is not on screen; isVisible() would be false then.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QString KeywordNoteSheet::counterText() const
{
    // Uses the same measure as the cut in noteEdited(), so the counter reaches the limit exactly
    // when further text is refused. An emoji stored as a surrogate pair counts as 1.
    return groupedInteger(keywordhistory::scalarCount(note())) + QLatin1Char('/') + groupedInteger(noteLimit);
}

void KeywordNoteSheet::noteEdited()
{
    const QString current = note();
    // Pasting one scalar too many cuts the text to the limit. Setting it fires textChanged, and
    // that nested call finds the length equal to the limit, not above it, so it updates the
    // counter and the chain ends. The outer call can then return without touching the counter.
    if (keywordhistory::scalarCount(current) > noteLimit) {
        const QString cut = keywordhistory::truncatedToScalars(current, noteLimit);
        m_editor->setPlainText(cut);  // re-enters once with a note within the limit
        // setPlainText() puts the cursor at the start, which would send further typing to the
        // front of the note. The cursor goes to the end even if the edit was made in the middle.
        m_editor->moveCursor(QTextCursor::End);
        return;
    }
    m_counter->setText(counterText());
}

void KeywordNoteSheet::save()
{
    // Keeps a second press from sending the note twice while the first save is still running;
    // runSave() clears the flag when it ends.
    if (m_saving)
        return;
    m_saving = true;
    m_saveButton->setLoading(true);
    m_saveButton->setEnabled(false);
    // An error from an earlier try is taken away, so a visible message always belongs to the
    // latest attempt.
    m_error->hide();
    QCoro::connect(runSave(), this, [] {});
}

QCoro::Task<void> KeywordNoteSheet::runSave()
{
    QPointer<KeywordNoteSheet> self(this);
    std::optional<QString> failure;
    try {
        // The verdict and note are read once, before the wait. Edits made while the save runs are
        // not part of it.
        QCoro::Task<void> saving = m_save(m_verdict, note());
        co_await std::move(saving);
    } catch (const APIError &e) {
        // The description made for users is preferred, and what() fills in when it is empty. In
        // both handlers the text is only stored, because the dialog must be checked for existence
        // before its labels are touched.
        const QString description = e.errorDescription();
        failure = description.isEmpty() ? QString::fromUtf8(e.what()) : description;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Cancel stays usable during a save, so the sheet may have been closed and deleted by now. The
    // save itself is not called back; only its result goes unshown.
    if (!self)
        co_return;
    if (!failure) {
        accept();
    } else {
        // A failed save leaves the sheet open with verdict and note as they were, and the lines
        // below unlock the button for another try.
        m_error->setText(*failure);
        m_error->show();
    }
    m_saving = false;
    m_saveButton->setLoading(false);
    m_saveButton->setEnabled(true);
}

#include "moc_KeywordHistoryViews.cpp"
