/*
 * Holds three fixed tables of made-up support conversations and picks one of them by the app's
 * name. Each row scripts one conversation: an opening message, the developer's answer, the
 * sender's reply to it, a second message for a thread nobody answered, a category code and two
 * other wordings of the opening. feedbackTopicsOf() compares the name with the two demo apps,
 * falls back to the general table, and hands out a pointer to the first row together with the row
 * count. Nothing is copied or changed here: a caller reads the tables in place and must stay below
 * that count.
 */
#include "routes/FeedbackTopics.h"

#include <iterator>

namespace standin {

namespace {

constexpr FeedbackTopic kFocusTimerTopics[] = {
    {"The timer stops when I lock the phone.", "Thanks for writing in! Could you tell me which version you are on?",
     "Version %1, and it still happens after the update.", "It stopped again during my study session today.",
     "bug", {"As soon as the screen locks, my session stops counting.", "Locking my phone pauses the timer every time."}},
    {"Could you add a dark theme for the widget?", "Thanks for the idea! Which widget do you use, the small or the large one?",
     "The small one on my home screen. It is very bright at night.", "Just to add: the lock screen widget would need it too.",
     "idea", {"A dark version of the widget would be lovely.", "Any chance of a dark look for the home screen widget?"}},
    {"How do I move my sessions to a new phone?", "Sign in with the same account on the new phone and your sessions follow it. Did that work?",
     "It did, everything is there now. Thank you!", "I have the new phone here and would rather not lose a year of sessions.",
     "question", {"What is the way to bring my session history to another phone?", "I'm switching phones soon. How do my sessions come along?"}},
    {"Love the app, it got me through exams!", "Thank you, that made our day! Good luck with the results.", "Thanks! I passed all of them.",
     "Also: the weekly summary is my favourite part.",
     "praise", {"This app is the reason I finished my thesis on time.", "Just wanted to say the timer keeps me focused every day. Thank you!"}},
    {"Sync has been stuck on \u201cWaiting\u201d since yesterday.", "Sorry about that! Could you tell me which version you are on?",
     "Version %1. It is still stuck after restarting the phone.", "Still waiting this morning, and nothing new shows on my iPad.",
     "bug", {"My sessions haven't synced since yesterday, it only says \u201cWaiting\u201d.", "Sync shows \u201cWaiting\u201d and never finishes."}},
    {"Crashes right after I tap Start on iPad in landscape.", "Thanks for the report! Could you tell me which version you are on?",
     "Version %1, and it still happens after the update.", "In portrait it starts fine, only landscape crashes.",
     "bug", {"On my iPad the app closes the moment I start a session in landscape.", "Starting a session in landscape on iPad crashes the app."}},
    {"Is there a way to export a month of history as CSV?", "Not yet, but it is on our list. Would a weekly export help too?",
     "A monthly one is all I need, thanks.", "A spreadsheet of minutes per day would already do.",
     "question", {"Can I get my session history out as a spreadsheet?", "How can I export my focus minutes for a month?"}},
    {"The reminder sound is far too loud, even at the lowest setting.", "Thanks for telling us! Which sound have you chosen?",
     "The bell. The chime is fine.", "It goes off at full volume even when my phone is on silent.",
     "bug", {"The reminder ignores my volume setting and is very loud.", "Even at the lowest volume the reminder makes me jump."}},
    {"Could the break length follow the length of the session?", "Thanks for the idea! Would a break of a fifth of the session suit you?",
     "A fifth sounds right, yes.", "After a long session five minutes is never enough.",
     "idea", {"It would help if longer sessions came with longer breaks.", "Could breaks scale with how long I focused?"}},
    {"The timer skipped my long break after the fourth round.", "Sorry about that! Which version are you on?",
     "Version %1, and it skipped it again today.", "The short breaks come, only the long one doesn't.",
     "bug", {"After four rounds I never get the long break.", "The long break is missing after the fourth session."}},
};
// In all three tables "%1" stands only in a reply, and only where the answer asks for the version.
// With version 2.3.1 the reply of the PDF row reads "Version 2.3.1, and the PDFs were added after
// the update." Replies to other questions, such as the one about the shopping list widget, carry
// no marker, so code that fills it in must cope with texts that have none. When an answer is
// reworded, its reply must still fit it.
constexpr FeedbackTopic kPocketNotesTopics[] = {
    {"My notes disappeared after I changed phones.", "Sorry to hear that! Did you sign in with the same account on the new phone?",
     "Yes, the same account. Only the notes from last week came back.", "I still can't find the older notes anywhere.",
     "bug", {"Most of my notes are gone since I moved to a new phone.", "After switching phones I only see a few of my notes."}},
    {"Please add folders inside folders.", "Thanks for the suggestion! How deep would you nest them?",
     "Two levels would do: one per client, one per project.", "Tags alone get messy with a hundred notes.",
     "idea", {"Subfolders would make my notes much tidier.", "Could a folder hold other folders?"}},
    {"Can I share a single note without sharing the whole notebook?", "Yes: open the note, tap Share and choose \u201cThis note only\u201d. Did you find it?",
     "Found it, thanks!", "My colleague should only see the meeting notes.",
     "question", {"How do I send one note to someone without the rest?", "Is it possible to share just one note?"}},
    {"The handwriting mode is brilliant, thank you!", "Thank you! It is nice to hear it works well for you.", "It does, I use it every lecture.",
     "The pen feels better than in any other app I tried.",
     "praise", {"Writing by hand in the app feels wonderful.", "Thank you for the handwriting mode, I use it every day."}},
    {"The search doesn't find words in attached PDFs.", "Thanks for the report! Which version of the app are you on?",
     "Version %1, and the PDFs were added after the update.", "Text in the notes is found, only the PDFs aren't.",
     "bug", {"Searching never finds text inside my PDF attachments.", "Words from attached PDFs don't show up in search."}},
    {"The app freezes when I paste a long list.", "Sorry about that! Which version are you on, and how long is the list?",
     "Version %1, about 300 lines. It still freezes after the update.", "Shorter lists paste fine.",
     "bug", {"Pasting a long list makes the app hang.", "The app stops responding after I paste a few hundred lines."}},
    {"Is there a way to lock a note with a PIN?", "Not yet, but it is planned. Would fingerprint unlock work for you too?",
     "Fingerprint would be even better.", "I keep door codes in one note and would like it locked.",
     "idea", {"Can I protect a single note with a code?", "How do I keep one note private with a PIN?"}},
    {"The widget shows an old version of my shopping list.", "Thanks for telling us! Does it update when you open the app?",
     "Only after I open the app, yes.", "It showed yesterday's list again this morning.",
     "bug", {"My shopping list widget doesn't show the latest items.", "The widget keeps showing a list I changed hours ago."}},
    {"Checklists lose their ticks when I sync with my tablet.", "Sorry about that! Which version are you on, on both devices?",
     "Version %1 on both, and the ticks are still lost.", "The items stay, only the ticks go.",
     "bug", {"Ticked items come back unticked after syncing with my tablet.", "Syncing with my tablet clears the ticks in my checklists."}},
    {"Could notes sort by the date I last edited them?", "Thanks for the idea! Would you like that as the default order or as an option?",
     "As an option would be perfect.", "I always look for the note I worked on yesterday.",
     "idea", {"I'd love to sort notes by when I last changed them.", "Could the list show the most recently edited notes first?"}},
};
// These rows serve apps of unknown purpose, so they speak only of things many apps have: an
// account, settings, notifications, a widget, a tablet, a subscription. A new row should name no
// feature of one particular app. This is also the only table with a "billing" row; the other two
// use just bug, idea, question and praise. The nudge follows the opener directly, with no answer
// in between, so it must make sense without one.
constexpr FeedbackTopic kGeneralTopics[] = {
    {"The app logs me out every few days.", "Sorry about that! Could you tell me which version you are on?",
     "Version %1, and it still happens after the update.", "It logged me out again this morning.",
     "bug", {"I keep getting signed out every couple of days.", "Every few days I have to sign in again."}},
    {"Could you add a dark mode?", "Thanks for the idea! Would you like it to follow the system setting?", "Yes, following the system would be perfect.",
     "Most of my other apps have one now.",
     "idea", {"A dark mode would be easier on my eyes at night.", "Any plans for a dark theme?"}},
    {"How do I change the e-mail address of my account?", "Open Settings, then Account, and tap your e-mail address. Did that work?",
     "It did, thank you!", "I can't find the place to change it.",
     "question", {"Where can I update the e-mail on my account?", "I have a new e-mail address. How do I change it in the app?"}},
    {"Great app, I use it every day.", "Thank you, that is lovely to hear!", "You're welcome, keep it up!", "The last update made it even better.",
     "praise", {"Really enjoying the app, thank you for making it.", "This has become one of my favourite apps."}},
    {"Notifications stopped arriving after the update.", "Thanks for the report! Which version are you on?",
     "Version %1. Notifications are allowed in the settings.", "Still no notifications today.",
     "bug", {"Since the update I get no notifications at all.", "The app hasn't sent me a notification since the last update."}},
    {"It crashes when I open the settings.", "Sorry about that! Could you tell me which version you are on?",
     "Version %1, and it still crashes after reinstalling.", "The rest of the app works, only the settings crash.",
     "bug", {"Opening the settings closes the app.", "The app crashes every time I tap Settings."}},
    {"Can I use the app on my tablet as well?", "Yes: install it on the tablet and sign in with the same account. Does that help?",
     "Yes, it's on both now. Thanks!", "I'd like to use it on my tablet in the evenings.",
     "question", {"Does the app work on a tablet too?", "Is there a way to have the app on my tablet and phone?"}},
    {"I was charged twice this month.", "Sorry about that! Could you send the order numbers of both charges?",
     "Sure, they are in the receipt e-mails from the 3rd.", "Both charges are still on my card statement.",
     "billing", {"My card shows two charges for this month's subscription.", "I see a double charge for the app this month."}},
    {"The widget on my home screen shows yesterday's figures.", "Thanks for telling us! Does it catch up once you open the app?",
     "Yes, it updates as soon as I open the app.", "It still showed yesterday's figures this morning.",
     "bug", {"My home screen widget is always a day behind.", "The widget doesn't update until I open the app."}},
    {"Is there a way to export my data?", "Yes: open Settings, then Export, and pick a file format. Did you find it?", "Found it, thank you!",
     "I'd like to keep a copy of everything I entered.",
     "question", {"How can I download everything I've entered?", "Can I get a copy of my data out of the app?"}},
};

} // namespace

// The topics of an app's made-up conversations.
std::pair<const FeedbackTopic *, int> feedbackTopicsOf(const QString &appName)
{
    // The whole name has to match, letter case included: "Focus Timer" gets its own table, while
    // "focus timer" or "Focus Timer Pro" goes on to the general one. If the demo app is renamed
    // elsewhere, this literal must change with it, or the app silently gets the general
    // conversations.
    if (appName == QLatin1String("Focus Timer"))
        return {kFocusTimerTopics, int(std::size(kFocusTimerTopics))};
    // The pointer leads to a constexpr array with static storage, so it stays valid for the whole
    // run and must not be deleted. The array becomes a bare pointer on the way out and loses its
    // length, which is why the count travels beside it. std::size takes that count from the array
    // itself, so adding a row needs no second edit.
    if (appName == QLatin1String("Pocket Notes"))
        return {kPocketNotesTopics, int(std::size(kPocketNotesTopics))};
    // Every other name ends here, the empty one included, so a caller gets neither a null pointer
    // nor a count of zero. Each table now holds ten rows, which makes 0 to 9 the valid indexes. A
    // number reduced by the returned count stays in range: 23 % 10 gives index 3, here the "Great
    // app" row.
    return {kGeneralTopics, int(std::size(kGeneralTopics))};
}

} // namespace standin
