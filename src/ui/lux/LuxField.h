#pragma once
// The text inputs of the dark design kit (sign-in, onboarding, key screens).
//
// `LuxField`: a labelled field (the label inside the box, above the text), optionally a password
// field with a show/hide control; its border brightens on focus, a soft ring surrounds it while
// focused, and it has an error state. `LuxCodeField`: a centred field for one-time codes.
#include "ui/controls/ControlStyle.h"
#include "ui/controls/PlainButton.h"

#include <QVariantAnimation>
#include <QWidget>

class QLineEdit;
class QLabel;
class Underlay;

// The show/hide control of a secure LuxField.
class LuxRevealButton : public PlainButton {
    Q_OBJECT
public:
    explicit LuxRevealButton(QWidget *parent = nullptr);
    void setRevealed(bool revealed);
    bool isRevealed() const { return m_revealed; }
    QSize sizeHint() const override { return QSize(kit::kMinimumTarget, kit::kMinimumTarget); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_revealed = false;
};

// The shared box of the two fields: fill, focus ring and border, animated on focus and error.
class LuxFieldBox : public QWidget {
    Q_OBJECT
public:
    bool hasInputFocus() const { return m_focused; }
    bool isErrored() const { return m_errored; }
    // Colours in effect (after any running animation).
    QColor ringColor() const;
    QColor borderColor() const;
    QColor labelColor() const;

protected:
    explicit LuxFieldBox(QWidget *parent);
    void paintEvent(QPaintEvent *event) override;
    void setErroredState(bool errored);
    void watchInput(QLineEdit *input);
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void focusStateChanged() {}

    QLabel *m_label = nullptr;

private:
    void animateTo(QVariantAnimation &animation, qreal &value, qreal target);
    void applyLabelColor();

    bool m_focused = false;
    bool m_errored = false;
    qreal m_focusT = 0;
    qreal m_errorT = 0;
    QVariantAnimation m_focusAnimation;
    QVariantAnimation m_errorAnimation;
    Underlay *m_underlay = nullptr;
};

class LuxField : public LuxFieldBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    LuxField(const QString &label, bool isSecure = false, QWidget *parent = nullptr);

    QString label() const { return m_labelText; }
    QString text() const;
    void setText(const QString &text);
    bool isSecure() const { return m_secure; }
    void setErrored(bool errored) { setErroredState(errored); }
    // A hint for the platform's text input (for example Qt::ImhEmailCharactersOnly).
    void setContentType(Qt::InputMethodHints hints);

    // Whether the password is shown in clear; toggled by the reveal control.
    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);

    QLineEdit *input() const { return m_input; }
    LuxRevealButton *revealButton() const { return m_reveal; }  // null unless secure

signals:
    void textChanged(const QString &text);
    // Return was pressed in the field.
    void submitted();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_labelText;
    bool m_secure = false;
    bool m_revealed = false;
    QLineEdit *m_input = nullptr;
    LuxRevealButton *m_reveal = nullptr;
};

class LuxCodeField : public LuxFieldBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    // `wide`: the smaller regular style for longer codes (recovery codes). `autofocus`: take focus
    // 0.3 s after coming on screen.
    LuxCodeField(const QString &label, bool wide = false, bool autofocus = false, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    bool isWide() const { return m_wide; }
    QLineEdit *input() const { return m_input; }

signals:
    void textChanged(const QString &text);
    void submitted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_wide = false;
    bool m_autofocus = false;
    QLineEdit *m_input = nullptr;
};
