#pragma once
// The column of cards a tab shows, rebuilt by passes: each pass places the cards it wants, in
// order, each under a name and a key summing up its inputs. A card whose name and key match the
// one shown keeps its widget; only cards whose inputs changed are made again, cards no longer
// placed are removed, and the scroll area around the tab keeps its position.
//
//   column.begin();
//   column.place("summary", inputsKey(fullKey, range), [&] { return buildSummary(); });
//   column.end();
//
// A card's key is made with inputsKey(...) over everything the card reads.
#include "apps/RecordHash.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// A key over values (records, lists, optionals, maps, texts, numbers), in order.
template <class... T>
size_t inputsKey(const T &...values)
{
    size_t h = 0;
    ((h = records::hashValue(values, h)), ...);
    return h;
}

class KeyedCardColumn {
public:
    explicit KeyedCardColumn(QVBoxLayout *layout);

    void begin();
    // Places the card `name` next; `build` runs only when no card of that name with that key is shown.
    // A null widget from `build` places nothing.
    QWidget *place(const QString &name, size_t key, const std::function<QWidget *()> &build);
    // The two-step form of place(): true when the card `name` with `key` is shown and stays (placed
    // next); false when the caller makes it and hands it to add().
    bool keep(const QString &name, size_t key);
    void add(QWidget *card, const QString &name);
    // Removes the cards this pass did not place and puts the rest in the pass's order.
    void end();
    // Removes every card.
    void clear();

    // Cards below a window: with a bottom set (in the column's coordinates), once the cards placed
    // in a pass reach below it, a card that would be made is left for a later pass instead (one
    // shown under that name stays as it was until then), except for the first `extra` of them.
    // Set after begin(); none by default (every card is made at once).
    void setMakeOnlyAbove(std::optional<int> bottom, int extra = 0);
    // Whether the last pass left a card to be made by a later one.
    bool leftCardsInLastPass() const { return m_left; }

    QStringList names() const;
    QWidget *card(const QString &name) const;
    // How many cards the last pass made (the rest were kept).
    int builtInLastPass() const { return m_built; }

private:
    struct Entry {
        QString name;
        size_t key = 0;
        QPointer<QWidget> widget;
    };

    QVBoxLayout *m_layout;
    QList<Entry> m_shown;
    QList<Entry> m_next;
    void placed(QWidget *card);

    QHash<QString, size_t> m_pending;
    int m_built = 0;
    std::optional<int> m_bottom;
    int m_extra = 0;
    int m_placedHeight = 0;
    bool m_left = false;
};
