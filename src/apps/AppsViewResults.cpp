// The search results of the apps screen: one row per found app with its store link and "Track".
#include "apps/AppsView.h"
#include "apps/AppsViewParts.h"

#include "app/AppRouter.h"
#include "platform/Desktop.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/StoreMarks.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using appsview::label;

namespace {

QString openInStoreText(StorePlatform platform)
{
    // iOS leaves the switch for the return below it. With no default case, compilers can warn when
    // a new platform isn't handled.
    switch (platform) {
    case StorePlatform::android: return QStringLiteral("Open on Google Play");
    case StorePlatform::mac: return QStringLiteral("Open in the Mac App Store");
    case StorePlatform::ios: break;
    }
    return QStringLiteral("Open in the App Store");
}

} // namespace

void AppsView::rebuildResults()
{
    // If the list is the same, only the buttons' loading state is refreshed. Rebuilding the rows
    // here would replace the widgets under the user's pointer each time some other part of the
    // model changes.
    if (m_shownResults == m_model.searchResults()) {
        for (int i = 0; i < m_trackButtons.size() && i < m_shownResults.size(); ++i) {
            const auto key = AppsViewModel::resultKey(m_shownResults.at(i));
            // The has_value() test matters: with nothing being tracked, an empty tracking key
            // would equal the empty key of a result without ids, and that row would seem busy.
            m_trackButtons.at(i)->setLoading(m_model.trackingKey().has_value() && m_model.trackingKey() == key);
        }
        return;
    }
    m_shownResults = m_model.searchResults();
    kit::retireAll(m_resultsLayout);
    // The buttons belong to the retired rows, so their pointers must go too. resultRow() then
    // appends one per row, which keeps button i matched to result i.
    m_trackButtons.clear();
    for (qsizetype i = 0; i < m_shownResults.size(); ++i) {
        if (i > 0)
            m_resultsLayout->addWidget(new HairlineDivider);
        m_resultsLayout->addWidget(resultRow(m_shownResults.at(i)));
    }
    m_resultsCard->setVisible(!m_shownResults.isEmpty());
}

// Besides building the row it appends the row's button to m_trackButtons, so it must be called
// once per result, in list order.
QWidget *AppsView::resultRow(const CompetitorApp &result)
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(16, 10, 16, 10);
    l->setSpacing(10);
    l->addWidget(new AppIconView(result.iconUrl, 36, 8, row));
    auto *col = new QWidget(row);
    auto *cl = new QVBoxLayout(col);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(1);
    cl->addWidget(label(result.name.value_or(QStringLiteral("-")), 14, 500, Theme::Role::textPrimary, col));
    auto *detail = new QWidget(col);
    auto *dl = new QHBoxLayout(detail);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(6);
    const auto ref = m_model.storeRef(result);
    // The iOS store goes unmarked as the plain case; a result without a usable reference has no
    // mark either.
    if (ref && ref->platform != StorePlatform::ios) {
        auto *mark = new StoreIcon(ref->platform, 11, detail);
        mark->setToolTip(displayName(ref->platform));
        dl->addWidget(mark);
    }
    dl->addWidget(label(result.sellerName.value_or(QString()), 12, 400, Theme::Role::textSecondary, detail));
    if (result.rating) {
        QString text = QString::asprintf("%.1f", *result.rating);
        // A rating of 4.5 with 12 ratings reads "4.5 (12)"; without a count only "4.5" is shown.
        if (result.ratingCount)
            text += QStringLiteral(" (") + groupedInteger(*result.ratingCount) + QLatin1Char(')');
        auto *rating = new SymbolLabel(QStringLiteral("star.fill"), 10, text, appFont(11, 400), Theme::Role::textSecondary, 3, detail);
        rating->setObjectName(QStringLiteral("rating"));
        dl->addWidget(rating);
    }
    dl->addStretch(1);
    cl->addWidget(detail);
    l->addWidget(col, 1);
    if (result.installs)
        l->addWidget(label(installsLabel(result.installs) + QStringLiteral(" installs"), 11, 400, Theme::Role::textSecondary, row));
    if (ref) {
        if (const auto url = storePageURL(m_model.country(), ref->platform, ref->storeId)) {
            auto *link = new AppButton(std::nullopt, QStringLiteral("arrow.up.forward.app"), AppButtonVariant::ghost, AppButtonSize::icon, row);
            link->setToolTip(openInStoreText(ref->platform));
            link->setAccessibilityLabel(openInStoreText(ref->platform));
            // Copied because url ends with this block, while the click handler lives as long as
            // the link.
            const QUrl address = *url;
            connect(link, &QAbstractButton::clicked, this, [address] { openInDefaultBrowser(address); });
            l->addWidget(link);
        }
    }
    auto *track = new AppButton(QStringLiteral("Track"), QStringLiteral("plus"), AppButtonVariant::secondary, AppButtonSize::small, row);
    track->setToolTip(QStringLiteral("Track this app"));
    // The same condition under which track() gives up at once, so the button can't be pressed to
    // no effect.
    track->setEnabled(ref.has_value());
    const auto key = AppsViewModel::resultKey(result);
    track->setLoading(m_model.trackingKey().has_value() && m_model.trackingKey() == key);
    // Captures the result by value, since m_shownResults may hold another list by the time of the
    // click.
    connect(track, &QAbstractButton::clicked, this, [this, result] {
        // The router may be destroyed while the request runs, hence the guarded pointer. Without
        // an id nothing opens, and the model's error message tells why.
        QPointer<AppRouter> router = m_router;
        QCoro::connect(m_model.track(result), this, [router](std::optional<qint64> id) {
            if (id && router)
                router->openApp(*id);
        });
    });
    m_trackButtons.append(track);
    l->addWidget(track);
    return row;
}

void AppsView::runSearch()
{
    // The callback is empty because the results aren't handed back: they are read from the model
    // when it reports a change.
    if (!m_model.searchQuery().isEmpty())
        QCoro::connect(m_model.search(), this, [] {});
}
