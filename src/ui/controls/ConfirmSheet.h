#pragma once
// The app's confirmation sheet: a title, an optional message, "Cancel" and the actions it asks
// about, each drawn destructive (it deletes, stops or discards something) or plain. Cancel is the
// default: it has the focus when the sheet opens, so Return, Enter or space there cancels; Return
// and Enter press whichever button the user moved the focus to, Escape cancels. A heap dialog
// parented to the screen that opens it, opened with open() and deleted when it closes; the answer
// comes by signal.
#include <QDialog>
#include <QList>
#include <QPointer>

class AppButton;
class QVBoxLayout;

class ConfirmSheet : public QDialog {
    Q_OBJECT
public:
    enum class Role { destructive, plain };
    struct Action {
        QString title;
        Role role = Role::destructive;
    };
    // Cancel comes first, then the actions in the given order; no actions: Cancel alone.
    ConfirmSheet(const QString &title, const QString &message, QList<Action> actions, QWidget *parent);

    QString titleText() const { return m_titleText; }
    QString messageText() const { return m_messageText; }
    AppButton *cancelButton() const { return m_cancel; }
    const QList<AppButton *> &actionButtons() const { return m_actions; }
    // The button with this title, Cancel included; null when there is none.
    AppButton *button(const QString &title) const;
    // Where a sheet that asks for more (a name) puts its fields, between the message and the buttons.
    QVBoxLayout *extraLayout() const { return m_extra; }
    // The widget that has the focus when the sheet opens (Cancel unless set).
    void setInitialFocus(QWidget *widget) { m_initialFocus = widget; }
    // The action chosen, by its index; -1 while none is (Cancel, Escape or a close).
    int chosenAction() const { return m_chosen; }

signals:
    // The action at `index` was chosen; the sheet closes right after.
    void actionChosen(int index);
    // Closed in any way (a button, Escape, the window's close), after actionChosen.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void choose(int index);

    QString m_titleText;
    QString m_messageText;
    AppButton *m_cancel = nullptr;
    QList<AppButton *> m_actions;
    QVBoxLayout *m_extra = nullptr;
    QPointer<QWidget> m_initialFocus;
    int m_chosen = -1;
    bool m_finished = false;
};
