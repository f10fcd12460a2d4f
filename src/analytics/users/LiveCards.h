#pragma once
// The cards of the Live page: the pulse strip, the rejections box, the list card frame, the
// journeys of the installs active right now and the latest events. The lists are item views
// with delegates; ages, freshness and the pulse repaint on the shared one-second tick without a
// new layout.
#include "analytics/users/LiveMath.h"
#include "analytics/users/LivePainting.h"

#include <QAbstractAnimation>
#include <QAbstractListModel>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <array>

class QAbstractButton;
class TextLinkButton;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;
class ThemedLabel;

// How a list card sizes its list: at its own height, in a scroll view at most `cap` tall, or
// filling the height offered.
struct LiveListHeight {
    enum class Kind { natural, capped, fill };
    Kind kind = Kind::natural;
    int cap = 0;
    static LiveListHeight natural() { return {Kind::natural, 0}; }
    static LiveListHeight capped(int points) { return {Kind::capped, points}; }
    static LiveListHeight fill() { return {Kind::fill, 0}; }
    friend bool operator==(const LiveListHeight &a, const LiveListHeight &b) { return a.kind == b.kind && (a.kind != Kind::capped || a.cap == b.cap); }
};

// Whether list changes and breathing animate, and how long a change takes.
struct LiveMotion {
    static bool reduced();
    static int changeMs() { return reduced() ? 150 : 300; }
};

// The status dot, the rate, installs and debug counts and 40 activity bars.
class LivePulseCard : public QWidget {
    Q_OBJECT
public:
    explicit LivePulseCard(QWidget *parent = nullptr);
    void setEvents(const QList<LiveEvent> &events);
    void setStatus(bool polling, bool refreshFailed);
    QString statusText() const;
    LiveMath::Pulse currentPulse() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // A bar's height as drawn now, as a share of the 48-point row (easing towards its count).
    qreal shownBarFraction(int slot) const;
    bool barsEasing() const;
    static constexpr int kBarEaseMs = 500;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    using BarHeights = std::array<qreal, LiveMath::kPulseSlots>;
    void updateAnimation();
    void easeBarsTo(const BarHeights &target);
    QList<LiveEvent> m_events;
    QList<qint64> m_instants;
    bool m_polling = false;
    bool m_refreshFailed = false;
    QTimer m_frames;
    QElapsedTimer m_phase;
    BarHeights m_barFrom{};
    BarHeights m_barTo{};
    QElapsedTimer m_barClock;
    bool m_barsShown = false;
    bool m_barsEasing = false;
    livepaint::BarStrip m_bars;
    livepaint::BarStrip m_newestBar;
};

// A titled card with "newest N" and a list area sized by LiveListHeight.
class LiveCard : public QWidget {
    Q_OBJECT
public:
    LiveCard(const QString &title, QWidget *parent = nullptr);
    void setCount(int count);
    void setContent(QWidget *list, QWidget *emptyLine);
    void setListHeight(LiveListHeight height);
    void setEmpty(bool empty);
    LiveListHeight listHeight() const { return m_height; }
    QString countText() const;
    void updateListHeight();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedLabel *m_count = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_empty = nullptr;
    LiveListHeight m_height;
    bool m_isEmpty = true;
};

// A list view whose height follows the list under `natural` and `capped`.
class LiveListView : public QListView {
    Q_OBJECT
public:
    explicit LiveListView(QWidget *parent = nullptr);
    int contentHeight() const;
    void setHeightMode(LiveListHeight height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A list the keyboard does not reach keeps no current row: a click on a row (on a link drawn
    // in it, or on nothing) leaves no row a screen reader hears as holding the focus.
    void mousePressEvent(QMouseEvent *event) override;

private:
    LiveListHeight m_height;
};

// The red-tinted box of rejected and trimmed events, opened with "Why".
class LiveRejectionsModel;
class LiveRejectionsCard : public QWidget {
    Q_OBJECT
public:
    explicit LiveRejectionsCard(QWidget *parent = nullptr);
    void setRejections(const QList<LiveRejection> &rejections);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    int rejectedCount() const { return m_rejected; }
    int trimmedCount() const { return m_trimmed; }
    LiveListView *list() const { return m_list; }
    // The header line that opens and closes the list, by click, key or screen reader.
    QAbstractButton *toggle() const { return m_toggle; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // How far the list is unfolded (0 closed, 1 open), and its easing while it runs.
    qreal openProgress() const { return m_openProgress; }
    QAbstractAnimation *openAnimation() const { return m_openAnimation; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kHeaderHeight = 38;
    void nameToggle();
    int openHeight() const;
    void setOpenProgress(qreal progress);
    QList<LiveRejection> m_rejections;
    bool m_open = false;
    qreal m_openProgress = 0;
    QPointer<QAbstractAnimation> m_openAnimation;
    int m_rejected = 0;
    int m_trimmed = 0;
    LiveRejectionsModel *m_model = nullptr;
    LiveListView *m_list = nullptr;
    QAbstractButton *m_toggle = nullptr;
};

// The journeys of "Installs right now".
class LiveJourneysModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEvents(const QList<LiveEvent> &events);
    const QList<LiveMath::Journey> &journeys() const { return m_journeys; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_journeys.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    // A row's opacity while it fades in after its install joined the list (1 once in).
    qreal entranceOpacity(int row) const;
    bool entering() const;
    // How far the latest change of the list has run, eased (0 at its start, 1 once done); the
    // card's change animation moves it. A change that brings rows in starts it at 0.
    void setChangeProgress(qreal progress);

private:
    QList<LiveMath::Journey> m_journeys;
    QHash<QString, qreal> m_enterFrom;  // install -> its opacity when the change began, for rows fading in
    qreal m_progress = 1;
};

class LiveJourneysCard : public LiveCard {
    Q_OBJECT
public:
    explicit LiveJourneysCard(QWidget *parent = nullptr);
    void setEvents(const QList<LiveEvent> &events);
    LiveJourneysModel *model() const { return m_model; }
    LiveListView *list() const { return m_list; }
    // The rectangle of a row's install button in the list's viewport (empty without a row id).
    QRect installButtonRect(int row) const;
    // Whether the list is redrawn frame by frame (a row fading in, a fresh dot breathing).
    bool animatesFrames() const { return m_frames.isActive() || changing(); }

    // A change of the list's installs or their order plays as one animation: joining rows fade
    // in, rows whose install left fade out where they stood, rows that moved slide from where
    // they were drawn to their new place, and the list's height follows.
    QAbstractAnimation *changeAnimation() const { return m_change; }
    bool changing() const;
    // The eased share of the change done (1 while none runs).
    qreal changeProgress() const;
    // Where a row is drawn now, in the list's viewport.
    QRect shownRowRect(int row) const;
    // The height the rows take as drawn now.
    int shownContentHeight() const;
    struct LeavingRow {
        LiveMath::Journey journey;
        QRect rect;              // where it stood, in the list's content
        qreal fromOpacity = 1;   // its opacity when the change began
        bool hairline = false;   // it had a row below it
    };
    const QList<LeavingRow> &leavingRows() const { return m_leaving; }
    // A leaving row's opacity now, and where it is drawn in the list's viewport.
    qreal leavingOpacity(int index) const;
    QRect leavingRect(int index) const;

signals:
    void openInstall(qint64 rowId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool needsFrames() const;
    void endChange();
    LiveJourneysModel *m_model;
    LiveListView *m_list;
    QTimer m_frames;
    QVariantAnimation *m_change;
    QEasingCurve m_changeCurve;
    QHash<QString, int> m_fromTop;  // install -> the top it was drawn at when the change began, in the list's content
    QList<LeavingRow> m_leaving;
    int m_fromHeight = 0;
};

// The latest events, four columns.
class LiveEventsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // Replaces the events; rows whose id was shown keep their place in time, new ones start
    // their entrance now.
    void setEvents(const QList<LiveEvent> &events);
    const QList<LiveEvent> &events() const { return m_events; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_events.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    // Milliseconds since the row's entrance began (large for rows shown from the start).
    qint64 entranceAge(int row) const;
    bool animating() const;
    const QString &propsText(int row) const { return m_propsTexts[row]; }

private:
    QList<LiveEvent> m_events;
    QStringList m_propsTexts;
    QHash<qint64, qint64> m_enteredAt;
    QElapsedTimer m_clock;
};

class LiveEventsCard : public LiveCard {
    Q_OBJECT
public:
    explicit LiveEventsCard(QWidget *parent = nullptr);
    void setEvents(const QList<LiveEvent> &events);
    LiveEventsModel *model() const { return m_model; }
    LiveListView *list() const { return m_list; }

private:
    LiveEventsModel *m_model;
    LiveListView *m_list;
    QTimer m_frames;
};

// "Waiting for the first event".
class LiveFirstEvent : public QWidget {
    Q_OBJECT
public:
    explicit LiveFirstEvent(QWidget *parent = nullptr);
    void setAppName(const QString &name);
    QString paragraphText() const;

signals:
    void setUp();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_paragraph;
    TextLinkButton *m_link;
    QString m_appName;
};

// The cards of a received report, laid out by the measured width: side by side from 1000 points
// wide, their lists scrolling inside a row that ends at the page's visible bottom; below that one
// above the other at the height of their rows, the page alone scrolling (a list scrolling inside
// the scrolling page stood its scroll bar beside the page's).
class LiveView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1000;
    explicit LiveView(QWidget *parent = nullptr);
    void setReport(const LiveReport &report);
    void setStatus(bool polling, bool refreshFailed);
    bool isWide() const { return m_wide; }
    int measuredWidth() const { return m_width; }
    LivePulseCard *pulse() const { return m_pulse; }
    LiveRejectionsCard *rejections() const { return m_rejections; }
    LiveJourneysCard *journeys() const { return m_journeys; }
    LiveEventsCard *events() const { return m_events; }

    // The height of the wide layout's row of lists: what is left of the scrolling page's visible
    // height below the cards above it, at most 608 and at least 240.
    int rowHeight() const { return m_rowHeight; }
    static constexpr int kRowMost = 608;
    static constexpr int kRowLeast = 240;

signals:
    void openInstall(qint64 rowId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout();
    void fitRow();
    void setRowHeight(int height);
    LivePulseCard *m_pulse;
    LiveRejectionsCard *m_rejections;
    LiveJourneysCard *m_journeys;
    LiveEventsCard *m_events;
    QWidget *m_row;
    QVBoxLayout *m_main;
    int m_width = 1100;
    bool m_wide = true;
    bool m_laidOut = false;
    int m_rowHeight = kRowMost;
    QPointer<QWidget> m_watchedViewport;
};

// The placeholder while the first report loads.
class LiveSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit LiveSkeleton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(640, 88 + 16 + 360); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
