// Signed App Store Connect tokens: their exact bytes, the raw ES256 signature, which key texts
// are accepted, and the process-wide cache (keyed by issuer, key id and key text).
#include "appstoreconnect/ASCClient.h"

#include <QJsonDocument>
#include <QTest>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

struct Key {
    QString pkcs8;
    QString traditional;  // "BEGIN EC PRIVATE KEY"
    QByteArray publicPem;
};

Key makeKey(const char *curve)
{
    EVP_PKEY *k = EVP_EC_gen(curve);
    std::unique_ptr<BIO, decltype(&BIO_free)> a(BIO_new(BIO_s_mem()), BIO_free), b(BIO_new(BIO_s_mem()), BIO_free), c(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PKCS8PrivateKey(a.get(), k, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PrivateKey_traditional(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(c.get(), k);
    EVP_PKEY_free(k);
    const auto text = [](BIO *bio) {
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        return QByteArray(data, int(n));
    };
    return {QString::fromLatin1(text(a.get())), QString::fromLatin1(text(b.get())), text(c.get())};
}

QByteArray unb64(const QByteArray &s)
{
    return QByteArray::fromBase64(s, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool verifies(const QByteArray &publicPem, const QByteArray &input, const QByteArray &raw)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicPem.constData(), int(publicPem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pub(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    ECDSA_SIG *sig = ECDSA_SIG_new();
    const auto *p = reinterpret_cast<const unsigned char *>(raw.constData());
    ECDSA_SIG_set0(sig, BN_bin2bn(p, 32, nullptr), BN_bin2bn(p + 32, 32, nullptr));
    unsigned char *der = nullptr;
    const int len = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pub.get()) == 1
                    && EVP_DigestVerify(ctx, der, size_t(len), reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size())) == 1;
    EVP_MD_CTX_free(ctx);
    OPENSSL_free(der);
    return ok;
}

} // namespace

class TestAscToken : public QObject {
    Q_OBJECT
    Key m_key = makeKey("P-256");
    qint64 m_now = 1'800'000'000;

    AdminKeyCredentials creds(const QString &issuer = QStringLiteral("69a6de7e-1111-47e3-e053-5b8c7c11a4d1")) const
    {
        return {issuer, QStringLiteral("2X9R4HXF34"), m_key.pkcs8};
    }

private slots:
    void init()
    {
        AdminKeyCredentials::clearTokenCacheForTesting();
        AdminKeyCredentials::setClockForTesting([this] { return m_now; });
    }
    void cleanupTestCase() { AdminKeyCredentials::setClockForTesting({}); }

    void tokenBytes()
    {
        m_now = 1'800'000'000;
        const QString token = creds().signedToken(1200);
        const QList<QByteArray> parts = token.toLatin1().split('.');
        QCOMPARE(parts.size(), 3);
        for (const QByteArray &p : parts) {
            QVERIFY(!p.contains('=') && !p.contains('+') && !p.contains('/'));
        }
        QCOMPARE(unb64(parts[0]), QByteArray(R"({"alg":"ES256","kid":"2X9R4HXF34","typ":"JWT"})"));
        QCOMPARE(unb64(parts[1]), QByteArray(R"({"aud":"appstoreconnect-v1","exp":1800001200,"iat":1800000000,"iss":"69a6de7e-1111-47e3-e053-5b8c7c11a4d1"})"));
        const QByteArray signature = unb64(parts[2]);
        QCOMPARE(signature.size(), 64);
        QVERIFY(verifies(m_key.publicPem, parts[0] + '.' + parts[1], signature));
    }

    void rejectsKeysThatAreNotPkcs8P256_data()
    {
        QTest::addColumn<QString>("pem");
        const Key p384 = makeKey("P-384");
        QTest::newRow("empty") << QString();
        QTest::newRow("truncated") << m_key.pkcs8.left(m_key.pkcs8.size() / 2);
        QTest::newRow("P-384") << p384.pkcs8;
        QTest::newRow("not PKCS #8") << m_key.traditional;
        QTest::newRow("public key") << QString::fromLatin1(m_key.publicPem);
    }
    void rejectsKeysThatAreNotPkcs8P256()
    {
        QFETCH(QString, pem);
        try {
            AdminKeyCredentials{QStringLiteral("i"), QStringLiteral("k"), pem}.signedToken(1200);
            QFAIL("signed with an unusable key");
        } catch (const ASCError &e) {
            QCOMPARE(e.kind(), ASCError::Kind::invalidKey);
        }
        QCOMPARE(AdminKeyCredentials::cachedTokenCountForTesting(), 0);
    }

    void cacheLifetime_data()
    {
        QTest::addColumn<qint64>("later");
        QTest::addColumn<bool>("reused");
        QTest::newRow("1139 s later") << qint64(1139) << true;
        QTest::newRow("exactly 1140 s later") << qint64(1140) << false;
        QTest::newRow("after expiry") << qint64(1300) << false;
    }
    void cacheLifetime()
    {
        QFETCH(qint64, later);
        QFETCH(bool, reused);
        m_now = 1'800'000'000;
        const QString first = creds().signedToken(1200);
        m_now += later;
        const QString second = creds().signedToken(1200);
        QCOMPARE(second == first, reused);
        if (!reused)
            QVERIFY(unb64(second.toLatin1().split('.')[1]).contains(QByteArray("\"iat\":").append(QByteArray::number(m_now))));
    }

    // A token cached for one issuer or key text is never reused for another, so a typo cannot
    // ride on a good token (nor a good key on a bad one).
    void cacheIsKeyedByAllThreeValues()
    {
        m_now = 1'800'000'000;
        const QString good = creds().signedToken(1200);
        const QString otherIssuer = creds(QStringLiteral("other-issuer")).signedToken(1200);
        QVERIFY(otherIssuer != good);
        QVERIFY(unb64(otherIssuer.toLatin1().split('.')[1]).contains("other-issuer"));
        AdminKeyCredentials badPem = creds();
        badPem.privateKeyPEM = QStringLiteral("-----BEGIN PRIVATE KEY-----\nnope\n-----END PRIVATE KEY-----\n");
        QVERIFY_THROWS_EXCEPTION(ASCError, badPem.signedToken(1200));
        QCOMPARE(creds().signedToken(1200), good);  // the good entry stays
    }

    void freshAndRemoval()
    {
        m_now = 1'800'000'000;
        const QString first = creds().signedToken(1200);
        QCOMPARE(creds().signedToken(1200), first);
        QVERIFY(creds().signedToken(1200, true) != first);  // ECDSA signatures differ each time
        const QString cached = creds().signedToken(1200);
        AdminKeyCredentials::removeCachedTokens(QStringLiteral("2X9R4HXF34"));
        QCOMPARE(AdminKeyCredentials::cachedTokenCountForTesting(), 0);
        QVERIFY(creds().signedToken(1200) != cached);
    }

    void urls()
    {
        setASCEndpoint(ASCEndpoint{nullptr, QUrl(QStringLiteral("http://127.0.0.1:9/asc")), QUrl(), 1000});
        const ASCClient client(creds());
        QCOMPARE(client.url(QStringLiteral("/v1/apps")).toString(), QStringLiteral("http://127.0.0.1:9/asc/v1/apps"));
        QCOMPARE(client.url(QStringLiteral("/v1/apps"), {{QStringLiteral("limit"), QStringLiteral("200")}, {QStringLiteral("fields[apps]"), QStringLiteral("name,bundleId")}})
                     .toEncoded(),
                 QByteArray("http://127.0.0.1:9/asc/v1/apps?limit=200&fields%5Bapps%5D=name%2CbundleId"));
        setASCEndpoint(ASCEndpoint{});
    }
};

QTEST_GUILESS_MAIN(TestAscToken)
#include "tst_asc_token.moc"
