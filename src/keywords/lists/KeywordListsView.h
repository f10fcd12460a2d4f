#pragma once
// The Lists section: the user's keyword lists as one card of rows (name, storefront, keyword
// count), "New list" with its sheet, a row's context menu with Delete, and the empty state. A row
// click pushes the list's route. The screen owns its lists store and shows the store's failures on
// an error line.
#include "keywords/lists/KeywordListsViewModel.h"
#include "keywords/lists/NewListSheet.h"

#include <QPointer>
#include <QWidget>

#include "ui/controls/PlainButton.h"

class AppButton;
class AppRouter;
class Card;
#include <QMenu>
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ThemedLabel;

// One list of the card: icon, name, storefront, count and chevron; right-click offers Delete.
class KeywordListRowButton : public PlainButton {
    Q_OBJECT
public:
    KeywordListRowButton(KeywordListSummary list, QWidget *parent = nullptr);
    const KeywordListSummary &list() const { return m_list; }
    // "🇺🇸 US"; only a space before the code when it is not two letters.
    static QString storefrontText(const QString &country);
    // "1,204 keywords"; empty without a count.
    static QString countText(const std::optional<qint64> &count);
    QSize sizeHint() const override;
    QMenu *contextMenu() const { return m_menu; }
    // Opens the row's menu (as a right click does).
    void showContextMenu(const QPoint &globalPos);

signals:
    void deleteRequested(qint64 id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    KeywordListSummary m_list;
    QPointer<QMenu> m_menu;
};

class KeywordListsView : public QWidget {
    Q_OBJECT
public:
    KeywordListsView(std::unique_ptr<KeywordListsViewModel> model, AppRouter *router, QWidget *parent = nullptr);
    ~KeywordListsView() override;

    KeywordListsViewModel &model() const { return *m_model; }
    QList<KeywordListRowButton *> rows() const { return m_rows; }
    bool showsEmptyState() const;
    ThemedLabel *errorLabel() const { return m_error; }
    AppButton *newListButton() const { return m_newList; }
    QWidget *offlineBanner() const { return m_offline; }
    NewListSheet *newListSheet() const { return m_sheet; }

    // Screen operations.
    void openNewList();
    void openList(qint64 id);
    void deleteList(qint64 id);
    QCoro::Task<void> startUp();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();
    void applyTheme();

    std::unique_ptr<KeywordListsViewModel> m_model;
    QPointer<AppRouter> m_router;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_offline = nullptr;
    ThemedLabel *m_error = nullptr;
    ThemedLabel *m_emptyError = nullptr;
    AppButton *m_newList = nullptr;
    Card *m_card = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<KeywordListRowButton *> m_rows;
    QList<KeywordListSummary> m_shown;
    QPointer<NewListSheet> m_sheet;
    bool m_started = false;
};
