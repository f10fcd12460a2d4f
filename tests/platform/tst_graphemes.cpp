// Characters as the user sees them: counting them and cutting a text to its first few, never
// splitting an accent from its letter, a flag's pair of letters or a joined emoji.
#include "platform/Graphemes.h"

#include <QTest>

namespace {

// Two UTF-16 units but one visible character, so counting units would give 2 where the rows expect
// 1.
const QString eAcute = QStringLiteral("e\u0301");                                                        // e + combining acute
// Eleven UTF-16 units: four surrogate pairs and three zero-width joiners.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");  // four people joined
// A flag is two regional indicator symbols, here C and H, four UTF-16 units in all.
const QString swiss = QStringLiteral("\U0001F1E8\U0001F1ED");
const QString french = QStringLiteral("\U0001F1EB\U0001F1F7");

} // namespace

class TestGraphemes : public QObject {
    Q_OBJECT
private slots:
    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("first");
        QTest::newRow("empty") << QString() << 0 << 3 << QString();
        QTest::newRow("ASCII cut") << QStringLiteral("abcdef") << 6 << 4 << QStringLiteral("abcd");
        QTest::newRow("ASCII exactly the limit") << QStringLiteral("abcd") << 4 << 4 << QStringLiteral("abcd");
        QTest::newRow("limit larger than the text") << QStringLiteral("abc") << 3 << 10 << QStringLiteral("abc");
        QTest::newRow("limit 0") << QStringLiteral("abc") << 3 << 0 << QString();
        QTest::newRow("negative limit") << QStringLiteral("abc") << 3 << -2 << QString();
        // Six units but four characters; a limit of 3 must keep four units, since the third
        // character takes two.
        QTest::newRow("accent kept with its letter") << QStringLiteral("ab") + eAcute + eAcute << 4 << 3 << QStringLiteral("ab") + eAcute;
        QTest::newRow("accents only") << eAcute + eAcute + eAcute << 3 << 2 << eAcute + eAcute;
        QTest::newRow("joined family is one") << family + QStringLiteral("x") + family << 3 << 1 << family;
        QTest::newRow("joined family whole") << QStringLiteral("a") + family << 2 << 2 << QStringLiteral("a") + family;
        // Six indicators follow each other with no separator, so they have to be paired from the
        // start: 6 / 2 = 3 flags, and a limit of 2 keeps the first four.
        QTest::newRow("flags in pairs") << swiss + french + swiss << 3 << 2 << swiss + french;
        QTest::newRow("flag not halved") << QStringLiteral("x") + swiss << 2 << 1 << QStringLiteral("x");
        // Thirteen units exceed the limit of 5, yet there are only two characters, so nothing may
        // be cut.
        QTest::newRow("more units than limit, fewer characters") << family + eAcute << 2 << 5 << family + eAcute;
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(QString, first);
        // The count covers the whole text, whatever the row's limit.
        QCOMPARE(platform::graphemeCount(text), count);
        QCOMPARE(platform::firstGraphemes(text, limit), first);
    }
};

QTEST_APPLESS_MAIN(TestGraphemes)
#include "tst_graphemes.moc"
