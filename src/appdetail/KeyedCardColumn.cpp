#include "appdetail/KeyedCardColumn.h"

#include "appdetail/PanelKit.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The scroll bar of the nearest scroll area around `widget`, if any.
QScrollBar *verticalBarAround(QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area->verticalScrollBar();
    return nullptr;
}

} // namespace

KeyedCardColumn::KeyedCardColumn(QVBoxLayout *layout) : m_layout(layout) {}

void KeyedCardColumn::begin()
{
    m_next.clear();
    m_pending.clear();
    m_built = 0;
    m_bottom.reset();
    m_extra = 0;
    m_placedHeight = 0;
    m_left = false;
}

void KeyedCardColumn::setMakeOnlyAbove(std::optional<int> bottom, int extra)
{
    m_bottom = bottom;
    m_extra = extra;
}

void KeyedCardColumn::placed(QWidget *card)
{
    if (!m_bottom || !card)
        return;
    // The height the card takes at the column's width (a card already laid out has it).
    const int width = m_layout->parentWidget() ? m_layout->parentWidget()->width() : card->width();
    int height = card->height();
    if (card->isHidden() || card->width() != width)
        height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    m_placedHeight += std::max(0, height) + (m_placedHeight > 0 ? m_layout->spacing() : 0);
}

QWidget *KeyedCardColumn::place(const QString &name, size_t key, const std::function<QWidget *()> &build)
{
    if (keep(name, key))
        return m_next.last().widget;
    QWidget *widget = build();
    add(widget, name);
    return widget;
}

bool KeyedCardColumn::keep(const QString &name, size_t key)
{
    const auto it = std::find_if(m_shown.begin(), m_shown.end(), [&](const Entry &e) { return e.name == name; });
    if (it != m_shown.end() && it->key == key && it->widget) {
        m_next.append(*it);
        m_shown.erase(it);
        placed(m_next.last().widget);
        return true;
    }
    if (m_bottom && m_placedHeight >= *m_bottom) {
        if (m_extra <= 0) {
            // Below the window: made by a later pass. The card shown meanwhile keeps its old key,
            // so that pass makes it again.
            m_left = true;
            if (it != m_shown.end() && it->widget) {
                m_next.append(*it);
                m_shown.erase(it);
            }
            return true;
        }
        --m_extra;
    }
    m_pending.insert(name, key);
    return false;
}

void KeyedCardColumn::add(QWidget *card, const QString &name)
{
    if (!card)
        return;
    card->setObjectName(name);
    ++m_built;
    m_next.append(Entry{name, m_pending.take(name), card});
    placed(card);
}

void KeyedCardColumn::end()
{
    QWidget *host = m_layout->parentWidget();
    QScrollBar *bar = verticalBarAround(host);
    const int scrolled = bar ? bar->value() : 0;

    for (const Entry &e : std::as_const(m_shown)) {
        if (e.widget)
            m_layout->removeWidget(e.widget);
        panelkit::discard(e.widget);
    }
    m_shown = std::move(m_next);
    m_next.clear();
    // Put the cards in order, moving only those out of place.
    for (int i = 0; i < m_shown.size(); ++i) {
        QWidget *w = m_shown[i].widget;
        QLayoutItem *item = m_layout->itemAt(i);
        if (item && item->widget() == w)
            continue;
        if (m_layout->indexOf(w) >= 0)
            m_layout->removeWidget(w);
        m_layout->insertWidget(i, w);
    }
    while (m_layout->count() > m_shown.size()) {
        QLayoutItem *item = m_layout->takeAt(m_layout->count() - 1);
        panelkit::discard(item->widget());
        delete item;
    }
    // New cards show at once, so the content never lays out without them (a scroll area around it
    // would clamp the reader's position to the shorter content).
    if (host && host->isVisible())
        for (const Entry &e : std::as_const(m_shown))
            if (e.widget && e.widget->isHidden())
                e.widget->show();
    if (bar) {
        // Return to where the reader was, now and while the new cards settle (as far as the new
        // content allows).
        bar->setValue(scrolled);
        auto *restore = new QObject(bar);
        QObject::connect(bar, &QScrollBar::rangeChanged, restore, [bar, scrolled](int, int) { bar->setValue(scrolled); });
        QTimer::singleShot(0, restore, [restore] { restore->deleteLater(); });
    }
}

void KeyedCardColumn::clear()
{
    begin();
    end();
}

QStringList KeyedCardColumn::names() const
{
    QStringList out;
    for (const Entry &e : m_shown)
        if (e.widget)
            out << e.name;
    return out;
}

QWidget *KeyedCardColumn::card(const QString &name) const
{
    for (const Entry &e : m_shown)
        if (e.name == name)
            return e.widget;
    return nullptr;
}
