#pragma once
// The Performance tab of the app page: the Google Play panel (a notice card for every state but
// ready, else the 30-day summary, the listing funnel, the trend with its range pills and the
// breakdown tables) or the App Store Connect panel (the connect, attention and not-owned cards, or
// the metrics panel: header with device and range pickers, device-split note, change-marker
// legend, tiles, funnel, subscriptions, acquisition, proceeds, top countries, traffic sources,
// advanced analytics and the metadata change impact). The tab rebuilds its cards from the loaded
// detail, the local history and the page's state whenever one of them changes: only the cards whose
// inputs changed are made again, and the page keeps its scroll position.
#include "appdetail/AppDetailTypes.h"
#include "appdetail/KeyedCardColumn.h"
#include "apps/AppDetailModels.h"
#include "ui/charts/ChangeMarkers.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

class AppButton;
class SegmentedPills;

namespace appdetail {
// The page state the performance panels read and write.
struct PerformanceState {
    PerfRange range = PerfRange::d30;
    QString impactWindowKey = QStringLiteral("7");
    std::optional<PerformanceDevice> switchingTo;  // set while a device switch reloads the detail
};
} // namespace appdetail

class PerformancePanel : public QWidget {
    Q_OBJECT
public:
    explicit PerformancePanel(QWidget *parent = nullptr);

    void setDetail(const std::optional<AppDetail> &detail, const QList<AppStoreDay> &localSeries);
    void setState(const appdetail::PerformanceState &state);
    const appdetail::PerformanceState &state() const { return m_state; }

    // What the tab shows now, by the object names of its cards (tests, gallery).
    QStringList cardNames() const;
    // The notice card's button (Play) or a connection card's button (App Store); null without one.
    AppButton *actionButton() const;
    SegmentedPills *rangePills() const;
    SegmentedPills *devicePills() const;
    SegmentedPills *impactWindowPills() const;
    // The card shown under `name`, or null.
    QWidget *cardNamed(const QString &name) const { return m_cards.card(name); }
    // How many cards the last change made; the others were kept as they were.
    int cardsBuiltInLastChange() const { return m_cards.builtInLastPass(); }
    // Shown in a scroll area (the page), a change makes at once the cards that reach into the
    // window and leaves those below it to later turns of the event loop, one card a turn; hidden
    // there (another tab shown), it waits until the panel is shown. Whether cards are still to be
    // made that way, and making them all now.
    bool hasDeferredCards() const { return m_rebuildOnShow || m_cards.leftCardsInLastPass(); }
    void finishDeferredCards();

signals:
    void stateChanged(const appdetail::PerformanceState &state);
    void deviceRequested(PerformanceDevice device);
    void openSettingsRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool selectDefaultImpactWindow();
    void rebuild();
    void nextTurn();
    // The bottom of the scroll area's window in the panel's coordinates, when the panel is shown in one.
    std::optional<int> windowBottom() const;
    void setRange(appdetail::PerfRange range);
    void buildPlay(const std::optional<PlayConsolePanel> &panel);
    void buildPlayReady(const PlayConsolePanel &panel);
    void buildAppStore(const AppStorePanel &panel);
    void buildAppStoreMetrics(const AppStorePanel &panel);
    QWidget *buildChangeImpact(const QList<ChangeImpact> &impacts);
    void add(QWidget *card, const QString &name);
    SegmentedPills *makeRangePills();

    std::optional<AppDetail> m_detail;
    QList<AppStoreDay> m_local;
    appdetail::PerformanceState m_state;
    QVBoxLayout *m_column;
    KeyedCardColumn m_cards;
    bool m_rebuildOnShow = false;
    bool m_turnScheduled = false;
    QTimer m_nextTurn;  // the pass that makes the next card below the window
    bool m_makeAll = false;
};
