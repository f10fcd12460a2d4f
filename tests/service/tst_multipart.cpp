// The bytes of multipart form bodies and the upload request around them.
#include "service/APIClient.h"

#include <QTest>

// Checks form encoding by table and the request that carries a form by inspection. Each row pairs
// a MultipartForm with its exact expected bytes, and QtTest runs bodies() once per row of
// bodies_data(). uploadRequest() builds a request without sending it and leaves the byte format to
// those rows. The metatype declaration lets a form travel through the table's QVariant storage.
Q_DECLARE_METATYPE(MultipartForm)

class TestMultipart : public QObject {
    Q_OBJECT
private slots:
    void bodies_data()
    {
        QTest::addColumn<MultipartForm>("form");
        QTest::addColumn<QByteArray>("bytes");

        // With no parts, the closing delimiter is still written, with no CRLF before it.
        QTest::newRow("empty") << MultipartForm{QStringLiteral("B"), {}, {}} << QByteArray("--B--\r\n");

        // In a quoted name, a raw quote would end the parameter and a CRLF would end the header
        // line, so they become %22 and %0D%0A.
        QTest::newRow("escaped field name")
            << MultipartForm{QStringLiteral("B"), {{QStringLiteral("a\"b\r\n"), QStringLiteral("v")}}, {}}
            << QByteArray("--B\r\nContent-Disposition: form-data; name=\"a%22b%0D%0A\"\r\n\r\nv\r\n--B--\r\n");

        // Escaping is for header parameters only: the value keeps its quotes and CRLF, and U+00E9
        // goes out as UTF-8, C3 A9.
        QTest::newRow("value unchanged")
            << MultipartForm{QStringLiteral("B"), {{QStringLiteral("body"), QStringLiteral("line 1\r\n\"quoted\" caf\u00e9")}}, {}}
            << QByteArray("--B\r\nContent-Disposition: form-data; name=\"body\"\r\n\r\nline 1\r\n\"quoted\" caf\xc3\xa9\r\n--B--\r\n");

        // Of the three CRLFs after text/plain, the first ends the header, the second is the blank
        // line, and the third belongs to the delimiter after zero content bytes.
        QTest::newRow("empty file")
            << MultipartForm{QStringLiteral("B"), {}, {{QStringLiteral("files[]"), QStringLiteral("e.txt"), QStringLiteral("text/plain"), {}}}}
            << QByteArray("--B\r\nContent-Disposition: form-data; name=\"files[]\"; filename=\"e.txt\"\r\n"
                          "Content-Type: text/plain\r\n\r\n\r\n--B--\r\n");

        // The content holds a NUL, so its length of 7 is given explicitly; without it QByteArray
        // would stop after "\x89PNG". Its own trailing CRLF stays, followed by the delimiter's.
        QTest::newRow("field then file")
            << MultipartForm{QStringLiteral("QuenmoorBoundary-1"),
                             {{QStringLiteral("message"), QStringLiteral("Hi")}},
                             {{QStringLiteral("attachments[]"), QStringLiteral("shot \"1\".png"), QStringLiteral("image/png"),
                               QByteArray("\x89PNG\0\r\n", 7)}}}
            << QByteArray("--QuenmoorBoundary-1\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nHi\r\n"
                          "--QuenmoorBoundary-1\r\nContent-Disposition: form-data; name=\"attachments[]\"; filename=\"shot %221%22.png\"\r\n"
                          "Content-Type: image/png\r\n\r\n")
                   + QByteArray("\x89PNG\0\r\n", 7) + QByteArray("\r\n--QuenmoorBoundary-1--\r\n");

        // Fields come first, whatever order the caller built them in; "%" is left alone.
        MultipartForm mixed{QStringLiteral("B"), {}, {}};
        mixed.files.append({QStringLiteral("f"), QStringLiteral("100%.txt"), QStringLiteral("text/plain"), QByteArray("x")});
        mixed.fields.append({QStringLiteral("a"), QStringLiteral("1")});
        mixed.fields.append({QStringLiteral("b"), QStringLiteral("2")});
        QTest::newRow("fields before files")
            << mixed
            << QByteArray("--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                          "--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n"
                          "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"100%.txt\"\r\nContent-Type: text/plain\r\n\r\nx\r\n"
                          "--B--\r\n");
    }
    void bodies()
    {
        // The names and types fetched must match the columns added in bodies_data().
        QFETCH(MultipartForm, form);
        QFETCH(QByteArray, bytes);
        QCOMPARE(form.encoded(), bytes);
    }

    void uploadRequest()
    {
        APIClient client(QStringLiteral("https://example.com"), nullptr);
        const MultipartForm form{QStringLiteral("XYZ"), {{QStringLiteral("a"), QStringLiteral("1")}}, {}};
        const PreparedRequest r = client.multipartRequest(QStringLiteral("feedback/threads/7/reply"), HTTPMethod::post, form);
        QCOMPARE(r.request.url().toEncoded(), QByteArray("https://example.com/api/v1/feedback/threads/7/reply"));
        QCOMPARE(r.method, QByteArray("POST"));
        // The boundary here must be the one the body is encoded with, or a server can't find the
        // parts.
        QCOMPARE(r.request.rawHeader("Content-Type"), QByteArray("multipart/form-data; boundary=XYZ"));
        QCOMPARE(r.request.rawHeader("Accept"), QByteArray("application/json"));
        QCOMPARE(r.request.rawHeader("X-Client-Platforms"), QByteArray("ios,android,mac"));
        // Milliseconds, so one minute.
        QCOMPARE(r.request.transferTimeout(), 60000);
        QCOMPARE(r.body, std::optional<QByteArray>(form.encoded()));
    }
};


QTEST_GUILESS_MAIN(TestMultipart)
#include "tst_multipart.moc"
