#pragma once
// The attachments under a message: image thumbnails (their pixels from the shared loader) and
// file rows, and the image viewer sheet they open.
#include "feedback/inbox/FeedbackRecords.h"
#include "ui/controls/PlainButton.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

class AppButton;
class ThemedLabel;
class QStackedWidget;

using FeedbackReload = std::function<QCoro::Task<void>()>;

class FeedbackThumbnail : public PlainButton {
    Q_OBJECT
public:
    FeedbackThumbnail(FeedbackAttachment attachment, QWidget *parent = nullptr);
    // 112 high; the width follows the image's shape, from 40 to 192.
    static qreal widthFor(const FeedbackAttachment &attachment);
    const FeedbackAttachment &attachment() const { return m_attachment; }
    // The same attachment from a reloaded conversation, with its fresh link.
    void setAttachment(const FeedbackAttachment &attachment);
    bool hasFailed() const { return m_failed; }
    bool hasImage() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void openRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void load();
    void refreshTexts();
    FeedbackAttachment m_attachment;
    std::optional<QImage> m_image;
    bool m_failed = false;
    int m_attempt = 0;
    bool m_loading = false;
};

class FeedbackLogRow : public PlainButton {
    Q_OBJECT
public:
    FeedbackLogRow(FeedbackAttachment attachment, QWidget *parent = nullptr);
    const FeedbackAttachment &attachment() const { return m_attachment; }
    // The same attachment from a reloaded conversation, with its fresh link.
    void setAttachment(const FeedbackAttachment &attachment);
    bool isOpening() const { return m_opening > 0; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void open();
    void refreshTexts();
    FeedbackAttachment m_attachment;
    int m_opening = 0;
};

class FeedbackImageViewer : public QDialog {
    Q_OBJECT
public:
    FeedbackImageViewer(FeedbackAttachment attachment, FeedbackReload onReload, QWidget *parent);
    // The sheet's size for an attachment in a window of the given size.
    static QSizeF sheetSize(const FeedbackAttachment &attachment, QSizeF window);
    static QString detailsText(const FeedbackAttachment &attachment);
    void setAttachment(const FeedbackAttachment &attachment);
    bool hasImage() const { return m_image.has_value(); }
    bool hasFailed() const { return m_failed; }
    AppButton *reloadButton() const { return m_reload; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class ImageArea;
    void load();
    void render();
    FeedbackAttachment m_attachment;
    FeedbackReload m_onReload;
    std::optional<QImage> m_image;
    bool m_failed = false;
    int m_attempt = 0;
    std::optional<QString> m_problem;
    bool m_reloading = false;
    ImageArea *m_area;
    ThemedLabel *m_footer;
    AppButton *m_reload;
};

class FeedbackAttachmentGrid : public QWidget {
    Q_OBJECT
public:
    FeedbackAttachmentGrid(QList<FeedbackAttachment> attachments, bool alignEnd, FeedbackReload onReload, QWidget *parent = nullptr);
    // Newer copies (fresh links) of the same attachments; an open viewer gets its copy.
    void setAttachments(const QList<FeedbackAttachment> &attachments);
    QList<FeedbackThumbnail *> thumbnails() const { return m_thumbnails; }
    QList<FeedbackLogRow *> fileRows() const { return m_rows; }
    FeedbackImageViewer *viewer() const { return m_viewer; }
    void openViewer(const FeedbackAttachment &attachment);

private:
    QList<FeedbackAttachment> m_attachments;
    FeedbackReload m_onReload;
    QList<FeedbackThumbnail *> m_thumbnails;
    QList<FeedbackLogRow *> m_rows;
    QPointer<FeedbackImageViewer> m_viewer;
};
