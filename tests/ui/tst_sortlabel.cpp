// SortLabel: the title is drawn upper-cased, the glyph follows the sort, hover brightens an
// inactive header, and a click runs the owner's action (which applies SortState's header rule).
#include "support/TestSupport.h"
#include "ui/SortState.h"
#include "ui/Theme.h"
#include "ui/controls/SortLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

namespace {
// Sort keys for SortState<Column>; the tests compare its field against these values.
enum class Column { name, score };

// Puts the label into its hovered state without a real cursor. sendEvent() delivers at once, so
// the caller can check colours on the next line, and it takes no ownership, so the event may live
// on the stack. The three points are the local, scene and global positions.
void enter(QWidget *w)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &event);
}

// Counterpart of enter(). A leave event carries no position, so a plain QEvent of that type is
// enough.
void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}
} // namespace

class SortLabelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerAppFonts(); }

    void textGlyphAndAccessibility()
    {
        // The flags are active, then ascending. Ascending is true here but the header is inactive,
        // so the neutral double chevron must win over the arrow.
        SortLabel label(QStringLiteral("Popularity"), false, true);
        QCOMPARE(label.displayTitle(), QStringLiteral("POPULARITY"));
        QCOMPARE(label.glyphName(), QStringLiteral("chevron.up.chevron.down"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(iface);
        // The accessible name keeps the title as it was given; only the drawn form is upper-cased.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Popularity"));
        QCOMPARE(iface->role(), QAccessible::ColumnHeader);
        QVERIFY(iface->text(QAccessible::Value).isEmpty());

        // The same iface is kept across setSort(), so its value has to be read from the label's
        // current state and not from a copy made at creation.
        label.setSort(true, true);
        QCOMPARE(label.glyphName(), QStringLiteral("arrow.up"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Sorted ascending"));
        label.setSort(true, false);
        QCOMPARE(label.glyphName(), QStringLiteral("arrow.down"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Sorted descending"));
        // The full title always fits: the header never truncates it.
        const int before = label.sizeHint().width();
        // Built active and descending, as label is by now, so both carry the same glyph and the
        // extra width can only come from the title.
        SortLabel longer(QStringLiteral("Popularity and more"), true, false);
        QVERIFY(longer.sizeHint().width() > before);
    }

    void hoverColours()
    {
        SortLabel label(QStringLiteral("Score"), false, false);
        label.show();
        QCOMPARE(label.titleColor(), Theme::textSecondary());
        QCOMPARE(label.glyphColor(), Theme::opacity(Theme::textSecondary(), 0.4));
        enter(&label);
        QVERIFY(label.isHovering());
        QCOMPARE(label.titleColor(), Theme::textPrimary());
        // Hover lifts the title to the primary colour but leaves the glyph in the secondary one,
        // only less faded. Only an active sort gives both the primary colour.
        QCOMPARE(label.glyphColor(), Theme::opacity(Theme::textSecondary(), 0.9));
        leave(&label);
        QVERIFY(!label.isHovering());
        // Set after leave(), so the primary colours below come from the sort and not from a
        // leftover hover.
        label.setSort(true, true);
        QCOMPARE(label.titleColor(), Theme::textPrimary());
        QCOMPARE(label.glyphColor(), Theme::textPrimary());
    }

    // Two headers of one table driven the way a screen drives them.
    void clicksApplyTheHeaderRule()
    {
        std::optional<SortState<Column>> sort;
        SortLabel *name = nullptr;
        SortLabel *score = nullptr;
        // The click actions need refresh and refresh needs both labels, so it works through
        // pointers that are filled in before the first click. Testing sort first keeps an empty
        // optional from being read.
        auto refresh = [&] {
            name->setSort(sort && sort->field == Column::name, sort && sort->ascending);
            score->setSort(sort && sort->field == Column::score, sort && sort->ascending);
        };
        // The last argument of select() is the direction of a column's first click: ascending for
        // the name, descending for the score.
        SortLabel nameLabel(QStringLiteral("Name"), false, false, [&] {
            sort = SortState<Column>::select(sort, Column::name, true);
            refresh();
        });
        SortLabel scoreLabel(QStringLiteral("Score"), false, false, [&] {
            sort = SortState<Column>::select(sort, Column::score, false);
            refresh();
        });
        name = &nameLabel;
        score = &scoreLabel;
        // mouseClick() without a position aims at the centre of the widget, here at its natural
        // size although neither label is shown.
        nameLabel.resize(nameLabel.sizeHint());
        scoreLabel.resize(scoreLabel.sizeHint());

        QTest::mouseClick(&scoreLabel, Qt::LeftButton);
        QVERIFY(sort && sort->field == Column::score && !sort->ascending);
        QVERIFY(scoreLabel.isActive() && !nameLabel.isActive());
        QCOMPARE(scoreLabel.glyphName(), QStringLiteral("arrow.down"));

        QTest::mouseClick(&scoreLabel, Qt::LeftButton);
        QVERIFY(sort->ascending);
        QCOMPARE(scoreLabel.glyphName(), QStringLiteral("arrow.up"));
        // The cycle has two steps and no unsorted third one: descending, ascending, then
        // descending again.
        QTest::mouseClick(&scoreLabel, Qt::LeftButton);
        QVERIFY(!sort->ascending);

        // Another column starts at its own first-click direction whatever the previous one was.
        QTest::mouseClick(&nameLabel, Qt::LeftButton);
        QVERIFY(sort->field == Column::name && sort->ascending);
        QVERIFY(nameLabel.isActive() && !scoreLabel.isActive());
        QCOMPARE(scoreLabel.glyphName(), QStringLiteral("chevron.up.chevron.down"));

        // A click is not a toggle of the button itself; the keyboard press runs the action too.
        QVERIFY(!nameLabel.isChecked());
        nameLabel.setFocus();
        // click() involves no mouse event. The name was sorted ascending by the click before, so
        // this one flips it to descending.
        nameLabel.click();
        QVERIFY(sort->field == Column::name && !sort->ascending);
    }
};

// The Q_OBJECT class lives in this .cpp, so its moc output is included after it.
QTEST_MAIN(SortLabelTest)
#include "tst_sortlabel.moc"
