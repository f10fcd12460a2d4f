#pragma once
// Points the application's shared backend client at another site (a test's in-process stand-in).
// Only before the shared client's first use.
#include <QString>

void setSharedClientSiteAddressForTesting(QString siteAddress);
