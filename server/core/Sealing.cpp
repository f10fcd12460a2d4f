// The secrets the stand-in must read back, sealed with AES-256-GCM under the data folder's key,
// and the checks that a data folder's key still opens what the folder keeps.
#include "core/Api.h"

#include <openssl/evp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <memory>
#include <stdexcept>

namespace standin {

// Gives the key, loading or making it on the first call and keeping it in memory afterwards. The
// lock is held throughout, so two threads cannot each make a key. It throws when the key file
// can't be used.
QByteArray Api::sealingKey()
{
    constexpr qsizetype kKeyBytes = 32;
    std::lock_guard guard(m_sealingKeyLock);
    if (!m_sealingKey.isEmpty())
        return m_sealingKey;
    QByteArray key;
    // Without a data folder the key exists only in this object, so values sealed with it can't be
    // opened by another one.
    if (m_dataDir.isEmpty()) {
        key.resize(kKeyBytes);
        // The generator fills 32-bit words: 32 / 4 = 8 of them.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
    } else {
        const QString path = QDir(m_dataDir).filePath(QStringLiteral("seal.key"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Asks for one byte more than a key has, so that a file that is too long shows as 33
            // bytes and is refused instead of being cut to fit.
            key = file.read(kKeyBytes + 1);
            if (key.size() != kKeyBytes)
                throw std::runtime_error("the sealing key file is damaged");
        } else {
            // Never a new key over values sealed with the lost one: their accounts could not sign
            // in again. Start-up refuses such a folder (sealingKeyProblem()).
            if (QFileInfo::exists(path) || holdsSealedValues())
                throw std::runtime_error("the sealing key file is missing or unreadable while values sealed with it are kept");
            key.resize(kKeyBytes);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
            QFile out(path);
            // NewOnly makes the open fail if the file has appeared since the check, so an existing
            // key is never overwritten. The file is created readable and writable by its owner
            // alone.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                || out.write(key) != kKeyBytes || !out.flush())
                throw std::runtime_error("cannot write the sealing key file");
        }
    }
    // Reached only once the key was read whole or written out, so after a throw nothing is cached
    // and the next call tries again.
    m_sealingKey = key;
    return m_sealingKey;
}

namespace {
constexpr char kSealedPrefix[] = "sealed1:";
constexpr int kSealNonceBytes = 12;
constexpr int kSealTagBytes = 16;
} // namespace

void Api::keepsSealedValues(const QString &table, const QString &column, const QString &accountColumn)
{
    // The names are later put into the SQL text itself, not bound as values, so they must be fixed
    // identifiers. A column not registered here is missed by the checks that protect the key.
    m_sealedColumns.push_back({table, column, accountColumn});
}

// Without a list to fill, it stops at the first sealed value found; with one, it collects each
// value with its account, going through all registered columns.
bool Api::holdsSealedValues(std::vector<std::pair<qint64, QString>> *all)
{
    bool any = false;
    for (const SealedColumn &sealed : m_sealedColumns) {
        // A table that does not exist yet is skipped, as selecting from it would fail.
        if (!m_db.one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {sealed.table}))
            continue;
        if (!all) {
            // The pattern repeats kSealedPrefix and must change with it. Its own percent sign is
            // not followed by a digit, so arg() leaves it for LIKE.
            if (m_db.one(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIKE 'sealed1:%' LIMIT 1").arg(sealed.table, sealed.column)))
                return true;
            continue;
        }
        for (const Row &row : m_db.query(QStringLiteral("SELECT %3 AS account, %2 AS value FROM %1 WHERE %2 LIKE 'sealed1:%'")
                                             .arg(sealed.table, sealed.column, sealed.accountColumn))) {
            any = true;
            all->emplace_back(row.value(QStringLiteral("account")).toLongLong(), row.value(QStringLiteral("value")).toString());
        }
    }
    return any;
}

// Returns the reason to refuse the folder, or an empty string when it can be served; the notice is
// filled only in the second case. A folder without sealed values passes even without a key file,
// since a new key then locks nobody out.
QString Api::sealingKeyProblem(QString *notice)
{
    if (notice)
        notice->clear();
    std::vector<std::pair<qint64, QString>> sealed;
    if (m_dataDir.isEmpty() || !holdsSealedValues(&sealed))
        return {};
    const QString path = QDir(m_dataDir).filePath(QStringLiteral("seal.key"));
    const QString kept = QStringLiteral("The data folder %1 keeps two-factor secrets and recovery codes sealed with the key in %2")
                             .arg(QDir::toNativeSeparators(m_dataDir), QDir::toNativeSeparators(path));
    const QString refusal = QStringLiteral("; the server does not start without the key that opens them (a new one would lock those"
                                           " accounts out). Put the data folder's own seal.key back, or start with another --data folder.");
    const QFileInfo file(path);
    if (!file.exists())
        return kept + QStringLiteral(", and that file is missing") + refusal;
    try {
        // The file exists at this point, so this call either loads it or throws; it does not make
        // a new key.
        sealingKey();
    } catch (const std::exception &) {
        return kept + QStringLiteral(", and that file is damaged or unreadable (it holds %1 bytes, not 32)").arg(file.size()) + refusal;
    }
    // Every value is tried: a folder may keep values sealed with a key lost before (a version that
    // made a new key over them) beside those its key seals, in any order.
    bool anyOpens = false;
    // Sets, because one account may keep several sealed values and should count once in the
    // messages.
    QSet<qint64> unopened;
    QSet<qint64> accounts;
    for (const auto &[account, value] : sealed) {
        accounts.insert(account);
        try {
            openSecret(*this, value);
            anyOpens = true;
        } catch (const std::exception &) {
            unopened.insert(account);
        }
    }
    const auto accountsText = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 account") : QStringLiteral("%1 accounts").arg(n);
    };
    // A single value that opens proves the key belongs to this folder, so the rest cost a notice
    // and not the start.
    if (anyOpens) {
        if (notice && !unopened.isEmpty())
            *notice = QStringLiteral("The data folder %1 keeps two-factor secrets or recovery codes of %2 that its seal.key does not open"
                                     " (they were sealed with a key lost before). Those accounts sign in with a recovery code, then"
                                     " turn two-factor sign-in off and on again.")
                          .arg(QDir::toNativeSeparators(m_dataDir), accountsText(unopened.size()));
        return {};
    }
    {
        // Forgets the key that opened nothing, so that a later call reads the file again instead
        // of using the cached one.
        std::lock_guard guard(m_sealingKeyLock);
        m_sealingKey.clear();
    }
    return kept + QStringLiteral(", and that file opens none of them (those of %1; it is damaged, or another folder's key)")
                      .arg(accountsText(accounts.size()))
           + refusal;
}

// Produces the prefix followed by the base64 of nonce, ciphertext and tag, in that order;
// openSecret() relies on this layout. A secret of 6 bytes makes 12 + 6 + 16 = 34 bytes, 48 base64
// characters and 56 with the prefix.
QString sealSecret(Api &api, const QString &plain)
{
    const QByteArray key = api.sealingKey();
    const QByteArray text = plain.toUtf8();
    // Drawn afresh for each value: GCM loses its protection if a nonce is used twice with the same
    // key. Sealing the same text twice therefore gives different results.
    QByteArray nonce(kSealNonceBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), kSealNonceBytes / 4);
    QByteArray out(text.size() + 16, Qt::Uninitialized);
    QByteArray tag(kSealTagBytes, Qt::Uninitialized);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *n = reinterpret_cast<const unsigned char *>(nonce.constData());
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    // The nonce length is set between choosing the cipher and passing the key and nonce, since it
    // decides how many nonce bytes are read.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, n) != 1
        || EVP_EncryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(text.constData()), int(text.size())) != 1)
        throw std::runtime_error("sealing failed");
    total = len;
    // The tag can be fetched only after the final step has completed it.
    if (EVP_EncryptFinal_ex(ctx.get(), o + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kSealTagBytes, tag.data()) != 1)
        throw std::runtime_error("sealing failed");
    total += len;
    out.truncate(total);
    return QString::fromLatin1(kSealedPrefix) + QString::fromLatin1(QByteArray(nonce + out + tag).toBase64());
}

bool isSealedSecret(const QString &stored)
{
    return stored.startsWith(QLatin1String(kSealedPrefix));
}

QString openSecret(Api &api, const QString &stored)
{
    // A value without the prefix is returned as it is, without touching the key.
    if (!isSealedSecret(stored))
        return stored;
    // sizeof counts the terminating zero, so 9 - 1 = 8 characters of prefix are skipped.
    const QByteArray raw = QByteArray::fromBase64(stored.mid(int(sizeof kSealedPrefix) - 1).toLatin1());
    // Nonce and tag alone take 28 bytes, which is exactly what a sealed empty text has; anything
    // shorter can't be split.
    if (raw.size() < kSealNonceBytes + kSealTagBytes)
        throw UnopenedSecret();
    const QByteArray key = api.sealingKey();
    const QByteArray nonce = raw.left(kSealNonceBytes);
    const QByteArray body = raw.mid(kSealNonceBytes, raw.size() - kSealNonceBytes - kSealTagBytes);
    QByteArray tag = raw.right(kSealTagBytes);
    QByteArray out(body.size() + 16, Qt::Uninitialized);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData())) != 1
        || EVP_DecryptUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char *>(body.constData()), int(body.size())) != 1)
        throw UnopenedSecret();
    total = len;
    // The tag must be set before the final step, which checks it. Until that succeeds the
    // decrypted bytes are unverified, so a wrong key or altered value throws and none of them are
    // returned.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kSealTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), o + total, &len) != 1)
        throw UnopenedSecret();
    total += len;
    out.truncate(total);
    return QString::fromUtf8(out);
}

} // namespace standin
