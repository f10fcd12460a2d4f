#pragma once
// A sheet that lets the user pick one of their tracked apps for another screen's action (for
// example the app that receives keywords found by a reverse lookup). It loads the tracked apps
// itself (the saved copy when the service can't be reached), limits them to one store when asked,
// runs the presenter's action for the clicked row and closes when the action reports success;
// an error text returned by the action stays at the bottom. One pick runs at a time.
//
// Opened with open()/show(); deletes itself when closed.
#include "apps/TrackedAppModels.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QSet>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class QLabel;
class QListView;
class QStackedWidget;

// The apps of the store (an app without a platform is an App Store app), in their order.
QList<TrackedAppListItem> appsOfStore(const QList<TrackedAppListItem> &apps, std::optional<StorePlatform> platform);
// "🇺🇸 US · 1 keyword", "🇩🇪 DE · 1,024 keywords".
QString pickerDetailText(const TrackedAppListItem &app);
// "No tracked apps yet." or "No tracked Google Play apps yet."
QString pickerEmptyText(std::optional<StorePlatform> platform);

class AppPickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setApps(QList<TrackedAppListItem> apps);
    const QList<TrackedAppListItem> &apps() const { return m_apps; }
    void setDisabledIds(QSet<qint64> ids) { m_disabled = std::move(ids); }
    void setBusyId(std::optional<qint64> id);
    std::optional<qint64> busyId() const { return m_busy; }
    bool isPickable(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<TrackedAppListItem> m_apps;
    QSet<qint64> m_disabled;
    std::optional<qint64> m_busy;
};

class AppPickerSheet : public QDialog {
    Q_OBJECT
public:
    // Returns nothing on success, else the error text to show.
    using PickAction = std::function<QCoro::Task<std::optional<QString>>(TrackedAppListItem app)>;

    AppPickerSheet(QString title, QString description, QSet<qint64> disabledIds, std::optional<StorePlatform> platform,
                   PickAction onPick, APIClient *api = nullptr, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    AppPickerModel *model() const { return m_model; }
    QListView *listView() const { return m_list; }

    // Loads the apps (once per showing).
    QCoro::Task<void> load();
    // Runs the action for the app of the row, unless a pick runs or the app is disabled.
    void pick(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<std::optional<QString>> runPick(PickAction action, TrackedAppListItem app);
    void render();

    QString m_title;
    QString m_description;
    std::optional<StorePlatform> m_platform;
    PickAction m_onPick;
    APIClient *m_api;
    bool m_loading = true;
    std::optional<QString> m_error;
    AppPickerModel *m_model = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    std::unique_ptr<kit::SpinnerListener> m_rowSpinner;  // turns the busy row's spinner while a pick runs
    QLabel *m_emptyTitle = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
};
