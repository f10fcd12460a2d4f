/*
 * Lets the user pick one of the tracked apps and runs the caller's action on it. Showing the sheet
 * starts load(), which fills the model from the service or the saved copy; a click or row
 * activation then goes through pick(), which marks the row busy and waits for the action. The
 * action's answer decides the end: no value closes the sheet, a text is shown under the list and
 * the rows can be picked again. The model holds the apps, the busy id and the disabled ids, and
 * both the row delegate and pick() read their state from it.
 */
#include "apps/AppPickerSheet.h"

#include "apps/AppsViewModel.h"
#include "service/APIClient.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Theme.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/table/RowActivation.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// Without a platform every app passes. An app that carries no platform counts as an App Store app,
// so it is kept for ios and dropped for any other store.
QList<TrackedAppListItem> appsOfStore(const QList<TrackedAppListItem> &apps, std::optional<StorePlatform> platform)
{
    if (!platform)
        return apps;
    QList<TrackedAppListItem> out;
    for (const TrackedAppListItem &a : apps)
        if (a.platform.value_or(StorePlatform::ios) == *platform)
            out.append(a);
    return out;
}

// For country "us" and 1 keyword the text is the flag followed by "US · 1 keyword"; 0 and 12 give
// "0 keywords" and "12 keywords".
QString pickerDetailText(const TrackedAppListItem &app)
{
    return flagEmoji(app.country) + QLatin1Char(' ') + app.country.toUpper() + QStringLiteral(" · ") + groupedInteger(app.keywordsCount)
        + QStringLiteral(" keyword") + (app.keywordsCount == 1 ? QString() : QStringLiteral("s"));
}

QString pickerEmptyText(std::optional<StorePlatform> platform)
{
    if (!platform)
        return QStringLiteral("No tracked apps yet.");
    return QStringLiteral("No tracked ") + displayName(*platform) + QStringLiteral(" apps yet.");
}

void AppPickerModel::setApps(QList<TrackedAppListItem> apps)
{
    beginResetModel();
    m_apps = std::move(apps);
    endResetModel();
}

// A busy id blocks every row and not just its own, so the whole range is announced as changed. The
// empty list is skipped because it has no first or last index to name.
void AppPickerModel::setBusyId(std::optional<qint64> id)
{
    m_busy = id;
    if (!m_apps.isEmpty())
        emit dataChanged(index(0), index(int(m_apps.size()) - 1));
}

// The one test behind flags(), the hover fill and pick(). The bounds come first so that at() is
// not reached with a bad row, and any busy id makes all rows unpickable until it is cleared.
bool AppPickerModel::isPickable(int row) const
{
    return row >= 0 && row < m_apps.size() && !m_busy && !m_disabled.contains(m_apps.at(row).id);
}

int AppPickerModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(m_apps.size());
}

QVariant AppPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const TrackedAppListItem &app = m_apps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return app.name;
    case Qt::AccessibleDescriptionRole:
        return pickerDetailText(app);
    case Qt::UserRole:
        // Disabled wins over busy. With ids 1, 2 and 3, id 1 disabled and id 2 busy, the rows give
        // 1, 2 and 0; row 3 still reads as 0 although isPickable refuses it for now.
        return m_disabled.contains(app.id) ? 1 : (m_busy == app.id ? 2 : 0);  // disabled, busy
    default:
        break;
    }
    return {};
}

Qt::ItemFlags AppPickerModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return isPickable(index.row()) ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

namespace {

// Paints a row from the model's app record and its Qt::UserRole state. It uses the index's row
// directly in m_model->apps(), so the view must show this model itself; a sorting or filtering
// proxy between them would pair rows with the wrong apps.
class PickerRowDelegate : public QStyledItemDelegate {
public:
    explicit PickerRowDelegate(AppPickerModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    // The same height for every row, which setUniformItemSizes on the list relies on. The offsets
    // in paint() are laid out for these 50 pixels.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(400, 50); }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TrackedAppListItem &app = m_model->apps().at(index.row());
        const int state = index.data(Qt::UserRole).toInt();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The opacity stays on for the rest of the row, text and icon included, until the final
        // restore(). A disabled row takes this branch and so gets no hover fill.
        if (state == 1)
            p->setOpacity(0.5);
        else if (option.state & QStyle::State_MouseOver && m_model->isPickable(index.row()))
            p->fillRect(option.rect, Theme::opacity(Theme::subtleFill(), 0.6));
        // The separator belongs to the top of each row but the first, so there is no line above
        // the list's first row or below its last.
        if (index.row() > 0)
            p->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1), Theme::hairline());
        // For a 460 × 50 row at the origin, r spans x 16 to 443 and y 9 to 40. Its centre is y 24,
        // so the icon covers 8 to 39, and the text starts at x 57.
        const QRect r = option.rect.adjusted(16, 9, -16, -9);
        const QRect icon(r.left(), r.center().y() - 16, 32, 32);
        QPainterPath clip;
        clip.addRoundedRect(icon, 7, 7);
        const auto image = app.iconUrl ? IconImageCache::shared().memoryImage(QUrl(*app.iconUrl)) : std::nullopt;
        if (image) {
            // The inner save and restore limit the rounded clip to the icon; without them the text
            // and the right-hand mark would be clipped away.
            p->save();
            p->setClipPath(clip);
            p->drawImage(icon, *image);
            p->restore();
        } else {
            p->fillPath(clip, Theme::subtleFill());
        }
        const int x = icon.right() + 10;
        p->setFont(appFont(14, 400));
        p->setPen(Theme::textPrimary());
        // The 70 pixels are kept free at the right for "This app", the spinner or the chevron. In
        // the 460-pixel row the name gets 443 - 57 - 70 = 316 pixels and is elided beyond that.
        p->drawText(QRect(x, r.top(), r.right() - x - 70, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(appFont(14, 400)).elidedText(app.name, Qt::ElideRight, r.right() - x - 70));
        StoreIcon::paintMark(*p, QRectF(x, r.top() + 21, 10, 10), app.platform.value_or(StorePlatform::ios), Theme::textSecondary());
        p->setFont(appFont(11, 400));
        p->setPen(Theme::textSecondary());
        // Starts 14 pixels further right to clear the store mark and is 14 narrower, so it ends
        // where the name's box ends: 71 + 302 = 373, as 57 + 316.
        p->drawText(QRect(x + 14, r.top() + 18, r.right() - x - 84, 16), Qt::AlignLeft | Qt::AlignVCenter, pickerDetailText(app));
        p->setPen(Theme::textTertiary());
        if (state == 2) {
            // The small spinner of the row being picked, stepped by the shared spinner clock.
            kit::paintSpinner(*p, QRectF(r.right() - 14, r.center().y() - 7, 14, 14), Theme::textSecondary(),
                              kit::SpinnerClock::shared().phase());
        } else if (state == 1) {
            p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("This app"));
        } else {
            kit::paintSymbol(*p, QStringLiteral("chevron.right"), Theme::textTertiary(),
                             QRectF(r.right() - 12, r.center().y() - 7, 12, 14), 11);
        }
        p->restore();
    }

private:
    AppPickerModel *m_model;
};

} // namespace

AppPickerSheet::AppPickerSheet(QString title, QString description, QSet<qint64> disabledIds, std::optional<StorePlatform> platform,
                               PickAction onPick, APIClient *api, QWidget *parent)
    : QDialog(parent), m_title(std::move(title)), m_description(std::move(description)), m_platform(platform),
      m_onPick(std::move(onPick)), m_api(api)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_title);
    setModal(true);
    setFixedSize(460, 480);
    m_model = new AppPickerModel(this);
    m_model->setDisabledIds(std::move(disabledIds));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(16, 12, 16, 12);
    hl->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    auto *titleLabel = new ThemedLabel(m_title, appFont(15, 600), Theme::Role::textPrimary, 1.0, header);
    titleLabel->setTextFormat(Qt::PlainText);
    titleRow->addWidget(titleLabel, 1);
    auto *cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, header);
    cancel->setToolTip(QStringLiteral("Close without picking an app"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(cancel);
    hl->addLayout(titleRow);
    auto *desc = new ThemedLabel(m_description, appFont(12, 400), Theme::Role::textSecondary, 1.0, header);
    desc->setTextFormat(Qt::PlainText);
    desc->setWordWrap(true);
    hl->addWidget(desc);
    layout->addWidget(header);
    layout->addWidget(new HairlineDivider(this));

    // The pages are added in the order loading, list, empty, and render() selects them by the
    // indexes 0, 1 and 2. A new page must go last, or those numbers must change with it.
    m_body = new QStackedWidget(this);
    // While the apps load: a spinner in the middle of the body.
    auto *loading = new QWidget(m_body);
    auto *ll = new QVBoxLayout(loading);
    auto *spinner = new BusyIndicator(16, Theme::Role::textSecondary, loading);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    ll->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    m_list = new QListView(m_body);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new PickerRowDelegate(m_model, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(m_title);
    // Clicks and row activation share pick(). If one gesture triggers both, the second call finds
    // the model busy and returns.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { pick(index.row()); });
    rowactivation::install(m_list, [this](const QModelIndex &index) { pick(index.row()); });
    m_body->addWidget(m_list);
    auto *empty = new QWidget(m_body);
    auto *el = new QVBoxLayout(empty);
    el->setSpacing(6);
    el->addStretch(1);
    m_emptyTitle = new ThemedLabel(pickerEmptyText(m_platform), appFont(13, 500), Theme::Role::textPrimary, 1.0, empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    el->addWidget(m_emptyTitle);
    auto *hint = new ThemedLabel(QStringLiteral("Track an app first, then come back here."), appFont(12, 400), Theme::Role::textSecondary, 1.0, empty);
    hint->setAlignment(Qt::AlignCenter);
    el->addWidget(hint);
    el->addStretch(1);
    m_body->addWidget(empty);
    layout->addWidget(m_body, 1);

    // The error sits below the body instead of replacing it, so the list stays available for
    // another try.
    m_errorBox = new QWidget(this);
    auto *erl = new QVBoxLayout(m_errorBox);
    erl->setContentsMargins(0, 0, 0, 0);
    erl->setSpacing(0);
    erl->addWidget(new HairlineDivider(m_errorBox));
    m_errorText = new ThemedLabel(QString(), appFont(12, 400), Theme::Role::negativeRed, 1.0, m_errorBox);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setContentsMargins(16, 8, 16, 8);
    erl->addWidget(m_errorText);
    layout->addWidget(m_errorBox);

    // The sheet's paper follows the appearance while it is open.
    const auto applyPaper = [this] {
        // Starts from the current palette so the other roles survive. Window colours the sheet and
        // Base the list's background; the same colour in both leaves no visible edge between them.
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::cardBackground());
        pal.setColor(QPalette::Base, Theme::cardBackground());
        setPalette(pal);
    };
    applyPaper();
    setAutoFillBackground(true);
    kit::followTheme(this, applyPaper);
    // Icons can arrive after the rows are first painted with the plain fill, so each finished load
    // repaints the viewport.
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, m_list->viewport(), qOverload<>(&QWidget::update));
    render();
}

void AppPickerSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; skipping them avoids loading again and resetting the list then.
    if (!event->spontaneous())
        QCoro::connect(load(), this, [] {});
}

QCoro::Task<void> AppPickerSheet::load()
{
    // The sheet may be closed and deleted while the request is out, so `self` is checked before
    // any member is read.
    QPointer<AppPickerSheet> self(this);
    APIClient &api = m_api ? *m_api : APIClient::shared();
    std::optional<QList<TrackedAppListItem>> apps;
    try {
        QCoro::Task<QByteArray> request = api.request(QStringLiteral("apps"));
        const QByteArray bytes = co_await std::move(request);
        // Set only when both the request and the decoding succeed. A successful answer with no
        // apps is still a value, so it shows the empty page and not the saved copy.
        apps = APIClient::decode<AppsIndexResponse>(bytes).apps;
    } catch (...) {
    }
    if (!self)
        co_return;
    // Any failure falls back to the saved copy, without a message.
    const QList<TrackedAppListItem> shown = appsOfStore(apps ? *apps : AppsViewModel::readCachedApps(), m_platform);
    QStringList icons;
    for (const TrackedAppListItem &a : shown)
        if (a.iconUrl)
            icons.append(*a.iconUrl);
    IconImageCache::shared().prefetch(icons);
    m_model->setApps(shown);
    m_loading = false;
    // Comes after setApps and m_loading, since the page is chosen from both: list with rows, empty
    // page without.
    render();
}

// Takes the action and the app by value so that both live in this coroutine's frame until the wait
// ends. An action written as a capturing lambda coroutine reads its captures from `action`, which
// must therefore outlast `picking`, whatever happens to the sheet.
QCoro::Task<std::optional<QString>> AppPickerSheet::runPick(PickAction action, TrackedAppListItem app)
{
    QCoro::Task<std::optional<QString>> picking = action(app);
    co_return co_await std::move(picking);
}

void AppPickerSheet::pick(int row)
{
    if (!m_model->isPickable(row))
        return;
    // A copy, not a reference: a load that finishes during the pick replaces the model's list.
    const TrackedAppListItem app = m_model->apps().at(row);
    m_model->setBusyId(app.id);
    // Keeps the viewport tied to the shared spinner clock while the busy row is painted; the
    // callback drops it when the action ends.
    m_rowSpinner = std::make_unique<kit::SpinnerListener>(m_list->viewport());
    m_rowSpinner->setActive(true);
    m_error.reset();
    render();
    // The sheet is the context object, so the callback is not run on a sheet that has been deleted
    // meanwhile. The busy id is cleared on both outcomes, before the error is shown or the sheet
    // closes.
    QCoro::connect(runPick(m_onPick, app), this, [this](std::optional<QString> error) {
        m_model->setBusyId(std::nullopt);
        m_rowSpinner.reset();
        if (error) {
            m_error = error;
            render();
        } else {
            accept();
        }
    });
}

// Derives the whole view from m_loading, the row count and m_error, so a change to one of them
// shows only after this is called again. Loading takes precedence over the row count.
void AppPickerSheet::render()
{
    m_body->setCurrentIndex(m_loading ? 0 : (m_model->rowCount() > 0 ? 1 : 2));
    m_errorBox->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
}

#include "moc_AppPickerSheet.cpp"
