// One typeface: every visible text of the signed-out screens and of the research screen resolves to
// Instrument Sans (or its tabular-digits companion), and every character of it is one the face
// draws, so nothing falls back to the system's sans serif. Flags and other emoji are the only
// characters left to the emoji font. Shortcut hints name the platform's keys.
#include "app/signin/LoginView.h"
#include "app/signin/RegisterView.h"
#include "app/signin/TwoFactorView.h"
#include "app/AppRouter.h"
#include "keywords/research/KeywordResearchView.h"
#include "keywords/research/ResearchTestKit.h"
#include "ui/Theme.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/SelectionControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTest>

namespace {

bool leftToEmojiFont(char32_t c)
{
    return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F || c == 0x200D || (c >= 0xE0000 && c <= 0xE007F);
}

// The texts a widget shows with its own font.
QStringList textsOf(QWidget *w)
{
    QStringList texts;
    if (auto *label = qobject_cast<QLabel *>(w)) {
        texts << (label->textFormat() == Qt::RichText ? QString() : label->text());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        texts << edit->text() << edit->placeholderText();
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        texts << button->text();
    }
    texts.removeAll(QString());
    return texts;
}

// "<class> '<text>': <problem>" for every visible text that leaves the app's typeface.
QStringList offenders(QWidget *root)
{
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        QStringList texts = textsOf(w);
        QFont font = w->font();
        if (texts.isEmpty() && !w->accessibleName().isEmpty() && !qobject_cast<QLabel *>(w) && !qobject_cast<QLineEdit *>(w)) {
            // A kit control draws its label itself with appFont; its label must be drawable in it.
            texts << w->accessibleName();
            font = appFont(13);
        }
        if (texts.isEmpty())
            continue;
        const QString family = QFontInfo(font).family();
        const bool ours = family == QLatin1String("Instrument Sans") || family == QLatin1String("Instrument Sans Tabular");
        const QRawFont raw = QRawFont::fromFont(font);
        for (const QString &text : texts) {
            if (!ours) {
                out << QStringLiteral("%1 '%2': family %3").arg(QString::fromLatin1(w->metaObject()->className()), text, family);
                continue;
            }
            for (char32_t c : text.toUcs4()) {
                if (QChar::isSpace(c) || leftToEmojiFont(c) || raw.supportsCharacter(c))
                    continue;
                out << QStringLiteral("%1 '%2': U+%3 not in %4")
                           .arg(QString::fromLatin1(w->metaObject()->className()), text,
                                QString::number(uint(c), 16).toUpper(), family);
            }
        }
    }
    return out;
}

} // namespace

class OneTypefaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_one_typeface"));
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void signedOutScreens()
    {
        ResearchEnv env;
        for (QWidget *screen : std::initializer_list<QWidget *>{new LoginView(env.auth), new RegisterView(env.auth),
                                                                new TwoFactorView(env.auth)}) {
            std::unique_ptr<QWidget> owner(screen);
            screen->resize(1100, 760);
            screen->show();
            QCoreApplication::processEvents();
            const QStringList bad = offenders(screen);
            QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
        }
    }

    void researchScreen()
    {
        ResearchEnv env;
        AppRouter router;
        KeywordResearchView view(*env.model, &router);
        view.resize(1180, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        env.waitUntil([&] { return !env.model->storefronts().isEmpty(); });
        QStringList bad = offenders(&view);
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("empty state:\n") + bad.join(QLatin1Char('\n'))));

        env.model->setInput(QStringLiteral("photo editor, meditation"));
        view.submit();
        QVERIFY(env.settleTasks());
        QTRY_VERIFY(view.table()->isVisible());
        view.results().toggleSelection(QStringLiteral("meditation"));
        QCoreApplication::processEvents();
        bad = offenders(&view);
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("with results:\n") + bad.join(QLatin1Char('\n'))));
    }

    // Hints name the keys Linux users press.
    void shortcutHintsNameLinuxKeys()
    {
        QCOMPARE(kit::selectionHintText(), QStringLiteral("Ctrl-click toggle \u00b7 Shift-click range"));
        SelectionToolbar bar;
        bar.show();
        bool found = false;
        for (QLabel *label : bar.findChildren<QLabel *>())
            found = found || label->text() == kit::selectionHintText();
        QVERIFY(found);
    }
};

QTEST_MAIN(OneTypefaceTest)
#include "tst_one_typeface.moc"
