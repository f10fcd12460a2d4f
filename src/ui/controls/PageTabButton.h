#pragma once
// A tab of a tab strip (the app page's tabs, Apps & lists, the analytics pages). A screen reader
// meets a page tab named by its title and, where the tab shows one, its count ("Keywords 2"),
// selected while its page shows. Pressing it asks the strip's owner for its page; the owner marks
// the tab that shows. Subclasses paint the tab.
#include "ui/controls/PlainButton.h"

#include <optional>

class PageTabButton : public PlainButton {
    Q_OBJECT
public:
    explicit PageTabButton(const QString &title, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The count beside the title: none below 1.
    const std::optional<qint64> &count() const { return m_count; }
    void setCount(std::optional<qint64> count);
    // The count as drawn ("1,234"); empty without one.
    QString countText() const;

private:
    QString m_title;
    bool m_selected = false;
    std::optional<qint64> m_count;
};
