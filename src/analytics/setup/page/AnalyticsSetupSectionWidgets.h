#pragma once
// Small views the Setup page's sections share: a framed list with dividers (or the dashed frame
// of an empty list), a status dot, a percent field, the bordered status badge of a revenue
// provider and the compact copy button of a privacy label card.
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/PlainButton.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>

// A 1-point border of radius 8 around its rows, with a divider above every visible row but the
// first; dashed (4 on, 3 off) and without dividers for an empty state.
class SetupListFrame : public QWidget {
    Q_OBJECT
public:
    explicit SetupListFrame(bool dashed = false, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_dashed;
};

// A filled circle in a colour that follows the appearance.
class SetupStatusDot : public QWidget {
    Q_OBJECT
public:
    SetupStatusDot(int diameter, std::function<QColor()> colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_colour;
};

// A status word in 11.5 medium, 7 by 2.5 inside a border of radius 5: red on a faint red fill
// when `bad`, else the primary text on a plain border. Keeps its own size.
class AnalyticsSetupStatusBadge : public QWidget {
    Q_OBJECT
public:
    AnalyticsSetupStatusBadge(const QString &text, bool bad, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    bool isBad() const { return m_bad; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_bad;
};

// Gives a field painted by the page (clear background) the theme's text and placeholder colours;
// called before it paints, so a change of appearance while it is shown reaches it.
void setupFieldFollowsTheme(QLineEdit *field);

// A text field drawn as the page's fields: `margin` inside, a radius-6 edge on a faint fill, red
// while the server refused its value.
class SetupTextField : public QLineEdit {
public:
    SetupTextField(const QString &text, bool invalid, int margin, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_invalid;
};

// A whole-percent field 64 wide: digits to the right on a faint fill, radius 6, a red edge while
// its text is not allowed.
class SetupPercentField : public QLineEdit {
    Q_OBJECT
public:
    SetupPercentField(const QString &text, int height, QWidget *parent = nullptr);
    void setInvalid(bool invalid);
    bool isInvalid() const { return m_invalid; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_invalid = false;
};

// "Copy" (ghost, small, "doc.on.doc"); after a press "Copied" with a check mark for 2 seconds,
// each press counting from itself. The caller connects `clicked` to its copy action.
class AnalyticsSetupCopyButton : public AppButton {
    Q_OBJECT
public:
    explicit AnalyticsSetupCopyButton(const QString &label, QWidget *parent = nullptr);
    bool isCopied() const { return m_pressesShowing > 0; }

private:
    int m_pressesShowing = 0;
};

// A button made of its child widgets (an alert's event name, the code's "Show the code" row): it
// paints only its focus ring.
class SetupFocusRingButton : public PlainButton {
    Q_OBJECT
public:
    using PlainButton::PlainButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
