#include "feedback/inbox/FeedbackPromptBanner.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "platform/Desktop.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/BannerDismissButton.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>


FeedbackPromptBanner::FeedbackPromptBanner(AppContext &context, FeedbackPromptStore &store, QWidget *parent)
    : QWidget(parent), m_context(context), m_store(store)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("message"), 12, Theme::Role::textPrimary, 1.0, this));
    auto *text = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    text->setTextFormat(Qt::RichText);  // our own fixed sentence, two weights
    text->setWordWrap(true);
    auto renderText = [text] {
        text->setText(QStringLiteral("<span style=\"font-weight:600; color:%1\">New: in-app feedback.</span> Let your app's users message you "
                                     "with screenshots and device details, answer them here, and ask the people you helped for a review.")
                          .arg(Theme::textPrimary().name()));
    };
    renderText();
    connect(&Theme::shared(), &Theme::changed, text, renderText);
    row->addWidget(text, 1);
    row->addSpacing(8);
    m_setup = new AppButton(QStringLiteral("Set it up"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, this);
    m_how = new AppButton(QStringLiteral("How it works"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    m_dismiss = new BannerDismissButton(QStringLiteral("Dismiss - it won't show again on any device."), this);
    row->addWidget(m_setup);
    row->addWidget(m_how);
    row->addWidget(m_dismiss);
    connect(m_setup, &QAbstractButton::clicked, this, [this] {
        m_context.router.show(AppSection::feedback);
        m_context.router.openFeedbackSetup(std::nullopt);
    });
    connect(m_how, &QAbstractButton::clicked, this, [this] {
        openInDefaultBrowser(m_context.api.websiteURL(QStringLiteral("docs/in-app-feedback")));
    });
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        if (const auto user = m_context.user())
            m_store.dismiss(user->id);
    });
    connect(&m_store, &FeedbackPromptStore::changed, this, &FeedbackPromptBanner::refresh);
    connect(&m_context.router, &AppRouter::sectionChanged, this, &FeedbackPromptBanner::refresh);
    connect(&m_context.auth, &AuthStore::stateChanged, this, &FeedbackPromptBanner::refresh);
    refresh();
}

void FeedbackPromptBanner::refresh()
{
    const auto user = m_context.user();
    setVisible(user && m_store.shouldShow(*user, m_context.router.section()));
}

void FeedbackPromptBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::subtleFill());
}
