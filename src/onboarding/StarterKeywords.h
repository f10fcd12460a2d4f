#pragma once
// The starter keywords of an app without tracked keywords: the keywords it already ranks for in
// one storefront, highest demand first, at most 20, each ticked to start; the user unticks what is
// not wanted and tracks the rest with one button. With nothing ranked yet it offers the app's own
// name and a way into keyword research. The host passes the ranking store (shared with its other
// views), the request, the app's name and platform, whether a track call runs, and two actions.
#include "reverselookup/ReverseKeywordTableModel.h"
#include "reverselookup/ReverseRankingStore.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class PopularityTrendSheet;
class BusyIndicator;
class QLabel;
class QStackedLayout;
class ReverseKeywordTableView;
class ThemedLabel;

namespace starter {

// Rows with a position, highest demand value first (rows without one after every row with one),
// then better position, then the ranking's own order; at most 20.
QList<ReverseKeywordRow> starterRows(const QList<ReverseKeywordRow> &rows, StorePlatform platform);
// The app's name up to its first separator (" - ", " – ", " | " or ": "), trimmed, lower case.
QString ownNameKeyword(const QString &appName);
// "Track 1 keyword", "Track 3 keywords".
QString trackButtonTitle(int count);
// More keywords may still arrive: deepening is pending below its threshold.
bool moreMayAppear(const ReverseRanking &ranking);
// The terms of the rows not unticked, in order.
QStringList tickedTerms(const QList<ReverseKeywordRow> &rows, const QSet<qint64> &unticked);

} // namespace starter

// The table of starter rows: tick box, keyword, position, popularity, difficulty, verdict and the
// day the position was seen, sortable, popularity highest first to start. Ticks are kept as the
// set of unticked keyword ids, so rows that arrive later come in ticked. A click anywhere on a row
// toggles it. The table lays out every row it has, without scrolling of its own.
class StarterKeywordsTable : public QWidget {
    Q_OBJECT
public:
    explicit StarterKeywordsTable(QWidget *parent = nullptr);

    void setRows(QList<ReverseKeywordRow> rows, StorePlatform platform, const QString &country);
    const QSet<qint64> &unticked() const { return m_unticked; }
    void setUnticked(QSet<qint64> unticked);
    void toggleRow(qint64 keywordId);
    void toggleAll();
    static bool allTicked(const QList<ReverseKeywordRow> &rows, const QSet<qint64> &unticked);
    static bool noneTicked(const QList<ReverseKeywordRow> &rows, const QSet<qint64> &unticked);

    ReverseKeywordTableModel &model() { return m_model; }
    ReverseKeywordTableView *view() const { return m_view; }
    // A row's popularity history, opened from its trend sparkline (a heap sheet, deleted on close).
    void openTrend(qint64 keywordId);
    PopularityTrendSheet *trendSheet() const;

signals:
    void untickedChanged();

private:
    void pushTicks();
    void fitHeight();

    ReverseKeywordTableModel m_model;
    ReverseKeywordTableView *m_view;
    QList<ReverseKeywordRow> m_rows;
    QSet<qint64> m_unticked;
    bool m_pushing = false;
    // The row whose sparkline the click in progress opened: that click does not toggle it.
    std::optional<qint64> m_trendClicked;
    QPointer<PopularityTrendSheet> m_trendSheet;
};

class StarterKeywordsView : public QWidget {
    Q_OBJECT
public:
    enum class Display { loading, failure, list, empty };
    using Track = std::function<void(QStringList terms, QString country)>;

    StarterKeywordsView(ReverseRankingStore &store, ReverseRankingRequest request, QString appName, StorePlatform platform, Track track,
                        std::function<void()> research, QWidget *parent = nullptr);

    void setRequest(ReverseRankingRequest request);
    void setAppName(const QString &appName);
    void setTracking(bool tracking);
    bool isTracking() const { return m_tracking; }

    Display display() const { return m_display; }
    // The store's ranking when it belongs to this panel's request.
    std::optional<ReverseRanking> currentRanking() const;
    QList<ReverseKeywordRow> rows() const;

    StarterKeywordsTable *table() const { return m_table; }
    AppButton *trackButton() const { return m_track; }
    AppButton *ownNameButton() const { return m_ownName; }
    AppButton *researchButton() const { return m_research; }
    AppButton *retryButton() const { return m_retry; }
    QLabel *subtitleLabel() const;
    QLabel *errorLabel() const;
    QLabel *emptyTitleLabel() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QCoro::Task<void> load(bool force);

    QPointer<ReverseRankingStore> m_store;
    ReverseRankingRequest m_request;
    QString m_appName;
    StorePlatform m_platform;
    Track m_trackAction;
    std::function<void()> m_researchAction;
    bool m_tracking = false;
    Display m_display = Display::loading;

    QStackedLayout *m_stack;
    QWidget *m_loading;
    QWidget *m_failure;
    ThemedLabel *m_error;
    AppButton *m_retry;
    QWidget *m_list;
    ThemedLabel *m_subtitle;
    AppButton *m_track;
    StarterKeywordsTable *m_table;
    QWidget *m_empty;
    QStackedLayout *m_emptyIcon;
    BusyIndicator *m_emptySpinner;
    QWidget *m_emptySymbol;
    ThemedLabel *m_emptyTitle;
    ThemedLabel *m_emptySubtitle;
    QWidget *m_emptyButtons;
    AppButton *m_ownName;
    AppButton *m_research;
};
