/*
 * Builds the explanatory pieces around the analytics pages: a strip of notices about an app's
 * collection, dashed boxes for pages with nothing to show, and a help button that opens a text in
 * a popover. The notice strip is pushed its app header through `setApp` and rebuilds its rows only
 * when the resulting notices differ. The "no events" and "analytics is off" boxes instead hold the
 * app store, listen to its `changed` signal and rewrite their message from its current state. Both
 * share one base that lays out symbol, title, message and an optional actions widget. The popover
 * is built anew at each opening and dropped when it closes.
 */
#include "analytics/frame/AnalyticsNotices.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsFormat.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// One notice row: symbol and wrapping text on a half-tinted rounded box.
class NoticeRow final : public QWidget {
public:
    NoticeRow(const AnalyticsNotices::Notice &notice, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 9, 12, 9);
        row->setSpacing(8);
        auto *icon = new SymbolView(notice.icon, 14, Theme::Role::textPrimary, 1.0, this);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *text = new ThemedLabel(notice.text, appFont(13), Theme::Role::textSecondary, 1.0, this);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        // The row itself carries the notice as its accessible name, since a plain QWidget has no
        // text of its own to offer a screen reader.
        setAccessibleName(notice.text);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintChrome(p, QRectF(rect()), 8, Theme::opacity(Theme::subtleFill(), 0.5), Theme::hairline());
    }
};

// The 1 px pen is centred on its path, so the path sits half a pixel inside the rectangle: for a
// width of 100 it runs from 0.5 to 99.5 and the stroke covers 0 to 100. Without the inset the
// outer half would be clipped at the widget's edge. The radius shrinks by the same half pixel to
// keep the corners concentric.
void noticesStrokeDashed(QPainter &p, const QRectF &r, qreal radius)
{
    QPen pen(Theme::hairline(), 1);
    // Qt counts dash lengths in pen widths, so with this pen the pattern is 4 px drawn and 3 px
    // left open.
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(kit::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

// Lets the messages stay whole sentences while no header is there: they then read "Analytics is on
// for this app".
QString noticesAppName(const std::optional<AnalyticsAppHeader> &header)
{
    return header ? header->name : QStringLiteral("this app");
}
} // namespace

// ---- notices ---------------------------------------------------------------------------------------------

AnalyticsNotices::AnalyticsNotices(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    // The strip starts hidden because `setApp` returns early when the notices equal those shown. A
    // first call without an app compares empty with empty and would never reach the code that
    // hides it.
    hide();
}

// A suspended app gets only the "stopped" notice, even when it is also not accepting, so the two
// never appear together. Sampling is checked separately and comes last: a suspended app with a
// rate of 0.25 gives two notices, a paused one with a rate of 1 gives just one.
QList<AnalyticsNotices::Notice> AnalyticsNotices::notices(const AnalyticsAppHeader &app)
{
    QList<Notice> out;
    if (app.suspended)
        out.append({QStringLiteral("pause.circle"),
                    QStringLiteral("Analytics is stopped for this app. Contact support if you did not expect this.")});
    else if (!app.accepting)
        out.append({QStringLiteral("pause.circle"), QStringLiteral("Collection is paused: new events from this app are not stored.")});
    if (app.sampleRate < 1) {
        out.append({QStringLiteral("info.circle"),
                    QStringLiteral("Sampled at ") + analyticsPercentText(app.sampleRate)
                        + QStringLiteral(": only this share of new installs is collected, and counts are scaled up to estimate all "
                                         "installs. Every collected install keeps its full path.")});
    }
    return out;
}

// No app counts as an empty list of notices. Comparing the notices rather than the header means
// that a header change which leaves the texts alone, such as a new name, does not rebuild the
// rows.
void AnalyticsNotices::setApp(const std::optional<AnalyticsAppHeader> &app)
{
    const QList<Notice> next = app ? notices(*app) : QList<Notice>{};
    if (next == m_shown)
        return;
    m_shown = next;
    // The old rows go before the new ones are added, otherwise both sets would share the column.
    kit::retireAll(m_column);
    for (const Notice &n : m_shown)
        m_column->addWidget(new NoticeRow(n, this));
    kit::setShownInPlace(this, !m_shown.isEmpty());
}

// ---- empty state -----------------------------------------------------------------------------------------

AnalyticsEmptyState::AnalyticsEmptyState(QString icon, QString title, QString message, QWidget *actions, QWidget *parent)
    : QWidget(parent), m_actions(actions)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 56, 24, 56);
    outer->setSpacing(12);
    auto *symbol = new SymbolView(icon, 22, Theme::Role::textSecondary, 1.0, this);
    outer->addWidget(symbol, 0, Qt::AlignHCenter);
    auto *texts = new QWidget(this);
    texts->setMaximumWidth(440);
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    m_title = new ThemedLabel(title, appFont(15, 600), Theme::Role::textPrimary, 1.0, texts);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    textColumn->addWidget(m_title);
    m_message = new ThemedLabel(message, appFont(13), Theme::Role::textSecondary, 1.0, texts);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    textColumn->addWidget(m_message);
    // Centred, at most 440 wide, wrapping within the width it gets.
    auto *centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(0);
    // The text block has the only non-zero stretch, so it takes the width first, up to its
    // maximum, and the stretches on both sides share what is left.
    centred->addWidget(texts, 1);
    centred->addStretch(0);
    outer->addLayout(centred);
    // The actions widget may be null, and subclasses create it without a parent. Reparenting it
    // here makes this widget its owner.
    if (m_actions) {
        m_actions->setParent(this);
        outer->addWidget(m_actions, 0, Qt::AlignHCenter);
    }
    setAccessibleName(title);
    kit::followTheme(this);
}

void AnalyticsEmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString AnalyticsEmptyState::title() const
{
    return m_title->text();
}

QString AnalyticsEmptyState::message() const
{
    return m_message->text();
}

void AnalyticsEmptyState::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    noticesStrokeDashed(p, QRectF(rect()), 12);
}

AnalyticsNoEventsYet::AnalyticsNoEventsYet(AnalyticsAppStore &store, QWidget *parent)
    : AnalyticsEmptyState(QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("No events yet"), messageFor(store.app()),
                          new AppButton(QStringLiteral("Set up the app"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small),
                          parent),
      m_store(store)
{
    // The cast relies on the constructor call above, which passes an AppButton as the actions
    // widget. Change the two together.
    connect(static_cast<AppButton *>(actions()), &QAbstractButton::clicked, this,
            [this] { m_store.open(AnalyticsPage::plain(AnalyticsPage::Kind::setup)); });
    // The header can arrive or change after this box is built, so the message is worked out again
    // at each change. Having `this` as context ends the connection when the box is destroyed.
    connect(&store, &AnalyticsAppStore::changed, this, [this] { setMessage(messageFor(m_store.app())); });
}

QString AnalyticsNoEventsYet::messageFor(const std::optional<AnalyticsAppHeader> &header)
{
    return QStringLiteral("Analytics is on for ") + noticesAppName(header)
        + QStringLiteral(", but the app has not sent anything. Add the event calls to your app and run it once: the first open "
                         "shows up here within a minute.");
}

// The base starts with an empty message and a bare widget for the actions. The body then gives
// that widget its two buttons, which the row layout reparents to it, and `refresh` fills in the
// message.
AnalyticsOffNotice::AnalyticsOffNotice(AnalyticsAppStore &store, std::function<void()> allApps, QWidget *parent)
    : AnalyticsEmptyState(QStringLiteral("pause.circle"), QStringLiteral("Analytics is off"), QString(), new QWidget, parent), m_store(store)
{
    auto *row = new QHBoxLayout(actions());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_openSetup = new AppButton(QStringLiteral("Open Setup"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small);
    m_allApps = new AppButton(QStringLiteral("All apps"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small);
    row->addWidget(m_openSetup);
    row->addWidget(m_allApps);
    connect(m_openSetup, &QAbstractButton::clicked, this, [this] { m_store.open(AnalyticsPage::plain(AnalyticsPage::Kind::setup)); });
    // The callback is moved into the connection, which keeps it alive as long as the button's
    // signal can fire. It may be empty, and the click then does nothing.
    connect(m_allApps, &QAbstractButton::clicked, this, [allApps = std::move(allApps)] {
        if (allApps)
            allApps();
    });
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsOffNotice::refresh);
    // The signal reports later changes only, so the first state is read here. It must come after
    // both buttons exist, because `refresh` sets the visibility of "Open Setup".
    refresh();
}

// The kept-data text sends the user to Setup, the other one to the list of apps. `refresh` shows
// the "Open Setup" button under the same condition, so the text never names a button that is
// hidden.
QString AnalyticsOffNotice::messageFor(const std::optional<AnalyticsAppHeader> &header, bool keptData)
{
    if (keptData)
        return QStringLiteral("Analytics is off for ") + noticesAppName(header)
            + QStringLiteral(". Its data is kept: open Setup to turn it on again or to delete a user's data.");
    return QStringLiteral("Analytics is off for ") + noticesAppName(header) + QStringLiteral(". Turn it on again from the list of your apps.");
}

void AnalyticsOffNotice::refresh()
{
    const AnalyticsAvailability &a = m_store.availability();
    // The kind is tested first, so `keptData` is asked only when analytics is off. In any other
    // state the box falls back to the text without Setup.
    const bool kept = a.kind() == AnalyticsAvailability::Kind::off && a.keptData();
    setMessage(messageFor(m_store.app(), kept));
    m_openSetup->setVisible(kept);
}

// ---- empty note --------------------------------------------------------------------------------------------

AnalyticsEmptyNote::AnalyticsEmptyNote(QString text, std::optional<QString> icon, bool compact, QWidget *parent)
    : QWidget(parent), m_compact(compact)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(compact ? 16 : 24, compact ? 24 : 56, compact ? 16 : 24, compact ? 24 : 56);
    column->setSpacing(8);
    if (icon)
        column->addWidget(new SymbolView(*icon, 18, Theme::Role::textSecondary, 1.0, this), 0, Qt::AlignHCenter);
    m_text = new ThemedLabel(text, appFont(13), Theme::Role::textSecondary, 1.0, this);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    column->addStretch(1);
    // Together with the stretch added at the end, this one at the top keeps symbol and text in the
    // vertical middle when the note is given more height than it needs.
    column->insertStretch(0, 1);
    setAccessibleName(text);
    kit::followTheme(this);
}

QString AnalyticsEmptyNote::text() const
{
    return m_text->text();
}

void AnalyticsEmptyNote::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    noticesStrokeDashed(p, QRectF(rect()), m_compact ? 8 : 12);
}

// ---- method note -------------------------------------------------------------------------------------------

AnalyticsMethodNote::AnalyticsMethodNote(QString title, QStringList paragraphs, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_paragraphs(std::move(paragraphs))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = new AppButton(m_title, QStringLiteral("questionmark.circle"), AppButtonVariant::ghost, AppButtonSize::small, this);
    row->addWidget(m_button);
    // Keeps the widget at the button's size, so a surrounding layout does not stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, &AnalyticsMethodNote::toggle);
}

// Turns a small markup into rich text: double asterisks make a strong run, backticks a monospaced
// one. Runs do not nest, so a backtick inside a strong run stays a plain character. Each piece is
// escaped on its own, before the spans are put around it, so a "<" in the text shows as written
// while the spans still work. The strong colour is read from the theme at the time of the call.
QString AnalyticsMethodNote::styledParagraph(const QString &paragraph)
{
    const QString strongStyle = QStringLiteral("<span style=\"color:%1; font-weight:500;\">").arg(Theme::textPrimary().name());
    const QString codeStyle = QStringLiteral("<span style=\"font-family:%1; font-size:12px;\">").arg(monospacedFamilyCss());
    QString out;
    int i = 0;
    const int n = int(paragraph.size());
    while (i < n) {
        if (paragraph.mid(i, 2) == QLatin1String("**")) {
            const int close = paragraph.indexOf(QLatin1String("**"), i + 2);
            // Fails both when there is no closing marker (-1) and when nothing stands between the
            // two. The marker then falls through to the plain run below and is shown literally:
            // "**a" comes out as "**a".
            if (close > i + 2) {
                out += strongStyle + paragraph.mid(i + 2, close - i - 2).toHtmlEscaped() + QStringLiteral("</span>");
                i = close + 2;
                continue;
            }
        } else if (paragraph.at(i) == QLatin1Char('`')) {
            const int close = paragraph.indexOf(QLatin1Char('`'), i + 1);
            if (close > i + 1) {
                out += codeStyle + paragraph.mid(i + 1, close - i - 1).toHtmlEscaped() + QStringLiteral("</span>");
                i = close + 1;
                continue;
            }
        }
        // Plain run up to the next marker.
        int next = i + 1;
        // Starting one past `i` takes at least one character, so the loop moves on even when `i`
        // stands on a marker that did not close.
        while (next < n && paragraph.at(next) != QLatin1Char('`') && paragraph.mid(next, 2) != QLatin1String("**"))
            ++next;
        out += paragraph.mid(i, next - i).toHtmlEscaped();
        i = next;
    }
    // White space as written (runs of blanks, line breaks).
    out.replace(QStringLiteral("  "), QStringLiteral("&nbsp; "));
    // Must follow the escaping, which would otherwise turn the inserted tags into visible text.
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

// Works as a switch: a click while the popover is held closes it, and the `closed` handler below
// then clears the pointer so that the next click builds a new one.
void AnalyticsMethodNote::toggle()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto *popover = new Popover(m_button);
    auto *scroll = new QScrollArea;
    kit::makePageScroll(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("methodNoteBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *title = new ThemedLabel(m_title, appFont(15, 600), Theme::Role::textPrimary, 1.0, body);
    title->setWordWrap(true);
    column->addWidget(title);
    for (const QString &para : m_paragraphs) {
        auto *label = new QLabel(body);
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setOpenExternalLinks(false);
        label->setWordWrap(true);
        label->setFont(appFont(13));
        label->setAccessibleName(para);
        // The strong runs' colour is written into the text: rebuild it with the theme.
        const auto style = [label, para] {
            // Text outside the strong runs takes its colour from the palette, the strong runs from
            // the markup, so both are renewed together. Label and paragraph are captured by value
            // because this runs again after the loop has ended.
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, Theme::textSecondary());
            label->setPalette(pal);
            label->setText(QStringLiteral("<div style=\"line-height:130%;\">") + styledParagraph(para) + QStringLiteral("</div>"));
        };
        style();
        kit::followTheme(label, style);
        column->addWidget(label);
    }
    body->setFixedWidth(440);
    scroll->setWidget(body);
    body->adjustSize();
    // The width is fixed first because the wrapped height depends on it. `heightForWidth` gives -1
    // when the layout has no such dependence, and the size hint is used instead. A body of 300
    // gives a popover content 300 high; one of 700 is cut to 520 and scrolls.
    const int h = std::min(520, body->heightForWidth(440) > 0 ? body->heightForWidth(440) : body->sizeHint().height());
    scroll->setFixedSize(440, h);
    scroll->setVerticalScrollBarPolicy(h >= 520 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Has to come after `setWidget`, which switches the body's background fill on. Left on, it
    // would paint over the popover's own surface.
    body->setAutoFillBackground(false);
    popover->setContent(scroll);
    m_popover = popover;
    connect(popover, &Popover::closed, this, [this, popover] {
        m_popover.clear();
        // Deletion is deferred because this runs inside a signal the popover itself is sending.
        popover->deleteLater();
    });
    // Presented last, once the content, the stored pointer and the `closed` handler are in place.
    popover->present();
}

#include "moc_AnalyticsNotices.cpp"
