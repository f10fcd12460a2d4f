#include "analytics/setup/page/AnalyticsSetupSourceBox.h"

#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

QFont sourceBoxFont()
{
    return monospacedFont(12);
}

// What the source box and the prompt's box share: a fixed height, the editor inside the 1-point
// edge (the rounded corners stay clear of the text), read-only but selectable, the scroll bar
// down always shown, clear of any fill of its own (the box paints it), the theme's text colour.
template <class Editor>
void setupTextBox(QWidget *box, Editor *editor, const QString &name, int height, const QString &accessibilityLabel)
{
    box->setObjectName(name);
    box->setAccessibleName(accessibilityLabel);
    box->setFixedHeight(height);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(editor);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setFont(sourceBoxFont());
    editor->setAccessibleName(accessibilityLabel);
    editor->viewport()->setAutoFillBackground(false);
    editor->setAutoFillBackground(false);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
    // Its caret is all the editor shows of the focus: the box rings.
    kit::ringFocusOf(box, editor, 8);
}

} // namespace

QList<AnalyticsSetupSourceBox::Line> AnalyticsSetupSourceBox::lines(const QString &code)
{
    QList<Line> out;
    const QList<QStringView> rawLines = QStringView(code).split(QLatin1Char('\n'));
    out.reserve(rawLines.size());
    int id = 0;
    for (const QStringView raw : rawLines) {
        Line line;
        line.id = id++;
        line.text = raw.isEmpty() ? QStringLiteral(" ") : raw.toString();
        line.marked = raw.contains(QLatin1String("EDIT:"));
        out.append(line);
    }
    return out;
}

AnalyticsSetupSourceBox::AnalyticsSetupSourceBox(const QString &code, int height, const QString &accessibilityLabel, QWidget *parent)
    : QWidget(parent), m_editor(new QPlainTextEdit(this))
{
    setupTextBox(this, m_editor, QStringLiteral("setupSourceBox"), height, accessibilityLabel);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->document()->setDocumentMargin(12);
    // The text as it came: the editor keeps every character, empty lines keep their height.
    m_editor->setPlainText(code);
    mark();
}

void AnalyticsSetupSourceBox::mark()
{
    // One tint per line that holds the marker, across the whole visible width.
    QList<QTextEdit::ExtraSelection> marks;
    m_marked.clear();
    QColor tint = Theme::textPrimary();
    tint.setAlphaF(0.07);
    for (QTextBlock block = m_editor->document()->firstBlock(); block.isValid(); block = block.next()) {
        if (!block.text().contains(QLatin1String("EDIT:")))
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(block);
        selection.format.setBackground(tint);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(selection);
        m_marked.append(block.blockNumber());
    }
    m_editor->setExtraSelections(marks);
}

bool AnalyticsSetupSourceBox::event(QEvent *event)
{
    // The tint is read from the theme: made again when the appearance changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        mark();
    return QWidget::event(event);
}

namespace {

void paintSetupTextBoxFrame(QWidget *box)
{
    QPainter painter(box);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(box->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Theme::opacity(Theme::subtleFill(), 0.35));
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.drawPath(shape);
}

} // namespace

void AnalyticsSetupSourceBox::paintEvent(QPaintEvent *)
{
    paintSetupTextBoxFrame(this);
}

AnalyticsSetupCodeBox::AnalyticsSetupCodeBox(const QString &text, int height, const QString &accessibilityLabel, QWidget *parent)
    : QWidget(parent), m_editor(new QTextEdit(this))
{
    setupTextBox(this, m_editor, QStringLiteral("setupCodeBox"), height, accessibilityLabel);
    m_editor->setAcceptRichText(false);
    m_editor->setLineWrapMode(QTextEdit::WidgetWidth);
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->document()->setDocumentMargin(11);
    m_editor->setPlainText(text);
    // 3 points between lines, on every paragraph of the text.
    QTextCursor all(m_editor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    spaced.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(spaced);
}

void AnalyticsSetupCodeBox::paintEvent(QPaintEvent *)
{
    paintSetupTextBoxFrame(this);
}

#include "moc_AnalyticsSetupSourceBox.cpp"
