/*
 * Builds the small widget that shows one listing change, and the remote images it uses. The
 * ChangePreview constructor puts a caption from changeFieldLabel() on top, turns the old and new
 * values into optional texts with shown(), and lets changeForm() pick one of four layouts.
 * Everything is built once in the constructor; only the images change later, when the shared
 * loader reports that an address has arrived. RoundedRemoteImage paints a placeholder until then,
 * so the layout never waits for the network or shifts when a picture comes in.
 */
#include "appdetail/metadata/ChangePreview.h"

#include "appdetail/PanelKit.h"
#include "ui/ImageLoader.h"
#include "ui/Theme.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace appdetail {

// Names that match nothing here fall through to the value form, so an unfamiliar field still gets
// a usable preview. "title" gives inlineText, while "description" or a capitalized "Icon" gives
// value.
ChangeForm changeForm(const QString &field)
{
    if (field == QLatin1String("icon"))
        return ChangeForm::icon;
    if (field == QLatin1String("screenshots"))
        return ChangeForm::screenshots;
    static const QStringList inlineFields{QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("subtitle"),
                                          QStringLiteral("short_description")};
    return inlineFields.contains(field) ? ChangeForm::inlineText : ChangeForm::value;
}

// Looks in three places in turn: the two fixed names, the shared timeline labels, then a label
// made from the field name itself. The result is never a lookup failure, whatever the field is
// called.
QString changeFieldLabel(const QString &field)
{
    // The timeline's field labels, and the two fields that only previews name.
    if (field == QLatin1String("name"))
        return QStringLiteral("Title");
    if (field == QLatin1String("subtitle"))
        return QStringLiteral("Subtitle");
    const QHash<QString, QString> &labels = MetadataChange::fieldLabels();
    if (const auto it = labels.constFind(field); it != labels.constEnd())
        return *it;
    // Each whitespace-separated word starts upper-case, the rest of it lower-case.
    QString out = field.toLower();
    bool wordStart = true;
    // Only whitespace starts a new word: "promo text" becomes "Promo Text", but "promo_text"
    // becomes "Promo_text".
    for (QChar &c : out) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return out;
}

} // namespace appdetail

using namespace appdetail;
using panelkit::label;

// Ends in one of three states: no fetchable address, where m_url stays empty and the placeholder
// remains; an image already in memory, used at once; or a request under way. The size is fixed
// first, so all three take the same room.
RoundedRemoteImage::RoundedRemoteImage(const std::optional<QString> &address, QSize size, qreal corner, Mode mode, QWidget *parent)
    : QWidget(parent), m_corner(corner), m_mode(mode)
{
    setFixedSize(size);
    kit::followTheme(this);
    const auto url = address ? ImageLoader::fetchableURL(*address) : std::nullopt;
    if (!url)
        return;
    m_url = *url;
    ImageLoader &loader = ImageLoader::shared();
    if (const auto cached = loader.memoryImage(m_url)) {
        m_image = *cached;
        return;
    }
    // Connected before the request is made, so an answer that comes straight away is not missed.
    // With this widget as context, Qt drops the connection when the widget is destroyed while a
    // load is still running.
    connect(&loader, &ImageLoader::imageLoaded, this, [this](const QUrl &loaded) {
        // The loader is shared, so its signal also fires for addresses other widgets asked for.
        if (loaded != m_url)
            return;
        // The signal carries just the address, so the picture is read back from memory; if it is
        // not there, the placeholder stays.
        if (const auto image = ImageLoader::shared().memoryImage(m_url)) {
            m_image = *image;
            update();
        }
    });
    loader.request(m_url);
}

void RoundedRemoteImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1-wide border on pixel centres and inside the widget: a 44 by
    // 44 widget gets a 43 by 43 frame starting at 0.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, m_corner, m_corner);
    p.save();
    p.setClipPath(shape);
    if (m_image.isNull()) {
        p.fillRect(rect(), Theme::subtleFill());
    } else {
        // Fill covers the frame and lets the excess be clipped; fit stays inside it and leaves
        // bands. A 100 by 200 image in a 64 by 118 frame becomes 64 by 128 at y -5 with fill, and
        // 59 by 118 at x 2 with fit.
        const QSize scaled = m_image.size().scaled(size(), m_mode == Mode::fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_image);
    }
    // The clip has to go before the border is drawn, since it would cut off the outer half of the
    // line.
    p.restore();
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// The strip is returned without a parent, so the caller has to put it into a layout or own it. An
// empty address list gives an empty strip of the same height.
QScrollArea *remoteImageStrip(const QList<QString> &addresses, QSize size, qreal corner, RoundedRemoteImage::Mode mode, int spacing)
{
    auto *strip = new QScrollArea;
    kit::makePageScroll(strip);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (const QString &address : addresses)
        h->addWidget(new RoundedRemoteImage(address, size, corner, mode));
    // Keeps a few images at the left edge instead of spreading them over the width.
    h->addStretch();
    strip->setWidget(content);
    // The content grows with the strip but never below the fixed widths of its images, which is
    // what makes a long row scroll.
    strip->setWidgetResizable(true);
    strip->setFixedHeight(size.height());
    makeScrollAreaTransparent(strip);
    return strip;
}

namespace {

QWidget *arrow(Theme::Role role = Theme::Role::textTertiary)
{
    auto *a = new SymbolView(QStringLiteral("arrow.right"), 10, role);
    a->setObjectName(QStringLiteral("arrow"));
    return a;
}

// A label of at most two lines.
ThemedLabel *twoLines(const QString &text, Theme::Role role)
{
    auto *l = label(text, 13, 400, role, true);
    // Measured from the label's own font, so it follows the size set above; a line spacing of 16
    // gives 33. Further lines are cut off.
    l->setMaximumHeight(QFontMetrics(l->font()).lineSpacing() * 2 + 1);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The layout has no parent yet. Widgets added to it get theirs when the caller adds the row to the
// preview's stack.
QHBoxLayout *row(int spacing)
{
    auto *h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return h;
}

// Folds two cases into one: no value at all, and a value that has no text to display.
std::optional<QString> shown(const std::optional<MetadataValue> &value)
{
    return value ? value->displayText() : std::nullopt;
}

} // namespace

ChangePreview::ChangePreview(const MetadataChange &change, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("changePreview"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto *caption = label(changeFieldLabel(change.field).toUpper(), 10, 600, Theme::Role::textTertiary);
    QFont f = caption->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    // font() gives a copy, so the letter spacing takes effect only once the font is set again.
    caption->setFont(f);
    caption->setObjectName(QStringLiteral("fieldLabel"));
    stack->addWidget(caption);

    const std::optional<QString> from = shown(change.from), to = shown(change.to);
    switch (changeForm(change.field)) {
    // Both frames are always drawn; a missing old or new icon shows as the placeholder, so a first
    // icon still reads as a change.
    case ChangeForm::icon: {
        auto *h = row(10);
        h->addWidget(new RoundedRemoteImage(from, QSize(44, 44), 8, RoundedRemoteImage::Mode::fill));
        h->addWidget(arrow());
        h->addWidget(new RoundedRemoteImage(to, QSize(44, 44), 8, RoundedRemoteImage::Mode::fill));
        h->addStretch();
        stack->addLayout(h);
        break;
    }
    case ChangeForm::screenshots: {
        auto *inner = new QVBoxLayout;
        inner->setSpacing(6);
        // The count needs both ends, so 3 and 5 show as "3 → 5". With one end missing the added
        // screenshots, if there are any, stand alone.
        if (from && to) {
            auto *count = label(QString(*from + QStringLiteral(" → ") + *to), 11, 400, Theme::Role::textPrimary);
            count->setObjectName(QStringLiteral("count"));
            count->setAccessibleName(*from + QStringLiteral(" to ") + *to);  // not "right arrow"
            inner->addWidget(count);
        }
        if (change.added && !change.added->isEmpty()) {
            auto *strip = remoteImageStrip(*change.added, QSize(64, 118), 8, RoundedRemoteImage::Mode::fill, 6);
            strip->setObjectName(QStringLiteral("added"));
            inner->addWidget(strip);
        }
        stack->addLayout(inner);
        break;
    }
    case ChangeForm::inlineText: {
        auto *h = row(6);
        if (from) {
            auto *old = label(*from, 13, 400, Theme::Role::textSecondary);
            QFont struck = old->font();
            struck.setStrikeOut(true);
            old->setFont(struck);
            old->setObjectName(QStringLiteral("old"));
            old->setElided();  // one line: a long text never widens the page
            h->addWidget(old);
        }
        // Here the arrow stays even when one side is missing, so a newly added subtitle reads as
        // an arrow followed by the text.
        h->addWidget(arrow());
        if (to) {
            auto *now = label(*to, 13, 500, Theme::Role::textPrimary);
            now->setObjectName(QStringLiteral("new"));
            now->setElided();
            h->addWidget(now);
        }
        h->addStretch();
        stack->addLayout(h);
        break;
    }
    case ChangeForm::value: {
        auto *h = row(6);
        // Unlike the inline form, the arrow depends on the old value: a first value stands alone,
        // while a removed one keeps an arrow pointing at nothing.
        if (from) {
            auto *old = twoLines(*from, Theme::Role::textSecondary);
            old->setObjectName(QStringLiteral("old"));
            h->addWidget(old);
            h->addWidget(arrow());
        }
        if (to) {
            auto *now = twoLines(*to, Theme::Role::textPrimary);
            now->setObjectName(QStringLiteral("new"));
            // The new value takes the spare width so that it wraps late; without one, a stretch
            // takes that space and keeps the old value at the left.
            h->addWidget(now, 1);
        } else {
            h->addStretch();
        }
        stack->addLayout(h);
        break;
    }
    }
}

#include "moc_ChangePreview.cpp"
