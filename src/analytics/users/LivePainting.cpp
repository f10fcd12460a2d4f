#include "analytics/users/LivePainting.h"

#include "analytics/data/AnalyticsMenuPill.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPixmap>

#include <cmath>

namespace livepaint {

namespace {

// Rendered chips and badges by look, for the current appearance and pixel ratio.
QHash<QString, QPixmap> &livePixmapCache()
{
    // Pixmaps must go before the application does: emptied when it quits, never destroyed at exit.
    static QHash<QString, QPixmap> *cache = [] {
        auto *made = new QHash<QString, QPixmap>;
        qAddPostRoutine([] { livePixmapCache().clear(); });
        return made;
    }();
    return *cache;
}

QPixmap renderOnce(const QString &key, const std::function<QWidget *()> &make, qreal dpr)
{
    const QString fullKey = key + (Theme::shared().isDark() ? QStringLiteral("|d|") : QStringLiteral("|l|")) + QString::number(dpr);
    auto &cache = livePixmapCache();
    if (cache.size() > 4000)
        cache.clear();
    if (const auto it = cache.constFind(fullKey); it != cache.constEnd())
        return *it;
    std::unique_ptr<QWidget> widget(make());
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(widget->sizeHint());
    QPixmap pixmap(widget->size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    cache.insert(fullKey, pixmap);
    return pixmap;
}

} // namespace

QSize chipSize(const QString &text, int count)
{
    static QHash<QString, QSize> sizes;
    const QString key = text + QLatin1Char('|') + QString::number(count);
    if (const auto it = sizes.constFind(key); it != sizes.constEnd())
        return *it;
    const QSize s = AnalyticsEventChip(text, AnalyticsEventChips::Tone::other, count).sizeHint();
    sizes.insert(key, s);
    return s;
}

void paintChip(QPainter &p, const QPoint &topLeft, const QString &text, AnalyticsEventChips::Tone tone, int count, bool debug, bool highlighted)
{
    const QString key = QStringLiteral("chip|%1|%2|%3|%4|").arg(int(tone)).arg(count).arg(int(debug)).arg(int(highlighted)) + text;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(topLeft, renderOnce(key, [&] { return new AnalyticsEventChip(text, tone, count, debug, highlighted); }, dpr));
}

QSize badgeSize(const QString &text)
{
    static QHash<QString, QSize> sizes;
    if (const auto it = sizes.constFind(text); it != sizes.constEnd())
        return *it;
    const QSize s = AnalyticsBadge(text, AnalyticsBadge::Style::strong).sizeHint();
    sizes.insert(text, s);
    return s;
}

namespace {

void drawLiveCardShape(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &stroke)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace

void paintCardShape(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &stroke)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QTransform &t = p.worldTransform();
    // Only a whole-pixel shape under a plain translation is kept; anything else is drawn as is.
    if (t.type() > QTransform::TxTranslate || rect.width() < 1 || rect.height() < 1 || rect.x() != std::floor(rect.x())
        || rect.y() != std::floor(rect.y()) || rect.width() != std::floor(rect.width()) || rect.height() != std::floor(rect.height())) {
        p.save();
        drawLiveCardShape(p, rect, radius, fill, stroke);
        p.restore();
        return;
    }
    const QString key = QStringLiteral("card|%1x%2|%3|%4|%5|%6")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(radius)
                            .arg(fill.rgba64(), 0, 16)
                            .arg(stroke.rgba64(), 0, 16)
                            .arg(dpr);
    auto &cache = livePixmapCache();
    if (cache.size() > 4000)
        cache.clear();
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        QPixmap pixmap((rect.size() * dpr).toSize());
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter into(&pixmap);
        drawLiveCardShape(into, QRectF(QPointF(0, 0), rect.size()), radius, fill, stroke);
        into.end();
        it = cache.insert(key, pixmap);
    }
    p.drawPixmap(rect.topLeft(), *it);
}

void paintBadge(QPainter &p, const QPoint &topLeft, const QString &text)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(topLeft, renderOnce(QStringLiteral("badge|") + text, [&] { return new AnalyticsBadge(text, AnalyticsBadge::Style::strong); }, dpr));
}

QFont monoFont(qreal size, int weight)
{
    QFont f = analyticsMonospacedFont(size);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QDateTime nowFor(const QWidget *widget)
{
    if (const auto fixed = analyticsFixedNow(widget))
        return *fixed;
    return AnalyticsClock::shared().now();
}

} // namespace livepaint

LiveTickRepaint::LiveTickRepaint(QWidget *target, std::function<void()> onTick)
    : QObject(target), m_target(target), m_onTick(std::move(onTick)), m_listener([this](const QDateTime &) {
          if (!m_target)
              return;
          if (m_onTick)
              m_onTick();
          else
              m_target->update();
      })
{
    target->installEventFilter(this);
    m_listener.setActive(target->isVisible() && !analyticsFixedNow(target));
}

bool LiveTickRepaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        if (event->type() == QEvent::Show)
            m_listener.setActive(!analyticsFixedNow(m_target));
        else if (event->type() == QEvent::Hide)
            m_listener.setActive(false);
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_LivePainting.cpp"
