#pragma once
// The scroll area a screen's page sits in. It is no stop of the keyboard's path (its controls are;
// a focus stop that covers the page says nothing and shows no ring), and it brings whatever takes
// the focus inside it into sight, however the focus arrived: Tab from outside the page (the top
// bar, a banner) as well as from within, a click, a screen reader.
class QScrollArea;
class QString;

namespace kit {

void makePageScroll(QScrollArea *scroll);

// A scroll area whose content holds nothing to focus (a conversation's messages, a wide chart): it
// is a stop of the keyboard's path itself, named `name`, so the arrows and Page Up/Down scroll it,
// and it draws the kit's focus ring while the keyboard brought the focus there.
void makeReadingScroll(QScrollArea *scroll, const QString &name);

} // namespace kit
