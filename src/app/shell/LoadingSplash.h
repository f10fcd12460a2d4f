#pragma once
// The launch splash, shown while the sign-in state is loading: the design kit's backdrop with
// the brand mark, the name and a small busy indicator. Always the fixed dark look.
#include <QWidget>

class LoadingSplash : public QWidget {
    Q_OBJECT
public:
    explicit LoadingSplash(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_backdrop;
};
