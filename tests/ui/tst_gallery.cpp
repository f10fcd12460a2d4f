// The kit gallery: every control in its variants (normal, hover, pressed, disabled, loading,
// selected, ...), rendered offscreen in the light and the dark appearance into one PNG per control
// group and appearance under artifacts/gallery. A few pixel probes guard colours that are easy to
// get wrong (the disabled primary button, a selected pill, an active filter pill).
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/AppIconView.h"
#include "ui/RankingAppsList.h"
#include "ui/StoreMarks.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Badges.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SortLabel.h"
#include "ui/table/DataTableView.h"
#include "ui/table/TableDelegates.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/StatTiles.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxFrame.h"
#include "ui/lux/LuxKeyForm.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

// A page of the gallery: captioned rows of controls on the page background.
class Sheet : public QWidget {
public:
    // The width is fixed and the height is left to the layout, so adjustSize in render() gives a
    // page just tall enough for its rows. Of the width, 48 units go to the side margins.
    explicit Sheet(int width = 760)
    {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(24, 20, 24, 24);
        m_column->setSpacing(14);
        setFixedWidth(width);
    }

    // A row of widgets under a caption.
    QHBoxLayout *row(const QString &caption, QList<QWidget *> widgets = {}, int spacing = 12)
    {
        auto *label = new ThemedLabel(caption, appFont(11, 500), Theme::Role::textSecondary, 1.0, this);
        m_column->addWidget(label);
        auto *row = new QHBoxLayout;
        row->setSpacing(spacing);
        // Adding a widget to the layout hands it to the sheet as a child, so builders can create
        // controls without a parent and never delete them.
        for (QWidget *w : widgets)
            row->addWidget(w, 0, Qt::AlignVCenter);
        // The stretch takes the spare width. Without it the controls would be spread or widened
        // and the picture would not show their natural size.
        row->addStretch(1);
        m_column->addLayout(row);
        return row;
    }

    // For controls that should fill the column. There is no alignment and no stretch, so the
    // widget gets the full inner width: 712 on the default sheet, 852 on one of 900.
    void full(const QString &caption, QWidget *widget)
    {
        auto *label = new ThemedLabel(caption, appFont(11, 500), Theme::Role::textSecondary, 1.0, this);
        m_column->addWidget(label);
        m_column->addWidget(widget);
    }

    // Read at paint time, so a builder can set it at any point before it returns the sheet.
    bool lux = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Fills the whole sheet with an opaque page first. Half-transparent controls blend with
        // this colour, and the expected values in the pixel probes are computed against it.
        p.fillRect(rect(), lux ? Theme::luxBackground() : Theme::pageBackground());
    }

private:
    QVBoxLayout *m_column;
};

// Sends the enter event straight to the widget, so the hover state needs no real pointer.
// sendEvent delivers at once, and the widget may still be without a parent or hidden, as it is in
// most builders here.
void hover(QWidget *w)
{
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(w, &enter);
}

// The colour drawn at `at` inside `w`, read from its whole window (backgrounds included).
QColor pixel(QWidget *w, QPoint at)
{
    // Grabbing the control alone would miss what lies behind it. A faded button, for instance,
    // only has its final colour once the sheet is painted underneath.
    QWidget *top = w->window();
    const QImage image = top->grab().toImage();
    return image.pixelColor(w->mapTo(top, at));
}

// Gives the colour to expect when over is drawn on under at the given opacity. The arguments
// change places in the call, as mix takes the lower colour first.
QColor blend(const QColor &over, const QColor &under, qreal opacity)
{
    return kit::mix(under, over, opacity);
}

// Compares red, green and blue separately and ignores alpha. With the default tolerance a channel
// of 120 matches 123 but not 124, which leaves room for rounding in blending and painting.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Writes alpha as well as the three colours, so a failed probe shows when a pixel was not opaque.
QString describe(const QColor &c)
{
    return c.name(QColor::HexArgb);
}

} // namespace

// Each test slot passes a builder to render(), which makes the pictures; the slots for buttons and
// pills also pass a check that probes pixels. For the other groups the saved picture is the result
// to look at. render() is a plain private method, not a slot, so Qt Test does not run it as a
// test.
class GalleryTest : public QObject {
    Q_OBJECT

private:
    using Builder = std::function<Sheet *()>;

    // Renders the sheet built by `build` in both appearances; `check` probes the live sheet.
    void render(const QString &group, const Builder &build, const std::function<void(Sheet *, bool dark)> &check = {})
    {
        // The builder runs once per appearance, so each picture starts from new controls. The
        // appearance is set before the build, so that colours read in a constructor are already
        // the right ones.
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            // The sheet and its children are destroyed at the end of the pass, also when a QVERIFY
            // returns early. Pointers that a builder stores outside are therefore valid only until
            // check returns.
            std::unique_ptr<Sheet> sheet(build());
            sheet->adjustSize();
            sheet->show();
            // Lets the events caused by show() run, such as layout and activation, before focus is
            // looked at and the picture is taken.
            QCoreApplication::processEvents();
            // A shown window can give the focus to one of its controls, which would then be
            // pictured in its focused state. Clearing it keeps the rows comparable.
            if (QApplication::focusWidget())
                QApplication::focusWidget()->clearFocus();
            // A picture taken in the middle of a transition would differ from run to run. On
            // failure QVERIFY returns from render() only; the calling test is marked as failed but
            // goes on after the call.
            QVERIFY(testsupport::waitForAnimations(sheet.get()));
            const qreal dpr = 2.0;
            // The pixmap has twice the sheet's size in each direction, so a sheet 900 wide gives a
            // picture of 1800 pixels.
            QPixmap pm(sheet->size() * dpr);
            // Tells the painter that two pixels make one unit. Without this the sheet would be
            // drawn at single size in the top left quarter of the picture.
            pm.setDevicePixelRatio(dpr);
            // A new pixmap has undefined contents, so it is cleared before anything is drawn on
            // it.
            pm.fill(Qt::transparent);
            sheet->render(&pm);
            // The group name is the file name, as in buttons-light.png and buttons-dark.png. Two
            // groups with the same name would overwrite each other's pictures.
            const QString path = testsupport::artifactsDir(QStringLiteral("gallery")) + QLatin1Char('/') + group +
                                 (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            QVERIFY2(pm.save(path), qPrintable(path));
            // The check runs after saving, so the picture is there to look at even when a probe
            // fails. Groups without probes pass an empty function, and calling that would throw.
            if (check)
                check(sheet.get(), dark);
        }
    }

private slots:
    void initTestCase()
    {
        // The fonts have to be registered before the first sheet is built, because captions and
        // controls ask for them while they are constructed.
        registerAppFonts();
        // Makes state changes jump to their end, so hover, press and selection are pictured in
        // their final look.
        kit::setInstantMotionForTesting(true);
    }

    void cleanupTestCase()
    {
        // The theme is shared by the whole process, and render() leaves it dark after its last
        // pass.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void buttons()
    {
        // These two are set by the builder and read by the check. They live outside both lambdas
        // and are captured by reference, and each pass points them at the buttons of its own
        // sheet.
        AppButton *disabledPrimary = nullptr;
        AppButton *disabledOutline = nullptr;
        render(QStringLiteral("buttons"), [&] {
            auto *s = new Sheet(900);
            const QList<std::pair<AppButtonVariant, QString>> variants = {
                {AppButtonVariant::primary, QStringLiteral("primary")},
                {AppButtonVariant::secondary, QStringLiteral("secondary")},
                {AppButtonVariant::outline, QStringLiteral("outline")},
                {AppButtonVariant::ghost, QStringLiteral("ghost")},
                {AppButtonVariant::destructive, QStringLiteral("destructive")},
            };
            // One row per variant with the states in the same order, so a column of the picture
            // compares one state across the variants.
            for (const auto &[variant, name] : variants) {
                auto *normal = new AppButton(QStringLiteral("Track app"), QStringLiteral("plus"), variant);
                auto *hovered = new AppButton(QStringLiteral("Hovered"), std::nullopt, variant);
                hover(hovered);
                auto *pressed = new AppButton(QStringLiteral("Pressed"), std::nullopt, variant);
                // Holds the button down without a mouse press, so no click follows.
                pressed->setDown(true);
                auto *disabled = new AppButton(QStringLiteral("Disabled"), QStringLiteral("trash"), variant);
                disabled->setEnabled(false);
                // Only the disabled buttons of these two variants are probed, so only they are
                // remembered.
                if (variant == AppButtonVariant::primary)
                    disabledPrimary = disabled;
                if (variant == AppButtonVariant::outline)
                    disabledOutline = disabled;
                auto *loading = new AppButton(QStringLiteral("Saving"), QStringLiteral("checkmark"), variant);
                loading->setLoading(true);
                auto *small = new AppButton(QStringLiteral("Small"), std::nullopt, variant, AppButtonSize::small);
                auto *large = new AppButton(QStringLiteral("Large"), std::nullopt, variant, AppButtonSize::large);
                auto *icon = new AppButton(std::nullopt, QStringLiteral("arrow.clockwise"), variant, AppButtonSize::icon);
                // A button with just a symbol has no text for a screen reader to speak, so it is
                // given a label.
                icon->setAccessibilityLabel(QStringLiteral("Refresh"));
                s->row(name + QStringLiteral(": normal, hover, pressed, disabled, loading, small, large, icon"),
                       {normal, hovered, pressed, disabled, loading, small, large, icon}, 10);
            }
            auto *wide = new AppButton(QStringLiteral("Continue"), std::nullopt, AppButtonVariant::primary);
            wide->setFullWidth(true);
            s->full(QStringLiteral("full width"), wide);
            // Neither a title nor a symbol: the edge case where nothing but the button's own shape
            // can be seen.
            auto *empty = new AppButton(std::nullopt, std::nullopt, AppButtonVariant::secondary);
            auto *iconFull = new AppButton(std::nullopt, QStringLiteral("xmark"), AppButtonVariant::outline, AppButtonSize::icon);
            // Full width is asked for on an icon button to show that its square size wins. No
            // probe checks this; it can only be seen in the picture.
            iconFull->setFullWidth(true);
            s->row(QStringLiteral("empty secondary, full-width icon stays square"), {empty, iconFull});
            return s;
        }, [&](Sheet *, bool dark) {
            // The disabled primary button takes the secondary colours, faded to half like every
            // disabled button.
            const QColor page = Theme::color(Theme::Role::pageBackground, dark);
            // Four units in from the left edge at half height lies inside the border and before
            // the label, so the probe hits the plain fill.
            const QColor fill = pixel(disabledPrimary, QPoint(4, disabledPrimary->height() / 2));
            // Drawn at half opacity, the fill lands midway between its own colour and the page, so
            // both are needed to compute the expected value.
            const QColor expectedFill = blend(Theme::color(Theme::Role::subtleFill, dark), page, 0.5);
            QVERIFY2(near(fill, expectedFill, 4), qPrintable(describe(fill) + QStringLiteral(" vs ") + describe(expectedFill)));
            // The middle of the top row of pixels is on the border and away from the rounded
            // corners.
            const QColor border = pixel(disabledPrimary, QPoint(disabledPrimary->width() / 2, 0));
            const QColor expectedBorder = blend(Theme::color(Theme::Role::hairline, dark), page, 0.5);
            // The border is given a wider tolerance than the fill, 6 against 4.
            QVERIFY2(near(border, expectedBorder, 6), qPrintable(describe(border) + QStringLiteral(" vs ") + describe(expectedBorder)));
            // A disabled outline button keeps its colours at half opacity: its border fades.
            const QColor outline = pixel(disabledOutline, QPoint(disabledOutline->width() / 2, 0));
            const QColor expected = blend(Theme::color(Theme::Role::hairline, dark),
                                          Theme::color(Theme::Role::pageBackground, dark), 0.5);
            // Without the fade the pixel would have the full hairline colour, so this probe
            // catches a disabled outline button that looks enabled. It relies on that colour being
            // further than the tolerance from the blended one.
            QVERIFY2(near(outline, expected, 4), qPrintable(describe(outline) + QStringLiteral(" vs ") + describe(expected)));
        });
    }

    void fields()
    {
        render(QStringLiteral("fields"), [] {
            auto *s = new Sheet();
            auto *empty = new AppTextField(QStringLiteral("App name"));
            auto *filled = new AppTextField(QStringLiteral("App name"));
            // The same field with and without text: the placeholder shows only while the field is
            // empty.
            filled->setText(QStringLiteral("Quenmoor Focus"));
            s->row(QStringLiteral("AppTextField: placeholder, text"), {empty, filled});
            // The second argument puts a symbol into the field. The third field below leaves it
            // out, so the start of the text can be compared with and without one.
            auto *search = new DebouncedTextField(QStringLiteral("Search keywords"), QStringLiteral("magnifyingglass"));
            auto *typed = new DebouncedTextField(QStringLiteral("Search keywords"), QStringLiteral("magnifyingglass"));
            typed->setText(QStringLiteral("habit tracker"));
            auto *plain = new DebouncedTextField(QStringLiteral("Add keywords, separated by commas"));
            s->row(QStringLiteral("DebouncedTextField: symbol, text, no symbol"), {search, typed, plain});
            auto *disabled = new AppTextField(QStringLiteral("Disabled"));
            // Disabled while empty, so this row shows the faded placeholder and not faded text.
            disabled->setEnabled(false);
            s->row(QStringLiteral("disabled"), {disabled});
            return s;
        });
    }

    void pills()
    {
        // Kept outside the builder for the same reason as the buttons above: the check looks into
        // the controls of the sheet that is currently alive.
        SegmentedPills *segmented = nullptr;
        FilterPill *active = nullptr;
        render(QStringLiteral("pills"), [&] {
            auto *s = new Sheet();
            const QList<SegmentedPills::Option> ranges = {{QStringLiteral("30 days"), QStringLiteral("30")},
                                                          {QStringLiteral("90 days"), QStringLiteral("90")},
                                                          {QStringLiteral("All"), QStringLiteral("all")}};
            // The selection is given by an option's value and not by its position. "90" is the
            // second option, which is why the check looks at pill 1 for the selected fill.
            segmented = new SegmentedPills(ranges, QStringLiteral("90"));
            auto *hovered = new SegmentedPills(ranges, QStringLiteral("30"));
            // The hover goes to the single pill and not to the row, since each pill draws its own
            // hover state.
            hover(hovered->pills().at(2));
            // No option has the value 365, so nothing is selected. The row has to draw properly in
            // that case too.
            auto *none = new SegmentedPills(ranges, QStringLiteral("365"));
            // These options use whole numbers as values where the ones above use strings, so the
            // option value is not tied to one type.
            auto *longLabels = new SegmentedPills({{QStringLiteral("Impressions and page views"), 1},
                                                   {QStringLiteral("Downloads"), 2}}, 1);
            s->row(QStringLiteral("SegmentedPills: selected 90 days; hover on All; no selection"),
                   {segmented, hovered, none});
            s->row(QStringLiteral("SegmentedPills: long labels widen the row"), {longLabels});
            active = new FilterPill(QStringLiteral("Ranked"), 1204, true);
            // A count of 0 and a missing count are different cases: the first is still a number to
            // show, the second, on the next pill, has nothing to show.
            auto *inactive = new FilterPill(QStringLiteral("Unranked"), 0, false);
            auto *noCount = new FilterPill(QStringLiteral("Gaps"), std::nullopt, false);
            auto *disabledActive = new FilterPill(QStringLiteral("Disabled"), 3, true);
            disabledActive->setEnabled(false);
            auto *disabledInactive = new FilterPill(QStringLiteral("Disabled"), std::nullopt, false);
            disabledInactive->setEnabled(false);
            s->row(QStringLiteral("FilterPill: active with count, count 0, no count, disabled active, disabled"),
                   {active, inactive, noCount, disabledActive, disabledInactive});
            return s;
        }, [&](Sheet *, bool dark) {
            QAbstractButton *selected = segmented->pills().at(1);
            // Three units from the left edge at half height is inside the pill and clear of its
            // label.
            const QColor fill = pixel(selected, QPoint(3, selected->height() / 2));
            QVERIFY2(near(fill, Theme::color(Theme::Role::subtleFill, dark)), qPrintable(describe(fill)));
            QAbstractButton *unselected = segmented->pills().at(0);
            const QColor clear = pixel(unselected, QPoint(3, unselected->height() / 2));
            // An unselected pill has no fill of its own, so the card colour of the row behind it
            // has to show through.
            QVERIFY2(near(clear, Theme::color(Theme::Role::cardBackground, dark)), qPrintable(describe(clear)));
            // A rounded end reaches at most half the height inwards, so x equal to the height lies
            // past the curve. With y at 3 the point is above the text, on plain fill.
            const QColor blue = pixel(active, QPoint(active->height(), 3));
            QVERIFY2(near(blue, Theme::color(Theme::Role::accentBlue, dark)), qPrintable(describe(blue)));
        });
    }

    void cards()
    {
        render(QStringLiteral("cards"), [] {
            auto *s = new Sheet();
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            // The layout's own margins are removed so that the space around the content is just
            // the card's padding of 16.
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new SectionHeader(QStringLiteral("Keyword rankings"),
                                                QStringLiteral("Positions in the App Store, updated daily"),
                                                new AppButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.down"),
                                                              AppButtonVariant::outline, AppButtonSize::small)));
            column->addWidget(new SectionHeader(QStringLiteral("Without subtitle or trailing control")));
            auto *tags = new QWidget;
            auto *tagRow = new QHBoxLayout(tags);
            tagRow->setContentsMargins(0, 0, 0, 0);
            tagRow->addWidget(new Tag(QStringLiteral("New"), Theme::Role::accentBlue));
            tagRow->addWidget(new Tag(QStringLiteral("Rising"), Theme::Role::positiveGreen));
            tagRow->addWidget(new Tag(QStringLiteral("Stale"), Theme::Role::warningAmber));
            tagRow->addWidget(new Tag(QStringLiteral("Dropped"), Theme::Role::negativeRed));
            // Keeps the tags at their natural width on the left instead of spreading them over the
            // card.
            tagRow->addStretch(1);
            column->addWidget(tags);
            s->full(QStringLiteral("PageTitle"), new PageTitle(QStringLiteral("Dashboard"),
                                                                QStringLiteral("Your apps at a glance")));
            s->full(QStringLiteral("Card (padding 16) with SectionHeaders and Tags"), new Card(16, content));
            auto *narrow = new QWidget;
            auto *narrowRow = new QHBoxLayout(narrow);
            narrowRow->setContentsMargins(0, 0, 0, 0);
            // The stretch factors 1 and 2 divide the width, so the second card is about twice as
            // wide as the first. This shows that a card takes the width of its column and not that
            // of its text.
            narrowRow->addWidget(new Card(12, new ThemedLabel(QStringLiteral("A narrow card"), appFont(13, 400),
                                                              Theme::Role::textPrimary)), 1);
            narrowRow->addWidget(new Card(12, new ThemedLabel(QStringLiteral("takes its column"), appFont(13, 400),
                                                              Theme::Role::textPrimary)), 2);
            s->full(QStringLiteral("Cards in columns"), narrow);
            return s;
        });
    }

    void stats()
    {
        render(QStringLiteral("stats"), [] {
            auto *s = new Sheet(900);
            auto *strip = new StatStrip;
            // The values after the two texts are the change, whether a rise is good, whether the
            // change is emphasized, and a note. 12.46 with a good rise and 8 with a bad one have
            // to come out in opposite colours.
            strip->addWidget(new StatTile({QStringLiteral("Installs"), QStringLiteral("12,480"), 12.46, true, false, {}}));
            strip->addWidget(new StatTile({QStringLiteral("Churn"), QStringLiteral("3.1%"), 8, false, false, {}}));
            strip->addWidget(new StatTile({QStringLiteral("Revenue"), QStringLiteral("$4,210"), -3, true, true, {}}));
            // A change of exactly 0 is neither a rise nor a fall, and it also differs from a
            // missing change, which the next tiles have.
            strip->addWidget(new StatTile({QStringLiteral("Sessions"), QStringLiteral("880"), 0, true, false, {}}));
            // Without a change the tile can show a note in its place. The last tile has neither,
            // which shows whether the tiles still line up.
            strip->addWidget(new StatTile({QStringLiteral("active now"), QStringLiteral("42"), std::nullopt, true, false,
                                           QStringLiteral("last 5 minutes")}));
            strip->addWidget(new StatTile({QStringLiteral("Crashes"), QStringLiteral("0"), std::nullopt, true, false, {}}));
            s->full(QStringLiteral("StatStrip: rise good, rise bad, fall emphasized, zero, note, nothing"),
                    new Card(16, strip));
            // The sign and the meaning are combined here: -8 where a rise is bad is a good change,
            // so colour cannot follow the sign alone.
            s->row(QStringLiteral("DeltaText: +12.46 good, -3 good, +8 bad, -8 bad, 0"),
                   {new DeltaText(12.46, true), new DeltaText(-3, true), new DeltaText(8, false), new DeltaText(-8, false),
                    new DeltaText(0, true)});
            return s;
        });
    }

    void selection()
    {
        render(QStringLiteral("selection"), [] {
            auto *s = new Sheet();
            auto *off = new SelectionCheckbox(false);
            // The constructor flag selects the header kind and not the checked state; the state is
            // set by the next call.
            auto *on = new SelectionCheckbox(false);
            on->setState(true, false);
            auto *mixed = new SelectionCheckbox(true);
            // The second argument of setState marks the mixed state, used when only part of the
            // rows is selected.
            mixed->setState(true, true);
            auto *header = new SelectionCheckbox(true);
            s->row(QStringLiteral("SelectionCheckbox: off, on, mixed, header off"), {off, on, mixed, header});
            auto *toolbar = new SelectionToolbar(true);
            // A count above a thousand and, further down, a count of 1 cover the grouped number
            // and the singular.
            toolbar->setCount(1204);
            s->full(QStringLiteral("SelectionToolbar with Remove"), toolbar);
            // The flag decides whether the toolbar offers Remove.
            auto *noRemove = new SelectionToolbar(false);
            noRemove->setCount(1);
            s->full(QStringLiteral("SelectionToolbar without Remove"), noRemove);
            return s;
        });
    }

    void banners()
    {
        render(QStringLiteral("banners"), [] {
            auto *s = new Sheet();
            s->full(QStringLiteral("OfflineBanner"), new OfflineBanner);
            // The sheet would stretch a banner added directly to the full width, so a holder
            // widget carries the narrow one.
            auto *narrow = new QWidget;
            auto *row = new QHBoxLayout(narrow);
            row->setContentsMargins(0, 0, 0, 0);
            auto *banner = new OfflineBanner;
            // 280 units are too few for the text on one line, so the banner has to wrap and grow
            // in height.
            banner->setFixedWidth(280);
            row->addWidget(banner);
            row->addStretch(1);
            s->full(QStringLiteral("OfflineBanner in a narrow column wraps"), narrow);
            return s;
        });
    }

    void sortLabels()
    {
        render(QStringLiteral("sort-labels"), [] {
            auto *s = new Sheet();
            // The two flags are active and ascending. An inactive label still gets a direction,
            // which matters only once the column is the sorted one.
            s->row(QStringLiteral("SortLabel: inactive, ascending, descending"),
                   {new SortLabel(QStringLiteral("Keyword"), false, true), new SortLabel(QStringLiteral("Popularity"), true, true),
                    new SortLabel(QStringLiteral("Difficulty"), true, false)},
                   16);
            auto *hovered = new SortLabel(QStringLiteral("Apps"), false, false);
            // The lambda is called on the spot, so the second label can be disabled and still be
            // written inside the list.
            s->row(QStringLiteral("SortLabel: hovered inactive, disabled"), {hovered, [] {
                       auto *off = new SortLabel(QStringLiteral("Score"), true, false);
                       off->setEnabled(false);
                       return off;
                   }()},
                   16);
            hover(hovered);

            // The shared table layer's header draws the same labels: select-all, sortable columns
            // (inactive, ascending, descending) and a caption without sorting, over two rows.
            auto *model = new QStandardItemModel(2, 5, s);
            model->setHorizontalHeaderLabels({QString(), QStringLiteral("Keyword"), QStringLiteral("Popularity"),
                                              QStringLiteral("Difficulty"), QStringLiteral("Verdict")});
            // The select-all box has no item of its own: its state is stored as header data of
            // column 0 under the check state role, where the header looks for it.
            model->setHeaderData(0, Qt::Horizontal, int(Qt::PartiallyChecked), Qt::CheckStateRole);
            for (int r = 0; r < 2; ++r) {
                // The first row is checked and the second is not, which agrees with the partly
                // checked box in the header. The states are stored as int, the form in which item
                // models hand out check states.
                model->setData(model->index(r, 0), int(r == 0 ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
                model->setData(model->index(r, 1), r == 0 ? QStringLiteral("photo editor") : QStringLiteral("meditation"));
            }
            auto *table = new DataTableView(s);
            table->setModel(model);
            // A view does not take ownership of a column delegate. The table is passed as the
            // parent so that the delegate is deleted along with it.
            table->setItemDelegateForColumn(0, new CheckboxDelegate(table));
            // Replaces the cell painting of the keyword column with a small function, so the font
            // and colour are set here and not taken from the view's style.
            table->setItemDelegateForColumn(1, new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &i) {
                p.setFont(appFont(14, 500));
                p.setPen(Theme::textPrimary());
                p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, i.data().toString());
            }, table));
            table->dataHeader()->setCheckboxColumn(0);
            // Verdict, column 4, is left out on purpose, so the picture also shows a caption
            // without a sort mark.
            table->dataHeader()->setSortableColumns({1, 2, 3});
            // Column 2 with true is Popularity ascending. The second table uses column 3 with
            // false, which is Difficulty descending.
            table->dataHeader()->setActiveSort(2, true);
            const int widths[] = {40, 200, 150, 150, 150};
            // The columns exist only once a model is set, so the widths have to come after
            // setModel. They add up to 690 and fit the table's 700 without scrolling sideways.
            for (int c = 0; c < 5; ++c)
                table->setColumnWidth(c, widths[c]);
            // The height is taken after the model is in place, so that both rows fit and no scroll
            // bar appears.
            table->setFixedSize(700, table->fullHeight());
            s->full(QStringLiteral("DataTableView header: select-all (mixed), Keyword, Popularity (ascending), Difficulty, Verdict"),
                    table);
            auto *descending = new DataTableView(s);
            // Both tables show the same model. Views do not own their model; the sheet, as its
            // parent, deletes it.
            descending->setModel(model);
            descending->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            descending->dataHeader()->setCheckboxColumn(0);
            descending->dataHeader()->setSortableColumns({1, 2, 3});
            descending->dataHeader()->setActiveSort(3, false);
            for (int c = 0; c < 5; ++c)
                descending->setColumnWidth(c, widths[c]);
            // Only the header's height is left, so the rows are out of sight and this table needs
            // no delegates. That is also why its vertical scroll bar is turned off, as it would
            // otherwise appear for the hidden rows.
            descending->setFixedSize(700, descending->horizontalHeader()->sizeHint().height());
            s->full(QStringLiteral("DataTableView header: Difficulty descending"), descending);
            return s;
        });
    }

    void badges()
    {
        render(QStringLiteral("badges"), [] {
            auto *s = new Sheet();
            // The ranks sit in pairs on both sides of a limit, 10 and 11, then 50 and 51, so a
            // limit moved by one shows as a changed badge. The last three have no rank and differ
            // only in store and flag.
            s->row(QStringLiteral("RankBadge: #1, #10, #11, #50, #51, not checked, Google Play not in results, none"),
                   {new RankBadge(1, StorePlatform::ios, false), new RankBadge(10, StorePlatform::ios, false),
                    new RankBadge(11, StorePlatform::ios, false), new RankBadge(50, StorePlatform::ios, false),
                    new RankBadge(51, StorePlatform::ios, false), new RankBadge(std::nullopt, StorePlatform::android, true),
                    new RankBadge(std::nullopt, StorePlatform::android, false),
                    new RankBadge(std::nullopt, StorePlatform::ios, false)});
            // A missing value can come with a reason. The badge for below_floor must be told apart
            // from the last one, which has neither value nor reason.
            s->row(QStringLiteral("MetricBadge popularity: 0, 39, 45, 60, 100, below floor, none"),
                   {new MetricBadge(0, MetricBadge::Kind::popularity), new MetricBadge(39, MetricBadge::Kind::popularity),
                    new MetricBadge(45, MetricBadge::Kind::popularity), new MetricBadge(60, MetricBadge::Kind::popularity),
                    new MetricBadge(100, MetricBadge::Kind::popularity),
                    new MetricBadge(std::nullopt, MetricBadge::Kind::popularity, QStringLiteral("below_floor")),
                    new MetricBadge(std::nullopt, MetricBadge::Kind::popularity)});
            // Difficulty is a kind of its own because a high value means the opposite of high
            // popularity, so the same number may need another colour.
            s->row(QStringLiteral("MetricBadge difficulty: 20, 55, 80"),
                   {new MetricBadge(20, MetricBadge::Kind::difficulty), new MetricBadge(55, MetricBadge::Kind::difficulty),
                    new MetricBadge(80, MetricBadge::Kind::difficulty)});
            // Low, middle and high values, with 12 and 77 repeated for both kinds so that the two
            // scales can be compared at equal numbers.
            s->row(QStringLiteral("ScoreChip: popularity 12, 48, 77; difficulty 12, 77; below floor; none"),
                   {new ScoreChip(12, ScoreKind::popularity), new ScoreChip(48, ScoreKind::popularity),
                    new ScoreChip(77, ScoreKind::popularity), new ScoreChip(12, ScoreKind::difficulty),
                    new ScoreChip(77, ScoreKind::difficulty),
                    new ScoreChip(std::nullopt, ScoreKind::popularity, QStringLiteral("below_floor")),
                    new ScoreChip(std::nullopt, ScoreKind::popularity)});
            return s;
        });
    }

    void demand()
    {
        render(QStringLiteral("demand"), [] {
            auto *s = new Sheet();
            QList<QWidget *> meters;
            // Seven meters, from an empty band 0 to 6. Bands 0 and 1 are labelled Low, 2 to 4
            // Medium, 5 and 6 Very high; 1, 3 and 5 use the compact form.
            for (int band = 0; band <= 6; ++band)
                meters.append(new DemandMeter(DemandBand{band, band <= 1 ? QStringLiteral("Low") : band >= 5 ? QStringLiteral("Very high") : QStringLiteral("Medium")},
                                              StorePlatform::android, band % 2 == 1));
            s->row(QStringLiteral("DemandMeter bands 0..6 (odd ones compact)"), meters);
            // A missing band is not the same as band 0 above: there is no demand figure to draw at
            // all.
            s->row(QStringLiteral("DemandMeter without band, NotInResultsLabel, DemandBars 3 at 24"),
                   {new DemandMeter(std::nullopt, StorePlatform::mac), new NotInResultsLabel, new DemandBars(3, 24)});
            auto *play = new PlatformSwitch(StorePlatform::android, 32);
            auto *hovered = new PlatformSwitch(StorePlatform::ios, 28);
            // The enter event goes to the second segment, as each segment of the switch has its
            // own hover state.
            hover(hovered->segments().at(1));
            s->row(QStringLiteral("PlatformSwitch: Play selected (32), App Store selected (28)"), {play, hovered});
            s->row(QStringLiteral("StoreIcon 12/24, StoreBadge (kit foundation)"),
                   {new StoreIcon(StorePlatform::ios, 12), new StoreIcon(StorePlatform::android, 24),
                    new StoreIcon(StorePlatform::mac, 24), new StoreBadge(StorePlatform::ios),
                    new StoreBadge(StorePlatform::android), new StoreBadge(StorePlatform::mac)});
            return s;
        });
    }

    void smallViews()
    {
        render(QStringLiteral("small-views"), [] {
            auto *s = new Sheet();
            // The bar of width 0 is the edge case: it must neither fail nor leave a stray mark
            // between its neighbours.
            s->row(QStringLiteral("SkeletonBar 120x12, 60x12, 0x12, 200x20"),
                   {new SkeletonBar(120, 12), new SkeletonBar(60, 12), new SkeletonBar(0, 12), new SkeletonBar(200, 20)});
            // Twelve default apps without names or icons, so the stack has to draw placeholders.
            QList<CompetitorApp> apps(12);
            // Twelve apps with room for three need a mark for the rest, exactly three must not get
            // one, and an empty list still has to give a valid widget.
            s->row(QStringLiteral("CompetitorStack: 12 with max 3, exactly 3, none; AppIconView placeholder 40"),
                   {new CompetitorStack(apps, 3, 24), new CompetitorStack(apps.mid(0, 3), 3, 24),
                    new CompetitorStack({}, 3, 24), new AppIconView(std::nullopt, 40, 9)});
            auto *backHover = new BackButton(QStringLiteral("Apps"));
            hover(backHover);
            s->row(QStringLiteral("BackButton, hovered"), {new BackButton(QStringLiteral("Dashboard")), backHover});
            // The symbol and the store are separate optional arguments. A chip with a store but no
            // symbol has to pass nullopt for the symbol to reach the third one.
            s->row(QStringLiteral("Chip: text, symbol, store, symbol and store"),
                   {new Chip(QStringLiteral("habit tracker")), new Chip(QStringLiteral("Add"), QStringLiteral("plus")),
                    new Chip(QStringLiteral("Focus Timer"), std::nullopt, StorePlatform::android),
                    new Chip(QStringLiteral("Tracked"), QStringLiteral("checkmark"), StorePlatform::ios)});
            QList<CompetitorApp> ranked;
            for (int i = 0; i < 3; ++i) {
                CompetitorApp app;
                app.name = QStringLiteral("Habit Builder %1").arg(i + 1);
                app.sellerName = QStringLiteral("Example Labs");
                app.rating = 4.6 - i * 0.3;
                app.ratingCount = 12840 / (i + 1);
                app.itunesId = 100 + i;
                app.platform = StorePlatform::ios;
                ranked.append(app);
            }
            auto *list = new RankingAppsList(QStringLiteral("habit tracker"), QStringLiteral("us"), StorePlatform::ios, ranked);
            // A fixed height keeps the height of the page independent of how tall the list would
            // like to be.
            list->setFixedHeight(240);
            s->full(QStringLiteral("RankingAppsList (kit foundation) with three apps"), list);
            return s;
        });
    }

    void countryPickers()
    {
        const QList<Storefront> storefronts = {{QStringLiteral("us"), QStringLiteral("United States")},
                                               {QStringLiteral("de"), QStringLiteral("Germany")},
                                               {QStringLiteral("fr"), QStringLiteral("France")},
                                               {QStringLiteral("jp"), QStringLiteral("Japan")},
                                               {QStringLiteral("gb"), QStringLiteral("United Kingdom")}};
        // The storefront list is captured by value, so the builder holds its own copy for both
        // passes.
        render(QStringLiteral("country"), [storefronts] {
            auto *s = new Sheet();
            // The last argument is the selected country. An empty string means no single country,
            // which the caption calls all.
            auto *filterHover = new CountryFilterButton({QStringLiteral("us"), QStringLiteral("de")}, storefronts, QString());
            hover(filterHover);
            // The code zz is not among the storefronts, so the second picker shows what is drawn
            // when a code has no name.
            s->row(QStringLiteral("CountryPicker: United States, unknown code"),
                   {new CountryPicker(storefronts, QStringLiteral("us")), new CountryPicker(storefronts, QStringLiteral("zz"))});
            s->row(QStringLiteral("CountryFilterButton: all, all hovered, Germany selected"),
                   {new CountryFilterButton({}, storefronts, QString()), filterHover,
                    new CountryFilterButton({QStringLiteral("de")}, storefronts, QStringLiteral("de"))});
            QList<KeywordFilterState> states(2);
            // Four settings are changed from their defaults: lowest popularity, lowest difficulty,
            // country and listing scope. These are the four active filters named in the caption.
            states[1].popMin = 10;
            states[1].diffMin = 10;
            states[1].country = QStringLiteral("us");
            states[1].listing = KeywordFilterState::ListingScope::gaps;
            auto *plain = new KeywordFilterButton;
            auto *active = new KeywordFilterButton;
            active->setFilter(states[1]);
            auto *hovered = new KeywordFilterButton;
            hover(hovered);
            s->row(QStringLiteral("KeywordFilterButton: none, four active, hovered"), {plain, active, hovered});
            return s;
        });
        // The open menus, each in both appearances.
        const QStringList codes = {QStringLiteral("us"), QStringLiteral("US"), QStringLiteral("de"), QStringLiteral("fr"),
                                   QStringLiteral("jp"), QStringLiteral("jp"), QStringLiteral("gb")};
        // Popovers are not part of a sheet, so render() cannot picture them, and this loop repeats
        // its steps for an open menu. The code list holds us in two spellings and jp twice, so the
        // pictures show how repeated countries are listed.
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            const QString dir = testsupport::artifactsDir(QStringLiteral("gallery")) + QLatin1Char('/');
            // Lives on the stack and is the parent of the three controls, so they are destroyed
            // with it at the end of each pass.
            QWidget window;
            window.resize(900, 700);
            auto *picker = new CountryPicker(storefronts, QStringLiteral("de"), &window);
            auto *filter = new CountryFilterButton(codes, storefronts, QStringLiteral("jp"), &window);
            // The window has no layout. The controls are placed 300 units apart so that they do
            // not cover each other at the origin.
            filter->move(300, 0);
            auto *keywords = new KeywordFilterButton(&window);
            keywords->move(600, 0);
            // Turns on the listing scope section, so the first keyword popover is pictured with
            // it.
            keywords->setShowListingScope(true);
            keywords->setCountries(codes);
            keywords->setStorefronts(storefronts);
            // One filter on popularity and one on country, so the popover shows filled as well as
            // empty settings.
            KeywordFilterState state;
            state.popMin = 20;
            state.country = QStringLiteral("jp");
            keywords->setFilter(state);
            window.show();
            // Saves one open popover and closes it again. A QVERIFY in here returns from the
            // lambda only, so after a failure the test is marked as failed and the remaining menus
            // are still tried.
            auto grab = [&](Popover *popover, const QString &name) {
                // The pointer is tested before its visibility, so a popover that was never created
                // fails the test and does not crash it.
                QVERIFY(popover && popover->isVisible());
                QVERIFY(testsupport::waitForAnimations(popover));
                QPixmap pm(popover->size() * 2);
                pm.setDevicePixelRatio(2);
                // Only the popover's content is drawn onto the pixmap, so the page colour is laid
                // down first. Parts that the children leave open would otherwise be undefined.
                pm.fill(Theme::pageBackground());
                popover->render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
                QVERIFY(pm.save(dir + name + suffix));
                // The popover has to be closed before the next step: the keyword button is toggled
                // twice, and a popover still open would be closed by the second toggle instead of
                // opened.
                popover->close();
            };
            picker->open();
            grab(picker->popover(), QStringLiteral("country-picker-list"));
            filter->toggle();
            grab(filter->popover(), QStringLiteral("country-filter-menu"));
            keywords->toggle();
            grab(keywords->popover(), QStringLiteral("keyword-filter-popover"));
            // Changed while the popover is closed, so the next toggle opens it in demand mode. The
            // picture gets its own name to stand beside the normal one.
            keywords->setDemandMode(true);
            keywords->toggle();
            grab(keywords->popover(), QStringLiteral("keyword-filter-popover-demand"));
        }
    }

    void lux()
    {
        render(QStringLiteral("lux"), [] {
            auto *s = new Sheet(820);
            // Switches the sheet to the lux background, which the backdrop below is placed on.
            s->lux = true;
            auto *backdrop = new LuxBackdrop;
            // 772 is the inner width of a sheet of 820 after its two margins of 24. The height is
            // fixed, so it has to grow when rows are added to the form.
            backdrop->setFixedSize(772, 1040);
            auto *page = new QVBoxLayout(backdrop);
            page->setContentsMargins(60, 40, 60, 40);
            page->setSpacing(18);
            page->addWidget(new LuxBrandMark(56, true), 0, Qt::AlignHCenter);
            auto *form = new QWidget;
            auto *column = new QVBoxLayout(form);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            auto *email = new LuxField(QStringLiteral("Email"));
            email->setText(QStringLiteral("dev@example.com"));
            // The second argument makes it a password field, which hides its text. The next field
            // holds the same text with the reveal turned on, so both forms can be compared.
            auto *password = new LuxField(QStringLiteral("Password"), true);
            password->setText(QStringLiteral("hunter22"));
            auto *revealed = new LuxField(QStringLiteral("Password (revealed)"), true);
            revealed->setText(QStringLiteral("hunter22"));
            revealed->setRevealed(true);
            auto *errored = new LuxField(QStringLiteral("Name"));
            // The error look is set directly, with no text and no validation involved.
            errored->setErrored(true);
            column->addWidget(email);
            column->addWidget(password);
            column->addWidget(revealed);
            column->addWidget(errored);
            auto *codes = new QHBoxLayout;
            codes->addWidget(new LuxCodeField(QStringLiteral("Code")));
            // The second argument selects the form for recovery codes, which are longer than the
            // code in the field beside it.
            auto *wide = new LuxCodeField(QStringLiteral("Recovery code"), true);
            wide->setText(QStringLiteral("ab12-cd34-ef56"));
            codes->addWidget(wide);
            column->addLayout(codes);
            auto *primary = new LuxButton(QStringLiteral("Sign in"), LuxButtonVariant::primary, LuxButtonSize::large);
            primary->setFullWidth(true);
            column->addWidget(primary);
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(10);
            auto *secondary = new LuxButton(QStringLiteral("Continue with Apple"), LuxButtonVariant::secondary);
            // The symbol is set afterwards, unlike AppButton, which takes it in its constructor.
            secondary->setSystemImage(QStringLiteral("apple.logo"));
            auto *ghost = new LuxButton(QStringLiteral("Forgot password?"), LuxButtonVariant::ghost, LuxButtonSize::small);
            auto *ghostHover = new LuxButton(QStringLiteral("Ghost hover"), LuxButtonVariant::ghost, LuxButtonSize::small);
            hover(ghostHover);
            auto *loading = new LuxButton(QStringLiteral("Signing in"), LuxButtonVariant::primary, LuxButtonSize::small);
            loading->setLoading(true);
            auto *disabled = new LuxButton(QStringLiteral("Disabled"), LuxButtonVariant::primary, LuxButtonSize::small);
            disabled->setEnabled(false);
            auto *pressed = new LuxButton(QStringLiteral("Pressed"), LuxButtonVariant::secondary, LuxButtonSize::small);
            // Pressed and, above, hovered, loading and disabled are set by hand as in the buttons
            // group, since no input reaches these controls.
            pressed->setDown(true);
            for (QWidget *w : QList<QWidget *>{secondary, ghost, ghostHover})
                buttons->addWidget(w);
            // Keeps the three buttons at their natural width on the left; the second row of states
            // does the same.
            buttons->addStretch(1);
            column->addLayout(buttons);
            auto *states = new QHBoxLayout;
            states->setSpacing(10);
            for (QWidget *w : QList<QWidget *>{loading, disabled, pressed})
                states->addWidget(w);
            states->addStretch(1);
            column->addLayout(states);
            // One key form with all three parts filled in, followed by an empty one, so both ends
            // of the form can be seen. The values are only shown.
            auto *keyForm = new LuxKeyForm;
            keyForm->setIssuer(QStringLiteral("69a6de7e-03e1-47e3-e053-5b8c7c11a4d1"));
            keyForm->setKeyId(QStringLiteral("2X9R4HXF34"));
            keyForm->setFileName(QStringLiteral("AuthKey_2X9R4HXF34.p8"));
            column->addWidget(keyForm);
            column->addWidget(new LuxKeyForm);
            // The bar is drawn partly filled and then at 0, where no rounded stub of the fill
            // should be left over.
            column->addWidget(new LuxProgressBar(0.62));
            column->addWidget(new LuxProgressBar(0));
            // The flag separates a finished step from one still running.
            column->addWidget(new LuxStatusRow(QStringLiteral("Keys verified"), true));
            column->addWidget(new LuxStatusRow(QStringLiteral("Importing apps"), false));
            // The card takes the form as its content, so the fields and buttons above are
            // reparented into it and deleted with the sheet.
            page->addWidget(new LuxCard(form));
            // Collects the unused part of the backdrop's fixed height at the bottom. Without it
            // the spare space would be shared out and pull the mark and the card apart.
            page->addStretch(1);
            s->full(QStringLiteral("LuxBackdrop, LuxBrandMark, LuxCard with fields, buttons, key form, progress, status"),
                    backdrop);
            return s;
        });
    }
};

// Widgets need a full QApplication, so this uses QTEST_MAIN and not the guiless form. The moc
// include has to follow the class, because Q_OBJECT is used in a source file here.
QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
