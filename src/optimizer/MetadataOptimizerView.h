#pragma once
// The metadata optimizer screen of one tracked app, shown for Route::optimize: header, market
// chips, the live listing panel, the draft editors with counters and the save row, the word cards
// and the keyword coverage card. It owns its view model. Typing updates only the editors' own
// pieces (counters, over-budget lines, save state, match badges, used-before warnings); the rest
// is rebuilt when the view model's published state changes.
#include "optimizer/MetadataOptimizerViewModel.h"
#include "ui/controls/ConfirmSheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class AppRouter;
class CoverageCard;
class QLineEdit;
class DraftTextEdit;
class QVBoxLayout;
class QHBoxLayout;
class ThemedLabel;

class MetadataOptimizerView : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the model.
    MetadataOptimizerView(MetadataOptimizerViewModel *model, AppRouter *router, QWidget *parent = nullptr);
    ~MetadataOptimizerView() override;


    MetadataOptimizerViewModel &model() { return *m_model; }
    // Saves, or asks "Save anyway?" first when fields are over their limits.
    void saveDraft(const QList<OverBudgetField> &overBudget);
    bool confirmingOverBudgetSave() const { return m_overBudgetDialog != nullptr; }
    ConfirmSheet *overBudgetDialog() const { return m_overBudgetDialog; }
    ConfirmSheet *pendingMarketDialog() const { return m_pendingDialog; }
    CoverageCard *coverageCard() const { return m_coverage; }
    AppButton *saveButton() const { return m_saveButton; }

    // Texts the screen shows, for tests and accessibility.
    static QString headerDescription(StorePlatform platform, bool googlePlay);
    static std::optional<QString> marketTip(const std::optional<QString> &country, bool googlePlay);
    static QString pendingMarketTitle(const std::optional<QString> &country);
    static QString overBudgetMessage(bool googlePlay);
    // "Unsaved changes", the save message, "Saved 3:45 PM" or nothing.
    static std::optional<QString> saveStatusText(bool unsaved, const std::optional<QString> &message, const std::optional<QDateTime> &savedAt);
    static QString staleNotice(StorePlatform platform, const std::optional<QString> &storeTitle, bool hasAdminKey);
    // "Mar 5, 2025" of an ISO 8601 instant without fractional seconds; nothing otherwise.
    static std::optional<QString> captionDate(const std::optional<QString> &syncedAt);
    static QString suggestionHelp(const SuggestionDetail &detail, bool googlePlay);
    static QString counterText(qint64 length, qint64 limit);

    // One edit handled the way a keystroke is (for the benchmark).
    void refreshAfterEdit();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> firstShown();
    void onChanged();
    void rebuildTop();
    void rebuildLive();
    void buildLive(QLayout *layout);
    void rebuildEditors();
    void buildEditors(QVBoxLayout *layout, bool googlePlay);
    void rebuildWordCards();
    void refreshEditors();
    void syncEditorTexts();
    void openPendingDialog();
    void applyTheme();
    QWidget *fieldBlock(const QString &label, const QString &placeholder, bool multiLine, int height, int which, const std::optional<QString> &hint);

    QPointer<MetadataOptimizerViewModel> m_model;
    AppRouter *m_router;
    bool m_started = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_markets = nullptr;
    QWidget *m_chipRow = nullptr;
    ThemedLabel *m_marketTip = nullptr;
    QWidget *m_status = nullptr;
    QWidget *m_liveArea = nullptr;
    QWidget *m_columns = nullptr;
    QVBoxLayout *m_left = nullptr;
    QWidget *m_editorCard = nullptr;
    QWidget *m_wordCards = nullptr;
    CoverageCard *m_coverage = nullptr;

    // Editors (rebuilt when the store variant changes).
    std::optional<bool> m_editorVariant;
    QLineEdit *m_titleEdit = nullptr;
    QLineEdit *m_subtitleEdit = nullptr;
    DraftTextEdit *m_keywordsEdit = nullptr;
    DraftTextEdit *m_descriptionEdit = nullptr;
    QList<std::function<void()>> m_editorRefreshers;  // counters, lists, buttons
    QList<std::function<void()>> m_liveRefreshers;    // match badges
    AppButton *m_saveButton = nullptr;
    AppButton *m_cleanUpButton = nullptr;
    ThemedLabel *m_saveStatus = nullptr;
    QWidget *m_overBudgetList = nullptr;
    QWidget *m_historyArea = nullptr;
    QWidget *m_macNote = nullptr;

    // What the rebuilt parts were built from, so unrelated changes leave them alone.
    QString m_headerKey;
    QString m_marketsKey;
    QString m_statusKey;
    QString m_liveKey;
    std::optional<MetadataAnalysis> m_wordCardsFor;
    bool m_wordCardsPlay = false;

    QPointer<ConfirmSheet> m_pendingDialog;
    QPointer<ConfirmSheet> m_overBudgetDialog;
};

// The route screen of an app's metadata optimizer.
void registerMetadataOptimizerRoute();
