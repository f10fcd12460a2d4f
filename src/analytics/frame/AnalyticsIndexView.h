#pragma once
// The analytics home: the apps that send analytics as a table of headline figures, the tracked
// apps that could get analytics (with "Show more"), the recent apps or a note when none, and the
// search for any further tracked app. Everything comes from the shared `AnalyticsIndexStore`;
// the user moves on through the router: a connected app opens at its Overview, an app just set up
// or one whose data was kept opens at its Setup page.
#include "analytics/data/AnalyticsModels.h"

#include "ui/controls/ThemedLabel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnalyticsIndexStore;
class AnalyticsStaleLine;
class AnalyticsProblem;
class AppButton;
class AppRouter;
class DebouncedTextField;
class OfflineBanner;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One tracked app that could get analytics: icon, name, platform (and the App key it reuses),
// the kept-data link, an error, and "Set up".
class AnalyticsAvailableAppRow : public QWidget {
    Q_OBJECT
public:
    AnalyticsAvailableAppRow(const AnalyticsAvailableApp &app, bool isEnabling, std::optional<QString> error, std::function<void()> setUp,
                             std::function<void()> openKeptData, QWidget *parent = nullptr);
    // "iOS", then " · uses the App key feedback already has" when the app has an inbox.
    static QString subtitle(const AnalyticsAvailableApp &app);
    AppButton *setUpButton() const { return m_setUp; }
    QWidget *keptDataLink() const { return m_keptData; }
    QLabel *errorLabel() const { return m_error; }

private:
    AppButton *m_setUp;
    QWidget *m_keptData = nullptr;
    QLabel *m_error = nullptr;
};

// A bordered card of available app rows with dividers between them.
class AnalyticsAvailableAppsList : public QWidget {
    Q_OBJECT
public:
    AnalyticsAvailableAppsList(QList<AnalyticsAvailableApp> apps, AnalyticsIndexStore &store, std::function<void(qint64)> onEnabled,
                               std::function<void(qint64)> onOpenKeptData, QWidget *parent = nullptr);
    QList<AnalyticsAvailableAppRow *> rows() const { return m_rows; }
    int dividerCount() const { return m_dividers; }
    // Rebuilds the rows' busy and error states from the store.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void fill();
    QList<AnalyticsAvailableApp> m_apps;
    AnalyticsIndexStore &m_store;
    std::function<void(qint64)> m_onEnabled;
    std::function<void(qint64)> m_onOpenKeptData;
    QVBoxLayout *m_column;
    QList<AnalyticsAvailableAppRow *> m_rows;
    int m_dividers = 0;
};

// "Set up another app", opening into a search over the tracked apps without analytics.
class AnalyticsAppSearch : public QWidget {
    Q_OBJECT
public:
    AnalyticsAppSearch(AnalyticsIndexStore &store, std::function<void(qint64)> onEnabled, std::function<void(qint64)> onOpenKeptData,
                       QWidget *parent = nullptr);
    bool isOpen() const { return m_open; }
    void open();
    DebouncedTextField *field() const { return m_field; }
    // The term as searched: the first 100 characters.
    static QString clippedTerm(const QString &term);
    // What the result area shows now: "" (nothing), "list", "none", "error".
    QString resultState() const { return m_resultState; }
    QLabel *messageLabel() const { return m_message; }
    AnalyticsAvailableAppsList *resultsList() const { return m_results; }

private:
    void termChanged(const QString &term);
    void refresh();
    AnalyticsIndexStore &m_store;
    std::function<void(qint64)> m_onEnabled;
    std::function<void(qint64)> m_onOpenKeptData;
    bool m_open = false;
    AppButton *m_opener;
    QWidget *m_form;
    DebouncedTextField *m_field;
    QVBoxLayout *m_results_column;
    QLabel *m_message;
    QPointer<AnalyticsAvailableAppsList> m_results;
    QString m_resultState;
    QString m_listFor;  // the searched term the shown list belongs to
};

// One connected app: icon, name, state, installs, completion, trial and paid rates, last event.
class AnalyticsConnectedAppRow : public QWidget {
    Q_OBJECT
public:
    AnalyticsConnectedAppRow(const AnalyticsIndexApp &app, std::function<void()> open, QWidget *parent = nullptr);
    // "iOS", "iOS · sampled · paused".
    static QString subtitle(const AnalyticsIndexApp &app);
    // The text of a window cell and its tooltip ("too new" with "No install in this period is …").
    struct WindowCell {
        QString text;
        std::optional<QString> help;
        bool tooNew = false;
    };
    static WindowCell windowCell(const AnalyticsAppSummary &summary, bool paid);
    bool isHovering() const { return m_hovering; }
    void click();
    // A screen reader's press opens the app, as a click or Return does.
    Q_INVOKABLE void accessibleAction(const QString &name);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_open;
    bool m_hovering = false;
};

// The connected apps as one card: a header row and one clickable row per app.
class AnalyticsConnectedAppsTable : public QWidget {
    Q_OBJECT
public:
    AnalyticsConnectedAppsTable(QList<AnalyticsIndexApp> apps, std::function<void(const AnalyticsIndexApp &)> open, QWidget *parent = nullptr);
    // The upper-case column labels, with the first app's windows (3 and 14 days without apps).
    static QStringList headerLabels(const QList<AnalyticsIndexApp> &apps);
    QList<AnalyticsConnectedAppRow *> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<AnalyticsConnectedAppRow *> m_rows;
};

// The placeholder of the connected apps section while nothing is loaded.
class AnalyticsIndexSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsIndexSkeleton(QWidget *parent = nullptr);
};

class AnalyticsIndexView : public QWidget {
    Q_OBJECT
public:
    AnalyticsIndexView(AnalyticsIndexStore &store, AppRouter &router, QWidget *parent = nullptr);
    // Which body shows: "loaded", "problem" or "skeleton".
    QString showing() const { return m_showing; }
    AnalyticsConnectedAppsTable *table() const { return m_table; }
    AnalyticsAvailableAppsList *availableList() const { return m_available; }
    AnalyticsAppSearch *search() const { return m_search; }
    AppButton *showMoreButton() const { return m_more; }
    QLabel *noteBox() const { return m_note; }
    QWidget *noteFrame() const { return m_noteBox; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *connectedSection() const { return m_connected; }
    QLabel *setupHeading() const { return m_setupHeading; }
    // Loads the index (what showing the view does).
    void load();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void openSetup(qint64 inboxId);
    AnalyticsIndexStore &m_store;
    AppRouter &m_router;
    QScrollArea *m_scroll;
    OfflineBanner *m_offline;
    AnalyticsProblem *m_problem;
    AnalyticsIndexSkeleton *m_skeleton;
    QWidget *m_loaded;
    AnalyticsStaleLine *m_stale;
    QWidget *m_connected;
    ThemedLabel *m_range;
    QVBoxLayout *m_connectedColumn;
    QPointer<AnalyticsConnectedAppsTable> m_table;
    ThemedLabel *m_setupHeading;
    QVBoxLayout *m_setupColumn;
    QPointer<AnalyticsAvailableAppsList> m_available;
    QWidget *m_moreRow;
    AppButton *m_more;
    ThemedLabel *m_moreError;
    ThemedLabel *m_recentNote;
    QLabel *m_note;
    QWidget *m_noteBox;
    AnalyticsAppSearch *m_search;
    QString m_showing;
    std::optional<AnalyticsIndexResponse> m_shownIndex;
};
