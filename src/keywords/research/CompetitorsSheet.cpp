/*
 * Lays out a fixed-size modal dialog: a header with title and Done button, a divider, and the
 * ranking apps list, which gets the keyword, country and store.
 */
#include "keywords/research/CompetitorsSheet.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/RankingAppsList.h"
#include "ui/controls/HairlineDivider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QString CompetitorsSheet::titleFor(const QString &term)
{
    return QStringLiteral("Apps ranking for “") + term + QStringLiteral("”");
}

CompetitorsSheet::CompetitorsSheet(QString term, QString country, StorePlatform platform, QWidget *parent)
    : QDialog(parent), m_term(std::move(term)), m_country(std::move(country)), m_platform(platform)
{
    // Reads the member, because the term parameter has already been moved from.
    setWindowTitle(titleFor(m_term));
    setModal(true);
    setFixedSize(460, 520);
    auto *layout = new QVBoxLayout(this);
    // No outer margins, so the divider and the list reach the edges; the header sets its own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 12, 16, 12);
    auto *title = new ThemedLabel(titleFor(m_term), appFont(15, 600), Theme::Role::textPrimary);
    // The term is shown literally, even if it contains something that looks like HTML.
    title->setTextFormat(Qt::PlainText);
    hl->addWidget(title, 1);
    auto *done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    hl->addWidget(done);
    layout->addWidget(header);
    layout->addWidget(new HairlineDivider(this));
    // The stretch of 1 gives the list all the height the header and divider leave.
    layout->addWidget(new RankingAppsList(m_term, m_country, m_platform, {}, nullptr, this), 1);

    kit::paintOnCard(this);
}

#include "moc_CompetitorsSheet.cpp"
