// Behaviour of the kit's controls, offscreen: clicks, disabled and loading buttons, pill
// selection, selection controls, filter pills, the offline banner, country pickers, the keyword
// filter popover, the store switch, badges, Lux fields and the key form, accessibility roles, and
// a text's links on the keyboard's path.
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Badges.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/LinkLabel.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/PageStack.h"
#include "ui/controls/PulseDot.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/StatTiles.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TextLinkButton.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxFrame.h"
#include "ui/lux/LuxKeyForm.h"
#include "support/ShownToolTips.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QLayout>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QAccessibleInterface *a11y(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w);
}

void controlsHover(QWidget *w)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &enter);
}

// The focus events a screen reader would hear, in order: "link one", "text Open one or …".
QStringList &controlsFocusEvents()
{
    static QStringList events;
    return events;
}

void recordFocusEvent(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    if (iface && event->child() >= 0)
        iface = iface->child(event->child());
    if (!iface)
        return;
    const QString kind = iface->role() == QAccessible::Link ? QStringLiteral("link ") : iface->role() == QAccessible::StaticText ? QStringLiteral("text ") : QStringLiteral("other ");
    controlsFocusEvents() << kind + iface->text(QAccessible::Name);
}

const QList<Storefront> kStorefronts = {{QStringLiteral("us"), QStringLiteral("United States")},
                                        {QStringLiteral("de"), QStringLiteral("Germany")},
                                        {QStringLiteral("fr"), QStringLiteral("France")},
                                        {QStringLiteral("bd"), QStringLiteral("Bangladesh")}};
} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void appButtonClicksAndDisabledState()
    {
        AppButton button(QStringLiteral("Track app"), QStringLiteral("plus"), AppButtonVariant::primary);
        button.show();
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // Loading draws a spinner only: the action still runs.
        button.setLoading(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        button.setEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        // Entering a disabled button never sets hover.
        controlsHover(&button);
        QVERIFY(!button.isHovering());
        QCOMPARE(button.height(), 36);

        QCOMPARE(a11y(&button)->role(), QAccessible::Button);
        QCOMPARE(a11y(&button)->text(QAccessible::Name), QStringLiteral("Track app"));
        AppButton icon(std::nullopt, QStringLiteral("arrow.clockwise"), AppButtonVariant::outline, AppButtonSize::icon);
        icon.setFullWidth(true);
        QCOMPARE(icon.sizeHint(), QSize(36, 36));
        QCOMPARE(icon.maximumWidth(), 36);
        QCOMPARE(icon.accessibleName(), QString());
        icon.setAccessibilityLabel(QStringLiteral("Refresh"));
        QCOMPARE(icon.accessibleName(), QStringLiteral("Refresh"));
    }

    void controlsFollowAnAppearanceSwitch()
    {
        Theme::shared().setAppearance(Theme::Appearance::light);
        DeltaText delta(5, true);
        AppTextField field(QStringLiteral("Search"));
        AppButton button(QStringLiteral("Go"), std::nullopt, AppButtonVariant::primary);
        QCOMPARE(delta.palette().color(QPalette::WindowText), Theme::textColor(Theme::Role::positiveGreen, false));
        Theme::shared().setAppearance(Theme::Appearance::dark);
        QCOMPARE(delta.palette().color(QPalette::WindowText), Theme::textColor(Theme::Role::positiveGreen, true));
        QCOMPARE(field.lineEdit()->palette().color(QPalette::Text), Theme::color(Theme::Role::textPrimary, true));
        QCOMPARE(button.currentColors().fill, Theme::color(Theme::Role::textPrimary, true));
        Theme::shared().setAppearance(Theme::Appearance::light);
        QCOMPARE(field.lineEdit()->palette().color(QPalette::PlaceholderText), Theme::color(Theme::Role::textTertiary, false));
    }

    // A focus ring shows focus that the keyboard moved (Tab, Shift+Tab), not focus a sheet gave a
    // control on opening or a click gave it: the ring must never read as a second selection.
    void focusRingOnlyForKeyboardFocus()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
        auto *pills = new SegmentedPills({{QStringLiteral("7d"), 7}, {QStringLiteral("30d"), 30}}, 30);
        layout->addWidget(done);
        layout->addWidget(pills);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *pill = pills->findChildren<PlainButton *>().value(0);
        QVERIFY(pill);
        for (QWidget *control : {static_cast<QWidget *>(done), static_cast<QWidget *>(pill)}) {
            // The ring stands outside the control: the window round it is looked at.
            const auto shot = [&window, control] {
                return window.grab(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).adjusted(-4, -4, 4, 4)).toImage();
            };
            control->clearFocus();
            const QImage plain = shot();
            control->setFocus(Qt::OtherFocusReason);
            QVERIFY(control->hasFocus());
            QCOMPARE(shot(), plain);
            control->clearFocus();
            control->setFocus(Qt::MouseFocusReason);
            QCOMPARE(shot(), plain);
            control->clearFocus();
            control->setFocus(Qt::TabFocusReason);
            QVERIFY(shot() != plain);
            // The window going to the back and returning keeps the ring the keyboard gave.
            control->setFocus(Qt::ActiveWindowFocusReason);
            QVERIFY(shot() != plain);
        }
    }

    // A tab's page that hides, or content retired, while a stop inside holds the focus: the focus
    // goes unringed to the page that shows (or the frame the content stood in), not on to the
    // page's first stop above, and the page stays scrolled where it was.
    void hiddenContentHandsTheFocusOn()
    {
        QScrollArea scroll;
        kit::makePageScroll(&scroll);
        const kit::PageColumn column = kit::makePageColumn(&scroll, 600);
        auto *first = new AppButton(QStringLiteral("First"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small);
        column.layout->addWidget(first);
        auto *stack = new PageStack;
        const auto tall = [](const QString &title) {
            auto *page = new QWidget;
            auto *l = new QVBoxLayout(page);
            l->addSpacing(900);
            l->addWidget(new AppButton(title, std::nullopt, AppButtonVariant::secondary, AppButtonSize::small));
            return page;
        };
        stack->addWidget(tall(QStringLiteral("One")));
        stack->addWidget(tall(QStringLiteral("Two")));
        column.layout->addWidget(stack);
        auto *frame = new QWidget;
        auto *frameLayout = new QVBoxLayout(frame);
        QWidget *content = tall(QStringLiteral("Three"));
        frameLayout->addWidget(content);
        column.layout->addWidget(frame);
        scroll.resize(400, 300);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowActive(&scroll));
        const auto focusLast = [](QWidget *in) {
            QWidget *stop = in->findChildren<AppButton *>().constLast();
            stop->setFocus(Qt::TabFocusReason);
            return stop->hasFocus();
        };
        QVERIFY(focusLast(stack->widget(0)));
        const int scrolled = scroll.verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        stack->setCurrentIndex(1);
        QCOMPARE(QApplication::focusWidget(), stack->widget(1));
        QCOMPARE(scroll.verticalScrollBar()->value(), scrolled);
        QVERIFY(focusLast(content));
        kit::retire(content);
        QCOMPARE(QApplication::focusWidget(), frame);
        QVERIFY(!first->hasFocus());
    }

    // Deltas side by side read at one precision: "3.0%" beside "5.5%", "3%" beside "4%".
    void statStripDeltasShareAPrecision()
    {
        StatStrip strip;
        auto *a = new StatTile({QStringLiteral("Downloads"), QStringLiteral("7.0k"), 5.5, true, false, std::nullopt});
        auto *b = new StatTile({QStringLiteral("Purchases"), QStringLiteral("543"), -3.0, true, false, std::nullopt});
        strip.addWidget(a);
        strip.addWidget(b);
        QCOMPARE(a->deltaText()->text(), QStringLiteral("\u2191 5.5%"));
        QCOMPARE(b->deltaText()->text(), QStringLiteral("\u2193 3.0%"));
        StatStrip whole;
        auto *c = new StatTile({QStringLiteral("Installs"), QStringLiteral("12"), 4.0, true, false, std::nullopt});
        auto *d = new StatTile({QStringLiteral("Visitors"), QStringLiteral("80"), -3.0, true, false, std::nullopt});
        whole.addWidget(c);
        whole.addWidget(d);
        QCOMPARE(c->deltaText()->text(), QStringLiteral("\u2191 4%"));
        QCOMPARE(d->deltaText()->text(), QStringLiteral("\u2193 3%"));
    }

    void loadingButtonsReleaseTheSpinnerClock()
    {
        QVERIFY(!kit::SpinnerClock::shared().isRunning());
        auto *button = new AppButton(QStringLiteral("Saving"));
        auto *lux = new LuxButton(QStringLiteral("Signing in"));
        button->setLoading(true);
        lux->setLoading(true);
        button->show();
        lux->show();
        QVERIFY(kit::SpinnerClock::shared().isRunning());
        delete button;
        delete lux;
        QVERIFY(!kit::SpinnerClock::shared().isRunning());
    }

    // The pulse: full at the start, 35 % after 0.9 s, full again after 1.8 s; it runs on the
    // shared clock only while the dot is on screen and leaves it when hidden or deleted.
    void pulseDotPulsesOnlyOnScreen()
    {
        QCOMPARE(PulseDot::opacityAt(0), 1.0);
        QVERIFY(qAbs(PulseDot::opacityAt(900) - 0.35) < 1e-9);
        QCOMPARE(PulseDot::opacityAt(1800), 1.0);
        QVERIFY(PulseDot::opacityAt(450) < 1.0 && PulseDot::opacityAt(450) > 0.35);
        QVERIFY(!kit::SpinnerClock::shared().isRunning());
        auto *dot = new PulseDot;
        QCOMPARE(dot->size(), QSize(8, 8));
        QVERIFY(!dot->isPulsing());
        dot->show();
        QVERIFY(dot->isPulsing());
        QVERIFY(kit::SpinnerClock::shared().isRunning());
        dot->hide();
        QVERIFY(!dot->isPulsing());
        QVERIFY(!kit::SpinnerClock::shared().isRunning());
        dot->show();  // shown again, it pulses again
        QVERIFY(dot->isPulsing());
        delete dot;
        QVERIFY(!kit::SpinnerClock::shared().isRunning());
    }

    // A button shown under a resting pointer is entered where it first lands (a result row built
    // while the pointer stands there); once its layout moves it from under the pointer it shows no
    // hover, as no pointer is over it. One the layout leaves under the pointer keeps its hover.
    // Both kinds of the kit's buttons.
    void hoverLeavesAButtonItsLayoutMovedAway()
    {
        QWidget host;
        host.resize(320, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *add = new AppButton(QStringLiteral("Add"), std::nullopt, AppButtonVariant::primary, AppButtonSize::small, &host);
        auto *link = new TextLinkButton(QStringLiteral("View status"), appFont(13), 0, &host);
        const QList<std::pair<QAbstractButton *, std::function<bool()>>> buttons = {
            {add, [add] { return add->isHovering(); }}, {link, [link] { return link->isHovering(); }}};
        for (const auto &[button, hovering] : buttons) {
            for (const bool moved : {true, false}) {
                button->move(10, 10);
                button->show();
                const QPoint pointer = host.mapToGlobal(QPoint(14, 14));
                QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(pointer));
                QCoreApplication::sendEvent(button, &enter);
                QVERIFY(hovering());
                if (moved)
                    button->move(180, 140);  // placed by its layout, away from the pointer
                QTest::qWait(20);
                QCoreApplication::processEvents();
                QCOMPARE(hovering(), !moved);
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(button, &leave);
            }
        }
    }

    void hoverStaysWhenDisabledUnderThePointer()
    {
        AppButton button(QStringLiteral("Save"), std::nullopt, AppButtonVariant::secondary);
        controlsHover(&button);
        QVERIFY(button.isHovering());
        button.setEnabled(false);
        QVERIFY(button.isHovering());
        QCOMPARE(button.currentColors().fill, Theme::hairline());
        QCOMPARE(button.currentColors().opacity, 0.5);
        AppButton primary(QStringLiteral("Save"), std::nullopt, AppButtonVariant::primary);
        controlsHover(&primary);
        primary.setEnabled(false);
        QCOMPARE(primary.currentColors().fill, Theme::subtleFill());
        QCOMPARE(primary.currentColors().opacity, 0.5);
    }

    void segmentedPillsWriteTheSelection()
    {
        SegmentedPills pills({{QStringLiteral("30 days"), 30}, {QStringLiteral("90 days"), 90}}, 365);
        pills.show();
        QSignalSpy written(&pills, &SegmentedPills::selectionChanged);
        auto *first = static_cast<SegmentedPills::PillButton *>(pills.pills().at(0));
        auto *second = static_cast<SegmentedPills::PillButton *>(pills.pills().at(1));
        QVERIFY(!first->isSelected() && !second->isSelected());
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(written.count(), 1);
        QCOMPARE(written.last().first().toInt(), 90);
        QVERIFY(second->isSelected());
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(written.count(), 2);  // the same value is written again
        pills.setSelection(30);
        QVERIFY(first->isSelected() && !second->isSelected());
        controlsHover(second);
        QCOMPARE(second->textColor(), Theme::textPrimary());
        QVERIFY(a11y(first)->state().selected);
        QCOMPARE(a11y(first)->role(), QAccessible::Button);
    }

    void selectionControls()
    {
        SelectionCheckbox header(true);
        SelectionCheckbox row(false);
        QCOMPARE(a11y(&header)->role(), QAccessible::CheckBox);
        QCOMPARE(a11y(&header)->text(QAccessible::Name), QStringLiteral("Select all"));
        QCOMPARE(a11y(&row)->text(QAccessible::Name), QStringLiteral("Select"));
        QCOMPARE(a11y(&row)->text(QAccessible::Value), QStringLiteral("Not selected"));
        header.setState(true, true);
        QCOMPARE(header.symbolName(), QStringLiteral("minus.square.fill"));
        QCOMPARE(a11y(&header)->text(QAccessible::Value), QStringLiteral("Partially selected"));
        QVERIFY(a11y(&header)->state().checkStateMixed);
        // The owner toggles: a click does not flip the box by itself.
        QSignalSpy clicked(&row, &QAbstractButton::clicked);
        row.show();
        QTest::mouseClick(&row, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!row.isOn());

        SelectionToolbar withRemove(true);
        SelectionToolbar without(false);
        QVERIFY(withRemove.removeButton());
        QVERIFY(!without.removeButton());
        QCOMPARE(without.findChildren<AppButton *>().size(), 2);
        without.setCount(1204);
        QCOMPARE(without.countText(), QStringLiteral("1,204 selected"));
        // Cleared, the toolbar fades out still showing the count it had.
        without.setCount(0);
        QCOMPARE(without.count(), 0);
        QCOMPARE(without.accessibleName(), QStringLiteral("1,204 selected"));
        QVERIFY(without.findChild<QLabel *>()->text() == QStringLiteral("1,204 selected"));
        QSignalSpy cleared(&without, &SelectionToolbar::clearRequested);
        without.clearButton()->click();
        QCOMPARE(cleared.count(), 1);
    }

    void filterPillAndBanner()
    {
        FilterPill pill(QStringLiteral("Ranked"), 0, false);
        pill.show();
        QSignalSpy clicked(&pill, &QAbstractButton::clicked);
        QTest::mouseClick(&pill, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!pill.isActive());
        QCOMPARE(a11y(&pill)->text(QAccessible::Value), QStringLiteral("0"));
        pill.setActive(true);
        QVERIFY(a11y(&pill)->state().checked);
        pill.setEnabled(false);
        QTest::mouseClick(&pill, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);

        OfflineBanner banner;
        auto labels = banner.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(),
                 QString::fromUtf8("Offline - showing your saved data. Live updates resume when you\u2019re back online."));
        QVERIFY(labels.first()->wordWrap());
        QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
    }

    void countryPickerSearchesAndPicks()
    {
        QWidget window;
        auto *picker = new CountryPicker(kStorefronts, QStringLiteral("us"), &window);
        window.show();
        QCOMPARE(picker->triggerText(), QStringLiteral("United States"));
        QSignalSpy changed(picker, &CountryPicker::selectionChanged);
        QTest::mouseClick(picker, Qt::LeftButton);
        QVERIFY(picker->isShowing());
        QVERIFY(picker->popover()->isVisible());
        QTest::keyClicks(picker->searchField(), QStringLiteral(" ger "));
        QCOMPARE(picker->listView()->model()->rowCount(), 1);
        // Closing without a pick keeps the search text.
        picker->popover()->close();
        QVERIFY(!picker->isShowing());
        picker->open();
        QCOMPARE(picker->searchField()->text(), QStringLiteral(" ger "));
        const QModelIndex germany = picker->listView()->model()->index(0, 0);
        picker->listView()->scrollTo(germany);
        QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {},
                          picker->listView()->visualRect(germany).center());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(picker->selection(), QStringLiteral("de"));
        QCOMPARE(picker->query(), QString());
        QVERIFY(!picker->isShowing());
        QVERIFY(!picker->popover()->isVisible());
        QCOMPARE(a11y(picker)->text(QAccessible::Name), QStringLiteral("Germany"));

        picker->setSelection(QStringLiteral("zz"));
        QCOMPARE(picker->triggerText(), QStringLiteral("ZZ"));
        QVERIFY(!picker->selectedStorefront());
    }

    void countryListPicksByKeyboardAndScreenReader_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::newRow("Return") << false;
        QTest::newRow("default action") << true;
    }

    // Down from the search field, then Return, picks the country; so does a screen reader's press
    // on its row.
    void countryListPicksByKeyboardAndScreenReader()
    {
        QFETCH(bool, accessible);
        QWidget window;
        auto *picker = new CountryPicker(kStorefronts, QStringLiteral("us"), &window);
        window.show();
        QSignalSpy changed(picker, &CountryPicker::selectionChanged);
        picker->open();
        QTRY_VERIFY(picker->popover()->isVisible());
        QTest::keyClicks(picker->searchField(), QStringLiteral("ger"));
        QCOMPARE(picker->listView()->model()->rowCount(), 1);
        if (accessible) {
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(picker->listView());
            QVERIFY(list && list->tableInterface());
            QAccessibleInterface *row = list->tableInterface()->cellAt(0, 0);
            QVERIFY(row && row->actionInterface());
            QCOMPARE(row->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
            row->actionInterface()->doAction(row->actionInterface()->actionNames().value(0));
        } else {
            QVERIFY(QTest::qWaitForWindowActive(picker->popover()->window()));
            QTest::keyClick(picker->searchField(), Qt::Key_Down);
            QTRY_VERIFY(picker->listView()->hasFocus());
            QTest::keyClick(picker->listView(), Qt::Key_Return);
        }
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(picker->selection(), QStringLiteral("de"));
        QVERIFY(!picker->isShowing());
    }

    void countryFilterButtonOffersCountedCodes()
    {
        QWidget window;
        auto *button = new CountryFilterButton({QStringLiteral("us"), QStringLiteral("US"), QStringLiteral("de"),
                                                QStringLiteral("de"), QStringLiteral("fr")},
                                               kStorefronts, QString(), &window);
        window.show();
        const auto options = button->options();
        QCOMPARE(options.size(), 3);
        QCOMPARE(options.at(0).code, QStringLiteral("de"));
        QCOMPARE(options.at(1).code, QStringLiteral("us"));
        QCOMPARE(options.at(1).count, 2);
        QCOMPARE(options.at(2).code, QStringLiteral("fr"));
        QCOMPARE(button->triggerText(), QStringLiteral("All countries"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isShowing());
        const auto rows = button->rows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0)->label(), QStringLiteral("All countries"));
        QCOMPARE(rows.at(0)->count(), 5);
        QVERIFY(rows.at(0)->isSelected());
        QSignalSpy changed(button, &CountryFilterButton::selectionChanged);
        QTest::mouseClick(rows.at(2), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(button->selection(), QStringLiteral("us"));
        QCOMPARE(button->triggerText(), QStringLiteral("United States"));
        QVERIFY(!button->isShowing());

        CountryFilterButton empty({}, kStorefronts, QStringLiteral("jp"));
        QCOMPARE(empty.triggerText(), QStringLiteral("JP"));
        QVERIFY(empty.options().isEmpty());
    }

    void keywordFilterPopoverEditsTheState()
    {
        QWidget window;
        auto *button = new KeywordFilterButton(&window);
        button->setShowListingScope(true);
        button->setCountries({QStringLiteral("US"), QStringLiteral("us"), QStringLiteral("de")});
        button->setStorefronts(kStorefronts);
        window.show();
        QSignalSpy changed(button, &KeywordFilterButton::filterChanged);
        QCOMPARE(button->badgeText(), QString());
        button->toggle();
        QVERIFY(button->isShowing());
        QVERIFY(button->listingControl());
        QVERIFY(!button->clearButton()->isVisibleTo(button->popover()));
        // Two distinct countries: three rows in a list 81 high.
        const auto rows = button->countryRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(button->countryList()->height(), 81);
        QCOMPARE(rows.at(1)->code(), QStringLiteral("us"));
        QCOMPARE(rows.at(1)->count(), 2);
        QTest::mouseClick(rows.at(1), Qt::LeftButton);
        QCOMPARE(button->filter().country, QStringLiteral("us"));
        QVERIFY(button->popover()->isVisible());  // stays open after a choice

        QLineEdit *popMin = button->boundField(true, true)->lineEdit();
        QTest::keyClicks(popMin, QStringLiteral(" 42.5 "));
        QCOMPARE(button->filter().popMin, std::optional<int>(43));
        QLineEdit *diffMax = button->boundField(false, false)->lineEdit();
        QTest::keyClicks(diffMax, QStringLiteral("250"));
        QCOMPARE(button->filter().diffMax, std::optional<int>(100));
        QCOMPARE(button->badgeText(), QStringLiteral("3"));
        QVERIFY(button->clearButton()->isVisibleTo(button->popover()));
        QTest::mouseClick(button->clearButton(), Qt::LeftButton);
        QCOMPARE(button->filter(), KeywordFilterState{});
        QCOMPARE(popMin->text(), QString());
        QVERIFY(changed.count() >= 5);
        button->popover()->close();

        // Demand mode: band pills instead of popularity numbers.
        button->setDemandMode(true);
        button->setShowListingScope(false);
        button->setCountries({QStringLiteral("us")});
        button->toggle();
        QVERIFY(!button->listingControl());
        QVERIFY(!button->countryList());
        QCOMPARE(button->bandPills().size(), 5);
        QVERIFY(button->bandPills().at(0)->isSelected());  // "Any"
        QTest::mouseClick(button->bandPills().at(2), Qt::LeftButton);  // "Medium+"
        QCOMPARE(button->filter().popMin, std::optional<int>(42));
        QCOMPARE(button->filter().popMax, std::optional<int>());
        QVERIFY(button->bandPills().at(2)->isSelected());
        QCOMPARE(button->popover()->content()->width(), 310);
    }

    void platformSwitch()
    {
        PlatformSwitch sw(StorePlatform::ios);
        sw.show();
        QCOMPARE(a11y(&sw)->text(QAccessible::Name), QStringLiteral("Store"));
        const auto segments = sw.segments();
        QCOMPARE(segments.size(), 3);
        QCOMPARE(segments.at(0)->accessibleName(), QStringLiteral("App Store"));
        QCOMPARE(segments.at(1)->accessibleName(), QStringLiteral("Mac App Store"));
        QCOMPARE(segments.at(2)->accessibleName(), QStringLiteral("Google Play"));
        QSignalSpy changed(&sw, &PlatformSwitch::selectionChanged);
        QTest::mouseClick(segments.at(2), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sw.selection(), StorePlatform::android);
        int selected = 0;
        for (auto *s : segments)
            selected += a11y(s)->state().selected ? 1 : 0;
        QCOMPARE(selected, 1);
    }

    void badgesAndMeters()
    {
        RankBadge ranked(7, StorePlatform::ios, false);
        QCOMPARE(ranked.text(), QStringLiteral("#7"));
        RankBadge clock(std::nullopt, StorePlatform::android, true);
        QCOMPARE(clock.look(), RankBadge::Look::notChecked);
        QCOMPARE(clock.accessibleName(), QStringLiteral("Not checked yet"));
        RankBadge play(std::nullopt, StorePlatform::android, false);
        QCOMPARE(play.look(), RankBadge::Look::notInResults);
        QVERIFY(play.toolTip().startsWith(QStringLiteral("Not in Google Play's results.")));
        RankBadge none(std::nullopt, StorePlatform::ios, false);
        QCOMPARE(none.text(), QStringLiteral("-"));

        MetricBadge zero(0, MetricBadge::Kind::popularity);
        QCOMPARE(zero.text(), QStringLiteral("0"));
        QCOMPARE(zero.fillWidth(), 3.0);
        MetricBadge floor(std::nullopt, MetricBadge::Kind::popularity, QStringLiteral("below_floor"));
        QCOMPARE(floor.text(), QStringLiteral("<10"));
        QCOMPARE(floor.toolTip(), QStringLiteral("Below measurable demand"));
        ScoreChip other(std::nullopt, ScoreKind::difficulty, QStringLiteral("pending"));
        QCOMPARE(other.text(), QStringLiteral("-"));
        ScoreChip hard(60, ScoreKind::difficulty);
        QCOMPARE(hard.textColor(), Theme::negativeRed());
        QVERIFY(hard.sizeHint().width() >= 34);

        DemandMeter meter(DemandBand{7, QStringLiteral("Very high")}, StorePlatform::mac, true);
        QCOMPARE(meter.step(), 5);
        QCOMPARE(meter.accessibleName(), QStringLiteral("Estimated demand: Very high"));
        QVERIFY(meter.toolTip().startsWith(QStringLiteral("Very high demand (estimate). Estimated from Mac App Store")));
        DemandMeter missing(std::nullopt, StorePlatform::android);
        QCOMPARE(missing.toolTip(), kit::demandNote(StorePlatform::android));

        CompetitorStack stack(QList<CompetitorApp>(12), 3, 24);
        QCOMPARE(stack.shownCount(), 3);
        QCOMPARE(stack.overflowText(), QStringLiteral("+9"));
        CompetitorStack emptyStack({}, 3, 24);
        QCOMPARE(emptyStack.sizeHint().width(), 0);
    }

    void luxFieldRevealKeepsValueAndFocus()
    {
        LuxField field(QStringLiteral("Password"), true);
        field.show();
        QVERIFY(field.revealButton());
        QCOMPARE(field.revealButton()->accessibleName(), QStringLiteral("Show password"));
        // A symbol alone: the kit's minimum target.
        QCOMPARE(field.revealButton()->size(), QSize(kit::kMinimumTarget, kit::kMinimumTarget));
        // Toggling while unfocused does not take focus.
        field.revealButton()->click();
        QVERIFY(field.isRevealed());
        QVERIFY(!field.input()->hasFocus());
        field.revealButton()->click();
        QApplication::setActiveWindow(&field);
        field.input()->setFocus();
        QTest::keyClicks(field.input(), QStringLiteral("s3cret"));
        field.revealButton()->click();
        QCOMPARE(field.input()->echoMode(), QLineEdit::Normal);
        QCOMPARE(field.text(), QStringLiteral("s3cret"));
        QCOMPARE(field.revealButton()->accessibleName(), QStringLiteral("Hide password"));
        QTRY_VERIFY(field.input()->hasFocus());
        QCOMPARE(field.input()->accessibleName(), QStringLiteral("Password"));
        QCOMPARE(a11y(field.input())->role(), QAccessible::EditableText);

        LuxField plain(QStringLiteral("Email"));
        QVERIFY(!plain.revealButton());
        plain.setErrored(true);
        QCOMPARE(plain.borderColor(), Theme::opacity(Theme::luxError(), 0.7));
        QCOMPARE(plain.ringColor().alpha(), 0);  // no ring until focused
    }

    void luxKeyFormPicksAFile()
    {
        LuxKeyForm form;
        int calls = 0;
        std::optional<PickedKeyFile> next = PickedKeyFile{QStringLiteral("AuthKey_X.p8"), QStringLiteral("KEY")};
        form.setPicker([&](QWidget *, KeyFileHandler done) {
            ++calls;
            done(next);
        });
        QSignalSpy picked(&form, &LuxKeyForm::picked);
        QCOMPARE(form.fileButton()->title(), std::optional<QString>(QString::fromUtf8("Choose .p8 file\u2026")));
        form.fileButton()->click();
        QCOMPARE(calls, 1);
        QCOMPARE(form.fileName(), std::optional<QString>(QStringLiteral("AuthKey_X.p8")));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(), QStringLiteral("KEY"));
        QCOMPARE(form.fileButton()->title(), std::optional<QString>(QStringLiteral("Replace .p8")));
        // Cancelling keeps the earlier name and does not call onPick.
        next.reset();
        form.fileButton()->click();
        QCOMPARE(form.fileName(), std::optional<QString>(QStringLiteral("AuthKey_X.p8")));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(form.keyIdField()->maximumWidth(), 170);
        QCOMPARE(form.issuerField()->input()->accessibleName(), QStringLiteral("Issuer ID"));
        // A file name full of markup shows as typed in its tooltip.
        form.setFileName(QStringLiteral("<b>AuthKey</b>.p8"));
        const testsupport::ToolTipCheck tips = testsupport::checkToolTipsShowAsTyped(&form, {QStringLiteral("<b>AuthKey</b>.p8")});
        QVERIFY2(tips.wrong.isEmpty(), qPrintable(tips.wrong.join(u'\n')));
        QCOMPARE(tips.asTyped, 1);
    }

    // The key file panel is a heap dialog that returns at once (no nested event loop a sign-out
    // could delete a screen inside); its answer comes later through the handler, and it goes away
    // with the widget that opened it.
    void keyFilePanelAnswersLater_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("picked");
        QTest::newRow("chosen") << QByteArray("-----BEGIN PRIVATE KEY-----\nMIGT\n-----END PRIVATE KEY-----\n") << true << true;
        QTest::newRow("cancelled") << QByteArray("-----BEGIN PRIVATE KEY-----\n") << false << false;
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\x00 key") << true << false;
    }
    void keyFilePanelAnswersLater()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accept);
        QFETCH(bool, picked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("AuthKey_ABC.p8"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QWidget owner;
        owner.show();
        int answers = 0;
        std::optional<PickedKeyFile> got;
        QPointer<QFileDialog> dialog = pickKeyFile(&owner, [&](std::optional<PickedKeyFile> f) {
            ++answers;
            got = std::move(f);
        });
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Use key"));
        QCOMPARE(answers, 0);
        dialog->selectFile(path);
        QDialog *asDialog = dialog;  // the file dialog's own accept() is protected
        if (accept)
            asDialog->accept();
        else
            asDialog->reject();
        QTRY_COMPARE(answers, 1);  // a chosen file is read off the main thread
        QCOMPARE(got.has_value(), picked);
        if (picked) {
            QCOMPARE(got->fileName, QStringLiteral("AuthKey_ABC.p8"));
            QCOMPARE(got->text.toUtf8(), bytes);
        }
        QTRY_VERIFY(!dialog);  // deleted on close
    }

    // A pipe chosen in the key file panel is refused at once: it is never opened for a wait that
    // would hold the window (a helper thread opens and closes its writing end again and again,
    // letting a waiting reader go with an end of file, so a faulty read gives an empty key).
    void keyFilePanelRefusesAPipe()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("AuthKey_PIPE.p8")));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        std::atomic<bool> finished = false;
        std::thread writer([&] {
            while (!finished) {
                if (const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto stopWriter = qScopeGuard([&] {
            finished = true;
            writer.join();
        });
        QWidget owner;
        owner.show();
        int answers = 0;
        std::optional<PickedKeyFile> got;
        QPointer<QFileDialog> dialog = pickKeyFile(&owner, [&](std::optional<PickedKeyFile> f) {
            ++answers;
            got = std::move(f);
        });
        dialog->selectFile(QFile::decodeName(path));
        static_cast<QDialog *>(dialog.data())->accept();
        QTRY_COMPARE(answers, 1);
        QVERIFY(!got);
    }

    void keyFilePanelGoesWithItsForm()
    {
        auto *window = new QWidget;
        auto *form = new LuxKeyForm(window);
        window->show();
        QSignalSpy picked(form, &LuxKeyForm::picked);
        form->fileButton()->click();  // the real panel
        QPointer<QFileDialog> dialog = form->findChild<QFileDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        delete form;
        QVERIFY(!dialog);
        delete window;
        QCOMPARE(picked.count(), 0);
    }

    // The file button sits at the leading edge at its own width, with and without a chosen file.
    void luxKeyFormFileButtonIsLeading()
    {
        LuxKeyForm form;
        form.setPicker([](QWidget *, KeyFileHandler done) { done(PickedKeyFile{QStringLiteral("AuthKey_X.p8"), QStringLiteral("K")}); });
        form.resize(520, 160);
        form.show();
        for (const bool chosen : {false, true}) {
            if (chosen)
                form.fileButton()->click();
            QCoreApplication::processEvents();
            form.layout()->activate();
            const QRect button = form.fileButton()->geometry();
            QVERIFY2(button.left() == 0, qPrintable(QStringLiteral("x %1 (file chosen: %2)").arg(button.left()).arg(chosen)));
            QCOMPARE(button.width(), form.fileButton()->sizeHint().width());
        }
    }

    // The backdrop's grain: 128 x 128 grey bytes from the system's random source, made once and
    // shared by every backdrop.
    void luxGrainIsRandomAndMadeOnce()
    {
        const QImage &grain = luxGrainImage();
        QCOMPARE(grain.size(), QSize(128, 128));
        QCOMPARE(grain.format(), QImage::Format_Grayscale8);
        QCOMPARE(&luxGrainImage(), &grain);
        std::array<int, 256> counts{};
        double sum = 0;
        for (int y = 0; y < grain.height(); ++y) {
            const uchar *line = grain.constScanLine(y);
            for (int x = 0; x < grain.width(); ++x) {
                ++counts[line[x]];
                sum += line[x];
            }
        }
        // 16,384 uniform bytes: every value turns up (each is missing with odds of about 1e-28)
        // and the mean is 127.5 within a few standard errors (0.58 each).
        QVERIFY(std::count(counts.begin(), counts.end(), 0) == 0);
        QVERIFY(std::abs(sum / (128 * 128) - 127.5) < 4);
    }

    void luxButtonLoadingKeepsItEnabled()
    {
        LuxButton button(QStringLiteral("Sign in"));
        button.show();
        button.setLoading(true);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(button.accessibleName(), QStringLiteral("Sign in"));
        const auto disabled = LuxButton::colors(LuxButtonVariant::primary, 1.0, false);
        QCOMPARE(disabled.glow.alpha(), 0);
        QCOMPARE(disabled.opacity, 0.45);
        QCOMPARE(disabled.fill, QColor(Qt::white));
        QCOMPARE(LuxButton::metrics(LuxButtonSize::large).height, 42);
    }

    void linkLabelLightsALinkOnTheFirstTab_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("opened");
        QTest::newRow("Tab") << false << QStringLiteral("first");
        QTest::newRow("Shift+Tab") << true << QStringLiteral("second");
    }

    // Tab into a text with links lights its first link at once (Shift+Tab its last), and Return
    // opens it: the stop shows where the keyboard is from the first key. A screen reader hears the
    // lit link named, as a link, as the focus (after the text that holds it), and the next link
    // when Tab moves the light on inside the text.
    void linkLabelLightsALinkOnTheFirstTab()
    {
        QFETCH(bool, backwards);
        QFETCH(QString, opened);
        // A screen reader listens, as one connecting to the bus turns it on.
        QPlatformAccessibility *reader = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(reader);
        const bool wasActive = reader->isActive();
        reader->setActive(true);
        controlsFocusEvents().clear();
        const QAccessible::UpdateHandler earlier = QAccessible::installUpdateHandler(recordFocusEvent);
        const auto restore = qScopeGuard([reader, earlier, wasActive] {
            QAccessible::installUpdateHandler(earlier);
            reader->setActive(wasActive);
        });
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *label = new LinkLabel(&window);
        label->setTextFormat(Qt::RichText);
        label->setText(QStringLiteral("Open <a href=\"first\">one</a> or <a href=\"second\">the other</a>."));
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        auto *after = new QLineEdit(&window);
        column->addWidget(before);
        column->addWidget(label);
        column->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *from = backwards ? after : before;
        from->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(from->hasFocus());
        QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(label->hasFocus());
        QVERIFY(label->hasSelectedText());
        const QString lit = backwards ? QStringLiteral("the other") : QStringLiteral("one");
        QTRY_COMPARE(controlsFocusEvents().value(controlsFocusEvents().size() - 1), QStringLiteral("link ") + lit);
        // The text itself was announced first: the link comes after it.
        const qsizetype text = controlsFocusEvents().indexOf(QStringLiteral("text ") + a11y(label)->text(QAccessible::Name));
        QVERIFY2(text >= 0 && text < controlsFocusEvents().size() - 1, qPrintable(controlsFocusEvents().join(QStringLiteral("; "))));
        QSignalSpy activated(label, &QLabel::linkActivated);
        QTest::keyClick(label, Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toString(), opened);
        // Tab on inside the text: the other link is the focus.
        QTest::keyClick(label, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(label->hasFocus());
        QTRY_COMPARE(controlsFocusEvents().value(controlsFocusEvents().size() - 1),
                     QStringLiteral("link ") + (backwards ? QStringLiteral("one") : QStringLiteral("the other")));
    }

    // Tab to a stop below the fold of a page scrolls the whole stop into sight, a tall box of
    // text too (the toolkit brings only its caret's line up); a click scrolls nothing.
    void focusedStopScrollsIntoSight_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("button") << QStringLiteral("button");
        QTest::newRow("line") << QStringLiteral("line");
        QTest::newRow("tall box of text") << QStringLiteral("box");
    }

    void focusedStopScrollsIntoSight()
    {
        QFETCH(QString, stop);
        QWidget window;
        window.resize(400, 300);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(&window);
        kit::makePageScroll(scroll);
        outer->addWidget(scroll);
        const kit::PageColumn page = kit::makePageColumn(scroll, 400);
        auto *first = new AppButton(QStringLiteral("First"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::regular, page.column);
        page.layout->addWidget(first);
        page.layout->addSpacing(500);
        QWidget *target = nullptr;
        if (stop == QLatin1String("button")) {
            target = new AppButton(QStringLiteral("Last"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::regular, page.column);
        } else if (stop == QLatin1String("line")) {
            target = new QLineEdit(page.column);
        } else {
            auto *box = new QPlainTextEdit(page.column);
            box->setPlainText(QStringLiteral("A prompt\nof a few lines\nto read."));
            box->setFixedHeight(200);
            target = box;
        }
        page.layout->addWidget(target);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto shownWhole = [&] {
            const QRect at(target->mapTo(scroll->viewport(), QPoint(0, 0)), target->size());
            return scroll->viewport()->rect().contains(at);
        };
        QVERIFY(!shownWhole());
        // A click leaves the page where it is.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(target->hasFocus());
        QVERIFY2(shownWhole(), qPrintable(QStringLiteral("%1 at %2 in a page of %3 scrolled by %4")
                                              .arg(stop)
                                              .arg(target->mapTo(scroll->widget(), QPoint(0, 0)).y())
                                              .arg(scroll->viewport()->height())
                                              .arg(scroll->verticalScrollBar()->value())));
    }
};

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
