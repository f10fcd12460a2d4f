#pragma once
// The open conversation: header with actions, the messages (bubbles, review request cards and
// attachments), the composer or the feedback-only notice, and the context panel beside it (wide)
// or in a Details popover (narrow). A newer copy of the same conversation updates it in place.
#include "feedback/inbox/FeedbackAttachmentViews.h"
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "platform/Clock.h"
#include "ui/controls/ConfirmSheet.h"
#include "ui/controls/PlainButton.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class AppButton;
class AppIconView;
class AppRouter;
class FeedbackComposer;
class FlowLayout;
class Popover;
#include "ui/controls/Popover.h"
class QScrollArea;
class QVBoxLayout;
class ThemedLabel;

class FeedbackContextPanel : public QWidget {
    Q_OBJECT
public:
    FeedbackContextPanel(QWidget *parent = nullptr);
    void setThread(const FeedbackThreadDetail &thread, const QDateTime &now);
    static QList<std::pair<QString, QString>> rows(const FeedbackContext &context);

signals:
    void selected(qint64 id);

private:
    void fill(const FeedbackThreadDetail &thread, const QDateTime &now);
    QVBoxLayout *m_column;
    std::optional<FeedbackThreadDetail> m_shown;
};

class FeedbackThreadView : public QWidget {
    Q_OBJECT
public:
    enum class Confirmation { spam, delete_ };
    static constexpr int wideWidth = 720;
    static constexpr int compactHeight = 640;

    FeedbackThreadView(const FeedbackThreadDetail &thread, FeedbackInboxViewModel &model, AppRouter &router, QWidget *parent = nullptr);
    qint64 threadID() const { return m_thread.id; }
    // A newer copy of the same conversation.
    void setThread(const FeedbackThreadDetail &thread);
    bool isWide() const { return m_wide; }
    bool isCompact() const { return m_compact; }
    FeedbackComposer *composer() const { return m_composer; }
    QWidget *collectNotice() const { return m_notice; }
    FeedbackContextPanel *sidePanel() const { return m_panel; }
    QList<AppButton *> actionButtons() const;
    PlainButton *moreButton() const { return m_more; }
    PlainButton *detailsButton() const { return m_details; }
    ThemedLabel *actionError() const { return m_actionError; }
    ConfirmSheet *confirmation() const { return m_confirm; }
    QList<FeedbackAttachmentGrid *> attachmentGrids() const;
    QScrollArea *messageArea() const { return m_scroll; }
    void confirm(Confirmation confirmation);
    void setNow(const QDateTime &now);
    // Leaves the view's own clock for the screen's: from now on the owner sets the instant its
    // time texts are measured against (with setNow), starting at `now`.
    void followClock(const QDateTime &now);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void renderMessages();
    void renderReplyArea();
    void layoutForSize();
    void scrollToEnd();
    void toggleDetails();
    FeedbackThreadDetail m_thread;
    FeedbackInboxViewModel &m_model;
    AppRouter &m_router;
    QDateTime m_now = platform::now();
    bool m_wide = true;
    bool m_compact = false;
    AppIconView *m_icon;
    ThemedLabel *m_name;
    ThemedLabel *m_subtitle;
    QWidget *m_actions;
    FlowLayout *m_actionFlow;
    AppButton *m_resolveButton;
    AppButton *m_reopenButton;
    AppButton *m_reviewButton;
    AppButton *m_mailButton;
    ThemedLabel *m_blocked;
    ThemedLabel *m_actionError;
    PlainButton *m_more;
    PlainButton *m_details;
    QPointer<Popover> m_detailsPopover;
    QScrollArea *m_scroll;
    QWidget *m_messages;
    QVBoxLayout *m_messageColumn;
    struct ShownMessage {
        FeedbackMessage message;
        QWidget *view = nullptr;
    };
    QList<ShownMessage> m_shownMessages;
    QWidget *m_replyArea;
    FeedbackComposer *m_composer = nullptr;
    QWidget *m_notice = nullptr;
    ThemedLabel *m_noticeText = nullptr;
    QWidget *m_side;
    FeedbackContextPanel *m_panel;
    QPointer<ConfirmSheet> m_confirm;
    QTimer m_clock;
};
