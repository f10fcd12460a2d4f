#pragma once
// "New keyword list": a name, a storefront with its store, and keywords typed as one text. Create
// sends them through the lists store; the sheet closes once the list exists, and stays open with
// the backend's message when the list was refused. 480 × 460, a heap sheet opened with open().
#include "keywords/lists/KeywordListsViewModel.h"

#include <QDialog>
#include <QPointer>

class AppButton;
class AppTextField;
class CountryPicker;
class PlatformSwitch;
class QPlainTextEdit;
class ThemedLabel;

class NewListSheet : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString title = QStringLiteral("New keyword list");
        QString keywordsCaption = QStringLiteral("Keywords (comma separated)");
        QString country = QStringLiteral("us");
        StorePlatform platform = StorePlatform::ios;
        QString terms;
    };
    static constexpr const char *untitledName = "Untitled list";

    explicit NewListSheet(KeywordListsViewModel &model, QWidget *parent = nullptr);
    NewListSheet(KeywordListsViewModel &model, Options options, QWidget *parent = nullptr);

    AppTextField *nameField() const { return m_name; }
    QPlainTextEdit *termsEditor() const { return m_terms; }
    CountryPicker *countryPicker() const { return m_country; }
    PlatformSwitch *platformSwitch() const { return m_platform; }
    AppButton *createButton() const { return m_create; }
    AppButton *doneButton() const { return m_done; }
    ThemedLabel *errorLabel() const { return m_error; }
    QString country() const;
    StorePlatform platform() const;

    // The name sent for what was typed: as typed, or "Untitled list" when nothing was.
    static QString nameToSend(const QString &typed);

    // Runs Create as the button does.
    QCoro::Task<void> create();

signals:
    // A create finished (true: the list exists and the sheet closes).
    void createFinished(bool created);

private:
    void refresh();

    QPointer<KeywordListsViewModel> m_model;
    Options m_options;
    AppTextField *m_name = nullptr;
    QPlainTextEdit *m_terms = nullptr;
    CountryPicker *m_country = nullptr;
    PlatformSwitch *m_platform = nullptr;
    AppButton *m_create = nullptr;
    AppButton *m_done = nullptr;
    ThemedLabel *m_error = nullptr;
    int m_running = 0;
};
