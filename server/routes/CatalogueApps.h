#pragma once
// The apps of the store catalogue (routes/Catalogue.h) as a store lists them: each with a name of
// its own, a genre and the field of keywords its listing is about. A term's ranking is led by the
// apps whose field and genre hold the term's words (catalogueFit), so research reads as a store.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

// A genre as the App Store and Google Play name it.
struct CatalogueGenre {
    const char *apple;
    const char *play;
};

struct CatalogueEntry {
    QString name;
    int genre = 0;       // index into catalogueGenres()
    QStringList field;   // the keywords its listing is about
};

// The generated apps, by catalogue index: each is an app of every store (but where a named app of
// the demo holds the place).
const QList<CatalogueEntry> &generatedCatalogueApps();

// The apps the stand-in shows under names of their own beyond the generated ones: the demo's
// analytics apps, its feedback apps, the tracked competitors of Habit Forge and the other apps it
// tracks. `keywords` are those it holds a rank of its own for (the competitors'), every day.
struct KnownCatalogueApp {
    QString platform;
    QString storeId;
    CatalogueEntry entry;
    QStringList keywords;
    // One of the apps the demo tracks beside its own (not its analytics, feedback or competitor
    // apps), and the id older data folders hold for it (a Google Play app's package name replaced
    // a number there; empty where the id never changed).
    bool trackedBeside = false;
    QString formerStoreId;
};
const QList<KnownCatalogueApp> &knownCatalogueApps();

// A Google Play package name of a seller's app: "com.", the seller's letters and digits, ".", the
// app name's ("com.trek.trekjournal").
QString cataloguePackageName(const QString &seller, const QString &name);

const QList<CatalogueGenre> &catalogueGenres();
// The genre index of a genre name (either store's, in any case); -1 for none.
int catalogueGenreOf(const QString &name);

// The words of a term as a ranking weighs them: lower case letters and digits (the marks around a
// word fall away), without the words every listing says
// ("app", "the", "for", ...), each in its singular ("maps" is "map").
QStringList catalogueTermWords(const QString &term);
// The words of an app's field and genre, in the same form.
QSet<QString> catalogueFieldWords(const QStringList &field, int genre);
// How an app fits a term: 0 when its field and genre hold every word of the term, 1 when they
// hold some, 2 when none (a term of no words fits no app: 2).
int catalogueFit(const QStringList &termWords, const QSet<QString> &fieldWords);
// Where an app stands in a term's ranking by what its listing is about: 0 when its field and genre
// hold every word of the term, 1 when its own keywords (`keywordWords`, catalogueFieldWords of its
// field without a genre) hold every word but the last (the words that say what kind of the thing
// the last one names: "sleep" of "sleep tracker"); nothing when neither, as a store lists no app
// for a term its listing is not about. A term of no words ("the app") finds every app, at 2.
std::optional<int> catalogueRankTier(const QStringList &termWords, const QSet<QString> &keywordWords, const QSet<QString> &fieldWords);

} // namespace standin
