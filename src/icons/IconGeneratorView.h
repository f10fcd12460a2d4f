#pragma once
// The Icons section: the form (app name, description, style) on the left, the preview of the
// current generation on the right, the credits badge in the header and the history of earlier
// generations below, as a list of cards with thumbnails. Everything shown comes from the shared
// IconGeneratorViewModel; every action calls it.
#include "icons/IconGeneratorViewModel.h"
#include "icons/IconHistoryList.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class AppButton;
class QAbstractButton;
class AppTextField;
class Card;
class OfflineBanner;
class QGridLayout;
class QLabel;
class QListView;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class SegmentedPills;
class ThemedLabel;
class CreditsBadge;
class HistoryListModel;

// "3d" reads "3D"; any other style is capitalised word by word.
QString iconStyleLabel(const QString &style);
// The chip colour of a status: green for completed, red for failed, orange otherwise.
QColor iconStatusColor(const QString &status);
// The status text capitalised.
QString iconStatusText(const QString &status);
// The status chip: the status text on a capsule of its colour at 15 %.
void paintIconStatusChip(QPainter &p, const QRectF &rect, const QString &status);
QSizeF iconStatusChipSize(const QString &status);

// The save dialog of the screen: a PNG file dialog opened as a window-modal sheet, parented to
// the screen so that it goes with it.
class DialogSaveFileChooser : public SaveFileChooser {
    Q_OBJECT
public:
    explicit DialogSaveFileChooser(QWidget *screen, QObject *parent = nullptr);
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString proposedName) override;

private:
    QPointer<QWidget> m_window;
};

// One generated icon: the image (or a rounded placeholder until it arrives), a save button in the
// bottom trailing corner and a "Save Image…" context menu item.
class IconTile : public QWidget {
    Q_OBJECT
public:
    // `side` 0: square as wide as the tile is given.
    IconTile(QString url, qreal side, qreal radius, QWidget *parent = nullptr);
    QString url() const { return m_url; }
    bool hasImage() const { return m_image.has_value(); }
    QAbstractButton *saveButton() const { return m_save; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return m_side == 0; }
    int heightForWidth(int width) const override { return width; }

signals:
    void saveRequested(const QString &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_url;
    qreal m_side;
    qreal m_radius;
    std::optional<QImage> m_image;
    QAbstractButton *m_save;
};

class IconGeneratorView : public QWidget {
    Q_OBJECT
public:
    explicit IconGeneratorView(IconGeneratorViewModel &model, QWidget *parent = nullptr);
    ~IconGeneratorView() override;

    IconGeneratorViewModel &model() const { return m_model; }
    AppButton *generateButton() const { return m_generate; }
    AppTextField *appNameField() const { return m_appName; }
    QPlainTextEdit *descriptionEditor() const { return m_description; }
    SegmentedPills *stylePicker() const { return m_stylePicker; }
    CreditsBadge *creditsBadge() const { return m_badge; }
    QListView *historyList() const { return m_historyList; }
    QWidget *previewContent() const { return m_previewContent; }
    QList<IconTile *> previewTiles() const;
    QAbstractButton *checkStatusButton() const { return m_checkStatus; }
    // The texts the screen shows for the current state (tests read them).
    QString generateTitle() const;
    bool generateEnabled() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    void rebuildPreview();
    void applyTheme();

    IconGeneratorViewModel &m_model;
    DialogSaveFileChooser *m_chooser;
    QScrollArea *m_scroll = nullptr;
    OfflineBanner *m_offline = nullptr;
    CreditsBadge *m_badge = nullptr;
    AppTextField *m_appName = nullptr;
    QLabel *m_appNameError = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLabel *m_descriptionError = nullptr;
    SegmentedPills *m_stylePicker = nullptr;
    QLabel *m_styleError = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    AppButton *m_generate = nullptr;
    QVBoxLayout *m_previewLayout = nullptr;
    QWidget *m_previewContent = nullptr;
    QAbstractButton *m_checkStatus = nullptr;
    QWidget *m_historySection = nullptr;
    QListView *m_historyList = nullptr;
    HistoryListModel *m_historyModel = nullptr;
    QString m_previewKey;
};

// The credits badge of the header.
class CreditsBadge : public QWidget {
    Q_OBJECT
public:
    explicit CreditsBadge(QWidget *parent = nullptr);
    void setValues(std::optional<IconGeneratorContext> context);
    bool isLow() const;
    bool showsAllowance() const { return m_context && m_context->allowance >= 1; }
    // Width of the bar's fill: min(credits, allowance) × 150 / max(allowance, 1).
    qreal fillWidth() const;
    QString resetText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<IconGeneratorContext> m_context;
};

