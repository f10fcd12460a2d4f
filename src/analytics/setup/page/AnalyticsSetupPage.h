#pragma once
// The Setup page of one app's analytics: a column (narrow below 720) of the page's sections over
// an AnalyticsSetupStore it owns, with the "On this page" navigation, the off layout (turn on,
// erase, paused alerts), and the loading and problem states. It scrolls in the scroll area it
// stands in (the analytics frame's, with the frame's header), which its side list stays in view of.
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/AnalyticsSetupDrafts.h"
#include "analytics/setup/AnalyticsSetupModels.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class AnalyticsAppStore;
struct AnalyticsSetupSectionState;
class AnalyticsSetupStore;
class FeedbackSetupLayout;
class QScrollArea;
class QAbstractAnimation;
class QVBoxLayout;

class AnalyticsSetupPage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, problem, off, normal };
    using Part = AnalyticsSetupFormat::Part;

    // `loadNow`: start the first load at once (the frame's page); tests may fill the store first.
    AnalyticsSetupPage(AnalyticsAppStore &app, QWidget *parent = nullptr, bool loadNow = true);
    ~AnalyticsSetupPage() override;

    AnalyticsSetupStore &store() const { return *m_store; }
    State state() const { return m_state; }
    // The scroll area the page scrolls in (the nearest that holds it), or null outside one.
    QScrollArea *scroll() const;
    // The section of a part, while the page shows it.
    QWidget *section(AnalyticsSetupFormat::Part part) const { return m_sections.value(part); }
    // The parts shown folded (a title and a summary) until opened.
    static bool isFoldable(AnalyticsSetupFormat::Part part);
    bool isOpen(AnalyticsSetupFormat::Part part) const { return m_opened.contains(part); }
    void setOpen(AnalyticsSetupFormat::Part part, bool open);
    // Opens the part's section when it is folded and scrolls it to the top of the page.
    void go(AnalyticsSetupFormat::Part part);
    // How far the side navigation moves down to stay 24 below the top of the visible area while
    // the page scrolls, never past the bottom of the page row: `pageTop` is the row's top in the
    // scroll view's visible coordinates (negative once scrolled out), `pageHeight` its height.
    static qreal navOffset(qreal pageTop, qreal pageHeight, qreal navHeight);
    // The app key section's line about the previous key (Markdown): its first 10 characters as
    // code, then until when it keeps working (left out when the time is absent or unreadable).
    static QString previousKeyLine(const QString &previousKey, const std::optional<QString> &expiresAt);
    // The snippet the code section shows: the chosen one, else the first; none without snippets.
    static const AnalyticsSnippet *currentSnippet(const QList<AnalyticsSnippet> &snippets, const std::optional<QString> &selected);
    // From this page width on, the navigation is a list in a side column that stays in view;
    // below it, a menu pill at the top of the main column.
    static constexpr int kSideNavFrom = 1000;
    // The width the layout follows: 1000 until the page has been given a size of its own.
    int layoutWidth() const { return m_width; }
    // The side list and the menu pill, while the normal layout shows them.
    QWidget *sideNav() const { return m_sideNav; }
    QWidget *navMenu() const { return m_navMenu; }
    // The get-started checklist, shown until the app has sent its first event.
    QWidget *checklist() const { return m_checklist; }
    // Whether the collection section asks before pausing collection.
    bool isConfirmingPause() const { return m_confirmingPause; }
    // Builds the page again from the store (after every change of it).
    void rebuild();
    // Turns analytics off and, when the server keeps no data of the app, leaves the page.
    void turnOffAndLeave();
    // Back to the screen before the page (the frame's router); `leaveAction` replaces it in tests.
    void leave();
    std::function<void()> leaveAction;
    // A link opened inside the app key section: any "quenmoor-setup" link opens the feedback
    // setup of this app's inbox (`feedbackSetupAction` replaces the router in tests); web links
    // open in the browser; nothing else opens.
    void openAppKeyLink(const QString &link);
    std::function<void(qint64 inbox)> feedbackSetupAction;
    // How long `go` takes to scroll to a part, in milliseconds (after 30 of layout).
    static constexpr int kGoDurationMs = 250;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *sideNavList(const QList<AnalyticsSetupFormat::Part> &parts);
    // Bars in place of the side list while the page loads.
    QWidget *sideNavSkeleton();
    QWidget *navMenuRow(const QList<AnalyticsSetupFormat::Part> &parts);
    QWidget *checklistBar();
    void placeSideNav();
    // Follows the scroll area the page stands in (its scrolling and resizing place the side list).
    void followScroll();
    void buildNormal(QVBoxLayout *column);
    void buildOff(QVBoxLayout *column);
    QWidget *appKeySection();
    QWidget *promptSection();
    QWidget *codeSection();
    QWidget *eventsSection();
    QWidget *checkSection();
    QWidget *revenueSection();
    QWidget *collectionSection();
    QWidget *stepsSection();
    QWidget *alertsSection(bool paused);
    QWidget *privacySection();
    QWidget *eraseSection();
    QWidget *turnOffSection();
    QWidget *turnOnSection();
    QWidget *noticeFor(int sectionKind, qint64 alertId = 0);
    QWidget *foldedSection(AnalyticsSetupFormat::Part part);
    QWidget *openedSection(QWidget *section, AnalyticsSetupFormat::Part part);
    QWidget *offNotice();
    // What a section is built from: a section whose inputs are unchanged is kept as it is when
    // the page is built again, so an answer that changes one part rebuilds only that part.
    QByteArray sectionInputs(AnalyticsSetupFormat::Part part) const;
    // Applies a change to the normal layout in place (only changed sections are built again);
    // false when the frame itself changes and the page must be built anew.
    bool updateInPlace();
    struct BuiltSection;
    BuiltSection sectionRow(AnalyticsSetupFormat::Part part);
    QByteArray storeInputs(AnalyticsSetupFormat::Part part) const;
    void openLink(const QString &link);
    // The sections' own state (drafts, open confirmations), made on first use.
    AnalyticsSetupSectionState &sectionState();
    // Builds one section again at once, whatever its inputs.
    void rebuildSection(AnalyticsSetupFormat::Part part);
    QWidget *alertRow(const AnalyticsAlertRule &rule, bool first);

    AnalyticsAppStore &m_app;
    std::unique_ptr<AnalyticsSetupStore> m_store;
    // Whether the page is narrow, for the sections that lay out for narrow space.
    FeedbackSetupLayout *m_context;
    // The block of the page's content: at most the layout's width, at the page's leading edge.
    QWidget *m_block;
    QVBoxLayout *m_column;
    QPointer<QScrollArea> m_followed;
    QPointer<QWidget> m_followedViewport;  // its viewport and content, which it watches
    QPointer<QWidget> m_followedContent;
    QPointer<QWidget> m_body;
    State m_state = State::loading;
    QMap<AnalyticsSetupFormat::Part, QWidget *> m_sections;
    // View state kept across rebuilds.
    QSet<AnalyticsSetupFormat::Part> m_opened;
    std::optional<AnalyticsStepsDraft> m_steps;
    std::optional<AnalyticsSampleMode> m_mode;
    QString m_percent;
    bool m_rebuildQueued = false;
    bool m_confirmingPause = false;
    int m_width = kSideNavFrom;
    QPointer<QWidget> m_sideNav;
    QPointer<QWidget> m_sideRail;
    QPointer<QWidget> m_navMenu;
    QPointer<QWidget> m_checklist;
    QPointer<QAbstractAnimation> m_scrollAnimation;
    struct BuiltSection {
        QByteArray inputs;
        QList<AnalyticsSnippet> snippets;
        QString prompt;
        QPointer<QWidget> widget;
    };
    // The column of the sections while the normal layout shows.
    QPointer<QVBoxLayout> m_sectionColumn;
    QMap<AnalyticsSetupFormat::Part, BuiltSection> m_built;
    std::shared_ptr<AnalyticsSetupSectionState> m_sectionState;
};

// Registers the page as the frame's setup page.
void registerAnalyticsSetupPages();
