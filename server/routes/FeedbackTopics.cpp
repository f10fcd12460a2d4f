#include "routes/FeedbackTopics.h"

#include <iterator>

namespace standin {

namespace {

constexpr FeedbackTopic kFocusTimerTopics[] = {
    {"The timer stops when I lock the phone.", "Thanks for writing in! Could you tell me which version you are on?",
     "Version %1, and it still happens after the update.", "It stopped again during my study session today."},
    {"Could you add a dark theme for the widget?", "Thanks for the idea! Which widget do you use, the small or the large one?",
     "The small one on my home screen. It is very bright at night.", "Just to add: the lock screen widget would need it too."},
    {"How do I move my sessions to a new phone?", "Sign in with the same account on the new phone and your sessions follow it. Did that work?",
     "It did, everything is there now. Thank you!", "I have the new phone here and would rather not lose a year of sessions."},
    {"Love the app, it got me through exams!", "Thank you, that made our day! Good luck with the results.", "Thanks! I passed all of them.",
     "Also: the weekly summary is my favourite part."},
    {"Sync has been stuck on \u201cWaiting\u201d since yesterday.", "Sorry about that! Could you tell me which version you are on?",
     "Version %1. It is still stuck after restarting the phone.", "Still waiting this morning, and nothing new shows on my iPad."},
    {"Crashes right after I tap Start on iPad in landscape.", "Thanks for the report! Could you tell me which version you are on?",
     "Version %1, and it still happens after the update.", "In portrait it starts fine, only landscape crashes."},
    {"Is there a way to export a month of history as CSV?", "Not yet, but it is on our list. Would a weekly export help too?",
     "A monthly one is all I need, thanks.", "A spreadsheet of minutes per day would already do."},
    {"The reminder sound is far too loud, even at the lowest setting.", "Thanks for telling us! Which sound have you chosen?",
     "The bell. The chime is fine.", "It goes off at full volume even when my phone is on silent."},
    {"Could the break length follow the length of the session?", "Thanks for the idea! Would a break of a fifth of the session suit you?",
     "A fifth sounds right, yes.", "After a long session five minutes is never enough."},
    {"The timer skipped my long break after the fourth round.", "Sorry about that! Which version are you on?",
     "Version %1, and it skipped it again today.", "The short breaks come, only the long one doesn't."},
};
constexpr FeedbackTopic kPocketNotesTopics[] = {
    {"My notes disappeared after I changed phones.", "Sorry to hear that! Did you sign in with the same account on the new phone?",
     "Yes, the same account. Only the notes from last week came back.", "I still can't find the older notes anywhere."},
    {"Please add folders inside folders.", "Thanks for the suggestion! How deep would you nest them?",
     "Two levels would do: one per client, one per project.", "Tags alone get messy with a hundred notes."},
    {"Can I share a single note without sharing the whole notebook?", "Yes: open the note, tap Share and choose \u201cThis note only\u201d. Did you find it?",
     "Found it, thanks!", "My colleague should only see the meeting notes."},
    {"The handwriting mode is brilliant, thank you!", "Thank you! It is nice to hear it works well for you.", "It does, I use it every lecture.",
     "The pen feels better than in any other app I tried."},
    {"The search doesn't find words in attached PDFs.", "Thanks for the report! Which version of the app are you on?",
     "Version %1, and the PDFs were added after the update.", "Text in the notes is found, only the PDFs aren't."},
    {"The app freezes when I paste a long list.", "Sorry about that! Which version are you on, and how long is the list?",
     "Version %1, about 300 lines. It still freezes after the update.", "Shorter lists paste fine."},
    {"Is there a way to lock a note with a PIN?", "Not yet, but it is planned. Would fingerprint unlock work for you too?",
     "Fingerprint would be even better.", "I keep door codes in one note and would like it locked."},
    {"The widget shows an old version of my shopping list.", "Thanks for telling us! Does it update when you open the app?",
     "Only after I open the app, yes.", "It showed yesterday's list again this morning."},
    {"Checklists lose their ticks when I sync with my tablet.", "Sorry about that! Which version are you on, on both devices?",
     "Version %1 on both, and the ticks are still lost.", "The items stay, only the ticks go."},
    {"Could notes sort by the date I last edited them?", "Thanks for the idea! Would you like that as the default order or as an option?",
     "As an option would be perfect.", "I always look for the note I worked on yesterday."},
};
constexpr FeedbackTopic kGeneralTopics[] = {
    {"The app logs me out every few days.", "Sorry about that! Could you tell me which version you are on?",
     "Version %1, and it still happens after the update.", "It logged me out again this morning."},
    {"Could you add a dark mode?", "Thanks for the idea! Would you like it to follow the system setting?", "Yes, following the system would be perfect.",
     "Most of my other apps have one now."},
    {"How do I change the e-mail address of my account?", "Open Settings, then Account, and tap your e-mail address. Did that work?",
     "It did, thank you!", "I can't find the place to change it."},
    {"Great app, I use it every day.", "Thank you, that is lovely to hear!", "You're welcome, keep it up!", "The last update made it even better."},
    {"Notifications stopped arriving after the update.", "Thanks for the report! Which version are you on?",
     "Version %1. Notifications are allowed in the settings.", "Still no notifications today."},
    {"It crashes when I open the settings.", "Sorry about that! Could you tell me which version you are on?",
     "Version %1, and it still crashes after reinstalling.", "The rest of the app works, only the settings crash."},
    {"Can I use the app on my tablet as well?", "Yes: install it on the tablet and sign in with the same account. Does that help?",
     "Yes, it's on both now. Thanks!", "I'd like to use it on my tablet in the evenings."},
    {"I was charged twice this month.", "Sorry about that! Could you send the order numbers of both charges?",
     "Sure, they are in the receipt e-mails from the 3rd.", "Both charges are still on my card statement."},
    {"The widget on my home screen shows yesterday's figures.", "Thanks for telling us! Does it catch up once you open the app?",
     "Yes, it updates as soon as I open the app.", "It still showed yesterday's figures this morning."},
    {"Is there a way to export my data?", "Yes: open Settings, then Export, and pick a file format. Did you find it?", "Found it, thank you!",
     "I'd like to keep a copy of everything I entered."},
};

} // namespace

// The topics of an app's made-up conversations.
std::pair<const FeedbackTopic *, int> feedbackTopicsOf(const QString &appName)
{
    if (appName == QLatin1String("Focus Timer"))
        return {kFocusTimerTopics, int(std::size(kFocusTimerTopics))};
    if (appName == QLatin1String("Pocket Notes"))
        return {kPocketNotesTopics, int(std::size(kPocketNotesTopics))};
    return {kGeneralTopics, int(std::size(kGeneralTopics))};
}

} // namespace standin
