#pragma once
// The Users page: the app's installs, recently seen first or found by install id or user id, in
// one card with a search field, the table, "Show more" and the failure texts. Clicking a row
// opens the install; coming back scrolls to it.
#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

class AnalyticsAppStore;
class AnalyticsProblem;
class AnalyticsUsersModel;
class AppButton;
class QLabel;
class QLineEdit;
class QStackedLayout;
class ThemedLabel;
class QToolButton;
struct AnalyticsInstallRow;

class AnalyticsUsersRows : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AnalyticsUsersRows(AnalyticsUsersModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const AnalyticsInstallRow &row(int i) const;

private:
    AnalyticsUsersModel &m_model;
    int m_count = 0;
};

class AnalyticsUsersTab : public QWidget {
    Q_OBJECT
public:
    enum class Content { rows, empty, problem, skeleton };
    AnalyticsUsersTab(AnalyticsAppStore &store, AnalyticsUsersModel &model, QWidget *parent = nullptr);

    Content content() const { return m_content; }
    bool bannerShown() const;
    bool footerShown() const;
    qreal cardOpacity() const;
    QListView *list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    AppButton *showMore() const { return m_showMore; }
    QString titleText() const;
    void openInstall(qint64 installId);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void scrollToAnchor();
    // The list as tall as its rows, while they show.
    void fitListHeight();
    // Scrolls the page so that the row stands in its middle.
    void centreRow(int row);
    AnalyticsAppStore &m_store;
    AnalyticsUsersModel &m_model;
    AnalyticsUsersRows *m_rows;
    QWidget *m_card;
    ThemedLabel *m_title;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QWidget *m_banner;
    ThemedLabel *m_bannerText;
    QStackedLayout *m_stack;
    QListView *m_list;
    ThemedLabel *m_empty;
    AnalyticsProblem *m_problem;
    QWidget *m_skeleton;
    QWidget *m_footer;
    AppButton *m_showMore;
    ThemedLabel *m_moreError;
    Content m_content = Content::skeleton;
    std::optional<qint64> m_pendingAnchor;
};
