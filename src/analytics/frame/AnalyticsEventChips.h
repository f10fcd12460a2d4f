#pragma once
// What one install did, as a row of small chips (the live feed, an install's timeline): each event
// reduced to a short text with a tone, runs of equal chips collapsed with a repeat count, and an
// event's props written as one line. `AnalyticsEventChip` draws one chip, `AnalyticsBadge` is the
// small labelled tag of the analytics pages.
//
// The classifiers take the event's name and a prop lookup, so any event record works: the live
// feed's (props as an ordered list of key/value entries, the first entry of a key wins) and the
// timeline's (props as an optional map) go through the two template adapters below.
#include "analytics/data/AnalyticsJSON.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace AnalyticsEventChips {

enum class Tone { open, step, done, money, paid, lost, screen, other };

struct Chip {
    qint64 id = 0;   // the first event of the run
    QString text;
    Tone tone = Tone::other;
    int count = 1;   // consecutive events it stands for
    friend bool operator==(const Chip &, const Chip &) = default;
};

struct Classified {
    QString text;
    Tone tone = Tone::other;
    friend bool operator==(const Classified &, const Classified &) = default;
};

using PropLookup = std::function<std::optional<AnalyticsJSON>(const QString &key)>;

// The chip text and tone of an event by its exact name; props are read through `prop`.
Classified classify(const std::optional<QString> &name, const PropLookup &prop);

// A live event: `props` is a list of entries with `key` and `value` (the first of a key wins).
template <class LiveEventT>
Classified classifyLiveEvent(const std::optional<QString> &name, const LiveEventT &event)
{
    return classify(name, [&event](const QString &key) -> std::optional<AnalyticsJSON> {
        for (const auto &p : event.props)
            if (p.key == key)
                return p.value;
        return std::nullopt;
    });
}

// A timeline event: `props` is an optional map from key to value.
template <class TimelineEventT>
Classified classifyTimelineEvent(const std::optional<QString> &name, const TimelineEventT &event)
{
    return classify(name, [&event](const QString &key) -> std::optional<AnalyticsJSON> {
        if (!event.props)
            return std::nullopt;
        const auto it = event.props->constFind(key);
        if (it == event.props->constEnd())
            return std::nullopt;
        return *it;
    });
}

struct Entry {
    qint64 id = 0;
    QString text;
    Tone tone = Tone::other;
};
// Neighbours with the same text and tone merge into one chip with a count (the first id kept).
QList<Chip> collapseRepeats(const QList<Entry> &entries);

// A value as text: strings as they are, whole numbers below 1e15 without a point, other numbers in
// their shortest form, "true"/"false", "null"; objects and arrays as empty text.
QString valueText(const AnalyticsJSON &value);
// The first `limit` - 1 user-perceived characters and "…" when the text is longer than `limit`
// characters (graphemes, never cutting a combined character or an emoji); a limit below 1 counts as 1.
QString cutGraphemes(const QString &text, int limit);
// "key=value · key=value", each value cut to `limit` characters (keys never cut).
QString propsText(const QList<QPair<QString, AnalyticsJSON>> &pairs, int limit);

// A live event's props in their own order.
template <class PropList>
QString livePropsText(const PropList &props, int limit)
{
    QList<QPair<QString, AnalyticsJSON>> pairs;
    for (const auto &p : props)
        pairs.append({p.key, p.value});
    return propsText(pairs, limit);
}

// A timeline event's props sorted by key; empty text without a map.
template <class PropMap>
QString timelinePropsText(const std::optional<PropMap> &props, int limit)
{
    if (!props)
        return {};
    QList<QPair<QString, AnalyticsJSON>> pairs;
    for (auto it = props->constBegin(); it != props->constEnd(); ++it)
        pairs.append({it.key(), it.value()});
    std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return propsText(pairs, limit);
}

} // namespace AnalyticsEventChips

// One event chip: monospaced 11-point text cut at the tail, " ×N" for a run, coloured by tone;
// a debug chip is dashed and dimmed, a highlighted one gets a green ring.
class AnalyticsEventChip : public QWidget {
    Q_OBJECT
public:
    AnalyticsEventChip(QString text, AnalyticsEventChips::Tone tone, int count = 1, bool debug = false, bool highlighted = false,
                       QWidget *parent = nullptr);
    QString text() const { return m_text; }
    AnalyticsEventChips::Tone tone() const { return m_tone; }
    int count() const { return m_count; }
    // The run suffix: " ×1,200" for 1200, empty below 2.
    QString countText() const;
    // The fill, text and border colours of a tone in the current appearance.
    struct Colors {
        QColor fill, text, border;
        bool dashed = false;
    };
    static Colors colorsFor(AnalyticsEventChips::Tone tone, bool debug);
    // Longest chip text before it is cut (points).
    void setMaximumTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;
    QString m_text;
    AnalyticsEventChips::Tone m_tone;
    int m_count;
    bool m_debug;
    bool m_highlighted;
    int m_maxTextWidth = 220;
};

// A small tag: 11-point text (medium capitals for `strong`), 20 points high, with an optional
// hover help that accessibility reads after the label.
class AnalyticsBadge : public QWidget {
    Q_OBJECT
public:
    enum class Style { outline, muted, quiet, strong };
    AnalyticsBadge(QString text, Style style, std::optional<QString> help = std::nullopt, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    Style style() const { return m_style; }
    // The text as drawn (capitals for `strong`).
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont badgeFont() const;
    QString m_text;
    Style m_style;
    std::optional<QString> m_help;
};
