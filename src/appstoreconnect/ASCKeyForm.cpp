/*
 * Lays out two text fields and a file button, and passes edits on as the form's own signals. A
 * click on the button runs the picker, whose answer sets the stored file name and then hands the
 * file's text out through a signal. The stored name drives the file row: the constructor and the
 * name setter both end in the same refresh, so button title, label and visibility change together.
 */
#include "appstoreconnect/ASCKeyForm.h"

#include "appstoreconnect/ASCSetup.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextFields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ASCKeyForm::ASCKeyForm(QWidget *parent) : QWidget(parent), m_picker([](QWidget *p, KeyFileHandler done) { ASCSetup::chooseP8File(p, std::move(done)); })
{
    setMaximumWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    m_issuer = new AppTextField(QStringLiteral("Issuer ID"), this);
    m_keyId = new AppTextField(QStringLiteral("Key ID"), this);
    m_keyId->setMaximumWidth(180);
    fields->addWidget(m_issuer, 1);
    fields->addWidget(m_keyId);
    column->addLayout(fields);

    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(8);
    m_button = new AppButton(QStringLiteral("Choose .p8 file\u2026"), QStringLiteral("doc.badge.plus"), AppButtonVariant::secondary, AppButtonSize::small, this);
    fileRow->addWidget(m_button);
    m_fileRow = new QWidget(this);
    auto *nameRow = new QHBoxLayout(m_fileRow);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(4);
    auto *check = new SymbolView(QStringLiteral("checkmark.circle.fill"), 11, Theme::Role::positiveGreen, 1.0, m_fileRow);
    m_fileText = new QLabel(m_fileRow);
    m_fileText->setTextFormat(Qt::PlainText);  // the name comes from the file system
    m_fileText->setFont(appFont(11));
    // Captures the label rather than the form, and looks the colour up at each run, so a later run
    // picks up the current theme.
    const auto paintFileText = [label = m_fileText] {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Theme::positiveGreenText());
        label->setPalette(pal);
    };
    paintFileText();
    kit::followTheme(m_fileText, paintFileText);
    nameRow->addWidget(check);
    nameRow->addWidget(m_fileText);
    fileRow->addWidget(m_fileRow);
    fileRow->addStretch(1);
    column->addLayout(fileRow);

    connect(m_issuer, &AppTextField::textChanged, this, &ASCKeyForm::issuerChanged);
    connect(m_keyId, &AppTextField::textChanged, this, &ASCKeyForm::keyIdChanged);
    connect(m_button, &QAbstractButton::clicked, this, &ASCKeyForm::chooseFile);
    // Has to come after the button, label and row exist, since it writes to all three; with no
    // name yet it hides the row.
    refreshFile();
}

QString ASCKeyForm::issuer() const { return m_issuer->text(); }
void ASCKeyForm::setIssuer(const QString &issuer) { m_issuer->setText(issuer); }
QString ASCKeyForm::keyId() const { return m_keyId->text(); }
void ASCKeyForm::setKeyId(const QString &keyId) { m_keyId->setText(keyId); }

void ASCKeyForm::setFileName(std::optional<QString> fileName)
{
    // Setting the same name again emits nothing, so an owner that writes the name back from
    // fileNameChanged does not loop.
    if (fileName == m_fileName)
        return;
    m_fileName = std::move(fileName);
    refreshFile();
    emit fileNameChanged(m_fileName);
}

void ASCKeyForm::chooseFile()
{
    // Calling an empty std::function throws, so a form given an empty picker ignores the click.
    if (!m_picker)
        return;
    // The panel answers later; the form may be gone by then (sign-out deletes screens).
    QPointer<ASCKeyForm> guard(this);
    m_picker(this, [guard](std::optional<PickedKeyFile> file) {
        if (!guard || !file)
            return;
        // The name is set before the text goes out, so a slot on picked already reads the new
        // fileName. Choosing another file with the same name skips fileNameChanged, but picked
        // still delivers its text.
        guard->setFileName(file->fileName);
        emit guard->picked(file->text);
    });
}

void ASCKeyForm::refreshFile()
{
    m_button->setTitle(m_fileName ? QStringLiteral("Replace .p8") : QStringLiteral("Choose .p8 file\u2026"));
    m_fileText->setText(m_fileName.value_or(QString()));
    m_fileRow->setVisible(m_fileName.has_value());
}

#include "moc_ASCKeyForm.cpp"
