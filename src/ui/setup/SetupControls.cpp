/*
 * Builds the controls of the setup pages, from cards, rows and notices to copy fields,
 * confirmations, a text area and check boxes. The framed ones share SetupFrame, which takes its
 * colours as functions and calls them at each paint, so they follow the theme. FeedbackSetupScroll
 * owns the layout context and switches it between wide and compact by its own width; rows and
 * action bars follow that context and rearrange themselves. Inline Markdown is turned into HTML by
 * one function and shown by SetupRichLabel, which builds it again on a theme change because the
 * colours are written into the markup. Copying, confirming and dismissing are announced by signals
 * and not carried out here.
 */
#include "ui/setup/SetupControls.h"


#include "service/TimerClock.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QAccessible>
#include <cmath>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

namespace {

// How long a copy button reads "Copied" after a press: 2 s.
constexpr int kSetupCopiedMs = 2000;

QString setupCss(const QColor &c)
{
    // name() gives #rrggbb and would drop the transparency, so a colour that is not opaque is
    // written as rgba with its alpha from 0 to 1.
    return c.alpha() == 255 ? c.name() : QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The characters inline Markdown gives a meaning to.
bool setupMarkdownSpecial(QChar c)
{
    // Escaping and reading back both use this one set. A character missing here would get no
    // backslash and would not have one removed either.
    static const QString special = QStringLiteral("\\`*_[]()<>#!~|{}");
    return special.contains(c);
}

QFont setupMonoFont(qreal pixels)
{
    QFont f = monospacedFont(pixels);
    return f;
}

// The line under a section's header: the standard hairline, tinted red in a danger section.
class SetupSectionDivider : public QWidget {
public:
    SetupSectionDivider(bool danger, QWidget *parent) : QWidget(parent), m_danger(danger)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The red is laid over the hairline at 30 % and does not replace it.
        p.fillRect(rect(), Theme::hairline());
        if (m_danger)
            p.fillRect(rect(), Theme::opacity(Theme::negativeRed(), 0.3));
    }

private:
    bool m_danger;
};

} // namespace

// ---- layout context ----

void FeedbackSetupLayout::setCompact(bool compact)
{
    // Resizing reports every new width; followers hear of it only when the state really flips.
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit compactChanged(compact);
}

void FeedbackSetupLayout::follow(FeedbackSetupLayout *layout, QObject *owner, std::function<void(bool)> apply)
{
    // The current state is applied before this returns, so whatever `apply` uses must already
    // exist. Without a layout the owner stays wide.
    apply(layout && layout->isCompact());
    // The owner is the connection's context, so the callback is no longer called once the owner is
    // gone.
    if (layout)
        QObject::connect(layout, &FeedbackSetupLayout::compactChanged, owner, [apply](bool compact) { apply(compact); });
}

// ---- Markdown ----

QString setupMarkdownEscaped(const QString &text)
{
    QString out;
    // Room for the worst case, in which every character gets a backslash.
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        // The counterpart of setupInlineMarkdownHtml: "a*b" becomes "a\*b", which that function
        // shows as "a*b" again. Line breaks are not escaped and still turn into breaks.
        if (setupMarkdownSpecial(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString setupInlineMarkdownHtml(const QString &markdown, const QColor &text, const QColor &codeFill)
{
    // One pass over the source: escapes, code spans, strong and emphasis runs, links. Everything
    // that is not markup is HTML-escaped, so the result holds no markup of the text's own.
    QString out;
    // Whether a bold or italic tag is open at this point; each marker flips its flag and writes
    // the opening or closing tag accordingly.
    bool strong = false;
    bool emphasis = false;
    const int n = int(markdown.size());
    // Works on single UTF-16 units. That is enough because the characters HTML needs escaped are
    // all ASCII, and halves of a surrogate pair pass through unchanged.
    auto escaped = [](QChar c) { return QString(c).toHtmlEscaped(); };
    for (int i = 0; i < n; ++i) {
        const QChar c = markdown.at(i);
        // A backslash counts as an escape only before a special character: "C:\dir" keeps its
        // backslash, "\*" becomes a plain star.
        if (c == QLatin1Char('\\') && i + 1 < n && setupMarkdownSpecial(markdown.at(i + 1))) {
            out += escaped(markdown.at(++i));
        } else if (c == QLatin1Char('`')) {
            // Everything up to the next backtick is literal, stars and backslashes included. For
            // "`a*b`" the end is 4, the three characters between are copied, and the loop goes on
            // behind the closing backtick.
            const int end = int(markdown.indexOf(QLatin1Char('`'), i + 1));
            // Without a closing backtick this one is ordinary text.
            if (end < 0) {
                out += escaped(c);
                continue;
            }
            out += QStringLiteral("<span style=\"font-family:%1; background-color:%2;\">").arg(monospacedFamilyCss(), setupCss(codeFill))
                   + markdown.mid(i + 1, end - i - 1).toHtmlEscaped() + QStringLiteral("</span>");
            i = end;
        } else if (c == QLatin1Char('*') && i + 1 < n && markdown.at(i + 1) == QLatin1Char('*')) {
            // The double star has to be tested before the single one, or "**a**" would be read as
            // italic markers.
            out += strong ? QStringLiteral("</b>") : QStringLiteral("<b>");
            strong = !strong;
            ++i;
        } else if (c == QLatin1Char('*')) {
            out += emphasis ? QStringLiteral("</i>") : QStringLiteral("<i>");
            emphasis = !emphasis;
        } else if (c == QLatin1Char('[')) {
            // Matches [label](target), with no "]" in the label and no ")" or space in the target.
            // The match must start at this very bracket; otherwise a link further on would be
            // taken and the text before it lost.
            static const QRegularExpression link(QStringLiteral("\\[([^\\]]*)\\]\\(([^)\\s]*)\\)"));
            const auto m = link.match(markdown, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            // Without a match the URL and its scheme are empty, which leads to the plain-text
            // branch below.
            const QUrl url(m.hasMatch() ? m.captured(2) : QString());
            const QString scheme = url.scheme().toLower();
            // Other schemes and relative targets give no link: the bracket is written as text and
            // the loop reads on behind it.
            if (m.hasMatch() && (scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto"))) {
                // The address is percent-encoded and then HTML-escaped, since it stands inside an
                // attribute. All three values go into one arg() call because chained calls would
                // take a "%20" in the address for a placeholder. Markers inside the label are
                // shown as they stand.
                out += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline;\">%3</a>")
                           .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), setupCss(text), m.captured(1).toHtmlEscaped());
                // One less than the match, because the loop adds the last step: 14 matched
                // characters move i by 13 here.
                i += int(m.capturedLength()) - 1;
            } else {
                out += escaped(c);
            }
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("<br>");
        } else {
            out += escaped(c);
        }
    }
    // Runs left open are closed at the end, italic first: "**a *b" gives bold "a " with an italic
    // "b" nested in it.
    if (emphasis)
        out += QStringLiteral("</i>");
    if (strong)
        out += QStringLiteral("</b>");
    return out;
}

// ---- SetupFrame ----

SetupFrame::SetupFrame(ColorFn fill, ColorFn edge, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_edge(std::move(edge)), m_radius(radius)
{
    kit::followTheme(this);
}

void SetupFrame::setColors(ColorFn fill, ColorFn edge)
{
    m_fill = std::move(fill);
    m_edge = std::move(edge);
    update();
}

void SetupFrame::setEdgeWidth(qreal width)
{
    m_edgeWidth = width;
    update();
}

void SetupFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An empty colour function means transparent; the badge uses that for its fill.
    kit::paintChrome(p, QRectF(rect()), m_radius, m_fill ? m_fill() : QColor(Qt::transparent), m_edge ? m_edge() : QColor(Qt::transparent),
                     m_edgeWidth);
}

// ---- SetupRichLabel ----

SetupRichLabel::SetupRichLabel(Build build, const QFont &font, QWidget *parent, std::function<QColor()> color)
    : LinkLabel(parent), m_build(std::move(build)), m_color(color ? std::move(color) : std::function<QColor()>([] { return Theme::textSecondary(); }))
{
    setFont(font);
    setTextFormat(Qt::RichText);  // our own markup, outside text escaped by the builder
    setWordWrap(true);
    // The label does not open the browser itself; a click is reported through linkActivated.
    setOpenExternalLinks(false);
    // Needs the builder and the colour function, both set in the initialiser list, where a missing
    // colour function is replaced by the secondary text colour.
    rebuild();
    kit::followTheme(this, [this] { rebuild(); });
}

void SetupRichLabel::setBuild(Build build)
{
    m_build = std::move(build);
    rebuild();
}

void SetupRichLabel::rebuild()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_color());
    pal.setColor(QPalette::Text, m_color());
    setPalette(pal);
    const QString html = m_build ? m_build() : QString();
    setText(html);
    // The accessible name should hold the words without tags or entities, so the HTML is read by a
    // throwaway document and taken back as plain text.
    QTextDocument plain;
    plain.setHtml(html);
    setAccessibleName(plain.toPlainText());
    // Its links are stops of the keyboard's path; a text without one is no stop at all.
    const bool hasLink = html.contains(QLatin1String("<a "), Qt::CaseInsensitive);
    setTextInteractionFlags(hasLink ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard : Qt::NoTextInteraction);
}

// ---- FeedbackSetupScroll ----

FeedbackSetupScroll::FeedbackSetupScroll(int compactBelow, QWidget *parent)
    : QScrollArea(parent), m_context(new FeedbackSetupLayout(this)), m_compactBelow(compactBelow)
{
    kit::makePageScroll(this);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 20, 24, 20);
    centre->setSpacing(0);
    auto *block = new QWidget(page);
    block->setMaximumWidth(820);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(block);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    // This stretch stays the column's last item and pushes the content to the top; addContent
    // relies on it.
    m_column->addStretch(1);
    centre->addStretch(1);
    // With 1000 against 1 the block takes nearly all the width until it reaches its maximum of
    // 820. Beyond that the two sides share the rest: of 1000 inside the margins, each side gets
    // 90.
    centre->addWidget(block, 1000);
    centre->addStretch(1);
    setWidget(page);
    // The column stays where it is when the page grows long enough to scroll.
    kit::keepScrollBarRoom(this, centre);
}

void FeedbackSetupScroll::addContent(QWidget *content)
{
    // The last index belongs to the stretch. With two widgets the count is 3, so the next one goes
    // in at 2, behind them and before the stretch.
    m_column->insertWidget(m_column->count() - 1, content);
}

void FeedbackSetupScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The width of the whole scroll area and not of its viewport, so a scroll bar that comes or
    // goes cannot flip the layout.
    m_width = width();
    // The limit itself still counts as wide: with a limit of 700, 699 is compact and 700 is not.
    m_context->setCompact(m_width < m_compactBelow);
}

// ---- FeedbackSetupSection ----

FeedbackSetupSection::FeedbackSetupSection(const QString &title, std::optional<QString> description, bool danger, QWidget *parent)
    : SetupFrame([] { return Theme::cardBackground(); },
                 [danger] { return danger ? Theme::opacity(Theme::negativeRed(), 0.45) : Theme::hairline(); }, 12, parent),
      m_danger(danger)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 14, 18, 14);
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = new ThemedLabel(title, kit::trackedFont(14, 600, -0.1), danger ? Theme::Role::negativeRed : Theme::Role::textPrimary, 1.0, this);
    m_title->setWordWrap(true);
    titles->addWidget(m_title);
    // Created empty; setDescription at the end of the constructor fills or hides it, and so needs
    // this label to exist.
    m_description = new ThemedLabel(QString(), appFont(12.5), Theme::Role::textSecondary, 1.0, this);
    m_description->setWordWrap(true);
    titles->addWidget(m_description);
    header->addLayout(titles, 1);
    // Empty at first. The titles beside it take the stretch, so buttons added here keep their size
    // at the trailing edge.
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    header->addLayout(m_actions);
    stack->addLayout(header);

    auto *divider = new SetupSectionDivider(danger, this);
    stack->addWidget(divider);

    auto *body = new QWidget(this);
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(18, 18, 18, 18);
    m_content->setSpacing(16);
    stack->addWidget(body);
    setDescription(std::move(description));
    setAccessibleName(title);
}

void FeedbackSetupSection::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void FeedbackSetupSection::setDescription(std::optional<QString> description)
{
    m_description->setText(description.value_or(QString()));
    // No description hides the label, and the layout then drops its spacing too. An empty string
    // keeps it visible.
    m_description->setVisible(description.has_value());
}

// ---- FeedbackSetupRow ----

FeedbackSetupRow::FeedbackSetupRow(const QString &label, std::optional<QString> hint, QWidget *content, FeedbackSetupLayout *layout,
                                   QWidget *parent)
    : QWidget(parent), m_content(content)
{
    m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_labelBlock = new QWidget(this);
    auto *labels = new QVBoxLayout(m_labelBlock);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(3);
    auto *title = new ThemedLabel(label, appFont(13, 500), Theme::Role::textPrimary, 1.0, m_labelBlock);
    title->setWordWrap(true);
    labels->addWidget(title);
    if (hint) {
        // Copied for the builder below, which runs again on each theme change, long after this
        // constructor has returned.
        const QString text = *hint;
        m_hint = new SetupRichLabel(
            [text]() -> QString { return setupInlineMarkdownHtml(text, Theme::textPrimary(), Theme::opacity(Theme::subtleFill(), 0.9)); },
            appFont(11.5), m_labelBlock);
        labels->addWidget(m_hint);
    }
    m_box->addWidget(m_labelBlock, 0, Qt::AlignTop);
    // The row takes over the content widget, which must not be null.
    content->setParent(this);
    m_box->addWidget(content, 1);
    setAccessibleName(label);
    // Has to come last: follow() calls arrange() at once, and that uses the box, the label block
    // and the content.
    FeedbackSetupLayout::follow(layout, this, [this](bool compact) { arrange(compact); });
}

bool FeedbackSetupRow::isStacked() const
{
    return m_box->direction() == QBoxLayout::TopToBottom;
}

void FeedbackSetupRow::arrange(bool compact)
{
    // The same two children, only the direction and the label column's width change.
    m_box->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_box->setSpacing(compact ? 8 : 18);
    if (compact) {
        // setFixedWidth sets both the minimum and the maximum, so both are released here;
        // otherwise a row that was wide before would keep its narrow label column when stacked.
        m_labelBlock->setMinimumWidth(0);
        m_labelBlock->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_labelBlock->setFixedWidth(labelWidth);
    }
    // Side by side, both children stand at the top. Stacked, they have no alignment and fill their
    // cells.
    m_box->setAlignment(m_labelBlock, compact ? Qt::Alignment() : Qt::AlignTop);
    m_box->setAlignment(m_content, compact ? Qt::Alignment() : Qt::AlignTop);
}

// ---- FeedbackSetupActions ----

FeedbackSetupActions::FeedbackSetupActions(FeedbackSetupLayout *layout, QWidget *parent) : QWidget(parent)
{
    m_flow = new FlowLayout(8, 8, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Just the left margin depends on the mode; the flow layout wraps the items itself. m_flow
    // must exist already, because this runs the callback at once.
    FeedbackSetupLayout::follow(layout, this, [this](bool compact) { m_flow->setContentsMargins(compact ? 0 : wideIndent, 0, 0, 0); });
}

void FeedbackSetupActions::add(QWidget *item)
{
    item->setParent(this);
    m_flow->addWidget(item);
}

int FeedbackSetupActions::indent() const
{
    return m_flow->contentsMargins().left();
}

// ---- FeedbackCopyField ----

FeedbackCopyField::FeedbackCopyField(const QString &value, const QString &label, QWidget *extra, QWidget *parent)
    : SetupFrame([] { return Theme::opacity(Theme::subtleFill(), 0.35); }, [] { return Theme::hairline(); }, 6, parent), m_label(label)
{
    setMinimumHeight(36);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    m_value = new QLabel(this);
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(setupMonoFont(12));
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_value->setContentsMargins(10, 0, 0, 0);
    // The value's length has no say in the layout, so a long one is shortened instead of widening
    // the page; the label keeps at least 40.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_value->setMinimumWidth(40);
    m_value->setProperty("qmElides", true);
    m_value->setAccessibleName(label);
    row->addWidget(m_value, 1);
    if (extra) {
        extra->setParent(this);
        row->addWidget(extra);
    }
    m_copy = new AppButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), AppButtonVariant::ghost, AppButtonSize::small, this);
    m_copy->setAccessibilityLabel(QStringLiteral("Copy ") + label.toLower());
    row->addWidget(m_copy);
    connect(m_copy, &QAbstractButton::clicked, this, &FeedbackCopyField::pressed);
    kit::followTheme(this, [this] {
        QPalette pal = m_value->palette();
        pal.setColor(QPalette::WindowText, Theme::textPrimary());
        m_value->setPalette(pal);
    });
    QPalette pal = m_value->palette();
    pal.setColor(QPalette::WindowText, Theme::textPrimary());
    m_value->setPalette(pal);
    setValue(value);
}

void FeedbackCopyField::setValue(const QString &value)
{
    // The second condition lets the constructor's call through when the value is empty, since it
    // then equals the initial m_valueText.
    if (m_valueText == value && !m_value->text().isEmpty())
        return;
    m_valueText = value;
    // The label may show a shortened text, so the full value is given to assistive technology
    // here.
    m_value->setAccessibleDescription(value);
    showValue();
}

void FeedbackCopyField::showValue()
{
    // The text starts 10 in from the label's edge: a label 210 wide leaves 200. With no room yet,
    // 10000 is used, so the value stays whole until a resize shortens it.
    const int room = std::max(0, m_value->width() - m_value->contentsMargins().left());
    m_value->setText(m_value->fontMetrics().elidedText(m_valueText, Qt::ElideMiddle, room > 0 ? room : 10000));
}

void FeedbackCopyField::resizeEvent(QResizeEvent *event)
{
    SetupFrame::resizeEvent(event);
    // Runs in the next turn of the event loop, with the width in force by then, and does not
    // change the label inside the resize. Bound to this object, so it does not fire after its
    // destruction.
    QTimer::singleShot(0, this, [this] { showValue(); });
}

void FeedbackCopyField::pressed()
{
    // Hands out the full value, not the shortened text on screen.
    emit copyRequested(m_valueText);
    // With presses at 0 s and 1.5 s the button returns to "Copy" at 2 s; the second timer, at 3.5
    // s, then changes nothing.
    setCopied(true);
    // Each press resets on its own clock: an earlier press is neither cancelled nor extended.
    timerclock::singleShot(std::chrono::milliseconds(kSetupCopiedMs), this, [this] { setCopied(false); });
}

void FeedbackCopyField::setCopied(bool copied)
{
    m_copied = copied;
    m_copy->setTitle(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setSystemImage(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

// ---- FeedbackSecretBox ----

FeedbackSecretBox::FeedbackSecretBox(const QString &title, const QString &secret, QWidget *note, QWidget *parent)
    : SetupFrame([] { return Theme::opacity(Theme::warningAmber(), 0.10); }, [] { return Theme::opacity(Theme::warningAmber(), 0.45); }, 8, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(9);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new SymbolView(QStringLiteral("key"), 13, Theme::Role::textPrimary, 1.0, this));
    heading->addWidget(new ThemedLabel(title, appFont(13, 600), Theme::Role::textPrimary, 1.0, this), 1);
    column->addLayout(heading);
    auto *warning = new ThemedLabel(QStringLiteral("Copy it now and store it on your server. You won't see this again."), appFont(12),
                                    Theme::Role::textSecondary, 1.0, this);
    warning->setWordWrap(true);
    column->addWidget(warning);
    // The title doubles as the field's label, so the copy button is announced as "Copy" and the
    // title in lower case.
    m_field = new FeedbackCopyField(secret, title, nullptr, this);
    // Signal to signal: the box passes the request on and does not touch the clipboard.
    connect(m_field, &FeedbackCopyField::copyRequested, this, &FeedbackSecretBox::copyRequested);
    column->addWidget(m_field);
    if (note) {
        note->setParent(this);
        column->addWidget(note);
    }
    QFont linkFont = appFont(12);
    linkFont.setUnderline(true);
    m_saved = new SetupLinkButton(QStringLiteral("I saved it"), linkFont, [] { return Theme::textPrimary(); }, this);
    // Only reports the click; the box does not hide or delete itself.
    connect(m_saved, &QAbstractButton::clicked, this, &FeedbackSecretBox::dismissed);
    column->addWidget(m_saved, 0, Qt::AlignLeft);
    setAccessibleName(title);
}

// ---- FeedbackInlineConfirm ----

FeedbackInlineConfirm::FeedbackInlineConfirm(const QString &title, const QString &text, const QString &action, bool destructive, QWidget *parent)
    : SetupFrame([] { return Theme::opacity(Theme::subtleFill(), 0.5); },
                 [destructive] { return destructive ? Theme::opacity(Theme::negativeRed(), 0.35) : Theme::hairline(); }, 8, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *heading = new ThemedLabel(title, appFont(13, 600), Theme::Role::textPrimary, 1.0, this);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto *body = new ThemedLabel(text, appFont(12), Theme::Role::textSecondary, 1.0, this);
    body->setWordWrap(true);
    column->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, this);
    m_confirm = new AppButton(action, std::nullopt, destructive ? AppButtonVariant::destructive : AppButtonVariant::primary, AppButtonSize::small, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // While busy neither answer goes out: setBusy disables both buttons, and the flag is checked
    // here as well.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            emit cancelled();
    });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            emit confirmed();
    });
    setAccessibleName(title);
}

void FeedbackInlineConfirm::asks(QWidget *opener)
{
    // Names the successor by the pattern that askedBy uses: an opener called "delete" points to
    // "deleteCancel". The opener therefore needs its object name before this call.
    kit::setFocusSuccessor(opener, {opener->objectName() + QStringLiteral("Cancel")});
}

void FeedbackInlineConfirm::askedBy(const QString &opener, const QStringList &thenTo)
{
    // Here the opener is given by its object name. It must be the same name asks() reads, or the
    // two ends do not meet.
    m_cancel->setObjectName(opener + QStringLiteral("Cancel"));
    kit::setFocusSuccessor(m_cancel, {opener});
    // The confirm button lists the opener first and then the names in thenTo; the cancel button
    // lists just the opener.
    kit::setFocusSuccessor(m_confirm, QStringList{opener} + thenTo);
}

void FeedbackInlineConfirm::takeFocusFrom(QWidget *opener)
{
    // Focus moves only if the opener holds it, so it is not taken from another control. It goes to
    // Cancel, so a key press there does not confirm.
    if (opener && opener->hasFocus())
        m_cancel->setFocus(Qt::OtherFocusReason);
}

void FeedbackInlineConfirm::setBusy(bool busy)
{
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
    m_confirm->setLoading(busy);
}

// ---- FeedbackSetupNotice ----

FeedbackSetupNotice::FeedbackSetupNotice(const QString &icon, const QString &title, std::optional<QString> text, Tone tone, QWidget *parent)
    : SetupFrame([tone] { return tone == Tone::bad ? Theme::opacity(Theme::negativeRed(), 0.07) : Theme::cardBackground(); },
                 [tone] { return tone == Tone::bad ? Theme::opacity(Theme::negativeRed(), 0.40) : Theme::hairline(); }, 8, parent),
      m_tone(tone)
{
    // One accent for both the symbol and the title: red for a bad notice, the normal text colour
    // otherwise.
    const Theme::Role accent = tone == Tone::bad ? Theme::Role::negativeRed : Theme::Role::textPrimary;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto *symbol = new SymbolView(icon, 13, accent, 1.0, this);
    symbol->setContentsMargins(0, 1, 0, 0);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ThemedLabel(title, appFont(13, 600), accent, 1.0, this);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_text = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_text->setWordWrap(true);
    texts->addWidget(m_text);
    row->addLayout(texts, 1);
    // Fills or hides the text label made above, so it has to follow its creation.
    setText(std::move(text));
    setAccessibleName(title);
}

void FeedbackSetupNotice::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

void FeedbackSetupNotice::setText(std::optional<QString> text)
{
    m_text->setText(text.value_or(QString()));
    m_text->setVisible(text.has_value());
}

// ---- FeedbackSetupBadge ----

FeedbackSetupBadge::FeedbackSetupBadge(const QString &text, std::optional<QString> systemImage, QWidget *parent)
    : SetupFrame({}, [] { return Theme::hairline(); }, 5, parent), m_textValue(text)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 2, 7, 3);
    row->setSpacing(4);
    if (systemImage)
        row->addWidget(new SymbolView(*systemImage, 10.5, Theme::Role::textPrimary, 1.0, this));
    row->addWidget(new ThemedLabel(text, appFont(11.5, 500), Theme::Role::textPrimary, 1.0, this));
    // Keeps the badge at the size of its content where a row has room to spare.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// ---- FeedbackTextArea ----

FeedbackTextArea::FeedbackTextArea(const QString &placeholder, QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(appFont(13));
    setPlaceholderText(placeholder);  // drawn only while the text is empty (a single space hides it)
    document()->setDocumentMargin(7);
    setMinimumHeight(80);
    setMaximumHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tab moves on to the next control instead of writing a tab into the text.
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    applyColors();
    kit::followTheme(this, [this] { applyColors(); });
    kit::ringFocusOf(this, this, 6);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Text set by setText is not reported as an edit. The geometry is updated in both cases,
        // because sizeHint depends on the number of lines.
        if (!m_settingText)
            emit edited(toPlainText());
        updateGeometry();
    });
}

void FeedbackTextArea::setText(const QString &text)
{
    // Setting the text it already holds must do nothing: an owner that hands an edit straight back
    // would otherwise move the cursor to the end on every key.
    if (text == toPlainText())
        return;
    // setPlainText emits textChanged before it returns, so the flag has to be set around the call.
    m_settingText = true;
    setPlainText(text);
    // setPlainText leaves the cursor at the start; typing should go on behind the text.
    moveCursor(QTextCursor::End);
    m_settingText = false;
}

void FeedbackTextArea::setInvalid(bool invalid)
{
    if (m_invalid == invalid)
        return;
    m_invalid = invalid;
    // The border is drawn on the viewport, which has to be repainted itself for the new colour to
    // show.
    viewport()->update();
    update();
}

QSize FeedbackTextArea::sizeHint() const
{
    // One spare line below the text, and 14 for the document margin of 7 above and below. At a
    // line spacing of 16, three lines want 78 and get 80, five get 110, and nine want 174 and get
    // 140.
    const int lines = std::max(1, document()->lineCount()) + 1;
    const int wanted = lines * fontMetrics().lineSpacing() + 14;
    return QSize(240, std::clamp(wanted, 80, 140));
}

QSize FeedbackTextArea::minimumSizeHint() const
{
    return QSize(80, 80);
}

void FeedbackTextArea::applyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, Theme::textPrimary());
    pal.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    // A transparent base lets the frame that paintEvent draws first show through beneath the text.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    setPalette(pal);
}

// Frame first, text second. The inner block ends its painter before the base class opens its own,
// because only one painter may be active on the viewport at a time. The frame uses the viewport's
// rectangle and so stays put while the text scrolls.
void FeedbackTextArea::paintEvent(QPaintEvent *event)
{
    {
        // The chrome goes under the text, on the viewport.
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF chrome = QRectF(viewport()->rect());
        kit::paintChrome(p, chrome, 6, Theme::opacity(Theme::subtleFill(), 0.35), m_invalid ? Theme::negativeRed() : Theme::hairline());
    }
    QPlainTextEdit::paintEvent(event);
}

// ---- FeedbackSetupFieldError ----

FeedbackSetupFieldError::FeedbackSetupFieldError(const QString &message, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new ThemedLabel(message, appFont(11.5), Theme::Role::negativeRed, 1.0, this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
}

void FeedbackSetupFieldError::setMessage(const QString &message)
{
    m_label->setText(message);
}

QString FeedbackSetupFieldError::message() const
{
    return m_label->text();
}

void FeedbackSetupFieldError::showMessage(const std::optional<QString> &message)
{
    // Without a message the label keeps its last words and is only hidden, so message() still
    // returns them.
    if (message)
        setMessage(*message);
    setVisible(message.has_value());
}

// ---- SetupLinkButton ----

SetupLinkButton::SetupLinkButton(const QString &text, const QFont &font, std::function<QColor()> color, QWidget *parent) : PlainButton(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new ThemedLabel(text, font, std::move(color), this);
    m_label->setWordWrap(true);
    // Clicks and hover pass through the label to the button; otherwise the words would not react.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_label);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Square-cornered round words whose underline runs to the corners.
    kit::ringFromOutside(this, 1);
}

QString SetupLinkButton::text() const
{
    return m_label->text();
}

int SetupLinkButton::heightForWidth(int width) const
{
    // The button has no size of its own: the wrapped label decides how high it must be at a given
    // width, and the two hints below ask it as well.
    return m_label->heightForWidth(width);
}

QSize SetupLinkButton::sizeHint() const
{
    return m_label->sizeHint();
}

QSize SetupLinkButton::minimumSizeHint() const
{
    return m_label->minimumSizeHint();
}

void SetupLinkButton::paintEvent(QPaintEvent *)
{
    // The label draws the text; the kit's ring stands round it while the keyboard's focus is here.
}

// ---- SetupCheckBox ----

namespace {
constexpr qreal kSetupCheckSize = 14;
constexpr qreal kSetupCheckGap = 7;
// Room round the box (the box stands this far in from the control's edges).
constexpr qreal kSetupCheckRingRoom = 3;
}

bool SetupCheckBox::focusNextPrevChild(bool next)
{
    // If the kit call returns true, the focus change counts as done and the check box does not
    // look for the next control.
    return kit::keepFocusOfLeavingControl(this) || QCheckBox::focusNextPrevChild(next);
}

SetupCheckBox::SetupCheckBox(const QString &text, qreal fontSize, QWidget *parent) : QCheckBox(text, parent)
{
    setFont(appFont(fontSize));
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    kit::followTheme(this);
    // The ring goes round the box and its words.
    kit::ringFromOutside(this, 4);
}

QRectF SetupCheckBox::boxRect() const
{
    // Centred vertically: at a height of 20 the box stands 3 from the top, the same as from the
    // left.
    return QRectF(kSetupCheckRingRoom, (height() - kSetupCheckSize) / 2.0, kSetupCheckSize, kSetupCheckSize);
}

void SetupCheckBox::setLabelSymbol(const QString &symbol, qreal symbolSize)
{
    m_symbol = symbol;
    m_symbolSize = symbolSize;
    // A symbol widens the control by its size plus 4, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize SetupCheckBox::sizeHint() const
{
    const QFontMetrics fm(font());
    const qreal symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolSize + 4;
    // Adds the parts in the order paintEvent places them: 3 + 14 + 7 = 24, then the symbol and the
    // text. A text 100 wide gives 126 with the spare 2, and a symbol of 12 makes it 142. The
    // height is at least 20, the box with its room on both sides.
    return QSize(int(std::ceil(kSetupCheckRingRoom + kSetupCheckSize + kSetupCheckGap + symbolWidth
                               + fm.horizontalAdvance(text()))) + 2,
                 std::max(int(kSetupCheckSize + 2 * kSetupCheckRingRoom), fm.height() + 4));
}

bool SetupCheckBox::hitButton(const QPoint &pos) const
{
    // The control paints its own box, so the whole rectangle, words included, takes the click
    // instead of the areas a style would give.
    return rect().contains(pos);
}

void SetupCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled box is drawn with the same shapes at half opacity.
    const qreal fade = isEnabled() ? 1.0 : 0.5;
    const QRectF box = boxRect();
    if (isChecked()) {
        // Checked inverts the colours: the box is filled with the text colour and the tick takes
        // the card's background.
        kit::paintChrome(p, box, 4, Theme::opacity(Theme::textPrimary(), fade), Qt::transparent);
        kit::paintSymbol(p, QStringLiteral("checkmark"), Theme::opacity(Theme::cardBackground(), fade), box, 10);
    } else {
        kit::paintChrome(p, box, 4, Theme::opacity(Theme::subtleFill(), fade), Theme::opacity(Theme::textTertiary(), fade));
    }
    qreal textLeft = box.right() + kSetupCheckGap;
    // Words with a symbol before them use the secondary colour, and the symbol shares it.
    const QColor labelColour = Theme::opacity(m_symbol.isEmpty() ? Theme::textPrimary() : Theme::textSecondary(), fade);
    if (!m_symbol.isEmpty()) {
        kit::paintSymbol(p, m_symbol, labelColour, QRectF(textLeft, (height() - m_symbolSize) / 2.0, m_symbolSize, m_symbolSize), m_symbolSize);
        // The same 4 that sizeHint counts after a symbol; if the two differed, the words would be
        // cut off or leave a gap.
        textLeft += m_symbolSize + 4;
    }
    p.setFont(font());
    p.setPen(Theme::textFor(labelColour));
    const QRectF textRect(textLeft, 0, width() - textLeft, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

#include "moc_SetupControls.cpp"
