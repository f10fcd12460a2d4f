#pragma once
// The controls the setup pages are assembled from (the feedback inbox setup and the analytics
// setup): the section card, the label-and-content row, the wrapping button row, the
// read-only value with its copy button, the once-only secret box, the inline confirmation, the
// notice, the outlined badge, the multi-line editor and the field error line, plus the scrolling
// page container that tells everything inside it whether the page is narrow.
//
// None of them knows a store or a record: callers pass texts, flags and content widgets in and
// listen to the signals. Texts are shown as given (plain text), except a row hint, which is
// inline Markdown of our own (code spans, emphasis, links).
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "ui/controls/LinkLabel.h"
#include "ui/controls/PlainButton.h"

#include <functional>
#include <optional>

class AppButton;
class FlowLayout;
class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class SetupLinkButton;
class SymbolView;
class ThemedLabel;

// The page's narrow flag, shared by everything the scroll container holds. Rows, button rows and
// choosers follow it by rearranging the widgets they already have.
class FeedbackSetupLayout : public QObject {
    Q_OBJECT
public:
    explicit FeedbackSetupLayout(QObject *parent = nullptr) : QObject(parent) {}
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    // Runs `apply` now and whenever the flag changes, for as long as `owner` lives. A null
    // layout means wide, always.
    static void follow(FeedbackSetupLayout *layout, QObject *owner, std::function<void(bool compact)> apply);

signals:
    void compactChanged(bool compact);

private:
    bool m_compact = false;
};

// Inline Markdown (our own hints and sentences) as rich text: the text is escaped first, then
// `code`, **strong**, *emphasis* and [label](https-or-mailto-address) become markup; a backslash
// keeps the next character literal.
QString setupInlineMarkdownHtml(const QString &markdown, const QColor &text, const QColor &codeFill);
// Outside text made safe to put into such Markdown: every character Markdown reads is escaped.
QString setupMarkdownEscaped(const QString &text);

// A rounded box with a fill and a 1-point edge inside it, both theme colours read when drawn.
class SetupFrame : public QWidget {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;
    SetupFrame(ColorFn fill, ColorFn edge, qreal radius, QWidget *parent = nullptr);
    void setColors(ColorFn fill, ColorFn edge);
    void setEdgeWidth(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorFn m_fill;
    ColorFn m_edge;
    qreal m_radius;
    qreal m_edgeWidth = 1.0;
};

// A label of rich text we build ourselves (escaped outside text inside): wraps, opens nothing by
// itself (links arrive as `linkActivated`), and is built again when the appearance changes.
class SetupRichLabel : public LinkLabel {
    Q_OBJECT
public:
    using Build = std::function<QString()>;
    SetupRichLabel(Build build, const QFont &font, QWidget *parent = nullptr, std::function<QColor()> color = {});
    void setBuild(Build build);
    void rebuild();

private:
    Build m_build;
    std::function<QColor()> m_color;
};

// The scrolling page: a column at most 820 wide, 24 from the sides and 20 from the top and bottom,
// centred; narrow while the container is less wide than `compactBelow`.
class FeedbackSetupScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit FeedbackSetupScroll(int compactBelow = 640, QWidget *parent = nullptr);
    FeedbackSetupLayout *layoutContext() const { return m_context; }
    QVBoxLayout *column() const { return m_column; }
    void addContent(QWidget *content);
    int measuredWidth() const { return m_width; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    FeedbackSetupLayout *m_context;
    QVBoxLayout *m_column;
    int m_compactBelow;
    int m_width = 800;
};

// The card around one section: title (red for danger), optional description, header actions,
// a divider and the content column (16 apart, 18 of padding).
class FeedbackSetupSection : public SetupFrame {
    Q_OBJECT
public:
    FeedbackSetupSection(const QString &title, std::optional<QString> description, bool danger, QWidget *parent = nullptr);
    QVBoxLayout *content() const { return m_content; }
    QHBoxLayout *actions() const { return m_actions; }
    void setTitle(const QString &title);
    void setDescription(std::optional<QString> description);
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *descriptionLabel() const { return m_description; }
    bool isDanger() const { return m_danger; }

private:
    ThemedLabel *m_title;
    ThemedLabel *m_description;
    QHBoxLayout *m_actions;
    QVBoxLayout *m_content;
    bool m_danger;
};

// A label (with an optional hint) beside its content, 190 wide and 18 apart; above it when narrow.
class FeedbackSetupRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int labelWidth = 190;
    FeedbackSetupRow(const QString &label, std::optional<QString> hint, QWidget *content, FeedbackSetupLayout *layout,
                     QWidget *parent = nullptr);
    QWidget *contentWidget() const { return m_content; }
    QWidget *labelBlock() const { return m_labelBlock; }
    SetupRichLabel *hintLabel() const { return m_hint; }
    bool isStacked() const;

private:
    void arrange(bool compact);
    QBoxLayout *m_box;
    QWidget *m_labelBlock;
    SetupRichLabel *m_hint = nullptr;
    QWidget *m_content;
};

// Buttons that wrap onto further lines, lined up with the rows' content column (208 in) when wide.
class FeedbackSetupActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideIndent = FeedbackSetupRow::labelWidth + 18;
    explicit FeedbackSetupActions(FeedbackSetupLayout *layout, QWidget *parent = nullptr);
    void add(QWidget *item);
    int indent() const;

private:
    FlowLayout *m_flow;
};

// A value on one line (cut in the middle, selectable), optional extra buttons and "Copy", which
// reads "Copied" for 2 seconds after each press.
class FeedbackCopyField : public SetupFrame {
    Q_OBJECT
public:
    FeedbackCopyField(const QString &value, const QString &label, QWidget *extra = nullptr, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const { return m_valueText; }
    bool isCopied() const { return m_copied; }
    AppButton *copyButton() const { return m_copy; }
    QLabel *valueLabel() const { return m_value; }

signals:
    void copyRequested(const QString &value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void pressed();
    void showValue();
    void setCopied(bool copied);
    QString m_valueText;
    QString m_label;
    QLabel *m_value;
    AppButton *m_copy;
    bool m_copied = false;
};

// A secret shown once: title, the fixed warning, the value with its copy button, an optional note
// and "I saved it". It never hides itself; the owner drops it on `dismissed`.
class FeedbackSecretBox : public SetupFrame {
    Q_OBJECT
public:
    FeedbackSecretBox(const QString &title, const QString &secret, QWidget *note = nullptr, QWidget *parent = nullptr);
    FeedbackCopyField *field() const { return m_field; }
    SetupLinkButton *savedButton() const { return m_saved; }

signals:
    void copyRequested(const QString &secret);
    void dismissed();

private:
    FeedbackCopyField *m_field;
    SetupLinkButton *m_saved;
};

// "Are you sure" in place: title, text, Cancel and the confirm button (destructive or primary),
// both off while busy.
class FeedbackInlineConfirm : public SetupFrame {
    Q_OBJECT
public:
    FeedbackInlineConfirm(const QString &title, const QString &text, const QString &action, bool destructive, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    AppButton *cancelButton() const { return m_cancel; }
    // The question `opener` asks (it keeps an object name across rebuilds): the focus goes from it
    // to the question's Cancel (a question defaults to Cancel), and back to it from either answer,
    // or to the first of `thenTo` (controls' object names) where the answer took the opener away.
    static void asks(QWidget *opener);
    void askedBy(const QString &opener, const QStringList &thenTo = {});
    // Shown in place, beside `opener` that asked it and holds the focus: Cancel takes the focus.
    void takeFocusFrom(QWidget *opener);
    AppButton *confirmButton() const { return m_confirm; }

signals:
    void cancelled();
    void confirmed();

private:
    AppButton *m_cancel;
    AppButton *m_confirm;
    bool m_busy = false;
};

// A boxed notice: symbol, title and optional text; neutral or bad.
class FeedbackSetupNotice : public SetupFrame {
    Q_OBJECT
public:
    enum class Tone { neutral, bad };
    FeedbackSetupNotice(const QString &icon, const QString &title, std::optional<QString> text, Tone tone, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setText(std::optional<QString> text);
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *textLabel() const { return m_text; }
    Tone tone() const { return m_tone; }

private:
    ThemedLabel *m_title;
    ThemedLabel *m_text;
    Tone m_tone;
};

// A small outlined label with an optional symbol, never stretched or cut.
class FeedbackSetupBadge : public SetupFrame {
    Q_OBJECT
public:
    FeedbackSetupBadge(const QString &text, std::optional<QString> systemImage = std::nullopt, QWidget *parent = nullptr);
    QString text() const { return m_textValue; }

private:
    QString m_textValue;
};

// A multi-line editor 80 to 140 high with a placeholder while it is empty; red edge when invalid.
class FeedbackTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit FeedbackTextArea(const QString &placeholder, QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    // Replaces the text from outside (the caret goes to the end); emits no `edited`.
    void setText(const QString &text);
    void setInvalid(bool invalid);
    bool isInvalid() const { return m_invalid; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the text.
    void edited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors();
    bool m_invalid = false;
    bool m_settingText = false;
};

// An error line in the danger colour, wrapping.
class FeedbackSetupFieldError : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackSetupFieldError(const QString &message = {}, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;
    // Shows the message, or hides the line for none.
    void showMessage(const std::optional<QString> &message);

private:
    ThemedLabel *m_label;
};

// A checkbox drawn in the theme's colours in both appearances: a rounded box (filled, with a
// check mark, while on) and its text.
class SetupCheckBox : public QCheckBox {
    Q_OBJECT
public:
    SetupCheckBox(const QString &text, qreal fontSize, QWidget *parent = nullptr);
    // A symbol before the text (`symbolSize` points, 4 before the text), the label in the
    // secondary text colour: a compact toggle such as a list row's "Hide".
    void setLabelSymbol(const QString &symbol, qreal symbolSize);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    // Disabled or hidden while it holds the focus, it keeps it or leaves it held for itself.
    bool focusNextPrevChild(bool next) override;

private:
    QRectF boxRect() const;
    QString m_symbol;
    qreal m_symbolSize = 0;
};

// A plain link-style button: text underlined, wrapping over as many lines as it needs, never cut.
class SetupLinkButton : public PlainButton {
    Q_OBJECT
public:
    SetupLinkButton(const QString &text, const QFont &font, std::function<QColor()> color, QWidget *parent = nullptr);
    QString text() const;
    ThemedLabel *label() const { return m_label; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedLabel *m_label;
};
