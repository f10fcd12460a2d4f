#pragma once
// Pieces the apps screen's source files share: plain-text labels, the outlined card of the empty
// states, and the painted cells of the roster table.
#include "apps/TrackedAppModels.h"
#include "ui/Theme.h"
#include "ui/controls/ThemedLabel.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

namespace appsview {

// A label whose text is shown as plain text.
ThemedLabel *label(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent = nullptr);

// A rounded card with a border, filled with the card colour, at least `minHeight` tall.
class OutlinedCard : public QWidget {
public:
    OutlinedCard(int minHeight, int padding, QWidget *parent = nullptr) : QWidget(parent)
    {
        setMinimumHeight(minHeight);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(padding, padding, padding, padding);
        l->setSpacing(10);
        l->setAlignment(Qt::AlignCenter);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QVBoxLayout *box() const { return static_cast<QVBoxLayout *>(layout()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, Theme::cardBackground());
        p.setPen(QPen(Theme::hairline(), 1));
        p.drawPath(path);
    }
};

// Where the store mark of a roster row's detail line sits (its name shows on hover).
QRectF appCellMarkRect(const QRect &cell, const TrackedAppListItem &app);
// The app cell of a roster row: icon, name with "Yours", and storefront, store, seller and rating.
void paintAppCell(QPainter &p, const QRect &cell, const TrackedAppListItem &app);
// A right-aligned figure cell of the roster.
void paintNumberCell(QPainter &p, const QRect &cell, const QString &text, const QColor &color);

} // namespace appsview
