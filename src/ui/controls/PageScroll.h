#pragma once
// The scroll area a screen's page sits in. It is no stop of the keyboard's path (its controls are;
// a focus stop that covers the page says nothing and shows no ring), and it brings whatever takes
// the focus inside it into sight, however the focus arrived: Tab from outside the page (the top
// bar, a banner) as well as from within, a click, a screen reader.
class QScrollArea;

namespace kit {

void makePageScroll(QScrollArea *scroll);

} // namespace kit
