#pragma once
// `SortLabel`: the header of a sortable table column. Shows the title upper-cased and a direction
// glyph (an arrow on the sorted column, a neutral up-down chevron elsewhere); a click runs the
// owner's action, which applies the header-click rule of SortState and passes the new values back.
#include "ui/controls/PlainButton.h"

#include <functional>

class SortLabel : public PlainButton {
    Q_OBJECT
public:
    SortLabel(const QString &title, bool active, bool ascending, std::function<void()> action = {},
              QWidget *parent = nullptr);

    QString title() const { return m_title; }
    // The title as drawn.
    QString displayTitle() const;
    bool isActive() const { return m_active; }
    bool isAscending() const { return m_ascending; }
    // The symbol drawn after the title: "arrow.up" / "arrow.down" when active, else "chevron.up.chevron.down".
    QString glyphName() const;

    // The owner passes the current sort: whether this column is the sorted one, and its direction.
    void setSort(bool active, bool ascending);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    QColor titleColor() const;
    QColor glyphColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibility();

    QString m_title;
    bool m_active = false;
    bool m_ascending = false;
    std::function<void()> m_action;
};
