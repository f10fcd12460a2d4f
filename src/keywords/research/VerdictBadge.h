#pragma once
// The verdict of a keyword: a one-phrase judgement of whether it is worth targeting, computed on
// the client from popularity (or the value of a demand band), difficulty and the popularity source.
// `VerdictBadge` holds a row's three values; `verdict()` is the pure rule table and `paint()`
// draws the capsule, so item delegates and widgets of every keyword table show the same badge.
#include "ui/StorePlatform.h"
#include "ui/table/TablePainters.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QPainter;

struct VerdictBadge {
    enum class Tone { good, caution, bad, muted };

    struct Verdict {
        QString label;
        Tone tone = Tone::muted;
        QString symbol;
        bool operator==(const Verdict &) const = default;
    };

    std::optional<int> popularity;
    std::optional<int> difficulty;
    std::optional<QString> source;

    // The first rule that matches: no popularity, low demand, no difficulty, hard, strong,
    // competitive, otherwise worth targeting.
    static Verdict verdict(std::optional<int> popularity, std::optional<int> difficulty, const std::optional<QString> &source);
    Verdict verdict() const { return verdict(popularity, difficulty, source); }

    static QColor toneColor(Tone tone);

    // The verdict capsule of a keyword table's row: stores with demand bands are judged by the
    // band's number and without a popularity source.
    static tablepaint::CapsuleBadge tableBadge(StorePlatform platform, std::optional<int> popularity,
                                               const std::optional<DemandBand> &demand, std::optional<int> difficulty,
                                               const std::optional<QString> &source);
    // The content width of a table's verdict column: at least 186, and wide enough for the
    // longest verdict, which is never truncated. With `shown`, wide enough for those badges only
    // (a table that knows its rows leaves the keyword column more room).
    static int tableColumnWidth();
    static int tableColumnWidth(const QList<tablepaint::CapsuleBadge> &shown);
    static QFont font();  // appFont 11.5 semibold
    // The capsule's natural size (never truncated or wrapped).
    static QSize sizeHint(const Verdict &v);
    // Draws the capsule with its top-left corner at `topLeft`, vertically centred in `height`.
    static void paint(QPainter &painter, const QPoint &topLeft, int height, const Verdict &v);
};
