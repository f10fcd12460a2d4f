#pragma once
// A plain-text editor of the user's own text that never rewrites it. QPlainTextEdit shows a
// no-break space as a space, CR LF as one line break and a line separator as a new line, and
// hands those back changed; this editor keeps the text it was given and splices only what the
// user typed, pasted or deleted into it, so a text nobody touched stays exactly as stored.
#include <QPlainTextEdit>
#include <QString>

class DraftTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DraftTextEdit(QWidget *parent = nullptr);

    // Shows `text` without announcing an edit; draftText() is `text` itself.
    void setDraftText(const QString &text);
    const QString &draftText() const { return m_text; }

    // `original` with the change that turned the editor's text `shownBefore` (as the editor
    // showed `original`) into `shownAfter`; the characters outside the change stay as they were.
    static QString spliceEdit(const QString &original, const QString &shownBefore, const QString &shownAfter);

signals:
    // The user changed the text (never sent for setDraftText).
    void draftEdited(const QString &text);

private:
    QString m_text;   // the user's text
    QString m_shown;  // what toPlainText() gave for it
    bool m_setting = false;
};
