#include "ui/controls/FocusRing.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

// The ring, laid over the frame and whatever stands in it (an editor may reach the frame's edge);
// clicks pass through it, and it shows only while the editor holds the keyboard's focus.
class FocusRing : public QWidget {
public:
    FocusRing(QWidget *frame, QWidget *editor, qreal radius) : QWidget(frame), m_frame(frame), m_editor(editor), m_radius(radius)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        frame->installEventFilter(this);
        if (editor != frame)
            editor->installEventFilter(this);
        kit::followTheme(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A frame being destroyed still sends its events after its own part is gone: nothing of
        // it is asked then.
        if (!m_editor || !m_frame || !qobject_cast<QWidget *>(watched))
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == m_editor) {
                m_keyboard = kit::focusRingVisible(static_cast<QFocusEvent *>(event)->reason(), m_keyboard);
                place();
            }
            break;
        case QEvent::FocusOut:
            if (watched == m_editor)
                setVisible(false);
            break;
        case QEvent::Resize:
            if (watched == m_frame)
                place();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        kit::strokeInside(painter, QRectF(rect()), m_radius, kit::focusRingColor(), 2);
    }

private:
    void place()
    {
        setGeometry(m_frame->rect());
        setVisible(m_keyboard && m_editor->hasFocus());
        raise();
    }

    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_editor;
    qreal m_radius;
    bool m_keyboard = false;
};

} // namespace

namespace kit {

void ringFocusOf(QWidget *frame, QWidget *editor, qreal radius)
{
    new FocusRing(frame, editor, radius);
}

} // namespace kit
