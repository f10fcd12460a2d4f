#pragma once
// The banner that introduces in-app feedback to a signed-in user who has not dismissed it.
#include "app/ProductPromptBanner.h"

class FeedbackPromptStore;

class FeedbackPromptBanner : public ProductPromptBanner {
    Q_OBJECT
public:
    FeedbackPromptBanner(AppContext &context, FeedbackPromptStore &store, QWidget *parent = nullptr);

protected:
    bool shouldShow(const User &user, AppSection section) const override;
    void dismiss(qint64 userID) override;
    void openSetup() override;

private:
    FeedbackPromptStore &m_store;
};
