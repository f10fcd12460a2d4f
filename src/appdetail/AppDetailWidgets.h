#pragma once
// The pieces of the tracked-app page: the message line, the confirmation dialog, the tab chips,
// the identity line with its three arrangements, and the stats row.
#include "appdetail/AppDetailTypes.h"
#include "ui/controls/ConfirmSheet.h"
#include "ui/controls/PageTabButton.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <optional>

class AppButton;
class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class ThemedLabel;

// The error (red) and status (secondary) texts of the page; the status hides 4 s after each new
// status token, a newer token restarts the wait.
class MessageLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int statusClearMs = 4000;
    explicit MessageLine(QWidget *parent = nullptr);
    // Shows the texts; visible only when one of them is present.
    void setMessages(const std::optional<QString> &error, const std::optional<QString> &status);
    // A new status was shown: the 4-second wait starts again.
    void restartStatusClear(bool hasStatus);
    QString errorText() const;
    QString statusText() const;
    bool isClearPending() const { return m_clearPending; }

signals:
    // The status has been shown for 4 s.
    void statusExpired();

private:
    ThemedLabel *m_error;
    ThemedLabel *m_status;
    // The wait of the newest status; an older wait that ends finds a newer generation and does nothing.
    quint64 m_clearGeneration = 0;
    bool m_clearPending = false;
};

// A confirmation of the page: title, message, "Cancel" (the default) and a confirming button
// (destructive or plain), in the app's confirmation sheet. A heap object opened with open(); it
// deletes itself when closed and reports through signals (`dismissed` when closed in any way).
class ConfirmationDialog : public ConfirmSheet {
    Q_OBJECT
public:
    // No `confirmTitle`: the dialog offers "Cancel" alone.
    ConfirmationDialog(const QString &title, const QString &message, std::optional<QString> confirmTitle, bool destructive,
                       QWidget *parent = nullptr);
    AppButton *confirmButton() const { return actionButtons().value(0); }  // null without one

signals:
    void confirmed();
};

// One chip of the tab row: title, an optional count badge, an underline when selected. The
// Ranking keywords chip's count arrives later than the others (the ranking loads when its tab
// first shows): until then it keeps the room of a badge of two digits' width blank beside its
// title, and its badge is at least that wide, so the chips after it stay where they are when the
// count arrives.
class TabChip : public PageTabButton {
    Q_OBJECT
public:
    TabChip(appdetail::DetailTab tab, QWidget *parent = nullptr);
    appdetail::DetailTab tab() const { return m_tab; }
    // No badge for the Performance tab or below 1; none given: the count is still to come.
    void setCount(std::optional<qint64> count);
    QString badgeText() const { return countText(); }
    // The room of a count still to come is kept.
    bool awaitsCount() const { return m_awaitsCount; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The badge's width: the count's text, at least two digits' for the Ranking keywords chip.
    int badgeWidth() const;

    appdetail::DetailTab m_tab;
    bool m_awaitsCount;
};

// Lays its three groups (storefront menu and store badge, Mac pill, listing facts) out in the first
// arrangement that fits: one row; two rows (menu, badge and pill; facts); three rows.
class IdentityLine : public QWidget {
    Q_OBJECT
public:
    IdentityLine(QWidget *lead, QWidget *macPill, QWidget *facts, QWidget *parent = nullptr);
    // 1, 2 or 3.
    int arrangement() const { return m_arrangement; }
    static int arrangementFor(int available, int lead, int pill, int facts);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);
    QWidget *m_lead;
    QWidget *m_pill;
    QWidget *m_facts;
    int m_arrangement = 1;
};

// One number of the stats row: value (green when asked) over an upper-case label.
class StatNumber : public QWidget {
    Q_OBJECT
public:
    StatNumber(const QString &value, const QString &label, bool green, bool upperCaseLabel = true, QWidget *parent = nullptr);
    QString valueText() const;
    bool isGreen() const { return m_green; }

private:
    ThemedLabel *m_value;
    bool m_green;
};
