#pragma once
// Stage names shared by every funnel-like diagram (onboarding and custom funnels, comparisons,
// paths): an event key in snake case ("sign_up") reads as "Sign up".
#include <QString>
#include <QStringView>

// True when any character of the text is not "a"-"z", "0"-"9" or "_"; false for the empty text.
bool containsNonKeyCharacter(QStringView text);

// The display name of a stage from its label and key: the label when it differs from the key;
// else, for a non-empty snake-case key, the key with "_" read as a blank and its first character
// upper-cased; else the label.
QString stageDisplayName(const QString &label, const QString &key);
