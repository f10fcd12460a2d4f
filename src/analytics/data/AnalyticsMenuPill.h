#pragma once
// A pill-shaped button that opens a popover menu of choice rows, headings and dividers. The
// rows are built each time the menu opens, so they always show the current state; choosing a
// row runs its action and closes the menu. The popover belongs to the pill.
#include "ui/controls/PlainButton.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "ui/controls/Popover.h"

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
};

class AnalyticsMenuPill : public PlainButton {
    Q_OBJECT
public:
    // `accessibilityName` is the pill's accessible name; its title is the accessible value.
    explicit AnalyticsMenuPill(QString accessibilityName, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    void setMaxWidth(int width);

    std::function<QList<AnalyticsMenuRow>()> rows;

    // Opens the menu (what a press does); the open popover, or nothing.
    Popover *openMenu();
    Popover *menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    bool m_active = false;
    int m_maxWidth = 240;
    QPointer<Popover> m_menu;
};
