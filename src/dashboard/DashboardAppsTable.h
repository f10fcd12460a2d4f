#pragma once
// The "Your apps" table: a list model of the filtered and ordered apps and the row delegate that
// paints each row (icon, name, storefront and store, keyword count and last sync, sparkline, the
// four figures, chevron), tints the hovered row and opens an app on a click anywhere in its row.
#include "dashboard/DashboardRules.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

class DashboardAppsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { AppIdRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setApps(QList<DashboardApp> apps);
    const QList<DashboardApp> &apps() const { return m_apps; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<DashboardApp> m_apps;
};

class DashboardRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 68;
    static constexpr qreal figureWidth = 62;
    static constexpr qreal sparkWidth = 84;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts and colours of the figure cells of a row (tests read them).
    struct Figure {
        QString text;
        QColor color;
    };
    static QList<Figure> figures(const DashboardApp &app);
    // "· 1,204 kw" and, with a sync time, "· <synced_at>".
    static QString keywordsText(const DashboardApp &app);
    // Where a row paints its store mark (null when the text column has no room for it).
    static std::optional<QRectF> storeMarkRect(const QRectF &row, const DashboardApp &app);

    // The store mark's name ("App Store", "Google Play", "Mac App Store") on hover.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;
};

// The list view of the table: as tall as its rows (the page scrolls), hover tracked, a click on a
// row emits appClicked.
class DashboardAppsView : public QListView {
    Q_OBJECT
public:
    explicit DashboardAppsView(QWidget *parent = nullptr);
    void fitHeight();

signals:
    void appClicked(qint64 appId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
