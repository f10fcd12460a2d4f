// The words of the platform: no text the application shows names another computer's platform
// (a Mac, its Keychain, Finder, the Mac's key symbols and key names, its System Settings).
//
// The check reads the string literals of src/ as the compiler does: comments, #include lines,
// the branches built only for macOS (#ifdef Q_OS_MACOS) and the literals of log statements are
// not texts a user of this build sees, and adjacent literals are one text. "Mac" where it names
// the Mac App Store platform (a store, a listing, a device) is a word of our own.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace platformwords {

struct Literal {
    int line = 0;
    QString text;
};

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Decodes the body of an ordinary (not raw) literal: the escapes C++ knows.
QString decodeEscapes(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c != QLatin1Char('\\') || i + 1 == body.size()) {
            out += c;
            continue;
        }
        const QChar e = body[++i];
        auto hexRun = [&](qsizetype maxDigits) {
            qsizetype n = 0;
            while (n < maxDigits && i + 1 + n < body.size() && QStringLiteral("0123456789abcdefABCDEF").contains(body[i + 1 + n]))
                ++n;
            const uint code = body.mid(i + 1, n).toString().toUInt(nullptr, 16);
            i += n;
            return code;
        };
        switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'u': {
            const char32_t code = hexRun(4);
            out += QString::fromUcs4(&code, 1);
            break;
        }
        case 'U': {
            const char32_t code = hexRun(8);
            out += QString::fromUcs4(&code, 1);
            break;
        }
        case 'x': out += QChar(char16_t(hexRun(2))); break;
        default:
            if (e.isDigit())
                break;  // an octal escape: no letter a rule looks for
            out += e;   // \" \' \\ \?
        }
    }
    return out;
}

// Whether a line of the preprocessor chooses the macOS build: #ifdef Q_OS_MACOS, #if defined(...).
bool choosesMacOnly(const QString &directive)
{
    static const QRegularExpression mac(QStringLiteral("\\bQ_OS_(MACOS|MAC|DARWIN|OSX)\\b"));
    if (!directive.contains(mac))
        return false;
    if (directive.startsWith(QLatin1String("ifndef")))
        return false;
    return !directive.contains(QRegularExpression(QStringLiteral("!\\s*(defined\\s*\\(?\\s*)?Q_OS_")));
}

// The literals of a C++ text that this (Linux) build can show a user.
QList<Literal> shownLiterals(const QString &source)
{
    static const QRegularExpression logCall(QStringLiteral("\\bq(C)?(Debug|Info|Warning|Critical|Fatal)\\b"));
    // A conditional block: whether its current branch is built for macOS only, and whether the
    // condition chose macOS (its #else is then the other platforms').
    struct Branch {
        bool macCondition;
        bool negatedMac;
        bool inMac;
    };
    QList<Branch> branches;
    auto inMacOnly = [&] {
        return std::any_of(branches.cbegin(), branches.cend(), [](const Branch &b) { return b.inMac; });
    };

    QList<Literal> out;
    const qsizetype n = source.size();
    int line = 1;
    qsizetype statementStart = 0;
    qsizetype lastLiteralEnd = -1;  // where the last literal ended, until code follows it
    bool atLineStart = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = source[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
            atLineStart = true;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A comment.
        if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('/')) {
            while (i < n && source[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && source[i + 1] == QLatin1Char('*')) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            line += int(QStringView(source).mid(i, stop - i).count(QLatin1Char('\n')));
            i = stop;
            continue;
        }
        // A line of the preprocessor.
        if (c == QLatin1Char('#') && atLineStart) {
            qsizetype end = i;
            while (end < n && (source[end] != QLatin1Char('\n') || (end > 0 && source[end - 1] == QLatin1Char('\\'))))
                ++end;
            const QString directive = source.mid(i + 1, end - i - 1).trimmed();
            if (directive.startsWith(QLatin1String("if"))) {
                const bool mac = directive.contains(QRegularExpression(QStringLiteral("\\bQ_OS_(MACOS|MAC|DARWIN|OSX)\\b")));
                const bool macOnly = choosesMacOnly(directive);
                branches.append({mac, mac && !macOnly, macOnly});
            } else if (directive.startsWith(QLatin1String("el")) && !branches.isEmpty()) {
                Branch &b = branches.last();
                // The other branch of a macOS condition is built where the condition is false.
                b.inMac = b.macCondition && b.negatedMac && directive.startsWith(QLatin1String("else"));
            } else if (directive.startsWith(QLatin1String("endif")) && !branches.isEmpty()) {
                branches.removeLast();
            }
            if (!directive.startsWith(QLatin1String("define"))) {
                line += int(QStringView(source).mid(i, end - i).count(QLatin1Char('\n')));
                i = end;
                continue;
            }
            i += 1 + directive.indexOf(QLatin1String("define")) + 6;  // a macro's literals are read
            atLineStart = false;
            continue;
        }
        atLineStart = false;
        // A character literal (not a digit separator: 1'000).
        if (c == QLatin1Char('\'') && !(i > 0 && source[i - 1].isDigit())) {
            qsizetype j = i + 1;
            while (j < n && source[j] != QLatin1Char('\'') && source[j] != QLatin1Char('\n'))
                j += source[j] == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int startLine = line;
            const bool raw = i > 0 && source[i - 1] == QLatin1Char('R');
            QString text;
            qsizetype end = i + 1;
            if (raw) {
                const qsizetype open = source.indexOf(QLatin1Char('('), i + 1);
                const QString delimiter = QLatin1Char(')') + source.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const qsizetype close = source.indexOf(delimiter, open + 1);
                text = source.mid(open + 1, close - open - 1);
                end = close + delimiter.size();
            } else {
                while (end < n && source[end] != QLatin1Char('"') && source[end] != QLatin1Char('\n'))
                    end += source[end] == QLatin1Char('\\') ? 2 : 1;
                text = decodeEscapes(QStringView(source).mid(i + 1, end - i - 1));
                ++end;
            }
            line += int(QStringView(source).mid(i, end - i).count(QLatin1Char('\n')));
            // Literals with only space or comments between them are one text.
            const bool adjacent = lastLiteralEnd >= 0 && !out.isEmpty();
            const bool shown = !inMacOnly() && !QStringView(source).mid(statementStart, i - statementStart).contains(logCall);
            if (adjacent)
                out.last().text += text;
            else
                out.append({shown ? startLine : -startLine, text});  // one not shown is dropped below
            lastLiteralEnd = end;
            i = end;
            continue;
        }
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            statementStart = i + 1;
        lastLiteralEnd = -1;
        // Skip an identifier or number as a whole (its last letter may prefix a literal: u8"", R"").
        if (isIdentifierChar(c)) {
            qsizetype j = i;
            while (j < n && isIdentifierChar(source[j]))
                ++j;
            i = j;
            continue;
        }
        ++i;
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const Literal &l) { return l.line <= 0; }), out.end());
    return out;
}

// The words that name another platform, each with what it names.
const QList<std::pair<QRegularExpression, QString>> &platformWords()
{
    static const QList<std::pair<QRegularExpression, QString>> words{
        // A Mac as the user's computer: an article or a determiner before it ("the Mac", "on any
        // Mac", "this Mac"). Not the store's platform: the Mac App Store, a Mac app or listing.
        {QRegularExpression(QStringLiteral("\\b(?i:this|that|your|my|our|their|his|her|the user['\u2019]s|the|a|an|any|every|each|another|one|some|no|"
                                           "same|other|which|whose) Mac\\b(?! App Store\\b)(?! apps?\\b)(?! listings?\\b)(?!-only\\b)"
                                           "(?! versions?\\b)(?! storefronts?\\b)(?! keywords?\\b)(?! rows?\\b)")),
         QStringLiteral("a Mac")},
        {QRegularExpression(QStringLiteral("\\bMac['\u2019]s\\b")), QStringLiteral("a Mac")},
        {QRegularExpression(QStringLiteral("\\bKeychain\\b")), QStringLiteral("the Keychain")},
        {QRegularExpression(QStringLiteral("\\bFinder\\b")), QStringLiteral("Finder")},
        {QRegularExpression(QStringLiteral("[\u2318\u2325\u2303]")), QStringLiteral("a Mac key symbol")},
        {QRegularExpression(QStringLiteral("\\b(Cmd|Command|Option|Control)[-+ ](click|key|[A-Z0-9]\\b)|\\bCmd\\b")), QStringLiteral("a Mac key")},
        {QRegularExpression(QStringLiteral("\\bSystem (Settings|Preferences)\\b")), QStringLiteral("the Mac's settings")},
        {QRegularExpression(QStringLiteral("\\bTouch ID\\b")), QStringLiteral("Touch ID")},
    };
    return words;
}

// "line: text (what it names)" for every shown literal of a text that names another platform.
QStringList platformTexts(const QString &source)
{
    QStringList found;
    for (const Literal &l : shownLiterals(source)) {
        for (const auto &[word, names] : platformWords()) {
            if (l.text.contains(word)) {
                found << QStringLiteral("%1: \"%2\" (names %3)").arg(l.line).arg(l.text, names);
                break;
            }
        }
    }
    return found;
}

QString sourceRoot()
{
    // This file lies in tests/app of the checkout.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../src"));
}

} // namespace platformwords

class TestPlatformWords : public QObject {
    Q_OBJECT
private slots:
    void readsTheTextsAUserSees_data();
    void readsTheTextsAUserSees();
    void noShownTextNamesAnotherPlatform();
};

void TestPlatformWords::readsTheTextsAUserSees_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("found");
    const QStringList none;
    QTest::newRow("a label") << R"(label(QStringLiteral("On this Mac"));)" << QStringList{R"(1: "On this Mac" (names a Mac))"};
    QTest::newRow("the store") << R"(QStringLiteral("Open in the Mac App Store"); QStringLiteral("Mac");)" << none;
    QTest::newRow("comments") << "// On this Mac\n/* this Mac's Keychain\n */ int x;" << none;
    QTest::newRow("include") << "#include \"service/Keychain.h\"\n" << none;
    QTest::newRow("log line") << "qWarning() << \"Keychain write failed\";\nqCDebug(cat) << \"Finder\";" << none;
    QTest::newRow("escapes") << R"(QStringLiteral("Couldn\u2019t save to this Mac\u2019s Keychain");)"
                             << QStringList{QStringLiteral("1: \"Couldn\u2019t save to this Mac\u2019s Keychain\" (names a Mac)")};
    QTest::newRow("adjacent literals") << "x(QStringLiteral(\"Stored in this \"\n  \"Mac's disk\"));"
                                       << QStringList{R"(1: "Stored in this Mac's disk" (names a Mac))"};
    QTest::newRow("raw literal") << R"--(auto s = R"(Show in Finder)";)--" << QStringList{R"(1: "Show in Finder" (names Finder))"};
    QTest::newRow("character quote") << "char q = '\"';\nauto s = QStringLiteral(\"Kept in the Keychain\");"
                                     << QStringList{R"(2: "Kept in the Keychain" (names the Keychain))"};
    QTest::newRow("macOS branch") << "#ifdef Q_OS_MACOS\nreturn QStringLiteral(\"\\u2318\");\n#else\nreturn QStringLiteral(\"Ctrl\");\n#endif"
                                  << none;
    QTest::newRow("other branch") << "#ifndef Q_OS_MACOS\nreturn QStringLiteral(\"\\u2325-click\");\n#else\nreturn QStringLiteral(\"\\u2318\");\n#endif"
                                  << QStringList{QStringLiteral("2: \"\u2325-click\" (names a Mac key symbol)")};
    QTest::newRow("Linux keys") << R"(QStringLiteral("Tip: Ctrl-click a keyword, Shift-click for a range"); QStringLiteral("Optional steps");)" << none;
    QTest::newRow("Mac keys") << R"(a("Option-click to add"); b("Press Cmd+C"); c("Command-click");)"
                              << QStringList{R"(1: "Option-click to add" (names a Mac key))", R"(1: "Press Cmd+C" (names a Mac key))",
                                             R"(1: "Command-click" (names a Mac key))"};
    QTest::newRow("settings") << R"(QStringLiteral("Open System Settings to allow it."))"
                              << QStringList{R"(1: "Open System Settings to allow it." (names the Mac's settings))"};
    // A Mac as the computer, whatever the article or determiner before it; the store's platform stays.
    QTest::newRow("the Mac") << R"(a("Copied on the Mac"); b("The Mac keeps it"); c("Works on any Mac."); d("Sign in on a Mac");)"
                             << QStringList{R"(1: "Copied on the Mac" (names a Mac))", R"(1: "The Mac keeps it" (names a Mac))",
                                            R"(1: "Works on any Mac." (names a Mac))", R"(1: "Sign in on a Mac" (names a Mac))"};
    QTest::newRow("each Mac") << R"(a("Each Mac signs in once"); b("on another Mac"); c("Stored on one Mac only");)"
                              << QStringList{R"(1: "Each Mac signs in once" (names a Mac))", R"(1: "on another Mac" (names a Mac))",
                                             R"(1: "Stored on one Mac only" (names a Mac))"};
    QTest::newRow("the Mac platform")
        << R"(a("Search the Mac App Store"); b("a Mac app"); c("The keyword field is the Mac listing's own."); d("iPhone, iPad and Mac");)"
           R"( e("Apple does not publish ratings for Mac-only apps."); f("Any Mac apps?"); g("Mac");)"
        << none;
    QTest::newRow("keyring") << R"(QStringLiteral("Stored in your keyring on this computer."); QStringLiteral("The keyring is locked.");)" << none;
}

void TestPlatformWords::readsTheTextsAUserSees()
{
    QFETCH(QString, source);
    QFETCH(QStringList, found);
    QCOMPARE(platformwords::platformTexts(source), found);
}

void TestPlatformWords::noShownTextNamesAnotherPlatform()
{
    const QString root = platformwords::sourceRoot();
    QVERIFY2(QFileInfo::exists(root + QStringLiteral("/app/Application.cpp")), qPrintable(root));
    QStringList found;
    int files = 0;
    bool sawOwnText = false;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(file.readAll());
        ++files;
        for (const QString &text : platformwords::platformTexts(source))
            found << QDir(root).relativeFilePath(path) + QLatin1Char(':') + text;
        // A text of the store's platform, which stays.
        if (path.endsWith(QLatin1String("ui/StorePlatform.cpp"))) {
            const auto literals = platformwords::shownLiterals(source);
            sawOwnText = std::any_of(literals.cbegin(), literals.cend(), [](const platformwords::Literal &l) {
                return l.text == QLatin1String("Mac App Store");
            });
        }
    }
    // The walk read the sources it was meant to, and read their texts.
    QVERIFY(files > 300);
    QVERIFY(sawOwnText);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestPlatformWords)
#include "tst_platform_words.moc"
