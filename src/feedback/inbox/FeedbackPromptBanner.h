#pragma once
// The banner that introduces in-app feedback to a signed-in user who has not dismissed it; it
// shows and hides itself as the user, the section and the dismissals change.
#include <QWidget>

class AppButton;
class FeedbackPromptStore;
class PlainButton;
struct AppContext;

class FeedbackPromptBanner : public QWidget {
    Q_OBJECT
public:
    FeedbackPromptBanner(AppContext &context, FeedbackPromptStore &store, QWidget *parent = nullptr);
    AppButton *setupButton() const { return m_setup; }
    AppButton *howButton() const { return m_how; }
    PlainButton *dismissButton() const { return m_dismiss; }
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppContext &m_context;
    FeedbackPromptStore &m_store;
    AppButton *m_setup;
    AppButton *m_how;
    PlainButton *m_dismiss;
};
