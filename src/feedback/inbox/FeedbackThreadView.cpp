/*
 * Shows one conversation: a header with its actions, the messages, a reply area and the sender's
 * details, beside the messages when the view is wide and in a popover when it is not. New data
 * comes in through setThread(), which renews the header and reply area, then the messages, and the
 * details if they changed. Actions go to the inbox model; its busyChanged signal brings the view
 * back to render(). A minute clock rewrites the time texts in place through properties stored on
 * the labels. Widgets that still fit are kept, so that selections, focus and open viewers survive
 * a reload.
 */
#include "feedback/inbox/FeedbackThreadView.h"

#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackBox.h"
#include "feedback/inbox/FeedbackComposer.h"
#include "feedback/inbox/FeedbackText.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "ui/AppIconView.h"
#include "ui/CaptionText.h"
#include "ui/FlowLayout.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Popover.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// One line of outside text cut in the middle (or at the end) to the width it is given.
class ElidedLabel : public ThemedLabel {
public:
    ElidedLabel(const QFont &font, Theme::Role role, Qt::TextElideMode mode, QWidget *parent)
        : ThemedLabel(QString(), font, role, 1.0, parent), m_mode(mode)
    {
        setProperty("qmElides", true);
        // The horizontal hint is ignored, so a long text does not widen the layout; the label
        // takes the width it is given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
    }
    // The base label gets the whole text too, so text() and the tooltip hold it uncut. Just the
    // drawing shortens it.
    void setFullText(const QString &text)
    {
        m_full = text;
        setText(text);
        setToolTip(plainToolTip(text));
    }
    QSize minimumSizeHint() const override { return {20, QFontMetrics(font()).height()}; }

protected:
    // Elided at paint time, so the cut follows the current width without any work on resize.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Theme::textFor(currentColor()));
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font()).elidedText(m_full, m_mode, contentsRect().width()));
    }

private:
    QString m_full;
    Qt::TextElideMode m_mode;
};

// Outside text on at most `maxLines` lines of the width it is given, broken between words or, for a
// word longer than a line (an address, a file name), inside it; a text cut short ends in an
// ellipsis. It asks for no width of its own, so that no text makes its column wider than the room.
class ClampedText : public QWidget {
public:
    ClampedText(QString text, const QFont &font, Theme::Role role, int maxLines, QWidget *parent)
        : QWidget(parent), m_text(std::move(text)), m_role(role), m_maxLines(maxLines)
    {
        setFont(font);
        // Tells the layout to ask heightForWidth(), as the number of lines depends on the width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Lets a press on the text reach the button it lies on.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString &text() const { return m_text; }
    // The lines as drawn at `width`, the last one with its ellipsis when the text is cut.
    QStringList lines(int width) const
    {
        QStringList out;
        if (width <= 0)
            return out;
        QTextLayout layout(m_text, font());
        QTextOption option;
        // Prefers word boundaries and breaks inside a word that is longer than the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // This is the last line allowed and text remains after it. The line is then rebuilt
            // from everything that is left, with line breaks folded into spaces, and elided to the
            // width. With two lines allowed and a text that needs three, the second shows the
            // start of the rest and an ellipsis; a text that ends on the second line is not
            // touched.
            if (out.size() + 1 == m_maxLines && line.textStart() + line.textLength() < m_text.size()) {
                const QString rest = m_text.mid(line.textStart()).simplified();
                out << QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
                break;
            }
            // Drops the space at which the line was broken.
            out << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // At least one line, so that an empty text or a width of 0 still has a height.
        return int(std::max<qsizetype>(1, lines(width).size())) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override
    {
        // The width of the whole text on one line, with a pixel to spare for rounding. The layout
        // may give less, down to minimumSizeHint().
        const int width = QFontMetrics(font()).horizontalAdvance(m_text) + 1;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {20, QFontMetrics(font()).lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Theme::textFor(Theme::color(m_role)));
        const QFontMetrics fm(font());
        int y = 0;
        // The same lines() that heightForWidth() counts, so the drawing and the reserved height
        // agree.
        for (const QString &line : lines(width())) {
            p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += fm.lineSpacing();
        }
    }

private:
    QString m_text;
    Theme::Role m_role;
    int m_maxLines;
};

// A message bubble: selectable plain text on a rounded fill.
class Bubble : public ThemedLabel {
public:
    Bubble(const QString &text, bool developer, QWidget *parent)
        : ThemedLabel(text, appFont(13), developer ? Theme::Role::pageBackground : Theme::Role::textPrimary, 1.0, parent),
          m_developer(developer)
    {
        // Wrapping is also what gives the label a height for its width, which sizeHint() relies
        // on.
        setWordWrap(true);
        setContentsMargins(12, 8, 12, 8);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    // As wide as the longest line needs, up to the column's width; the height follows.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        int longest = 0;
        for (const QString &line : text().split(u'\n'))
            longest = std::max(longest, fm.horizontalAdvance(line));
        // 24 is the two side margins of 12, 4 is slack. A longest line of 100 px gives a bubble of
        // 128; one of 900 is capped at 560, the column's maximum in messageView(), and wraps.
        const int w = std::min(longest + 24 + 4, 560);
        return {w, heightForWidth(w)};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in a block of its own, because the label's paintEvent() below
            // paints on the same widget and two painters must not be active on it at once.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            p.setBrush(m_developer ? Theme::textPrimary() : Theme::cardBackground());
            p.setPen(m_developer ? Qt::NoPen : QPen(Theme::hairline(), 1));
            p.drawRoundedRect(r, 8, 8);
        }
        ThemedLabel::paintEvent(event);
    }

private:
    bool m_developer;
};

// One of the sender's other conversations: as wide as its column, however long its preview (a
// button keeps its preferred width as its least, which pushed the column past its room).
class RelatedRow : public PlainButton {
public:
    explicit RelatedRow(QWidget *parent) : PlainButton(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); }

protected:
    // Draws the hover fill and the focus ring alone; the texts are child widgets laid over it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (isHovering()) {
            QColor c = Theme::subtleFill();
            c.setAlphaF(0.6);
            p.fillRect(rect(), c);
        }
        paintFocusRing(p, QRectF(rect()), 4);
    }
    void hoverChanged() override { update(); }
};

class IconButton : public PlainButton {
public:
    IconButton(QString symbol, const QString &label, QWidget *parent) : PlainButton(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(30, 30);
        setToolTip(label);
        setAccessibleName(label);
    }
    // Keeps the stronger tint while the popover that the button opened is showing; toggleDetails()
    // switches it on, and the popover's closed signal switches it off.
    void setActive(bool active)
    {
        m_active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor tint = m_active || isDown() ? Theme::textPrimary() : Theme::textSecondary();
        if (!isEnabled())
            tint.setAlphaF(0.4);
        paintSymbol(p, QRectF(8, 8, 14, 14), m_symbol, tint);
        paintFocusRing(p, QRectF(rect()), 6);
    }

private:
    QString m_symbol;
    bool m_active = false;
};

// A label that shows how long ago a timestamp was; the clock renews it in place.
void markTime(QLabel *label, const std::optional<QString> &timestamp, bool relative)
{
    // The raw timestamp stays on the label, as the shown text cannot be turned back into a time. A
    // missing one is stored as an empty string, which is still a valid property, so renewTimes()
    // recognises the label and sets it to "".
    label->setProperty("qmTimestamp", timestamp.value_or(QString()));
    label->setProperty("qmRelative", relative);
}

// Rewrites the time labels below `root` without building any widget anew. It knows two kinds:
// labels with qmAge hold a status followed by an age, labels with qmTimestamp hold just the time.
// A label with neither property is left alone.
void renewTimes(QWidget *root, const QDateTime &now)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QVariant age = label->property("qmAge");
        if (age.isValid()) {
            const QString ago = feedbackShortTimeText(age.toString(), now);
            // Built again from the stored status, not from the current text, so that ages do not
            // pile up: "Open" and "5h" give "Open · 5h", and an age that does not parse leaves
            // "Open".
            label->setText(label->property("qmStatus").toString() + (ago.isEmpty() ? QString() : QStringLiteral(" \u00b7 ") + ago));
            continue;
        }
        const QVariant stamp = label->property("qmTimestamp");
        if (!stamp.isValid())
            continue;
        const std::optional<QString> timestamp = stamp.toString();
        label->setText(label->property("qmRelative").toBool() ? feedbackRelativeTimeText(timestamp, now)
                                                              : feedbackShortTimeText(timestamp, now));
    }
}

// Builds the view of one message. A review request becomes a centred card; any other message a
// column with author, time, bubble and attachments, on the right for the developer and on the left
// for the sender. The result is not updated afterwards except for its times and its attachment
// links; a changed message gets a new view from renderMessages().
QWidget *messageView(const FeedbackMessage &m, const QString &endUserLabel, const QDateTime &now, const FeedbackReload &onReload,
                     QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    QFont digits = tabularDigits(appFont(11));
    const QString time = feedbackShortTimeText(m.createdAt, now);
    if (m.isReviewRequest()) {
        auto *card = new FeedbackBox([] { QColor c = Theme::subtleFill(); c.setAlphaF(0.5); return c; }, [] { return Theme::hairline(); }, 8, holder);
        card->setMaximumWidth(440);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto *title = new QHBoxLayout;
        title->setSpacing(6);
        title->addWidget(new SymbolView(QStringLiteral("star"), 11, Theme::Role::textSecondary, 1.0, card));
        title->addWidget(new ThemedLabel(QStringLiteral("Review request sent"), appFont(11, 500), Theme::Role::textPrimary, 1.0, card));
        title->addStretch(1);
        auto *when = new ThemedLabel(time, digits, Theme::Role::textSecondary, 1.0, card);
        // Registers the label with the clock; without this its age would stay at the moment the
        // view was built.
        markTime(when, m.createdAt, false);
        when->setToolTip(feedbackDateTimeText(m.createdAt));
        title->addWidget(when);
        column->addLayout(title);
        if (!m.body.trimmed().isEmpty()) {
            auto *body = new ThemedLabel(m.body, appFont(12), Theme::Role::textSecondary, 1.0, card);
            body->setWordWrap(true);
            body->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(body);
        }
        // A click time proves no more than that the prompt was asked for or the store opened, so
        // the wording and the tip promise no rating.
        if (m.reviewClickedAt) {
            auto *line = new QHBoxLayout;
            line->setSpacing(0);
            auto *reached = new ThemedLabel(QStringLiteral("Review prompt shown or store opened "), appFont(11), Theme::Role::textPrimary, 1.0, card);
            const QString tip = QStringLiteral("The app asked the system for its review prompt, or the user opened the store page. The system decides whether its prompt actually appears, and stores never reveal who rated.");
            reached->setToolTip(tip);
            line->addWidget(reached);
            auto *ago = new ThemedLabel(feedbackRelativeTimeText(m.reviewClickedAt, now), appFont(11), Theme::Role::textSecondary, 1.0, card);
            markTime(ago, m.reviewClickedAt, true);
            ago->setToolTip(tip);
            line->addWidget(ago);
            line->addStretch(1);
            column->addLayout(line);
        } else {
            column->addWidget(new ThemedLabel(QStringLiteral("Not reached yet"), appFont(11), Theme::Role::textSecondary, 1.0, card));
        }
        row->addStretch(1);
        // The card outweighs the stretches on both sides by 10 to 1, so it takes the width it can
        // use up to 440 and stays in the middle of what is left over.
        row->addWidget(card, 10);
        row->addStretch(1);
        return holder;
    }
    const bool developer = m.isDeveloper();
    auto *column = new QWidget(holder);
    column->setMaximumWidth(560);
    auto *cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(5);
    const Qt::Alignment side = developer ? Qt::AlignRight : Qt::AlignLeft;
    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->setSpacing(6);
    if (developer)
        header->addStretch(1);
    auto *author = new ThemedLabel(developer ? QStringLiteral("You") : endUserLabel, appFont(11, 500), Theme::Role::textPrimary, 0.8, column);
    // The name comes from outside; as plain text, markup in it is shown rather than interpreted.
    author->setTextFormat(Qt::PlainText);
    author->setElided(Qt::ElideMiddle);  // a sender named by a long address keeps to the column
    header->addWidget(author);
    auto *when = new ThemedLabel(time, digits, Theme::Role::textSecondary, 1.0, column);
    markTime(when, m.createdAt, false);
    when->setToolTip(feedbackDateTimeText(m.createdAt));
    header->addWidget(when);
    if (!developer)
        header->addStretch(1);
    cl->addLayout(header);
    // A message of attachments alone, or of blanks, gets no empty bubble.
    if (!m.body.trimmed().isEmpty())
        cl->addWidget(new Bubble(m.body, developer, column), 0, side);
    if (!m.attachments.isEmpty())
        cl->addWidget(new FeedbackAttachmentGrid(m.attachments, developer, onReload, column), 0, side);
    if (developer) {
        // The stretch of 100 against 1 gives the column nearly all the width up to its 560. The
        // fixed 40 px stay free on the side facing away from the author, which keeps the two sides
        // apart even in a narrow window.
        row->addSpacing(40);
        row->addStretch(1);
        row->addWidget(column, 100);
    } else {
        row->addWidget(column, 100);
        row->addStretch(1);
        row->addSpacing(40);
    }
    return holder;
}

} // namespace

// ---- context panel ----------------------------------------------------------------------------------

FeedbackContextPanel::FeedbackContextPanel(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(18);
}

// The label and value pairs of the details, in the order they are shown. Missing and empty values
// are left out, and so is a first-seen time that does not parse. Version 2.1 with build 45 reads
// "2.1 (45)"; without a version it is "(45)".
QList<std::pair<QString, QString>> FeedbackContextPanel::rows(const FeedbackContext &c)
{
    QStringList version;
    if (c.appVersion && !c.appVersion->isEmpty())
        version << *c.appVersion;
    if (c.build)
        version << QStringLiteral("(") + *c.build + QStringLiteral(")");
    const QList<std::pair<QString, std::optional<QString>>> candidates{
        {QStringLiteral("Platform"), feedbackPlatformLabel(c.platform)},
        {QStringLiteral("App version"), version.join(u' ')},
        {QStringLiteral("OS"), c.osVersion},
        {QStringLiteral("Device"), c.deviceModel},
        {QStringLiteral("Locale"), c.locale},
        {QStringLiteral("Source"), c.source},
        {QStringLiteral("Email"), c.email},
        {QStringLiteral("User id"), c.externalUserId},
        {QStringLiteral("Install id"), c.installId},
        {QStringLiteral("First seen"), feedbackDateTimeText(c.createdAt)},
    };
    QList<std::pair<QString, QString>> out;
    for (const auto &[label, value] : candidates)
        if (value && !value->isEmpty())
            out.append({label, *value});
    return out;
}

void FeedbackContextPanel::setThread(const FeedbackThreadDetail &thread, const QDateTime &now)
{
    // A related conversation's own press may be what opened this thread: what goes is retired, and
    // the focus goes on to the same row of the new content.
    kit::replaceContent(this, [&] { fill(thread, now); });
}

// Adds to m_column and removes nothing itself, so it is called through kit::replaceContent in
// setThread(), not on its own.
void FeedbackContextPanel::fill(const FeedbackThreadDetail &thread, const QDateTime &now)
{
    QFont heading = appFont(10.5, 500);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    auto *details = new QWidget(this);
    auto *dl = new QVBoxLayout(details);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(8);
    dl->addWidget(new ThemedLabel(QStringLiteral("DETAILS"), heading, Theme::Role::textSecondary, 1.0, details));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    int r = 0;
    for (const auto &[label, value] : rows(thread.context)) {
        grid->addWidget(new ThemedLabel(label, appFont(12), Theme::Role::textSecondary, 1.0, details), r, 0);
        // Cut in the middle, so that both ends of a long id or address stay readable; the tooltip
        // has it whole.
        auto *v = new ElidedLabel(appFont(12), Theme::Role::textPrimary, Qt::ElideMiddle, details);
        v->setFullText(value);
        grid->addWidget(v, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    dl->addLayout(grid);
    m_column->addWidget(details);
    if (!thread.relatedThreads.isEmpty()) {
        auto *related = new QWidget(this);
        auto *rl = new QVBoxLayout(related);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(8);
        auto *title = new ThemedLabel(captionWithoutOrphan(QStringLiteral("OTHER CONVERSATIONS FROM THIS USER")), heading, Theme::Role::textSecondary, 1.0, related);
        title->setWordWrap(true);
        rl->addWidget(title);
        auto *list = new FeedbackBox([] { return Theme::cardBackground(); }, [] { return Theme::hairline(); }, 6, related);
        auto *ll = new QVBoxLayout(list);
        ll->setContentsMargins(0, 0, 0, 0);
        ll->setSpacing(0);
        bool first = true;
        for (const FeedbackRelatedThread &t : thread.relatedThreads) {
            // Dividers stand between the rows, so the first one gets none.
            if (!first)
                ll->addWidget(new HairlineDivider(list));
            first = false;
            auto *button = new RelatedRow(list);
            // The button has no text of its own, as the preview is a child widget, so its name has
            // to be set for screen readers.
            button->setAccessibleName(t.preview.isEmpty() ? QStringLiteral("No text") : t.preview);
            auto *bl = new QVBoxLayout(button);
            bl->setContentsMargins(10, 8, 10, 8);
            bl->setSpacing(3);
            bl->addWidget(new ClampedText(t.preview.isEmpty() ? QStringLiteral("No text") : t.preview, appFont(12), Theme::Role::textPrimary, 2, button));
            QString subtitle = t.status == QLatin1String("resolved") ? QStringLiteral("Resolved") : QStringLiteral("Open");
            const QString age = feedbackShortTimeText(t.lastMessageAt, now);
            if (!age.isEmpty())
                subtitle += QStringLiteral(" \u00b7 ") + age;
            auto *sub = new ThemedLabel(subtitle, appFont(11), Theme::Role::textSecondary, 1.0, button);
            // What renewTimes() needs to rebuild this line later: the status word and the raw
            // timestamp, kept apart.
            sub->setProperty("qmStatus", t.status == QLatin1String("resolved") ? QStringLiteral("Resolved") : QStringLiteral("Open"));
            sub->setProperty("qmAge", t.lastMessageAt.value_or(QString()));
            // Like the preview above it, the line passes presses on to the button.
            sub->setAttribute(Qt::WA_TransparentForMouseEvents);
            bl->addWidget(sub);
            // The id is copied, because the handler runs long after the loop's reference is gone.
            const qint64 id = t.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { emit selected(id); });
            ll->addWidget(button);
        }
        rl->addWidget(list);
        m_column->addWidget(related);
    }
    // Takes up the spare height, so that the sections stay at the top.
    m_column->addStretch(1);
}

// ---- thread view --------------------------------------------------------------------------------------

FeedbackThreadView::FeedbackThreadView(const FeedbackThreadDetail &thread, FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_thread(thread), m_model(model), m_router(router)
{
    // Builds all the parts once; later changes go through render(), renderMessages() and the
    // panel's setThread(). The order at the end matters: the widgets must exist before render()
    // fills them, and layoutForSize() comes last, as it shows, hides and spaces them.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    auto *hc = new QVBoxLayout(header);
    hc->setContentsMargins(16, 12, 16, 12);
    hc->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_icon = new AppIconView(thread.app.iconUrl, 32, 8, header);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_name = new ElidedLabel(appFont(15, 600), Theme::Role::textPrimary, Qt::ElideMiddle, header);
    titles->addWidget(m_name);
    m_subtitle = new ElidedLabel(appFont(12), Theme::Role::textSecondary, Qt::ElideRight, header);
    titles->addWidget(m_subtitle);
    top->addLayout(titles, 1);
    top->addSpacing(8);
    m_details = new IconButton(QStringLiteral("info.circle"), QStringLiteral("Details"), header);
    connect(m_details, &QAbstractButton::clicked, this, &FeedbackThreadView::toggleDetails);
    top->addWidget(m_details, 0, Qt::AlignTop);
    m_more = new IconButton(QStringLiteral("ellipsis"), QStringLiteral("More actions"), header);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        auto *menu = new QMenu(m_more);
        // Each press builds a new menu, which deletes itself once closed. Its entries therefore
        // fit the conversation's state at that moment.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (m_thread.isResolved()) {
            // Goes through the header's own button, so the menu and the button share one path, and
            // a button disabled by a running action ignores the click.
            connect(menu->addAction(QStringLiteral("Reopen")), &QAction::triggered, this, [this] { m_reopenButton->click(); });
            menu->addSeparator();
        }
        connect(menu->addAction(QStringLiteral("Mark as spam")), &QAction::triggered, this, [this] { confirm(Confirmation::spam); });
        connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, [this] { confirm(Confirmation::delete_); });
        menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    top->addWidget(m_more, 0, Qt::AlignTop);
    hc->addLayout(top);

    m_actions = new QWidget(header);
    m_actionFlow = new FlowLayout(8, 8, m_actions);
    m_actionFlow->setContentsMargins(0, 0, 0, 0);
    m_resolveButton = new AppButton(QStringLiteral("Resolve"), QStringLiteral("checkmark"), AppButtonVariant::outline, AppButtonSize::small, m_actions);
    m_reopenButton = new AppButton(QStringLiteral("Reopen"), QStringLiteral("arrow.uturn.backward"), AppButtonVariant::outline, AppButtonSize::small, m_actions);
    m_reviewButton = new AppButton(QStringLiteral("Resolve & ask for a review"), QStringLiteral("star"), AppButtonVariant::outline, AppButtonSize::small, m_actions);
    m_mailButton = new AppButton(QStringLiteral("Reply by email"), QStringLiteral("envelope"), AppButtonVariant::outline, AppButtonSize::small, m_actions);
    m_blocked = new ThemedLabel(QString(), appFont(11), Theme::Role::textSecondary, 1.0, m_actions);
    m_blocked->setFixedHeight(32);
    for (QWidget *w : {static_cast<QWidget *>(m_resolveButton), static_cast<QWidget *>(m_reopenButton), static_cast<QWidget *>(m_reviewButton),
                       static_cast<QWidget *>(m_mailButton), static_cast<QWidget *>(m_blocked)})
        m_actionFlow->addWidget(w);
    hc->addWidget(m_actions);
    m_actionError = new ThemedLabel(QString(), appFont(11), Theme::Role::negativeRed, 1.0, header);
    m_actionError->setWordWrap(true);
    hc->addWidget(m_actionError);
    outer->addWidget(header);
    outer->addWidget(new HairlineDivider(this));

    // Shared by Resolve and Reopen. The function handed to the model holds the service and the
    // flag but not this view, so it does not depend on the view while the action runs. The model
    // passes the id.
    auto statusCall = [this](bool resolved) {
        FeedbackInboxService *service = &m_model.service();
        m_model.performAction(FeedbackInboxViewModel::ThreadAction::status,
                              [service, resolved](qint64 id) { return service->setStatus(id, resolved); });
    };
    connect(m_resolveButton, &QAbstractButton::clicked, this, [statusCall] { statusCall(true); });
    connect(m_reopenButton, &QAbstractButton::clicked, this, [statusCall] { statusCall(false); });
    connect(m_reviewButton, &QAbstractButton::clicked, this, [this] {
        FeedbackInboxService *service = &m_model.service();
        m_model.performAction(FeedbackInboxViewModel::ThreadAction::review, [service](qint64 id) { return service->requestReview(id); });
    });
    // The address is read at the press, not when the button was made, since setThread() may have
    // replaced the conversation. Without an address or a usable link nothing is opened.
    connect(m_mailButton, &QAbstractButton::clicked, this, [this] {
        const auto address = m_thread.replyEmail();
        if (!address)
            return;
        if (const auto url = feedbackReplyMailURL(*address, m_thread.app.name))
            QDesktopServices::openUrl(*url);
    });

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    m_scroll = new QScrollArea(this);
    kit::makeReadingScroll(m_scroll, QStringLiteral("Conversation"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The content is resized to the viewport, so long messages wrap and there is nothing to scroll
    // sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent; the scroll area takes ownership in setWidget().
    m_messages = new QWidget;
    m_messages->setAutoFillBackground(false);
    m_messageColumn = new QVBoxLayout(m_messages);
    m_messageColumn->setContentsMargins(16, 16, 16, 16);
    m_messageColumn->setSpacing(16);
    m_scroll->setWidget(m_messages);
    left->addWidget(m_scroll, 1);
    left->addWidget(new HairlineDivider(this));
    m_replyArea = new QWidget(this);
    auto *rl = new QVBoxLayout(m_replyArea);
    rl->setContentsMargins(16, 12, 16, 12);
    // Needs the layout created just above, to which it adds the composer or the notice. render()
    // calls it again below, where it finds the right one in place and returns.
    renderReplyArea();
    left->addWidget(m_replyArea);
    body->addLayout(left, 1);
    m_side = new QWidget(this);
    auto *sl = new QHBoxLayout(m_side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    auto *vline = new QWidget(m_side);
    // Reserves one pixel column and paints nothing itself; paintEvent() fills it with the
    // divider's colour.
    vline->setFixedWidth(1);
    vline->setAutoFillBackground(false);
    vline->setObjectName(QStringLiteral("qmDivider"));
    sl->addWidget(vline);
    auto *sideScroll = new QScrollArea(m_side);
    kit::makePageScroll(sideScroll);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setWidgetResizable(true);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideScroll->viewport()->setAutoFillBackground(false);
    m_panel = new FeedbackContextPanel;
    m_panel->setAutoFillBackground(false);
    sideScroll->setWidget(m_panel);
    sl->addWidget(sideScroll);
    m_side->setFixedWidth(260);
    connect(m_panel, &FeedbackContextPanel::selected, this, [this](qint64 id) { m_model.select(id); });
    body->addWidget(m_side);
    outer->addLayout(body, 1);

    // The shortest ages count in minutes, so a renewal each minute is enough.
    m_clock.setInterval(60000);
    connect(&m_clock, &QTimer::timeout, this, [this] { setNow(platform::now()); });
    m_clock.start();
    connect(&model, &FeedbackInboxViewModel::busyChanged, this, &FeedbackThreadView::render);
    render();
    renderMessages();
    // setThread() rebuilds the panel just when the context or the related conversations change, so
    // the first fill has to happen here.
    m_panel->setThread(m_thread, m_now);
    layoutForSize();
}

QList<AppButton *> FeedbackThreadView::actionButtons() const
{
    QList<AppButton *> out;
    // isHidden() asks whether render() hid the button. isVisible() would also be false for all of
    // them while the window itself is not shown.
    for (AppButton *b : {m_resolveButton, m_reopenButton, m_reviewButton, m_mailButton})
        if (!b->isHidden())
            out << b;
    return out;
}

QList<FeedbackAttachmentGrid *> FeedbackThreadView::attachmentGrids() const
{
    return m_messages->findChildren<FeedbackAttachmentGrid *>();
}

// Hands the time over to the caller: the own timer stops, so it cannot overwrite the given time a
// minute later.
void FeedbackThreadView::followClock(const QDateTime &now)
{
    m_clock.stop();
    setNow(now);
}

void FeedbackThreadView::setNow(const QDateTime &now)
{
    m_now = now;
    // Only the time texts change: the messages (a selection, an open viewer) stay as they are.
    renewTimes(m_messages, m_now);
    renewTimes(m_panel, m_now);
}

// Takes a reloaded copy of the conversation. An equal one changes nothing. The details panel is
// rebuilt just when its data differs, since a rebuild replaces its rows.
void FeedbackThreadView::setThread(const FeedbackThreadDetail &thread)
{
    if (thread == m_thread)
        return;
    // Compared before the assignment below, after which old and new would be the same.
    const bool contextChanged = thread.context != m_thread.context || thread.relatedThreads != m_thread.relatedThreads;
    m_thread = thread;
    render();
    renderMessages();
    if (contextChanged)
        m_panel->setThread(m_thread, m_now);
}

// Brings the header and the reply area in line with m_thread and the model's state for it. It
// creates no header widgets and can be called at any time after construction: on new data, when
// the busy state changes and on each resize.
void FeedbackThreadView::render()
{
    const FeedbackThreadDetail &t = m_thread;
    m_icon->setUrlString(t.app.iconUrl);
    static_cast<ElidedLabel *>(m_name)->setFullText(t.endUser.label);
    static_cast<ElidedLabel *>(m_subtitle)->setFullText(t.app.name + QStringLiteral(" \u00b7 ") + feedbackCategoryLabel(t.category) + QStringLiteral(" \u00b7 ")
                        + (t.isResolved() ? QStringLiteral("Resolved") : QStringLiteral("Open")));
    // The action running for this conversation, if there is one. It decides which button shows as
    // loading, while any action at all disables the buttons that start another.
    const auto busy = m_model.busyAction(t.id);
    const bool anyBusy = busy.has_value();
    // Exactly one of the two is shown, depending on the state.
    m_resolveButton->setVisible(!t.isResolved());
    m_reopenButton->setVisible(t.isResolved());
    // Resolved or reopened by its own button, which goes: the one shown in its place takes the focus.
    kit::takeHeldFocus(t.isResolved() ? m_reopenButton : m_resolveButton, m_actions);
    for (AppButton *b : {m_resolveButton, m_reopenButton}) {
        b->setLoading(busy == FeedbackInboxViewModel::ThreadAction::status);
        b->setEnabled(!anyBusy);
    }
    // A feedback-only inbox offers no review request, so the button and the reason beside it are
    // both hidden.
    const bool collect = t.isCollectOnly();
    m_reviewButton->setVisible(!collect);
    m_reviewButton->setLoading(busy == FeedbackInboxViewModel::ThreadAction::review);
    m_reviewButton->setEnabled(!anyBusy && t.review.allowed);
    // The reason why no review can be asked for at present, if the server gave one. The text may
    // name a number of days, for which 90 is used when none came with the reason. It serves as the
    // button's tooltip and as the line next to it.
    const std::optional<QString> blocked = t.review.blockedReason
        ? std::optional<QString>(reviewRequestBlockedText(*t.review.blockedReason, t.review.cooldownDays.value_or(90)))
        : std::nullopt;
    m_reviewButton->setToolTip(blocked.value_or(QStringLiteral("Resolves the conversation and asks this person for a store review in their app.")));
    m_blocked->setVisible(!collect && blocked.has_value());
    m_blocked->setText(blocked.value_or(QString()));
    const auto email = t.replyEmail();
    m_mailButton->setVisible(email.has_value());
    m_mailButton->setToolTip(email ? plainToolTip(QStringLiteral("Opens your own mail app, addressed to ") + *email) : QString());
    // A conversation without a failed action yields an empty string, which hides the line.
    const QString error = m_model.actionErrors().value(t.id);
    m_actionError->setVisible(!error.isEmpty());
    m_actionError->setText(error);
    m_more->setEnabled(!anyBusy);
    // Before the notice text is set, because this call may create the notice or take it away,
    // along with m_noticeText.
    renderReplyArea();
    if (m_noticeText)
        m_noticeText->setText(QStringLiteral("Replies are off for this app (feedback only). ")
                              + (email ? QStringLiteral("To answer this person, use Reply by email above: it opens your own mail app.") : QString()));
    // Buttons came or went, so the flow may need another number of rows; the parent layout is told
    // to ask again.
    m_actions->updateGeometry();
}

void FeedbackThreadView::renderReplyArea()
{
    // The inbox's mode can change under an open conversation (a reload after a change in Setup):
    // the composer and the feedback-only notice swap; the draft lives in the model.
    const bool collect = m_thread.isCollectOnly();
    // The widget this mode needs is already there. Leaving it alone keeps the cursor and focus in
    // the composer, as render() comes through here on every busy change and resize.
    if (collect ? m_notice != nullptr : m_composer != nullptr)
        return;
    auto *rl = static_cast<QVBoxLayout *>(m_replyArea->layout());
    for (QWidget *old : {static_cast<QWidget *>(m_composer), m_notice}) {
        if (!old)
            continue;
        kit::retire(old);
    }
    // The old widgets are on their way out, and m_noticeText belonged to the notice. Cleared
    // pointers keep render() and layoutForSize() from touching them, and they are what the check
    // above goes by.
    m_composer = nullptr;
    m_notice = nullptr;
    m_noticeText = nullptr;
    if (collect) {
        m_notice = new FeedbackBox(nullptr, [] { return Theme::hairline(); }, 8, m_replyArea);
        auto *nl = new QHBoxLayout(m_notice);
        nl->setContentsMargins(12, 8, 12, 8);
        nl->setSpacing(4);
        m_noticeText = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, m_notice);
        m_noticeText->setWordWrap(true);
        nl->addWidget(m_noticeText, 1);
        nl->addSpacing(8);
        auto *change = new AppButton(QStringLiteral("Change it in Setup"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_notice);
        // Reads the inbox id at the press, so it follows m_thread.
        connect(change, &QAbstractButton::clicked, this, [this] { m_router.openFeedbackSetup(m_thread.inboxId); });
        nl->addWidget(change, 0, Qt::AlignTop);
        rl->addWidget(m_notice);
    } else {
        // Starts with the current compact state; later changes reach it through layoutForSize().
        m_composer = new FeedbackComposer(m_thread.id, m_model, m_compact, m_replyArea);
        rl->addWidget(m_composer);
    }
}

namespace {

// Two copies of one message that differ at most in their attachments' links.
bool threadViewSameButLinks(FeedbackMessage a, FeedbackMessage b)
{
    // Both parameters are copies, so clearing the links here leaves the shown and the new messages
    // as they were.
    for (auto &x : a.attachments)
        x.url.clear();
    for (auto &x : b.attachments)
        x.url.clear();
    return a == b;
}

} // namespace

// Turns the conversation's messages into views with as few new widgets as possible: match by id,
// reuse or build, then lay all of them out again in the new order. Nothing happens when the
// messages equal the shown ones, links included.
void FeedbackThreadView::renderMessages()
{
    QList<FeedbackMessage> shown;
    for (const ShownMessage &s : std::as_const(m_shownMessages))
        shown.append(s.message);
    if (m_thread.messages == shown)
        return;
    // True when the last message is another one than before, and on the first fill. From ids 1, 2
    // to 1, 2, 3 the view scrolls down; with fresh links for 1 and 2 it stays where the reader is.
    // Taking away the last message counts as well, since the ids are all that is compared.
    const bool grew = !m_thread.messages.isEmpty()
                      && (m_shownMessages.isEmpty() || m_shownMessages.back().message.id != m_thread.messages.back().id);
    // Each message keeps its view while it stays the same (a selection in it, an open image
    // viewer); fresh links go to its grid; only new or changed messages get views of their own.
    QHash<qint64, qsizetype> byId;
    for (qsizetype i = 0; i < m_shownMessages.size(); ++i)
        byId.insert(m_shownMessages[i].message.id, i);
    // Marks the views taken over. It stops a view from being used twice should an id repeat, and
    // what stays false is retired below.
    QList<bool> kept(m_shownMessages.size(), false);
    FeedbackInboxViewModel *model = &m_model;
    const qint64 id = m_thread.id;
    // Holds the model and the id by value, not this view, so an attachment grid can call it
    // without relying on the view.
    const FeedbackReload reload = [model, id]() { return model->loadDetail(id, false); };
    QList<ShownMessage> next;
    for (const FeedbackMessage &m : std::as_const(m_thread.messages)) {
        const qsizetype at = byId.value(m.id, -1);
        if (at >= 0 && !kept[at] && threadViewSameButLinks(m_shownMessages[at].message, m)) {
            kept[at] = true;
            QWidget *view = m_shownMessages[at].view;
            // The messages differ in their links alone, so the grid gets the new ones and the rest
            // of the view stays. A review request's card has no grid.
            if (!(m_shownMessages[at].message == m) && !m.isReviewRequest())
                if (auto *grid = view->findChild<FeedbackAttachmentGrid *>())
                    grid->setAttachments(m.attachments);
            next.append({m, view});
        } else {
            next.append({m, messageView(m, m_thread.endUser.label, m_now, reload, m_messages)});
        }
    }
    // Deleting a layout item does not delete its widget. This empties the column, including the
    // stretch at its end, so that kept and new views can be added in their new order.
    while (QLayoutItem *item = m_messageColumn->takeAt(0))
        delete item;
    for (qsizetype i = 0; i < m_shownMessages.size(); ++i)
        if (!kept[i]) {
            // These messages are gone or were rebuilt; their views have already left the layout.
            kit::retire(m_shownMessages[i].view);
        }
    for (const ShownMessage &s : std::as_const(next))
        m_messageColumn->addWidget(s.view);
    m_messageColumn->addStretch(1);
    m_shownMessages = next;
    if (grew)
        scrollToEnd();
}

void FeedbackThreadView::scrollToEnd()
{
    // New messages get their height in a later layout pass, so the scroll range is not known yet.
    // Each jump reads the maximum when it fires; the second, at 450 ms, catches what grew after
    // the first. With the view as context object, the timers do not outlive it.
    QPointer<FeedbackThreadView> self(this);
    for (int delay : {50, 450})
        QTimer::singleShot(delay, this, [self] {
            if (self)
                self->m_scroll->verticalScrollBar()->setValue(self->m_scroll->verticalScrollBar()->maximum());
        });
}

// Chooses between the side panel and the details button by width, and between normal and tight
// spacing by height. The panel and the button are never shown together.
void FeedbackThreadView::layoutForSize()
{
    m_wide = width() >= wideWidth;
    m_compact = height() < compactHeight;
    m_side->setVisible(m_wide);
    m_details->setVisible(!m_wide);
    // The side panel now shows the same details, and the button the popover hangs from has just
    // been hidden.
    if (m_wide && m_detailsPopover)
        m_detailsPopover->close();
    if (auto *l = qobject_cast<QVBoxLayout *>(m_replyArea->layout()))
        l->setContentsMargins(16, m_compact ? 8 : 12, 16, m_compact ? 8 : 12);
    // A feedback-only conversation has a notice in place of the composer.
    if (m_composer)
        m_composer->setCompact(m_compact);
}

// Opens the details in a popover, or closes the one that is open. The popover gets a panel of its
// own, filled from the current conversation, because the side panel stays in its hidden place.
void FeedbackThreadView::toggleDetails()
{
    if (m_detailsPopover) {
        m_detailsPopover->close();
        return;
    }
    m_detailsPopover = new Popover(m_details);
    auto *scroll = new QScrollArea;
    kit::makePageScroll(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *panel = new FeedbackContextPanel;
    panel->setThread(m_thread, m_now);
    scroll->setWidget(panel);
    scroll->setFixedWidth(300);
    // As high as the content, up to 420, beyond which it scrolls: 300 stays 300, 900 becomes 420.
    // The panel has to be filled before this, or its size hint would be that of an empty one.
    scroll->setFixedHeight(std::min(420, panel->sizeHint().height()));
    m_detailsPopover->setContent(scroll);
    // A guarded pointer, as the popover may already be deleted when a conversation is chosen.
    QPointer<Popover> popover = m_detailsPopover;
    connect(panel, &FeedbackContextPanel::selected, this, [this, popover](qint64 id) {
        if (popover)
            popover->close();
        m_model.select(id);
    });
    // The button, a chosen conversation and a widened window all close the popover, and the
    // cleanup for all of them is here. The deletion is deferred because the popover is still
    // sending this signal; the cleared pointer lets the next press open a new one.
    connect(m_detailsPopover, &Popover::closed, this, [this] {
        static_cast<IconButton *>(m_details)->setActive(false);
        if (m_detailsPopover)
            m_detailsPopover->deleteLater();
        m_detailsPopover = nullptr;
    });
    static_cast<IconButton *>(m_details)->setActive(true);
    m_detailsPopover->present();
}

// Asks before either of the two actions that remove the conversation. Nothing is sent until the
// destructive choice is made.
void FeedbackThreadView::confirm(Confirmation confirmation)
{
    // One question at a time: a second request is ignored while a sheet is open.
    if (m_confirm)
        return;
    const bool spam = confirmation == Confirmation::spam;
    auto *box = new ConfirmSheet(spam ? QStringLiteral("Mark this conversation as spam?") : QStringLiteral("Delete this conversation?"),
                                 spam ? QStringLiteral("The conversation is deleted and this sender (their install, email and user id) can no longer send you feedback.")
                                      : QStringLiteral("The conversation, its messages and attachments are deleted for good. Use this for data erasure requests."),
                                 {{spam ? QStringLiteral("Mark as spam") : QStringLiteral("Delete"), ConfirmSheet::Role::destructive}}, this);
    m_confirm = box;
    FeedbackInboxViewModel *model = &m_model;
    // Captures the model, not the view's members: the removal takes away the very conversation
    // this view shows. It goes through performRemoval(), unlike the status and review actions,
    // which leave the conversation in place.
    connect(box, &ConfirmSheet::actionChosen, this, [model, spam] {
        FeedbackInboxService *service = &model->service();
        if (spam)
            model->performRemoval(FeedbackInboxViewModel::ThreadAction::spam, [service](qint64 id) { return service->markSpam(id); });
        else
            model->performRemoval(FeedbackInboxViewModel::ThreadAction::delete_, [service](qint64 id) { return service->deleteThread(id); });
    });
    box->open();
}

void FeedbackThreadView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // First, because it sets m_compact, which render() hands on when it has to create a composer.
    layoutForSize();
    render();
}

// Draws the page background and, while the side panel is shown, its divider: the first pixel
// column of m_side, which the constructor left free for it.
void FeedbackThreadView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::pageBackground());
    if (m_side->isVisible())
        p.fillRect(QRect(m_side->x(), m_side->y(), 1, m_side->height()), Theme::hairline());
}

#include "moc_FeedbackThreadView.cpp"
