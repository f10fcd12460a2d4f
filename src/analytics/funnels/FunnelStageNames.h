#pragma once
// Stage names shared by every funnel-like diagram (onboarding and custom funnels, comparisons,
// saved views): a standard event reads by its one name ("trial_start" -> "Started a trial"), any
// other event key in snake case ("sign_up") as "Sign up".
#include <QString>
#include <QStringView>

// True when any character of the text is not "a"-"z", "0"-"9" or "_"; false for the empty text.
bool containsNonKeyCharacter(QStringView text);

// A snake-case key with "_" read as a blank and its first character upper-cased ("sign_up" ->
// "Sign up"); any other text (empty, or with a character that is not a key character) unchanged.
QString snakeKeyTitle(const QString &key);
// The display name of a stage from its label and key: the label when it differs from the key;
// else the standard event's name (analyticsEventName); else snakeKeyTitle of the key.
QString stageDisplayName(const QString &label, const QString &key);
