/*
 * Builds a fixed stack of warning rows in the constructor, one for each match, and keeps pointers
 * to them for rows(). A row has a glyph beside a column of texts: a two-weight headline, then a
 * verdict and a note where the match has them. The headline wording comes from headlineRest(),
 * which the static headline() shares, so the painted text and the plain text cannot drift apart.
 * The matches do not change after construction; other matches need a new widget.
 */
#include "keywords/history/UsedBeforeWarnings.h"

#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// A wrapping text whose first part (the term) is set in a heavier weight. The term is outside text:
// it is inserted as plain characters, never read as markup.
class HeadlineText : public QWidget {
public:
    HeadlineText(const QString &term, const QString &rest, QWidget *parent)
        : QWidget(parent), m_term(term), m_rest(rest)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Lets a layout ask for the height at a given width, so a long headline gets room for its
        // extra lines.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(term + rest);
        rebuild();
        // Colours are stored in the document's character formats, so a repaint alone would show
        // the old theme; the text has to be inserted again first.
        kit::followTheme(this, [this] {
            rebuild();
            update();
        });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        m_doc.setTextWidth(width);
        // Rounded up, since a height of 30.2 cut to 30 could clip the last line.
        return int(std::ceil(m_doc.size().height()));
    }
    QSize sizeHint() const override
    {
        // A width of -1 turns wrapping off, so the ideal size is that of the headline on one line.
        m_doc.setTextWidth(-1);
        const QSizeF ideal = m_doc.size();
        return {int(std::ceil(ideal.width())), int(std::ceil(ideal.height()))};
    }
    QSize minimumSizeHint() const override { return {40, heightForWidth(40)}; }
    QString text() const { return m_term + m_rest; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_doc.setTextWidth(width());
        m_doc.drawContents(&p);
    }
    // A new width can change the number of wrapped lines, so the layout is told to ask for the
    // height again.
    void resizeEvent(QResizeEvent *) override { updateGeometry(); }

private:
    void rebuild()
    {
        m_doc.clear();
        // The default margin would push the headline out of line with the verdict and note below
        // it.
        m_doc.setDocumentMargin(0);
        m_doc.setDefaultFont(appFont(12, 400));
        QTextCursor cursor(&m_doc);
        QTextCharFormat bold;
        bold.setFont(appFont(12, 600));
        bold.setForeground(Theme::textPrimary());
        QTextCharFormat regular;
        regular.setFont(appFont(12, 400));
        regular.setForeground(Theme::textPrimary());
        cursor.insertText(m_term, bold);
        cursor.insertText(m_rest, regular);
    }

    QString m_term;
    QString m_rest;
    // Mutable because the const size methods lay it out at widths of their own. They and
    // paintEvent() set the width before using it, so none depends on what the last caller left
    // behind.
    mutable QTextDocument m_doc;
};

// One warning: amber fill at 10 % with rounded corners.
class WarningRow : public QWidget {
public:
    explicit WarningRow(QWidget *parent) : QWidget(parent) { kit::followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::warningAmber(), 0.10));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }
};

QString headlineRest(const PastKeywordTerm &match, bool showLocale)
{
    // An empty run text leaves ": used before" with no dangling comma. The locale needs both the
    // flag and a value, so a match without one gets no empty brackets.
    QString rest = QStringLiteral(": used before");
    const QString run = match.runText();
    if (!run.isEmpty())
        rest += QStringLiteral(", ") + run;
    if (showLocale && match.locale)
        rest += QStringLiteral(" (") + *match.locale + QLatin1Char(')');
    return rest;
}

} // namespace

UsedBeforeWarnings::UsedBeforeWarnings(QList<PastKeywordTerm> matches, bool showLocale, QWidget *parent)
    : QWidget(parent), m_matches(std::move(matches)), m_showLocale(showLocale)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    // Loops over the member, because the constructor's argument has already been moved from.
    for (const PastKeywordTerm &match : m_matches) {
        auto *row = new WarningRow(this);
        row->setObjectName(match.id());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(9, 6, 9, 6);
        line->setSpacing(8);
        auto *glyph = new SymbolView(QStringLiteral("arrow.counterclockwise"), 10, Theme::Role::warningAmber, 1.0, row);
        line->addWidget(glyph, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new HeadlineText(match.term, headlineRest(match, m_showLocale), row));
        if (const std::optional<QString> verdict = match.verdictText()) {
            // The raw value "skip" is shown in amber as a caution; any other verdict that has a
            // text is blue.
            const Theme::Role role = match.retest == QStringLiteral("skip") ? Theme::Role::warningAmber : Theme::Role::accentBlue;
            auto *label = new ThemedLabel(*verdict, appFont(11, 500), role, 1.0, row);
            label->setObjectName(QStringLiteral("verdict"));
            texts->addWidget(label);
        }
        if (match.note && !match.note->isEmpty()) {
            // At most three lines; the whole note shows on hover.
            auto *note = new ThemedLabel(*match.note, appFont(11, 400), Theme::Role::textSecondary, 1.0, row);
            note->setObjectName(QStringLiteral("note"));
            note->setWordWrap(true);
            // The cap follows the font: a line spacing of 14 gives 42 pixels. Shorter notes take
            // less, as this is a maximum.
            note->setMaximumHeight(QFontMetrics(note->font()).lineSpacing() * 3);
            note->setToolTip(plainToolTip(*match.note));
            texts->addWidget(note);
        }
        line->addLayout(texts, 1);
        stack->addWidget(row);
        // The list does not own the rows; they are children of this widget and are deleted with
        // it.
        m_rows.append(row);
    }
}

QString UsedBeforeWarnings::headline(const PastKeywordTerm &match, bool showLocale)
{
    return match.term + headlineRest(match, showLocale);
}

QList<QWidget *> UsedBeforeWarnings::rows() const
{
    return m_rows;
}

#include "moc_UsedBeforeWarnings.cpp"
