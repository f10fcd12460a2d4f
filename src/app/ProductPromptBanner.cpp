/*
 * Lays out the banner once in the constructor, then leaves its visibility to refresh, which asks
 * the subclass through shouldShow. Section and sign-in changes arrive as signals and lead to
 * refresh, while a subclass must call it itself after its own dismissals change. The buttons
 * either open the documentation or go to the subclass through openSetup and dismiss. The context
 * is held by reference and must outlive the banner.
 */
#include "app/ProductPromptBanner.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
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

// The constructor never calls refresh: shouldShow is still pure virtual here, because the subclass
// part does not exist yet. That is why the subclass makes the first call once it is built.
ProductPromptBanner::ProductPromptBanner(AppContext &context, Content content, QWidget *parent) : QWidget(parent), m_context(context)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(10);
    row->addWidget(new SymbolView(content.symbol, 12, Theme::Role::textPrimary, 1.0, this));
    auto *text = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    text->setTextFormat(Qt::RichText);  // our own fixed sentence in two weights
    text->setWordWrap(true);
    // The lead's colour is written into the HTML, so the text must be built again when the theme
    // changes. The strings are captured by copy because the content parameter is gone by then.
    const auto renderText = [text, lead = content.lead, sentence = content.text] {
        text->setText(QStringLiteral("<span style=\"font-weight:600; color:%1\">%2</span> %3").arg(Theme::textPrimary().name(), lead, sentence));
    };
    renderText();
    // With the label as the context object, the connection ends when the label is destroyed, so
    // the captured pointer is not used afterwards.
    connect(&Theme::shared(), &Theme::changed, text, renderText);
    row->addWidget(text, 1);
    row->addSpacing(8);
    m_setup = new AppButton(QStringLiteral("Set it up"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, this);
    m_how = new AppButton(QStringLiteral("How it works"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    m_dismiss = new BannerDismissButton(QStringLiteral("Dismiss - it won't show again on any device."), this);
    row->addWidget(m_setup);
    row->addWidget(m_how);
    row->addWidget(m_dismiss);
    connect(m_setup, &QAbstractButton::clicked, this, [this] { openSetup(); });
    connect(m_how, &QAbstractButton::clicked, this,
            [this, docs = content.docsPath] { openInDefaultBrowser(m_context.api.websiteURL(docs)); });
    // The user is looked up at the moment of the click, not when the banner is built, so the
    // dismissal goes to whoever is signed in then. With nobody signed in, nothing is recorded.
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        if (const auto user = m_context.user())
            dismiss(user->id);
    });
    connect(&m_context.router, &AppRouter::sectionChanged, this, &ProductPromptBanner::refresh);
    connect(&m_context.auth, &AuthStore::stateChanged, this, &ProductPromptBanner::refresh);
}

void ProductPromptBanner::refresh()
{
    const auto user = m_context.user();
    // The user test comes first and guards the dereference: signed out, the banner hides without
    // asking the subclass.
    setVisible(user && shouldShow(*user, m_context.router.section()));
}

void ProductPromptBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::subtleFill());
}

#include "moc_ProductPromptBanner.cpp"
