/*
 * Turns each finished update check into one message box over the given window. The updater's
 * checkFinished signal leads to present, which takes its wording from texts and picks the buttons
 * by the result's kind. The box now open is remembered, so a later result replaces it instead of
 * stacking a second one.
 */
#include "app/shell/UpdaterWindow.h"

#include "platform/Browser.h"
#include "service/APIClient.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

UpdaterWindow::UpdaterWindow(UpdaterController &updater, QWidget *window) : QObject(window), m_updater(updater), m_window(window)
{
    connect(&m_updater, &UpdaterController::checkFinished, this, &UpdaterWindow::present);
}

std::pair<QString, QString> UpdaterWindow::texts(const UpdaterController::Result &result, const QString &runningVersion)
{
    using K = UpdaterController::Result::Kind;
    switch (result.kind) {
    case K::updateAvailable: {
        // Both values go into one arg call, which substitutes in a single pass: a version that
        // itself contained "%2" would stay as it is, where chained calls would replace it.
        QString info = QStringLiteral("Quenmoor %1 is available \u2014 you have %2. Open the download page to get it.")
                           .arg(result.item ? result.item->version : QString(), runningVersion);
        if (result.item && !result.item->notes.isEmpty())
            info += QStringLiteral("\n\n") + result.item->notes;
        return {QStringLiteral("A new version of Quenmoor is available!"), info};
    }
    case K::upToDate:
        return {QStringLiteral("You\u2019re up to date!"),
                QStringLiteral("Quenmoor %1 is currently the newest version available.").arg(runningVersion)};
    // Leaves the switch for the return at the end, which shows the updater's own message.
    case K::failed: break;
    }
    return {QStringLiteral("Update Error!"), result.message};
}

void UpdaterWindow::present(const UpdaterController::Result &result)
{
    // Boxes delete themselves on close and m_box is a QPointer, so after the user has dismissed
    // the last one this test sees null.
    if (m_box)
        m_box->close();
    const auto [title, info] = texts(result, m_updater.runningVersion());
    auto *box = new QMessageBox(m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    // Must come before the loop below: QMessageBox creates the label for this text only when the
    // text is set, and the loop changes just the labels it finds.
    box->setInformativeText(info);
    // The release notes come from the update feed: shown as plain text, never as rich text
    // whose links could lead anywhere.
    for (QLabel *label : box->findChildren<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    box->setIcon(result.kind == UpdaterController::Result::Kind::failed ? QMessageBox::Warning : QMessageBox::Information);
    if (result.kind == UpdaterController::Result::Kind::updateAvailable) {
        QUrl page = result.item ? result.item->downloadPage : QUrl();
        // The item's page is used only if it passes isWebUrl; otherwise the website's download
        // page takes its place.
        if (!platform::isWebUrl(page))
            page = APIClient::shared().websiteURL(QStringLiteral("download/mac"));
        QPushButton *open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        connect(open, &QPushButton::clicked, box, [page] { platform::openInBrowser(page); });
    } else {
        box->addButton(QMessageBox::Ok);
    }
    m_box = box;
    // Returns at once, unlike exec(), so the result is handled without a nested event loop.
    box->open();
}

#include "moc_UpdaterWindow.cpp"
