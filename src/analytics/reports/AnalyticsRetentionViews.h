#pragma once
// The Retention page's views: the two event pills, the table of install weeks by day (tinted
// against the table's best cell, dashed where it is too early), and the loading placeholder.
#include "analytics/reports/AnalyticsReportModels.h"
#include "analytics/reports/AnalyticsReportRules.h"

#include <QStaticText>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class AnalyticsMenuPill;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;

// "Starts with" and "Comes back with"; placeholders while the app's events are still to come.
class RetentionEventSelects : public QWidget {
    Q_OBJECT
public:
    using OnChange = std::function<void(std::optional<QString> start, std::optional<QString> returnEvent)>;
    explicit RetentionEventSelects(OnChange onChange, QWidget *parent = nullptr);
    // Updated in place (an open menu stays open).
    void setValue(const RetentionEvents &value, const std::optional<QStringList> &events);
    AnalyticsMenuPill *startPill() const { return m_start; }
    AnalyticsMenuPill *returnPill() const { return m_return; }
    bool showsPlaceholders() const;

private:
    OnChange m_onChange;
    RetentionEvents m_value;
    QStringList m_events;
    QWidget *m_placeholders;
    QWidget *m_pills;
    AnalyticsMenuPill *m_start;
    AnalyticsMenuPill *m_return;
};

// The grid of install weeks (rows) by day (columns), painted.
class RetentionGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 544;
    RetentionGrid(const RetentionReport &report, QString today, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The cell of a cohort (row) and day (0 to 4), in the grid's coordinates.
    QRectF cellRect(int row, int day) const;
    double scale() const { return m_max; }
    int rowCount() const { return int(m_report.cohorts.size()); }
    // The dividers drawn under rows (every row but the last cohort's).
    int dividerCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A text laid out once, with the width its alignment needs.
    struct LaidText {
        QStaticText text;
        double width = 0;
    };
    // The texts of a row: the week, its note, the installs and the five rates (a day too early
    // has none).
    struct RowTexts {
        LaidText label;
        std::optional<LaidText> note;
        LaidText installs;
        std::array<std::optional<LaidText>, 5> rates;
    };
    void layOutTexts();
    double measureWeekColumn() const;
    double measureInstallsColumn() const;
    double rowTop(int row) const;
    RetentionReport m_report;
    QString m_today;
    double m_max;
    // The two leading columns fit the report's longest texts (measured once per report).
    double m_weekWidth = 0;
    QList<RetentionRules::WeekLabel> m_labels;
    double m_installsWidth = 0;
    QList<RowTexts> m_rowTexts;
};

class RetentionTable : public QWidget {
    Q_OBJECT
public:
    RetentionTable(const RetentionReport &report, const QString &today, QWidget *parent = nullptr);
    RetentionGrid *grid() const { return m_grid; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QHBoxLayout *headerRow() const { return m_headerRow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RetentionGrid *m_grid;
    QScrollArea *m_scroll;
    QHBoxLayout *m_headerRow;
};

class RetentionSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit RetentionSkeleton(QWidget *parent = nullptr);
};

// The method note's paragraphs of the table.
const QStringList &retentionMethodParagraphs();
