#pragma once
// Small views of the Setup page's frame: the rows of the "On this page" menu, the header of a
// folded section and the control that folds it again, the notice line under the off notice's
// buttons, and the placeholder shown while the setup loads.
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "ui/controls/PlainButton.h"

#include <QWidget>

#include <functional>
#include <optional>

// One row of the "On this page" menu: the title in 13 points with 12 × 6 of padding, on the
// subtle fill under the pointer. Pressing it closes the menu first, then runs the action.
class AnalyticsSetupMenuRow : public PlainButton {
    Q_OBJECT
public:
    AnalyticsSetupMenuRow(QString title, std::function<void()> action, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    // What a press does.
    void choose();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void hoverChanged() override { update(); }
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    std::function<void()> m_action;
};

// The one-line header of a folded section: the title, the summary (cut to the width left) with,
// for the alerts, a red dot and the firing text, and a chevron; pressing it opens the section.
class AnalyticsSetupFoldedHeader : public PlainButton {
    Q_OBJECT
public:
    AnalyticsSetupFoldedHeader(QString title, QString summary, std::optional<QString> firing = std::nullopt, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QString summary() const { return m_summary; }
    std::optional<QString> firing() const { return m_firing; }
    // The summary as drawn at the header's present width (cut with an ellipsis when it does not fit).
    QString shownSummary() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void hoverChanged() override { update(); }
    void paintEvent(QPaintEvent *event) override;

private:
    struct Geometry {
        QRectF title, summary, dot, firing, chevron;
        QString summaryText;
    };
    Geometry geometry() const;
    QString m_title;
    QString m_summary;
    std::optional<QString> m_firing;
};

// A borderless text button: the page's "Hide …" control under an opened section and the side
// list's entries. `hoverPrimary`: the text turns to the primary colour under the pointer.
class AnalyticsSetupTextButton : public PlainButton {
    Q_OBJECT
public:
    AnalyticsSetupTextButton(QString title, qreal size, bool hoverPrimary, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void hoverChanged() override { update(); }
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    qreal m_size;
    bool m_hoverPrimary;
};

// The result of an action as one line: a check in the secondary colour, or an exclamation mark
// in red for a failure; the text wraps and is never cut. Hidden for no notice.
class AnalyticsSetupNoticeText : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsSetupNoticeText(const std::optional<AnalyticsSetupStore::Notice> &notice, QWidget *parent = nullptr);
    QString symbolName() const;
    QString text() const;

private:
    std::optional<AnalyticsSetupStore::Notice> m_notice;
};

// The placeholder while the setup loads: four cards (a title bar, a line bar and a block of
// 120, 220, 90 and 160 points).
class AnalyticsSetupSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsSetupSkeleton(QWidget *parent = nullptr);
    static constexpr int kBlockHeights[] = {120, 220, 90, 160};
};

namespace AnalyticsSetupFrameText {
// "Hide " and the title with its capitals lowered ("Hide delete a user's data").
QString hideTitle(const QString &title);
// The off notice's message for a load the server answered with analytics off.
QString offMessage(const QString &name, bool kept, bool canTurnOn);
} // namespace AnalyticsSetupFrameText
