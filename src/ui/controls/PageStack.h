#pragma once
// Pages of which one shows at a time, the stack as tall as the page it shows (a stacked widget is
// as tall as its tallest page, and it passes no height-for-width on, so wrapped content in a
// page is cut). The hidden pages keep their state.
#include <QWidget>

class QVBoxLayout;

class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);
    int addWidget(QWidget *page);
    int count() const { return int(m_pages.size()); }
    QWidget *widget(int index) const { return m_pages.value(index); }
    int currentIndex() const { return m_current; }
    QWidget *currentWidget() const { return widget(m_current); }
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    QVBoxLayout *m_layout;
    QList<QWidget *> m_pages;
    int m_current = -1;
};
