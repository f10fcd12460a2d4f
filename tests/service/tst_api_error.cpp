// The texts of every backend error and the recognition of cancelled requests.
#include "service/APIError.h"

#include <QTest>

// Builds APIError values by hand through their factory functions, so no server or network is
// involved, and compares what they report. Qt Test pairs descriptions_data() with descriptions()
// by name: the first fills a table of errors and expected sentences, and the second runs once per
// row. payloads() and cancellation() then check the data behind the sentence: kind, field
// messages, status, retry delay. The metatype declaration lets an APIError travel through the
// table's columns.
Q_DECLARE_METATYPE(APIError)

class TestAPIError : public QObject {
    Q_OBJECT
private slots:
    void descriptions_data()
    {
        QTest::addColumn<APIError>("error");
        QTest::addColumn<QString>("text");
        using M = QMap<QString, QStringList>;
        QTest::newRow("validation message") << APIError::validation(M{{"email", {"taken"}}}, QStringLiteral("Check the form.")) << "Check the form.";
        // A message that is passed but empty still counts as given, so the text is empty. Only
        // leaving the argument out, as in the next row, falls back to the field messages.
        QTest::newRow("validation empty message") << APIError::validation(M{{"email", {"taken"}}}, QString()) << "";
        QTest::newRow("validation first field") << APIError::validation(M{{"email", {"taken", "short"}}}) << "taken";
        // QMap orders its keys, so "a" comes first. Its list is empty, and the expected text is
        // the general sentence, not "later" from "b".
        QTest::newRow("validation first field empty") << APIError::validation(M{{"a", {}}, {"b", {"later"}}})
                                                      << "Some fields need attention.";
        QTest::newRow("validation no fields") << APIError::validation(M{}) << "Some fields need attention.";
        QTest::newRow("not found message") << APIError::notFound(QStringLiteral("App not found.")) << "App not found.";
        QTest::newRow("not found") << APIError::notFound() << "This item no longer exists.";
        QTest::newRow("rate limited 30") << APIError::rateLimited(30) << "Too many requests. Try again in 30s.";
        // Zero is a real delay and is printed as "0s". The vaguer "shortly" belongs to a call with
        // no delay at all.
        QTest::newRow("rate limited 0") << APIError::rateLimited(0) << "Too many requests. Try again in 0s.";
        QTest::newRow("rate limited negative") << APIError::rateLimited(-5) << "Too many requests. Try again in -5s.";
        QTest::newRow("rate limited") << APIError::rateLimited() << "Too many requests. Try again shortly.";
        QTest::newRow("server message") << APIError::server(500, QStringLiteral("Maintenance")) << "Maintenance";
        QTest::newRow("server bad URL") << APIError::server(0, QStringLiteral("Bad URL")) << "Bad URL";
        QTest::newRow("server 500") << APIError::server(500) << "Server error (500).";
        QTest::newRow("server 502") << APIError::server(502) << "Server error (502).";
        // The decoding detail stays out of the text shown to the user.
        QTest::newRow("decoding") << APIError::decoding(QStringLiteral("user: the key is missing")) << "Unexpected response from the server.";
        QTest::newRow("transport") << APIError::transport(QNetworkReply::SslHandshakeFailedError, QStringLiteral("SSL handshake failed"))
                                   << "SSL handshake failed";
        QTest::newRow("offline") << APIError::offline() << QStringLiteral("You\u2019re offline. Showing your saved data.");
        QTest::newRow("unauthorized") << APIError::unauthorized() << "Your session expired. Please sign in again.";
        QTest::newRow("two factor") << APIError::twoFactorRequired() << "A two-factor code is required.";
    }
    void descriptions()
    {
        QFETCH(APIError, error);
        QFETCH(QString, text);
        QCOMPARE(error.errorDescription(), text);
        // fromStdString() reads UTF-8, so the curly apostrophe in the offline row also checks the
        // encoding of what().
        QCOMPARE(QString::fromStdString(error.what()), text);
    }

    void payloads()
    {
        const APIError v = APIError::validation({{QStringLiteral("device_name"), {QStringLiteral("required")}}});
        QCOMPARE(v.kind(), APIError::Kind::validation);
        QVERIFY(v.messages().contains(QStringLiteral("device_name")));  // keys stay as the backend sent them
        // The fallback to a field's text happens only in the description; message() stays unset
        // when none was passed.
        QVERIFY(!v.message());
        QCOMPARE(APIError::rateLimited(12).retryAfter(), std::optional<qint64>(12));
        QCOMPARE(APIError::server(503).status(), 503);
        QCOMPARE(APIError::offline().kind(), APIError::Kind::offline);
    }

    void cancellation()
    {
        QVERIFY(APIError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")).isCancellation());
        // Being a transport error is not enough: a failed handshake must not pass for a cancelled
        // request.
        QVERIFY(!APIError::transport(QNetworkReply::SslHandshakeFailedError, QString()).isCancellation());
        QVERIFY(!APIError::offline().isCancellation());
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAPIError)
#include "tst_api_error.moc"
