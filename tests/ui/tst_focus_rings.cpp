// The focus ring of every kit control, read from its pixels in both appearances and in each of its
// states (selected and not, on and off, filled and plain): focused by the keyboard, a control draws
// a ring all round what it draws (its fill, or its letters where it has no fill) whose pixels
// stand out at 3:1 from what the same place shows unfocused, and leaves every pixel it draws
// itself as it was: the ring stands outside the fill, so a selected chip in the accent and an "on"
// switch are ringed as plainly as the rest, and it never lies over a label's letters. The focused
// pictures are kept under the artefacts' focus-rings folder.
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/BannerDismissButton.h"
#include "ui/controls/DemandViews.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KeywordFilterButton.h"
#include "ui/controls/KitPainters.h"
#include "ui/controls/LinkLabel.h"
#include "ui/controls/RadioCard.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SortLabel.h"
#include "ui/controls/TextLinkButton.h"
#include "ui/lux/LuxButton.h"
#include "ui/setup/SetupControls.h"
#include "ui/table/DataTableView.h"
#include "support/RingReading.h"
#include "support/TestSupport.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QTest>

#include <functional>
#include <map>

namespace {

// What a row shows: the control that takes the focus, the part of it the ring goes round (in
// the control's coordinates; empty for the whole control), the page it stands on, and what is
// laid on the page (the control, or the strip or table it stands in).
struct RingSample {
    QWidget *control = nullptr;
    std::function<QRect()> part;
    QColor page;
    QWidget *placed = nullptr;
};

// A table of two columns: the select-all box and a sortable caption whose cells trail, as wide
// as its column.
class RingTableModel : public QAbstractTableModel {
public:
    bool all = false;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal)
            return {};
        if (section == 0 && role == Qt::CheckStateRole)
            return int(all ? Qt::Checked : Qt::Unchecked);
        if (section == 1 && role == Qt::DisplayRole)
            return QStringLiteral("Impr 30d");
        if (section == 1 && role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
};

using RingMaker = std::function<RingSample(QWidget *window)>;

RingSample ringWhole(QWidget *control, QColor page = Theme::pageBackground())
{
    return {control, {}, page, control};
}

// The table's header focused on `section` (0: the select-all box, 1: the caption).
RingSample ringHeaderSample(QWidget *window, int section, bool all)
{
    auto *model = new RingTableModel;
    model->all = all;
    auto *table = new DataTableView;
    model->setParent(table);
    table->setModel(model);
    table->dataHeader()->setCheckboxColumn(0);
    table->dataHeader()->setSortableColumns({1});
    table->setColumnWidth(0, 18 + DataTableView::padding + DataTableView::gap);
    const qreal caption = kit::sortLabelSize(QStringLiteral("Impr 30d"), false).width();
    table->setColumnWidth(1, int(std::ceil(caption)) + DataTableView::padding);
    table->setFixedSize(200, 90);
    DataTableHeader *header = table->dataHeader();
    window->setProperty("ringSection", section);
    return {header,
            [header, section] {
                // The section above the hairline under the captions.
                const QRect cell(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height() - 2);
                return cell.translated(header->viewport()->pos());
            },
            Theme::cardBackground(), table};
}

const std::map<QString, RingMaker> &ringMakers()
{
    static const std::map<QString, RingMaker> makers = [] {
        std::map<QString, RingMaker> m;
        const std::map<QString, AppButtonVariant> variants{{QStringLiteral("primary"), AppButtonVariant::primary},
                                                           {QStringLiteral("destructive"), AppButtonVariant::destructive},
                                                           {QStringLiteral("secondary"), AppButtonVariant::secondary},
                                                           {QStringLiteral("outline"), AppButtonVariant::outline},
                                                           {QStringLiteral("ghost"), AppButtonVariant::ghost}};
        for (const auto &[name, variant] : variants)
            m[QStringLiteral("button ") + name] = [variant = variant](QWidget *) {
                return ringWhole(new AppButton(QStringLiteral("Save changes"), std::nullopt, variant, AppButtonSize::regular));
            };
        for (const bool primary : {true, false})
            m[primary ? QStringLiteral("lux primary") : QStringLiteral("lux secondary")] = [primary](QWidget *) {
                return ringWhole(new LuxButton(QStringLiteral("Sign In"), primary ? LuxButtonVariant::primary : LuxButtonVariant::secondary,
                                           LuxButtonSize::large),
                             Theme::luxBackground());
            };
        for (const bool on : {false, true}) {
            const QString state = on ? QStringLiteral(" on") : QStringLiteral(" off");
            m[QStringLiteral("selection") + state] = [on](QWidget *) {
                auto *box = new SelectionCheckbox(false);
                box->setFixedSize(24, 24);
                box->setState(on, false);
                return ringWhole(box);
            };
            m[QStringLiteral("setup check box") + state] = [on](QWidget *) {
                auto *box = new SetupCheckBox(QStringLiteral("Dark theme"), 13);
                box->setChecked(on);
                return ringWhole(box);
            };
            m[QStringLiteral("segmented pill") + state] = [on](QWidget *) {
                auto *pills = new SegmentedPills({{QStringLiteral("7d"), 7}, {QStringLiteral("30d"), 30}}, on ? 30 : 7);
                // The pill of 30 days: selected when on.
                return RingSample{pills->findChildren<PlainButton *>().value(1), {}, Theme::pageBackground(), pills};
            };
            m[QStringLiteral("filter pill") + state] = [on](QWidget *) {
                return ringWhole(new FilterPill(QStringLiteral("Rising"), 12, on));
            };
            m[QStringLiteral("radio card") + state] = [on](QWidget *) {
                auto *card = new RadioCard(QStringLiteral("Weekly"), QStringLiteral("A summary every Monday"));
                card->setSelected(on);
                card->setFixedWidth(220);
                return ringWhole(card);
            };
            m[QStringLiteral("demand band pill") + state] = [on](QWidget *) {
                auto *pill = new DemandBandPill(QStringLiteral("High"));
                pill->setSelected(on);
                return ringWhole(pill);
            };
            m[QStringLiteral("platform segment") + state] = [on](QWidget *) {
                auto *platforms = new PlatformSwitch(on ? StorePlatform::mac : StorePlatform::ios);
                return RingSample{platforms->segments().value(1), {}, Theme::pageBackground(), platforms};
            };
            m[QStringLiteral("table header select-all box") + state] = [on](QWidget *window) { return ringHeaderSample(window, 0, on); };
        }
        m[QStringLiteral("table header caption")] = [](QWidget *window) { return ringHeaderSample(window, 1, false); };
        m[QStringLiteral("flow chip")] = [](QWidget *) { return ringWhole(new FlowChip(QStringLiteral("habit tracker"), true)); };
        m[QStringLiteral("chip")] = [](QWidget *) { return ringWhole(new Chip(QStringLiteral("Try habit tracker"))); };
        m[QStringLiteral("back button")] = [](QWidget *) { return ringWhole(new BackButton(QStringLiteral("My Apps"))); };
        m[QStringLiteral("text link")] = [](QWidget *) {
            return ringWhole(new TextLinkButton(QStringLiteral("Show the code"), appFont(13), 0));
        };
        m[QStringLiteral("setup link")] = [](QWidget *) {
            QFont font = appFont(13);
            font.setUnderline(true);
            auto *link = new SetupLinkButton(QStringLiteral("Code examples"), font, [] { return Theme::textPrimary(); });
            link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            return ringWhole(link);
        };
        m[QStringLiteral("sort label")] = [](QWidget *) { return ringWhole(new SortLabel(QStringLiteral("Impr 30d"), true, false)); };
        m[QStringLiteral("banner dismiss")] = [](QWidget *) { return ringWhole(new BannerDismissButton(QStringLiteral("Dismiss"))); };
        m[QStringLiteral("keyword filter")] = [](QWidget *) { return ringWhole(new KeywordFilterButton); };
        m[QStringLiteral("link in a text")] = [](QWidget *) {
            auto *label = new LinkLabel(QStringLiteral("Read the <a href=\"https://example.com\">code examples</a> first."));
            label->setTextFormat(Qt::RichText);
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            return RingSample{label, [label] { return label->linkRect(0); }, Theme::pageBackground(), label};
        };
        return m;
    }();
    return makers;
}

} // namespace

class FocusRingTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void ringStandsOutsideWhatTheControlDraws_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        for (const bool dark : {false, true})
            for (const auto &[control, make] : ringMakers())
                QTest::newRow(qPrintable((dark ? QStringLiteral("dark ") : QStringLiteral("light ")) + control)) << dark << control;
    }

    void ringStandsOutsideWhatTheControlDraws()
    {
        QFETCH(bool, dark);
        QFETCH(QString, control);
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        QWidget window;
        const RingSample sample = ringMakers().at(control)(&window);
        QWidget *focusable = sample.control;
        QVERIFY(focusable);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, sample.page);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(12, 12, 12, 12);
        row->addWidget(sample.placed);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        focusable->clearFocus();
        const QImage plain = window.grab().toImage();
        const QImage absent = testsupport::withoutControl(&window, focusable, window.rect());
        focusable->setFocus(Qt::TabFocusReason);
        QVERIFY(focusable->hasFocus());
        if (auto *header = qobject_cast<DataTableHeader *>(focusable))
            header->setCurrentSection(window.property("ringSection").toInt());
        const QImage focused = window.grab().toImage();
        focused.save(testsupport::artifactsDir(QStringLiteral("focus-rings")) + QLatin1Char('/')
                     + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".png"));
        const QPoint at = focusable->mapTo(&window, QPoint(0, 0));
        const QRect controlBox(at, focusable->size());
        const QRect part = sample.part ? sample.part().translated(at) : controlBox;
        const testsupport::RingReading ring = testsupport::readRing(absent, plain, focused, controlBox, part);
        const QString fault = testsupport::ringFault(ring, window.rect());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(FocusRingTest)
#include "tst_focus_rings.moc"
