#pragma once
// The history of the Icons section: one card per earlier generation, as a list model, a delegate
// that paints the cards and hit-tests their parts, and a list view as tall as its rows.
#include "icons/IconModels.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

// The history cards as a list model: one row per generation of the context.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setHistory(QList<IconGeneration> history);
    const QList<IconGeneration> &history() const { return m_history; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<IconGeneration> m_history;
};

// Paints a history card (header row and thumbnails) and hit-tests its parts.
class HistoryCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr qreal headerHeight = 40;
    static constexpr qreal thumb = 150;
    static constexpr qreal spacing = 12;
    static constexpr qreal padding = 12;
    static constexpr qreal gap = 10;  // between cards

    explicit HistoryCardDelegate(QListView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Thumbnail frames of a card in `rect`, one per image.
    QList<QRectF> thumbRects(const QRectF &rect, int imageCount) const;
    static QRectF saveButtonRect(const QRectF &thumbRect);
    int columns(qreal width) const;

signals:
    void selectRequested(const IconGeneration &generation);
    void saveRequested(const QString &url);

private:
    QListView *m_view;
};

// A list view as tall as its rows, inside the page's scroll area; forwards context menus to the
// delegate.
class HistoryListView : public QListView {
public:
    explicit HistoryListView(QWidget *parent);
    void fitHeight();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
