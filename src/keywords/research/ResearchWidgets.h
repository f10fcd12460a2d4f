#pragma once
// Small pieces of the research screen: the toolbar's progress spinner, hairline dividers, the
// horizontally scrolling chip strip that fades out at its trailing edge, the save-as-list alert,
// and the competitor icon lookup.
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>

class AppButton;
class QLineEdit;
class QTimer;

class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
};

// Chips in a row that scrolls sideways without indicators; the last 24 points fade out.
class FadingChipStrip : public QScrollArea {
    Q_OBJECT
public:
    FadingChipStrip(QList<QWidget *> chips, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *m_content;
};

// "Save as keyword list": a name field; Save is enabled once the trimmed name is not empty.
class SaveListDialog : public QDialog {
    Q_OBJECT
public:
    SaveListDialog(const QString &message, QWidget *parent = nullptr);
    QString name() const;
    QLineEdit *nameField() const { return m_field; }
    AppButton *saveButton() const { return m_save; }

private:
    QLineEdit *m_field;
    AppButton *m_save;
};

