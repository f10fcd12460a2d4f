/*
 * Draws a filter button and runs the popover behind it, with m_filter as the state its controls
 * show and edit. A control's handler copies m_filter, changes one part and hands the copy to
 * write(), which stores it, updates the badge, emits filterChanged and has refreshPopover() push
 * the state back into the controls. setFilter() does the same for the owner without the signal.
 * The popover's content is built at the first opening and kept; later setters swap single sections
 * through rebuildSection(). Pointers to section controls are therefore null before the first
 * opening or while a section is absent.
 */
#include "ui/controls/KeywordFilterButton.h"

#include "ui/Countries.h"
#include "ui/Theme.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

ThemedLabel *caption(const QString &text, QWidget *parent)
{
    return new ThemedLabel(text, appFont(11, 500), Theme::Role::textSecondary, 1.0, parent);
}

// The captioned box joins the column before any control is added to it. buildSection() counts the
// column's items to decide whether its holder is shown, so a section that has called this stays
// visible.
QVBoxLayout *section(QVBoxLayout *column, const QString &title, QWidget *parent)
{
    auto *box = new QVBoxLayout;
    box->setSpacing(6);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(caption(title, parent));
    column->addLayout(box);
    return box;
}

// "Clear filters": the xmark and the text, in secondary text.
class ClearFiltersButton : public PlainButton {
public:
    explicit ClearFiltersButton(QWidget *parent) : PlainButton(parent)
    {
        setAccessibleName(QStringLiteral("Clear filters"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // The 12 of the symbol and the 4 of the gap make the 16 at which paintEvent starts the
        // text, so these numbers have to change together.
        const QFontMetricsF fm(appFont(12, 500));
        return QSize(int(std::ceil(12 + 4 + fm.horizontalAdvance(QStringLiteral("Clear filters")))) + 1,
                     int(std::ceil(fm.height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring is painted before the opacity drops, so a press dims the symbol and the text
        // but leaves the ring at full strength.
        paintFocusRing(p, QRectF(rect()), 4);
        if (isDown())
            p.setOpacity(0.7);
        const QColor fg = isHovering() ? Theme::textPrimary() : Theme::textSecondary();
        kit::paintSymbol(p, QStringLiteral("xmark"), fg, QRectF(0, height() / 2.0 - 6, 12, 12), 12);
        p.setFont(appFont(12, 500));
        p.setPen(Theme::textFor(fg));
        p.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QStringLiteral("Clear filters"));
    }
};

} // namespace

// MARK: FilterBoundField

FilterBoundField::FilterBoundField(const QString &placeholder, QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setFont(appFont(13, 400));
    // The ring comes from ringFocusOf() below, round the whole field; the platform's own would add
    // a second one round the inner editor.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Starts from the editor's current palette and replaces three roles, so the others stay as
    // they are. It runs once here for the first colours, and followTheme gets the same function.
    auto applyColors = [this] {
        QPalette pal = m_edit->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, Theme::textPrimary());
        pal.setColor(QPalette::PlaceholderText, Theme::textTertiary());
        m_edit->setPalette(pal);
    };
    applyColors();
    kit::followTheme(this, applyColors);
    kit::ringFocusOf(this, m_edit, 6);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(m_edit);
    // Focus given to the field lands in the editor, so callers can treat the pair as one widget.
    setFocusProxy(m_edit);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited reports typing but not setText(), so text put in by showBound() never comes back
    // as an edit. m_bound is stored before the signal goes out, because the owner's answer reaches
    // showBound() while the signal is still being delivered.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_bound = KeywordFilterState::parseBound(text);
        emit boundEdited(m_bound);
    });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        // Text that did not parse gives way to the stored bound once editing ends.
        const QString shown = KeywordFilterState::boundText(m_bound);
        if (m_edit->text() != shown && KeywordFilterState::parseBound(m_edit->text()) != m_bound)
            m_edit->setText(shown);
    });
}

FilterBoundField::~FilterBoundField()
{
    // The field deletes its line edit after this object is gone; a line edit that had focus then
    // ends its editing, and the handler would read members that no longer exist.
    m_edit->disconnect(this);
}

void FilterBoundField::showBound(std::optional<int> bound)
{
    // Text that already stands for the stored bound (" 42.5 " for 43, or a half-typed "42.")
    // stays as the user typed it.
    const bool sameValue = KeywordFilterState::parseBound(m_edit->text()) == bound;
    // The bound is stored even when the text stays. With "42.5" typed, the edit sends 43, write()
    // brings 43 back here, the text parses to 43 as well, and the cursor and the typed form are
    // left alone.
    m_bound = bound;
    if (sameValue)
        return;
    const QString text = KeywordFilterState::boundText(bound);
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void FilterBoundField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 6, Theme::opacity(Theme::subtleFill(), 0.35), Theme::hairline());
}

// MARK: DemandBandPill

DemandBandPill::DemandBandPill(const QString &label, QWidget *parent) : PlainButton(parent), m_label(label)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(label);
    // Sets the four state properties from the start, so the pill reads as unselected before the
    // first setSelected().
    kit::setAccessibleStates(this, false, false, false, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// refreshPopover() calls this for every pill after each change of the filter. The early return
// keeps pills whose state did not change from repainting and from sending another accessibility
// event.
void DemandBandPill::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    kit::setAccessibleStates(this, false, false, false, selected);
    update();
}

QSize DemandBandPill::sizeHint() const
{
    // The 12 and 8 leave 6 points at either side of the label and 4 above and below it. The label
    // is centred in paintEvent, so the room is split evenly.
    const QFontMetricsF fm(appFont(11, 500));
    return QSize(int(std::ceil(fm.horizontalAdvance(m_label))) + 12, int(std::ceil(fm.height())) + 8);
}

void DemandBandPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // A selected pill swaps its colours: the text colour becomes the fill, the outline goes, and
    // the label is drawn in the page colour to stand out from it.
    kit::paintChrome(p, r, 5, m_selected ? Theme::textPrimary() : QColor(Qt::transparent),
                     m_selected ? QColor(Qt::transparent) : Theme::hairline());
    // Drawn after the chrome so the fill can't cover the ring, and before the opacity change so a
    // press doesn't dim it.
    paintFocusRing(p, r, 5);
    if (isDown())
        p.setOpacity(0.7);
    p.setFont(appFont(11, 500));
    p.setPen(m_selected ? Theme::pageBackground() : Theme::textPrimary());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

// MARK: KeywordFilterButton

KeywordFilterButton::KeywordFilterButton(QWidget *parent) : PlainButton(parent)
{
    setAccessibleName(QStringLiteral("Filter"));
    kit::setAccessibleRole(this, QAccessible::ButtonMenu);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &KeywordFilterButton::toggle);
}

// Gives no text at a count of zero. sizeHint() and paintEvent() both take that as "no badge", and
// the accessible value becomes empty with it.
QString KeywordFilterButton::badgeText() const
{
    const int count = m_filter.activeCount();
    return count > 0 ? QString::number(count) : QString();
}

void KeywordFilterButton::setFilter(const KeywordFilterState &filter)
{
    // An owner that answers filterChanged by handing the same filter back stops here, so the two
    // don't keep updating each other.
    if (filter == m_filter)
        return;
    m_filter = filter;
    kit::setAccessibleValue(this, badgeText());
    // The badge is part of sizeHint(): going from no active group to one widens the button, and
    // the layout has to ask again.
    updateGeometry();
    update();
    refreshPopover();
}

// Unlike setFilter(), this doesn't compare first, so a click on the row already selected still
// emits. m_filter is stored before the signal, so a slot reading filter() gets the new state. The
// popover is refreshed after it, so if a slot changes the filter again, the controls end on that
// later state.
void KeywordFilterButton::write(const KeywordFilterState &filter)
{
    m_filter = filter;
    kit::setAccessibleValue(this, badgeText());
    updateGeometry();
    update();
    emit filterChanged(m_filter);
    refreshPopover();
}

// The setters below change only the section they concern, and only when the value changed: the
// popover keeps its other widgets (and the focus of a bound being typed) as it is.
void KeywordFilterButton::setShowListingScope(bool show)
{
    if (show == m_showListingScope)
        return;
    m_showListingScope = show;
    rebuildSection(Section::listing);
}

void KeywordFilterButton::setCountries(QStringList countries)
{
    if (countries == m_countries)
        return;
    // The comparison has to come before m_countries is overwritten. The new list is stored either
    // way, but when the frequencies are equal the rows are kept, and the list's scroll position
    // with them.
    const bool sameRows = countryFrequencies(countries) == countryFrequencies(m_countries);
    m_countries = std::move(countries);
    if (!sameRows)
        rebuildSection(Section::country);
}

void KeywordFilterButton::setStorefronts(QList<Storefront> storefronts)
{
    if (storefronts == m_storefronts)
        return;
    m_storefronts = std::move(storefronts);
    // The rows take their country names from the storefronts when they are built, so a new list
    // needs new rows and not just a refresh.
    rebuildSection(Section::country);
}

void KeywordFilterButton::setDemandMode(bool demandMode)
{
    if (demandMode == m_demandMode)
        return;
    m_demandMode = demandMode;
    // The content's width depends on the mode and is fixed when the content is built, so it has to
    // be set again here. Before the first opening there is nothing to resize: buildPopover() reads
    // m_demandMode itself.
    if (m_popover && m_popover->content())
        m_popover->content()->setFixedWidth(int(KeywordFilterState::popoverWidth(m_demandMode)));
    rebuildSection(Section::popularity);
}

QList<CountryOptionRow *> KeywordFilterButton::countryRows() const
{
    // The rows are found through the current scroll area and not kept in a list. An absent country
    // section gives no rows, and rows of a replaced section are not returned.
    if (!m_countryScroll || !m_countryScroll->widget())
        return {};
    return m_countryScroll->widget()->findChildren<CountryOptionRow *>();
}

// The popularity pair is null in demand mode, where pills stand in its place, and all four are
// null until the popover is first built. Callers have to check.
FilterBoundField *KeywordFilterButton::boundField(bool popularity, bool lower) const
{
    if (popularity)
        return lower ? m_popMin : m_popMax;
    return lower ? m_diffMin : m_diffMax;
}

void KeywordFilterButton::toggle()
{
    // A popover that closes in some other way clears m_showing through its closed signal, so the
    // next click opens it again. Both the flag and the visibility must hold for a click to count
    // as closing.
    if (m_showing && m_popover && m_popover->isVisible()) {
        m_popover->close();
        m_showing = false;
        return;
    }
    buildPopover();
    m_showing = true;
    m_popover->present();
}

void KeywordFilterButton::buildPopover()
{
    // m_popover is a QPointer and turns null if the popover is destroyed; a new one then starts
    // without content and goes through the full build below.
    if (!m_popover) {
        m_popover = new Popover(this);
        connect(m_popover, &Popover::closed, this, [this] { m_showing = false; });
    }
    if (m_popover->content()) {
        // Built once; later changes update the sections in place.
        refreshPopover();
        return;
    }
    auto *content = new QWidget;
    content->setFixedWidth(int(KeywordFilterState::popoverWidth(m_demandMode)));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(12);
    m_column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // These three sections can be rebuilt later, so their holders are kept in m_sections under the
    // enum's value: listing 0, country 1, popularity 2. Difficulty would be 3, past the end of the
    // array, so it is added separately and must never be passed to rebuildSection().
    for (Section section : {Section::listing, Section::country, Section::popularity}) {
        QWidget *w = buildSection(section, content);
        m_sections[int(section)] = w;
        m_column->addWidget(w);
    }
    m_column->addWidget(buildSection(Section::difficulty, content));

    auto *clear = new ClearFiltersButton(content);
    // A default-made state goes through write() like any other edit, so the owner hears of it and
    // the controls are reset by the refresh.
    connect(clear, &QAbstractButton::clicked, this, [this] { write(KeywordFilterState{}); });
    m_column->addWidget(clear, 0, Qt::AlignLeft);
    m_clear = clear;

    m_popover->setContent(content);
    // Has to follow setContent(), since the refresh returns at once while the popover has no
    // content. It gives the pills their first selection and hides the clear button when no group
    // is active.
    refreshPopover();
}

void KeywordFilterButton::rebuildSection(Section section)
{
    // Before the first opening there is nothing to swap. The setter has already stored its value,
    // and the first build will read it.
    if (!m_popover || !m_popover->content() || !m_column)
        return;
    QWidget *old = m_sections[int(section)];
    // Building comes before replacing: buildSection() points the members at the new controls, so
    // by the time the old holder is replaced, refreshPopover() and the accessors no longer lead
    // into it.
    QWidget *fresh = buildSection(section, m_popover->content());
    m_sections[int(section)] = fresh;
    kit::replace(old, fresh);
    refreshPopover();
}

// Each case that can be left out first resets its member pointers, so leaving early can't keep a
// pointer to the controls of the section being replaced. The new controls are children of the
// holder and go with it.
QWidget *KeywordFilterButton::buildSection(Section which, QWidget *content)
{
    // Each section is one widget holding its caption and controls (empty when it has none).
    auto *holder = new QWidget(content);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto boundRow = [this, holder](QVBoxLayout *box, bool popularity) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *lower = new FilterBoundField(QStringLiteral("min"), holder);
        auto *upper = new FilterBoundField(QStringLiteral("max"), holder);
        // Both ranges have a "min" and a "max": each is named by its range's caption too.
        const QString range = popularity ? QStringLiteral("Popularity") : QStringLiteral("Difficulty");
        lower->lineEdit()->setAccessibleName(range + QStringLiteral(" min"));
        upper->lineEdit()->setAccessibleName(range + QStringLiteral(" max"));
        row->addWidget(lower, 1);
        row->addWidget(new ThemedLabel(QStringLiteral("to"), appFont(11, 400), Theme::Role::textSecondary, 1.0, holder));
        row->addWidget(upper, 1);
        box->addLayout(row);
        // Copied into both connections, because it runs long after this call has returned. It
        // reads m_filter at the time of the edit, so changes made through other controls since the
        // build are kept.
        auto edit = [this, popularity](bool isLower, std::optional<int> bound) {
            KeywordFilterState next = m_filter;
            if (popularity)
                (isLower ? next.popMin : next.popMax) = bound;
            else
                (isLower ? next.diffMin : next.diffMax) = bound;
            write(next);
        };
        connect(lower, &FilterBoundField::boundEdited, this, [edit](std::optional<int> b) { edit(true, b); });
        connect(upper, &FilterBoundField::boundEdited, this, [edit](std::optional<int> b) { edit(false, b); });
        (popularity ? m_popMin : m_diffMin) = lower;
        (popularity ? m_popMax : m_diffMax) = upper;
    };

    switch (which) {
    case Section::listing: {
        m_listing = nullptr;
        if (!m_showListingScope)
            break;
        auto *box = section(column, QStringLiteral("Listing"), holder);
        QList<SegmentedPills::Option> options;
        for (auto scope : KeywordFilterState::allListingScopes())
            options.append({KeywordFilterState::segmentLabel(scope), KeywordFilterState::rawValue(scope)});
        m_listing = new SegmentedPills(options, KeywordFilterState::rawValue(m_filter.listing), holder);
        connect(m_listing, &SegmentedPills::selectionChanged, this, [this](const QVariant &value) {
            KeywordFilterState next = m_filter;
            // The pills carry the scope as its raw string; one that matches no scope falls back to
            // showing all listings.
            next.listing = KeywordFilterState::listingScopeFromRaw(value.toString()).value_or(KeywordFilterState::ListingScope::all);
            write(next);
        });
        box->addWidget(m_listing, 0, Qt::AlignLeft);
        break;
    }
    case Section::country: {
        m_countryScroll = nullptr;
        const auto frequencies = countryFrequencies(m_countries);
        // The size here is the number of entries countryFrequencies() returns, not the length of
        // m_countries. A list that yields one entry offers no choice, so the section is left empty
        // and hidden.
        if (frequencies.size() < 2)
            break;
        auto *box = section(column, QStringLiteral("Country"), holder);
        m_countryScroll = new QScrollArea(holder);
        kit::makePageScroll(m_countryScroll);
        m_countryScroll->setFrameShape(QFrame::NoFrame);
        m_countryScroll->setWidgetResizable(true);
        m_countryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_countryScroll->viewport()->setAutoFillBackground(false);
        // Made without a parent because setWidget() below hands it to the scroll area, which then
        // owns it.
        auto *list = new QWidget;
        list->setAutoFillBackground(false);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        const CountryOptionRowStyle style{12, 10, 4, 8, 5, 5};
        // This helper captures by reference and is used only within this case. The click handler
        // outlives it, so it takes its own copy of the code.
        auto addRow = [&](const QString &code, const QString &label, qint64 count) {
            auto *row = new CountryOptionRow(code, label, count, m_filter.country == code, style, list);
            row->setFixedHeight(27);
            connect(row, &QAbstractButton::clicked, this, [this, code] {
                KeywordFilterState next = m_filter;
                next.country = code;
                write(next);
            });
            rows->addWidget(row);
        };
        // This count is the full length of m_countries, repeats included, while the rows after it
        // carry the count of their own entry.
        addRow(QString(), QStringLiteral("All countries"), m_countries.size());
        for (const CountryFrequency &entry : frequencies)
            addRow(entry.code, countryDisplayName(entry.code, m_storefronts), entry.count);
        // The list is stretched to fill the scroll area; the stretch takes up spare height so the
        // 27-point rows stay together at the top.
        rows->addStretch(1);
        m_countryScroll->setWidget(list);
        makeScrollAreaTransparent(m_countryScroll);
        m_countryScroll->setFixedHeight(int(KeywordFilterState::countryListHeight(int(frequencies.size()))));
        box->addWidget(m_countryScroll);
        break;
    }
    case Section::popularity: {
        // Empties only the list of pointers; the pills themselves belong to the old holder. In
        // number mode the list stays empty, and in demand mode both popularity fields stay null.
        m_bandPills.clear();
        m_popMin = m_popMax = nullptr;
        if (!m_demandMode) {
            boundRow(section(column, QStringLiteral("Popularity"), holder), true);
            break;
        }
        auto *box = section(column, QStringLiteral("Popularity at least"), holder);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        // Pills are appended in the order of demandOptions(), and refreshPopover() pairs the two
        // by index, so no option may be skipped here. The selection isn't set here either; the
        // refresh after each build does it.
        for (const auto &option : KeywordFilterState::demandOptions()) {
            auto *pill = new DemandBandPill(option.label, holder);
            connect(pill, &QAbstractButton::clicked, this, [this, option] {
                KeywordFilterState next = m_filter;
                next.selectDemandOption(option);
                write(next);
            });
            row->addWidget(pill);
            m_bandPills.append(pill);
        }
        row->addStretch(1);
        box->addLayout(row);
        break;
    }
    case Section::difficulty:
        boundRow(section(column, QStringLiteral("Difficulty"), holder), false);
        break;
    }
    // A section without controls takes no room (the column's spacing included).
    holder->setVisible(column->count() > 0);
    return holder;
}

// Every path that changes the filter or swaps a section ends here. It sets all controls from
// m_filter, and the null checks cover sections that are absent in the current mode.
void KeywordFilterButton::refreshPopover()
{
    if (!m_popover || !m_popover->content())
        return;
    if (m_listing)
        m_listing->setSelection(KeywordFilterState::rawValue(m_filter.listing));
    for (CountryOptionRow *row : countryRows())
        row->setSelected(row->code() == m_filter.country);
    const auto &options = KeywordFilterState::demandOptions();
    // Bounded by both lists: with number fields shown there are no pills, and the loop does
    // nothing.
    for (int i = 0; i < m_bandPills.size() && i < options.size(); ++i)
        m_bandPills[i]->setSelected(m_filter.isDemandOptionSelected(options.at(i)));
    if (m_popMin)
        m_popMin->showBound(m_filter.popMin);
    if (m_popMax)
        m_popMax->showBound(m_filter.popMax);
    if (m_diffMin)
        m_diffMin->showBound(m_filter.diffMin);
    if (m_diffMax)
        m_diffMax->showBound(m_filter.diffMax);
    if (m_clear)
        m_clear->setVisible(m_filter.activeCount() > 0);
    if (m_popover->isVisible()) {
        // The content is sized first, because the popover is then fitted round it. Showing or
        // hiding the clear button, or swapping a section, can change the height while the popover
        // is open.
        m_popover->content()->adjustSize();
        m_popover->adjustSize();
    }
}

QSize KeywordFilterButton::sizeHint() const
{
    // Adds up the widths paintEvent walks through: symbol 13, gap 6, label, then for a badge a gap
    // of 6 and a capsule 10 wider than its digits, with 12 at either end. With a label of 33 and a
    // digit of 6, that is 52, then 74 with the badge, and 98 in all.
    const QFontMetricsF fm(appFont(13, 500));
    qreal w = 13 + 6 + fm.horizontalAdvance(QStringLiteral("Filter"));
    const QString badge = badgeText();
    if (!badge.isEmpty())
        w += 6 + QFontMetricsF(tabularDigits(appFont(10, 600))).horizontalAdvance(badge) + 10;
    return QSize(int(std::ceil(w)) + 24, 32);
}

void KeywordFilterButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    kit::paintChrome(p, r, 6, isHovering() ? Theme::hairline() : Theme::subtleFill(), Theme::hairline());
    paintFocusRing(p, r, 6);
    if (isDown())
        p.setOpacity(0.7);
    const qreal cy = r.center().y();
    // From here x moves on by the same steps sizeHint() adds up; a change to one without the other
    // would clip the badge or leave the content off centre.
    qreal x = 12;
    kit::paintSymbol(p, QStringLiteral("slider.horizontal.3"), Theme::textPrimary(), QRectF(x, cy - 6.5, 13, 13), 13);
    x += 13 + 6;
    const QFont font = appFont(13, 500);
    const qreal textW = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Filter"));
    p.setFont(font);
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(x, 0, textW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QStringLiteral("Filter"));
    x += textW + 6;
    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        const QFont badgeFont = tabularDigits(appFont(10, 600));
        const QFontMetricsF bm(badgeFont);
        // The capsule is 2 points taller than its text and centred on the button: a text height of
        // 12 gives 14, starting 7 above the middle, and half of that height as radius makes the
        // ends round.
        const QRectF capsule(x, cy - (bm.height() + 2) / 2, bm.horizontalAdvance(badge) + 10, bm.height() + 2);
        kit::paintChrome(p, capsule, capsule.height() / 2, Theme::textPrimary(), Qt::transparent);
        p.setFont(badgeFont);
        p.setPen(Theme::pageBackground());
        p.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, badge);
    }
}

#include "moc_KeywordFilterButton.cpp"
