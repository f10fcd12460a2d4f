/*
 * Connects the new-list sheet to the lists store: Create runs as a coroutine on the store, and
 * storefront changes flow back into the sheet. Both paths hold the store through a QPointer,
 * because it may be destroyed while the sheet is open.
 */
#include "keywords/lists/NewListSheet.h"

#include <QPointer>

namespace {

// Creates the list through the store; the store's message when it was refused.
QCoro::Task<std::optional<QString>> createInStore(QPointer<KeywordListsViewModel> model, QString name, QString terms, QString country,
                                                  StorePlatform platform)
{
    // An empty string still means "not created"; only nullopt reports success.
    if (!model)
        co_return QString();
    QCoro::Task<bool> creating = model->create(name, terms, country, platform);
    const bool created = co_await std::move(creating);
    if (created)
        co_return std::nullopt;
    // Checked again, since the store may have gone during the await.
    co_return model ? model->errorMessage().value_or(QString()) : QString();
}

} // namespace

NewListSheet *makeNewListSheet(KeywordListsViewModel &model, QWidget *parent)
{
    QPointer<KeywordListsViewModel> store(&model);
    auto *sheet = new NewListSheet(
        model.storefronts(), QString::fromLatin1(NewListSheet::listsScreenDefaultCountry),
        NewListSheet::RefusableCreateAction([store](QString name, QString terms, QString country, StorePlatform platform) {
            return createInStore(store, std::move(name), std::move(terms), std::move(country), platform);
        }),
        NewListSheet::listsScreenOptions(), parent);
    // With the sheet as context object, the connection ends when the sheet is destroyed.
    QObject::connect(&model, &KeywordListsViewModel::changed, sheet, [sheet, store] {
        if (store)
            sheet->setStorefronts(store->storefronts());
    });
    return sheet;
}
