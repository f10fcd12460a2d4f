#pragma once
// The sheet that creates a keyword list: a name, a storefront and store, and keywords typed as
// comma-separated text. "Create" hands the four values to the owner's create action. The Apps
// screen's action closes the sheet when it is done, whatever its outcome (the screen shows any
// error); the keyword lists screen's action reports a refusal, which keeps the sheet open with the
// backend's message. The two uses also differ in the keywords caption, the storefront the sheet
// starts with and whether "Create" looks busy while it runs.
//
// Opened with open()/show(); deletes itself when closed. The create action keeps running if the
// sheet goes away first.
#include "service/AccountRecords.h"
#include "ui/StorePlatform.h"

#include <QDialog>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class AppTextField;
class CountryPicker;
class PlatformSwitch;
class QPlainTextEdit;
class ThemedLabel;

// What differs between the screens that use the sheet.
struct NewAppsListSheetOptions {
    QString keywordsCaption = QStringLiteral("Keywords (comma separated, optional)");
    bool busyWhileCreating = true;  // "Create" shows its busy look while the action runs
};

class NewAppsListSheet : public QDialog {
    Q_OBJECT
public:
    using CreateAction = std::function<QCoro::Task<void>(QString name, QString terms, QString country, StorePlatform platform)>;
    // Answers the refusal's message, or nothing when the list was created.
    using RefusableCreateAction =
        std::function<QCoro::Task<std::optional<QString>>(QString name, QString terms, QString country, StorePlatform platform)>;

    using Options = NewAppsListSheetOptions;
    // The keyword lists screen's variant: its own caption; it starts in "us".
    static Options listsScreenOptions() { return Options{QStringLiteral("Keywords (comma separated)"), false}; }
    static constexpr const char *listsScreenDefaultCountry = "us";

    NewAppsListSheet(QList<Storefront> storefronts, QString defaultCountry, CreateAction onCreate,
                     Options options = Options(), QWidget *parent = nullptr);
    NewAppsListSheet(QList<Storefront> storefronts, QString defaultCountry, RefusableCreateAction onCreate,
                     Options options, QWidget *parent = nullptr);

    static constexpr const char *untitledName = "Untitled list";

    QString name() const;
    QString terms() const;
    QString country() const { return m_country; }
    StorePlatform platform() const { return m_platform; }
    bool isSaving() const { return m_saving; }

    AppTextField *nameField() const { return m_name; }
    QPlainTextEdit *termsEditor() const { return m_terms; }
    CountryPicker *countryPicker() const { return m_picker; }
    PlatformSwitch *platformSwitch() const { return m_switch; }
    AppButton *createButton() const { return m_create; }
    AppButton *doneButton() const { return m_done; }
    ThemedLabel *errorLabel() const { return m_error; }
    void setStorefronts(const QList<Storefront> &storefronts);

    // Runs the create action with the name (or "Untitled list" when it is empty), the keywords
    // as typed, the storefront and the store; closes the sheet when the list was created (or,
    // for the Apps screen, whatever the outcome) and shows the refusal otherwise.
    QCoro::Task<void> create();

signals:
    // A create finished (true: the sheet closes).
    void createFinished(bool created);

private:
    static QCoro::Task<std::optional<QString>> closeAfter(CreateAction action, QString name, QString terms, QString country,
                                                          StorePlatform platform);
    void refreshCreateEnabled();
    void applyTheme();

    RefusableCreateAction m_onCreate;
    Options m_options;
    QString m_country;
    StorePlatform m_platform = StorePlatform::ios;
    bool m_saving = false;
    int m_running = 0;
    AppTextField *m_name = nullptr;
    QPlainTextEdit *m_terms = nullptr;
    CountryPicker *m_picker = nullptr;
    PlatformSwitch *m_switch = nullptr;
    AppButton *m_create = nullptr;
    AppButton *m_done = nullptr;
    ThemedLabel *m_error = nullptr;
};
