#pragma once
// The desktop's "reduce motion" wish: true when the desktop turned its animations off (GNOME's
// enable-animations, KDE's AnimationDurationFactor 0), read once; false where nothing says so.
// Tests and the screenshot capture set it by hand.
#include <QObject>

#include <optional>

class MotionPreference : public QObject {
    Q_OBJECT
public:
    static MotionPreference &instance();
    bool reduceMotion();
    // Overrides what the desktop says (nothing: read the desktop again).
    void setReduceMotion(std::optional<bool> value);

signals:
    void changed(bool reduceMotion);

private:
    MotionPreference() = default;
    static bool readDesktop();
    std::optional<bool> m_value;
};

inline bool reduceMotion() { return MotionPreference::instance().reduceMotion(); }
