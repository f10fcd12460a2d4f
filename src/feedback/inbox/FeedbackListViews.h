#pragma once
// The left side of the feedback inbox: the conversation list (a model with a row delegate that
// pages as its last row comes into view), the filter bar with its menus, the empty list, the
// placeholders, and the pane that holds them with its banners, pill and notice toast.
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "platform/Clock.h"
#include "ui/controls/PlainButton.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <functional>

class AppButton;
class AppRouter;
class DebouncedTextField;
class OfflineBanner;
class Popover;
class QListView;
class QStackedWidget;
class QVBoxLayout;
class SegmentedPills;
class SelectionCheckbox;
class ThemedLabel;
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Popover.h"

// The conversation rows of the model, updated in place: appended pages insert rows, changed rows
// repaint, anything else resets.
class FeedbackThreadListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, ActiveRole };
    explicit FeedbackThreadListModel(FeedbackInboxViewModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const FeedbackThreadRow &rowAt(int row) const { return m_rows.at(row); }
    // The height of a row's preview at a width; worked out once per row and width, since the list
    // lays every row out again when a page is appended.
    int previewHeight(int row, int width) const;
    // How many preview heights have been worked out so far.
    int previewLayouts() const { return m_previewLayouts; }
    void setNow(const QDateTime &now);
    QDateTime now() const { return m_now; }

private:
    void sync();
    void syncActive();
    FeedbackInboxViewModel &m_model;
    QList<FeedbackThreadRow> m_rows;
    mutable QList<std::pair<int, int>> m_previewHeights;   // width, height; width 0 until known
    mutable int m_previewLayouts = 0;
    std::optional<qint64> m_active;
    QDateTime m_now = platform::now();
};

// Draws one conversation: the unread dot, app icon and name, age, preview, meta text and tag.
class FeedbackThreadRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;

    // "Guest 7 · iOS 2.3 · Bug".
    static QString metaText(const FeedbackThreadRow &row);
    // "Resolved", "Needs reply" or nothing; strong for "Needs reply".
    static std::optional<std::pair<QString, bool>> tag(const FeedbackThreadRow &row);
};

// A pop-up menu row: a check mark (kept in place when unchecked), then the content.
class FeedbackMenuRow : public PlainButton {
    Q_OBJECT
public:
    FeedbackMenuRow(const QString &title, bool checked, QWidget *parent = nullptr);
    bool isChecked() const { return m_checked; }
    QString title() const { return m_title; }
    // An inbox row: icon, name, store mark and unread count.
    void setInbox(const FeedbackInboxSummary &inbox);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    bool m_checked;
    std::optional<FeedbackInboxSummary> m_inbox;
};

// The face of a menu button: content, chevron, a faint fill and a hairline edge.
class FeedbackMenuFace : public PlainButton {
    Q_OBJECT
public:
    FeedbackMenuFace(const QString &accessibleLabel, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setIcon(std::optional<QString> iconUrl);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::optional<QString> m_iconUrl;
};

class FeedbackChoicePicker : public QWidget {
    Q_OBJECT
public:
    FeedbackChoicePicker(const QString &accessibleLabel, QString allTitle, QList<std::pair<QString, QString>> options,
                         int width, QWidget *parent = nullptr);
    void setState(const QString &label, const std::optional<QString> &selected);
    FeedbackMenuFace *face() const { return m_face; }
    Popover *popover() const { return m_popover; }
    bool isOpen() const { return m_popover != nullptr; }
    void toggle();

signals:
    void chosen(std::optional<QString> value);

private:
    QString m_allTitle;
    QList<std::pair<QString, QString>> m_options;
    std::optional<QString> m_selected;
    FeedbackMenuFace *m_face;
    QPointer<Popover> m_popover;
};

class FeedbackFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackFilterBar(FeedbackInboxViewModel &model, QWidget *parent = nullptr);
    DebouncedTextField *searchField() const { return m_search; }
    FeedbackMenuFace *appFace() const { return m_appFace; }
    Popover *appMenu() const { return m_appMenu; }
    FeedbackChoicePicker *categoryPicker() const { return m_category; }
    FeedbackChoicePicker *platformPicker() const { return m_platform; }
    SegmentedPills *statusSwitch() const { return m_status; }
    SelectionCheckbox *needsReplyBox() const { return m_needsReply; }
    PlainButton *clearButton() const { return m_clear; }
    void toggleAppMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void placeClearButton();
    void change(const std::function<void(FeedbackFilters &)> &edit);
    FeedbackInboxViewModel &m_model;
    DebouncedTextField *m_search;
    PlainButton *m_clear;
    FeedbackMenuFace *m_appFace;
    QPointer<Popover> m_appMenu;
    FeedbackChoicePicker *m_category;
    FeedbackChoicePicker *m_platform;
    SegmentedPills *m_status;
    SelectionCheckbox *m_needsReply;
};

class FeedbackListSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackListSkeleton(QWidget *parent = nullptr);
};

class FeedbackThreadSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackThreadSkeleton(QWidget *parent = nullptr);
};

class FeedbackEmptyList : public QWidget {
    Q_OBJECT
public:
    FeedbackEmptyList(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent = nullptr);
    ThemedLabel *title() const { return m_title; }
    ThemedLabel *body() const { return m_body; }
    QList<QAbstractButton *> links() const;

private:
    void render();
    FeedbackInboxViewModel &m_model;
    AppRouter &m_router;
    ThemedLabel *m_title;
    ThemedLabel *m_body;
    QAbstractButton *m_clear;
    QAbstractButton *m_setup;
    QAbstractButton *m_showAll;
};

class FeedbackListPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int noticeMs = 4000;
    static constexpr int clockMs = 60000;

    FeedbackListPane(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent = nullptr);
    QListView *listView() const { return m_list; }
    FeedbackThreadListModel *listModel() const { return m_listModel; }
    FeedbackFilterBar *filterBar() const { return m_filterBar; }
    FeedbackEmptyList *emptyList() const { return m_empty; }
    QWidget *errorBanner() const { return m_errorBanner; }
    QWidget *offlineBanner() const;
    QAbstractButton *newActivityPill() const { return m_pill; }
    QWidget *toast() const { return reinterpret_cast<QWidget *>(m_toast); }
    AppButton *setupButton() const { return m_setup; }
    QTimer *clockTimer() { return &m_clock; }
    // The inbox screen's one clock: the instant the rows' time texts are measured against, renewed
    // when the pane shows and then once a minute; the open conversation follows it.
    QDateTime now() const;
    qreal listOpacity() const;
    // Pages when the last row is in view.
    void checkPaging();

signals:
    void nowRenewed(const QDateTime &now);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();
    void renderNotice();
    void placeOverlays();
    void renewNow();
    FeedbackInboxViewModel &m_model;
    AppRouter &m_router;
    AppButton *m_setup;
    FeedbackFilterBar *m_filterBar;
    QWidget *m_offline;
    QWidget *m_errorBanner;
    ThemedLabel *m_errorText;
    QStackedWidget *m_area;
    FeedbackListSkeleton *m_skeleton;
    FeedbackEmptyList *m_empty;
    QListView *m_list;
    FeedbackThreadListModel *m_listModel;
    QAbstractButton *m_pill;
    ThemedLabel *m_toast;
    QString m_noticeShown;
    quint64 m_noticeGeneration = 0;  // a notice's clearing is for the notice it was started for
    QTimer m_clock;
    FeedbackFilters m_lastFilters;
};
