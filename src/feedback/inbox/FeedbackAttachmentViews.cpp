/*
 * Shows a message's attachments as image thumbnails and file rows, and opens one image at a time
 * in a modal viewer. The grid builds the thumbnails and rows once from its list; a click on a
 * thumbnail comes back to it as a signal and opens the viewer. Newer copies of the attachments
 * enter through the grid, which hands them on by id to thumbnails, rows and an open viewer. Pixels
 * come from the shared image loader, asynchronously unless it already holds them in memory.
 * Callbacks first check that their widget still exists, and image results also carry an attempt
 * number that must still be current.
 */
#include "feedback/inbox/FeedbackAttachmentViews.h"

#include "feedback/inbox/FeedbackAttachmentFiles.h"
#include "feedback/inbox/FeedbackImageLoader.h"
#include "feedback/inbox/FeedbackText.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/ThemedLabel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The type is lowercased first, so "IMAGE/PNG" counts as an image too. The grid's two loops both
// use this test, which gives each attachment either a thumbnail or a row, never both.
bool isImage(const FeedbackAttachment &a)
{
    return a.mime.toLower().startsWith(QLatin1String("image/"));
}

// popup() returns before the user has chosen, so the menu lives on the heap and deletes itself
// when it closes. The owner is the context of the connections: once it is destroyed, its actions
// can no longer run.
void popupMenu(QWidget *owner, const QPoint &globalPos, const QList<std::pair<QString, std::function<void()>>> &items)
{
    auto *menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[title, action] : items)
        QObject::connect(menu->addAction(title), &QAction::triggered, owner, action);
    menu->popup(globalPos);
}

} // namespace

// ---- thumbnail ----------------------------------------------------------------------------------

FeedbackThumbnail::FeedbackThumbnail(FeedbackAttachment attachment, QWidget *parent)
    : PlainButton(parent), m_attachment(std::move(attachment))
{
    setCursor(Qt::PointingHandCursor);
    // A click after a failed load tries again instead of opening the viewer. The attempt number
    // goes up before load(), because load() captures it to recognise its own result.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_failed) {
            m_failed = false;
            ++m_attempt;
            refreshTexts();
            update();
            load();
            return;
        }
        emit openRequested();
    });
    refreshTexts();
}

qreal FeedbackThumbnail::widthFor(const FeedbackAttachment &a)
{
    // The width keeps the image's shape at 112 high, within bounds: 800 x 600 gives 149.33, 1600 x
    // 900 would give 199.1 and is held at 192, and 100 x 1000 would give 11.2 and is raised to 40.
    // Requiring a height of at least 1 rules out a division by zero. Without usable dimensions the
    // thumbnail is a square.
    if (a.width && a.height && *a.height >= 1)
        return std::clamp(qreal(*a.width) * 112.0 / qreal(*a.height), 40.0, 192.0);
    return 112;
}

// Also true when the loader holds the pixels in memory although this widget never received them
// itself; paintEvent() makes the same lookup, so such an image is drawn without a load.
bool FeedbackThumbnail::hasImage() const
{
    return m_image || FeedbackImageLoader::shared().memoryImage(
                          FeedbackImageLoader::cacheKey(m_attachment.id, FeedbackImageLoader::thumbnailPixels));
}

QSize FeedbackThumbnail::sizeHint() const
{
    // Rounded up so that a fractional width is not cut: 149.33 becomes 150.
    return {int(std::ceil(widthFor(m_attachment))), 112};
}

void FeedbackThumbnail::setAttachment(const FeedbackAttachment &attachment)
{
    // Only the link and the texts change: an image already shown stays, and a failed load
    // tries the new link on the next click.
    m_attachment = attachment;
    refreshTexts();
}

void FeedbackThumbnail::refreshTexts()
{
    setToolTip(plainToolTip(m_failed ? QString(m_attachment.name + QStringLiteral(" could not be loaded. Click to try again.")) : m_attachment.name));
    setAccessibleName(m_failed ? QString(QStringLiteral("Try loading ") + m_attachment.name + QStringLiteral(" again"))
                               : QString(QStringLiteral("Open ") + m_attachment.name));
}

// Loading starts when the thumbnail is shown, not when it is built. A failed one is left alone
// here and waits for a click; otherwise every new show would repeat the request.
void FeedbackThumbnail::showEvent(QShowEvent *event)
{
    PlainButton::showEvent(event);
    if (!hasImage() && !m_failed)
        load();
}

void FeedbackThumbnail::load()
{
    if (m_loading || hasImage())
        return;
    // Keeps a second show event from starting another request while one is running.
    m_loading = true;
    // The thumbnail may be deleted before the image arrives; the guarded pointer is then null and
    // the callback returns without touching it.
    QPointer<FeedbackThumbnail> self(this);
    const int attempt = m_attempt;
    QCoro::Task<std::optional<QImage>> loading = FeedbackImageLoader::shared().image(m_attachment, FeedbackImageLoader::thumbnailPixels);
    QCoro::connect(std::move(loading), this, [self, attempt](std::optional<QImage> image) {
        if (!self)
            return;
        // Cleared before the attempt check, so that an outdated result also makes way for the next
        // load.
        self->m_loading = false;
        if (attempt != self->m_attempt)
            return;
        if (image)
            self->m_image = image;
        else
            self->m_failed = true;
        self->refreshTexts();
        self->update();
    });
}

void FeedbackThumbnail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isHovering())
        p.setOpacity(0.9);
    // Inset by half a pixel so that the one pixel wide border falls on whole pixels instead of
    // being blurred over two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    // The rounded clip is meant for the picture alone. It is undone before the border and the
    // focus ring are drawn, as it would cut off the outer half of the border's line. The hover
    // opacity was set before save() and therefore still applies to them.
    p.save();
    p.setClipPath(shape);
    std::optional<QImage> image = m_image;
    if (!image)
        image = FeedbackImageLoader::shared().memoryImage(FeedbackImageLoader::cacheKey(m_attachment.id, FeedbackImageLoader::thumbnailPixels));
    if (image) {
        // Scales the image until it covers the whole area, and the clip removes what sticks out. A
        // 400 x 100 image in an area of 191 x 111 is drawn at 444 x 111, losing 126.5 on the left
        // and on the right.
        const QSizeF scaled = QSizeF(image->size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(r.center().x() - scaled.width() / 2, r.center().y() - scaled.height() / 2, scaled.width(), scaled.height()), *image);
    } else {
        // While the image is loading, the plain fill is all that shows; the retry symbol is added
        // after a failure.
        p.fillRect(r, Theme::subtleFill());
        if (m_failed)
            paintSymbol(p, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16), QStringLiteral("arrow.clockwise"), Theme::textSecondary());
    }
    p.restore();
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    paintFocusRing(p, r, 6);
}

void FeedbackThumbnail::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's action runs later, so it gets its own copy and saves the attachment as it was
    // when the menu opened, even if setAttachment() replaces the member meanwhile.
    const FeedbackAttachment attachment = m_attachment;
    popupMenu(this, event->globalPos(), {{QStringLiteral("Save As\u2026"), [this, attachment] { feedbackfiles::saveAttachment(attachment, window()); }}});
}

// ---- file row -------------------------------------------------------------------------------------

FeedbackLogRow::FeedbackLogRow(FeedbackAttachment attachment, QWidget *parent) : PlainButton(parent), m_attachment(std::move(attachment))
{
    setCursor(Qt::PointingHandCursor);
    setProperty("qmElides", true);
    connect(this, &QAbstractButton::clicked, this, &FeedbackLogRow::open);
    refreshTexts();
}

void FeedbackLogRow::setAttachment(const FeedbackAttachment &attachment)
{
    // The name and the size text both count towards sizeHint(), so the layout has to ask for it
    // again, and the row has to be repainted.
    m_attachment = attachment;
    refreshTexts();
    updateGeometry();
    update();
}

void FeedbackLogRow::refreshTexts()
{
    setToolTip(plainToolTip(QStringLiteral("Open ") + m_attachment.name));
    setAccessibleName(QStringLiteral("Open ") + m_attachment.name);
    // The size drawn beside the name, for a screen reader too.
    setAccessibleDescription(feedbackByteSizeText(m_attachment.size));
}

void FeedbackLogRow::open()
{
    // A counter rather than a flag, since the row can be clicked again while a file is still
    // opening. After two clicks it is 2, and the progress mark stays until both have finished. The
    // result itself is ignored: the mark goes away after a failure as well.
    ++m_opening;
    update();
    QPointer<FeedbackLogRow> self(this);
    QCoro::Task<bool> opening = feedbackfiles::openAttachment(m_attachment, window());
    QCoro::connect(std::move(opening), this, [self](bool) {
        if (!self)
            return;
        --self->m_opening;
        self->update();
    });
}

QSize FeedbackLogRow::sizeHint() const
{
    const QFontMetrics name(appFont(12));
    QFont digits = tabularDigits(appFont(11));
    const int size = QFontMetrics(digits).horizontalAdvance(feedbackByteSizeText(m_attachment.size));
    // The same pieces, left to right, that paintEvent() lays out: margin, symbol, gap, name (at
    // most 320), gap, size text, gap, symbol, margin. A name of 100 and a size text of 40 add up
    // to 203. Change these numbers in both places together, or the name is shortened although
    // there seemed to be room.
    return {9 + 12 + 7 + std::min(name.horizontalAdvance(m_attachment.name), 320) + 7 + size + 7 + 12 + 9, name.height() + 12};
}

QSize FeedbackLogRow::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Lets a layout squeeze the row down to 160 even when the name is long; paintEvent() then
    // shortens the name.
    return {std::min(hint.width(), 160), hint.height()};
}

void FeedbackLogRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(isHovering() ? Theme::subtleFill() : Theme::cardBackground());
    p.setPen(QPen(Theme::hairline(), 1));
    p.drawRoundedRect(r, 6, 6);
    const qreal cy = height() / 2.0;
    qreal x = 9;
    paintSymbol(p, QRectF(x, cy - 6, 12, 12), QStringLiteral("doc.text"), Theme::textSecondary());
    x += 12 + 7;
    QFont digits = tabularDigits(appFont(11));
    const QString size = feedbackByteSizeText(m_attachment.size);
    const int sizeWidth = QFontMetrics(digits).horizontalAdvance(size);
    const qreal right = width() - 9 - 12 - 7;
    // The name takes what the fixed pieces leave over. With a size text of 40, a row 203 wide
    // leaves 175 - 40 - 7 - 28 = 100 for it, and a row 160 wide leaves 57. In a still narrower row
    // the result could turn negative, hence the floor of 0.
    const qreal nameWidth = std::max<qreal>(0, right - sizeWidth - 7 - x);
    p.setFont(appFont(12));
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(x, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(appFont(12)).elidedText(m_attachment.name, Qt::ElideMiddle, int(nameWidth)));
    p.setFont(digits);
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(right - sizeWidth, 0, sizeWidth, height()), Qt::AlignVCenter | Qt::AlignRight, size);
    if (m_opening > 0) {
        p.setPen(QPen(Theme::textSecondary(), 1.5));
        // Qt counts arc angles in sixteenths of a degree: the arc starts at the top and runs three
        // quarters of a circle counter-clockwise. It takes the place of the download symbol and
        // does not move.
        p.drawArc(QRectF(width() - 9 - 11, cy - 5.5, 11, 11), 90 * 16, 270 * 16);
    } else {
        paintSymbol(p, QRectF(width() - 9 - 12, cy - 6, 12, 12), QStringLiteral("arrow.down.circle"), Theme::textSecondary());
    }
    paintFocusRing(p, r, 6);
}

void FeedbackLogRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Both actions work on a copy taken now, for the same reason as in the thumbnail's menu.
    const FeedbackAttachment attachment = m_attachment;
    // "Open" from the menu downloads and opens without the row's progress mark.
    popupMenu(this, event->globalPos(),
              {{QStringLiteral("Open"), [this, attachment] { feedbackfiles::openAttachment(attachment, window()); }},
               {QStringLiteral("Save As\u2026"), [this, attachment] { feedbackfiles::saveAttachment(attachment, window()); }}});
}

// ---- viewer ---------------------------------------------------------------------------------------

class FeedbackImageViewer::ImageArea : public QWidget {
public:
    // The viewer is both the parent widget and the source of what is drawn. It owns this area and
    // outlives it, so a plain pointer is enough. The area keeps no state of its own, and the
    // viewer must call update() on it after a change.
    explicit ImageArea(FeedbackImageViewer *viewer) : QWidget(viewer), m_viewer(viewer) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QColor fill = Theme::subtleFill();
        fill.setAlphaF(0.4);
        p.fillRect(rect(), fill);
        const QRectF inner = QRectF(rect()).adjusted(12, 12, -12, -12);
        // A picture wins over a failure, and the waiting arc is what remains when there is
        // neither.
        if (m_viewer->m_image) {
            // Fits the whole image inside the area, unlike the thumbnail, which crops. Smaller
            // images are enlarged as well: 30 x 10 in an area of 300 x 200 is drawn at 300 x 100.
            const QSizeF s = QSizeF(m_viewer->m_image->size()).scaled(inner.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(inner.center().x() - s.width() / 2, inner.center().y() - s.height() / 2, s.width(), s.height()), *m_viewer->m_image);
        } else if (m_viewer->m_failed) {
            p.setFont(appFont(12));
            p.setPen(Theme::textSecondary());
            p.drawText(inner.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("This image could not be loaded. The link may have expired: reload the conversation."));
        } else {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Theme::textSecondary(), 2));
            p.drawArc(QRectF(inner.center().x() - 10, inner.center().y() - 10, 20, 20), 90 * 16, 270 * 16);
        }
    }

private:
    FeedbackImageViewer *m_viewer;
};

FeedbackImageViewer::FeedbackImageViewer(FeedbackAttachment attachment, FeedbackReload onReload, QWidget *parent)
    : QDialog(parent), m_attachment(std::move(attachment)), m_onReload(std::move(onReload))
{
    // Closing the dialog deletes it. That is why the grid holds it in a QPointer, and why the
    // callbacks below check theirs before using the viewer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(m_attachment.name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 14, 10);
    auto *name = new ThemedLabel(m_attachment.name, appFont(13, 600), Theme::Role::textPrimary, 1.0, this);
    name->setProperty("qmElides", true);
    name->setMinimumWidth(40);
    // The label's own width is ignored, so a long file name cannot force the dialog wider; the
    // stretch factor gives it the space beside the button.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(name, 1);
    auto *close = new AppButton(QStringLiteral("Close"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(new HairlineDivider(this));
    m_area = new ImageArea(this);
    m_area->setAccessibleName(m_attachment.name);
    column->addWidget(m_area, 1);
    column->addWidget(new HairlineDivider(this));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(14, 10, 14, 10);
    footer->setSpacing(8);
    m_footer = new ThemedLabel(QString(), appFont(11), Theme::Role::textSecondary, 1.0, this);
    m_footer->setWordWrap(true);
    footer->addWidget(m_footer, 1);
    m_reload = new AppButton(QStringLiteral("Reload conversation"), QStringLiteral("arrow.clockwise"), AppButtonVariant::ghost,
                             AppButtonSize::small, this);
    footer->addWidget(m_reload);
    auto *save = new AppButton(QStringLiteral("Save As\u2026"), QStringLiteral("arrow.down.to.line"), AppButtonVariant::outline,
                               AppButtonSize::small, this);
    footer->addWidget(save);
    column->addLayout(footer);

    connect(save, &QAbstractButton::clicked, this, [this] {
        // An earlier message is removed before the new try, so that the footer does not show an
        // old problem while saving.
        m_problem.reset();
        render();
        QPointer<FeedbackImageViewer> self(this);
        QCoro::Task<bool> saving = feedbackfiles::saveAttachment(m_attachment, this);
        QCoro::connect(std::move(saving), this, [self](bool ok) {
            if (self && !ok) {
                self->m_problem = QStringLiteral("This image could not be saved. The link may have expired: reload the conversation.");
                self->render();
            }
        });
    });
    connect(m_reload, &QAbstractButton::clicked, this, [this] {
        // Without a reload function there is nothing to call, and a reload that is still running
        // must finish before another starts.
        if (!m_onReload || m_reloading)
            return;
        m_reloading = true;
        render();
        QPointer<FeedbackImageViewer> self(this);
        QCoro::connect(m_onReload(), this, [self] {
            if (!self)
                return;
            self->m_reloading = false;
            // The advice to reload has been followed, so the message from a failed save goes too.
            self->m_problem.reset();
            // The image is requested again only if it had failed. load() uses the attachment held
            // at that moment, including a fresh link that setAttachment() delivered during the
            // reload. The attempt number has to go up first, because load() captures it.
            if (self->m_failed) {
                self->m_failed = false;
                ++self->m_attempt;
                self->load();
            }
            self->render();
        });
    });

    // The dialog is sized to the focused window, or else to the first top-level window. The fixed
    // size serves when there is no window at all.
    QSizeF window(1180, 760);
    if (QWindow *w = QGuiApplication::focusWindow())
        window = w->size();
    else if (!QGuiApplication::topLevelWindows().isEmpty())
        window = QGuiApplication::topLevelWindows().front()->size();
    const QSizeF size = sheetSize(m_attachment, window);
    resize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    // Called before load() so that the footer and the reload button are already right while the
    // image is on its way.
    render();
    load();
}

QSizeF FeedbackImageViewer::sheetSize(const FeedbackAttachment &a, QSizeF window)
{
    // Of the window's width, 80 stays free around the sheet and 24 is the image area's padding of
    // 12 on both sides. The height is handled alike, with 114 for everything around the picture.
    // The lower bounds keep the space positive in a tiny window.
    const qreal availableWidth = std::max<qreal>(window.width() - 80 - 24, 400);
    const qreal availableHeight = std::max<qreal>(window.height() - 80 - 114, 300);
    if (a.width && a.height && *a.width > 0 && *a.height > 0) {
        // The factor never exceeds 1, so a small image does not blow up the sheet. In a window of
        // 1180 x 760, an image of 2000 x 1000 is scaled by 0.538 and gives a sheet of 1100 x 652.
        // One of 100 x 100 keeps its scale, and the minimums raise the sheet to 520 x 300.
        const qreal scale = std::min({availableWidth / qreal(*a.width), availableHeight / qreal(*a.height), 1.0});
        return {std::max<qreal>(qreal(*a.width) * scale + 24, 520), std::max<qreal>(qreal(*a.height) * scale + 114, 300)};
    }
    // Without dimensions the sheet takes a general size, at most 760 x 640, or less if the window
    // is smaller.
    return {std::min<qreal>(availableWidth + 24, 760), std::min<qreal>(availableHeight + 114, 640)};
}

QString FeedbackImageViewer::detailsText(const FeedbackAttachment &a)
{
    QStringList parts;
    // The dimensions are left out unless both are known; the byte size then stands alone, without
    // a separator.
    if (a.width && a.height)
        parts << QString::number(*a.width) + QStringLiteral(" x ") + QString::number(*a.height);
    parts << feedbackByteSizeText(a.size);
    return parts.join(QStringLiteral(" \u00b7 "));
}

void FeedbackImageViewer::setAttachment(const FeedbackAttachment &attachment)
{
    // Replaces the record and nothing else: the shown image stays, and no load starts. The new
    // link is used by the next save or load, and the footer follows at the next render().
    m_attachment = attachment;
}

void FeedbackImageViewer::load()
{
    // No pixel size is given here, whereas the thumbnail asks for its own, so the viewer does not
    // settle for the small picture.
    const QString key = FeedbackImageLoader::cacheKey(m_attachment.id, std::nullopt);
    if (auto cached = FeedbackImageLoader::shared().memoryImage(key)) {
        m_image = cached;
        render();
        return;
    }
    QPointer<FeedbackImageViewer> self(this);
    const int attempt = m_attempt;
    QCoro::Task<std::optional<QImage>> loading = FeedbackImageLoader::shared().image(m_attachment, std::nullopt);
    QCoro::connect(std::move(loading), this, [self, attempt](std::optional<QImage> image) {
        // A result from an earlier attempt is dropped, so it cannot overwrite the state of a newer
        // one.
        if (!self || attempt != self->m_attempt)
            return;
        if (image)
            self->m_image = image;
        else
            self->m_failed = true;
        self->render();
    });
}

// Brings the footer, the reload button and the image area in line with the fields. Call it after
// changing m_problem, m_failed, m_reloading or m_image, since nothing else updates these widgets.
void FeedbackImageViewer::render()
{
    if (m_problem) {
        m_footer->setColorRole(Theme::Role::negativeRed);
        m_footer->setText(*m_problem);
    } else {
        m_footer->setColorRole(Theme::Role::textSecondary);
        m_footer->setText(detailsText(m_attachment));
    }
    // Reloading is offered only after a failed load or save, and only if the grid was given a
    // function for it.
    m_reload->setVisible(m_onReload && (m_failed || m_problem));
    m_reload->setLoading(m_reloading);
    m_reload->setEnabled(!m_reloading);
    m_area->update();
}

void FeedbackImageViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::cardBackground());
}

// ---- grid -------------------------------------------------------------------------------------------

FeedbackAttachmentGrid::FeedbackAttachmentGrid(QList<FeedbackAttachment> attachments, bool alignEnd, FeedbackReload onReload, QWidget *parent)
    : QWidget(parent), m_attachments(std::move(attachments)), m_onReload(std::move(onReload))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const Qt::Alignment side = alignEnd ? Qt::AlignRight : Qt::AlignLeft;
    QHBoxLayout *thumbs = nullptr;
    for (const FeedbackAttachment &a : std::as_const(m_attachments)) {
        if (!isImage(a))
            continue;
        // The row is created at the first image, so a message with files alone gets no empty row
        // and no extra spacing above them.
        if (!thumbs) {
            thumbs = new QHBoxLayout;
            thumbs->setSpacing(8);
            // The stretch pushes the thumbnails to their side: before them when they belong at the
            // end, after them (added below the loop) otherwise.
            if (alignEnd)
                thumbs->addStretch(1);
            column->addLayout(thumbs);
        }
        auto *thumb = new FeedbackThumbnail(a, this);
        // The click handler keeps the id, not the attachment, and looks up the current copy when
        // clicked. The viewer thus opens with the newest link that setAttachments() has delivered.
        const qint64 id = a.id;
        connect(thumb, &FeedbackThumbnail::openRequested, this, [this, id] {
            for (const FeedbackAttachment &current : std::as_const(m_attachments))
                if (current.id == id)
                    openViewer(current);
        });
        thumbs->addWidget(thumb);
        m_thumbnails << thumb;
    }
    if (thumbs && !alignEnd)
        thumbs->addStretch(1);
    // A second pass places the files below the images, whatever their order in the list.
    for (const FeedbackAttachment &a : std::as_const(m_attachments)) {
        if (isImage(a))
            continue;
        auto *row = new FeedbackLogRow(a, this);
        column->addWidget(row, 0, side);
        m_rows << row;
    }
}

// Matches by id and updates existing widgets only. An attachment with a new id gets no thumbnail
// or row, and one absent from the list keeps its widget, so the list must describe the same
// attachments the grid was built with.
void FeedbackAttachmentGrid::setAttachments(const QList<FeedbackAttachment> &attachments)
{
    m_attachments = attachments;
    // Links expire: every thumbnail and file row takes its attachment's fresh link.
    for (const FeedbackAttachment &a : attachments) {
        for (FeedbackThumbnail *thumb : std::as_const(m_thumbnails))
            if (thumb->attachment().id == a.id)
                thumb->setAttachment(a);
        for (FeedbackLogRow *row : std::as_const(m_rows))
            if (row->attachment().id == a.id)
                row->setAttachment(a);
    }
    // The pointer is null once the viewer has been closed and deleted. The viewer's attachment is
    // recognised by the id that openViewer() stored as a property.
    if (m_viewer)
        for (const FeedbackAttachment &a : attachments)
            if (a.id == m_viewer->property("qmAttachment").toLongLong())
                m_viewer->setAttachment(a);
}

void FeedbackAttachmentGrid::openViewer(const FeedbackAttachment &attachment)
{
    // One viewer at a time: the old one deletes itself after closing, so the pointer can be reused
    // for the new one.
    if (m_viewer)
        m_viewer->close();
    m_viewer = new FeedbackImageViewer(attachment, m_onReload, this);
    m_viewer->setProperty("qmAttachment", attachment.id);
    // Returns at once instead of waiting for the dialog to close, so fresh attachments can still
    // reach the viewer while it is open.
    m_viewer->open();
}

#include "moc_FeedbackAttachmentViews.cpp"
