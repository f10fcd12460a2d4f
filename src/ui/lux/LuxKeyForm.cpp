/*
 * Collects the parts of a key in a form, and draws a thin progress bar and a check-list row. In
 * the form, typed text goes straight from the fields to the form's signals, while the file comes
 * from a picker that may answer later: the name is stored, shown and announced first, then the
 * file's text is passed on by picked() and not kept here. The progress bar holds two numbers, the
 * fraction asked for and the one now drawn, and animates the second towards the first.
 */
#include "ui/lux/LuxKeyForm.h"

#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

// MARK: LuxKeyForm

namespace {

// The chosen file's name after a green check, on one line.
class FileNameLabel : public QWidget {
public:
    explicit FileNameLabel(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        m_icon = new QLabel(this);
        m_icon->setFixedSize(13, 13);
        m_text = new QLabel(this);
        // A file name is shown letter for letter, even if it looks like markup.
        m_text->setTextFormat(Qt::PlainText);
        m_text->setFont(appFont(11.5, 400));
        QPalette pal = m_text->palette();
        pal.setColor(QPalette::WindowText, Theme::luxSuccess());
        m_text->setPalette(pal);
        // The text's own width is ignored by the layout, so a long name is shortened instead of
        // widening the form.
        m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(m_icon);
        row->addWidget(m_text, 1);
    }
    void setName(const QString &name)
    {
        // The full name is kept because each resize shortens it anew; starting from the shortened
        // text would lose characters for good.
        m_name = name;
        m_icon->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle.fill"), Theme::luxSuccess(), 12, devicePixelRatioF()));
        // The middle is left out, so the start and the file extension stay readable. Before the
        // label has a useful width, 40 is assumed.
        m_text->setText(QFontMetricsF(m_text->font()).elidedText(name, Qt::ElideMiddle, std::max(40, m_text->width())));
        m_text->setToolTip(plainToolTip(name));
        m_text->setAccessibleName(name);
    }
    QLabel *textLabel() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *) override { setName(m_name); }

private:
    QLabel *m_icon;
    QLabel *m_text;
    QString m_name;
};

} // namespace

LuxKeyForm::LuxKeyForm(QWidget *parent) : QWidget(parent)
{
    m_picker = [](QWidget *parent, KeyFileHandler done) { pickKeyFile(parent, std::move(done)); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(10);
    m_issuer = new LuxField(QStringLiteral("Issuer ID"), false, this);
    m_keyId = new LuxField(QStringLiteral("Key ID"), false, this);
    // Both fields have the same stretch, but this one stops at 170 and the issuer takes the rest:
    // of 600 in all, 10 is spacing, 170 the key ID and 420 the issuer.
    m_keyId->setMaximumWidth(170);
    fields->addWidget(m_issuer, 1);
    fields->addWidget(m_keyId, 1);
    column->addLayout(fields);

    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(10);
    m_button = new LuxButton(QStringLiteral("Choose .p8 file\u2026"), LuxButtonVariant::secondary, LuxButtonSize::small, this);
    m_button->setSystemImage(QStringLiteral("doc.badge.plus"));
    auto *label = new FileNameLabel(this);
    // Kept as a plain QWidget because the label's class is local to this file. refreshFileRow
    // casts it back, so nothing else may be stored here.
    m_fileRow = label;
    m_fileText = label->textLabel();
    // The button keeps its own width at the leading edge, also while no file name shares the row.
    fileRow->addWidget(m_button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    fileRow->addWidget(m_fileRow, 1);
    column->addLayout(fileRow);

    connect(m_issuer, &LuxField::textChanged, this, &LuxKeyForm::issuerChanged);
    connect(m_keyId, &LuxField::textChanged, this, &LuxKeyForm::keyIdChanged);
    connect(m_button, &QAbstractButton::clicked, this, &LuxKeyForm::chooseFile);
    refreshFileRow();
}

QString LuxKeyForm::issuer() const { return m_issuer->text(); }
void LuxKeyForm::setIssuer(const QString &issuer) { m_issuer->setText(issuer); }
QString LuxKeyForm::keyId() const { return m_keyId->text(); }
void LuxKeyForm::setKeyId(const QString &keyId) { m_keyId->setText(keyId); }

void LuxKeyForm::setFileName(std::optional<QString> fileName)
{
    // No name and an empty name count as different values; setting the same value again emits
    // nothing.
    if (fileName == m_fileName)
        return;
    m_fileName = std::move(fileName);
    refreshFileRow();
    emit fileNameChanged(m_fileName);
}

void LuxKeyForm::setPicker(Picker picker)
{
    m_picker = std::move(picker);
}

void LuxKeyForm::chooseFile()
{
    // Calling an empty std::function would throw.
    if (!m_picker)
        return;
    // The panel answers later; the form may be gone by then (sign-out deletes screens).
    QPointer<LuxKeyForm> guard(this);
    // An answer without a file leaves the earlier name in place and emits nothing.
    m_picker(this, [guard](std::optional<PickedKeyFile> file) {
        if (!guard || !file)
            return;
        // Choosing a file of the same name again emits no fileNameChanged, but picked() still goes
        // out with the new text.
        guard->setFileName(file->fileName);
        emit guard->picked(file->text);
    });
}

void LuxKeyForm::refreshFileRow()
{
    // An empty name still shows the row, yet the button keeps offering "Choose" and not "Replace".
    const bool hasFile = m_fileName.has_value() && !m_fileName->isEmpty();
    m_button->setTitle(hasFile ? QStringLiteral("Replace .p8") : QStringLiteral("Choose .p8 file\u2026"));
    m_fileRow->setVisible(m_fileName.has_value());
    if (m_fileName)
        static_cast<FileNameLabel *>(m_fileRow)->setName(*m_fileName);
}

// MARK: LuxProgressBar

LuxProgressBar::LuxProgressBar(qreal fraction, QWidget *parent) : QWidget(parent), m_fraction(fraction), m_shown(fraction)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kit::setAccessibleRole(this, QAccessible::ProgressBar);
    // The spoken value is clamped and rounded: 0.426 reads 43%, and 1.4 reads 100%.
    kit::setAccessibleValue(this, QStringLiteral("%1%").arg(std::lround(std::clamp<qreal>(fraction, 0, 1) * 100)));
    m_animation.setEasingCurve(kit::easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
}

void LuxProgressBar::setFraction(qreal fraction)
{
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    kit::setAccessibleValue(this, QStringLiteral("%1%").arg(std::lround(std::clamp<qreal>(fraction, 0, 1) * 100)));
    // Stopped first, so the earlier run no longer writes m_shown. The new run starts from the
    // value now drawn, and a change halfway through does not make the bar jump.
    m_animation.stop();
    const int duration = kit::motionDuration(350);
    const qreal target = std::clamp<qreal>(fraction, 0, 1);
    // With motion off, or while the bar is hidden, the target is taken over at once.
    if (duration == 0 || !isVisible()) {
        m_shown = target;
        update();
        return;
    }
    // m_shown may still hold an unclamped value from the constructor. Starting from 1.4 would
    // leave the bar standing full for a while before it moved.
    m_animation.setStartValue(std::clamp<qreal>(m_shown, 0, 1));
    m_animation.setEndValue(target);
    m_animation.setDuration(duration);
    m_animation.start();
}

qreal LuxProgressBar::fillWidth(qreal width, qreal fraction)
{
    // The minimum equals the bar's height, so even an empty bar shows a round dot: at a width of
    // 200, 0.01 gives 4 instead of 2, and 0.5 gives 100.
    return std::max(width * std::clamp<qreal>(fraction, 0, 1), 4.0);
}

void LuxProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, (height() - 4) / 2.0, width(), 4);
    kit::paintChrome(p, r, 2, Theme::opacity(Qt::white, 0.08), Qt::transparent);
    // Keeps the minimum of 4 from reaching past a bar narrower than that.
    const QRectF fill(r.left(), r.top(), std::min(r.width(), fillWidth(r.width(), m_shown)), r.height());
    kit::paintChrome(p, fill, 2, Qt::white, Qt::transparent);
}

// MARK: LuxStatusRow

LuxStatusRow::LuxStatusRow(const QString &title, bool ok, QWidget *parent) : QWidget(parent), m_title(title), m_ok(ok)
{
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(title);
    kit::setAccessibleStates(this, true, ok);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LuxStatusRow::setOk(bool ok)
{
    if (ok == m_ok)
        return;
    m_ok = ok;
    kit::setAccessibleStates(this, true, ok);
    update();
}

QString LuxStatusRow::symbolName() const
{
    return m_ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QSize LuxStatusRow::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 400));
    // 14 for the symbol and 8 for the gap make the 22 at which paintEvent starts the text; font
    // and numbers must match there. A title 100.4 wide gives 123, plus 1 spare.
    return QSize(int(std::ceil(14 + 8 + fm.horizontalAdvance(m_title))) + 1, int(std::ceil(std::max<qreal>(fm.height(), 14))));
}

void LuxStatusRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    kit::paintSymbol(p, symbolName(), m_ok ? Theme::luxSuccess() : Theme::luxTextTertiary(),
                     QRectF(0, r.center().y() - 7, 14, 14), 14);
    p.setFont(appFont(13, 400));
    p.setPen(Theme::luxText());
    p.drawText(QRectF(22, 0, r.width() - 22, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

#include "moc_LuxKeyForm.cpp"
