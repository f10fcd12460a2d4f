#pragma once
// The pieces of the optimizer screen: market chips, editor frames, over-budget lines, the two
// live listing panels with their match badges, the keyword history area under the keyword field,
// and the word cards (suggested words, keyword stuffing, wasted characters, indexed words).
#include "optimizer/MetadataOptimizerViewModel.h"
#include "ui/Theme.h"
#include "ui/controls/PlainButton.h"

#include <QWidget>

#include <functional>

class AppRouter;
class QVBoxLayout;
class ThemedLabel;

namespace optimizerui {

ThemedLabel *plainLabel(const QString &text, const QFont &font, Theme::Role role);

// A plain button drawn by its child widgets (a symbol, a label).
class ContentButton : public PlainButton {
    Q_OBJECT
public:
    explicit ContentButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A market of the switch: flag, upper-case code and keyword count in a capsule.
class MarketChip : public PlainButton {
    Q_OBJECT
public:
    MarketChip(const OptimizeMarket &market, bool current, QWidget *parent = nullptr);
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);
    const QString &code() const { return m_market.code; }
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OptimizeMarket m_market;
    bool m_current;
};

// The rounded subtle-fill frame of an editor.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "same" in green or "differs" in amber.
class MatchBadge : public QWidget {
public:
    explicit MatchBadge(QWidget *parent = nullptr);
    void setMatches(bool matches);
    bool matches() const { return m_matches; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_matches = false;
};

// One over-budget sentence with its warning mark, in red.
class OverBudgetLine : public QWidget {
public:
    explicit OverBudgetLine(const QString &text, QWidget *parent = nullptr);
};

void copyPlainText(const QString &text);

// The App Store Connect panel's content; badge refreshers are appended to `refreshers`.
void buildAppStoreLivePanel(QVBoxLayout *layout, MetadataOptimizerViewModel &model, const ASCLiveMetadata &live,
                            QList<std::function<void()>> &refreshers);
void buildPlayLivePanel(QVBoxLayout *layout, MetadataOptimizerViewModel &model, const ServerLiveListing &live,
                        QList<std::function<void()>> &refreshers);
// Under the keyword field: used-before warnings, or the notice to turn the history on.
void refreshHistoryArea(QWidget *area, MetadataOptimizerViewModel &model, AppRouter *router);
// The word cards that apply to the analysis, in order.
QList<QWidget *> buildWordCards(MetadataOptimizerViewModel &model);

} // namespace optimizerui
