/*
 * Builds headline figures from themed labels and keeps the changes in one strip at the same
 * precision. A delta turns its value into text and colour through one kit helper, and its setters
 * run that step again. The strip asks its tiles for their deltas after each added widget and gives
 * them a common minimum of fraction digits.
 */
#include "ui/controls/StatTiles.h"

#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitPaint.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QVBoxLayout>

DeltaText::DeltaText(double value, bool goodWhenPositive, QWidget *parent)
    : ThemedLabel(QString(), tabularDigits(appFont(11, 500)), Theme::Role::textSecondary, 1.0, parent)
{
    setValue(value, goodWhenPositive);
}

void DeltaText::setValue(double value, bool goodWhenPositive)
{
    m_value = value;
    m_goodWhenPositive = goodWhenPositive;
    present();
}

void DeltaText::setMinimumFractionDigits(int digits)
{
    if (digits == m_minimumFractionDigits)
        return;
    m_minimumFractionDigits = digits;
    present();
}

bool DeltaText::showsFraction() const
{
    // Formats without the minimum digits on purpose: the answer depends on the value alone. With
    // them, a delta once padded to "3.0%" would count as a fraction and keep the whole strip
    // padded.
    return kit::deltaPresentation(m_value, m_goodWhenPositive).text.contains(QLatin1Char('.'));
}

void DeltaText::present()
{
    const auto presentation = kit::deltaPresentation(m_value, m_goodWhenPositive, m_minimumFractionDigits);
    setText(presentation.text);
    setColorRole(presentation.role);
}

StatTile::StatTile(Config config, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_label = new ThemedLabel(config.label.toUpper(), kit::trackedFont(10, 500, 0.6), Theme::Role::textSecondary, 1.0,
                              this);
    m_value = new ThemedLabel(config.value, tabularDigits(appFont(22, 600)),
                              config.emphasize ? Theme::Role::positiveGreen : Theme::Role::textPrimary, 1.0, this);
    column->addWidget(m_label);
    column->addWidget(m_value);
    // A delta wins over a note: when both are given, the note is not shown and noteLabel() stays
    // null.
    if (config.delta) {
        m_delta = new DeltaText(*config.delta, config.goodWhenPositive, this);
        column->addWidget(m_delta);
    } else if (config.note) {
        m_note = new ThemedLabel(*config.note, appFont(11, 400), Theme::Role::textSecondary, 1.0, this);
        m_note->setWordWrap(true);
        column->addWidget(m_note);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

StatStrip::StatStrip(QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
}

void StatStrip::addWidget(QWidget *widget, int stretch)
{
    m_row->addWidget(widget, stretch, Qt::AlignTop);
    // A new tile can change the precision of those already in the row, so all are aligned again.
    alignDeltas();
}

void StatStrip::alignDeltas()
{
    QList<DeltaText *> deltas;
    for (int i = 0; i < m_row->count(); ++i)
        if (auto *tile = qobject_cast<StatTile *>(m_row->itemAt(i)->widget()); tile && tile->deltaText())
            deltas.append(tile->deltaText());
    const bool fraction = std::any_of(deltas.cbegin(), deltas.cend(), [](const DeltaText *d) { return d->showsFraction(); });
    // With 5.5 and 3 in the strip, the second reads "3.0%"; with 4 and 3 the minimum is 0.
    for (DeltaText *d : deltas)
        d->setMinimumFractionDigits(fraction ? 1 : 0);
}

#include "moc_StatTiles.cpp"
