#pragma once
// What the app page's sheets share: a modal heap dialog of a fixed size on the card background
// (following the theme), deleted on close; its "Done" button; and the centred "nothing here"
// view of an empty body.
#include <QSize>
#include <QString>

class AppButton;
class QDialog;
class QWidget;

namespace appdetail {
// Modal, fixed at `size`, titled, deleted when closed, painted on cardBackground.
void setUpSheet(QDialog *sheet, const QString &title, QSize size);
// "Done" (ghost, small) that closes the sheet.
AppButton *doneButton(QDialog *sheet);
// A symbol over a title, centred; named `name` for tests.
QWidget *unavailableView(const QString &symbol, const QString &title, const QString &name);
} // namespace appdetail
