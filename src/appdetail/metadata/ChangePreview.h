#pragma once
// One changed listing field inside an entry of the listing change timeline: a small upper-case
// label naming the field, then the change in the form that suits it (old and new icon side by
// side; the screenshot count with the added screenshots; a struck-through old text against the new
// one; or an old and a new value). Also the rounded remote image those forms and the listing
// card's screenshots share.
#include "apps/ListingModels.h"

#include <QImage>
#include <QWidget>

class QScrollArea;

namespace appdetail {
// How a field's change is drawn; chosen by the exact, case-sensitive field name.
enum class ChangeForm { icon, screenshots, inlineText, value };
ChangeForm changeForm(const QString &field);
// "Title" for name and title, "Short description", ...; any other name capitalized word by word.
QString changeFieldLabel(const QString &field);
} // namespace appdetail

// An image at an address from the service, fetched through the shared image loader (http and
// https only), scaled to fit or to fill its frame, clipped to a rounded rectangle and outlined
// with a 1-point border. The subtle fill takes its place while it loads, without an address, or
// after a failure.
class RoundedRemoteImage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { fit, fill };
    RoundedRemoteImage(const std::optional<QString> &address, QSize size, qreal corner, Mode mode, QWidget *parent = nullptr);
    bool hasImage() const { return !m_image.isNull(); }
    bool hasAddress() const { return !m_url.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    QImage m_image;
    qreal m_corner;
    Mode m_mode;
};

// A strip of remote images side by side, scrolled sideways without indicators.
QScrollArea *remoteImageStrip(const QList<QString> &addresses, QSize size, qreal corner, RoundedRemoteImage::Mode mode, int spacing);

class ChangePreview : public QWidget {
    Q_OBJECT
public:
    explicit ChangePreview(const MetadataChange &change, QWidget *parent = nullptr);
};
