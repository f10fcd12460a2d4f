// The words of a store app's listing and reviews, drawn from the app's own field and genre as the
// catalogue knows them (routes/Catalogue.h), else from the words of its name. A hiking app reads
// as a travel app, a budget app as a finance app, on every route that shows its texts.
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/TrackedApps.h"

#include <iterator>

namespace standin {

namespace {

struct GenreWords {
    const char *words[8];  // the first null ends them
    const char *apple;
    const char *play;
};

const GenreWords kGenres[] = {
    {{"hiking", "trail", "maps", "map", "offline", "atlas", "harbor"}, "Travel", "Maps & Navigation"},
    {{"star", "astronomy", "sky", "orbit", "nova"}, "Education", "Education"},
    {{"budget", "expense", "money", "ledger", "coin", "penny"}, "Finance", "Finance"},
    {{"fitness", "coach", "sleep", "mindful", "zen", "mood"}, "Health & Fitness", "Health & Fitness"},
    {{"camera", "editor", "pixel", "glow"}, "Photo & Video", "Photography"},
    {{"radio", "echo"}, "Music", "Music & Audio"},
    {{"chat", "answer"}, "Social Networking", "Communication"},
    {{"reader", "journal"}, "Books", "Books & Reference"},
    {{"habit", "planner", "focus", "timer", "routine", "pomodoro", "goal", "notes"}, "Productivity", "Productivity"},
};

QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// "a, b and c"
QString listed(const QStringList &terms)
{
    if (terms.size() <= 1)
        return terms.value(0);
    return terms.mid(0, terms.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + terms.last();
}

} // namespace

StoreAppTexts storeAppTexts(const QString &platform, const QString &storeId, const QString &name)
{
    StoreAppTexts t;
    const bool play = platform == QLatin1String("android");
    t.field = knownKeywords(platform, storeId).mid(0, 3);
    QStringList words;
    for (const QString &term : t.field)
        words.append(term.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts));
    words.append(name.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // A catalogue app's genre is its own; another's is read from its words.
    QString genre = catalogueGenre(platform, storeId).value_or(QString());
    for (const QString &w : genre.isEmpty() ? words : QStringList()) {
        for (const GenreWords &g : kGenres) {
            for (const char *const *p = g.words; *p && p < std::end(g.words); ++p)
                if (w == QLatin1String(*p))
                    genre = QString::fromUtf8(play ? g.play : g.apple);
            if (!genre.isEmpty())
                break;
        }
        if (!genre.isEmpty())
            break;
    }
    if (genre.isEmpty())
        genre = play ? QStringLiteral("Tools") : QStringLiteral("Utilities");
    t.genres = QStringList{genre};
    const QString subject = t.field.isEmpty() ? QString(genre.toLower() + QStringLiteral(" app")) : t.field.first();
    t.description = t.field.isEmpty() ? QString(name + QStringLiteral(": a simple ") + subject + QStringLiteral(" for every day."))
                                      : QString(name + QStringLiteral(": ") + listed(t.field) + QStringLiteral(", in one simple app."));
    t.earlierDescription = name + QStringLiteral(", the ") + subject + QStringLiteral(" that stays out of your way.");
    t.shortDescription = capitalised(subject) + QStringLiteral(", simply.");
    t.earlierShortDescription = capitalised(subject) + QStringLiteral(" on the go");
    t.subtitle = t.field.size() >= 2 ? QString(capitalised(t.field[0]) + QStringLiteral(" & ") + t.field[1])
                                     : QString(capitalised(subject) + QStringLiteral(" for every day"));
    t.earlierSubtitle = capitalised(subject) + QStringLiteral(", made simple");
    // The store's title: the app's name and a tagline, in two wordings that fit the stores' limit
    // where the name leaves room (else the name alone is one of them).
    constexpr int titleLimit = 30;
    QStringList titles;
    const auto offer = [&titles](const QString &title) {
        if (!titles.contains(title) && graphemeCount(title) <= titleLimit)
            titles.append(title);
    };
    offer(name + QStringLiteral(" - ") + capitalised(subject));
    if (t.field.size() >= 2)
        offer(name + QStringLiteral(": ") + capitalised(t.field[1]));
    offer(name + QStringLiteral(": ") + genre);
    offer(name);
    if (titles.size() < 2)
        titles = QStringList{name + QStringLiteral(" - ") + capitalised(subject), name + QStringLiteral(": ") + genre};
    t.title = titles[0];
    t.earlierTitle = titles[1];
    t.reviewSubject = subject;
    return t;
}

} // namespace standin
