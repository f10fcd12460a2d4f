#pragma once
// The "Filter" button of keyword tables: shows how many filter groups are active and opens a
// popover that edits the table's KeywordFilterState (listing scope, country, popularity by number
// or by demand band, difficulty, "Clear filters"). Every change takes effect at once
// (`filterChanged`); the popover stays open until a click outside it.
#include "service/AccountRecords.h"
#include "ui/KeywordFilterState.h"
#include "ui/controls/PlainButton.h"

#include <QLineEdit>
#include <QPointer>

class CountryOptionRow;
#include "ui/controls/Popover.h"
class SegmentedPills;
class QScrollArea;
class QVBoxLayout;

// A bound field of the filter popover ("min" or "max").
class FilterBoundField : public QWidget {
    Q_OBJECT
public:
    FilterBoundField(const QString &placeholder, QWidget *parent = nullptr);
    ~FilterBoundField() override;
    QLineEdit *lineEdit() const { return m_edit; }
    // Shows the stored bound (left alone while the user is typing in the field).
    void showBound(std::optional<int> bound);

signals:
    void boundEdited(std::optional<int> bound);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_edit;
    std::optional<int> m_bound;
};

// A demand band pill of the popover ("Any", "Low+", ...).
class DemandBandPill : public PlainButton {
    Q_OBJECT
public:
    DemandBandPill(const QString &label, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_selected = false;
};

class KeywordFilterButton : public PlainButton {
    Q_OBJECT
public:
    explicit KeywordFilterButton(QWidget *parent = nullptr);

    KeywordFilterState filter() const { return m_filter; }
    // A change made by the owner (no signal); an open popover shows it.
    void setFilter(const KeywordFilterState &filter);
    void setShowListingScope(bool show);
    void setCountries(QStringList countries);
    void setStorefronts(QList<Storefront> storefronts);
    void setDemandMode(bool demandMode);

    bool isShowing() const { return m_showing; }
    void toggle();
    Popover *popover() const { return m_popover; }
    QString badgeText() const;

    // Pieces of the open popover (null while closed or when a section is absent).
    SegmentedPills *listingControl() const { return m_listing; }
    QScrollArea *countryList() const { return m_countryScroll; }
    QList<CountryOptionRow *> countryRows() const;
    QList<DemandBandPill *> bandPills() const { return m_bandPills; }
    FilterBoundField *boundField(bool popularity, bool lower) const;
    QAbstractButton *clearButton() const { return m_clear; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void filterChanged(const KeywordFilterState &filter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void write(const KeywordFilterState &filter);
    enum class Section { listing, country, popularity, difficulty };
    void buildPopover();
    void rebuildSection(Section section);
    QWidget *buildSection(Section section, QWidget *content);
    void refreshPopover();

    KeywordFilterState m_filter;
    bool m_showListingScope = false;
    QStringList m_countries;
    QList<Storefront> m_storefronts;
    bool m_demandMode = false;
    bool m_showing = false;
    QPointer<Popover> m_popover;
    SegmentedPills *m_listing = nullptr;
    QScrollArea *m_countryScroll = nullptr;
    QList<DemandBandPill *> m_bandPills;
    FilterBoundField *m_popMin = nullptr;
    FilterBoundField *m_popMax = nullptr;
    FilterBoundField *m_diffMin = nullptr;
    FilterBoundField *m_diffMax = nullptr;
    QAbstractButton *m_clear = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_sections[3] = {nullptr, nullptr, nullptr};  // listing, country, popularity
};
