#pragma once
// A pinned saved view on the Overview: a header (kind symbol, name link, period, pin toggle,
// open button), the error line of a failed unpin, and a body that loads the view's own card
// report and draws it small. Also the small controls the chips of unpinned views reuse.
#include "analytics/data/AnalyticsReport.h"
#include "analytics/overview/AnalyticsOverviewModel.h"
#include "analytics/overview/AnalyticsViewCard.h"
#include "ui/controls/PlainButton.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
#include "ui/controls/ThemedLabel.h"
class QVBoxLayout;
class SymbolView;
class ThemedLabel;

// The chart of a card whose report this library does not draw itself (funnel, retention,
// paths): registered by the area that owns the report. Without one, the card shows an empty
// frame 128 points high.
using AnalyticsViewCardChartFactory = std::function<QWidget *(const AnalyticsViewCard &card, const QString &name, QWidget *parent)>;
void registerViewCardChart(AnalyticsViewCard::ReportCase reportCase, AnalyticsViewCardChartFactory factory);
void clearViewCardChartsForTesting();
// The charts of funnel, retention and paths cards, drawn by those pages' compact views.
void registerAnalyticsViewCardCharts();

// A square symbol button (28 × 28) with a subtle fill while hovered.
class AnalyticsGhostIconButton : public PlainButton {
    Q_OBJECT
public:
    AnalyticsGhostIconButton(QString icon, QString label, std::optional<QString> help, QWidget *parent = nullptr);
    QString icon() const { return m_icon; }
    void setIcon(const QString &icon, const QString &label, const std::optional<QString> &help);
    QSize sizeHint() const override { return {28, 28}; }
    QSize minimumSizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};

// A view's name as a link: underlined while hovered, cut at the end when it has no room.
class AnalyticsViewNameLink : public PlainButton {
    Q_OBJECT
public:
    AnalyticsViewNameLink(QString name, int size, int weight, QWidget *parent = nullptr);
    void setName(const QString &name);
    QString name() const { return m_name; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QFont m_font;
};

// The pin or unpin button of a view, a spinner while the model writes it.
class AnalyticsViewPinToggle : public QWidget {
    Q_OBJECT
public:
    AnalyticsViewPinToggle(AnalyticsOverviewModel *model, AnalyticsSavedView view, QWidget *parent = nullptr);
    void setView(const AnalyticsSavedView &view);
    AnalyticsGhostIconButton *button() const { return m_button; }
    qint64 viewId() const { return m_view.id; }
    QString viewName() const { return m_view.name; }
    bool showsSpinner() const;
    QSize sizeHint() const override { return {28, 28}; }

private:
    void refresh();
    QPointer<AnalyticsOverviewModel> m_model;
    AnalyticsSavedView m_view;
    AnalyticsGhostIconButton *m_button;
    QWidget *m_spinner = nullptr;
};

// "Could not load this view" in a 128-point frame; " · Try again" while hovered.
class AnalyticsViewCardFailedButton : public PlainButton {
    Q_OBJECT
public:
    explicit AnalyticsViewCardFailedButton(bool clickable, QWidget *parent = nullptr);
    QString labelText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class AnalyticsViewCardSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsViewCardSkeleton(QWidget *parent = nullptr);
};

class AnalyticsViewCardView : public QWidget {
    Q_OBJECT
public:
    struct LoadKey {
        qint64 id = 0;
        AnalyticsJSON definition;
        AnalyticsViewFilters filters;
        std::optional<qint64> periodDays;
        bool operator==(const LoadKey &) const = default;
        static LoadKey of(const AnalyticsSavedView &view) { return {view.id, view.definition, view.filters, view.periodDays}; }
    };
    enum class BodyState { skeleton, failed, chart };

    AnalyticsViewCardView(AnalyticsOverviewModel *model, AnalyticsSavedView view, std::function<QString()> today,
                          std::function<void(const AnalyticsSavedView &)> open, QWidget *parent = nullptr);

    // A new copy of the view (after the saved views reloaded): a new load key loads again; a new
    // name only redraws the header.
    void setView(const AnalyticsSavedView &view);
    const AnalyticsSavedView &view() const { return m_view; }
    AnalyticsReport<AnalyticsViewCard> *loader() const { return m_loader; }
    void reload();

    BodyState bodyState() const { return m_state; }
    QWidget *chart() const { return m_chart; }
    AnalyticsViewNameLink *nameLink() const { return m_name; }
    QLabel *periodLabel() const { return m_period; }
    // The line of a failed unpin (none before the card's first error).
    QLabel *errorLine() const { return m_error; }
    AnalyticsViewPinToggle *pinToggle() const { return m_pin; }
    AnalyticsGhostIconButton *openButton() const { return m_openButton; }
    AnalyticsViewCardFailedButton *failedButton() const;
    qreal chartOpacity() const;

    // The loader of a view's card: "views/<id>/card", request kind "overview.card.<id>", saved.
    static AnalyticsReport<AnalyticsViewCard> *makeLoader(qint64 id, QObject *parent);
    // The drawing of a loaded card (a failed button when it has no report).
    static QWidget *makeChart(const AnalyticsViewCard &card, const QString &name, const QString &today, bool retryable, QWidget *parent);

signals:
    void retryRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshHeader();
    void refreshBody();
    void placeVeil();

    QPointer<AnalyticsOverviewModel> m_model;
    AnalyticsSavedView m_view;
    std::function<QString()> m_today;
    std::function<void(const AnalyticsSavedView &)> m_open;
    AnalyticsReport<AnalyticsViewCard> *m_loader;
    std::optional<LoadKey> m_loadedKey;
    SymbolView *m_icon;
    AnalyticsViewNameLink *m_name;
    ThemedLabel *m_period;
    AnalyticsViewPinToggle *m_pin;
    AnalyticsGhostIconButton *m_openButton;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_body;
    QWidget *m_chart = nullptr;
    // Lies over the chart while it refreshes (see placeVeil).
    QWidget *m_veil = nullptr;
    bool m_chartDimmed = false;
    BodyState m_state = BodyState::skeleton;
    std::optional<AnalyticsViewCard> m_drawn;
    bool m_drawnRetryable = false;
};
