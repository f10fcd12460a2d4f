#pragma once
// Notices about an app's data collection (stopped, paused, sampled), the large empty state that
// stands in for a page, the two empty states of the frame (no events yet, analytics off), the
// smaller dashed empty note, and the method note: a small button that opens a popover of
// explanatory paragraphs in which only **strong** and `code` are styled (everything else,
// markup included, shows as written).
#include "analytics/data/AnalyticsModels.h"
#include "ui/controls/Popover.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AnalyticsAppStore;
class AppButton;
class QLabel;
class QVBoxLayout;

class AnalyticsNotices : public QWidget {
    Q_OBJECT
public:
    struct Notice {
        QString icon;
        QString text;
        friend bool operator==(const Notice &, const Notice &) = default;
    };
    explicit AnalyticsNotices(QWidget *parent = nullptr);
    // Shows the notices of `app`; hidden when there are none.
    void setApp(const std::optional<AnalyticsAppHeader> &app);
    // Stopped (or else paused), then sampled.
    static QList<Notice> notices(const AnalyticsAppHeader &app);
    QList<Notice> shown() const { return m_shown; }

private:
    QVBoxLayout *m_column;
    QList<Notice> m_shown;
};

// The large dashed box with an icon, a title, a message and actions.
class AnalyticsEmptyState : public QWidget {
    Q_OBJECT
public:
    AnalyticsEmptyState(QString icon, QString title, QString message, QWidget *actions = nullptr, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString title() const;
    QString message() const;
    QWidget *actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_actions;
};

// "No events yet" for an app that has sent nothing; its button opens the setup page.
class AnalyticsNoEventsYet : public AnalyticsEmptyState {
    Q_OBJECT
public:
    explicit AnalyticsNoEventsYet(AnalyticsAppStore &store, QWidget *parent = nullptr);
    static QString messageFor(const std::optional<AnalyticsAppHeader> &header);

private:
    AnalyticsAppStore &m_store;
};

// "Analytics is off": with kept data "Open Setup" and "All apps", otherwise "All apps" alone.
class AnalyticsOffNotice : public AnalyticsEmptyState {
    Q_OBJECT
public:
    // `allApps` goes back to the analytics home (the router's back).
    AnalyticsOffNotice(AnalyticsAppStore &store, std::function<void()> allApps, QWidget *parent = nullptr);
    static QString messageFor(const std::optional<AnalyticsAppHeader> &header, bool keptData);
    AppButton *openSetupButton() const { return m_openSetup; }
    AppButton *allAppsButton() const { return m_allApps; }

private:
    void refresh();
    AnalyticsAppStore &m_store;
    AppButton *m_openSetup;
    AppButton *m_allApps;
};

// A smaller dashed box with an optional icon above a centred text (16 × 24 points of padding and
// radius 8 when compact, else 24 × 56 and 12).
class AnalyticsEmptyNote : public QWidget {
    Q_OBJECT
public:
    AnalyticsEmptyNote(QString text, std::optional<QString> icon = std::nullopt, bool compact = false, QWidget *parent = nullptr);
    QString text() const;
    bool isCompact() const { return m_compact; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
    bool m_compact;
};

// A small ghost button ("How this is calculated") that opens a 440-point popover of paragraphs.
class AnalyticsMethodNote : public QWidget {
    Q_OBJECT
public:
    AnalyticsMethodNote(QString title, QStringList paragraphs, QWidget *parent = nullptr);
    // The paragraph as rich text: everything escaped; **strong** runs in the primary colour at
    // medium weight, `code` runs monospaced at 12 points. Unpaired markers stay as written.
    static QString styledParagraph(const QString &paragraph);
    bool isShowing() const { return m_popover; }
    void toggle();
    Popover *popover() const { return m_popover; }
    AppButton *button() const { return m_button; }

private:
    QString m_title;
    QStringList m_paragraphs;
    AppButton *m_button;
    QPointer<Popover> m_popover;
};
