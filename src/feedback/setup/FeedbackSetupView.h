#pragma once
// The feedback setup screen: a header bar over the list of inboxes and the detail of the
// selection (one inbox's settings page, or the panel that enables feedback for another tracked
// app); or, before the first answer, the loading skeleton, the load error or the offline text.
// The screen owns its store: each push of the route starts afresh. Leaving the screen drops every
// secret shown once and every error.
#include "feedback/setup/FeedbackSetupPage.h"
#include "feedback/setup/FeedbackSetupStore.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppButton;
class AppRouter;
class AppTextField;
class AuthStore;
class FeedbackSetupFieldError;
class FeedbackSetupScroll;
class FeedbackSetupSection;
class PlainButton;
class QStackedWidget;
class QVBoxLayout;
class ThemedLabel;
class APIClient;

// The sidebar: "Apps", one row per inbox, and "Enable for another app".
class FeedbackSetupAppPicker : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackSetupAppPicker(FeedbackSetupStore &store, QWidget *parent = nullptr);
    void render();
    QAbstractButton *row(qint64 inboxID) const;
    QAbstractButton *enableRow() const;
    ThemedLabel *emptyLabel() const { return m_empty; }

private:
    FeedbackSetupStore &m_store;
    QVBoxLayout *m_rows;
    ThemedLabel *m_empty;
    QHash<qint64, QWidget *> m_rowByID;
    QWidget *m_enable;
};

// The panel that enables feedback for a tracked app without an inbox.
class FeedbackEnablePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchFrom = 9;
    static constexpr int shownRows = 50;
    FeedbackEnablePanel(FeedbackSetupStore &store, AppRouter &router, QWidget *parent = nullptr);
    void render();
    // The apps whose name holds the query (trimmed, any case), in the store's order.
    static QList<FeedbackTrackableApp> matches(const QList<FeedbackTrackableApp> &apps, const QString &query);

    FeedbackSetupSection *section() const { return m_section; }
    AppButton *cancelButton() const { return m_cancel; }
    AppTextField *searchField() const { return m_search; }
    ThemedLabel *emptyText() const { return m_emptyText; }
    AppButton *appsButton() const { return m_apps; }
    ThemedLabel *noMatch() const { return m_noMatch; }
    QWidget *list() const { return m_list; }
    ThemedLabel *note() const { return m_note; }
    FeedbackSetupFieldError *errorLine() const { return m_error; }
    // The "Enable" button of a shown row.
    AppButton *enableButton(qint64 trackedAppID) const;
    QList<qint64> shownIDs() const { return m_shown; }

private:
    FeedbackSetupStore &m_store;
    AppRouter &m_router;
    FeedbackSetupSection *m_section;
    AppButton *m_cancel;
    QWidget *m_emptyBlock;
    ThemedLabel *m_emptyText;
    AppButton *m_apps;
    AppTextField *m_search;
    ThemedLabel *m_noMatch;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    ThemedLabel *m_note;
    FeedbackSetupFieldError *m_error;
    QHash<qint64, QWidget *> m_rows;
    QList<qint64> m_shown;
};

class FeedbackSetupView : public QWidget {
    Q_OBJECT
public:
    enum class State { loaded, loadError, offline, loading };
    static constexpr int sidebarWidth = 230;

    FeedbackSetupView(std::unique_ptr<FeedbackSetupStore> store, AppRouter &router, FeedbackSetupPageActions actions, QWidget *parent = nullptr);
    ~FeedbackSetupView() override;

    // The store with the application's service, pasteboard and inbox model.
    static std::unique_ptr<FeedbackSetupStore> makeStore(std::optional<qint64> initialInboxID, APIClient &api, AuthStore &auth);

    FeedbackSetupStore &store() const { return *m_store; }
    State state() const { return m_state; }
    FeedbackSetupAppPicker *picker() const { return m_picker; }
    FeedbackSetupScroll *detailScroll() const { return m_scroll; }
    FeedbackInboxSettingsView *settingsPage() const { return m_page; }
    FeedbackEnablePanel *enablePanel() const { return m_enable; }
    ThemedLabel *messageLabel() const { return m_message; }
    AppButton *tryAgainButton() const { return m_tryAgain; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void renderDetail();
    std::unique_ptr<FeedbackSetupStore> m_store;
    AppRouter &m_router;
    FeedbackSetupPageActions m_actions;
    State m_state = State::loading;
    QStackedWidget *m_pages;
    QWidget *m_loaded;
    QWidget *m_loading;
    QWidget *m_messagePage;
    ThemedLabel *m_message;
    AppButton *m_tryAgain;
    FeedbackSetupAppPicker *m_picker;
    QVBoxLayout *m_detail;
    QPointer<FeedbackSetupScroll> m_scroll;
    QPointer<FeedbackInboxSettingsView> m_page;
    QPointer<FeedbackEnablePanel> m_enable;
    QString m_detailKey;
};

// The route's screen.
void registerFeedbackSetupRoute();
