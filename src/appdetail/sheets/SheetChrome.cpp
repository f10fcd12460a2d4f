/*
 * Gives sheets their common window setup, closing button and empty view. The two builders return
 * widgets without a parent, so the caller must place them in a layout or give them one.
 */
#include "appdetail/sheets/SheetChrome.h"

#include "appdetail/PanelKit.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QDialog>
#include <QVBoxLayout>

namespace appdetail {

void setUpSheet(QDialog *sheet, const QString &title, QSize size)
{
    sheet->setWindowTitle(title);
    sheet->setModal(true);
    sheet->setFixedSize(size);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    kit::paintOnCard(sheet);
}

AppButton *doneButton(QDialog *sheet)
{
    auto *done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
    // accept() also triggers the deletion set up in setUpSheet, so the sheet must not be used
    // after it closes.
    QObject::connect(done, &QAbstractButton::clicked, sheet, &QDialog::accept);
    return done;
}

QWidget *unavailableView(const QString &symbol, const QString &title, const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *v = new QVBoxLayout(w);
    // Equal stretches above and below keep the pair centred at any height.
    v->addStretch();
    v->addWidget(new SymbolView(symbol, 28, Theme::Role::textTertiary), 0, Qt::AlignHCenter);
    v->addWidget(panelkit::label(title, 15, 600, Theme::Role::textSecondary), 0, Qt::AlignHCenter);
    v->addStretch();
    return w;
}

} // namespace appdetail
