#pragma once
// The desktop's "reduce motion" wish: true when the desktop turned its animations off (the
// settings portal's reduced-motion, GNOME's enable-animations, KDE's AnimationDurationFactor 0);
// false where nothing says so. The desktop is read once, off the main thread, the first time the
// wish is asked for; until its answer arrives the answer is false, and `changed` tells when it
// differs. Later changes come from the desktop's settings portal. Tests and the screenshot
// capture set the wish by hand; offscreen, the desktop is not read.
#include <QObject>

#include <functional>
#include <optional>

class QDBusMessage;

class MotionPreference : public QObject {
    Q_OBJECT
public:
    static MotionPreference &instance();
    bool reduceMotion();
    // Overrides what the desktop says (nothing: follow the desktop again).
    void setReduceMotion(std::optional<bool> value);

    // Tests: forgets what the desktop said and reads it again, the next time the wish is asked
    // for, with `reader` (on a worker thread) in place of the desktop's files and gsettings, even
    // offscreen; the portal's changes are followed too.
    using Reader = std::function<bool()>;
    void readDesktopForTesting(Reader reader);

signals:
    void changed(bool reduceMotion);

private slots:
    void portalSettingChanged(const QDBusMessage &message);

private:
    MotionPreference() = default;
    void startReadingDesktop();
    void desktopSays(bool reduce, bool fromPortal);
    static bool readDesktop();
    std::optional<bool> m_override;
    std::optional<bool> m_desktop;
    bool m_reading = false;
    int m_generation = 0;
    Reader m_reader;
};

inline bool reduceMotion() { return MotionPreference::instance().reduceMotion(); }
