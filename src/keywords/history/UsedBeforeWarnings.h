#pragma once
// The used-before warnings under the metadata optimizer's draft keyword field: one amber row per
// past term that the draft repeats, with how long it ran, the verdict and the note the user gave it.
// Only presents: the matches come from usedBeforeTerms().
#include "keywords/history/KeywordHistoryModels.h"

#include <QWidget>

class QVBoxLayout;

class UsedBeforeWarnings : public QWidget {
    Q_OBJECT
public:
    UsedBeforeWarnings(QList<PastKeywordTerm> matches, bool showLocale, QWidget *parent = nullptr);

    const QList<PastKeywordTerm> &matches() const { return m_matches; }
    bool showLocale() const { return m_showLocale; }

    // "photo editor: used before, ran in 3 versions over 2 runs (en-GB)": the headline as plain text.
    static QString headline(const PastKeywordTerm &match, bool showLocale);
    // The rows, one per match, in order; each row's objectName is the match's id.
    QList<QWidget *> rows() const;

private:
    QList<PastKeywordTerm> m_matches;
    bool m_showLocale = false;
    QList<QWidget *> m_rows;
};
