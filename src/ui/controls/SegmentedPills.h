#pragma once
// A compact segmented control: a framed row of text pills, one per option; the pill whose value
// equals the selection is filled. Clicking a pill writes its value to the selection (also when it
// is already selected) and emits `selectionChanged`. Values are QVariants compared for equality:
// strings or small enumerations.
#include "ui/controls/PlainButton.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class SegmentedPills : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString label;
        QVariant value;
    };

    explicit SegmentedPills(QList<Option> options = {}, QVariant selection = {}, QWidget *parent = nullptr);

    QList<Option> options() const { return m_options; }
    void setOptions(QList<Option> options);
    QVariant selection() const { return m_selection; }
    // A change made by the owner shows at once; a selection equal to no option highlights no pill.
    void setSelection(const QVariant &value);

    // The pill buttons, in display order.
    QList<QAbstractButton *> pills() const;

    class PillButton;

signals:
    // A click wrote `value` to the selection.
    void selectionChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void refreshPills();

    QList<Option> m_options;
    QVariant m_selection;
    QList<PillButton *> m_pills;
};

class SegmentedPills::PillButton : public PlainButton {
    Q_OBJECT
public:
    PillButton(const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Text colour in the current state: textPrimary when selected or hovered, else textSecondary.
    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_selected = false;
};
