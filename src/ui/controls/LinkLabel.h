#pragma once
// A label of our own rich text whose links are stops of the keyboard's path: Tab into it lights
// its first link at once (Shift+Tab its last), so the stop always shows where the keyboard is
// (the toolkit's label would wait for a second Tab), and Return opens the lit link. A screen
// reader sees each link as a child of the label (role Link, named by its text) whose press opens
// it as a click does, and hears the lit link named as the focus whenever the keyboard lights one.
// The lit link is ringed as every control the keyboard reaches is (ui/controls/FocusRing.h).
#include <QLabel>
#include <QList>

namespace kit {
// The property of a text whose lit link the kit rings itself: the style draws no outline round it.
inline constexpr char kRingsItsLinks[] = "qmRingsItsLinks";
} // namespace kit

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    explicit LinkLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    struct Link {
        QString href;
        QString text;
        int start = 0; // position of its first character in the label's plain text
        int length = 0;
        bool operator==(const Link &) const = default;
    };
    // The links of the current text, in reading order.
    QList<Link> links() const;
    // Opens `href` as a click on its link does: `linkActivated`, or the browser where the label
    // opens external links itself.
    void openLink(const QString &href);
    // Where the link at `index` is drawn, in the label's coordinates (empty when there is none).
    QRect linkRect(int index) const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();
    // The link the keyboard lit (-1: none), and the ring put round it.
    int litLink() const;
    void ringLitLink();
    // Tells a screen reader that the lit link holds the focus.
    void announceLitLink();
};
