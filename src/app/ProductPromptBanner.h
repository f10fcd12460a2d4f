#pragma once
// The banner under the toolbar that introduces a product (analytics, in-app feedback) to a
// signed-in user who has not dismissed it: the product's symbol, a bold lead and a sentence, "Set
// it up", "How it works" and a dismiss button. It shows and hides itself as the user, the section
// and the dismissals change; a subclass says when it shows, what a dismissal does and where "Set
// it up" goes, and calls `refresh` once it is built and whenever its store changes.
#include "app/AppSection.h"

#include <QWidget>

class AppButton;
class PlainButton;
struct AppContext;
struct User;

class ProductPromptBanner : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString symbol;
        QString lead;      // in the primary colour and semibold, before the text
        QString text;
        QString docsPath;  // the site's page that "How it works" opens
    };
    ProductPromptBanner(AppContext &context, Content content, QWidget *parent = nullptr);
    AppButton *setupButton() const { return m_setup; }
    AppButton *howButton() const { return m_how; }
    PlainButton *dismissButton() const { return m_dismiss; }
    void refresh();

protected:
    virtual bool shouldShow(const User &user, AppSection section) const = 0;
    virtual void dismiss(qint64 userID) = 0;
    virtual void openSetup() = 0;
    void paintEvent(QPaintEvent *event) override;

    AppContext &m_context;

private:
    AppButton *m_setup;
    AppButton *m_how;
    PlainButton *m_dismiss;
};
