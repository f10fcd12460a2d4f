#pragma once
// The updater's own interface: tells the result of a check. A newer version is offered as its
// download page in the browser; nothing is downloaded or run by the application.
#include "app/Updater.h"

#include <QObject>
#include <QPointer>

#include <QMessageBox>
class QWidget;

class UpdaterWindow : public QObject {
    Q_OBJECT
public:
    UpdaterWindow(UpdaterController &updater, QWidget *window);

    // The texts of a result: a title and the informative text.
    static std::pair<QString, QString> texts(const UpdaterController::Result &result, const QString &runningVersion);

    void present(const UpdaterController::Result &result);
    QMessageBox *currentBox() const { return m_box; }

private:
    UpdaterController &m_updater;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_box;
};
