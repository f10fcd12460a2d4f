#pragma once
// Paints the cells of the keyword history's terms table: the term with its runs, the Live/Removed
// tag, the version-and-date pairs in tabular digits, and the note button (verdict tag, the note in
// at most two lines or "Add note", and the pencil glyph at the trailing edge).
#include "keywords/history/KeywordHistoryModels.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <optional>

class KeywordTermsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 5;  // 10 points between columns
    static constexpr qreal pencilSize = 11;

    // The tag a row shows in its status cell and in front of its note.
    struct TagLook {
        QString text;
        QColor color;
    };
    static TagLook statusTag(const KeywordHistoryTerm &term);
    static std::optional<TagLook> verdictTag(const KeywordHistoryTerm &term);
    // Where the pencil sits in a note cell: 11 points, vertically centred at the trailing edge.
    static QRectF pencilRect(const QRect &cell);

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
