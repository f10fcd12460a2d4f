#pragma once
// The Feedback section: the conversation list and the open conversation side by side, or one of
// the whole-screen states (loading, a message with "Try again", no inbox yet). While shown it
// keeps the shared model loading and polling; leaving the section stops the poll.
#include "feedback/inbox/FeedbackInboxViewModel.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppRouter;
class FeedbackListPane;
class FeedbackThreadView;
class QStackedWidget;
class ThemedLabel;
struct AppContext;

class FeedbackNoInboxesView : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackNoInboxesView(QWidget *parent = nullptr);
    AppButton *setupButton() const { return m_setup; }

signals:
    void setupRequested();

private:
    AppButton *m_setup;
};

class FeedbackInboxView : public QWidget {
    Q_OBJECT
public:
    enum class State { split, noInboxes, message, loading };
    enum class DetailState { thread, placeholder, error, skeleton };
    static constexpr int listWidth = 360;

    FeedbackInboxView(FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent = nullptr);
    ~FeedbackInboxView() override;
    State state() const { return m_state; }
    DetailState detailState() const { return m_detailState; }
    FeedbackListPane *listPane() const { return m_list; }
    FeedbackThreadView *threadView() const;
    ThemedLabel *messageLabel() const { return m_message; }
    AppButton *tryAgainButton() const { return m_tryAgain; }
    FeedbackNoInboxesView *noInboxesView() const { return m_noInboxes; }
    ThemedLabel *detailErrorLabel() const { return m_detailError; }


protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void renderDetail();
    FeedbackInboxViewModel &m_model;
    AppRouter &m_router;
    State m_state = State::loading;
    DetailState m_detailState = DetailState::placeholder;
    QStackedWidget *m_pages;
    QWidget *m_split;
    QWidget *m_loading;
    QWidget *m_messagePage;
    ThemedLabel *m_message;
    AppButton *m_tryAgain;
    FeedbackNoInboxesView *m_noInboxes;
    FeedbackListPane *m_list;
    QStackedWidget *m_detail;
    QWidget *m_placeholder;
    QWidget *m_errorPage;
    ThemedLabel *m_detailError;
    QWidget *m_threadSkeleton;
    QPointer<FeedbackThreadView> m_thread;
};

// The section's screen on the shared model.
void registerFeedbackInbox();
