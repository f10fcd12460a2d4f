#pragma once
// "New keyword list" of the keyword lists screen: the Apps screen's sheet with the lists screen's
// caption, starting in "us". Create goes through the lists store; the sheet closes once the list
// exists and stays open with the backend's message when the list was refused.
#include "apps/NewAppsListSheet.h"
#include "keywords/lists/KeywordListsViewModel.h"

using NewListSheet = NewAppsListSheet;

// Makes the sheet for the store, following the store's storefronts; the caller opens it.
NewListSheet *makeNewListSheet(KeywordListsViewModel &model, QWidget *parent);
