#pragma once
// The Keywords tab of the tracked-app page: header with the App Store Connect sync, the filter
// and the opportunities button; the add row (debounced field, storefront picker, Add); the
// analysis progress while keywords are pending; then the tracked keyword table, the keyword
// import notice of an owned app, or the starter area of an app without keywords.
#include "appdetail/keywords/TrackedKeywordTableModel.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppDetailViewModel;
class AppRouter;
class ReverseRankingStore;
class StarterKeywordsView;
class CountryPicker;
class DebouncedTextField;
class KeywordFilterButton;
class PlainButton;
class QLabel;
class QProgressBar;
class SectionHeader;
class ThemedLabel;
class TrackedKeywordTable;

class KeywordsTab : public QWidget {
    Q_OBJECT
public:
    KeywordsTab(AppDetailViewModel &model, TrackedKeywordTableModel &table, QWidget *parent = nullptr);

    // The storefront new keywords go to: the one chosen in the add row, else the app's own.
    QString effectiveCountry() const;
    const QString &addKeywordCountry() const { return m_addKeywordCountry; }
    void setAddKeywordCountry(const QString &code);

    // The subtitle under "Tracked keywords" for a platform and pending count.
    static QString subtitleFor(StorePlatform platform, int pendingCount);
    // "Analyzing keywords · <done> / <total> done".
    static QString progressText(int pendingCount, int totalCount);

    // Controls, for the page and its tests.
    SectionHeader *header() const { return m_header; }
    AppButton *syncButton() const { return m_sync; }
    PlainButton *syncAllButton() const { return m_syncAll; }
    KeywordFilterButton *filterButton() const { return m_filter; }
    AppButton *opportunitiesButton() const { return m_opportunities; }
    DebouncedTextField *addField() const { return m_field; }
    CountryPicker *countryPicker() const { return m_picker; }
    AppButton *addButton() const { return m_add; }
    QWidget *progressBlock() const { return m_progressBlock; }
    QLabel *progressLabel() const { return m_progressLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    TrackedKeywordTable *table() const { return m_table; }
    QWidget *tableFrame() const { return m_tableFrame; }
    QLabel *tipLabel() const { return m_tip; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    QWidget *importNotice() const { return m_import; }
    QWidget *starterArea() const { return m_starter; }
    // The starter suggestions shown in the starter area (once an app without keywords showed it).
    StarterKeywordsView *starterKeywords() const { return m_starterKeywords; }
    // What the starter suggestions use: the page's ranking store (shared with the Ranking
    // keywords tab) and the router that opens keyword research.
    void setStarterHost(ReverseRankingStore *rankingStore, AppRouter *router);

    void refresh();

signals:
    void opportunitiesRequested();
    void syncAllRequested();
    void removeKeywordRequested(qint64 id);
    void rankTrendRequested(qint64 id);
    void rankingAppsRequested(qint64 id);
    void popularityTrendRequested(qint64 id);

private:
    void submitAdd();
    void updateTableHeight();

    AppDetailViewModel &m_model;
    TrackedKeywordTableModel &m_tableModel;
    QString m_addKeywordCountry;

    SectionHeader *m_header;
    AppButton *m_sync;
    PlainButton *m_syncAll;
    KeywordFilterButton *m_filter;
    AppButton *m_opportunities;
    DebouncedTextField *m_field;
    CountryPicker *m_picker;
    AppButton *m_add;
    QWidget *m_progressBlock;
    QLabel *m_progressLabel;
    QProgressBar *m_progressBar;
    QLabel *m_tip;
    QWidget *m_tableFrame;
    TrackedKeywordTable *m_table;
    QLabel *m_noMatch;
    QWidget *m_import;
    QWidget *m_starter;
    QPointer<ReverseRankingStore> m_rankingStore;
    QPointer<AppRouter> m_router;
    StarterKeywordsView *m_starterKeywords = nullptr;
};
