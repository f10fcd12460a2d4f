/*
 * Fills the shared product prompt banner with the text for in-app feedback and routes its hooks:
 * showing and dismissing are left to the prompt store, opening the setup to the router.
 */
#include "feedback/inbox/FeedbackPromptBanner.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackUnreadStore.h"

FeedbackPromptBanner::FeedbackPromptBanner(AppContext &context, FeedbackPromptStore &store, QWidget *parent)
    : ProductPromptBanner(context,
                          {QStringLiteral("message"), QStringLiteral("New: in-app feedback."),
                           QStringLiteral("Let your app's users message you with screenshots and device details, answer them here, and ask "
                                          "the people you helped for a review."),
                           QStringLiteral("docs/in-app-feedback")},
                          parent),
      m_store(store)
{
    connect(&m_store, &FeedbackPromptStore::changed, this, &FeedbackPromptBanner::refresh);
    // Called here and not left to the base constructor, where shouldShow would not yet resolve to
    // this class and m_store would not be bound. The signal alone would only report later changes.
    refresh();
}

bool FeedbackPromptBanner::shouldShow(const User &user, AppSection section) const
{
    return m_store.shouldShow(user, section);
}

void FeedbackPromptBanner::dismiss(qint64 userID)
{
    m_store.dismiss(userID);
}

void FeedbackPromptBanner::openSetup()
{
    m_context.router.show(AppSection::feedback);
    m_context.router.openFeedbackSetup(std::nullopt);
}

#include "moc_FeedbackPromptBanner.cpp"
