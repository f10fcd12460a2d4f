#pragma once
// The custom funnel page: name the funnel, compose its steps (events with optional prop
// conditions) and window, see its live preview, and save, pin or delete it as a saved view.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/funnels/CustomFunnelEditor.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AnalyticsMenuPill;
class AppButton;
class FunnelFlow;
class QLineEdit;
class QVBoxLayout;
class SymbolView;
class ThemedLabel;

// The first `limit` user-perceived characters of a text (never cutting a combined character).
QString funnelNameCut(const QString &text, int limit = 80);

// One row of the step editor: number badge, event pill, prop condition, move and remove buttons.
class CustomFunnelStepRow : public QWidget {
    Q_OBJECT
public:
    CustomFunnelStepRow(CustomFunnelEditor &editor, int index, QWidget *parent = nullptr);
    void refresh(const std::optional<QStringList> &events);
    AnalyticsMenuPill *eventPill() const { return m_event; }
    AnalyticsMenuPill *propPill() const { return m_prop; }
    AnalyticsMenuPill *valuePill() const { return m_value; }
    AppButton *moveUpButton() const { return m_up; }
    AppButton *moveDownButton() const { return m_down; }
    AppButton *removeButton() const { return m_remove; }
    QWidget *propsRetry() const { return m_retry; }
    // The event menu's names, in order (the step's own event first when the app never sent it).
    QStringList eventChoices(const std::optional<QStringList> &events) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CustomFunnelEditor &m_editor;
    int m_index;
    std::optional<QStringList> m_events;
    QWidget *m_badge;
    AnalyticsMenuPill *m_event;
    QWidget *m_eventSkeleton;
    AnalyticsMenuPill *m_prop;
    AnalyticsMenuPill *m_value;
    QWidget *m_propSkeleton;
    QWidget *m_retry;
    AppButton *m_up;
    AppButton *m_down;
    AppButton *m_remove;
};

class CustomFunnelPage : public QWidget {
    Q_OBJECT
public:
    CustomFunnelPage(AnalyticsAppStore &store, CustomFunnelEditor &editor, QWidget *parent = nullptr);

    QWidget *editorCard() const { return m_card; }
    QLineEdit *nameField() const { return m_name; }
    AppButton *saveButton() const { return m_save; }
    AppButton *pinButton() const { return m_pin; }
    AppButton *deleteButton() const { return m_delete; }
    ThemedLabel *writeErrorLine() const { return m_error; }
    SymbolView *writeErrorSymbol() const { return m_errorSymbol; }
    QList<CustomFunnelStepRow *> rows() const { return m_rows; }
    AppButton *addStepButton() const { return m_addStep; }
    AnalyticsMenuPill *windowPill() const { return m_window; }
    QWidget *periodChip() const { return m_chip; }
    QWidget *preview() const { return m_preview; }
    FunnelFlow *flow() const;
    // The delete confirmation while it is open.
    QWidget *deleteConfirmation() const { return m_confirm; }
    static QString saveCaption(bool saved);

    // The button flows (what the buttons start).
    QCoro::Task<void> saveFlow();
    QCoro::Task<void> pinFlow();
    QCoro::Task<void> deleteFlow();
    void confirmDelete();

private:
    void refresh();
    void refreshPreview();
    void refreshChip();

    AnalyticsAppStore &m_store;
    QPointer<CustomFunnelEditor> m_editor;
    QVBoxLayout *m_layout;
    QWidget *m_card;
    QLineEdit *m_name;
    AppButton *m_pin;
    AppButton *m_delete;
    AppButton *m_save;
    QWidget *m_errorRow;
    SymbolView *m_errorSymbol;
    ThemedLabel *m_error;
    QVBoxLayout *m_rowsLayout;
    QList<CustomFunnelStepRow *> m_rows;
    QWidget *m_controls;
    AppButton *m_addStep;
    AnalyticsMenuPill *m_window;
    QWidget *m_chip = nullptr;
    QVBoxLayout *m_previewLayout;
    QWidget *m_preview = nullptr;
    std::optional<CustomFunnelEditor::Preview::Kind> m_previewKind;
    QPointer<QWidget> m_confirm;
};

class AnalyticsCustomFunnelTab : public QWidget {
    Q_OBJECT
public:
    AnalyticsCustomFunnelTab(AnalyticsAppStore &store, std::optional<qint64> viewID, QWidget *parent = nullptr);
    CustomFunnelEditor &editor() { return *m_editor; }
    CustomFunnelPage *page() const { return m_page; }

private:
    void storeChanged();
    AnalyticsAppStore &m_store;
    CustomFunnelEditor *m_editor;
    CustomFunnelPage *m_page;
    std::optional<AnalyticsRequestKey> m_key;
};
