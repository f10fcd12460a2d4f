#pragma once
// Choosing a country (an App Store storefront):
// - `CountryPicker`: the storefront a screen works in; a compact trigger showing the current
//   country that opens a searchable list of all storefronts.
// - `CountryFilterButton`: filters a list by country; offers "All countries" plus each code that
//   occurs among the items, with the number of items per code, most frequent first.
// Both write their selection only when the user picks a row (`selectionChanged`).
#include "service/AccountRecords.h"
#include "ui/controls/PlainButton.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

#include "ui/controls/Popover.h"
class QLineEdit;
class QListView;
class QAbstractScrollArea;
class QScrollArea;

// Makes a scroll area (and its viewport and content) draw nothing of its own: the popover shows through.
void makeScrollAreaTransparent(QAbstractScrollArea *area);

// The storefronts whose name or code contains the trimmed, lower-cased query (all for an empty query).
QList<Storefront> filterStorefronts(const QList<Storefront> &storefronts, const QString &query);
// The name of the first storefront with exactly this code, else the code upper-cased.
QString countryDisplayName(const QString &code, const QList<Storefront> &storefronts);

// Sizes of one country option row (flag, label, count, check): the country filter button's menu
// uses 13/11/6 with 10 × 6 padding; the keyword filter's country list 12/10/4 with 8 × 5 and
// rounded 5 selection.
struct CountryOptionRowStyle {
    qreal labelSize = 13;
    qreal checkSize = 11;
    qreal minSpacing = 6;
    int paddingH = 10;
    int paddingV = 6;
    qreal selectionRadius = 0;
};

// One row of a country menu: `countryOptionRow` content in a chrome-less button.
class CountryOptionRow : public PlainButton {
    Q_OBJECT
public:
    CountryOptionRow(const QString &code, const QString &label, qint64 count, bool selected,
                     CountryOptionRowStyle style, QWidget *parent = nullptr);
    QString code() const { return m_code; }
    QString label() const { return m_label; }
    qint64 count() const { return m_count; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_code;
    QString m_label;
    qint64 m_count;
    bool m_selected;
    CountryOptionRowStyle m_style;
};

// Draws the content of a country option row: flag (the globe for the empty code), label, a gap of
// at least `minSpacing`, the grouped count, and a check mark when selected.
void paintCountryOptionRow(QPainter &painter, const QRectF &content, const QString &code, const QString &label,
                           qint64 count, bool selected, const CountryOptionRowStyle &style);

// The storefront list of a CountryPicker (model of `filterStorefronts`).
class StorefrontListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { CodeRole = Qt::UserRole + 1, SelectedRole };
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<Storefront> rows, QString selection);
    void setSelection(QString selection);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const QList<Storefront> &rows() const { return m_rows; }

private:
    QList<Storefront> m_rows;
    QString m_selection;
};

class CountryPicker : public PlainButton {
    Q_OBJECT
public:
    CountryPicker(QList<Storefront> storefronts = {}, QString selection = {}, QWidget *parent = nullptr);

    QList<Storefront> storefronts() const { return m_storefronts; }
    void setStorefronts(QList<Storefront> storefronts);
    QString selection() const { return m_selection; }
    // A change made by the owner (no signal).
    void setSelection(const QString &code);
    std::optional<Storefront> selectedStorefront() const;
    QString triggerText() const;

    bool isShowing() const { return m_showing; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QList<Storefront> filtered() const { return filterStorefronts(m_storefronts, m_query); }
    // Opens the list (as a click on the trigger does).
    void open();
    // Picks a storefront: selection, then the search text is emptied, then the list closes.
    void pick(const QString &code);
    Popover *popover() const { return m_popover; }
    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged(const QString &code);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPopover();
    void refreshAccessibleName();

    QList<Storefront> m_storefronts;
    QString m_selection;
    QString m_query;
    bool m_showing = false;
    QPointer<Popover> m_popover;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    StorefrontListModel *m_model = nullptr;
};

class CountryFilterButton : public PlainButton {
    Q_OBJECT
public:
    struct Option {
        QString code;
        qint64 count = 0;
    };

    CountryFilterButton(QStringList codes = {}, QList<Storefront> storefronts = {}, QString selection = {},
                        QWidget *parent = nullptr);

    void setCodes(QStringList codes);
    void setStorefronts(QList<Storefront> storefronts);
    QString selection() const { return m_selection; }
    void setSelection(const QString &code);
    // Lower-case codes with their counts, most frequent first, equal counts by code.
    QList<Option> options() const;
    QString countryName(const QString &code) const { return countryDisplayName(code, m_storefronts); }
    QString triggerText() const;

    bool isShowing() const { return m_showing; }
    // Toggles the menu (as a click on the trigger does).
    void toggle();
    void pick(const QString &code);
    Popover *popover() const { return m_popover; }
    // The menu's rows ("All countries" first); empty while the menu is closed.
    QList<CountryOptionRow *> rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void selectionChanged(const QString &code);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPopover();

    QStringList m_codes;
    QList<Storefront> m_storefronts;
    QString m_selection;
    bool m_showing = false;
    QPointer<Popover> m_popover;
};
