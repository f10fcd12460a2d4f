/*
 * Builds the plain-text labels, hairlines, margin-free layouts, filling card and title row that
 * dashboard panels are put together from. fillWithCard hands back the card's content column, which
 * can serve as the column for addPanelTitle; that in turn returns its row layout, so a caller can
 * append widgets after the stretch.
 */
#include "dashboard/DashboardKit.h"

#include "ui/Formatting.h"
#include "ui/controls/Cards.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dashboardkit {

ThemedLabel *textLabel(const QString &text, const QFont &font, Theme::Role role, QWidget *parent)
{
    auto *l = new ThemedLabel(text, font, role, 1.0, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QWidget *divider(QWidget *parent, bool vertical)
{
    // Painted in the theme's border colour when drawn, horizontal or vertical alike.
    auto *line = new HairlineDivider(parent);
    // Only the vertical form gets a fixed size here; the horizontal one keeps HairlineDivider's
    // own sizing.
    if (vertical) {
        line->setFixedSize(1, 34);
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return line;
}

QHBoxLayout *bareRow(QWidget *widget, int spacing)
{
    auto *l = new QHBoxLayout(widget);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QVBoxLayout *bareColumn(QWidget *widget, int spacing)
{
    auto *l = new QVBoxLayout(widget);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QVBoxLayout *fillWithCard(QWidget *owner, qreal padding, int spacing)
{
    auto *card = new Card(padding, nullptr, owner);
    // owner must have no layout yet, since a QWidget accepts only one.
    bareColumn(owner, 0)->addWidget(card);
    QVBoxLayout *col = card->contentLayout();
    col->setSpacing(spacing);
    return col;
}

QHBoxLayout *addPanelTitle(QVBoxLayout *column, const QString &title)
{
    // column must already be installed on a widget: parentWidget() is null for a free layout, and
    // the row would then be created without a parent.
    QWidget *card = column->parentWidget();
    auto *row = new QWidget(card);
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(16, 10, 16, 10);
    rl->addWidget(textLabel(title, kit::trackedFont(14, 600, -0.2), Theme::Role::textPrimary));
    rl->addStretch(1);
    column->addWidget(row);
    column->addWidget(divider(card));
    return rl;
}

} // namespace dashboardkit
