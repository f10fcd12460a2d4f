#pragma once
// The scrolling list of the apps that rank for a keyword in one storefront of one store, in the
// store's order, fetched page by page; with its progress indicator, failure text with "Retry",
// "Load more" and the "No apps found" state. Also the small trash-can button of table rows.
#include "ui/RankingAppsListModel.h"
#include "ui/controls/PlainButton.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QWidget>

class QListView;
class QLabel;
class QScrollArea;
class AppButton;
class IconImageCache;

// The rows of a RankingAppsListModel, for an item view.
class RankingAppsItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { AppRole = Qt::UserRole + 1 };
    explicit RankingAppsItemModel(RankingAppsListModel *list, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The texts of a row.
    static QString positionText(int row);                                  // "#1"
    static QString ratingText(const CompetitorApp &app);                   // "4.3", empty without a rating
    static QString secondLine(const CompetitorApp &app, StorePlatform listPlatform);  // "5M+ installs", "1,234 ratings"

private:
    void reload();
    RankingAppsListModel *m_list;
    QList<CompetitorApp> m_apps;
};

class RankingAppsList : public QWidget {
    Q_OBJECT
public:
    RankingAppsList(QString term, QString country, StorePlatform platform, QList<CompetitorApp> apps = {},
                    APIClient *client = nullptr, QWidget *parent = nullptr);
    RankingAppsListModel *model() const { return m_model; }
    QListView *rowsView() const { return m_rows; }
    // Uses another icon cache than the shared one (tests).
    void setIconCache(IconImageCache *cache);

    // The footer's widgets, for tests and accessibility.
    AppButton *loadMoreButton() const { return m_loadMore; }
    AppButton *retryButton() const { return m_retry; }
    QLabel *errorLabel() const { return m_error; }
    bool showsEmptyState() const;
    bool showsSpinner() const;

    static constexpr int rowHeight = 56;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void prefetchIcons();
    IconImageCache &icons() const;

    RankingAppsListModel *m_model;
    RankingAppsItemModel *m_items;
    QScrollArea *m_scroll;
    QListView *m_rows;
    QWidget *m_empty;
    QWidget *m_spinner;
    QWidget *m_errorBox;
    QLabel *m_error;
    AppButton *m_retry;
    QWidget *m_moreBox;
    QWidget *m_moreDivider;
    AppButton *m_loadMore;
    IconImageCache *m_iconCache = nullptr;
    bool m_appeared = false;
};

// The small trash-can button of table rows: "trash" in textSecondary, negativeRed under the pointer,
// with the kit's focus ring when the keyboard brings it the focus.
class DeleteButton : public PlainButton {
    Q_OBJECT
public:
    DeleteButton(const QString &help, qreal size = 12, QWidget *parent = nullptr);
    QColor currentColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void hoverChanged() override { update(); }

private:
    qreal m_size;
};
