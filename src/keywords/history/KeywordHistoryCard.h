#pragma once
// The "Keyword history" card of an App Store or Mac app's Metadata tab. Self-contained: it is given
// the app (tracked id, App Store id, store) and owns nothing but its view state; the history, every
// request and the App Store Connect read belong to the KeywordHistoryStore it observes.
//
// What it shows follows one pure function of the store and the Admin key (viewState): a
// placeholder, the reading notice, the offer to read, the pending row, the set-up prompt, or the
// ready history (versions of one localization, or every term with its note).
#include "keywords/history/KeywordHistoryStore.h"
#include "keywords/history/KeywordHistoryViews.h"
#include "ui/StorePlatform.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class AppButton;
class AppRouter;
class Card;
class QVBoxLayout;

class KeywordHistoryCard : public QWidget {
    Q_OBJECT
public:
    enum class ViewState { placeholder, reading, readOffer, pending, setupPrompt, ready };
    enum class Mode { versions, terms };

    static ViewState viewState(const std::optional<KeywordHistory> &history, bool isReading, bool hasAdminKey);
    // The chosen localization: the picked one while the history still lists it, else the default.
    static QString chosenLocale(const KeywordHistory &history, const std::optional<QString> &picked);
    // "🇺🇸 English (United States)"
    static QString localeLabel(const KeywordHistoryLocale &locale);
    // The label without its flag: the language's name (and its region's), or the identifier.
    static QString localeName(const KeywordHistoryLocale &locale);
    static QString readySubtitle(const KeywordHistory &history);

    // `hasAdminKey` defaults to the shared Admin key store; `router` may be null (no Settings link).
    KeywordHistoryCard(KeywordHistoryStore *store, StorePlatform listing, bool showCountry, AppRouter *router = nullptr,
                       std::function<bool()> hasAdminKey = {}, QWidget *parent = nullptr);

    // Binds the card (and its store) to an app: configures the store, which loads by itself.
    void configure(qint64 appId, std::optional<qint64> itunesId, StorePlatform listing);

    KeywordHistoryStore *store() const { return m_store; }
    // Whether affected rankings show their country flags (tracked keywords in several storefronts).
    void setShowCountry(bool show) { m_showCountry = show; }
    // Whether the app is the user's own: only then does the card show while its first load runs.
    void setOwnedApp(bool owned);
    ViewState currentState() const { return m_state; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void pickLocale(const QString &locale);
    bool showsAllVersions() const { return m_showAllVersions; }
    void setShowAllVersions(bool all);
    KeywordTermsTable *termsTable() const { return m_termsTable; }
    KeywordNoteSheet *noteSheet() const { return m_sheet; }
    // Opens the note sheet of a term of the chosen localization.
    void editTerm(const KeywordHistoryTerm &term);
    // Whether the host should show the card (the store's rule, while loading too).
    bool shouldShow() const;

signals:
    void visibilityChanged(bool visible);

private:
    void render();
    void renderReady(QVBoxLayout *stack, const KeywordHistory &history);
    QWidget *readingNotice();
    AppButton *readButton();
    void openLocales(QWidget *anchor, const KeywordHistory &history);

    QPointer<KeywordHistoryStore> m_store;
    StorePlatform m_listing;
    bool m_showCountry;
    bool m_ownedApp = false;
    QPointer<AppRouter> m_router;
    std::function<bool()> m_hasAdminKey;
    ViewState m_state = ViewState::placeholder;
    Mode m_mode = Mode::versions;
    std::optional<QString> m_locale;
    bool m_showAllVersions = false;
    Card *m_card = nullptr;
    QPointer<KeywordTermsTable> m_termsTable;
    QPointer<KeywordNoteSheet> m_sheet;
    QString m_termsLocale;  // the localization the terms table was built for
    // What the card was last built from: a change that leaves it the same rebuilds nothing (the
    // page syncs every few seconds while versions are pending).
    struct Inputs {
        ViewState state = ViewState::placeholder;
        std::optional<KeywordHistory> history;
        bool reading = false;
        bool loading = false;
        bool hasKey = false;
        std::optional<QString> readError;
        std::optional<QString> locale;
        Mode mode = Mode::versions;
        bool showAllVersions = false;
        bool showCountry = false;
        StorePlatform listing{};
        bool operator==(const Inputs &) const = default;
    };
    std::optional<Inputs> m_built;
    // The versions whose affected keywords the user opened (kept while the terms show).
    QSet<QString> m_expandedVersions;
};
