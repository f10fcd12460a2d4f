/*
 * Builds the icon generator screen once and then keeps it in step with its view model. Each change
 * signal from the model runs refresh(), which copies the model's state into the widgets and
 * rebuilds the preview only when its content differs. Typing and clicks go the other way, into the
 * model's setters and actions. The model is held by reference, so it must outlive the view. Tiles,
 * chips and the credits badge paint themselves, and the chip's text, colour and size come from
 * shared functions so that measuring and painting agree.
 */
#include "icons/IconGeneratorView.h"

#include "ui/controls/Retire.h"
#include "ui/ImageLoader.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/RowActivation.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace {
constexpr qreal kPreviewRadius = 22;

// Starts hidden, so it takes no room in the form until setError() finds a message for its field.
QLabel *errorLabel(QWidget *parent)
{
    auto *label = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The presence of the key decides, not the text: an empty message still shows the label. A missing
// key hides it and clears the previous message.
void setError(QLabel *label, const QHash<QString, QString> &errors, const QString &key)
{
    const auto it = errors.constFind(key);
    label->setVisible(it != errors.constEnd());
    label->setText(it != errors.constEnd() ? *it : QString());
}

// The save control of a tile: a white arrow on a half-transparent black disc.
class SaveIconButton : public PlainButton {
public:
    explicit SaveIconButton(QWidget *parent) : PlainButton(parent)
    {
        setFixedSize(26, 26);
        setToolTip(QStringLiteral("Save icon"));
        setAccessibleName(QStringLiteral("Save icon"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Alpha 128 of 255 is about half opaque; hovering raises it to 170, about two thirds.
        p.setBrush(QColor(0, 0, 0, isHovering() ? 170 : 128));
        // The inset leaves a 24-pixel disc in the 26-pixel button, so the smoothed edge is not cut
        // off at the widget's bounds.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        kit::paintSymbol(p, QStringLiteral("arrow.down"), Qt::white, QRectF(rect()), 14);
        paintFocusRing(p, QRectF(rect()), height() / 2.0);
    }
};

// The status and the size are fixed at construction. A new status arrives as a new chip, because
// the status is part of the key that makes rebuildPreview() replace the content.
class StatusChip : public QWidget {
public:
    explicit StatusChip(QString status, QWidget *parent) : QWidget(parent), m_status(std::move(status))
    {
        setFixedSize(iconStatusChipSize(m_status).toSize());
        setAccessibleName(iconStatusText(m_status));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIconStatusChip(p, QRectF(rect()), m_status);
    }

private:
    QString m_status;
};

// The dashed placeholder of the empty preview.
class PlaceholderTile : public QWidget {
public:
    explicit PlaceholderTile(QWidget *parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumSize(10, 10);
    }
    bool hasHeightForWidth() const override { return true; }
    // Asking for a height equal to the width keeps the placeholders square as the card grows. The
    // layout calls this only because hasHeightForWidth() returns true.
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(width(), height());
        // Centred across the width but kept at the top, the same placement IconTile uses for its
        // image.
        const QRectF square((width() - side) / 2, 0, side, side);
        QPen pen(Theme::hairline(), 1.5, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Half of the 1.5-wide pen, 0.75, falls outside the path, so the inset of 1 keeps the
        // whole stroke within the square.
        p.drawRoundedRect(square.adjusted(1, 1, -1, -1), kPreviewRadius, kPreviewRadius);
        kit::paintSymbol(p, QStringLiteral("app.dashed"), Theme::textTertiary(), square, 28);
    }
};
} // namespace

// Capitalises each word between spaces and lowers the rest: "soft GRADIENT" becomes "Soft
// Gradient". "3d" needs its own case, since the loop would upper-case only the digit and leave
// "3d". Empty words from double spaces are kept, so the spacing survives.
QString iconStyleLabel(const QString &style)
{
    if (style == QLatin1String("3d"))
        return QStringLiteral("3D");
    QStringList words = style.split(QLatin1Char(' '));
    for (QString &w : words)
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString iconStatusText(const QString &status)
{
    // The added space keeps "3d" from matching the special case for styles. It splits into "3d"
    // and an empty word, joins back to "3d " and is trimmed to "3d". Any other status is
    // capitalised like a style.
    return iconStyleLabel(status == QLatin1String("3d") ? QStringLiteral("3d ") : status).trimmed();
}

QColor iconStatusColor(const QString &status)
{
    if (status == QLatin1String("completed"))
        return QColor(52, 199, 89);
    if (status == QLatin1String("failed"))
        return QColor(255, 59, 48);
    // Any status other than the two above gets orange, including a value this code does not know.
    return QColor(255, 149, 0);
}

// Fills a pill with a faint tint of the status colour and centres the text in it. The text is not
// shortened to fit, so the caller should give a rectangle at least as large as
// iconStatusChipSize() returns.
void paintIconStatusChip(QPainter &p, const QRectF &rect, const QString &status)
{
    const QColor color = iconStatusColor(status);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(color, 0.15));
    p.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    p.setPen(Theme::textFor(color));
    p.setFont(appFont(11, 600));
    p.drawText(rect, Qt::AlignCenter, iconStatusText(status));
}

QSizeF iconStatusChipSize(const QString &status)
{
    // The font must stay the same as in paintIconStatusChip(), or the measured width no longer
    // fits the drawn text. The 16 extra leaves 8 at each end: a text 50 wide gives a chip 66 wide.
    const QFontMetricsF fm(appFont(11, 600));
    return {fm.horizontalAdvance(iconStatusText(status)) + 16, 20};
}

// ---- save dialog ------------------------------------------------------------------------------

DialogSaveFileChooser::DialogSaveFileChooser(QWidget *screen, QObject *parent) : SaveFileChooser(parent), m_window(screen)
{
}

// Shows the dialog without blocking and suspends until it finishes. The result is empty when the
// user cancels, when the dialog is destroyed while waiting, or when no file is selected.
QCoro::Task<std::optional<QString>> DialogSaveFileChooser::chooseSaveFile(QString proposedName)
{
    // The dialog deletes itself on closing and can also go with its parent window, so it is held
    // by a guarded pointer that turns null instead of dangling.
    QPointer<QFileDialog> dialog = new QFileDialog(m_window, QStringLiteral("Save Image"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    // A name typed without an extension gets this one: "icon" is returned as "icon.png".
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(proposedName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    // The task is made before it is awaited (this compiler can destroy the temporaries of a
    // co_await expression twice).
    QCoro::Task<std::optional<int>> finishing = qCoro(dialog.data(), &QFileDialog::finished, std::chrono::milliseconds{-1});
    const std::optional<int> result = co_await std::move(finishing);
    // The null test comes first because the lines below read the selection from the dialog itself.
    if (!dialog || !result || *result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

// ---- tile -------------------------------------------------------------------------------------

IconTile::IconTile(QString url, qreal side, qreal radius, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_side(side), m_radius(radius), m_save(new SaveIconButton(this))
{
    // A positive side makes a fixed square. Zero, which the preview passes, lets the tile take the
    // width of its grid column.
    if (m_side > 0)
        setFixedSize(int(m_side), int(m_side));
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(QStringLiteral("Icon"));
    connect(m_save, &QAbstractButton::clicked, this, [this] { emit saveRequested(m_url); });
    kit::followTheme(this);
    // Only http(s) addresses are fetched; a failed image keeps its placeholder.
    if (auto url = ImageLoader::fetchableURL(m_url)) {
        // An image already in memory is shown from the first paint, with no signal connection or
        // request.
        m_image = ImageLoader::shared().memoryImage(*url);
        if (!m_image) {
            const QUrl address = *url;
            // The loader is shared, so its signal reports images other tiles asked for too, and
            // each tile picks out its own address. With `this` as the context, the connection ends
            // when a preview rebuild destroys the tile.
            connect(&ImageLoader::shared(), &ImageLoader::imageLoaded, this, [this, address](const QUrl &loaded) {
                if (loaded != address)
                    return;
                m_image = ImageLoader::shared().memoryImage(address);
                update();
            });
            // Requested after connecting, so an answer that comes at once is not missed.
            ImageLoader::shared().request(address);
        }
    }
}

QSize IconTile::sizeHint() const
{
    return m_side > 0 ? QSize(int(m_side), int(m_side)) : QSize(180, 180);
}

// Keeps the save button 8 pixels inside the lower right corner of the painted square, not of the
// widget. For a tile of 300 by 200 the square is 200 wide and starts at x 50, so the 26-pixel
// button goes to x 216, y 166.
void IconTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const qreal side = std::min(width(), height());
    const qreal x = (width() - side) / 2;
    m_save->move(int(x + side - m_save->width() - 8), int(side - m_save->height() - 8));
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = std::min(width(), height());
    // Must match the square worked out in resizeEvent(), or the save button drifts away from the
    // image's corner.
    const QRectF square((width() - side) / 2, 0, side, side);
    QPainterPath clip;
    clip.addRoundedRect(square, m_radius, m_radius);
    if (m_image) {
        p.save();
        p.setClipPath(clip);
        // Scaled to device pixels for a sharp result: a 180 square at ratio 2 needs a 360-pixel
        // image.
        const QImage scaled = m_image->scaled(square.size().toSize() * devicePixelRatioF(), Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation);
        const QSizeF drawn = QSizeF(scaled.size()) / devicePixelRatioF();
        // The size is back in logical units here. An image that is not square keeps its
        // proportions, so it is centred and leaves bands on two sides.
        p.drawImage(QRectF(square.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), scaled);
        p.restore();
    } else {
        p.fillPath(clip, Theme::subtleFill());
    }
    // Drawn last so that the border lies over the image's edge, and after restore() has lifted the
    // rounded clip.
    kit::strokeInside(p, square, m_radius, Theme::hairline(), 1);
}

void IconTile::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu has to outlive this function; it is allocated on the
    // heap and deletes itself on closing.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Save Image\u2026"), this, [this] { emit saveRequested(m_url); });
    menu->popup(event->globalPos());
}

// ---- credits badge ----------------------------------------------------------------------------

CreditsBadge::CreditsBadge(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Credits"));
    kit::followTheme(this);
}

// Takes an empty context as zero credits. The geometry update is needed because sizeHint() changes
// height when a context appears or goes away.
void CreditsBadge::setValues(std::optional<IconGeneratorContext> context)
{
    m_context = std::move(context);
    setAccessibleDescription(QString::number(m_context ? m_context->credits : 0));
    updateGeometry();
    update();
}

// Low means not enough for one more generation; a balance exactly equal to the cost is not low.
// This is the opposite of the credit test behind the generate button.
bool CreditsBadge::isLow() const
{
    return (m_context ? m_context->credits : 0) < IconGeneratorViewModel::generationCost;
}

// Scales the balance to the 150-wide bar: 30 credits of 120 give 37.5. A balance above the
// allowance is cut to it, so 200 of 120 fills the bar, and a negative one gives 0. The divisor is
// at least 1, so an allowance of 0 gives an empty bar and no division by zero.
qreal CreditsBadge::fillWidth() const
{
    if (!m_context)
        return 0;
    const qint64 shown = std::max<qint64>(0, std::min(m_context->credits, m_context->allowance));
    return qreal(shown) * 150.0 / qreal(std::max<qint64>(m_context->allowance, 1));
}

QString CreditsBadge::resetText() const
{
    if (!m_context)
        return {};
    return QStringLiteral("Resets ") + m_context->resetsOn + QStringLiteral(" \u00B7 ")
        + QString::number(IconGeneratorViewModel::generationCost) + QStringLiteral(" per generation");
}

// The taller hint makes room for the lines that are painted only when there is a context.
QSize CreditsBadge::sizeHint() const
{
    return {220, m_context ? 84 : 52};
}

void CreditsBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal right = width();
    const QColor strong = isLow() ? Theme::negativeRed() : Theme::textPrimary();
    qreal y = 0;
    p.setFont(kit::trackedFont(10, 500, 0.6));
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(0, y, right, 14), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("CREDITS"));
    y += 16;
    const QString credits = QString::number(m_context ? m_context->credits : 0);
    const QFont big = tabularDigits(appFont(26, 600));
    const QFont small = appFont(13);
    QString allowance;
    // showsAllowance() must be true only when there is a context, because the next line reads from
    // it.
    if (showsAllowance())
        allowance = QStringLiteral("/ ") + QString::number(m_context->allowance);
    // The row is laid out from the right edge, with a gap of 4 between the numbers. At a width of
    // 220, an allowance text 40 wide gives 44 here; credits 45 wide then run from 131 to 176, and
    // the allowance from 180 to 220.
    const qreal allowanceWidth = allowance.isEmpty() ? 0 : QFontMetricsF(small).horizontalAdvance(allowance) + 4;
    // The two texts differ in size, so both are drawn from this one baseline rather than centred
    // in a rectangle.
    const qreal baseline = y + QFontMetricsF(big).ascent();
    p.setFont(big);
    p.setPen(Theme::textFor(strong));
    const qreal creditsWidth = QFontMetricsF(big).horizontalAdvance(credits);
    p.drawText(QPointF(right - allowanceWidth - creditsWidth, baseline), credits);
    if (!allowance.isEmpty()) {
        p.setFont(small);
        p.setPen(Theme::textSecondary());
        p.drawText(QPointF(right - allowanceWidth + 4, baseline), allowance);
    }
    y = baseline + QFontMetricsF(big).descent() + 4;
    if (showsAllowance()) {
        // The track's width must equal the 150 that fillWidth() scales to, or a full balance would
        // not end at its right edge.
        const QRectF track(right - 150, y, 150, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(track, 2.5, 2.5);
        const qreal fill = fillWidth();
        if (fill > 0) {
            p.setBrush(strong);
            p.drawRoundedRect(QRectF(track.left(), y, fill, 5), 2.5, 2.5);
        }
        // The 5 of the bar plus a gap of 6 before the reset line.
        y += 11;
    }
    if (m_context) {
        p.setFont(appFont(11));
        p.setPen(Theme::textSecondary());
        p.drawText(QRectF(0, y, right, 16), Qt::AlignRight | Qt::AlignVCenter, resetText());
    }
}

// ---- screen -----------------------------------------------------------------------------------

IconGeneratorView::IconGeneratorView(IconGeneratorViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_chooser(new DialogSaveFileChooser(this, this))
{
    // The chooser is a child of this view, so it lives no longer than the view does.
    m_model.setSaveFileChooser(m_chooser);
    setWindowTitle(QStringLiteral("Icon Generator"));
    // Comes before the signal connection and the first refresh(), since both use the widgets
    // created here.
    build();
    connect(&m_model, &IconGeneratorViewModel::changed, this, &IconGeneratorView::refresh);
    kit::followTheme(this, [this] { applyTheme(); });
    applyTheme();
    refresh();
}

IconGeneratorView::~IconGeneratorView() = default;

void IconGeneratorView::applyTheme()
{
    kit::applyPageBackground(this, m_scroll);
    // The colours are written into the sheet as text, so this has to run again on each theme
    // change. name() alone drops the alpha; the background uses the ARGB form to keep its 0.7
    // opacity.
    if (m_description) {
        // The colours go into the style sheet: a widget with a style sheet ignores its own
        // palette, and the dark appearance showed light-grey paper with dark text.
        m_description->setStyleSheet(
            QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 6px; background: %2; color: %3; }")
                .arg(Theme::hairline().name(), Theme::opacity(Theme::subtleFill(), 0.7).name(QColor::HexArgb),
                     Theme::textPrimary().name()));
    }
}

void IconGeneratorView::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    const kit::PageColumn page = kit::makePageColumn(m_scroll, 1080);
    QWidget *column = page.column;
    QVBoxLayout *col = page.layout;
    col->setSpacing(20);
    col->setAlignment(Qt::AlignTop);

    m_offline = new OfflineBanner(column);
    col->addWidget(m_offline);

    // Header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new ThemedLabel(QStringLiteral("Icon Generator"), kit::trackedFont(26, 600, -0.5), Theme::Role::textPrimary));
    auto *subtitle = new ThemedLabel(QStringLiteral("Turn a one-line description into four App Store ready icons, masked and "
                                                    "centred to read clearly at thumbnail size."),
                                     appFont(13), Theme::Role::textSecondary);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(16);
    m_badge = new CreditsBadge(column);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    col->addLayout(header);

    col->addWidget(new HairlineDivider(column));

    // Form and preview.
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    cards->setAlignment(Qt::AlignTop);
    auto *form = new Card(16, nullptr, column);
    // The form keeps this width and the preview, added with stretch 1, takes the rest of the row.
    form->setFixedWidth(340);
    form->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    QVBoxLayout *fl = form->contentLayout();
    fl->setSpacing(8);
    fl->addWidget(new ThemedLabel(QStringLiteral("App name"), appFont(12, 500), Theme::Role::textSecondary));
    m_appName = new AppTextField(QStringLiteral("e.g. Focus Timer"), form);
    m_appName->setAccessibleName(QStringLiteral("App name"));
    // refresh() also fires this signal when it sets the text. The comparison stops that echo from
    // going back into the model.
    connect(m_appName, &AppTextField::textChanged, this, [this](const QString &t) {
        if (t != m_model.appName())
            m_model.setAppName(t);
    });
    fl->addWidget(m_appName);
    m_appNameError = errorLabel(form);
    fl->addWidget(m_appNameError);
    fl->addSpacing(6);
    fl->addWidget(new ThemedLabel(QStringLiteral("Description"), appFont(12, 500), Theme::Role::textSecondary));
    m_description = new QPlainTextEdit(form);
    m_description->setFixedHeight(90);
    m_description->setFont(appFont(13));
    m_description->setAccessibleName(QStringLiteral("Description"));
    // Tab moves on to the next control instead of putting a tab character into the description.
    m_description->setTabChangesFocus(true);
    kit::ringFocusOf(m_description, m_description, 4);
    // This signal carries no text, so it is read back from the editor; the comparison stops the
    // echo from refresh() here too.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_description->toPlainText();
        if (t != m_model.prompt())
            m_model.setPrompt(t);
    });
    fl->addWidget(m_description);
    m_descriptionError = errorLabel(form);
    fl->addWidget(m_descriptionError);
    fl->addSpacing(6);
    fl->addWidget(new ThemedLabel(QStringLiteral("Style"), appFont(12, 500), Theme::Role::textSecondary));
    // Starts without options; refresh() fills them in from the context's styles.
    m_stylePicker = new SegmentedPills({}, m_model.style(), form);
    m_stylePicker->setAccessibleName(QStringLiteral("Style"));
    connect(m_stylePicker, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) { m_model.setStyle(v.toString()); });
    fl->addWidget(m_stylePicker, 0, Qt::AlignLeft);
    m_styleError = errorLabel(form);
    fl->addWidget(m_styleError);
    fl->addSpacing(6);
    m_errorRow = new QWidget(form);
    auto *er = new QHBoxLayout(m_errorRow);
    er->setContentsMargins(0, 0, 0, 0);
    er->setSpacing(6);
    er->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, Theme::Role::negativeRed), 0, Qt::AlignTop);
    m_errorText = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed);
    m_errorText->setWordWrap(true);
    er->addWidget(m_errorText, 1);
    fl->addWidget(m_errorRow);
    // The title is only a starting value: the refresh() at the end of the constructor replaces it.
    m_generate = new AppButton(QStringLiteral("Out of credits"), QStringLiteral("wand.and.stars"), AppButtonVariant::primary,
                               AppButtonSize::regular, form);
    m_generate->setFullWidth(true);
    connect(m_generate, &QAbstractButton::clicked, this, [this] { m_model.generate(); });
    fl->addWidget(m_generate);
    cards->addWidget(form, 0, Qt::AlignTop);

    auto *preview = new Card(16, nullptr, column);
    preview->setMinimumHeight(440);
    // As tall as its content for the card's width (the tiles are squares as wide as their column),
    // so the history follows right below the cards.
    preview->contentLayout()->addWidget(new ThemedLabel(QStringLiteral("Preview"), appFont(12, 500), Theme::Role::textSecondary));
    // A layout of its own lets rebuildPreview() swap the content while the "Preview" label above
    // it stays.
    m_previewLayout = new QVBoxLayout;
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    preview->contentLayout()->addLayout(m_previewLayout);
    // Takes up the spare height when the content is shorter than the card's minimum of 440, which
    // keeps the content at the top.
    preview->contentLayout()->addStretch(1);
    // Not top-aligned: an aligned item gets its size hint's height, not its height for the width.
    cards->addWidget(preview, 1);
    col->addLayout(cards);

    // History.
    m_historySection = new QWidget(column);
    auto *hl = new QVBoxLayout(m_historySection);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(10);
    hl->addWidget(new ThemedLabel(QStringLiteral("History"), kit::trackedFont(15, 600, -0.2), Theme::Role::textPrimary));
    auto *list = new HistoryListView(m_historySection);
    m_historyList = list;
    // The model and the delegate are given the list as parent because setModel() and
    // setItemDelegate() do not take ownership.
    m_historyModel = new HistoryListModel(list);
    list->setModel(m_historyModel);
    auto *delegate = new HistoryCardDelegate(list);
    list->setItemDelegate(delegate);
    connect(delegate, &HistoryCardDelegate::selectRequested, this, [this](const IconGeneration &g) { m_model.select(g); });
    connect(delegate, &HistoryCardDelegate::saveRequested, this, [this](const QString &url) { m_model.saveImage(url); });
    // Return on the focused card and a screen reader's press show it, as a click on its header
    // does; the preview then offers its images' saving.
    rowactivation::install(list, [this](const QModelIndex &index) {
        // An invalid index, or a row past the end of the current history, selects nothing.
        if (index.isValid() && index.row() < m_historyModel->history().size())
            m_model.select(m_historyModel->history().at(index.row()));
    });
    // A reset can change the number of cards, so the list's height is fitted again after each one.
    connect(m_historyModel, &QAbstractItemModel::modelReset, list, [list] { list->fitHeight(); });
    hl->addWidget(list);
    col->addWidget(m_historySection);
    col->addStretch(1);
}

// A missing context reads the same as too few credits, so the button says "Out of credits" until a
// context is there.
QString IconGeneratorView::generateTitle() const
{
    const auto &context = m_model.context();
    if (context && context->credits >= IconGeneratorViewModel::generationCost)
        return QStringLiteral("Generate ") + QString::number(IconGeneratorViewModel::generationCost) + QStringLiteral(" icons");
    return QStringLiteral("Out of credits");
}

// Needs a name, a description, a context and enough credits for one generation. The context is
// tested before its credits are read.
bool IconGeneratorView::generateEnabled() const
{
    const auto &context = m_model.context();
    return !m_model.appName().isEmpty() && !m_model.prompt().isEmpty() && context
        && context->credits >= IconGeneratorViewModel::generationCost;
}

// Finds only real icons: the placeholders are another type, so the list is empty until a
// generation has images.
QList<IconTile *> IconGeneratorView::previewTiles() const
{
    return m_previewContent ? m_previewContent->findChildren<IconTile *>() : QList<IconTile *>();
}

// Brings every part of the screen in line with the model. It may run often, so the text fields,
// the style options and the preview are touched only when they differ.
void IconGeneratorView::refresh()
{
    const auto &context = m_model.context();
    m_offline->setVisible(m_model.isOffline());
    m_badge->setValues(context);
    if (m_appName->text() != m_model.appName())
        m_appName->setText(m_model.appName());
    // setPlainText() resets the cursor and the undo history, so writing back the same text would
    // disturb someone typing.
    if (m_description->toPlainText() != m_model.prompt())
        m_description->setPlainText(m_model.prompt());

    QList<SegmentedPills::Option> options;
    // Until a context arrives, "flat" is the only style on offer.
    const QStringList styles = context ? context->styles : QStringList{QStringLiteral("flat")};
    for (const QString &s : styles)
        options.append({iconStyleLabel(s), s});
    // Comparing values is enough, as the labels are derived from them. The size test comes first
    // and keeps the index within both lists; the loop stops at the first difference.
    bool same = options.size() == m_stylePicker->options().size();
    for (qsizetype i = 0; same && i < options.size(); ++i)
        same = options.at(i).value == m_stylePicker->options().at(i).value;
    if (!same)
        m_stylePicker->setOptions(options);
    // Set after the options, so that the model's style is looked for among the new ones.
    m_stylePicker->setSelection(m_model.style());

    // These keys must match the ones the model files its field errors under, or the message stays
    // hidden.
    setError(m_appNameError, m_model.fieldErrors(), QStringLiteral("app_name"));
    setError(m_descriptionError, m_model.fieldErrors(), QStringLiteral("description"));
    setError(m_styleError, m_model.fieldErrors(), QStringLiteral("style"));
    m_errorRow->setVisible(m_model.errorMessage().has_value());
    m_errorText->setText(m_model.errorMessage().value_or(QString()));
    m_generate->setTitle(generateTitle());
    m_generate->setEnabled(generateEnabled());
    m_generate->setLoading(m_model.isGenerating());

    rebuildPreview();

    const bool history = context && !context->history.isEmpty();
    m_historySection->setVisible(history);
    // Without history the model is emptied as well as hidden, so no old cards are left in it.
    m_historyModel->setHistory(history ? context->history : QList<IconGeneration>());
}

void IconGeneratorView::rebuildPreview()
{
    const auto &g = m_model.activeGeneration();
    // Rebuild only when what the preview shows changes.
    QString key;
    // Joins everything the preview shows. Id 7, name Focus, completed, images a and b, no error
    // and no stall give "7|Focus|completed|a b||w". Anything new that the preview shows has to be
    // added here, or a change to it would leave the old content standing.
    if (g)
        key = QString::number(g->id) + QLatin1Char('|') + g->appName.value_or(QString()) + QLatin1Char('|') + g->status
            + QLatin1Char('|') + g->images.join(QLatin1Char(' ')) + QLatin1Char('|') + g->error.value_or(QString())
            + QLatin1Char('|') + (m_model.pollStalled() ? QLatin1Char('s') : QLatin1Char('w'));
    else
        key = QStringLiteral("none");
    // The content pointer is tested as well, so the first call builds the preview whatever the key
    // is.
    if (key == m_previewKey && m_previewContent)
        return;
    m_previewKey = key;
    kit::retire(m_previewContent);
    // The button belonged to the content just retired, so the pointer is cleared; it is set again
    // only if a new one is made below.
    m_checkStatus = nullptr;
    // Made without a parent; adding it to the card's layout below gives it one.
    m_previewContent = new QWidget;
    auto *layout = new QVBoxLayout(m_previewContent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_previewLayout->addWidget(m_previewContent);

    const auto grid = [this](const QList<QWidget *> &tiles) {
        auto *g = new QGridLayout;
        g->setSpacing(16);
        // Fills two columns row by row: tile 3 goes to row 1, column 1.
        for (int i = 0; i < tiles.size(); ++i)
            g->addWidget(tiles.at(i), i / 2, i % 2);
        // Equal stretch gives both columns the same width, and with it the square tiles the same
        // size.
        g->setColumnStretch(0, 1);
        g->setColumnStretch(1, 1);
        Q_UNUSED(this);
        return g;
    };

    if (!g) {
        QList<QWidget *> tiles;
        for (int i = 0; i < 4; ++i)
            tiles.append(new PlaceholderTile(m_previewContent));
        layout->addLayout(grid(tiles));
        auto *hint = new ThemedLabel(QStringLiteral("Describe your app on the left and your four icon options appear here."),
                                     appFont(13), Theme::Role::textSecondary, 1.0, m_previewContent);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        return;
    }

    auto *top = new QHBoxLayout;
    if (g->appName && !g->appName->isEmpty())
        top->addWidget(new ThemedLabel(*g->appName, appFont(15, 600), Theme::Role::textPrimary, 1.0, m_previewContent));
    // The stretch keeps the chip at the right edge whether or not there is a name.
    top->addStretch(1);
    top->addWidget(new StatusChip(g->status, m_previewContent));
    layout->addLayout(top);

    // Images take precedence over the status: once there is at least one, the tiles are shown and
    // neither the failure text nor the spinner is built.
    if (!g->images.isEmpty()) {
        QList<QWidget *> tiles;
        for (const QString &url : g->images) {
            auto *tile = new IconTile(url, 0, kPreviewRadius, m_previewContent);
            connect(tile, &IconTile::saveRequested, this, [this](const QString &u) { m_model.saveImage(u); });
            tiles.append(tile);
        }
        layout->addLayout(grid(tiles));
        return;
    }
    auto *block = new QWidget(m_previewContent);
    block->setMinimumHeight(320);
    auto *bl = new QVBoxLayout(block);
    bl->setAlignment(Qt::AlignCenter);
    bl->setSpacing(10);
    if (g->status == QLatin1String("failed")) {
        // The standard sentence stands in only when no error text was given.
        auto *reason = new ThemedLabel(g->error.value_or(QStringLiteral("Generation failed.")), appFont(14, 500),
                                       Theme::Role::negativeRed, 1.0, block);
        reason->setWordWrap(true);
        reason->setAlignment(Qt::AlignCenter);
        bl->addWidget(reason);
        auto *refund = new ThemedLabel(QStringLiteral("Your credits were refunded."), appFont(11), Theme::Role::textSecondary,
                                       1.0, block);
        refund->setAlignment(Qt::AlignCenter);
        bl->addWidget(refund);
    } else {
        // A button without title or symbol, in its loading state, serves as the spinner. It is
        // disabled so it cannot be pressed, and the accessible name says what it shows.
        auto *spinner = new AppButton(std::nullopt, std::nullopt, AppButtonVariant::ghost, AppButtonSize::large, block);
        spinner->setLoading(true);
        spinner->setEnabled(false);
        spinner->setAccessibleName(QStringLiteral("Generating"));
        bl->addWidget(spinner, 0, Qt::AlignHCenter);
        auto *text = new ThemedLabel(m_model.pollStalled() ? QStringLiteral("This is taking longer than usual.")
                                                           : QStringLiteral("Generating icons\u2026"),
                                     appFont(13), Theme::Role::textSecondary, 1.0, block);
        text->setAlignment(Qt::AlignCenter);
        bl->addWidget(text);
        // The stall flag is part of the preview's key, so the button appears or goes when polling
        // stalls or resumes, even if the generation itself is unchanged.
        if (m_model.pollStalled()) {
            auto *check = new AppButton(QStringLiteral("Check status"), std::nullopt, AppButtonVariant::secondary,
                                        AppButtonSize::small, block);
            connect(check, &QAbstractButton::clicked, this, [this] { m_model.checkStatus(); });
            m_checkStatus = check;
            bl->addWidget(check, 0, Qt::AlignHCenter);
        }
    }
    layout->addWidget(block);
}

void IconGeneratorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // does not reload. Showing the screen from within the application does, each time.
    if (!event->spontaneous())
        m_model.load();
}

#include "moc_IconGeneratorView.cpp"
