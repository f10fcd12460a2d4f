#include "feedback/inbox/FeedbackListViews.h"

#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackText.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QAbstractItemView>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolTip>

namespace {

constexpr int kRowPadH = 12;
constexpr int kRowPadV = 10;
constexpr int kIndent = 13;

QFont font(qreal size, int weight = 400)
{
    return appFont(size, weight);
}

StorePlatform storePlatform(const QString &raw)
{
    const QString p = raw.toLower();
    if (p == QLatin1String("android"))
        return StorePlatform::android;
    if (p == QLatin1String("mac"))
        return StorePlatform::mac;
    return StorePlatform::ios;
}

// A symbol without chrome, in the secondary text colour.
class SymbolButton : public PlainButton {
public:
    SymbolButton(QString symbol, int size, QWidget *parent) : PlainButton(parent), m_symbol(std::move(symbol)), m_size(size) {}
    QSize sizeHint() const override { return {m_size + 4, m_size + 4}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF r((width() - m_size) / 2.0, (height() - m_size) / 2.0, m_size, m_size);
        paintSymbol(p, r, m_symbol, Theme::textSecondary());
    }

private:
    QString m_symbol;
    int m_size;
};

// A text link: underlined, no chrome.
class LinkButton : public PlainButton {
public:
    LinkButton(const QString &text, Theme::Role role, QWidget *parent) : PlainButton(parent), m_role(role)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(linkFont());
        return {fm.horizontalAdvance(text()) + 2, fm.height() + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(linkFont());
        p.setPen(Theme::color(m_role));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        paintFocusRing(p, rect(), 3);
    }

private:
    static QFont linkFont()
    {
        QFont f = appFont(12);
        f.setUnderline(true);
        return f;
    }
    Theme::Role m_role;
};

void paintTag(QPainter &p, const QRectF &r, const QString &text, bool strong)
{
    QPen pen(strong ? [] { QColor c = Theme::textPrimary(); c.setAlphaF(0.35); return c; }() : Theme::hairline());
    pen.setWidthF(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setFont(appFont(10.5, 500));
    p.setPen(strong ? Theme::textPrimary() : Theme::textSecondary());
    p.drawText(r, Qt::AlignCenter, text);
}

QSizeF tagSize(const QString &text)
{
    const QFontMetricsF fm(appFont(10.5, 500));
    return {fm.horizontalAdvance(text) + 12, fm.height() + 3};
}

int previewHeight(const QString &preview, int width)
{
    const QFontMetrics fm(appFont(13, 500));
    const QString shown = preview.isEmpty() ? QStringLiteral("No text") : preview;
    const int full = fm.boundingRect(QRect(0, 0, std::max(width, 10), 10000), Qt::TextWordWrap, shown).height();
    return std::min(full, fm.lineSpacing() * 2);
}

} // namespace

// ---- model --------------------------------------------------------------------------------------

FeedbackThreadListModel::FeedbackThreadListModel(FeedbackInboxViewModel &model, QObject *parent)
    : QAbstractListModel(parent), m_model(model)
{
    m_rows = model.threads();
    m_active = model.selectedID();
    connect(&model, &FeedbackInboxViewModel::threadsChanged, this, &FeedbackThreadListModel::sync);
    connect(&model, &FeedbackInboxViewModel::selectionChanged, this, &FeedbackThreadListModel::syncActive);
}

int FeedbackThreadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FeedbackThreadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FeedbackThreadRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString(row.endUser.label + QStringLiteral(", ") + (row.preview.isEmpty() ? QStringLiteral("No text") : row.preview));
    case Qt::AccessibleDescriptionRole:
        return row.unread ? QStringLiteral("Unread") : QString();
    case ActiveRole:
        return m_active && *m_active == row.id;
    default:
        return {};
    }
}

int FeedbackThreadListModel::previewHeight(int row, int width) const
{
    if (m_previewHeights.size() != m_rows.size())
        m_previewHeights.resize(m_rows.size());
    std::pair<int, int> &known = m_previewHeights[row];
    if (known.first != width) {
        known = {width, ::previewHeight(m_rows.at(row).preview, width)};
        ++m_previewLayouts;
    }
    return known.second;
}

void FeedbackThreadListModel::setNow(const QDateTime &now)
{
    m_now = now;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void FeedbackThreadListModel::sync()
{
    const QList<FeedbackThreadRow> &next = m_model.threads();
    const qsizetype old = m_rows.size();
    bool prefix = next.size() >= old;
    for (qsizetype i = 0; prefix && i < old; ++i)
        prefix = next.at(i).id == m_rows.at(i).id;
    if (prefix) {
        int first = -1;
        int last = -1;
        for (qsizetype i = 0; i < old; ++i)
            if (!(next.at(i) == m_rows.at(i))) {
                m_rows[i] = next.at(i);
                if (i < m_previewHeights.size())
                    m_previewHeights[i] = {};
                first = first < 0 ? int(i) : first;
                last = int(i);
            }
        if (first >= 0)
            emit dataChanged(index(first), index(last));
        if (next.size() > old) {
            beginInsertRows({}, int(old), int(next.size()) - 1);
            m_rows = next;
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    m_rows = next;
    m_previewHeights.clear();
    endResetModel();
}

void FeedbackThreadListModel::syncActive()
{
    const std::optional<qint64> next = m_model.selectedID();
    if (next == m_active)
        return;
    const auto was = m_active;
    m_active = next;
    for (int i = 0; i < m_rows.size(); ++i)
        if ((was && m_rows.at(i).id == *was) || (next && m_rows.at(i).id == *next))
            emit dataChanged(index(i), index(i), {ActiveRole});
}

// ---- row delegate -------------------------------------------------------------------------------

QString FeedbackThreadRowDelegate::metaText(const FeedbackThreadRow &row)
{
    QStringList device;
    if (const auto platform = feedbackPlatformLabel(row.platform); platform && !platform->isEmpty())
        device << *platform;
    if (row.appVersion && !row.appVersion->isEmpty())
        device << *row.appVersion;
    QStringList parts;
    for (const QString &part : {row.endUser.label, device.join(u' '), feedbackCategoryLabel(row.category)})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" \u00b7 "));
}

std::optional<std::pair<QString, bool>> FeedbackThreadRowDelegate::tag(const FeedbackThreadRow &row)
{
    if (row.status == QLatin1String("resolved"))
        return std::make_pair(QStringLiteral("Resolved"), false);
    if (row.needsReply)
        return std::make_pair(QStringLiteral("Needs reply"), true);
    return std::nullopt;
}

QSize FeedbackThreadRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FeedbackThreadListModel *>(index.model());
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    const int preview = model ? model->previewHeight(index.row(), width - 2 * kRowPadH - kIndent) : 34;
    return {width, kRowPadV + 16 + 4 + preview + 4 + 18 + kRowPadV + 1};
}

void FeedbackThreadRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FeedbackThreadListModel *>(index.model());
    if (!model)
        return;
    const FeedbackThreadRow &row = model->rowAt(index.row());
    const bool active = index.data(FeedbackThreadListModel::ActiveRole).toBool();
    const bool hovering = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(0, 0, 0, -1);
    if (active) {
        p->fillRect(r, Theme::subtleFill());
    } else if (hovering) {
        QColor c = Theme::subtleFill();
        c.setAlphaF(0.5);
        p->fillRect(r, c);
    }
    p->fillRect(QRect(r.left(), r.bottom() + 1, r.width(), 1), Theme::hairline());

    const int left = r.left() + kRowPadH;
    const int right = r.right() - kRowPadH;
    int y = r.top() + kRowPadV;
    // Line 1: dot, icon, app name, age.
    if (row.unread) {
        p->setPen(Qt::NoPen);
        p->setBrush(Theme::textPrimary());
        p->drawEllipse(QRectF(left, y + 5, 6, 6));
    }
    const QRectF icon(left + 13, y, 16, 16);
    const auto url = AppIconView::iconURL(row.app.iconUrl);
    std::optional<QImage> image;
    if (url) {
        image = IconImageCache::shared().memoryImage(*url);
        if (!image)
            IconImageCache::shared().prefetch({url->toString()});
    }
    AppIconView::paintIcon(*p, icon, image, 4);
    const QString age = feedbackShortTimeText(row.lastMessageAt, model->now());
    const QFont small = tabularDigits(font(11));
    p->setFont(small);
    const QFontMetrics sfm(small);
    const int ageWidth = sfm.horizontalAdvance(age);
    p->setPen(Theme::textSecondary());
    p->drawText(QRect(right - ageWidth, y, ageWidth, 16), Qt::AlignRight | Qt::AlignVCenter, age);
    const int nameLeft = int(icon.right()) + 7;
    const int nameWidth = std::max(0, right - ageWidth - 6 - nameLeft);
    p->setFont(font(11));
    p->drawText(QRect(nameLeft, y, nameWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font(11)).elidedText(row.app.name, Qt::ElideRight, nameWidth));
    y += 16 + 4;

    // Line 2: preview.
    const int textLeft = left + kIndent;
    const int textWidth = right - textLeft;
    const int ph = previewHeight(row.preview, textWidth);
    const QRect previewRect(textLeft, y, textWidth, ph);
    if (row.preview.isEmpty()) {
        QFont italic = font(13, row.unread ? 500 : 400);
        italic.setItalic(true);
        p->setFont(italic);
        p->setPen(Theme::textSecondary());
        p->drawText(previewRect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("No text"));
    } else {
        const QFont pf = font(13, row.unread ? 500 : 400);
        p->setFont(pf);
        QColor c = Theme::textPrimary();
        if (!row.unread)
            c.setAlphaF(0.85);
        p->setPen(c);
        // Two lines at most, the second cut with an ellipsis.
        const QFontMetrics fm(pf);
        QString text = row.preview;
        text.replace(u'\n', u' ');
        const QString firstLine = [&] {
            QTextLayout layout(text, pf);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(textWidth);
            layout.endLayout();
            return text.left(line.isValid() ? line.textLength() : text.size());
        }();
        const QString rest = text.mid(firstLine.size());
        p->drawText(QRect(textLeft, y, textWidth, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignTop, firstLine);
        if (!rest.isEmpty())
            p->drawText(QRect(textLeft, y + fm.lineSpacing(), textWidth, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                        fm.elidedText(rest, Qt::ElideRight, textWidth));
    }
    y += ph + 4;

    // Line 3: meta and tag.
    const auto t = tag(row);
    int metaRight = right;
    if (t) {
        const QSizeF ts = tagSize(t->first);
        const QRectF tr(right - ts.width(), y + (18 - ts.height()) / 2, ts.width(), ts.height());
        paintTag(*p, tr, t->first, t->second);
        metaRight = int(tr.left()) - 4;
    }
    p->setFont(font(11));
    p->setPen(Theme::textSecondary());
    const int metaWidth = std::max(0, metaRight - textLeft);
    p->drawText(QRect(textLeft, y, metaWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font(11)).elidedText(metaText(row), Qt::ElideRight, metaWidth));
    p->restore();
}

bool FeedbackThreadRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    const auto *model = qobject_cast<const FeedbackThreadListModel *>(index.model());
    if (event->type() != QEvent::ToolTip || !model)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const FeedbackThreadRow &row = model->rowAt(index.row());
    const QRect timeArea(option.rect.right() - kRowPadH - 60, option.rect.top() + kRowPadV, 60, 16);
    const QString tip = timeArea.contains(event->pos()) ? feedbackDateTimeText(row.lastMessageAt) : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip.toHtmlEscaped(), view);
    return true;
}

// ---- menus ----------------------------------------------------------------------------------------

FeedbackMenuRow::FeedbackMenuRow(const QString &title, bool checked, QWidget *parent)
    : PlainButton(parent), m_title(title), m_checked(checked)
{
    setAccessibleName(title);
    setCheckable(true);
    setChecked(checked);
}

void FeedbackMenuRow::setInbox(const FeedbackInboxSummary &inbox)
{
    m_inbox = inbox;
    m_title = inbox.app.name;
    setAccessibleName(inbox.app.name);
    updateGeometry();
    update();
}

QSize FeedbackMenuRow::sizeHint() const
{
    const QFontMetrics fm(appFont(12));
    const int height = std::max(fm.height(), m_inbox ? 18 : 0) + 12;
    return {fm.horizontalAdvance(m_title) + 16 + 10 + 8 + (m_inbox ? 18 + 8 + 11 + 6 + 40 : 0), height};
}

void FeedbackMenuRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovering() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    qreal x = 8;
    const qreal cy = height() / 2.0;
    QColor check = Theme::textPrimary();
    check.setAlphaF(m_checked ? 1.0 : 0.0);
    paintSymbol(p, QRectF(x, cy - 5, 10, 10), QStringLiteral("checkmark"), check);
    x += 10 + 8;
    const QFont f = appFont(12);
    const QFontMetrics fm(f);
    qreal right = width() - 8;
    if (m_inbox) {
        AppIconView::paintIcon(p, QRectF(x, cy - 9, 18, 18), [&]() -> std::optional<QImage> {
            const auto url = AppIconView::iconURL(m_inbox->app.iconUrl);
            return url ? IconImageCache::shared().memoryImage(*url) : std::nullopt;
        }(), 4);
        x += 18 + 8;
        if (m_inbox->unreadCount >= 1) {
            QFont digits = tabularDigits(appFont(12));
            const QString count = groupedInteger(m_inbox->unreadCount);
            const int w = QFontMetrics(digits).horizontalAdvance(count);
            p.setFont(digits);
            p.setPen(Theme::textSecondary());
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, count);
            right -= w + 6;
        }
        const qreal nameWidth = std::max<qreal>(0, right - x - 11 - 6);
        p.setFont(f);
        p.setPen(Theme::textPrimary());
        const QString name = fm.elidedText(m_title, Qt::ElideRight, int(nameWidth));
        p.drawText(QRectF(x, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        StoreIcon::paintMark(p, QRectF(x + fm.horizontalAdvance(name) + 6, cy - 5.5, 11, 11), storePlatform(m_inbox->app.platform),
                             Theme::textSecondary());
    } else {
        p.setFont(f);
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }
    paintFocusRing(p, QRectF(rect()), 5);
}

FeedbackMenuFace::FeedbackMenuFace(const QString &accessibleLabel, QWidget *parent) : PlainButton(parent)
{
    setAccessibleName(accessibleLabel);
    setFixedHeight(28);
}

void FeedbackMenuFace::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleDescription(text);
    updateGeometry();
    update();
}

void FeedbackMenuFace::setIcon(std::optional<QString> iconUrl)
{
    m_iconUrl = std::move(iconUrl);
    update();
}

QSize FeedbackMenuFace::sizeHint() const
{
    const QFontMetrics fm(appFont(12));
    return {8 + (m_iconUrl ? 14 + 6 : 0) + fm.horizontalAdvance(m_text) + 7 + 9 + 8, 28};
}

QSize FeedbackMenuFace::minimumSizeHint() const
{
    return {60, 28};
}

void FeedbackMenuFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Theme::subtleFill();
    fill.setAlphaF(0.35);
    p.setBrush(fill);
    p.setPen(QPen(Theme::hairline(), 1));
    p.drawRoundedRect(r, 6, 6);
    qreal x = 8;
    const qreal chevron = 8.5;
    const qreal right = width() - 8 - chevron - 5;
    if (m_iconUrl) {
        const auto url = AppIconView::iconURL(m_iconUrl);
        AppIconView::paintIcon(p, QRectF(x, (height() - 14) / 2.0, 14, 14), url ? IconImageCache::shared().memoryImage(*url) : std::nullopt, 3);
        x += 14 + 6;
    }
    const QFont f = appFont(12);
    p.setFont(f);
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_text, Qt::ElideRight, int(right - x)));
    paintSymbol(p, QRectF(width() - 8 - chevron, (height() - chevron) / 2.0, chevron, chevron), QStringLiteral("chevron.down"),
                Theme::textSecondary());
    paintFocusRing(p, r, 6);
}

namespace {

// The content of a menu: the first row, a divider, then the rows.
QWidget *menuContent(int width, FeedbackMenuRow *first, const QList<FeedbackMenuRow *> &rows)
{
    auto *content = new QWidget;
    content->setFixedWidth(width);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    column->addWidget(first);
    auto *divider = new QWidget;
    auto *dl = new QVBoxLayout(divider);
    dl->setContentsMargins(0, 4, 0, 4);
    dl->addWidget(new HairlineDivider);
    column->addWidget(divider);
    for (FeedbackMenuRow *row : rows)
        column->addWidget(row);
    return content;
}

} // namespace

FeedbackChoicePicker::FeedbackChoicePicker(const QString &accessibleLabel, QString allTitle, QList<std::pair<QString, QString>> options,
                                           int width, QWidget *parent)
    : QWidget(parent), m_allTitle(std::move(allTitle)), m_options(std::move(options)), m_face(new FeedbackMenuFace(accessibleLabel, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_face);
    setFixedWidth(width);
    connect(m_face, &QAbstractButton::clicked, this, &FeedbackChoicePicker::toggle);
}

void FeedbackChoicePicker::setState(const QString &label, const std::optional<QString> &selected)
{
    m_face->setText(label);
    m_selected = selected;
}

void FeedbackChoicePicker::toggle()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto *first = new FeedbackMenuRow(m_allTitle, !m_selected);
    QList<FeedbackMenuRow *> rows;
    for (const auto &[value, label] : m_options)
        rows << new FeedbackMenuRow(label, m_selected && *m_selected == value);
    m_popover = new Popover(m_face);
    m_popover->setContent(menuContent(180, first, rows));
    QPointer<Popover> popover = m_popover;
    auto choose = [this, popover](std::optional<QString> value) {
        emit chosen(std::move(value));
        if (popover)
            popover->close();
    };
    connect(first, &QAbstractButton::clicked, this, [choose] { choose(std::nullopt); });
    for (int i = 0; i < rows.size(); ++i)
        connect(rows[i], &QAbstractButton::clicked, this, [choose, value = m_options[i].first] { choose(value); });
    connect(m_popover, &Popover::closed, this, [this] {
        if (m_popover)
            m_popover->deleteLater();
        m_popover = nullptr;
    });
    m_popover->present();
}

// ---- filter bar ---------------------------------------------------------------------------------

FeedbackFilterBar::FeedbackFilterBar(FeedbackInboxViewModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_search = new DebouncedTextField(QStringLiteral("Search messages, emails, user ids"), QStringLiteral("magnifyingglass"), 300, this);
    m_search->setAccessibleName(QStringLiteral("Search conversations"));
    column->addWidget(m_search);
    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), 12, m_search);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setFixedSize(16, 16);
    m_clear->setCursor(Qt::ArrowCursor);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { change([](FeedbackFilters &f) { f.query.clear(); }); });
    connect(m_search, &DebouncedTextField::textChanged, this, [this](const QString &text) {
        const QString cut = FeedbackFilters::leadingCharacters(text, FeedbackFilters::maxQueryCharacters);
        change([&cut](FeedbackFilters &f) { f.query = cut; });
    });

    auto *row2 = new QHBoxLayout;
    row2->setSpacing(6);
    m_appFace = new FeedbackMenuFace(QStringLiteral("App"), this);
    m_appFace->setMinimumWidth(80);
    m_appFace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_appFace, &QAbstractButton::clicked, this, &FeedbackFilterBar::toggleAppMenu);
    row2->addWidget(m_appFace, 1);
    m_category = new FeedbackChoicePicker(QStringLiteral("Category"), QStringLiteral("All categories"), feedbackCategoryOptions(), 116, this);
    connect(m_category, &FeedbackChoicePicker::chosen, this, [this](std::optional<QString> v) {
        change([&v](FeedbackFilters &f) { f.category = v; });
    });
    row2->addWidget(m_category);
    m_platform = new FeedbackChoicePicker(QStringLiteral("Platform"), QStringLiteral("All platforms"), feedbackPlatformOptions(), 108, this);
    connect(m_platform, &FeedbackChoicePicker::chosen, this, [this](std::optional<QString> v) {
        change([&v](FeedbackFilters &f) { f.platform = v; });
    });
    row2->addWidget(m_platform);
    column->addLayout(row2);

    auto *row3 = new QHBoxLayout;
    QList<SegmentedPills::Option> options;
    for (FeedbackStatusFilter s : feedbackstatus::allCases())
        options.append({feedbackstatus::title(s), QVariant(int(s))});
    m_status = new SegmentedPills(options, QVariant(int(FeedbackStatusFilter::open)), this);
    m_status->setAccessibleName(QStringLiteral("Status"));
    connect(m_status, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) {
        change([&v](FeedbackFilters &f) { f.status = FeedbackStatusFilter(v.toInt()); });
    });
    row3->addWidget(m_status);
    row3->addStretch(1);
    m_needsReply = new SelectionCheckbox(false, this);
    m_needsReply->setAccessibleName(QStringLiteral("Needs reply"));
    connect(m_needsReply, &QAbstractButton::clicked, this, [this] {
        change([](FeedbackFilters &f) { f.needsReply = !f.needsReply; });
    });
    row3->addWidget(m_needsReply);
    auto *needsLabel = new ThemedLabel(QStringLiteral("Needs reply"), appFont(12), Theme::Role::textSecondary, 1.0, this);
    needsLabel->setBuddy(m_needsReply);
    row3->addWidget(needsLabel);
    column->addLayout(row3);

    connect(&m_model, &FeedbackInboxViewModel::filtersChanged, this, &FeedbackFilterBar::render);
    connect(&m_model, &FeedbackInboxViewModel::inboxesChanged, this, &FeedbackFilterBar::render);
    render();
}

void FeedbackFilterBar::change(const std::function<void(FeedbackFilters &)> &edit)
{
    FeedbackFilters next = m_model.filters();
    edit(next);
    m_model.setFilters(next);
}

void FeedbackFilterBar::render()
{
    const FeedbackFilters &f = m_model.filters();
    if (m_search->text() != f.query)
        m_search->setText(f.query);
    m_clear->setVisible(!f.query.isEmpty());
    placeClearButton();

    std::optional<FeedbackInboxSummary> selected;
    if (f.inbox && m_model.inboxes())
        for (const FeedbackInboxSummary &inbox : *m_model.inboxes())
            if (inbox.id == *f.inbox) {
                selected = inbox;
                break;
            }
    m_appFace->setText(selected ? selected->app.name : QStringLiteral("All apps"));
    m_appFace->setIcon(selected ? std::optional<QString>(selected->app.iconUrl.value_or(QString())) : std::nullopt);

    m_category->setState(f.category ? feedbackCategoryLabel(f.category) : QStringLiteral("All categories"), f.category);
    m_platform->setState(feedbackPlatformLabel(f.platform).value_or(QStringLiteral("All platforms")), f.platform);
    m_status->setSelection(QVariant(int(f.status)));
    m_needsReply->setState(f.needsReply, false);
}

void FeedbackFilterBar::placeClearButton()
{
    m_clear->move(m_search->width() - 10 - m_clear->width(), (m_search->height() - m_clear->height()) / 2);
    m_clear->raise();
}

void FeedbackFilterBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeClearButton();
}

void FeedbackFilterBar::toggleAppMenu()
{
    if (m_appMenu) {
        m_appMenu->close();
        return;
    }
    const FeedbackFilters f = m_model.filters();
    auto *first = new FeedbackMenuRow(QStringLiteral("All apps"), !f.inbox);
    QList<FeedbackMenuRow *> rows;
    QList<qint64> ids;
    if (m_model.inboxes())
        for (const FeedbackInboxSummary &inbox : *m_model.inboxes()) {
            auto *row = new FeedbackMenuRow(inbox.app.name, f.inbox && *f.inbox == inbox.id);
            row->setInbox(inbox);
            rows << row;
            ids << inbox.id;
        }
    m_appMenu = new Popover(m_appFace);
    m_appMenu->setContent(menuContent(280, first, rows));
    QPointer<Popover> menu = m_appMenu;
    auto choose = [this, menu](std::optional<qint64> id) {
        change([&id](FeedbackFilters &filters) { filters.inbox = id; });
        if (menu)
            menu->close();
    };
    connect(first, &QAbstractButton::clicked, this, [choose] { choose(std::nullopt); });
    for (int i = 0; i < rows.size(); ++i)
        connect(rows[i], &QAbstractButton::clicked, this, [choose, id = ids[i]] { choose(id); });
    connect(m_appMenu, &Popover::closed, this, [this] {
        if (m_appMenu)
            m_appMenu->deleteLater();
        m_appMenu = nullptr;
    });
    m_appMenu->present();
}

// ---- placeholders ---------------------------------------------------------------------------------

FeedbackListSkeleton::FeedbackListSkeleton(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < 6; ++i) {
        auto *row = new QWidget(this);
        auto *bars = new QVBoxLayout(row);
        bars->setContentsMargins(14, 12, 14, 12);
        bars->setSpacing(8);
        bars->addWidget(new SkeletonBar(110, 11, row), 0, Qt::AlignLeft);
        bars->addWidget(new SkeletonBar(300, 13, row), 0, Qt::AlignLeft);
        bars->addWidget(new SkeletonBar(160, 11, row), 0, Qt::AlignLeft);
        column->addWidget(row);
        column->addWidget(new HairlineDivider(this));
    }
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Loading conversations"));
}

FeedbackThreadSkeleton::FeedbackThreadSkeleton(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(new SkeletonBar(180, 16, this), 0, Qt::AlignLeft);
    column->addWidget(new SkeletonBar(360, 56, this), 0, Qt::AlignLeft);
    column->addWidget(new SkeletonBar(260, 44, this), 0, Qt::AlignRight);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("Loading conversation"));
}

// ---- empty list ---------------------------------------------------------------------------------

FeedbackEmptyList::FeedbackEmptyList(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 28, 16, 28);
    column->setSpacing(8);
    m_title = new ThemedLabel(QString(), appFont(13, 500), Theme::Role::textPrimary, 1.0, this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_body = new ThemedLabel(QStringLiteral("Feedback from your users shows up here. Add the snippet to your app or share the hosted form to start collecting it."),
                             appFont(12), Theme::Role::textSecondary, 1.0, this);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    auto *links = new QHBoxLayout;
    links->setSpacing(12);
    m_clear = new LinkButton(QStringLiteral("Clear filters"), Theme::Role::textPrimary, this);
    m_setup = new LinkButton(QStringLiteral("Setup and code snippets"), Theme::Role::textPrimary, this);
    m_showAll = new LinkButton(QStringLiteral("Show all"), Theme::Role::textSecondary, this);
    links->addWidget(m_clear);
    links->addWidget(m_setup);
    links->addWidget(m_showAll);
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.setFilters(FeedbackFilters{}); });
    connect(m_showAll, &QAbstractButton::clicked, this, [this] {
        FeedbackFilters all;
        all.status = FeedbackStatusFilter::all;
        m_model.setFilters(all);
    });
    connect(m_setup, &QAbstractButton::clicked, this, [this] { m_router.openFeedbackSetup(std::nullopt); });
    connect(&m_model, &FeedbackInboxViewModel::filtersChanged, this, &FeedbackEmptyList::render);
    render();
}

QList<QAbstractButton *> FeedbackEmptyList::links() const
{
    QList<QAbstractButton *> out;
    for (QAbstractButton *b : {m_clear, m_setup, m_showAll})
        if (!b->isHidden())
            out << b;
    return out;
}

void FeedbackEmptyList::render()
{
    const FeedbackFilters &f = m_model.filters();
    const bool narrowed = f.hasActiveFilters();
    QString title;
    bool body = false;
    bool clear = false;
    bool setup = false;
    bool showAll = false;
    if (narrowed) {
        title = QStringLiteral("No conversations match these filters");
        clear = true;
    } else if (f.status == FeedbackStatusFilter::open) {
        title = QStringLiteral("No open conversations");
        body = setup = showAll = true;
    } else if (f.status == FeedbackStatusFilter::resolved) {
        title = QStringLiteral("No resolved conversations");
    } else {
        title = QStringLiteral("No conversations yet");
        body = setup = true;
    }
    m_title->setText(title);
    m_body->setVisible(body);
    m_clear->setVisible(clear);
    m_setup->setVisible(setup);
    m_showAll->setVisible(showAll);
}

// ---- pane -----------------------------------------------------------------------------------------

namespace {

class ErrorStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor c = Theme::negativeRed();
        c.setAlphaF(0.08);
        p.fillRect(rect(), c);
    }
};

class Pill : public PlainButton {
public:
    explicit Pill(QWidget *parent) : PlainButton(parent)
    {
        setText(QStringLiteral("New activity"));
        setAccessibleName(text());
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(appFont(11, 500));
        return {10 + 11 + 5 + fm.horizontalAdvance(text()) + 10, fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Theme::cardBackground());
        p.setPen(QPen(Theme::hairline(), 1));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        paintSymbol(p, QRectF(10, (height() - 11) / 2.0, 11, 11), QStringLiteral("arrow.up"), Theme::textPrimary());
        p.setFont(appFont(11, 500));
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(26, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

class Toast : public ThemedLabel {
public:
    explicit Toast(QWidget *parent) : ThemedLabel(QString(), appFont(12, 500), Theme::Role::pageBackground, 1.0, parent)
    {
        setContentsMargins(12, 7, 12, 7);
        setAlignment(Qt::AlignCenter);
        setWordWrap(false);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::textPrimary());
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        ThemedLabel::paintEvent(event);
    }
};

} // namespace

FeedbackListPane::FeedbackListPane(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_model(model), m_router(router), m_lastFilters(model.filters())
{
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(46);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(14, 0, 8, 0);
    QFont titleFont = appFont(15, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    hl->addWidget(new ThemedLabel(QStringLiteral("Feedback"), titleFont, Theme::Role::textPrimary, 1.0, header));
    hl->addStretch(1);
    m_setup = new AppButton(QStringLiteral("Setup"), QStringLiteral("slider.horizontal.3"), AppButtonVariant::ghost, AppButtonSize::small, header);
    connect(m_setup, &QAbstractButton::clicked, this, [this] { m_router.openFeedbackSetup(m_model.filters().inbox); });
    hl->addWidget(m_setup);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));
    m_filterBar = new FeedbackFilterBar(model, this);
    column->addWidget(m_filterBar);
    column->addWidget(new HairlineDivider(this));
    m_offline = new OfflineBanner(this);
    column->addWidget(m_offline);

    m_errorBanner = new ErrorStrip(this);
    auto *el = new QHBoxLayout(m_errorBanner);
    el->setContentsMargins(12, 6, 12, 6);
    el->setSpacing(8);
    m_errorText = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, m_errorBanner);
    m_errorText->setWordWrap(true);
    el->addWidget(m_errorText, 1);
    auto *retry = new AppButton(QStringLiteral("Retry"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_errorBanner);
    el->addWidget(retry);
    connect(retry, &QAbstractButton::clicked, this, [this] {
        m_model.setListError(std::nullopt);
        m_model.load();
    });
    column->addWidget(m_errorBanner);

    m_area = new QStackedWidget(this);
    m_skeleton = new FeedbackListSkeleton(m_area);
    m_empty = new FeedbackEmptyList(model, router, m_area);
    m_list = new QListView(m_area);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Conversations"));
    m_listModel = new FeedbackThreadListModel(model, m_list);
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new FeedbackThreadRowDelegate(m_list));
    // App icons arrive after the rows are drawn.
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, m_list->viewport(), [this](const QUrl &, bool got) {
        if (got)
            m_list->viewport()->update();
    });
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            m_model.select(m_listModel->rowAt(index.row()).id);
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &FeedbackListPane::checkPaging);
    connect(m_listModel, &QAbstractItemModel::rowsInserted, this, &FeedbackListPane::checkPaging, Qt::QueuedConnection);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &FeedbackListPane::checkPaging, Qt::QueuedConnection);
    m_area->addWidget(m_skeleton);
    m_area->addWidget(m_empty);
    m_area->addWidget(m_list);
    column->addWidget(m_area, 1);

    m_pill = new Pill(this);
    connect(m_pill, &QAbstractButton::clicked, this, [this] {
        QPointer<FeedbackListPane> self(this);
        QCoro::Task<void> reloading = m_model.reloadList();
        QCoro::connect(std::move(reloading), this, [self] {
            if (self)
                self->m_list->scrollToTop();
        });
    });
    m_toast = new Toast(this);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(noticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        if (m_model.notice() == m_noticeShown)
            m_model.setNotice(std::nullopt);
    });
    m_clock.setInterval(clockMs);
    connect(&m_clock, &QTimer::timeout, this, [this] { m_listModel->setNow(QDateTime::currentDateTimeUtc()); });

    connect(&model, &FeedbackInboxViewModel::changed, this, &FeedbackListPane::render);
    connect(&model, &FeedbackInboxViewModel::noticeChanged, this, &FeedbackListPane::renderNotice);
    connect(&model, &FeedbackInboxViewModel::filtersChanged, this, [this] {
        if (m_model.filters() != m_lastFilters) {
            m_lastFilters = m_model.filters();
            m_list->scrollToTop();
        }
    });
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::pageBackground());
        setPalette(pal);
    });
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::pageBackground());
    setPalette(pal);
    render();
    renderNotice();
}

QWidget *FeedbackListPane::offlineBanner() const
{
    return m_offline;
}

qreal FeedbackListPane::listOpacity() const
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_area->graphicsEffect());
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

void FeedbackListPane::render()
{
    m_offline->setVisible(m_model.isOffline());
    const bool error = m_model.listError() && m_model.listLoaded();
    m_errorBanner->setVisible(error);
    if (error)
        m_errorText->setText(*m_model.listError());
    QWidget *page = !m_model.listLoaded() ? static_cast<QWidget *>(m_skeleton)
                    : m_model.threads().isEmpty() ? static_cast<QWidget *>(m_empty)
                                                  : static_cast<QWidget *>(m_list);
    if (m_area->currentWidget() != page)
        m_area->setCurrentWidget(page);
    const bool dim = m_model.isLoadingList() && m_model.listLoaded();
    if (dim && !m_area->graphicsEffect()) {
        auto *effect = new QGraphicsOpacityEffect(m_area);
        effect->setOpacity(0.6);
        m_area->setGraphicsEffect(effect);
    } else if (!dim && m_area->graphicsEffect()) {
        m_area->setGraphicsEffect(nullptr);
    }
    m_pill->setVisible(m_model.hasNewer());
    placeOverlays();
}

void FeedbackListPane::renderNotice()
{
    const auto &notice = m_model.notice();
    m_toast->setVisible(notice.has_value());
    if (notice && *notice != m_noticeShown) {
        m_noticeShown = *notice;
        m_toast->setText(*notice);
        m_noticeTimer.start();
    } else if (!notice) {
        m_noticeShown.clear();
        m_noticeTimer.stop();
    }
    placeOverlays();
}

void FeedbackListPane::placeOverlays()
{
    const QRect area = m_area->geometry();
    m_pill->adjustSize();
    m_pill->move(area.center().x() - m_pill->width() / 2, area.top() + 8);
    m_pill->raise();
    m_toast->setMaximumWidth(std::max(0, width() - 24));
    m_toast->adjustSize();
    m_toast->move(area.center().x() - m_toast->width() / 2, area.bottom() - 12 - m_toast->height());
    m_toast->raise();
}

void FeedbackListPane::checkPaging()
{
    if (m_model.threads().isEmpty() || m_area->currentWidget() != m_list)
        return;
    const int last = m_listModel->rowCount() - 1;
    if (last < 0)
        return;
    const QRect lastRect = m_list->visualRect(m_listModel->index(last));
    if (lastRect.isValid() && lastRect.top() < m_list->viewport()->height())
        m_model.loadMore();
}

void FeedbackListPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void FeedbackListPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_listModel->setNow(QDateTime::currentDateTimeUtc());
    m_clock.start();
    placeOverlays();
}

void FeedbackListPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clock.stop();
}

#include "moc_FeedbackListViews.cpp"
