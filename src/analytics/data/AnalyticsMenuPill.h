#pragma once
// A pill-shaped button that opens a popover menu of rows under it. The rows are built each time
// the menu opens, so they always show the current state; choosing a row runs its action and then
// closes the menu. The popover belongs to the pill.
//
// The pieces are public so report pages can build their own menus: `AnalyticsPillLabel` (the
// pill's face, also drawn on its own), `AnalyticsMenuChoice` (a row), `AnalyticsMenuHeading`,
// `AnalyticsMenuDivider`, and `analyticsMenuClose`, which any row calls to close the menu it sits
// in (outside a menu it closes nothing).
#include "ui/controls/PlainButton.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui/controls/Popover.h"

class QPainter;

// What a pill looks like: prefix, title (placeholder, emphasised, monospaced), chevron; a dashed
// or darker border; 30 points high, `width` wide or as wide as its content up to `maxWidth`.
struct AnalyticsPillLabel {
    QString title;
    std::optional<QString> prefix;
    bool isPlaceholder = false;
    bool dashed = false;
    bool isActive = false;
    bool emphasized = false;
    bool monospaced = false;
    bool isHovered = false;
    std::optional<int> width;
    int maxWidth = 240;

    QFont titleFont() const;
    QSize size() const;
    // Draws the face into `rect`; the title is cut in the middle when it does not fit.
    void paint(QPainter &painter, const QRectF &rect) const;
    // Whether the title is cut at `width`.
    bool elidesAt(int width) const;
};

// The close action of the menu a widget sits in (a no-op outside a menu).
struct AnalyticsMenuClose {
    std::function<void()> close;
};
AnalyticsMenuClose analyticsMenuClose(const QWidget *row);

// One row: a checkmark column, the label (cut in the middle) and an optional count.
class AnalyticsMenuChoice : public PlainButton {
    Q_OBJECT
public:
    AnalyticsMenuChoice(QString label, std::optional<double> count, bool monospaced, bool isSelected, std::function<void()> action,
                        QWidget *parent = nullptr);
    // Runs the action, then closes the menu the row sits in (also when nothing changed).
    void choose();
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    QString countText() const;
    QColor labelColor() const;
    bool showsHighlight() const { return isHovering() && isEnabled(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    std::optional<double> m_count;
    bool m_monospaced;
    bool m_selected;
    std::function<void()> m_action;
};

class AnalyticsMenuHeading : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsMenuHeading(QString title, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
};

class AnalyticsMenuDivider : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsMenuDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row of a menu described as data (the filter bar's menus).
struct AnalyticsMenuRow {
    enum class Kind { choice, heading, divider };
    Kind kind = Kind::choice;
    QString label;
    std::optional<double> count;  // shown at the trailing side, as a whole number
    bool monospaced = false;
    bool selected = false;        // a checkmark
    bool enabled = true;
    std::function<void()> action;

    static AnalyticsMenuRow choice(QString label, bool selected, std::function<void()> action, std::optional<double> count = std::nullopt);
    static AnalyticsMenuRow heading(QString title);
    static AnalyticsMenuRow divider();
    // The row as a widget.
    QWidget *makeWidget() const;
};

class AnalyticsMenuPill : public PlainButton {
    Q_OBJECT
public:
    // `accessibilityName` is the pill's accessible name; its title is the accessible value.
    explicit AnalyticsMenuPill(QString accessibilityName, QWidget *parent = nullptr);

    QString title() const { return m_face.title; }
    void setTitle(const QString &title);
    bool isActive() const { return m_face.isActive; }
    void setActive(bool active);
    void setMaxWidth(int width);
    void setPrefix(std::optional<QString> prefix);
    void setPlaceholder(bool placeholder);
    void setDashed(bool dashed);
    void setEmphasized(bool emphasized);
    void setMonospaced(bool monospaced);
    // A fixed width (the chevron then sits at the right edge); none sizes the pill to its content.
    void setPillWidth(std::optional<int> width);
    // The face as drawn now.
    AnalyticsPillLabel face() const;

    // The menu's rows, as data or as widgets (the widgets win when both are set).
    std::function<QList<AnalyticsMenuRow>()> rows;
    std::function<QList<QWidget *>()> items;

    // Opens the menu (what a press does; a press while open closes it); the open popover, or nothing.
    Popover *openMenu();
    void closeMenu();
    Popover *menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();
    AnalyticsPillLabel m_face;
    QPointer<Popover> m_menu;
};
