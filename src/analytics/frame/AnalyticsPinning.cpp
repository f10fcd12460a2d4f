/*
 * Posts a report page as a pinned view and drives the button that starts it. `pin` takes a
 * snapshot of the store's state through `body`, then hands the store a keyed write whose operation
 * posts that snapshot; the codec turns it into JSON. The outcome comes back as an optional text,
 * where none means there is nothing to report. The button knows nothing of the store: it runs the
 * action it was given, and `applyResult` ends the busy state and opens or closes the failure
 * popover.
 */
#include "analytics/frame/AnalyticsPinning.h"

#include "analytics/data/AnalyticsFormat.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Popover.h"
#include "ui/controls/ThemedLabel.h"

#include <QCoro/QCoroCore>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

QString overviewFailureText(const AnalyticsFailure &failure)
{
    switch (failure.kind()) {
    case AnalyticsFailure::Kind::invalid: {
        const auto &fields = failure.fields();
        const auto pinned = fields.constFind(QStringLiteral("pinned"));
        if (pinned != fields.constEnd())
            return *pinned;
        // The sort is by the error texts, not the field names: {"kind": "Too long", "name": "Bad
        // value"} gives "Bad value". It also makes the choice independent of the order in which
        // the container hands out its values.
        if (!fields.isEmpty()) {
            QStringList texts = fields.values();
            std::sort(texts.begin(), texts.end());
            return texts.first();
        }
        return failure.payload();
    }
    case AnalyticsFailure::Kind::notFound:
    case AnalyticsFailure::Kind::message: return failure.payload();
    case AnalyticsFailure::Kind::disabled: return QString::fromUtf8(AnalyticsFailure::disabledText);
    case AnalyticsFailure::Kind::offline: return QString::fromUtf8(AnalyticsFailure::offlineText);
    }
    return failure.payload();
}

// ---- the body ----------------------------------------------------------------------------------

AnalyticsPinning::Body AnalyticsPinning::body(const AnalyticsAppStore &store, const AnalyticsViewKind &kind, const QString &name,
                                              const AnalyticsJSON::Object &definition)
{
    Body b;
    b.kind = kind;
    b.name = name;
    b.definition = AnalyticsJSON::object(definition);
    b.filters = AnalyticsViewFilters::fromQuery(store.filterQuery());
    const AnalyticsDateRange range = store.dateRange();
    // A day count has no end date, so it can stand for a range only if that range ends today. With
    // a page default of 30, a span of 7 gives `periodDays` 7; a span of 30 gives none, and the
    // view then follows the default.
    if (range.to == store.today()) {
        const qint64 count = analyticsDaySpan(range.from, range.to);
        if (count != store.pageDefaultDays())
            b.periodDays = count;
    }
    b.pinned = true;
    return b;
}

QJsonValue json::Codec<AnalyticsPinning::Body>::write(const AnalyticsPinning::Body &v, json::Keys keys)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), v.kind.rawValue());
    o.insert(QStringLiteral("name"), v.name);
    o.insert(QStringLiteral("definition"), v.definition.toJson());
    o.insert(QStringLiteral("filters"), json::Codec<AnalyticsViewFilters>::write(v.filters, keys));
    // An unset period is written as an explicit null, so the key is present either way. Of the
    // keys written here, this is the one whose spelling depends on `keys`.
    o.insert(keys == json::Keys::wire ? QStringLiteral("period_days") : QStringLiteral("periodDays"),
             v.periodDays ? QJsonValue(*v.periodDays) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("pinned"), v.pinned);
    return o;
}

// Writes the same fields as `write` straight into the buffer, so a field added to one has to be
// added to the other. The commas sit inside the key literals: each field after the first brings
// its own.
void json::Codec<AnalyticsPinning::Body>::writeText(const AnalyticsPinning::Body &v, json::Keys keys, QByteArray &out)
{
    out += "{\"kind\":";
    json::detail::appendString(out, v.kind.rawValue());
    out += ",\"name\":";
    json::detail::appendString(out, v.name);
    out += ",\"definition\":";
    json::emitJson(v.definition, keys, out);
    out += ",\"filters\":";
    json::emitJson(v.filters, keys, out);
    out += keys == json::Keys::wire ? ",\"period_days\":" : ",\"periodDays\":";
    if (v.periodDays)
        out += QByteArray::number(*v.periodDays);
    else
        out += "null";
    out += ",\"pinned\":";
    out += v.pinned ? "true" : "false";
    out += '}';
}

// ---- the write ---------------------------------------------------------------------------------

namespace {
// `body` is taken by value so that the coroutine owns its copy while it is suspended; a reference
// could outlive what the caller passed.
QCoro::Task<AnalyticsViewEnvelope> sendPinBody(AnalyticsService *service, qint64 inbox, AnalyticsPinning::Body body)
{
    QCoro::Task<AnalyticsViewEnvelope> sending = service->send<AnalyticsViewEnvelope>(inbox, QStringLiteral("views"), HTTPMethod::post, AnyEncodable(body));
    co_return co_await std::move(sending);
}
} // namespace

QCoro::Task<std::optional<QString>> AnalyticsPinning::pin(AnalyticsAppStore *store, AnalyticsViewKind kind, QString name, AnalyticsJSON::Object definition)
{
    QPointer<AnalyticsAppStore> guard(store);
    // The body is built before the first suspension, so filters or dates changed while the request
    // runs don't alter what is pinned.
    const Body b = body(*store, kind, name, definition);
    AnalyticsService *service = &store->service();
    const qint64 inbox = store->inboxID();
    // The lambda is not a coroutine itself: it passes copies to `sendPinBody`, so the running task
    // doesn't depend on the lambda's captures staying alive.
    std::function<QCoro::Task<AnalyticsViewEnvelope>()> operation = [service, inbox, b] { return sendPinBody(service, inbox, b); };
    // The key contains the kind, so pins of different kinds have separate keys and don't make each
    // other stale.
    QCoro::Task<AnalyticsFetch<AnalyticsViewEnvelope>> writing = store->write<AnalyticsViewEnvelope>(writeKey(kind), std::move(operation));
    const AnalyticsFetch<AnalyticsViewEnvelope> fetch = co_await std::move(writing);
    // The store can be destroyed during the wait. From here on it is reached through `guard`, and
    // without it there is nowhere to show a toast.
    if (!guard)
        co_return std::nullopt;
    switch (fetch.kind()) {
    case AnalyticsFetch<AnalyticsViewEnvelope>::Kind::value:
        guard->toasts().show(QStringLiteral("Pinned to the Overview."));
        co_return std::nullopt;
    case AnalyticsFetch<AnalyticsViewEnvelope>::Kind::failed: co_return overviewFailureText(*fetch.failure());
    case AnalyticsFetch<AnalyticsViewEnvelope>::Kind::stale: co_return std::nullopt;
    }
    co_return std::nullopt;
}

// ---- the button --------------------------------------------------------------------------------

AnalyticsPinButton::AnalyticsPinButton(PinAction pin, QWidget *parent)
    : QWidget(parent), m_pin(std::move(pin)),
      m_button(new AppButton(QStringLiteral("Pin"), QStringLiteral("pin"), AppButtonVariant::outline, AppButtonSize::small, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setToolTip(QStringLiteral("Pin to the Overview"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &AppButton::clicked, this, &AnalyticsPinButton::trigger);
}

void AnalyticsPinButton::trigger()
{
    // `trigger` is public, so disabling the button is not enough to keep a second run out; the
    // flag covers direct calls too.
    if (m_busy || !m_pin)
        return;
    m_busy = true;
    m_button->setLoading(true);
    m_button->setEnabled(false);
    // `this` is the context of the connection, so a result that arrives after the button is gone
    // is dropped.
    QCoro::connect(m_pin(), this, [this](std::optional<QString> error) { applyResult(std::move(error)); });
}

void AnalyticsPinButton::applyResult(std::optional<QString> error)
{
    // The error is stored before `showError` reads it, and `finished` comes last, so its listeners
    // see the final `isBusy` and `error`. A success closes a popover left from an earlier failure.
    m_error = std::move(error);
    m_busy = false;
    m_button->setLoading(false);
    m_button->setEnabled(true);
    if (m_error)
        showError();
    else if (m_popover)
        m_popover->close();
    emit finished();
}

void AnalyticsPinButton::showError()
{
    if (m_popover)
        m_popover->deleteLater();
    m_popover = new Popover(m_button);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    auto *text = new ThemedLabel(*m_error, appFont(12), Theme::Role::negativeRed);
    // The text can come from the server, so any markup in it is shown literally.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(240);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    column->addWidget(text);
    m_popover->setContent(content);
    // Closing the popover is what clears the error. Deletion is deferred because this runs inside
    // the popover's own signal.
    connect(m_popover.data(), &Popover::closed, this, [this] {
        m_error.reset();
        if (m_popover)
            m_popover->deleteLater();
    });
    m_popover->present();
}

void AnalyticsPinButton::dismissError()
{
    // With a popover, the error is cleared by the `closed` handler above; without one it has to be
    // reset directly.
    if (m_popover)
        m_popover->close();
    else
        m_error.reset();
}

#include "moc_AnalyticsPinning.cpp"
