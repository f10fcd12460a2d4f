// The update window shows the feed's release notes as plain text: markup stays visible as
// written and no link in it becomes clickable.
#include "app/shell/UpdaterWindow.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

// Presents a hand-made result without running a check, then searches the message box for the label
// that holds the notes and inspects how it treats markup.
class TestUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    void releaseNotesArePlainText()
    {
        UpdaterController updater(QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0"));
        QWidget window;
        UpdaterWindow presenter(updater, &window);
        UpdaterController::Result result;
        result.kind = UpdaterController::Result::Kind::updateAvailable;
        platform::AppcastItem item;
        item.version = QStringLiteral("2.0");
        item.notes = QStringLiteral("<a href=\"file:///etc/passwd\">Read</a> <b>now</b>");
        result.item = item;
        presenter.present(result);
        QMessageBox *box = presenter.currentBox();
        QVERIFY(box);

        QLabel *notes = nullptr;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // The word occurs only in the notes set above, so it picks out their label.
            if (label->text().contains(QStringLiteral("passwd")))
                notes = label;
        }
        QVERIFY(notes);
        // A QLabel's default format, AutoText, would detect the tags and render them as rich text.
        QCOMPARE(notes->textFormat(), Qt::PlainText);
        QVERIFY(!notes->openExternalLinks());
        QVERIFY(notes->text().contains(QStringLiteral("<a href=\"file:///etc/passwd\">Read</a>")));
        box->close();
    }
};

// Widgets need a QApplication, which the guiless main doesn't create.
QTEST_MAIN(TestUpdaterWindow)
#include "tst_updater_window.moc"
