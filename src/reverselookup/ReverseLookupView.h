#pragma once
// The Reverse lookup section: pick a store and a storefront, search it for an app, pick a result and
// see the keywords it ranks for, with the looked-up app panel (store page, add as competitor, track)
// and the ranking keyword table. The state lives in the long-lived ReverseLookupViewModel, so the
// search, the selection and the ranking survive leaving the section; the screen keeps only the
// storefront ("reverseLookup.country", "us" by default).
#include "reverselookup/ReverseLookupViewModel.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppRouter;
class AppTextField;
class CountryPicker;
class OfflineBanner;
class PlatformSwitch;
class QVBoxLayout;
class ReverseKeywordTable;
class ThemedLabel;

class ReverseLookupView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *countryKey = "reverseLookup.country";

    ReverseLookupView(ReverseLookupViewModel &model, AppRouter *router, QWidget *parent = nullptr);

    QString country() const { return m_country; }
    void setCountry(const QString &country);
    // Takes the router's pending lookup once (after the storefronts had their chance to load).
    void consumePendingLookup();
    // Shows the country in the picker and keeps it as the setting, without a lookup; false when
    // it was already shown.
    bool showCountry(const QString &country);
    QCoro::Task<void> appear();

    static QString notFoundText(StorePlatform platform, const QString &country);
    QString appStatusNote() const;
    static QString placeholderFor(StorePlatform platform);
    static QString noAppsDescription(StorePlatform platform);

    ReverseKeywordTable *table() const { return m_table; }
    AppTextField *searchField() const { return m_search; }
    AppButton *searchButton() const { return m_searchButton; }
    void openAddCompetitor();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void startSearch();
    QWidget *panel();

    ReverseLookupViewModel &m_model;
    QPointer<AppRouter> m_router;
    QString m_country;
    OfflineBanner *m_offline;
    PlatformSwitch *m_platform;
    AppTextField *m_search;
    CountryPicker *m_picker;
    AppButton *m_searchButton;
    ThemedLabel *m_error;
    QVBoxLayout *m_dynamic;  // results / no apps / the selected app's panel
    QWidget *m_dynamicContent = nullptr;
    QWidget *m_tableCard;
    ReverseKeywordTable *m_table;
};

void registerReverseLookup();
