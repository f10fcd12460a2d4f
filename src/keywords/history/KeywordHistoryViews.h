#pragma once
// The pieces of the keyword history card: a version's row with its term chips and the table of
// tracked rankings that moved around the release, the terms table, and the note sheet. The texts
// each piece shows are worked out by static functions, so they can be checked without drawing.
#include "keywords/history/KeywordHistoryModels.h"
#include "keywords/history/KeywordTermsModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class AppButton;
class FilterPill;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QVBoxLayout;
class SegmentedPills;
class ThemedLabel;

// One added or removed term of a version.
class KeywordTermChip : public QWidget {
    Q_OBJECT
public:
    KeywordTermChip(const QString &term, bool added, bool usedBefore, QWidget *parent = nullptr);
    bool isAdded() const { return m_added; }
    bool isUsedBefore() const { return m_usedBefore; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_added;
    bool m_usedBefore;
};

// The tracked rankings that moved around one release.
class AffectedKeywordsTable : public QWidget {
    Q_OBJECT
public:
    AffectedKeywordsTable(KeywordHistoryEntry entry, bool showCountry, QWidget *parent = nullptr);

    static QString caption(const KeywordHistoryEntry &entry);
    // "no data", "not ranked" or "#12".
    static QString positionText(std::optional<qint64> position, bool checked);
    // "3" with an up or down arrow, "no move", "entered", "dropped out", or "".
    static QString movementText(const KeywordHistoryAffected::Movement &movement);
    // "Showing the 12 biggest moves of 40."; empty when every move is listed.
    static QString biggestMovesText(const KeywordHistoryEntry &entry);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    int shownRows() const;
    AppButton *toggleButton() const { return m_toggle; }

private:
    void rebuild();

    KeywordHistoryEntry m_entry;
    bool m_showCountry;
    bool m_expanded = false;
    QVBoxLayout *m_rows = nullptr;
    AppButton *m_toggle = nullptr;
};

// One version of the chosen localization.
class KeywordVersionRow : public QWidget {
    Q_OBJECT
public:
    KeywordVersionRow(const KeywordHistoryVersion &version, const KeywordHistoryEntry &entry, bool showCountry,
                      QWidget *parent = nullptr);

    // "12/100"; `over` tells whether the field passes the 100 limit.
    static QString lengthText(const KeywordHistoryEntry &entry, bool *over = nullptr);
    // "Starting point: ...", "Keyword field unchanged." or empty when chips show.
    static QString summaryText(const KeywordHistoryEntry &entry);
    // "created Mar 5, 2024" / "Mar 5, 2024"; empty without a date.
    static QString dateText(const KeywordHistoryVersion &version);

    QList<KeywordTermChip *> chips() const { return m_chips; }

private:
    QList<KeywordTermChip *> m_chips;
};

// Every term of one localization: filter pills, the "Have I used..." search and the table.
class KeywordTermsTable : public QWidget {
    Q_OBJECT
public:
    KeywordTermsTable(QList<KeywordHistoryTerm> terms, bool approximateDates, QWidget *parent = nullptr);

    KeywordTermsModel &model() { return *m_model; }
    void setTerms(QList<KeywordHistoryTerm> terms);
    QLineEdit *searchField() const { return m_search; }
    QTableView *view() const { return m_view; }
    QList<FilterPill *> pills() const { return m_pills; }

signals:
    void editRequested(const KeywordHistoryTerm &term);

private:
    void refresh();

    KeywordTermsModel *m_model;
    QLineEdit *m_search;
    QTableView *m_view;
    QLabel *m_empty;
    QList<FilterPill *> m_pills;
};

// The verdict and the note on one term; Save calls `save` and stays open on failure.
class KeywordNoteSheet : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<void>(std::optional<KeywordVerdict>, QString)>;
    static constexpr int noteLimit = 500;

    KeywordNoteSheet(const KeywordHistoryTerm &term, Save save, QWidget *parent = nullptr);

    static QString summary(const KeywordHistoryTerm &term);

    std::optional<KeywordVerdict> verdict() const { return m_verdict; }
    void setVerdict(std::optional<KeywordVerdict> verdict);
    QString note() const;
    void setNote(const QString &note);
    bool isSaving() const { return m_saving; }
    QString errorText() const;
    QString counterText() const;
    AppButton *saveButton() const { return m_saveButton; }
    QPlainTextEdit *noteEditor() const { return m_editor; }
    void save();

private:
    QCoro::Task<void> runSave();
    void noteEdited();

    Save m_save;
    std::optional<KeywordVerdict> m_verdict;
    bool m_saving = false;
    QPlainTextEdit *m_editor;
    ThemedLabel *m_counter;
    ThemedLabel *m_error;
    SegmentedPills *m_pills;
    AppButton *m_saveButton;
};
