/*
 * Keeps the store apps as constant tables and decides how well a search term fits an app. The
 * tables become Qt lists on first use and stay for the life of the process, so callers share the
 * same read-only lists. Search terms, field keywords and genre names are cut into words by the one
 * function catalogueTermWords, which is what makes the two sides of a comparison agree.
 * catalogueFieldWords gathers an app's words into a set, and catalogueFit and catalogueRankTier
 * weigh a term's words against such sets. Genres are plain numbers that index a table of store
 * names, so the enum and that table must keep the same order.
 */
#include "routes/CatalogueApps.h"

#include <algorithm>

namespace standin {

namespace {

// Each value is the row of its genre in kCatalogueGenreNames: travel is 3, and row 3 holds
// "Travel" and "Maps & Navigation". A genre added here needs its row at the same place there, or
// the genres after it take on a neighbour's names.
enum CatalogueGenreIndex { productivity, finance, health, travel, education, photo, music, food, weather, lifestyle, books, utilities };

// One app as a row of a constant table. It holds pointers to literals rather than QStrings, so the
// tables need no construction at start-up. Slots of the field that a row leaves out are null, and
// an eighth keyword would not compile.
struct CatalogueEntrySeed {
    const char *name;
    CatalogueGenreIndex genre;
    const char *field[7];  // the first null ends them
};

// Turns a table row into the Qt form that the lists hand out. Names and keywords are read as
// UTF-8, so a row may hold text beyond ASCII.
CatalogueEntry catalogueEntryOf(const CatalogueEntrySeed &seed)
{
    CatalogueEntry e{QString::fromUtf8(seed.name), int(seed.genre), {}};
    // Visits all seven slots and skips the null ones. Without the test, a row with three keywords
    // would gain four empty ones.
    for (const char *k : seed.field)
        if (k)
            e.field.append(QString::fromUtf8(k));
    return e;
}

// By catalogue index. The places 1 and 2 are the named apps' of the demo in every store (their
// names here are theirs), 3 the Mac App Store's Focus Desk and a Google Play app of its own.
const CatalogueEntrySeed kCatalogueGenerated[] = {
    {"Stride Habits", productivity, {"habit tracker", "habit streak", "streaks", "daily goals", "routine", "gewohnheiten"}},
    {"Habit Forge", productivity, {"habit tracker", "daily planner", "routine", "streaks", "goal tracker"}},
    {"Penny Budget", finance, {"budget app", "expense tracker", "money manager"}},
    {"Campfire", travel, {"camping", "campsite finder", "hiking map", "trail log"}},
    {"Tiny Wins", productivity, {"habit tracker", "goal tracker", "daily goals", "streaks", "self care"}},
    {"Daybook Planner", productivity, {"daily planner", "planner", "to do list", "time blocking", "routine planner", "tagesplaner"}},
    {"Tempo Focus", productivity, {"focus timer", "pomodoro", "study timer", "deep work", "menu bar"}},
    {"Checkmark Lists", productivity, {"to do list", "checklist", "daily planner", "reminders"}},
    {"Blockwise", productivity, {"time blocking", "daily planner", "calendar planner", "deep work", "tagesplaner"}},
    {"Loop Habit Coach", productivity, {"habit tracker", "routine", "self care", "habit streak", "mood tracker", "gewohnheiten"}},
    {"Pomelo Timer", productivity, {"pomodoro", "focus timer", "study timer", "menu bar"}},
    {"Morning Ritual", productivity, {"routine", "routine planner", "self care", "daily goals", "habit tracker"}},
    {"Deepwork Clock", productivity, {"deep work", "focus timer", "time blocking", "menu bar", "pomodoro"}},
    {"Goalpost", productivity, {"goal tracker", "daily goals", "habit streak", "planner"}},
    {"Study Sprint", education, {"study timer", "pomodoro", "focus timer", "exam planner"}},
    {"Listwell", productivity, {"to do list", "grocery list", "checklist", "planner"}},
    {"Weekly Compass", productivity, {"planner", "daily planner", "routine planner", "journal", "tagesplaner"}},
    {"Chain Streak", productivity, {"streaks", "habit streak", "habit tracker", "streak counter", "gewohnheiten"}},
    {"Moodlight", health, {"mood tracker", "mood journal", "self care", "journal"}},
    {"Inkwell Journal", lifestyle, {"journal", "diary", "gratitude journal", "daily journal"}},
    {"Feelings Wheel", health, {"mood tracker", "emotions", "self care", "therapy journal"}},
    {"Evening Pages", lifestyle, {"journal", "diary", "writing prompts", "mood journal"}},
    {"Coinjar", finance, {"budget app", "budget planner", "savings goals", "money manager"}},
    {"Spendwise", finance, {"expense tracker", "budget app", "receipt scanner", "money manager"}},
    {"Billfold Reminders", finance, {"bill reminder", "budget planner", "expense tracker"}},
    {"Nest Egg", finance, {"savings goals", "money manager", "budget app", "net worth"}},
    {"Receipt Box", finance, {"receipt scanner", "expense tracker", "tax deductions"}},
    {"Pocket Ledger", finance, {"expense tracker", "money manager", "budget app", "shared expenses"}},
    {"Tally Split", finance, {"shared expenses", "bill split", "expense tracker"}},
    {"Thrift Budget", finance, {"budget app", "budget planner", "money manager", "debt payoff"}},
    {"Summit Trails", travel, {"hiking map", "trail log", "offline maps", "trail finder"}},
    {"Ridgeline Maps", travel, {"offline maps", "topo map", "hiking map", "gps tracker"}},
    {"Pathfinder GPS", travel, {"gps tracker", "offline maps", "hiking map", "trail log"}},
    {"Backcountry Log", travel, {"trail log", "hiking log", "camping", "hiking map"}},
    {"Waymark", travel, {"trail finder", "trail log", "offline maps", "hiking"}},
    {"Passport Trips", travel, {"travel planner", "trip itinerary", "packing list"}},
    {"Roam City Guide", travel, {"city guide", "travel planner", "offline maps"}},
    {"Stargazer", education, {"star map", "astronomy", "constellations", "night sky"}},
    {"Orbit Atlas", education, {"astronomy", "planets", "star map", "satellite tracker"}},
    {"Constellate", education, {"constellations", "star map", "astronomy", "sky guide"}},
    {"Moonphase", education, {"moon phases", "astronomy", "star map", "night sky"}},
    {"Lingo Leaf", education, {"language learning", "vocabulary", "flashcards"}},
    {"Cardstack", education, {"flashcards", "spaced repetition", "exam prep"}},
    {"Mathsy", education, {"math practice", "homework help", "exam prep"}},
    {"Quizzical", education, {"trivia quiz", "general knowledge", "brain games"}},
    {"Pulse Workout", health, {"workout log", "home workout", "fitness coach"}},
    {"Run Cadence", health, {"running tracker", "gps tracker", "marathon training"}},
    {"Stretch Daily", health, {"stretching", "yoga", "self care", "routine"}},
    {"Hydrate", health, {"water reminder", "water tracker", "hydration", "self care"}},
    {"Sleepwell", health, {"sleep tracker", "sleep sounds", "white noise", "smart alarm"}},
    {"Calm Harbor", health, {"meditation", "mindfulness", "calm breathing", "sleep sounds"}},
    {"Breathe Box", health, {"calm breathing", "breathing exercises", "meditation", "anxiety relief"}},
    {"Liftlog", health, {"workout log", "gym tracker", "strength training"}},
    {"Yoga Flow", health, {"yoga", "stretching", "meditation"}},
    {"Stepwise", health, {"step counter", "pedometer", "walking tracker"}},
    {"Lumen Camera", photo, {"camera", "photo editor", "manual camera"}},
    {"Film Grain", photo, {"photo filters", "photo editor", "film camera"}},
    {"Collage Studio", photo, {"photo collage", "photo editor", "layouts"}},
    {"Clipcut", photo, {"video editor", "video maker", "reels"}},
    {"Scan Pocket", utilities, {"document scanner", "pdf scanner", "receipt scanner"}},
    {"Portrait Pop", photo, {"background remover", "photo editor", "selfie camera"}},
    {"Pitch Tuner", music, {"guitar tuner", "tuner", "metronome"}},
    {"Metronome Beat", music, {"metronome", "practice timer", "drum machine"}},
    {"Airwave Radio", music, {"radio", "podcasts", "music player"}},
    {"Chordbook", music, {"guitar chords", "song book", "music practice"}},
    {"Lo-fi Lounge", music, {"focus music", "study music", "sleep sounds", "white noise"}},
    {"Kettle Recipes", food, {"recipes", "meal planner", "cooking"}},
    {"Pantry Pal", food, {"grocery list", "pantry tracker", "meal planner"}},
    {"Macro Meals", food, {"calorie counter", "meal planner", "nutrition tracker"}},
    {"Brew Log", food, {"coffee recipes", "brew timer", "coffee"}},
    {"Crumb Baker", food, {"baking recipes", "sourdough", "recipes"}},
    {"Skyline Weather", weather, {"weather forecast", "weather radar", "rain alerts"}},
    {"Tide Chart", weather, {"tide tables", "surf forecast", "fishing"}},
    {"Storm Watch", weather, {"weather radar", "storm tracker", "rain alerts"}},
    {"Pollen Pal", weather, {"pollen count", "allergy tracker", "air quality"}},
    {"Leafy", lifestyle, {"plant care", "plant reminder", "watering reminder", "plant identifier"}},
    {"Greenhouse", lifestyle, {"plant identifier", "plant care", "garden planner"}},
    {"Bloom Garden", lifestyle, {"garden planner", "plant reminder", "seed calendar"}},
    {"Chore Wheel", lifestyle, {"chore chart", "family planner", "cleaning schedule", "to do list"}},
    {"Pet Diary", lifestyle, {"pet care", "vet reminder", "pet journal"}},
    {"Fern & Fig", lifestyle, {"plant care", "plant reminder", "houseplants"}},
    {"Page Turner", books, {"reading tracker", "book club", "ebook reader"}},
    {"Shelfie", books, {"book tracker", "reading tracker", "library"}},
    {"Bedtime Tales", books, {"bedtime stories", "audiobooks", "kids stories"}},
    {"Margin Notes", books, {"book notes", "reading journal", "highlights"}},
    {"Clipboard Keeper", utilities, {"clipboard manager", "menu bar", "snippets"}},
    {"Battery Buddy", utilities, {"battery monitor", "menu bar", "widgets"}},
    {"QR Snap", utilities, {"qr scanner", "barcode scanner", "qr code"}},
    {"Keyring Vault", utilities, {"password manager", "secure notes", "two factor"}},
    {"Unit Swap", utilities, {"unit converter", "currency converter", "calculator"}},
    {"Widget Hub", utilities, {"widgets", "home screen", "clock widget"}},
    {"Jotter", productivity, {"notes", "quick notes", "note taking", "checklist"}},
    {"Scribbly", productivity, {"handwriting notes", "note taking", "sketch"}},
    {"Outline Pad", productivity, {"notes", "outline", "note taking", "to do list"}},
    {"Countdown Days", utilities, {"countdown", "events", "widgets"}},
    {"Rise Alarm", utilities, {"alarm clock", "smart alarm", "sleep tracker"}},
    {"Babel Pocket", education, {"translator", "language learning", "phrasebook"}},
};

// A row for an app whose store and id are fixed in the table. The other tables give no id: a
// tracked app's is worked out from its place in kCatalogueTracked.
struct CatalogueKnownSeed {
    const char *platform;
    const char *storeId;
    CatalogueEntrySeed entry;
};

// The demo's analytics apps, its feedback apps and the apps it tracks beside them.
const CatalogueKnownSeed kCatalogueKnown[] = {
    {"ios", "6451000101", {"Trailhead", travel, {"hiking map", "trail finder", "trail log", "offline maps"}}},
    {"android", "com.quenmoor.tidepool", {"Tidepool", weather, {"tide tables", "surf forecast", "beach guide"}}},
    {"ios", "6451000103", {"Ledger Lite", finance, {"expense tracker", "budget app", "bill reminder"}}},
    {"mac", "6451000104", {"Nightjar", health, {"sleep sounds", "white noise", "sleep tracker"}}},
    {"ios", "6451000105", {"Sprout", lifestyle, {"plant care", "plant reminder", "watering reminder", "garden planner"}}},
    {"android", "com.quenmoor.quiethours", {"Quiet Hours", health, {"meditation", "mindfulness", "calm breathing"}}},
    {"ios", "6451000107", {"Lantern", books, {"ebook reader", "reading tracker", "book club"}}},
    {"ios", "6451000108", {"Focus Timer", productivity, {"focus timer", "pomodoro", "study timer", "deep work"}}},
    {"android", "com.quenmoor.pocketnotes", {"Pocket Notes", productivity, {"notes", "note taking", "checklist", "to do list"}}},
};

// The place of a row decides its store and its id in knownCatalogueApps(), so a row inserted in
// the middle gives every app after it a new id and may move it to the other store. New rows belong
// at the end.
const CatalogueEntrySeed kCatalogueTracked[] = {
    {"Brightside Weather", weather, {"weather forecast", "weather widget", "rain alerts"}},
    {"Saffron Kitchen", food, {"recipes", "meal planner", "cooking"}},
    {"Trek Journal", travel, {"trail log", "hiking log", "hiking map"}},
    {"Habitat Planner", productivity, {"daily planner", "routine planner", "planner", "habit tracker"}},
    {"Focusly", productivity, {"focus timer", "deep work", "pomodoro", "study timer"}},
    {"Sky Tonight", education, {"star map", "astronomy", "night sky"}},
    {"Sprig Budget", finance, {"budget app", "expense tracker", "money manager"}},
    {"Gratitude Garden", lifestyle, {"journal", "gratitude journal", "mood tracker", "self care"}},
    {"Offline Atlas", travel, {"offline maps", "hiking map", "travel planner"}},
    {"Paddle Coach", health, {"workout log", "rowing", "fitness coach"}},
    {"Lullaby Lane", health, {"sleep sounds", "white noise", "baby sleep"}},
    {"Orion Guide", education, {"astronomy", "constellations", "star map"}},
    {"Streakly", productivity, {"streaks", "habit streak", "habit tracker", "goal tracker"}},
    {"Tally Budget", finance, {"budget app", "budget planner", "expense tracker"}},
    {"Contour Hikes", travel, {"hiking map", "trail finder", "offline maps", "trail log"}},
    {"Prism Photo", photo, {"photo editor", "photo filters", "camera"}},
    {"Metro Transit", travel, {"transit map", "bus times", "offline maps"}},
    {"Pocket Planetarium", education, {"astronomy", "star map", "planets"}},
    {"Wordsmith Daily", education, {"vocabulary", "language learning", "word of the day"}},
    {"Clear Day Planner", productivity, {"daily planner", "to do list", "time blocking"}},
    {"Birdsong ID", education, {"bird identifier", "birdwatching", "nature journal"}},
    {"Sunrise Yoga", health, {"yoga", "stretching", "self care", "morning routine"}},
};

// One row per CatalogueGenreIndex value, in that order: the App Store's name first, then Google
// Play's. The two names also feed the words an app can be found by, so renaming a genre changes
// which terms its apps rank for.
const CatalogueGenre kCatalogueGenreNames[] = {
    {"Productivity", "Productivity"},         {"Finance", "Finance"},         {"Health & Fitness", "Health & Fitness"},
    {"Travel", "Maps & Navigation"},          {"Education", "Education"},     {"Photo & Video", "Photography"},
    {"Music", "Music & Audio"},               {"Food & Drink", "Food & Drink"}, {"Weather", "Weather"},
    {"Lifestyle", "Lifestyle"},               {"Books", "Books & Reference"}, {"Utilities", "Tools"},
};

// The words a listing says of every app, which no ranking weighs.
bool catalogueCommonWord(const QString &w)
{
    // Since these words are dropped from terms and keywords alike, "budget app" is weighed as
    // "budget" alone, and an app does not fit a term merely because both say "app".
    static const QSet<QString> words{QStringLiteral("app"), QStringLiteral("the"), QStringLiteral("for"), QStringLiteral("and"),
                                     QStringLiteral("to"),  QStringLiteral("my"),  QStringLiteral("of"),  QStringLiteral("a"),
                                     QStringLiteral("&"),   QStringLiteral("best"), QStringLiteral("free")};
    return words.contains(w);
}

// Cuts a plural "s" so that "streaks" and "streak" meet. Words of up to three letters ("gps",
// "bus") and words in "ss" ("fitness") stay whole. The result need not be a real word: "utilities"
// becomes "utilitie", which still matches itself because both sides of a comparison pass through
// here. Expects lower-case text, as a capital "S" is not cut.
QString catalogueSingular(const QString &w)
{
    if (w.size() > 3 && w.endsWith(QLatin1Char('s')) && !w.endsWith(QLatin1String("ss")))
        return w.chopped(1);
    return w;
}

} // namespace

// Builds an Android-style package name from its two parts. Spaces and punctuation vanish rather
// than being replaced, so the seller "Trek" and the name "Trek Journal" give
// "com.trek.trekjournal".
QString cataloguePackageName(const QString &seller, const QString &name)
{
    // Lower-case letters and digits of a text, as a package name's parts are.
    const auto part = [](const QString &text) {
        QString out;
        for (const QChar c : text.toLower())
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit())
                out.append(c);
        return out;
    };
    return QStringLiteral("com.") + part(seller) + QLatin1Char('.') + part(name);
}

// The apps in table order, so an app's index in this list is its row in kCatalogueGenerated. The
// reference stays valid until the process ends.
const QList<CatalogueEntry> &generatedCatalogueApps()
{
    // A function-local static is built by the first call, and C++ makes other threads that arrive
    // meanwhile wait for it, so this needs no lock of its own.
    static const QList<CatalogueEntry> apps = [] {
        QList<CatalogueEntry> out;
        for (const CatalogueEntrySeed &s : kCatalogueGenerated)
            out.append(catalogueEntryOf(s));
        return out;
    }();
    return apps;
}

// The apps with a store id of their own: first the rows of kCatalogueKnown, then the two
// competitors, then the tracked apps. Only the competitors carry a list of terms they hold a rank
// for, only the tracked apps have the flag set, and only those on Google Play keep an App Store
// style number as the last value.
const QList<KnownCatalogueApp> &knownCatalogueApps()
{
    static const QList<KnownCatalogueApp> apps = [] {
        QList<KnownCatalogueApp> out;
        for (const CatalogueKnownSeed &k : kCatalogueKnown)
            out.append({QString::fromLatin1(k.platform), QString::fromLatin1(k.storeId), catalogueEntryOf(k.entry), {}, false, {}});
        // Habit Forge's competitors share most terms of its field, each some of its own, and hold
        // a rank of their own for them.
        const auto terms = [](std::initializer_list<const char *> list) {
            QStringList out;
            for (const char *t : list)
                out.append(QString::fromLatin1(t));
            return out;
        };
        // A planner's terms for one, a streak counter's for the other.
        const QStringList rival = terms({"planner", "daily goals", "to do list", "checklist", "routine", "journal", "reminders",
                                         "time blocking", "routine planner", "todo list", "daily planner", "habit tracker"});
        const QStringList streaks = terms({"habit streak", "streak counter", "routine", "daily goals", "habit tracker", "streaks",
                                           "goal tracker", "mood tracker", "checklist", "journal"});
        // The same terms serve twice, as the app's field and as the terms it holds a rank of its
        // own for. The entry is made directly rather than from a seed because its twelve terms,
        // like the ten of the next app, exceed a seed's seven slots.
        out.append({QStringLiteral("ios"), QStringLiteral("900000001"), {QStringLiteral("Rival Planner"), productivity, rival}, rival, false, {}});
        out.append({QStringLiteral("ios"), QStringLiteral("900000002"), {QStringLiteral("Daily Streaks"), productivity, streaks}, streaks, false, {}});
        // The apps the account tracks beside its own: an App Store app by its number, a Google
        // Play app by its package name, as each store names its apps.
        for (int i = 1; i <= int(std::size(kCatalogueTracked)); ++i) {
            // Pads the place to five digits, so the first app is "6452000001" and the 22nd
            // "6452000022". The prefix keeps these numbers apart from the "6451…" ids in
            // kCatalogueKnown and the competitors' "9000…" ones.
            const QString number = QStringLiteral("64520%1").arg(i, 5, 10, QLatin1Char('0'));
            // The count starts at 1 while the table starts at 0, hence the minus one. Each third
            // app goes to Google Play with the first word of its name as the seller: the third,
            // Trek Journal, becomes "com.trek.trekjournal" and keeps "6452000003" beside it, while
            // the first two are App Store apps under their number.
            const CatalogueEntry entry = catalogueEntryOf(kCatalogueTracked[i - 1]);
            if (i % 3)
                out.append({QStringLiteral("ios"), number, entry, {}, true, {}});
            else
                out.append({QStringLiteral("android"), cataloguePackageName(entry.name.section(QLatin1Char(' '), 0, 0), entry.name), entry, {}, true, number});
        }
        return out;
    }();
    return apps;
}

// The genre table as a list whose index is the genre number. Its size is also the upper bound that
// catalogueGenreOf and catalogueFieldWords check against, so a new row is taken up by both.
const QList<CatalogueGenre> &catalogueGenres()
{
    static const QList<CatalogueGenre> genres(std::begin(kCatalogueGenreNames), std::end(kCatalogueGenreNames));
    return genres;
}

// Finds a genre by either store's name, ignoring case but comparing the whole name: "maps &
// navigation" and "Travel" both give 3, "Tools" gives 11. No name stands in two rows, so the order
// of the search does not matter.
int catalogueGenreOf(const QString &name)
{
    for (qsizetype i = 0; i < catalogueGenres().size(); ++i)
        if (name.compare(QLatin1String(kCatalogueGenreNames[i].apple), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kCatalogueGenreNames[i].play), Qt::CaseInsensitive) == 0)
            return int(i);
    // An unknown name is no error: catalogueFieldWords accepts -1 and then adds no genre words.
    return -1;
}

// Cuts a text into the words that count, in their order and each once. The order matters because
// catalogueRankTier treats the last word differently from those before it. "Best Habit Trackers"
// gives "habit", "tracker"; a text of common words alone, such as "the best app", gives an empty
// list, which callers must expect.
QStringList catalogueTermWords(const QString &term)
{
    QStringList out;
    // Only spaces part words. Other marks are removed later from within the piece, so "lo-fi"
    // becomes the single word "lofi", not two.
    for (const QString &raw : term.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A store's search reads letters and digits: quotes and marks around a word fall away.
        QString w;
        // Works on UTF-16 units, so the halves of a surrogate pair are not letters and an emoji
        // falls away like punctuation does.
        for (const QChar c : raw)
            if (c.isLetterOrNumber())
                w.append(c);
        // A piece made of marks alone, such as "&", is empty by now and is skipped. Duplicates are
        // compared in singular form, so "streak streaks" counts once; a repeated word would
        // otherwise weigh double in catalogueFit.
        if (!w.isEmpty() && !catalogueCommonWord(w) && !out.contains(catalogueSingular(w)))
            out.append(catalogueSingular(w));
    }
    return out;
}

// Pools the words of all keywords into one set, so a term may fit by words from different
// keywords: a field of "habit tracker" and "daily goals" also holds both words of "daily tracker".
QSet<QString> catalogueFieldWords(const QStringList &field, int genre)
{
    QSet<QString> out;
    for (const QString &k : field)
        for (const QString &w : catalogueTermWords(k))
            out.insert(w);
    // The range check lets a caller pass -1 for an app without a known genre. Both stores' names
    // are added whatever store the app is in, so a travel app holds "travel", "map" and
    // "navigation" everywhere.
    if (genre >= 0 && genre < catalogueGenres().size())
        for (const char *name : {kCatalogueGenreNames[genre].apple, kCatalogueGenreNames[genre].play})
            for (const QString &w : catalogueTermWords(QString::fromUtf8(name)))
                out.insert(w);
    return out;
}

// Grades a term against a set of words: 0 when it holds every word, 1 when it holds some, 2 when
// it holds none or the term has no words. Lower is better. With "habit" and "tracker" held out of
// "habit", "tracker", "widget", the count is 2 of 3 and the grade 1.
int catalogueFit(const QStringList &termWords, const QSet<QString> &fieldWords)
{
    int held = 0;
    for (const QString &w : termWords)
        held += fieldWords.contains(w);
    // The empty term needs its own test: 0 held of 0 words would otherwise pass as a full fit
    // below.
    if (termWords.isEmpty() || held == 0)
        return 2;
    return held == termWords.size() ? 0 : 1;
}

// Places an app in a term's ranking, a lower tier being better, or gives nothing when the app does
// not rank. For "focus music", Lo-fi Lounge holds both words and gets 0; Tempo Focus holds "focus"
// but not "music" and gets 1; Penny Budget holds neither and gets nothing.
std::optional<int> catalogueRankTier(const QStringList &termWords, const QSet<QString> &keywordWords, const QSet<QString> &fieldWords)
{
    // A term left without words tells no app from another, so each one gets the same tier instead
    // of being left out. This also guarantees a last word for the step back from the end further
    // down.
    if (termWords.isEmpty())
        return 2;
    if (catalogueFit(termWords, fieldWords) == 0)
        return 0;
    // The words before the last one must come from keywordWords, not from the wider fieldWords.
    // The size test is essential: for a single word the range before the last is empty, all_of is
    // true for an empty range, and every app would rank for every one-word term.
    if (termWords.size() > 1
        && std::all_of(termWords.cbegin(), termWords.cend() - 1, [&](const QString &w) { return keywordWords.contains(w); }))
        return 1;
    // Holding only the last word is not enough: Habit Forge has "tracker" but not "budget", so it
    // does not rank for "budget tracker", although catalogueFit would grade it 1.
    return std::nullopt;
}

} // namespace standin
