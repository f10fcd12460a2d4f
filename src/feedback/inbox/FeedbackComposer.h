#pragma once
// The reply composer under an open conversation: a plain-text reply field that turns pasted or
// dropped files and screenshots into attachments, sends on Ctrl+Return and holds at most 10,000
// characters; the file chips, the draft's error, and the Attach / Reply & resolve / Reply bar.
// Everything it shows lives in the conversation's reply draft and the model's busy map.
#include "feedback/inbox/FeedbackInboxViewModel.h"
#include "ui/controls/PlainButton.h"

#include <QPlainTextEdit>
#include <QUrl>
#include <QWidget>

class AppButton;
class FlowLayout;
class ThemedLabel;

// What a paste or a drop delivered.
struct FeedbackIncoming {
    QList<QString> paths;   // local files
    QList<QImage> images;   // pictures; the intake makes them "pasted-image-<n>.png" off the main thread
    bool isEmpty() const { return paths.isEmpty() && images.isEmpty(); }
    // Files or pictures on a clipboard or in a drop; nothing when text is preferred and offered.
    static std::optional<FeedbackIncoming> read(const QMimeData *data, bool preferText);
    static std::optional<FeedbackOutgoingFile> pngFile(const QImage &image, int number);
};

class ReplyTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int maxCharacters = 10000;
    explicit ReplyTextEdit(QWidget *parent = nullptr);
    // Replaces the text when it differs (a change from outside: switching, clearing after a send).
    void setTextFromDraft(const QString &text);
    // The composer fixes the height; the field scrolls inside it.
    QSize minimumSizeHint() const override { return {60, 30}; }

signals:
    void filesIncoming(FeedbackIncoming incoming);
    void submitRequested();
    void textEdited(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onChanged();
    bool m_applying = false;
};

class FeedbackFileChip : public PlainButton {
    Q_OBJECT
public:
    FeedbackFileChip(const FeedbackOutgoingFile &file, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    qint64 m_size;
};

class FeedbackComposer : public QWidget {
    Q_OBJECT
public:
    FeedbackComposer(qint64 threadID, FeedbackInboxViewModel &model, bool compact, QWidget *parent = nullptr);
    qint64 threadID() const { return m_threadID; }
    ReplyTextEdit *editor() const { return m_editor; }
    AppButton *attachButton() const { return m_attach; }
    AppButton *resolveButton() const { return m_resolve; }
    AppButton *replyButton() const { return m_reply; }
    ThemedLabel *errorLabel() const { return m_error; }
    ThemedLabel *hintLabel() const { return m_hint; }
    QList<FeedbackFileChip *> chips() const;
    void setCompact(bool compact);
    bool canSend() const;
    void send(bool resolve);
    void handleIncoming(const FeedbackIncoming &incoming);
    void chooseFiles();
    void removeFile(const QUuid &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void render();
    void renderChips();
    qint64 m_threadID;
    FeedbackInboxViewModel &m_model;
    QWidget *m_box;
    ReplyTextEdit *m_editor;
    QWidget *m_chipsArea;
    FlowLayout *m_chips;
    QList<QUuid> m_chipIds;
    ThemedLabel *m_error;
    AppButton *m_attach;
    ThemedLabel *m_hint;
    AppButton *m_resolve;
    AppButton *m_reply;
    bool m_dropTargeted = false;
};
