/*
 * Draws and lays out the small widgets of the app page: two message texts, a confirm sheet, tabs
 * with count badges, a line of three groups that wraps by width, and a captioned number. The
 * message line reports when a status has had its time but does not clear the text itself; that is
 * left to whoever receives the signal. In the tab chip and the wrapping line, size hints and
 * drawing or placing repeat the same gaps and paddings, so a number changed in one must be changed
 * in the other. The wrapping line picks its arrangement in one static function, which both its
 * height calculation and its placement call.
 */
#include "appdetail/AppDetailWidgets.h"

#include "service/TimerClock.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

// ---- MessageLine --------------------------------------------------------------------------------

MessageLine::MessageLine(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    m_error = new ThemedLabel(QString(), appFont(12, 400), Theme::Role::negativeRed);
    m_status = new ThemedLabel(QString(), appFont(12, 400), Theme::Role::textSecondary);
    for (ThemedLabel *l : {m_error, m_status}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    }
    setMessages(std::nullopt, std::nullopt);
}

// Presence decides visibility, not content: a present but empty string still shows its label. With
// neither text the whole widget hides, so it takes no room in a layout.
void MessageLine::setMessages(const std::optional<QString> &error, const std::optional<QString> &status)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_status->setText(status.value_or(QString()));
    m_status->setVisible(status.has_value());
    setVisible(error || status);
}

void MessageLine::restartStatusClear(bool hasStatus)
{
    // Every call takes a new number, also one without a status, so a wait already running can no
    // longer emit. For example, a status at 0 s and another at 3 s leave the first timer to end at
    // 4 s with an old number, and only the second emits, at 7 s.
    const quint64 generation = ++m_clearGeneration;
    m_clearPending = hasStatus;
    if (!hasStatus)
        return;
    timerclock::singleShot(std::chrono::milliseconds(statusClearMs), this, [this, generation] {
        if (generation != m_clearGeneration || !m_clearPending)
            return;
        m_clearPending = false;
        emit statusExpired();
    });
}

QString MessageLine::errorText() const
{
    // Asks for visibility relative to this widget, so the text is reported even while the page
    // itself is not on screen.
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QString MessageLine::statusText() const
{
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

// ---- ConfirmationDialog -------------------------------------------------------------------------

namespace {
// A free function because its result is needed to initialise the base class, before any member of
// the dialog may be used. Without a title the list is empty and confirmButton() returns null.
QList<ConfirmSheet::Action> confirmationDialogActions(std::optional<QString> confirmTitle, bool destructive)
{
    if (!confirmTitle)
        return {};
    return {{*confirmTitle, destructive ? ConfirmSheet::Role::destructive : ConfirmSheet::Role::plain}};
}
} // namespace

ConfirmationDialog::ConfirmationDialog(const QString &title, const QString &message, std::optional<QString> confirmTitle,
                                       bool destructive, QWidget *parent)
    : ConfirmSheet(title, message, confirmationDialogActions(std::move(confirmTitle), destructive), parent)
{
    // The sheet is given at most one action, so any chosen action means confirmation and its
    // details need not be looked at.
    connect(this, &ConfirmSheet::actionChosen, this, &ConfirmationDialog::confirmed);
}

// ---- TabChip ------------------------------------------------------------------------------------

TabChip::TabChip(appdetail::DetailTab tab, QWidget *parent)
    : PageTabButton(appdetail::title(tab), parent), m_tab(tab), m_awaitsCount(tab == appdetail::DetailTab::rankingKeywords)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The awaiting flag is true only for the ranking keywords tab without a count. Going from none to
// 12 flips it and asks for a new layout and repaint here; going from 12 to 15 leaves it as it is.
// The performance tab drops whatever count it is given.
void TabChip::setCount(std::optional<qint64> count)
{
    const bool awaits = m_tab == appdetail::DetailTab::rankingKeywords && !count;
    PageTabButton::setCount(m_tab == appdetail::DetailTab::performance ? std::nullopt : count);
    if (awaits != m_awaitsCount) {
        m_awaitsCount = awaits;
        updateGeometry();
        update();
    }
}

int TabChip::badgeWidth() const
{
    const QFontMetrics digits(tabularDigits(appFont(10, 600)));
    // Without a count the width stays 0, and sizeHint() then leaves out the 6 px gap as well. If a
    // digit is 6 px wide, a ranking count of 7 is widened from 6 to 12 and gives a 22 px badge,
    // while another tab's 7 gives 16.
    int text = count() ? digits.horizontalAdvance(badgeText()) : 0;
    // A count still to come (or none at all) takes no room: the gap after the title is the one
    // every tab has.
    if (m_tab == appdetail::DetailTab::rankingKeywords && count())
        text = std::max(text, digits.horizontalAdvance(QStringLiteral("00")));
    return text > 0 ? text + 10 : 0;
}

QSize TabChip::sizeHint() const
{
    // Measured in the selected weight even when the chip is not selected, so selecting it does not
    // change its width and push its neighbours. The last 2 px of the height belong to the
    // underline.
    const QFont title = appFont(13, 600);
    int w = 10 + QFontMetrics(title).horizontalAdvance(appdetail::title(m_tab)) + 10;
    if (const int badge = badgeWidth(); badge > 0)
        w += 6 + badge;
    return QSize(w, 8 + QFontMetrics(title).height() + 8 + 2);
}

void TabChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont title = appFont(13, isSelected() ? 600 : 400);
    p.setFont(title);
    p.setPen(isSelected() ? Theme::textPrimary() : Theme::textSecondary());
    const int textW = QFontMetrics(title).horizontalAdvance(appdetail::title(m_tab));
    // The height leaves out the underline's 2 px, so the title sits at the same level whether or
    // not the chip is selected.
    const QRect textRect(10, 0, textW + 1, height() - 2);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, appdetail::title(m_tab));
    // A count still to come shows nothing: no empty badge stands in for it.
    if (count()) {
        const QFont f = tabularDigits(appFont(10, 600));
        const int bh = QFontMetrics(f).height() + 2;
        // QRect::right() is one less than x plus width, which cancels the extra pixel of the text
        // rectangle. A 60 px title therefore puts the badge at 10 + 60 + 6 = 76, matching the gap
        // counted in sizeHint().
        const QRectF badge(textRect.right() + 6, (height() - 2 - bh) / 2.0, badgeWidth(), bh);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(badge, bh / 2.0, bh / 2.0);
        p.setFont(f);
        p.setPen(Theme::textSecondary());
        p.drawText(badge, Qt::AlignCenter, badgeText());
    }
    if (isSelected())
        p.fillRect(QRect(0, height() - 2, width(), 2), Theme::textPrimary());
    // The ring goes round the whole tab, its underline too (which runs to its corners).
    paintFocusRing(p, QRectF(rect()), 1);
}

// ---- IdentityLine -------------------------------------------------------------------------------

IdentityLine::IdentityLine(QWidget *lead, QWidget *macPill, QWidget *facts, QWidget *parent)
    : QWidget(parent), m_lead(lead), m_pill(macPill), m_facts(facts)
{
    // Any group may be null. Reparenting also hands ownership to this widget, which deletes the
    // groups with itself.
    for (QWidget *w : {m_lead, m_pill, m_facts})
        if (w)
            w->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// A width of 0 means the pill or the facts are absent and drops their 10 px gap. With lead 150,
// pill 60 and facts 120 one row needs 350 and two rows need 220, so 300 px gives arrangement 2 and
// 200 px gives 3.
int IdentityLine::arrangementFor(int available, int lead, int pill, int facts)
{
    const int one = lead + (pill > 0 ? 10 + pill : 0) + (facts > 0 ? 10 + facts : 0);
    if (one <= available)
        return 1;
    const int two = std::max(lead + (pill > 0 ? 10 + pill : 0), facts);
    if (two <= available)
        return 2;
    return 3;
}

static int hintWidth(QWidget *w)
{
    // A null or hidden group counts as 0. isHidden() is used rather than isVisible() because the
    // latter is false for every group until the window is shown, which would make all hints 0.
    return w && !w->isHidden() ? w->sizeHint().width() : 0;
}

static int hintHeight(QWidget *w)
{
    return w && !w->isHidden() ? w->sizeHint().height() : 0;
}

QSize IdentityLine::sizeHint() const
{
    const int w = hintWidth(m_lead) + (hintWidth(m_pill) ? 10 + hintWidth(m_pill) : 0) + (hintWidth(m_facts) ? 10 + hintWidth(m_facts) : 0);
    return QSize(w, heightForWidth(w));
}

QSize IdentityLine::minimumSizeHint() const
{
    // The facts are left out of the minimum width because place() narrows them to the room there
    // is. The height is asked for width 0, where any shown group forces the three-row arrangement,
    // the tallest.
    return QSize(std::max({hintWidth(m_lead), hintWidth(m_pill), 0}), heightForWidth(0));
}

// Must add up to the same heights as place(). With heights of 24, 20 and 16 for lead, pill and
// facts, the arrangements need 24, 24 + 6 + 16 = 46 and 24 + 6 + 20 + 6 + 16 = 72.
int IdentityLine::heightForWidth(int width) const
{
    const int a = arrangementFor(width, hintWidth(m_lead), hintWidth(m_pill), hintWidth(m_facts));
    const int lead = hintHeight(m_lead), pill = hintHeight(m_pill), facts = hintHeight(m_facts);
    switch (a) {
    case 1: return std::max({lead, pill, facts});
    case 2: return std::max(lead, pill) + (facts ? 6 + facts : 0);
    default: return lead + (pill ? 6 + pill : 0) + (facts ? 6 + facts : 0);
    }
}

void IdentityLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(event->size().width());
}

// Called on resize only, so arrangement() tells the choice made for the last width received, and 1
// before the first.
void IdentityLine::place(int width)
{
    const int lw = hintWidth(m_lead), pw = hintWidth(m_pill), fw = hintWidth(m_facts);
    const int lh = hintHeight(m_lead), ph = hintHeight(m_pill), fh = hintHeight(m_facts);
    m_arrangement = arrangementFor(width, lw, pw, fw);
    auto put = [](QWidget *w, int x, int y, int wdt, int h) {
        if (w && !w->isHidden())
            w->setGeometry(x, y, wdt, h);
    };
    switch (m_arrangement) {
    case 1: {
        // Groups sharing a row are centred on the tallest of them.
        const int h = std::max({lh, ph, fh});
        int x = 0;
        put(m_lead, x, (h - lh) / 2, lw, lh);
        x += lw + 10;
        if (pw) {
            put(m_pill, x, (h - ph) / 2, pw, ph);
            x += pw + 10;
        }
        put(m_facts, x, (h - fh) / 2, std::min(fw, std::max(0, width - x)), fh);
        break;
    }
    case 2: {
        const int h = std::max(lh, ph);
        put(m_lead, 0, (h - lh) / 2, lw, lh);
        if (pw)
            put(m_pill, lw + 10, (h - ph) / 2, pw, ph);
        put(m_facts, 0, h + 6, std::min(fw, width), fh);
        break;
    }
    // The only arrangement chosen without a width check, so each group is cut to the available
    // width here.
    default: {
        int y = 0;
        put(m_lead, 0, y, std::min(lw, width), lh);
        y += lh + 6;
        if (pw) {
            put(m_pill, 0, y, std::min(pw, width), ph);
            y += ph + 6;
        }
        put(m_facts, 0, y, std::min(fw, width), fh);
        break;
    }
    }
    // The height needed depends on the width just received, so the enclosing layout is told to ask
    // for it again.
    updateGeometry();
}

// ---- StatNumber ---------------------------------------------------------------------------------

StatNumber::StatNumber(const QString &value, const QString &label, bool green, bool upperCaseLabel, QWidget *parent)
    : QWidget(parent), m_green(green)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_value = new ThemedLabel(value, tabularDigits(appFont(20, 600)), green ? Theme::Role::positiveGreen : Theme::Role::textPrimary);
    m_value->setTextFormat(Qt::PlainText);
    layout->addWidget(m_value);
    auto *caption = new ThemedLabel(upperCaseLabel ? label.toUpper() : label, kit::trackedFont(10, 500, 0.4), Theme::Role::textSecondary);
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    // Uses the label as passed in, not its upper-case form, so assistive tools read for example
    // "Ratings: 12".
    setAccessibleName(label + QStringLiteral(": ") + value);
}

QString StatNumber::valueText() const
{
    return m_value->text();
}

#include "moc_AppDetailWidgets.cpp"
