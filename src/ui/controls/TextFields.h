#pragma once
// The single-line text fields of the main window. Both draw the same chrome (a faint fill, a
// hairline inside a radius-6 edge, 36 high, 12 of padding) around a borderless line edit, and the
// kit's focus ring on it while the keyboard brought the focus there.
//
// `AppTextField` writes every edit straight into its text. `DebouncedTextField` keeps the typing
// in a draft and commits it into its text after a pause, on Return, or when the application calls
// `DebouncedTextField::flushPendingCommit()` (the one pending commit of the process), so that work
// bound to the text runs once per pause instead of once per keystroke.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLineEdit;

// The chrome shared by both fields; hosts a borderless QLineEdit.
class KitTextFieldBase : public QWidget {
    Q_OBJECT
public:
    QLineEdit *lineEdit() const { return m_edit; }
    QString placeholder() const { return m_placeholder; }
    // Names the field and its text box, which holds the keyboard's focus and is what a screen
    // reader announces (by the placeholder until it is named).
    void setAccessibleName(const QString &name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    KitTextFieldBase(const QString &placeholder, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void applyColors();

    QLineEdit *m_edit = nullptr;
    QString m_placeholder;
};

class AppTextField : public KitTextFieldBase {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit AppTextField(const QString &placeholder, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

signals:
    void textChanged(const QString &text);
    // Return was pressed in the field.
    void submitted();
};

class DebouncedTextField : public KitTextFieldBase {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    // `debounceMs`: the pause after the last edit before the draft is committed (screens use 250 or 300).
    DebouncedTextField(const QString &placeholder, std::optional<QString> systemImage = std::nullopt,
                       int debounceMs = 250, QWidget *parent = nullptr);
    ~DebouncedTextField() override;

    // The committed text.
    QString text() const { return m_text; }
    // A change from outside: it wins over a pending edit (the draft is replaced, the commit dropped).
    void setText(const QString &text);
    // What the user sees and edits.
    QString draft() const { return m_draft; }
    int debounceMs() const { return m_debounceMs; }
    bool isCommitScheduled() const { return m_commitTimer.isActive(); }
    // The timer of the pause; tests end a pause by firing it instead of waiting on the wall clock.
    QTimer *commitTimer() { return &m_commitTimer; }

    // Commits the one pending debounced edit of the process at once (nothing when none is pending).
    // Actions that read a debounced text call it first.
    static void flushPendingCommit();
    // Whether a commit is pending anywhere in the process.
    static bool hasPendingCommit();

signals:
    // The committed text changed.
    void textChanged(const QString &text);
    // A commit happened (also when Return commits the text it already had).
    void committed(const QString &text);
    // Return was pressed; emitted after the commit it triggers.
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void draftEdited(const QString &draft);
    void draftChanged();
    void commit(const QString &value);
    void returnPressed();
    void cancelCommit();
    static void emptyPendingCommit();

    std::optional<QString> m_systemImage;
    int m_debounceMs = 250;
    QString m_text;
    QString m_draft;
    QString m_scheduledDraft;
    QTimer m_commitTimer;
};
