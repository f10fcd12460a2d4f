#pragma once
// The square, rounded app icon of an address: the cached image at once when memory holds it,
// else the placeholder ("app.dashed" on a faint fill) until the shared cache delivers it.
#include <QImage>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

class IconImageCache;

class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(std::optional<QString> urlString, qreal size, qreal corner, QWidget *parent = nullptr);
    // Uses another cache than the shared one (tests).
    void setCache(IconImageCache *cache);

    void setUrlString(std::optional<QString> urlString);
    std::optional<QString> urlString() const { return m_urlString; }
    bool hasImage() const { return m_image.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws an icon (or the placeholder when there is no image) into a square; list delegates use it.
    static void paintIcon(QPainter &painter, const QRectF &square, const std::optional<QImage> &image, qreal corner);
    // The address as a URL, when it parses.
    static std::optional<QUrl> iconURL(const std::optional<QString> &urlString);

signals:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void restart();
    QCoro::Task<void> loadImage(QUrl url, quint64 generation);
    IconImageCache &cache() const;

    std::optional<QString> m_urlString;
    qreal m_size;
    qreal m_corner;
    std::optional<QImage> m_image;
    quint64 m_generation = 0;
    IconImageCache *m_cache = nullptr;
};
