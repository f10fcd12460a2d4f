/*
 * Covers its area with a page-coloured panel that says the running version is too old and offers
 * two ways on: the updater's check and the site's download page in the browser. The widgets are
 * built once; render() then fills in texts and visibility from the gate and the updater model, and
 * runs again when either reports a change. The two text functions depend on the gate alone and
 * need no view.
 */
#include "app/shell/ForcedUpdateView.h"

#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "platform/Browser.h"
#include "service/APIClient.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QPainter>
#include <QVBoxLayout>

// The gate and the client are held by reference and must outlive the view; the updater model is
// its child and goes with it.
ForcedUpdateView::ForcedUpdateView(UpdateGateStore &gate, APIClient &api, UpdaterController &updater, QWidget *parent)
    : QWidget(parent), m_gate(gate), m_api(api), m_updater(new UpdaterViewModel(updater, this))
{
    setObjectName(QStringLiteral("forcedUpdateView"));
    setAutoFillBackground(false);
    kit::followTheme(this);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(18);
    column->setAlignment(Qt::AlignHCenter);

    auto *symbol = new SymbolView(QStringLiteral("arrow.down.circle"), 44, Theme::Role::textPrimary, 1.0, this);
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *title = new ThemedLabel(QStringLiteral("Update required"), appFont(20, 600), Theme::Role::textPrimary, 1.0, this);
    title->setAlignment(Qt::AlignHCenter);
    texts->addWidget(title, 0, Qt::AlignHCenter);
    m_message = new ThemedLabel(QString(), appFont(13, 400), Theme::Role::textSecondary, 1.0, this);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    // The fixed width takes effect at once, so render() can measure the message's height for 420
    // points before any layout has run.
    m_message->setFixedWidth(420);
    texts->addWidget(m_message, 0, Qt::AlignHCenter);
    m_versions = new ThemedLabel(QString(), tabularDigits(appFont(11, 400)), Theme::Role::textTertiary, 1.0, this);
    m_versions->setAlignment(Qt::AlignHCenter);
    texts->addWidget(m_versions, 0, Qt::AlignHCenter);
    column->addLayout(texts);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    m_update = new AppButton(QStringLiteral("Update now"), QStringLiteral("arrow.down.circle"), AppButtonVariant::primary,
                             AppButtonSize::regular, this);
    // Only the host goes on the button, without scheme, port or path.
    const QString domain = QUrl(m_api.siteAddress()).host();
    m_download = new AppButton(QStringLiteral("Download from ") + domain, QStringLiteral("safari"), AppButtonVariant::outline,
                               AppButtonSize::regular, this);
    buttons->addWidget(m_update, 0, Qt::AlignHCenter);
    buttons->addWidget(m_download, 0, Qt::AlignHCenter);
    column->addLayout(buttons);

    outer->addLayout(column);
    outer->addStretch(1);

    connect(m_update, &QAbstractButton::clicked, m_updater, &UpdaterViewModel::checkForUpdates);
    connect(m_download, &QAbstractButton::clicked, this,
            [this] { platform::openInBrowser(m_api.websiteURL(QStringLiteral("download/mac"))); });
    connect(m_updater, &UpdaterViewModel::canCheckForUpdatesChanged, this, &ForcedUpdateView::render);
    connect(&m_gate, &UpdateGateStore::changed, this, &ForcedUpdateView::render);
    render();
}

QString ForcedUpdateView::messageText(const UpdateGateStore &gate)
{
    if (gate.serverMessage())
        return *gate.serverMessage();
    return QStringLiteral("This version of Quenmoor (") + gate.runningVersion() +
           QStringLiteral(") is no longer supported. Update now to keep your keyword data in sync.");
}

// Running 1.4 with a minimum of 2.0 gives "Installed 1.4 · required 2.0+". The check comes first
// because an empty optional must not be dereferenced.
QString ForcedUpdateView::versionsText(const UpdateGateStore &gate)
{
    if (!gate.minVersion())
        return {};
    return QStringLiteral("Installed ") + gate.runningVersion() + QStringLiteral(" \u00B7 required ") + *gate.minVersion() +
           QLatin1Char('+');
}

void ForcedUpdateView::render()
{
    // The text has to be set before the height is measured from it. The lower bound of 0 is there
    // because heightForWidth() can answer -1, Qt's value for a height that doesn't depend on the
    // width.
    m_message->setText(messageText(m_gate));
    // A wrapped line asks for the height of its text at its width.
    m_message->setFixedHeight(std::max(0, m_message->heightForWidth(m_message->width())));
    m_versions->setText(versionsText(m_gate));
    // Hidden and not just empty, so that the layout keeps no line free for it.
    m_versions->setVisible(m_gate.minVersion().has_value());
    // The update button shows only while the updater can check. The download button is not touched
    // here, so one way on remains.
    m_update->setVisible(m_updater->canCheckForUpdates());
}

void ForcedUpdateView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Automatic background filling is off, so this fill is what covers the content underneath.
    p.fillRect(rect(), Theme::pageBackground());
}

#include "moc_ForcedUpdateView.cpp"
