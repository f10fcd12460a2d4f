/*
 * Builds the optimizer's small widgets and fills its live-listing, keyword-history and word-card
 * areas from the view model. The live panels append a refresher for each compared row to a list
 * the caller owns; running those again compares the live value captured at build time with the
 * current draft, without rebuilding the row. The history area stores a key of what it shows and
 * rebuilds itself when that key changes, while word cards are made anew on each call. Clicks lead
 * back to the model or the router, and the custom-painted widgets read their theme colours while
 * painting.
 */
#include "optimizer/OptimizerWidgets.h"

#include "app/AppRouter.h"
#include "optimizer/MetadataOptimizerView.h"
#include "optimizer/OptimizerRules.h"
#include "keywords/history/KeywordHistoryLinks.h"
#include "keywords/history/UsedBeforeWarnings.h"
#include "ui/Countries.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/SetupControls.h"
#include "ui/controls/Retire.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace optimizerui {

ThemedLabel *plainLabel(const QString &text, const QFont &font, Theme::Role role)
{
    // Created without a parent; the layout it is added to hands it to a widget. Plain text is set
    // because a label otherwise guesses the format, and listing text containing markup would be
    // rendered instead of shown as typed.
    auto *l = new ThemedLabel(text, font, role);
    l->setTextFormat(Qt::PlainText);
    return l;
}

ContentButton::ContentButton(QWidget *parent) : PlainButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

QSize ContentButton::sizeHint() const
{
    // The content lives in child widgets, so the size has to come from their layout. The 16 by 16
    // applies while no layout is installed.
    return layout() ? layout()->sizeHint() : QSize(16, 16);
}

void ContentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Just the focus ring is drawn here, since the child widgets paint the content themselves.
    paintFocusRing(p, QRectF(rect()), 3);
}

// ---- market chip ------------------------------------------------------------------------------

MarketChip::MarketChip(const OptimizeMarket &market, bool current, QWidget *parent) : PlainButton(parent), m_market(market), m_current(current)
{
    // The role first (see PageTabButton); the market shown is the selected chip, as it is drawn.
    kit::setAccessibleRole(this, QAccessible::Button);
    // The last argument carries the selection to assistive technology; setCurrent has to send it
    // again whenever the selection changes.
    kit::setAccessibleStates(this, false, false, false, current);
    setToolTip(market.name);
    setAccessibleName(market.name + (market.keywordCount > 0 ? QStringLiteral(", ") + countedNoun(market.keywordCount, QStringLiteral("keyword")) : QString()));
    setCursor(Qt::PointingHandCursor);
    kit::followTheme(this);
}

void MarketChip::setCurrent(bool current)
{
    // Returning early spares an unchanged chip the accessibility update and the repaint.
    if (current == m_current)
        return;
    m_current = current;
    kit::setAccessibleStates(this, false, false, false, current);
    update();
}

QString MarketChip::label() const
{
    return flagEmoji(m_market.code) + QLatin1Char(' ') + m_market.code.toUpper();
}

QSize MarketChip::sizeHint() const
{
    // Must use the same fonts and gaps as paintEvent, or the count is cut off. The 22 is 11 of
    // padding on each side and the 5 is the gap before the count: a label 40 wide and a count 12
    // wide give 40 + 5 + 12 + 22 = 79.
    int w = QFontMetrics(appFont(12, 600)).horizontalAdvance(label());
    if (m_market.keywordCount > 0)
        w += 5 + QFontMetrics(tabularDigits(appFont(11, 500))).horizontalAdvance(groupedInteger(m_market.keywordCount));
    return {w + 22, 26};
}

void MarketChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that a one-pixel line centred on this edge stays within the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    kit::paintChrome(p, r, r.height() / 2, m_current ? Theme::accentBlue() : Theme::subtleFill(), m_current ? Qt::transparent : Theme::hairline());
    p.setFont(appFont(12, 600));
    // On the accent fill: white in the light theme, the page's near-black in the dark one.
    const QColor onFill = Theme::shared().isDark() ? Theme::pageBackground() : QColor(Qt::white);
    p.setPen(m_current ? onFill : Theme::textPrimary());
    // Measured with the font just set on the painter, which must still be the label's: the count's
    // position is derived from this width. For a 40-wide label the count starts at 11 + 40 + 5 =
    // 56.
    const int lw = QFontMetrics(p.font()).horizontalAdvance(label());
    p.drawText(QRectF(11, 0, lw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
    if (m_market.keywordCount > 0) {
        p.setPen(m_current ? onFill : Theme::textSecondary());
        // The count in grey at 500: at 400 a thin digit ("1", "7") falls short of 4.5:1 on the fill.
        p.setFont(tabularDigits(appFont(11, 500)));
        // The rectangle runs past the chip's right edge, which does not move the text because it
        // is left-aligned; sizeHint is what reserves the room.
        p.drawText(QRectF(11 + lw + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, groupedInteger(m_market.keywordCount));
    }
    paintFocusRing(p, r, r.height() / 2);
}

// ---- small pieces -----------------------------------------------------------------------------

EditorFrame::EditorFrame(QWidget *parent) : QWidget(parent)
{
    kit::followTheme(this);
}

void EditorFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fill is painted with a transparent border and the hairline is then stroked inside the
    // edge, so the outline lies on top of the fill. The editor itself is not drawn here.
    kit::paintChrome(p, QRectF(rect()), 8, Theme::subtleFill(), Qt::transparent);
    kit::strokeInside(p, QRectF(rect()), 8, Theme::hairline());
}

MatchBadge::MatchBadge(QWidget *parent) : QWidget(parent)
{
    kit::followTheme(this);
}

void MatchBadge::setMatches(bool matches)
{
    // The accessible name is empty until the first call, so that call goes through even when the
    // value equals the initial one. Without the second test a badge could be left with no name for
    // screen readers.
    if (matches == m_matches && !accessibleName().isEmpty())
        return;
    m_matches = matches;
    setAccessibleName(matches ? QStringLiteral("same") : QStringLiteral("differs"));
    updateGeometry();
    update();
}

QSize MatchBadge::sizeHint() const
{
    // Measured from "differs" whichever word is showing, so the badge asks for the same width in
    // both states and the row does not shift while the user types.
    return {QFontMetrics(appFont(10, 600)).horizontalAdvance(QStringLiteral("differs")) + 12, 18};
}

void MatchBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_matches ? Theme::positiveGreen() : Theme::warningAmber();
    const QString text = m_matches ? QStringLiteral("same") : QStringLiteral("differs");
    p.setFont(appFont(10, 600));
    // The coloured shape follows the word actually shown and starts at the left edge, so with
    // "same" part of the reserved width stays empty.
    const int w = QFontMetrics(p.font()).horizontalAdvance(text) + 12;
    const QRectF r(0, 0, w, height());
    kit::paintChrome(p, r, 5, Theme::opacity(c, 0.15), Qt::transparent);
    p.setPen(Theme::textFor(c));
    p.drawText(r, Qt::AlignCenter, text);
}

OverBudgetLine::OverBudgetLine(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    // Aligned to the top so that the symbol stays beside the first line when the message wraps.
    l->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 11, Theme::Role::negativeRed), 0, Qt::AlignTop);
    auto *t = plainLabel(text, appFont(11), Theme::Role::negativeRed);
    t->setWordWrap(true);
    l->addWidget(t, 1);
    setAccessibleName(text);
}

void copyPlainText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// ---- live panels ------------------------------------------------------------------------------

namespace {

// A keyword of the live listing: its text on the subtle fill in a rounded rectangle, both taken
// from the theme when painted.
class LiveKeywordChip : public ThemedLabel {
public:
    explicit LiveKeywordChip(const QString &term) : ThemedLabel(term, appFont(11), Theme::Role::textSecondary)
    {
        setTextFormat(Qt::PlainText);
        // The 2 above and the 2 below are the 4 that buildAppStoreLivePanel adds to the font
        // height when it centres the first line of chips. Change them together.
        setContentsMargins(6, 2, 6, 2);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before the base class paints. A widget can have
            // one active painter at a time, and ThemedLabel needs its own for the text that goes
            // over the fill.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::subtleFill());
            p.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        ThemedLabel::paintEvent(event);
    }
};

QString storeName(StorePlatform platform)
{
    return platform == StorePlatform::mac ? QStringLiteral("Mac App Store") : QStringLiteral("App Store");
}

// The copy button: the 11-point symbol centred in the kit's minimum target.
PlainButton *copyButton(const QString &value, const QString &fieldName)
{
    auto *b = new ContentButton;
    b->setFixedSize(kit::kMinimumTarget, kit::kMinimumTarget);
    auto *l = new QHBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    auto *icon = new SymbolView(QStringLiteral("doc.on.doc"), 11, Theme::Role::textSecondary);
    // Lets a click on the symbol reach the button beneath it; otherwise the label-like child would
    // sit in the way of the button's middle.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->addWidget(icon, 0, Qt::AlignCenter);
    b->setToolTip(QStringLiteral("Copy the live ") + fieldName + QLatin1Char('.'));
    b->setAccessibleName(QStringLiteral("Copy the live ") + fieldName);
    b->setCursor(Qt::PointingHandCursor);
    // The text is captured by value, so the button copies the live value it was built with, even
    // after the listing object is gone. A new live value needs a new row.
    QObject::connect(b, &QAbstractButton::clicked, b, [value] { copyPlainText(value); });
    return b;
}

QWidget *rowLabel(const QString &text)
{
    auto *l = plainLabel(text, appFont(11, 500), Theme::Role::textSecondary);
    // The fixed width makes the values of all rows that use this label start at the same x
    // position.
    l->setFixedWidth(60);
    return l;
}

// The end of a row: the match badge centred on the copy button, which is the kit's minimum
// target; the row's first line of text stands centred on them.
QHBoxLayout *badgeAndCopy(MatchBadge *badge, PlainButton *copy)
{
    auto *tail = new QHBoxLayout;
    tail->setSpacing(8);
    tail->addWidget(badge, 0, Qt::AlignVCenter);
    tail->addWidget(copy, 0, Qt::AlignVCenter);
    return tail;
}

// How far a first line of `height` stands below a row's top to be centred on its copy button.
int lineTopBesideCopy(int height)
{
    return std::max(0, (kit::kMinimumTarget - height) / 2);
}

// A value row: label, live value (2 lines), match badge against the draft text, copy button. The
// label and the value share a baseline, and the value's first line is centred on the badge and
// the copy button.
void addValueRow(QVBoxLayout *layout, const QString &label, const std::optional<QString> &value, const QString &fieldName,
                 std::function<QString()> draft, QList<std::function<void()>> &refreshers)
{
    // A missing or empty live value leaves no row and no refresher, so the list of refreshers can
    // be shorter than the list of fields.
    if (!value || value->isEmpty())
        return;
    const QFontMetrics valueMetrics(appFont(12));
    const QFontMetrics labelMetrics(appFont(11, 500));
    const int valueTop = lineTopBesideCopy(valueMetrics.height());
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QWidget *name = rowLabel(label);
    // Shifts the smaller label by the difference of the ascents so that the baselines meet. With
    // valueTop 4 and ascents of 12 and 11 the label starts at 5, and both baselines lie at 16.
    name->setContentsMargins(0, valueTop + valueMetrics.ascent() - labelMetrics.ascent(), 0, 0);
    row->addWidget(name, 0, Qt::AlignTop);
    auto *v = plainLabel(*value, appFont(12), Theme::Role::textPrimary);
    v->setWordWrap(true);
    v->setContentsMargins(0, valueTop, 0, 0);
    // Limits the value to the top offset plus two lines; the 2 is slack so that the second line is
    // not clipped. The copy button still receives the full text.
    v->setMaximumHeight(valueTop + valueMetrics.lineSpacing() * 2 + 2);
    row->addWidget(v, 1, Qt::AlignTop);
    auto *badge = new MatchBadge;
    QHBoxLayout *tail = badgeAndCopy(badge, copyButton(*value, fieldName));
    row->addLayout(tail);
    // The layout is aligned after it has been added, because the row can set an alignment only for
    // an item it already holds. At the top, the badge and button stay with the first line of a
    // wrapped value.
    row->setAlignment(tail, Qt::AlignTop);
    layout->addLayout(row);
    const QString live = *value;
    // The live text is fixed at build time while draft() is asked on each run, which is how the
    // badge follows typing. The badge is held as a plain pointer, so the caller must drop these
    // functions when it removes the row.
    refreshers.append([badge, live, draft] { badge->setMatches(optimizer::liveValueMatches(live, draft(), false)); });
    // Run once straight away, so the badge has its state and its accessible name before the first
    // edit.
    refreshers.last()();
}

} // namespace

void buildAppStoreLivePanel(QVBoxLayout *layout, MetadataOptimizerViewModel &model, const ASCLiveMetadata &live,
                            QList<std::function<void()>> &refreshers)
{
    const QString store = storeName(model.platform());
    QString caption = QStringLiteral("The live listing for this market, from App Store Connect");
    // The sync date belongs to the server's copy, so it is added just when that copy is the one on
    // show and its date can be formatted.
    if (model.showsServerLive() && model.serverLive())
        if (const auto date = MetadataOptimizerView::captionDate(model.serverLive()->syncedAt))
            caption += QStringLiteral(" · synced ") + *date;
    auto *actions = new QWidget;
    auto *al = new QHBoxLayout(actions);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(8);
    // The handlers and refreshers below can outlive the model, so they hold it through a pointer
    // that turns null when the model is destroyed.
    QPointer<MetadataOptimizerViewModel> guard(&model);
    if (model.hasAdminKey()) {
        auto *resync = new AppButton(QStringLiteral("Resync from App Store Connect"), QStringLiteral("arrow.triangle.2.circlepath"),
                                     AppButtonVariant::secondary, AppButtonSize::small);
        // Loading and enabled states are read once, here. Nothing in this function updates them
        // later, so the panel has to be rebuilt when a sync starts or ends.
        resync->setLoading(model.isSyncingLive());
        resync->setEnabled(!model.isSyncingLive());
        resync->setToolTip(QStringLiteral("Read the live listing again with the Admin key on this computer and refresh the server's copy."));
        QObject::connect(resync, &QAbstractButton::clicked, &model, [guard] {
            // The resync is a coroutine task. Connecting it to the model with an empty callback
            // lets it run on without anyone waiting here; the handler itself returns before it has
            // finished.
            if (guard)
                QCoro::connect(guard->resyncLiveListing(), guard.data(), [] {});
        });
        al->addWidget(resync);
    }
    auto *prefill = new AppButton(QStringLiteral("Prefill draft"), QStringLiteral("square.and.arrow.down.on.square"), AppButtonVariant::secondary,
                                  AppButtonSize::small);
    prefill->setToolTip(QStringLiteral("Copy the live title, subtitle and keywords into the editor - nothing is saved until you hit Save draft."));
    QObject::connect(prefill, &QAbstractButton::clicked, &model, &MetadataOptimizerViewModel::prefillFromLive);
    al->addWidget(prefill);
    layout->addWidget(new SectionHeader(store + QStringLiteral(" now"), caption, actions));

    // An unknown staleness counts as not stale. A true one has to mean that serverLive() is set,
    // because the notice below reads its storeTitle.
    if (model.serverLiveIsStale().value_or(false)) {
        // Painted rather than styled: under a style sheet the label would keep the text colour of
        // the appearance it was styled in (the dark theme's amber on the light tint).
        auto *notice = new SetupFrame([] { return Theme::opacity(Theme::warningAmber(), 0.12); }, [] { return QColor(Qt::transparent); }, 8);
        notice->setObjectName(QStringLiteral("staleNotice"));
        auto *nl = new QHBoxLayout(notice);
        nl->setContentsMargins(10, 10, 10, 10);
        nl->setSpacing(6);
        nl->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, Theme::Role::warningAmber), 0, Qt::AlignTop);
        auto *t = plainLabel(MetadataOptimizerView::staleNotice(model.platform(), model.serverLive()->storeTitle, model.hasAdminKey()), appFont(12),
                             Theme::Role::warningAmber);
        t->setWordWrap(true);
        nl->addWidget(t, 1);
        layout->addWidget(notice);
    }
    // Shown in red but without stopping the build: the live rows below still appear, with whatever
    // values the listing has.
    if (const auto msg = model.liveSyncMessage()) {
        auto *m = plainLabel(*msg, appFont(11), Theme::Role::negativeRed);
        m->setWordWrap(true);
        layout->addWidget(m);
    }
    addValueRow(layout, QStringLiteral("Title"), live.title, QStringLiteral("title"), [guard] { return guard ? guard->title() : QString(); }, refreshers);
    addValueRow(layout, QStringLiteral("Subtitle"), live.subtitle, QStringLiteral("subtitle"), [guard] { return guard ? guard->subtitle() : QString(); },
                refreshers);
    // Going through the shared splitter means a field of nothing but commas and blanks gives no
    // terms and therefore no row. A non-empty list also proves that live.keywords is set, which
    // the dereferences below depend on.
    const QStringList terms = optimizer::keywordFieldTerms(live.keywords);
    if (!terms.isEmpty()) {
        // The first line of chips is centred on the badge and the copy button; the label stands 3
        // below the chips' top.
        const int chipsTop = lineTopBesideCopy(QFontMetrics(appFont(11)).height() + 4);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *lbl = rowLabel(QStringLiteral("Keywords"));
        lbl->setContentsMargins(0, chipsTop + 3, 0, 0);
        row->addWidget(lbl, 0, Qt::AlignTop);
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(4, 4, chips);
        flow->setContentsMargins(0, chipsTop, 0, 0);
        for (const QString &term : terms)
            flow->addWidget(new LiveKeywordChip(term));
        row->addWidget(chips, 1);
        auto *badge = new MatchBadge;
        // The button copies the raw keyword field, commas and spacing included, rather than the
        // terms as split for the chips.
        QHBoxLayout *tail = badgeAndCopy(badge, copyButton(*live.keywords, QStringLiteral("keywords")));
        row->addLayout(tail);
        row->setAlignment(tail, Qt::AlignTop);
        layout->addLayout(row);
        const QString liveKeywords = *live.keywords;
        // Compared as keyword fields, so reordering or repeating terms in the draft still reads
        // "same". Once the model is gone, the badge keeps its last state.
        refreshers.append([badge, liveKeywords, guard] {
            if (guard)
                badge->setMatches(optimizer::liveValueMatches(liveKeywords, guard->keywords(), true));
        });
        refreshers.last()();
    }
}

void buildPlayLivePanel(QVBoxLayout *layout, MetadataOptimizerViewModel &model, const ServerLiveListing &live,
                        QList<std::function<void()>> &refreshers)
{
    QString caption = QStringLiteral("The public listing for this market");
    // The date is optional: when captionDate gives none, the caption ends after its first
    // sentence.
    if (const auto date = MetadataOptimizerView::captionDate(live.syncedAt))
        caption += QStringLiteral(" · as of ") + *date;
    auto *prefill = new AppButton(QStringLiteral("Prefill from Google Play"), QStringLiteral("square.and.arrow.down.on.square"),
                                  AppButtonVariant::secondary, AppButtonSize::small);
    prefill->setToolTip(QStringLiteral("Copy the live title, short description and description into the editor - nothing is saved until you hit Save draft."));
    QObject::connect(prefill, &QAbstractButton::clicked, &model, &MetadataOptimizerViewModel::prefillFromLive);
    layout->addWidget(new SectionHeader(QStringLiteral("Live on Google Play"), caption, prefill));
    QPointer<MetadataOptimizerViewModel> guard(&model);
    addValueRow(layout, QStringLiteral("Title"), live.title, QStringLiteral("title"), [guard] { return guard ? guard->title() : QString(); }, refreshers);
    // On Google Play the subtitle members of the listing and of the model carry the short
    // description, so this row reuses them under another label.
    addValueRow(layout, QStringLiteral("Short"), live.subtitle, QStringLiteral("short description"),
                [guard] { return guard ? guard->subtitle() : QString(); }, refreshers);
    if (live.description && !live.description->isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(rowLabel(QStringLiteral("Full")), 0, Qt::AlignTop);
        // Line breaks are replaced by spaces for the preview, because short paragraphs and blank
        // lines would use up its three lines. The tooltip keeps the original text.
        auto *v = plainLabel(optimizer::joinedLines(*live.description), appFont(12), Theme::Role::textSecondary);
        v->setWordWrap(true);
        v->setMaximumHeight(QFontMetrics(appFont(12)).lineSpacing() * 3 + 2);
        v->setToolTip(*live.description);
        row->addWidget(v, 1, Qt::AlignTop);
        auto *badge = new MatchBadge;
        row->addWidget(badge, 0, Qt::AlignTop);
        layout->addLayout(row);
        const QString description = *live.description;
        // Compares the original description, not the joined preview, so a draft whose line breaks
        // differ from the live text reads "differs".
        refreshers.append([badge, description, guard] {
            if (guard)
                badge->setMatches(optimizer::liveValueMatches(description, guard->description(), false));
        });
        refreshers.last()();
    }
}

// ---- keyword history area ---------------------------------------------------------------------

void refreshHistoryArea(QWidget *area, MetadataOptimizerViewModel &model, AppRouter *router)
{
    // Rebuilt only when what it shows changes: the matches, or the notice and its conditions.
    const auto &history = model.history();
    const QList<PastKeywordTerm> matches = history ? model.usedBeforeMatches() : QList<PastKeywordTerm>();
    // The notice needs a loaded history that is switched off, no matches, and no Admin key. If one
    // of these fails and there are no matches, the area is hidden.
    const bool notice = history && matches.isEmpty() && history->status == QLatin1String("off") && !model.hasAdminKey();
    // Collects whatever affects the result: kind of content, locale flag, match ids and settings
    // address. Anything new that the area displays must join this key, or a change to it will not
    // cause a rebuild.
    QStringList key{notice ? QStringLiteral("notice") : QStringLiteral("matches")};
    // Counts the distinct locales of the whole history, not just of the matches. With terms from
    // "en-US" and "de-DE" the flag is 1 even if the single match is from "en-US"; terms without a
    // locale do not count.
    QSet<QString> locales;
    if (history)
        for (const PastKeywordTerm &t : history->pastTerms)
            if (t.locale)
                locales.insert(*t.locale);
    key << QString::number(locales.size() >= 2);
    for (const PastKeywordTerm &m : matches)
        key << m.id();
    if (history)
        key << history->settingsUrl.value_or(QString());
    // The last key is kept on the area itself as dynamic properties, so it lasts as long as the
    // widget and needs no member elsewhere. Returning here leaves the present widgets and their
    // focus untouched while the user types.
    if (area->property("shown").toStringList() == key && area->property("built").toBool())
        return;
    area->setProperty("shown", key);
    area->setProperty("built", true);
    // The caller must already have given the area a layout: the old content is retired through it
    // and the new content is added to it.
    QLayout *l = area->layout();
    kit::retireAll(l);
    // With neither matches nor a notice the emptied area is hidden, so it takes no space in the
    // surrounding layout.
    area->setVisible(!matches.isEmpty() || notice);
    if (!matches.isEmpty()) {
        l->addWidget(new UsedBeforeWarnings(matches, locales.size() >= 2));
        return;
    }
    if (!notice)
        return;
    auto *text = plainLabel(QStringLiteral("Turn on keyword history to get a warning here when you type a keyword you have already tested."), appFont(11),
                            Theme::Role::textSecondary);
    text->setWordWrap(true);
    l->addWidget(text);
    auto *links = new QWidget;
    auto *ll = new QHBoxLayout(links);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(5);
    const auto link = [](const QString &title, const QString &tip) {
        auto *b = new ContentButton;
        auto *bl = new QHBoxLayout(b);
        bl->setContentsMargins(0, 0, 0, 0);
        auto *t = plainLabel(title, appFont(11, 500), Theme::Role::accentBlue);
        // Without this the label covering the button would stand between the pointer and the
        // clickable area.
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        bl->addWidget(t);
        b->setToolTip(tip);
        b->setAccessibleName(title);
        return b;
    };
    auto *adminKey = link(QStringLiteral("Add your Admin key"), QStringLiteral("In Settings, under App Store Connect. The key stays on this computer."));
    // The router may be null or may go away before the click; in both cases the link does nothing.
    QPointer<AppRouter> guardRouter(router);
    QObject::connect(adminKey, &QAbstractButton::clicked, adminKey, [guardRouter] {
        if (guardRouter)
            guardRouter->show(AppSection::settings, SettingsAnchor::appStoreConnect);
    });
    ll->addWidget(adminKey);
    ll->addWidget(plainLabel(QStringLiteral("or"), appFont(11), Theme::Role::textSecondary));
    auto *web = link(QStringLiteral("turn it on on the web"), QStringLiteral("With a Marketing-role key, on the Integrations page."));
    // Copied out, because the history can be replaced before the link is clicked. Reading it here
    // needs no check, since the notice is shown only when a history exists.
    const std::optional<QString> settingsUrl = history->settingsUrl;
    QObject::connect(web, &QAbstractButton::clicked, web, [settingsUrl] { KeywordHistoryLinks::open(settingsUrl); });
    ll->addWidget(web);
    ll->addStretch(1);
    l->addWidget(links);
}

// ---- word cards -------------------------------------------------------------------------------

namespace {

// The capsule of a suggested word: "+" (addable), the word, "×N" from 2 up, the demand mark.
class SuggestionChip : public PlainButton {
public:
    SuggestionChip(const SuggestionDetail &d, bool addable, StorePlatform platform, bool googlePlay, QWidget *parent = nullptr)
        : PlainButton(parent), m_addable(addable)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(10, 5, 10, 5);
        l->setSpacing(4);
        if (addable)
            l->addWidget(new SymbolView(QStringLiteral("plus"), 9, Theme::Role::textPrimary));
        l->addWidget(plainLabel(d.word, appFont(13), Theme::Role::textPrimary));
        // A count of 1 says nothing beyond the word itself, so "×1" is left out.
        if (d.count >= 2)
            l->addWidget(plainLabel(QStringLiteral("×") + QString::number(d.count), tabularDigits(appFont(10)), Theme::Role::textSecondary));
        // The demand mark has a fixed order of preference. A chip that cannot be added shows a
        // meter or nothing; an addable one gets the meter where the platform uses bands, then the
        // popularity number, then "<10" for a value below the floor.
        if (d.demand && (!addable || usesDemandBands(platform))) {
            l->addWidget(new DemandMeter(d.demand, platform, true));
        } else if (addable && d.popularity) {
            l->addWidget(plainLabel(QString::number(*d.popularity), tabularDigits(appFont(10)), Theme::Role::textSecondary));
        } else if (addable && d.popularitySource == QLatin1String("below_floor")) {
            auto *floor = plainLabel(QStringLiteral("<10"), tabularDigits(appFont(10)), Theme::Role::textSecondary);
            floor->setToolTip(QStringLiteral("Below measurable demand"));
            l->addWidget(floor);
        }
        // Has to follow the last addWidget, since it reaches just the children present now. The
        // layout is installed on the chip, so the widgets added to it are already its children,
        // and mouse events then go to the chip instead of to them.
        for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        setToolTip(MetadataOptimizerView::suggestionHelp(d, googlePlay));
        setAccessibleName(addable ? QStringLiteral("Add ") + d.word : d.word);
        setEnabled(true);
        if (addable)
            setCursor(Qt::PointingHandCursor);
        else
            setFocusPolicy(Qt::NoFocus);
        kit::followTheme(this);
    }
    // The chip's size comes from its layout, as the parts shown vary from one suggestion to the
    // next.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        kit::paintChrome(p, r, r.height() / 2, Theme::subtleFill(), Qt::transparent);
        kit::strokeInside(p, r, r.height() / 2, Theme::hairline());
        paintFocusRing(p, r, r.height() / 2);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A button emits clicked() from its release handler, so leaving that out keeps a mouse
        // click on a non-addable chip from being reported.
        if (m_addable)
            PlainButton::mouseReleaseEvent(e);
    }

private:
    bool m_addable;
};

Card *wordCard(const QString &title, const std::optional<QString> &subtitle)
{
    auto *card = new Card(18);
    card->contentLayout()->setSpacing(10);
    auto *header = new SectionHeader(title, subtitle);
    // The header may have no subtitle label, hence the check. Wrapping matters because several of
    // the explanations run over more than one line.
    if (header->subtitleLabel())
        header->subtitleLabel()->setWordWrap(true);
    card->contentLayout()->addWidget(header);
    return card;
}

} // namespace

// The cards are returned without a parent, so the caller has to put them into a layout or delete
// them. Empty sections are skipped, so the list can have from none to four entries, and callers
// should tell cards apart by object name rather than by index.
QList<QWidget *> buildWordCards(MetadataOptimizerViewModel &model)
{
    QList<QWidget *> cards;
    if (!model.analysis())
        return cards;
    // This reference is used while building only. The click handlers below capture the word
    // itself, because a new analysis could replace the one read here.
    const MetadataAnalysis &a = *model.analysis();
    const bool play = model.isGooglePlay();
    QPointer<MetadataOptimizerViewModel> guard(&model);

    // The detailed list wins when it has entries; the plain words serve as a fallback for an
    // analysis that carries no details.
    const QList<SuggestionDetail> details = a.suggestionDetails.value_or(QList<SuggestionDetail>());
    if (!details.isEmpty() || !a.suggestions.isEmpty()) {
        Card *card = wordCard(QStringLiteral("Add these words"),
                              play ? QStringLiteral("Words your tracked keywords need that your listing doesn\u2019t use yet - ×N is how many keywords a word unlocks (hover to see them). Work them into your title, short description or description.")
                                   : QStringLiteral("Tracked-keyword words you don\u2019t index yet - ×N is how many keywords a word unlocks (hover to see them). Click to add."));
        card->setObjectName(QStringLiteral("suggestionsCard"));
        if (!details.isEmpty()) {
            auto *host = new QWidget;
            auto *flow = new FlowLayout(8, 8, host);
            for (const SuggestionDetail &d : details) {
                // On Google Play the chips are for information: there is no keyword field to
                // append to, so they get no "+" and no click handler.
                auto *chip = new SuggestionChip(d, !play, model.platform(), play);
                if (!play)
                    QObject::connect(chip, &QAbstractButton::clicked, &model, [guard, word = d.word] {
                        if (guard)
                            guard->appendKeyword(word);
                    });
                flow->addWidget(chip);
            }
            card->contentLayout()->addWidget(host);
        } else {
            // Left empty on Google Play, so that FlowChips receives no action for its words.
            FlowChips::TapAction tap;
            if (!play)
                tap = [guard](const QString &word) {
                    if (guard)
                        guard->appendKeyword(word);
                };
            card->contentLayout()->addWidget(new FlowChips(a.suggestions, tap));
        }
        cards.append(card);
    }

    // Tests the optional first: an analysis without density data and one with an empty list both
    // leave out the card.
    if (a.densityWarnings && !a.densityWarnings->isEmpty()) {
        Card *card = wordCard(QStringLiteral("Keyword stuffing"),
                              QStringLiteral("These keywords appear more than 4 times in your description, or 3-4 times where they take over 3% of a short one. Google Play treats heavy repetition as spam - cut them back to a few natural mentions."));
        card->setObjectName(QStringLiteral("stuffingCard"));
        auto *rows = new QWidget;
        auto *rl = new QVBoxLayout(rows);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(0);
        // Marks where the dividers stop: terms a, b and c get lines after a and b. The test
        // compares text, so it counts on each term appearing once in the list.
        const QString lastTerm = a.densityWarnings->last().term;
        for (const DensityWarning &w : *a.densityWarnings) {
            auto *line = new QWidget;
            auto *ll = new QHBoxLayout(line);
            ll->setContentsMargins(0, 6, 0, 6);
            ll->setSpacing(12);
            ll->addWidget(plainLabel(w.term, appFont(13, 500), Theme::Role::textPrimary));
            ll->addStretch(1);
            // The count is followed by the share of the text: 5 mentions at a density of 4 read
            // "5× · 4%". The density is already a percentage and is not multiplied here.
            ll->addWidget(plainLabel(QString::number(w.mentions) + QStringLiteral("× · ") + flexibleDecimal(w.density, 0, 1) + QLatin1Char('%'),
                                     tabularDigits(appFont(12)), Theme::Role::negativeRed));
            rl->addWidget(line);
            if (w.term != lastTerm) {
                rl->addWidget(new HairlineDivider);
            }
        }
        card->contentLayout()->addWidget(rows);
        cards.append(card);
    }

    // Either list alone is enough for the card. Each then adds its own heading and chips, so no
    // heading stands over an empty group.
    if (!a.duplicates.isEmpty() || !a.ignored.isEmpty()) {
        Card *card = wordCard(QStringLiteral("Wasted characters"), QStringLiteral("Repeated or ignored words that don\u2019t add reach"));
        card->setObjectName(QStringLiteral("wastedCard"));
        if (!a.duplicates.isEmpty()) {
            card->contentLayout()->addWidget(plainLabel(QStringLiteral("Duplicated"), appFont(11), Theme::Role::textSecondary));
            card->contentLayout()->addWidget(new FlowChips(a.duplicates));
        }
        if (!a.ignored.isEmpty()) {
            card->contentLayout()->addWidget(plainLabel(QStringLiteral("Ignored (stop words / too short)"), appFont(11), Theme::Role::textSecondary));
            card->contentLayout()->addWidget(new FlowChips(a.ignored));
        }
        cards.append(card);
    }

    if (!a.indexedWords.isEmpty()) {
        // The same list is presented in two ways: App Store listings get a count of the words in
        // the subtitle, while Google Play gets a fixed explanation without one.
        Card *card = play ? wordCard(QStringLiteral("Strongest words"),
                                     QStringLiteral("The words in your title and short description - the fields Google Play weighs most."))
                          : wordCard(QStringLiteral("Indexed words"),
                                     QString::number(a.indexedWords.size()) + QStringLiteral(" unique words the store indexes from your metadata"));
        card->setObjectName(QStringLiteral("indexedCard"));
        card->contentLayout()->addWidget(new FlowChips(a.indexedWords));
        cards.append(card);
    }
    return cards;
}

} // namespace optimizerui

#include "moc_OptimizerWidgets.cpp"
