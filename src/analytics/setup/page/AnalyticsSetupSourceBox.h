#pragma once
// A box of source lines for the code section: monospaced, never wrapped (long lines scroll
// sideways), the lines that hold "EDIT:" tinted across at least the visible width, selectable, on
// the code box's fill and edge. Only the lines in view are laid out, so a long snippet opens at
// once.
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QString>
#include <QList>

class AnalyticsSetupSourceBox : public QWidget {
    Q_OBJECT
public:
    struct Line {
        int id = 0;
        QString text;
        bool marked = false;
        friend bool operator==(const Line &, const Line &) = default;
    };
    // The lines of a code text: split at every line feed (a final line feed gives an empty last
    // line; carriage returns stay), an empty line shown as one space, marked when it holds "EDIT:".
    static QList<Line> lines(const QString &code);

    AnalyticsSetupSourceBox(const QString &code, int height, const QString &accessibilityLabel, QWidget *parent = nullptr);
    QPlainTextEdit *editor() const { return m_editor; }
    // The ids of the tinted lines.
    QList<int> markedLines() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void mark();
    QPlainTextEdit *m_editor;
    QList<int> m_marked;
};

// A box of wrapped text for the AI prompt: monospaced 12 with 3 between lines, wrapped to the box's
// width, scrolling down, selectable, 12 of padding, on the source box's fill and edge.
class AnalyticsSetupCodeBox : public QWidget {
    Q_OBJECT
public:
    AnalyticsSetupCodeBox(const QString &text, int height, const QString &accessibilityLabel, QWidget *parent = nullptr);
    QTextEdit *editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTextEdit *m_editor;
};
