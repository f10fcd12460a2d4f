// The shared table layer is drawn by the kit: a header caption looks exactly like a SortLabel in the
// same state (upper case, neutral glyph on inactive columns, arrows on the sorted one), the header
// and row checkboxes look like SelectionCheckbox, and rows hand their records to delegates by value.
#include "support/TestSupport.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SortLabel.h"
#include "ui/table/DataTableView.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableRoles.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

// The text a user reads in the tooltip on screen (rich text rendered as Qt renders it).
QString shownToolTip()
{
    const QString text = QToolTip::text();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Asks `view` for the tooltip at the centre of `rect` (viewport coordinates) and gives what shows.
QString toolTipAt(QWidget *viewport, const QRect &rect)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, rect.center(), viewport->mapToGlobal(rect.center()));
    QApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? shownToolTip() : QString();
}

struct Record {
    QString name;
    int score = 0;
};

// The bounding box of the pixels of `image` that differ from `background`.
QRect inkBox(const QImage &image, const QColor &background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() != background.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

// The inked part of `image`, cropped out (null when nothing is drawn).
QImage inked(const QImage &image, const QColor &background)
{
    const QRect box = inkBox(image, background);
    return box.isEmpty() ? QImage() : image.copy(box);
}

QImage renderWidget(QWidget *w, const QColor &background)
{
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Largest difference of one channel between two equally sized images; -1 when the sizes differ.
int maxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor ca = a.pixelColor(x, y);
            const QColor cb = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(ca.red() - cb.red()), std::abs(ca.green() - cb.green()),
                              std::abs(ca.blue() - cb.blue())});
        }
    return worst;
}

// A one-column table whose header shows `title` (or a select-all checkbox) over two rows.
struct Table {
    QStandardItemModel model{2, 2};
    DataTableView view;

    explicit Table(const QString &title)
    {
        model.setHorizontalHeaderLabels({title, QString()});
        view.setModel(&model);
        view.resize(420, 160);
        view.setColumnWidth(0, 300);
        view.setColumnWidth(1, 60);
    }

    QImage header(int section, const QColor &background)
    {
        view.show();
        QCoreApplication::processEvents();
        QHeaderView *h = view.horizontalHeader();
        const QImage whole = renderWidget(h, background);
        return whole.copy(h->sectionViewportPosition(section), 0, h->sectionSize(section), h->height());
    }
};

} // namespace

class TableLayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void cleanupTestCase() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void headerCaptionIsTheSortLabel_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("sortable");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("hovered");
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("%s inactive", look) << dark << true << false << true << false;
            QTest::addRow("%s inactive hovered", look) << dark << true << false << false << true;
            QTest::addRow("%s ascending", look) << dark << true << true << true << false;
            QTest::addRow("%s descending", look) << dark << true << true << false << false;
        }
    }

    // The caption of a sortable column is pixel for pixel the SortLabel of the same state.
    void headerCaptionIsTheSortLabel()
    {
        QFETCH(bool, dark);
        QFETCH(bool, sortable);
        QFETCH(bool, active);
        QFETCH(bool, ascending);
        QFETCH(bool, hovered);
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        const QColor background = Theme::cardBackground();

        Table table(QStringLiteral("Popularity"));
        if (sortable)
            table.view.dataHeader()->setSortableColumns({0});
        table.view.dataHeader()->setActiveSort(active ? 0 : -1, ascending);
        table.view.show();
        QCoreApplication::processEvents();
        if (hovered) {
            QHeaderView *h = table.view.horizontalHeader();
            const QPointF at(h->sectionViewportPosition(0) + 40, h->height() / 2.0);
            QMouseEvent move(QEvent::MouseMove, at, h->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(h->viewport(), &move);
        }
        const QImage header = inked(table.header(0, background), background);

        SortLabel label(QStringLiteral("Popularity"), active, ascending);
        // As tall as the header, so both centre their text on the same pixel grid.
        label.resize(label.sizeHint().width(), table.view.horizontalHeader()->height());
        label.setAttribute(Qt::WA_DontShowOnScreen);
        label.show();
        if (hovered) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(&label, &enter);
        }
        const QImage widget = inked(renderWidget(&label, background), background);

        QVERIFY(!widget.isNull());
        QCOMPARE(header.size(), widget.size());
        QVERIFY2(maxDifference(header, widget) <= 2, "the header caption differs from SortLabel");
    }

    // A caption of a column that does not sort has the label's case and tracking but no glyph.
    void plainCaptionIsUpperCaseWithoutGlyph()
    {
        Theme::shared().setAppearance(Theme::Appearance::light);
        const QColor background = Theme::cardBackground();
        Table plain(QStringLiteral("Verdict"));
        Table sortable(QStringLiteral("Verdict"));
        sortable.view.dataHeader()->setSortableColumns({0});
        const QImage a = plain.header(0, background);
        const QImage b = sortable.header(0, background);
        const QRect inkA = inkBox(a, background);
        const QRect inkB = inkBox(b, background);
        QVERIFY(!inkA.isEmpty());
        QVERIFY2(inkB.right() > inkA.right() + 5, "the sortable caption carries a glyph after its title");
        const int w = inkA.right() + 1;
        QVERIFY2(maxDifference(a.copy(0, 0, w, a.height()), b.copy(0, 0, w, b.height())) <= 2,
                 "both captions draw the same title");
    }

    void checkboxesAreTheSelectionCheckbox_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("off") << int(Qt::Unchecked);
        QTest::newRow("on") << int(Qt::Checked);
        QTest::newRow("mixed") << int(Qt::PartiallyChecked);
    }

    void checkboxesAreTheSelectionCheckbox()
    {
        QFETCH(int, state);
        Theme::shared().setAppearance(Theme::Appearance::light);
        const QColor background = Theme::cardBackground();
        const auto check = Qt::CheckState(state);

        Table table{QString()};
        table.view.dataHeader()->setCheckboxColumn(0);
        table.model.setHeaderData(0, Qt::Horizontal, int(check), Qt::CheckStateRole);
        table.model.setData(table.model.index(0, 0), int(check), Qt::CheckStateRole);
        table.view.setItemDelegateForColumn(0, new CheckboxDelegate(&table.view));
        const QImage header = inked(table.header(0, background), background);

        SelectionCheckbox box(true);
        box.setState(check == Qt::Checked, check == Qt::PartiallyChecked);
        box.resize(box.sizeHint());
        const QImage widget = inked(renderWidget(&box, background), background);
        QVERIFY(!widget.isNull());
        QCOMPARE(header.size(), widget.size());
        QVERIFY2(maxDifference(header, widget) <= 2, "the header checkbox differs from SelectionCheckbox");

        // The row's checkbox too.
        const QRect cell = table.view.visualRect(table.model.index(0, 0));
        QImage rows(table.view.viewport()->size(), QImage::Format_RGB32);
        rows.fill(background);
        {
            QPainter p(&rows);
            QStyleOptionViewItem option;
            option.rect = cell;
            table.view.itemDelegateForColumn(0)->paint(&p, option, table.model.index(0, 0));
        }
        const QImage row = inked(rows.copy(cell), background);
        QCOMPARE(row.size(), widget.size());
        QVERIFY2(maxDifference(row, widget) <= 2, "the row checkbox differs from SelectionCheckbox");
    }

    // A fitted sparkline (the apps roster's top-10 counts) spans its box from the series' smallest
    // to its largest value, green when it ends at or above its start and red below; on the 0-100
    // popularity scale the same counts would draw a flat line along the bottom.
    void fittedSparklineSpansItsSeries_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("rising");
        QTest::newRow("rising counts") << QVariantList{0, 1, 3, 2, 4} << true;
        QTest::newRow("falling counts") << QVariantList{3, 1, 0, 1, 0} << false;
        QTest::newRow("a gap in the weeks") << QVariantList{1, QVariant(), 0, 2} << true;
    }

    void fittedSparklineSpansItsSeries()
    {
        QFETCH(QVariantList, values);
        QFETCH(bool, rising);
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            const QColor background = Theme::cardBackground();
            QStandardItemModel model(1, 1);
            model.setData(model.index(0, 0), values, Qt::UserRole + 7);
            const auto draw = [&](bool fitted) {
                SparklineDelegate delegate(Qt::UserRole + 7, QStringLiteral("Trend"));
                if (fitted)
                    delegate.setFitted(QSize(84, 26));
                QImage image(120, 44, QImage::Format_RGB32);
                image.fill(background);
                QPainter p(&image);
                QStyleOptionViewItem option;
                option.rect = QRect(0, 0, 120, 44);
                delegate.paint(&p, option, model.index(0, 0));
                p.end();
                return image;
            };
            const QImage fitted = draw(true);
            const QRect ink = inkBox(fitted, background);
            QVERIFY2(ink.height() >= 24 && ink.height() <= 27, qPrintable(QString::number(ink.height())));
            QVERIFY2(ink.width() >= 82 && ink.width() <= 85, qPrintable(QString::number(ink.width())));
            QVERIFY(inkBox(draw(false), background).height() < 12);  // the popularity scale flattens counts
            // The line's colour: the pixel farthest from the background is the trend's colour.
            const QColor expected = rising ? Theme::positiveGreen() : Theme::negativeRed();
            const QColor other = rising ? Theme::negativeRed() : Theme::positiveGreen();
            const auto distance = [](const QColor &a, const QColor &b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            };
            QColor strongest = background;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x)
                    if (distance(fitted.pixelColor(x, y), background) > distance(strongest, background))
                        strongest = fitted.pixelColor(x, y);
            QVERIFY(distance(strongest, expected) < distance(strongest, other));
            fitted.save(testsupport::artifactsDir(QStringLiteral("ui")) + QStringLiteral("/fitted-sparkline-%1-%2.png")
                                                                     .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')),
                                                                          appearance == Theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    // A delegate reads the row's record by value; a record of another type, or none, reads as nothing.
    void rowValueByIndex()
    {
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), QVariant::fromValue(Record{QStringLiteral("alpha"), 7}), tableroles::RowValueRole);
        model.setData(model.index(1, 0), QStringLiteral("not a record"), tableroles::RowValueRole);

        const auto first = tableroles::rowValue<Record>(model.index(0, 0));
        QVERIFY(first.has_value());
        QCOMPARE(first->name, QStringLiteral("alpha"));
        QCOMPARE(first->score, 7);
        QVERIFY(!tableroles::rowValue<Record>(model.index(1, 0)).has_value());
        QVERIFY(!tableroles::rowValue<Record>(QModelIndex()).has_value());

        // The copy stays whole when the model's storage changes under it.
        model.setData(model.index(0, 0), QVariant::fromValue(Record{QStringLiteral("beta"), 9}), tableroles::RowValueRole);
        model.insertRows(0, 50);
        QCOMPARE(first->name, QStringLiteral("alpha"));
        QCOMPARE(tableroles::rowValue<Record>(model.index(50, 0))->name, QStringLiteral("beta"));
    }

    // Outside text in a tooltip shows its characters: the model's tooltip role, a delegate's own
    // tooltip and a header's tooltip alike, in the layer's table and in any view that asks. A
    // delegate's own tooltip shows through the skeleton delegate around it (the layer's filter
    // had answered those cells from the tooltip role, so their help never showed), and a cell whose
    // delegate has none shows the tooltip role there too.
    void toolTipsShowMarkupAsText()
    {
        const QString markup = QStringLiteral("<b>x</b> & <i>note</i>");
        QStandardItemModel model(1, 4);
        model.setData(model.index(0, 0), QStringLiteral("term"));
        model.setData(model.index(0, 0), markup, Qt::ToolTipRole);
        model.setData(model.index(0, 1), QStringLiteral("help"));
        model.setData(model.index(0, 3), markup, Qt::ToolTipRole);
        model.setHeaderData(0, Qt::Horizontal, markup, Qt::ToolTipRole);
        DataTableView table;
        table.setModel(&model);
        auto *help = new FunctionDelegate({}, &table);
        help->setHelpText([](const QModelIndex &, const QPoint &, const QRect &) { return QStringLiteral("<h1>big</h1>"); });
        table.setItemDelegateForColumn(1, help);
        auto *inner = new FunctionDelegate({});
        inner->setHelpText([](const QModelIndex &, const QPoint &, const QRect &) { return QStringLiteral("<i>inner</i>"); });
        table.setItemDelegateForColumn(2, new SkeletonDelegate(inner, 40, &table, &table));
        table.setItemDelegateForColumn(3, new SkeletonDelegate(new FunctionDelegate({}), 40, &table, &table));
        table.resize(500, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QCOMPARE(toolTipAt(table.viewport(), table.visualRect(model.index(0, 0))), markup);
        QCOMPARE(toolTipAt(table.viewport(), table.visualRect(model.index(0, 1))), QStringLiteral("<h1>big</h1>"));
        QCOMPARE(toolTipAt(table.viewport(), table.visualRect(model.index(0, 2))), QStringLiteral("<i>inner</i>"));
        QCOMPARE(toolTipAt(table.viewport(), table.visualRect(model.index(0, 3))), markup);
        QHeaderView *header = table.horizontalHeader();
        QCOMPARE(toolTipAt(header->viewport(), QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height())), markup);

        QTableView other;
        other.setModel(&model);
        keepItemToolTipsPlain(&other);
        other.resize(500, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QCOMPARE(toolTipAt(other.viewport(), other.visualRect(model.index(0, 0))), markup);
        QToolTip::hideText();
    }
};

QTEST_MAIN(TableLayerTest)
#include "tst_tablelayer.moc"
