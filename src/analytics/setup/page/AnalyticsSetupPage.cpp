#include "analytics/setup/page/AnalyticsSetupPage.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/setup/page/AnalyticsSetupLinks.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "analytics/setup/page/AnalyticsSetupTexts.h"
#include "app/shell/ScreenshotMode.h"
#include "service/APIClient.h"
#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/setup/FeedbackSetupControls.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

using Part = AnalyticsSetupFormat::Part;
using SectionKind = AnalyticsSetupStore::Section::Kind;

// Fire and forget: the store's actions keep their own state; the page only starts them.
template <class T>
void startSetupAction(QCoro::Task<T> task)
{
    [](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task));
}

ThemedLabel *setupText(const QString &text, qreal size = 12.5, Theme::Role role = Theme::Role::textSecondary, int weight = 400)
{
    auto *label = new ThemedLabel(text, appFont(size, weight), role, 1.0);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

AppButton *setupButton(const QString &title, AppButtonVariant variant = AppButtonVariant::outline)
{
    return new AppButton(title, std::nullopt, variant, AppButtonSize::small);
}

// A read-only block of code or prompt text, "EDIT:" lines tinted across the visible width.
QPlainTextEdit *setupCodeBox(const QString &text)
{
    auto *box = new QPlainTextEdit;
    box->setReadOnly(true);
    box->setPlainText(text);
    box->setFont(appFont(11.5));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setMinimumHeight(120);
    box->setMaximumHeight(220);
    QList<QTextEdit::ExtraSelection> marks;
    QTextBlock block = box->document()->firstBlock();
    while (block.isValid()) {
        if (block.text().contains(QLatin1String("EDIT:"))) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            QColor tint = Theme::color(Theme::Role::accentBlue);
            tint.setAlpha(48);  // readable over the light and the dark background alike
            mark.format.setBackground(tint);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
        block = block.next();
    }
    box->setExtraSelections(marks);
    return box;
}

// Cuts a text to `limit` user-perceived characters (an emoji or accented letter is never split).
QString setupGraphemeCut(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

// Items that wrap onto further lines, from the left edge of the section.
QWidget *setupFlow(FlowLayout *&flow)
{
    auto *box = new QWidget;
    flow = new FlowLayout(12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    box->setLayout(flow);
    return box;
}

QString revenueStatusText(AnalyticsRevenueStatus status)
{
    switch (status) {
    case AnalyticsRevenueStatus::off:
        return QStringLiteral("Not connected");
    case AnalyticsRevenueStatus::waiting:
        return QStringLiteral("Waiting for the first event");
    case AnalyticsRevenueStatus::ok:
        return QStringLiteral("Receiving");
    case AnalyticsRevenueStatus::error:
        return QStringLiteral("Problem");
    }
    return {};
}

QString providerTitle(const QString &code)
{
    if (code == QLatin1String("apple"))
        return QStringLiteral("App Store");
    if (code == QLatin1String("revenuecat"))
        return QStringLiteral("RevenueCat");
    if (code == QLatin1String("adapty"))
        return QStringLiteral("Adapty");
    return code;
}

// One entry of the side navigation: the title, brighter under the pointer, across the list's width.
class SetupNavLinkButton final : public PlainButton {
public:
    explicit SetupNavLinkButton(const QString &title, QWidget *parent = nullptr) : PlainButton(parent), m_title(title)
    {
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString title() const { return m_title; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(appFont(12));
        return {metrics.horizontalAdvance(m_title) + 2, metrics.height() + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void hoverChanged() override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(appFont(12));
        painter.setPen(Theme::color(isHovering() ? Theme::Role::textPrimary : Theme::Role::textSecondary));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
};

// The side column holding the navigation list; it tells the page when its size changes.
class SetupNavRail final : public QWidget {
public:
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }
};

// The round marker of one checklist step: a green check when done, else the step's number in a
// ring (the next step's ring in the primary text colour).
class SetupChecklistMarker final : public QWidget {
public:
    SetupChecklistMarker(int number, bool done, bool next, QWidget *parent = nullptr)
        : QWidget(parent), m_number(number), m_done(done), m_next(next)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor green = Theme::color(Theme::Role::positiveGreen);
        painter.setPen(QPen(m_done ? green : m_next ? Theme::color(Theme::Role::textPrimary) : Theme::hairline(), 1));
        painter.setBrush(m_done ? QBrush(green) : QBrush(Qt::NoBrush));
        painter.drawEllipse(ring);
        if (m_done) {
            QPen tick(QColor(0, 0, 0, int(255 * 0.85)), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(tick);
            painter.setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(9.5, 14.5);
            path.lineTo(12.5, 17.5);
            path.lineTo(18.5, 10.5);
            painter.drawPath(path);
            return;
        }
        QFont font = appFont(12, 600);
        painter.setFont(font);
        painter.setPen(Theme::color(Theme::Role::textPrimary));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_done;
    bool m_next;
};

// One cell of the checklist bar: the surface colour inside the bar's rounded outline.
class SetupChecklistCell final : public PlainButton {
public:
    explicit SetupChecklistCell(QWidget *parent = nullptr) : PlainButton(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (QWidget *bar = parentWidget()) {
            QPainterPath outline;
            outline.addRoundedRect(QRectF(QRect(mapFrom(bar, QPoint(0, 0)), bar->size())).adjusted(1, 1, -1, -1), 11, 11);
            painter.setClipPath(outline);
        }
        painter.fillRect(rect(), Theme::cardBackground());
    }
};

} // namespace

AnalyticsSetupPage::AnalyticsSetupPage(AnalyticsAppStore &app, QWidget *parent, bool loadNow)
    : QWidget(parent), m_app(app), m_store(std::make_unique<AnalyticsSetupStore>(app)), m_scroll(new FeedbackSetupScroll(720, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeSideNav(); });
    connect(m_store.get(), &AnalyticsSetupStore::changed, this, [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    });
    rebuild();
    if (loadNow)
        startSetupAction(m_store->load());
}

AnalyticsSetupPage::~AnalyticsSetupPage() = default;

bool AnalyticsSetupPage::isFoldable(Part part)
{
    return part == Part::events || part == Part::alerts || part == Part::privacy || part == Part::erase || part == Part::turnOff;
}

void AnalyticsSetupPage::setOpen(Part part, bool open)
{
    if (!isFoldable(part) || open == m_opened.contains(part))
        return;
    if (open)
        m_opened.insert(part);
    else
        m_opened.remove(part);
    rebuild();
}

QWidget *AnalyticsSetupPage::foldedSection(Part part)
{
    QString summary;
    switch (part) {
    case Part::events:
        summary = QStringLiteral("The event names and props the reports are built from");
        break;
    case Part::alerts: {
        const auto [text, firing] = AnalyticsSetupFormat::alertsSummary(m_store->payload()->alerts);
        summary = text + (firing ? QStringLiteral(" · ") + *firing : QString());
        break;
    }
    case Part::privacy:
        summary = QStringLiteral("Ready text for the App Store and Google Play forms");
        break;
    case Part::erase:
        summary = QStringLiteral("When someone asks you to erase them");
        break;
    case Part::turnOff:
        summary = QStringLiteral("Stop collecting; the data is kept");
        break;
    default:
        break;
    }
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(part), summary, false);
    // Folded: the header alone, without the divider and the empty body under it.
    if (QWidget *body = section->content()->parentWidget(); body && body != section) {
        QLayout *stack = section->layout();
        const int at = stack->indexOf(body);
        if (at > 0 && stack->itemAt(at - 1)->widget())
            stack->itemAt(at - 1)->widget()->hide();
        body->hide();
    }
    addFoldButton(section, part);
    return section;
}

void AnalyticsSetupPage::addFoldButton(QWidget *section, Part part)
{
    auto *card = static_cast<FeedbackSetupSection *>(section);
    const bool open = m_opened.contains(part);
    auto *toggle = setupButton(open ? QStringLiteral("Hide") : QStringLiteral("Show"), AppButtonVariant::ghost);
    toggle->setObjectName(QStringLiteral("fold"));
    connect(toggle, &AppButton::clicked, this, [this, part, open] { setOpen(part, !open); });
    card->actions()->addWidget(toggle);
}

void AnalyticsSetupPage::go(Part part)
{
    const auto scrollToPart = [this, part] {
        QWidget *target = m_sections.value(part);
        if (!target || !m_scroll->widget())
            return;
        const QPoint top = target->mapTo(m_scroll->widget(), QPoint(0, 0));
        m_scroll->verticalScrollBar()->setValue(top.y() - 12);
    };
    if (isFoldable(part) && !m_opened.contains(part)) {
        m_opened.insert(part);
        rebuild();
    } else {
        scrollToPart();
    }
    // A part just opened has its place once the page is laid out again; scroll (again) then.
    QTimer::singleShot(30, this, scrollToPart);
}

qreal AnalyticsSetupPage::navOffset(qreal pageTop, qreal pageHeight, qreal navHeight)
{
    return std::min(std::max<qreal>(0, pageHeight - navHeight), std::max<qreal>(0, 24 - pageTop));
}

void AnalyticsSetupPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wasWide = m_width >= kSideNavFrom;
    m_width = width();
    if ((m_width >= kSideNavFrom) != wasWide && m_state == State::normal)
        rebuild();
    placeSideNav();
}

void AnalyticsSetupPage::placeSideNav()
{
    if (!m_sideNav || !m_sideRail || !m_body)
        return;
    const QPoint top = m_body->mapTo(m_scroll->viewport(), QPoint(0, 0));
    const int offset = int(navOffset(top.y(), m_body->height(), m_sideNav->height()));
    m_sideNav->setGeometry(0, offset, m_sideRail->width(), m_sideNav->sizeHint().height());
}

QWidget *AnalyticsSetupPage::sideNavList(const QList<Part> &parts)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("setupSideNav"));
    list->setAccessibleName(QStringLiteral("On this page"));
    auto *stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    auto *heading = new ThemedLabel(QStringLiteral("On this page"), appFont(12, 500), Theme::Role::textSecondary, 1.0);
    stack->addWidget(heading);
    stack->addSpacing(2);
    for (const Part part : parts) {
        auto *link = new SetupNavLinkButton(AnalyticsSetupFormat::title(part));
        connect(link, &PlainButton::clicked, this, [this, part] { go(part); });
        stack->addWidget(link);
    }
    return list;
}

QWidget *AnalyticsSetupPage::navMenuRow(const QList<Part> &parts)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    auto *pill = new AnalyticsMenuPill(QStringLiteral("On this page"));
    pill->setObjectName(QStringLiteral("setupNavMenu"));
    pill->setTitle(QStringLiteral("On this page"));
    pill->setMaxWidth(240);
    QPointer<AnalyticsSetupPage> page(this);
    pill->rows = [page, parts] {
        QList<AnalyticsMenuRow> rows;
        for (const Part part : parts)
            rows.append(AnalyticsMenuRow::choice(AnalyticsSetupFormat::title(part), false, [page, part] {
                // The menu closes first; the scroll runs once it is gone.
                QTimer::singleShot(0, page, [page, part] {
                    if (page)
                        page->go(part);
                });
            }));
        return rows;
    };
    line->addWidget(pill);
    m_navMenu = pill;
    return row;
}

QWidget *AnalyticsSetupPage::checklistBar()
{
    struct Step {
        QString label;
        bool done;
    };
    const Step steps[] = {{QStringLiteral("Your app key is ready"), true},
                          {QStringLiteral("Add it with your AI assistant"), false},
                          {QStringLiteral("See the first event in Live"), false}};
    auto *bar = new SetupFrame([] { return Theme::hairline(); }, [] { return Theme::hairline(); }, 12);
    bar->setObjectName(QStringLiteral("setupChecklist"));
    auto *cells = new QHBoxLayout(bar);
    cells->setContentsMargins(1, 1, 1, 1);
    cells->setSpacing(1);
    for (int i = 0; i < int(std::size(steps)); ++i) {
        const Step &step = steps[i];
        const bool next = !step.done && (i == 0 || steps[i - 1].done);
        auto *cell = new SetupChecklistCell(bar);
        cell->setAccessibleName(step.label);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(16, 12, 16, 12);
        line->setSpacing(12);
        auto *marker = new SetupChecklistMarker(i + 1, step.done, next);
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(marker, 0, Qt::AlignVCenter);
        auto *label = new ThemedLabel(step.label, appFont(13, step.done ? 400 : 500),
                                      step.done ? Theme::Role::textSecondary : Theme::Role::textPrimary, 1.0);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(label, 1, Qt::AlignVCenter);
        connect(cell, &PlainButton::clicked, this, [this, i] {
            if (i == 0)
                go(Part::appKey);
            else if (i == 1)
                go(Part::aiPrompt);
            else
                m_app.open(AnalyticsPage::plain(AnalyticsPage::Kind::live));
        });
        cells->addWidget(cell, 1);
    }
    m_checklist = bar;
    return bar;
}

void AnalyticsSetupPage::rebuild()
{
    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_sections.clear();
    m_sideNav = nullptr;
    m_sideRail = nullptr;
    m_navMenu = nullptr;
    m_checklist = nullptr;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto &payload = m_store->payload();
    const bool sideColumn = payload && !payload->disabled && m_width >= kSideNavFrom;
    // The side column widens the centred block by its own width and gap.
    if (QWidget *block = m_scroll->column()->parentWidget())
        block->setMaximumWidth(sideColumn ? 820 + 168 + 24 : 820);
    if (sideColumn) {
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        row->addLayout(column, 1);
        auto *rail = new SetupNavRail;
        rail->setFixedWidth(168);
        QWidget *list = sideNavList(AnalyticsSetupFormat::visibleParts(payload->privacy.has_value()));
        list->setParent(rail);
        rail->setMinimumHeight(list->sizeHint().height());
        rail->resized = [this] { placeSideNav(); };
        row->addWidget(rail);
        m_sideRail = rail;
        m_sideNav = list;
    } else {
        body->setLayout(column);
    }
    if (payload) {
        m_state = payload->disabled ? State::off : State::normal;
        if (!m_steps)
            m_steps = AnalyticsStepsDraft::fromSaved(payload->setup.steps);
        if (!m_mode) {
            m_mode = payload->setup.settings.sampleMode;
            m_percent = AnalyticsSetupFormat::samplePercentText(payload->setup.settings.sampleRate);
        }
        if (m_state == State::off)
            buildOff(column);
        else
            buildNormal(column);
    } else if (m_store->loadFailure() && m_store->loadFailure()->kind() == AnalyticsFailure::Kind::disabled) {
        m_state = State::off;
        column->addWidget(new FeedbackSetupNotice(QStringLiteral("pause.circle"), QStringLiteral("Analytics is off for this app"),
                                                  QStringLiteral("Its data is kept. Turn analytics on again from the app's analytics list."),
                                                  FeedbackSetupNotice::Tone::neutral));
    } else if (m_store->loadFailure() && !m_store->isLoading()) {
        m_state = State::problem;
        const AnalyticsFailure &failure = *m_store->loadFailure();
        auto *notice = new FeedbackSetupNotice(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Setup could not be loaded"),
                                               failure.text(), FeedbackSetupNotice::Tone::bad);
        column->addWidget(notice);
        auto *retry = setupButton(QStringLiteral("Try again"));
        connect(retry, &AppButton::clicked, this, [this] { startSetupAction(m_store->load()); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    } else {
        m_state = State::loading;
        for (const Part part : {Part::appKey, Part::aiPrompt, Part::code}) {
            auto *placeholder = new FeedbackSetupSection(AnalyticsSetupFormat::title(part), QStringLiteral("Loading…"), false);
            placeholder->content()->addWidget(setupText(QStringLiteral(" ")));
            column->addWidget(placeholder);
        }
    }
    column->addStretch(1);
    m_scroll->addContent(body);
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    m_scroll->verticalScrollBar()->setValue(scrolled);
    placeSideNav();
}

QWidget *AnalyticsSetupPage::noticeFor(int sectionKind, qint64 alertId)
{
    const auto section = SectionKind(sectionKind) == SectionKind::alert ? AnalyticsSetupStore::Section::alert(alertId)
                                                                       : AnalyticsSetupStore::Section::of(SectionKind(sectionKind));
    const auto notice = m_store->notice(section);
    if (!notice)
        return nullptr;
    return new FeedbackSetupFieldError(notice->text);
}

void AnalyticsSetupPage::openLink(const QString &link)
{
    const auto target = AnalyticsSetupLinks::route(link);
    switch (target.kind) {
    case AnalyticsSetupLinks::Target::Kind::inApp:
        // The feedback place is the app's feedback setup, reached from the sidebar; the page
        // itself only knows its own parts.
        if (const auto part = AnalyticsSetupFormat::partFromRaw(target.place))
            go(*part);
        break;
    case AnalyticsSetupLinks::Target::Kind::browser:
        QDesktopServices::openUrl(target.url);
        break;
    case AnalyticsSetupLinks::Target::Kind::none:
        break;
    }
}

void AnalyticsSetupPage::buildNormal(QVBoxLayout *column)
{
    const auto &payload = *m_store->payload();
    const QList<Part> parts = AnalyticsSetupFormat::visibleParts(payload.privacy.has_value());
    const bool wide = m_width >= kSideNavFrom;
    if (!wide)
        column->addWidget(navMenuRow(parts));
    if (!payload.app.received)
        column->addWidget(checklistBar());

    using Builder = QWidget *(AnalyticsSetupPage::*)();
    const std::pair<Part, Builder> rows[] = {
        {Part::appKey, &AnalyticsSetupPage::appKeySection},         {Part::aiPrompt, &AnalyticsSetupPage::promptSection},
        {Part::code, &AnalyticsSetupPage::codeSection},             {Part::events, &AnalyticsSetupPage::eventsSection},
        {Part::check, &AnalyticsSetupPage::checkSection},           {Part::revenue, &AnalyticsSetupPage::revenueSection},
        {Part::collection, &AnalyticsSetupPage::collectionSection}, {Part::steps, &AnalyticsSetupPage::stepsSection},
        {Part::alerts, nullptr},                                    {Part::privacy, &AnalyticsSetupPage::privacySection},
        {Part::erase, &AnalyticsSetupPage::eraseSection},           {Part::turnOff, &AnalyticsSetupPage::turnOffSection},
    };
    QMap<Part, BuiltSection> built;
    for (const auto &[part, builder] : rows) {
        if (part == Part::privacy && !payload.privacy)
            continue;
        const bool folded = isFoldable(part) && !m_opened.contains(part);
        const QByteArray inputs = storeInputs(part) + (folded ? "|folded|" : "|open|") + sectionInputs(part)
                                 + (part == Part::collection && m_confirmingPause ? "|pausing|" : "");
        const BuiltSection previous = m_built.value(part);
        QWidget *widget = nullptr;
        if (previous.widget && previous.inputs == inputs) {
            widget = previous.widget.data();
        } else if (folded) {
            widget = foldedSection(part);
        } else {
            widget = builder ? (this->*builder)() : alertsSection(false);
            if (isFoldable(part))
                addFoldButton(widget, part);
        }
        widget->setObjectName(AnalyticsSetupFormat::rawValue(part));
        m_sections.insert(part, widget);
        column->addWidget(widget);
        built.insert(part, {inputs, widget});
    }
    m_built = built;
}

QByteArray AnalyticsSetupPage::storeInputs(Part part) const
{
    // The running actions, notices and field messages a section shows.
    QStringList parts;
    const auto busyNamed = [&](const QString &prefix) {
        for (const auto &b : m_store->busy())
            if (b.name().startsWith(prefix))
                parts << QStringLiteral("busy:") + b.name();
    };
    const auto noticeOf = [&](const AnalyticsSetupStore::Section &section) {
        if (const auto n = m_store->notice(section))
            parts << QStringLiteral("notice:%1:%2=").arg(int(section.kind)).arg(section.alertId) + n->text;
    };
    const auto fieldsNamed = [&](const QString &prefix) {
        for (auto it = m_store->fieldErrors().constBegin(); it != m_store->fieldErrors().constEnd(); ++it)
            if (it.key().startsWith(prefix))
                parts << QStringLiteral("field:") + it.key() + QLatin1Char('=') + it.value();
    };
    switch (part) {
    case Part::appKey:
        busyNamed(QStringLiteral("rotate"));
        noticeOf(AnalyticsSetupStore::Section::of(SectionKind::appKey));
        break;
    case Part::revenue:
        busyNamed(QStringLiteral("revenue."));
        noticeOf(AnalyticsSetupStore::Section::of(SectionKind::revenue));
        if (const auto &secret = m_store->revenueSecret())
            parts << QStringLiteral("secret:") + secret->provider + QLatin1Char(':') + QString::number(qHash(secret->secret));
        break;
    case Part::collection:
        busyNamed(QStringLiteral("accepting"));
        busyNamed(QStringLiteral("sampling"));
        noticeOf(AnalyticsSetupStore::Section::of(SectionKind::collection));
        fieldsNamed(QStringLiteral("events_sample"));
        break;
    case Part::steps:
        busyNamed(QStringLiteral("steps"));
        noticeOf(AnalyticsSetupStore::Section::of(SectionKind::steps));
        fieldsNamed(QStringLiteral("steps"));
        fieldsNamed(QStringLiteral("custom_order"));
        break;
    case Part::alerts:
        busyNamed(QStringLiteral("alert."));
        if (const auto &p = m_store->payload())
            for (const auto &rule : p->alerts)
                noticeOf(AnalyticsSetupStore::Section::alert(rule.id));
        break;
    case Part::erase:
        busyNamed(QStringLiteral("erase"));
        noticeOf(AnalyticsSetupStore::Section::of(SectionKind::erase));
        fieldsNamed(QStringLiteral("value"));
        break;
    case Part::turnOff:
        busyNamed(QStringLiteral("disable"));
        noticeOf(AnalyticsSetupStore::Section::of(SectionKind::turnOff));
        break;
    default:
        break;
    }
    return parts.join(QLatin1Char('\n')).toUtf8();
}

QByteArray AnalyticsSetupPage::sectionInputs(Part part) const
{
    const AnalyticsSetupResponse &p = *m_store->payload();
    const AnalyticsSetup &s = p.setup;
    QByteArray out;
    switch (part) {
    case Part::appKey:
        out = json::encode(QList<QString>{s.appKey, s.apiBase, s.previousAppKey.value_or(QString()), s.previousKeyExpiresAt.value_or(QString()),
                                          QString::number(s.feedbackThreads)},
                           json::Keys::plain);
        break;
    case Part::aiPrompt:
        out = p.prompt.toUtf8();
        break;
    case Part::code:
        out = json::encode(p.snippets, json::Keys::plain) + QByteArray::number(m_snippet);
        break;
    case Part::events:
        out = json::encode(s.standardEvents, json::Keys::plain);
        break;
    case Part::check:
        out = QByteArray::number(p.app.received);
        break;
    case Part::revenue:
        out = json::encode(s.revenue, json::Keys::plain) + QByteArray::number(s.moneyProviders);
        break;
    case Part::collection:
        out = json::encode(s.settings, json::Keys::plain) + QByteArray::number(int(m_mode.value_or(AnalyticsSampleMode::autoMode)))
              + m_percent.toUtf8();
        break;
    case Part::steps: {
        out = json::encode(s.steps, json::Keys::plain) + QByteArray::number(s.maxSteps) + ':' + QByteArray::number(s.stepLabelMax);
        if (m_steps) {
            out += m_steps->customOrder ? "+custom" : "-custom";
            for (const auto &step : m_steps->steps)
                out += '\n' + step.key.toUtf8() + '\t' + step.label.toUtf8() + (step.hidden ? "\th" : "");
        }
        break;
    }
    case Part::alerts:
        out = json::encode(p.alerts, json::Keys::plain) + json::encode(p.thresholds, json::Keys::plain);
        break;
    case Part::privacy:
        out = (p.privacy ? json::encode(*p.privacy, json::Keys::plain) : QByteArray()) + s.privacyUrl.toUtf8();
        break;
    case Part::erase:
        break;
    case Part::turnOff:
        out = QByteArray::number(s.recheckHours);
        break;
    }
    return out;
}

void AnalyticsSetupPage::buildOff(QVBoxLayout *column)
{
    const auto &payload = *m_store->payload();
    QWidget *on = turnOnSection();
    column->addWidget(on);
    QWidget *erase = eraseSection();
    m_sections.insert(Part::erase, erase);
    column->addWidget(erase);
    if (!payload.alerts.isEmpty()) {
        QWidget *alerts = alertsSection(true);
        m_sections.insert(Part::alerts, alerts);
        column->addWidget(alerts);
    }
}

QWidget *AnalyticsSetupPage::appKeySection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::appKey),
                                             QStringLiteral("The app sends its events with this key."), false);
    auto *key = new FeedbackCopyField(setup.appKey, QStringLiteral("App key"));
    connect(key, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Key"), std::nullopt, key, m_scroll->layoutContext()));
    auto *base = new FeedbackCopyField(setup.apiBase, QStringLiteral("API address"));
    connect(base, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("API address"), std::nullopt, base, m_scroll->layoutContext()));
    if (setup.previousAppKey) {
        // The previous key is the server's text: escaped before it goes into our Markdown.
        const QString text = QStringLiteral("The previous key `%1` keeps working until %2.")
                                 .arg(setupMarkdownEscaped(*setup.previousAppKey),
                                      setupMarkdownEscaped(setup.previousKeyExpiresAt.value_or(QStringLiteral("it expires"))));
        section->content()->addWidget(new SetupRichLabel([text] {
            return setupInlineMarkdownHtml(text, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        }, appFont(12)));
    }
    const QString feedbackLink = QStringLiteral("quenmoor-setup://feedback");
    const QString note = AnalyticsSetupFormat::appKeyNote(setup.feedbackThreads, feedbackLink);
    auto *noteLabel = new SetupRichLabel([note, feedbackLink] {
        const QString marker = QStringLiteral("\u0001");
        QString html = setupInlineMarkdownHtml(QString(note).replace(QStringLiteral("[Feedback](") + feedbackLink + QLatin1Char(')'), marker),
                                               Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        return html.replace(marker, QStringLiteral("<a href=\"%1\" style=\"color:%2\">Feedback</a>")
                                        .arg(feedbackLink, Theme::color(Theme::Role::accentBlue).name()));
    }, appFont(12));
    noteLabel->setObjectName(QStringLiteral("appKeyNote"));
    connect(noteLabel, &QLabel::linkActivated, this, &AnalyticsSetupPage::openLink);
    section->content()->addWidget(noteLabel);
    auto *rotate = setupButton(QStringLiteral("Issue new key"));
    rotate->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::rotate)));
    connect(rotate, &AppButton::clicked, this, [this] { startSetupAction(m_store->rotateKey()); });
    section->actions()->addWidget(rotate);
    if (QWidget *n = noticeFor(int(SectionKind::appKey)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::promptSection()
{
    const QString prompt = m_store->payload()->prompt;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::aiPrompt),
                                             QStringLiteral("Paste this into your coding assistant to add analytics to the app."), false);
    section->content()->addWidget(setupCodeBox(prompt));
    auto *copy = setupButton(QStringLiteral("Copy prompt"), AppButtonVariant::primary);
    connect(copy, &AppButton::clicked, this, [this, prompt] { m_store->copy(prompt); });
    section->actions()->addWidget(copy);
    return section;
}

QWidget *AnalyticsSetupPage::codeSection()
{
    const auto &snippets = m_store->payload()->snippets;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::code), QStringLiteral("Or add it by hand."), false);
    if (snippets.isEmpty()) {
        section->content()->addWidget(setupText(QStringLiteral("No code for this app's platform yet.")));
        return section;
    }
    m_snippet = std::clamp(m_snippet, 0, int(snippets.size()) - 1);
    FlowLayout *tabs = nullptr;
    QWidget *tabsBox = setupFlow(tabs);
    for (int i = 0; i < snippets.size(); ++i) {
        auto *tab = setupButton(snippets[i].label, i == m_snippet ? AppButtonVariant::secondary : AppButtonVariant::ghost);
        connect(tab, &AppButton::clicked, this, [this, i] {
            m_snippet = i;
            rebuild();
        });
        tabs->addWidget(tab);
    }
    section->content()->addWidget(tabsBox);
    const AnalyticsSnippet &shown = snippets[m_snippet];
    section->content()->addWidget(setupText(shown.file, 11.5));
    section->content()->addWidget(setupCodeBox(shown.code));
    auto *copy = setupButton(QStringLiteral("Copy code"));
    const QString code = shown.code;
    connect(copy, &AppButton::clicked, this, [this, code] { m_store->copy(code); });
    section->actions()->addWidget(copy);
    return section;
}

QWidget *AnalyticsSetupPage::eventsSection()
{
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::events),
                                             QStringLiteral("The event names and props the reports are built from"), false);
    for (const AnalyticsStandardEvent &e : m_store->payload()->setup.standardEvents) {
        QStringList props;
        for (const auto &p : e.props)
            props << p.key + (p.required ? QString() : QStringLiteral(" (optional)"));
        auto *text = setupText(e.when + (props.isEmpty() ? QString() : QStringLiteral("\nProps: ") + props.join(QStringLiteral(", "))));
        section->content()->addWidget(new FeedbackSetupRow(e.name, std::nullopt, text, m_scroll->layoutContext()));
    }
    return section;
}

QWidget *AnalyticsSetupPage::checkSection()
{
    const bool received = m_store->payload()->app.received;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::check), std::nullopt, false);
    section->content()->addWidget(setupText(received ? QStringLiteral("Events are arriving. Open Live to watch them as they come in.")
                                                     : QStringLiteral("Run the app once. Its first events show up in Live within a minute.")));
    auto *live = setupButton(QStringLiteral("Open Live"));
    connect(live, &AppButton::clicked, this, [this] { m_app.open(AnalyticsPage::plain(AnalyticsPage::Kind::live)); });
    section->actions()->addWidget(live);
    return section;
}

QWidget *AnalyticsSetupPage::revenueSection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::revenue),
                                             QStringLiteral("Connect where purchases are reported, so the reports show money."), false);
    if (const auto &secret = m_store->revenueSecret()) {
        auto *box = new FeedbackSecretBox(QStringLiteral("Webhook secret for %1").arg(providerTitle(secret->provider)), secret->secret);
        // The secret is copied concealed and lives only in the store.
        connect(box, &FeedbackSecretBox::copyRequested, this, [this](const QString &s) { m_store->copySecret(s); });
        connect(box, &FeedbackSecretBox::dismissed, this, [this] { m_store->dismissRevenueSecret(); });
        section->content()->addWidget(box);
    }
    if (setup.moneyProviders >= 2)
        section->content()->addWidget(setupText(QStringLiteral("Several sources report money: an install counts the money of the first one only.")));
    for (const AnalyticsRevenueRow &row : setup.revenue) {
        auto *content = new QWidget;
        auto *box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        box->addWidget(setupText(revenueStatusText(row.status) + (row.eventsReceived > 0 ? QStringLiteral(" · %1 events").arg(row.eventsReceived) : QString()),
                                 12, row.status == AnalyticsRevenueStatus::error ? Theme::Role::negativeRed : Theme::Role::textSecondary));
        if (row.lastError)
            box->addWidget(setupText(*row.lastError, 12, Theme::Role::negativeRed));
        if (row.connected) {
            auto *url = new FeedbackCopyField(row.url, QStringLiteral("Webhook address"));
            connect(url, &FeedbackCopyField::copyRequested, this, [this](const QString &v) { m_store->copy(v); });
            box->addWidget(url);
        }
        // A provider code that is not plain never reaches a request path: its buttons stay off.
        const bool sendable = AnalyticsSetupStore::isSendableProvider(row.provider);
        const bool busy = m_store->isBusy(AnalyticsSetupStore::Busy::revenue(row.provider));
        auto *buttons = new FeedbackSetupActions(nullptr);
        auto *connectButton = setupButton(row.connected ? QStringLiteral("New secret") : QStringLiteral("Connect"),
                                          row.connected ? AppButtonVariant::outline : AppButtonVariant::primary);
        connectButton->setEnabled(sendable && !busy);
        const QString provider = row.provider;
        connect(connectButton, &AppButton::clicked, this, [this, provider] { startSetupAction(m_store->connectRevenue(provider)); });
        buttons->add(connectButton);
        if (row.connected) {
            auto *disconnect = setupButton(QStringLiteral("Disconnect"), AppButtonVariant::ghost);
            disconnect->setEnabled(sendable && !busy);
            connect(disconnect, &AppButton::clicked, this, [this, provider] { startSetupAction(m_store->disconnectRevenue(provider)); });
            buttons->add(disconnect);
        }
        box->addWidget(buttons);
        section->content()->addWidget(new FeedbackSetupRow(providerTitle(row.provider), std::nullopt, content, m_scroll->layoutContext()));
    }
    if (QWidget *n = noticeFor(int(SectionKind::revenue)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::collectionSection()
{
    const AnalyticsCollectionSettings &settings = m_store->payload()->setup.settings;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::collection), std::nullopt, false);
    auto *accepting = new SetupCheckBox(QStringLiteral("Collect new events from this app"), 13);
    accepting->setChecked(settings.accepting);
    accepting->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::accepting)));
    const bool acceptingBusy = m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::accepting));
    connect(accepting, &SetupCheckBox::toggled, this, [this, accepting](bool on) {
        // The box shows the saved value until the server has it; pausing asks first.
        {
            const QSignalBlocker block(accepting);
            accepting->setChecked(!on);
        }
        m_confirmingPause = !on;
        if (on)
            startSetupAction(m_store->setAccepting(true));
        rebuild();
    });
    const QString recheck = QStringLiteral("Stopping takes effect at the app's next send. Resuming reaches apps when they check back, "
                                           "within %1 hours; events in between are not collected.")
                                .arg(m_store->payload()->setup.recheckHours);
    auto *acceptingBox = new QWidget;
    auto *acceptingStack = new QVBoxLayout(acceptingBox);
    acceptingStack->setContentsMargins(0, 0, 0, 0);
    acceptingStack->setSpacing(8);
    acceptingStack->addWidget(accepting);
    if (m_confirmingPause) {
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Pause collecting?"), recheck, QStringLiteral("Pause"), false);
        confirm->setObjectName(QStringLiteral("pauseConfirm"));
        confirm->setBusy(acceptingBusy);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            m_confirmingPause = false;
            rebuild();
        });
        QPointer<AnalyticsSetupPage> page(this);
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [page] {
            [](QPointer<AnalyticsSetupPage> self) -> QCoro::Task<void> {
                const bool paused = co_await self->m_store->setAccepting(false);
                // A failed pause leaves the question open.
                if (self && paused) {
                    self->m_confirmingPause = false;
                    self->rebuild();
                }
            }(page);
        });
        acceptingStack->addWidget(confirm);
    }
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Collect events"), recheck + QStringLiteral(" Your data stays."),
                                                       acceptingBox, m_scroll->layoutContext()));
    auto *modeBox = new QWidget;
    auto *modeLine = new QHBoxLayout(modeBox);
    modeLine->setContentsMargins(0, 0, 0, 0);
    auto *mode = new QComboBox;
    mode->addItem(QStringLiteral("Automatic"), int(AnalyticsSampleMode::autoMode));
    mode->addItem(QStringLiteral("Fixed share"), int(AnalyticsSampleMode::fixed));
    mode->addItem(QStringLiteral("No sampling"), int(AnalyticsSampleMode::off));
    mode->setCurrentIndex(mode->findData(int(*m_mode)));
    connect(mode, &QComboBox::activated, this, [this, mode](int) {
        m_mode = AnalyticsSampleMode(mode->currentData().toInt());
        rebuild();
    });
    modeLine->addWidget(mode);
    const auto [lower, upper] = AnalyticsSetupFormat::samplePercentRange(settings.minRate);
    if (*m_mode == AnalyticsSampleMode::fixed) {
        auto *percent = new QLineEdit(m_percent);
        percent->setMaximumWidth(80);
        connect(percent, &QLineEdit::textEdited, this, [this](const QString &t) { m_percent = t; });
        modeLine->addWidget(percent);
        modeLine->addWidget(setupText(QStringLiteral("%  ") + AnalyticsSetupFormat::percentRangeHint(lower, upper), 12));
    }
    modeLine->addStretch(1);
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Sampling"),
                                                       QStringLiteral("Now collecting %1% of new installs.")
                                                           .arg(AnalyticsSetupFormat::samplePercentText(settings.appliedRate)),
                                                       modeBox, m_scroll->layoutContext()));
    auto *error = new FeedbackSetupFieldError;
    error->showMessage(m_store->fieldError(QStringLiteral("events_sample_rate")));
    section->content()->addWidget(error);
    auto *save = setupButton(QStringLiteral("Save sampling"), AppButtonVariant::primary);
    save->setEnabled(AnalyticsSetupFormat::samplingChanged(*m_mode, m_percent, settings.sampleMode, settings.sampleRate)
                     && !m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::sampling)));
    connect(save, &AppButton::clicked, this, [this] { startSetupAction(m_store->saveSampling(*m_mode, m_percent)); });
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    actions->add(save);
    section->content()->addWidget(actions);
    if (QWidget *n = noticeFor(int(SectionKind::collection)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::stepsSection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::steps),
                                             QStringLiteral("Name the steps the app reports, hide the ones the funnel should skip. Up to %1 steps.")
                                                 .arg(setup.maxSteps),
                                             false);
    if (m_steps->steps.isEmpty()) {
        section->content()->addWidget(setupText(QStringLiteral("No onboarding steps reported yet.")));
        return section;
    }
    for (int i = 0; i < m_steps->steps.size(); ++i) {
        const auto &step = m_steps->steps[i];
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLineEdit(step.label);
        label->setPlaceholderText(step.key);
        const qint64 limit = setup.stepLabelMax;
        connect(label, &QLineEdit::textEdited, this, [this, i, label, limit](const QString &t) {
            const QString cut = setupGraphemeCut(t, limit);
            if (cut != t)
                label->setText(cut);
            m_steps->steps[i].label = cut;
        });
        row->addWidget(label, 1);
        auto *hidden = new SetupCheckBox(QStringLiteral("Hidden"), 12);
        hidden->setChecked(step.hidden);
        connect(hidden, &SetupCheckBox::toggled, this, [this, i](bool on) { m_steps->steps[i].hidden = on; });
        row->addWidget(hidden);
        auto *rowBlock = new QWidget;
        auto *rowColumn = new QVBoxLayout(rowBlock);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->addWidget(line);
        if (const auto error = m_store->fieldError(QStringLiteral("steps.%1.label").arg(i)))
            rowColumn->addWidget(new FeedbackSetupFieldError(*error));
        section->content()->addWidget(new FeedbackSetupRow(step.key, std::nullopt, rowBlock, m_scroll->layoutContext()));
    }
    if (const auto error = m_store->fieldError(QStringLiteral("steps")))
        section->content()->addWidget(new FeedbackSetupFieldError(*error));
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    auto *save = setupButton(QStringLiteral("Save steps"), AppButtonVariant::primary);
    save->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::steps)));
    connect(save, &AppButton::clicked, this, [this] { startSetupAction(m_store->saveSteps(*m_steps)); });
    actions->add(save);
    auto *order = setupButton(QStringLiteral("Use the app's order"), AppButtonVariant::ghost);
    connect(order, &AppButton::clicked, this, [this] {
        m_steps = m_steps->inUsageOrder(m_store->payload()->setup.steps);
        rebuild();
    });
    actions->add(order);
    auto *revert = setupButton(QStringLiteral("Revert"), AppButtonVariant::ghost);
    connect(revert, &AppButton::clicked, this, [this] {
        m_steps = AnalyticsStepsDraft::fromSaved(m_store->payload()->setup.steps);
        rebuild();
    });
    actions->add(revert);
    section->content()->addWidget(actions);
    if (QWidget *n = noticeFor(int(SectionKind::steps)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::alertsSection(bool paused)
{
    const auto &alerts = m_store->payload()->alerts;
    const auto [summary, firing] = AnalyticsSetupFormat::alertsSummary(alerts);
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::alerts),
                                             paused ? summary + QStringLiteral(" · paused while analytics is off")
                                                    : summary + (firing ? QStringLiteral(" · ") + *firing : QString()),
                                             false);
    for (const AnalyticsAlertRule &rule : alerts) {
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(setupText(AnalyticsSetupFormat::alertCondition(rule), 12.5, Theme::Role::textPrimary), 1);
        auto *enabled = new SetupCheckBox(QStringLiteral("On"), 12);
        enabled->setChecked(rule.enabled);
        enabled->setEnabled(!paused && !m_store->isBusy(AnalyticsSetupStore::Busy::alert(rule.id)));
        connect(enabled, &SetupCheckBox::toggled, this, [this, enabled, rule](bool on) {
            {
                const QSignalBlocker block(enabled);
                enabled->setChecked(!on);
            }
            startSetupAction(m_store->setAlertEnabled(rule, on));
        });
        row->addWidget(enabled);
        auto *remove = setupButton(QStringLiteral("Delete"), AppButtonVariant::ghost);
        remove->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::alert(rule.id)));
        connect(remove, &AppButton::clicked, this, [this, rule] { startSetupAction(m_store->deleteAlert(rule)); });
        row->addWidget(remove);
        auto *block = new QWidget;
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->addWidget(line);
        if (QWidget *n = noticeFor(int(SectionKind::alert), rule.id))
            blockColumn->addWidget(n);
        section->content()->addWidget(new FeedbackSetupRow(rule.event, std::nullopt, block, m_scroll->layoutContext()));
    }
    if (alerts.isEmpty())
        section->content()->addWidget(setupText(QStringLiteral("Add alert rules from the Events page.")));
    return section;
}

QWidget *AnalyticsSetupPage::privacySection()
{
    const AnalyticsPrivacyLabels &privacy = *m_store->payload()->privacy;
    auto *section = new FeedbackSetupSection(privacy.title, privacy.description.isEmpty() ? std::nullopt : std::optional<QString>(privacy.description), false);
    for (const auto &label : privacy.labels)
        section->content()->addWidget(new FeedbackSetupRow(label.title, std::nullopt, setupText(label.text), m_scroll->layoutContext()));
    if (privacy.note) {
        // The note links to the privacy page only for a web address; anything else stays text.
        const auto link = AnalyticsSetupLinks::privacyLink(m_store->payload()->setup.privacyUrl);
        const QString middle = link ? QStringLiteral("[%1](%2)").arg(setupMarkdownEscaped(privacy.note->link), setupMarkdownEscaped(link->toString()))
                                    : setupMarkdownEscaped(privacy.note->link);
        const QString text = setupMarkdownEscaped(privacy.note->before) + middle + setupMarkdownEscaped(privacy.note->after);
        auto *note = new SetupRichLabel([text] {
            return setupInlineMarkdownHtml(text, Theme::color(Theme::Role::textSecondary), Theme::color(Theme::Role::subtleFill));
        }, appFont(12));
        note->setObjectName(QStringLiteral("privacyNote"));
        connect(note, &QLabel::linkActivated, this, &AnalyticsSetupPage::openLink);
        section->content()->addWidget(note);
    }
    return section;
}

QWidget *AnalyticsSetupPage::eraseSection()
{
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::erase),
                                             QStringLiteral("For a privacy request: everything stored for one user id or one install."), true);
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto *kind = new QComboBox;
    kind->addItem(QStringLiteral("User id"), int(AnalyticsEraseKind::user));
    kind->addItem(QStringLiteral("Install id"), int(AnalyticsEraseKind::install));
    row->addWidget(kind);
    auto *value = new QLineEdit;
    value->setPlaceholderText(QStringLiteral("The id the app sent"));
    row->addWidget(value, 1);
    section->content()->addWidget(new FeedbackSetupRow(QStringLiteral("Whose data"), std::nullopt, line, m_scroll->layoutContext()));
    auto *error = new FeedbackSetupFieldError;
    error->showMessage(m_store->fieldError(QStringLiteral("value")));
    section->content()->addWidget(error);
    auto *erase = setupButton(QStringLiteral("Delete data…"), AppButtonVariant::destructive);
    erase->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::erase)));
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    actions->add(erase);
    section->content()->addWidget(actions);
    connect(erase, &AppButton::clicked, this, [this, section, kind, value, actions] {
        const auto k = AnalyticsEraseKind(kind->currentData().toInt());
        if (value->text().trimmed().isEmpty())
            return;
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Delete this data?"), AnalyticsSetupFormat::eraseWarning(k, value->text()),
                                                  QStringLiteral("Delete"), true);
        actions->hide();
        section->content()->addWidget(confirm);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            m_built.remove(Part::erase);
            rebuild();
        });
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [this, k, value] { startSetupAction(m_store->erase(k, value->text())); });
    });
    if (QWidget *n = noticeFor(int(SectionKind::erase)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::turnOffSection()
{
    const AnalyticsSetup &setup = m_store->payload()->setup;
    auto *section = new FeedbackSetupSection(AnalyticsSetupFormat::title(Part::turnOff), std::nullopt, true);
    section->content()->addWidget(setupText(AnalyticsSetupFormat::turnOffNote(setup)));
    auto *off = setupButton(QStringLiteral("Turn analytics off…"), AppButtonVariant::destructive);
    off->setEnabled(!m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::disable)));
    auto *actions = new FeedbackSetupActions(m_scroll->layoutContext());
    actions->add(off);
    section->content()->addWidget(actions);
    connect(off, &AppButton::clicked, this, [this, section, actions] {
        auto *confirm = new FeedbackInlineConfirm(QStringLiteral("Turn analytics off?"),
                                                  QStringLiteral("The app stops sending at its next send. Your data is kept."),
                                                  QStringLiteral("Turn off"), true);
        actions->hide();
        section->content()->addWidget(confirm);
        connect(confirm, &FeedbackInlineConfirm::cancelled, this, [this] {
            m_built.remove(Part::turnOff);
            rebuild();
        });
        connect(confirm, &FeedbackInlineConfirm::confirmed, this, [this] { startSetupAction(m_store->turnOff()); });
    });
    if (QWidget *n = noticeFor(int(SectionKind::turnOff)))
        section->content()->addWidget(n);
    return section;
}

QWidget *AnalyticsSetupPage::turnOnSection()
{
    const auto &payload = *m_store->payload();
    auto *section = new FeedbackSetupSection(QStringLiteral("Analytics is off for %1").arg(payload.app.name),
                                             QStringLiteral("Its data is kept. Turn it on again to collect new events."), false);
    auto *on = setupButton(QStringLiteral("Turn analytics on"), AppButtonVariant::primary);
    on->setEnabled(m_store->enableTarget().has_value() && !m_store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::enable)));
    connect(on, &AppButton::clicked, this, [this] { startSetupAction(m_store->turnOn()); });
    auto *actions = new FeedbackSetupActions(nullptr);
    actions->add(on);
    section->content()->addWidget(actions);
    if (QWidget *n = noticeFor(int(SectionKind::turnOn)))
        section->content()->addWidget(n);
    return section;
}

namespace {

// The setup page of one app over its own store, at `size` on the page background.
void captureSetupPage(const ScreenshotBoth &save, qint64 inbox, QSize size, const QString &name, std::optional<AnalyticsSetupFormat::Part> openAt = std::nullopt)
{
    const AnalyticsPage page = AnalyticsPage::plain(AnalyticsPage::Kind::setup);
    std::unique_ptr<AnalyticsAppStore> store = AnalyticsAppStore::forRoute(inbox, page);
    QCoro::waitFor(store->refreshHeader());
    ScreenshotPageHost host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new AnalyticsSetupPage(*store, &host);
    layout->addWidget(view);
    host.resize(size);
    host.show();
    settleScreenshot(1500);
    if (openAt) {
        view->go(*openAt);
        settleScreenshot(300);
    }
    save(host, name);
    delete view;
}

void captureSetupPages(const ScreenshotBoth &save)
{
    LiveAnalyticsService service(APIClient::shared());
    std::optional<AnalyticsIndexResponse> index;
    try {
        index = QCoro::waitFor(service.apps(std::nullopt, std::nullopt));
    } catch (...) {
        return;
    }
    // An app whose events arrive (side navigation, then scrolled to its collection), the same
    // app on a narrower window (menu pill), and one that never sent an event (checklist).
    std::optional<qint64> busy, silent;
    for (const AnalyticsIndexApp &app : index->apps) {
        if (!busy && app.header.received)
            busy = app.header.id;
        if (!silent && !app.header.received)
            silent = app.header.id;
    }
    if (busy) {
        captureSetupPage(save, *busy, QSize(1180, 760), QStringLiteral("analytics-setup"));
        captureSetupPage(save, *busy, QSize(1180, 760), QStringLiteral("analytics-setup-collection"), AnalyticsSetupFormat::Part::collection);
        captureSetupPage(save, *busy, QSize(900, 760), QStringLiteral("analytics-setup-menu"));
    }
    if (silent)
        captureSetupPage(save, *silent, QSize(1180, 760), QStringLiteral("analytics-setup-get-started"));
}

} // namespace

void registerAnalyticsSetupPages()
{
    static bool screenshotsRegistered = false;
    if (!screenshotsRegistered)
        registerScreenshotCapture(&captureSetupPages);
    screenshotsRegistered = true;
    registerAnalyticsPage(AnalyticsPage::Kind::setup, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsSetupPage(store, parent);
    });
}
