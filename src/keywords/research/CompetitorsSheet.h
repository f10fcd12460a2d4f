#pragma once
// "Apps ranking for “term”": the apps that rank for one keyword in the research's storefront and
// store, loaded live by the shared ranking apps list. 460 × 520; every opening loads afresh.
#include "keywords/research/KeywordResearchDeps.h"

#include <QDialog>

class CompetitorsSheet : public QDialog {
    Q_OBJECT
public:
    CompetitorsSheet(QString term, QString country, StorePlatform platform, QWidget *parent = nullptr);
    const QString &term() const { return m_term; }
    const QString &country() const { return m_country; }
    StorePlatform platform() const { return m_platform; }
    static QString titleFor(const QString &term);

private:
    QString m_term;
    QString m_country;
    StorePlatform m_platform;
};
