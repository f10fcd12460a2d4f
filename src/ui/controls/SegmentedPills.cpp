/*
 * Shows a row of pill buttons and keeps the filled one in step with a stored value. A click and
 * setSelection both store the value and then run refreshPills, but only the click emits
 * selectionChanged, so an owner may set the selection from its handler without a loop. New options
 * replace all the buttons, while the selection stays as it was, even where none of them matches
 * it.
 */
#include "ui/controls/SegmentedPills.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

SegmentedPills::SegmentedPills(QList<Option> options, QVariant selection, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_selection(std::move(selection))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The layout holds the widget at its size hint, so the frame hugs the pills and follows when
    // other options change their total width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    kit::setAccessibleRole(this, QAccessible::Grouping);
    kit::followTheme(this);
    rebuild();
}

void SegmentedPills::setOptions(QList<Option> options)
{
    m_options = std::move(options);
    rebuild();
}

void SegmentedPills::setSelection(const QVariant &value)
{
    m_selection = value;
    refreshPills();
}

QList<QAbstractButton *> SegmentedPills::pills() const
{
    QList<QAbstractButton *> out;
    for (auto *pill : m_pills)
        out.append(pill);
    return out;
}

void SegmentedPills::rebuild()
{
    // A handler of selectionChanged may call setOptions while the clicked pill is still emitting,
    // so the old pills are retired, not deleted here.
    for (QWidget *w : std::as_const(m_pills))
        kit::retire(w);
    m_pills.clear();
    for (const Option &option : std::as_const(m_options)) {
        auto *pill = new PillButton(option.label, this);
        const QVariant value = option.value;
        connect(pill, &QAbstractButton::clicked, this, [this, value] {
            m_selection = value;
            // Selection and highlight are updated before the signal, so a handler that reads
            // selection() gets the new value.
            refreshPills();
            emit selectionChanged(value);
        });
        layout()->addWidget(pill);
        m_pills.append(pill);
    }
    refreshPills();
}

void SegmentedPills::refreshPills()
{
    // Pills and options pair up by index, which holds because rebuild fills one from the other. An
    // invalid selection fills no pill, even if an option's value is invalid too.
    for (int i = 0; i < m_pills.size(); ++i)
        m_pills[i]->setSelected(m_selection.isValid() && m_options[i].value == m_selection);
}

void SegmentedPills::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 8, Theme::cardBackground(), Theme::hairline());
}

// MARK: PillButton

SegmentedPills::PillButton::PillButton(const QString &label, QWidget *parent) : PlainButton(parent), m_label(label)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(label);
    kit::setAccessibleStates(this, false, false, false, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedPills::PillButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    kit::setAccessibleStates(this, false, false, false, selected);
    update();
}

QColor SegmentedPills::PillButton::textColor() const
{
    return (m_selected || isHovering()) ? Theme::textPrimary() : Theme::textSecondary();
}

QSize SegmentedPills::PillButton::sizeHint() const
{
    const QFontMetricsF fm(appFont(12, 500));
    // Rounded up so that a fractional width doesn't clip the label: 30.2 wide gives 31 + 22 = 53,
    // about 11 on each side of the centred text. The font has to match the one paintEvent draws
    // with.
    return QSize(int(std::ceil(fm.horizontalAdvance(m_label))) + 22, int(std::ceil(fm.height())) + 8);
}

void SegmentedPills::PillButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (m_selected)
        kit::paintChrome(p, r, 6, Theme::subtleFill(), Qt::transparent);
    paintFocusRing(p, r, 6);
    // Set after the fill and the ring are drawn, so a press dims the label alone.
    if (isDown())
        p.setOpacity(0.7);
    p.setFont(appFont(12, 500));
    p.setPen(Theme::textFor(textColor()));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

#include "moc_SegmentedPills.cpp"
