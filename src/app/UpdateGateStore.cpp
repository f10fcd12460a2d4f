/*
 * Decides whether the running version is too old by fetching a minimum version and comparing the
 * two number by number. check() fetches and decodes, then hands a usable answer to apply(), which
 * stores the fields and derives the blocked flag through isOlder(). The version helpers are static
 * and keep no state.
 */
#include "app/UpdateGateStore.h"

#include "BuildInfo.h"
#include "service/APIClient.h"

#include <QPointer>

UpdateGateStore::UpdateGateStore(APIClient &api, QString runningVersion, QObject *parent)
    : QObject(parent), m_api(api), m_runningVersion(std::move(runningVersion))
{
}

UpdateGateStore &UpdateGateStore::shared()
{
    static UpdateGateStore *store = new UpdateGateStore(APIClient::shared());
    return *store;
}

QString UpdateGateStore::currentVersion()
{
    // An empty build version becomes "0", which is older than a minimum such as "1.0" and would be
    // blocked by it.
    const QString v = QString::fromLatin1(buildinfo::version);
    return v.isEmpty() ? QStringLiteral("0") : v;
}

namespace {
QStringView trimSpacesAndTabs(QStringView s)
{
    while (!s.isEmpty() && (s.front() == QLatin1Char(' ') || s.front() == QLatin1Char('\t')))
        s = s.mid(1);
    while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QLatin1Char('\t')))
        s.chop(1);
    return s;
}

qint64 readPiece(QStringView piece)
{
    QStringView digits = piece;
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return 0;
    // Only ASCII digits may follow the optional sign, so "3b" gives 0, not 3. After this test the
    // conversion can fail only by overflow, which also gives 0.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    return ok ? value : 0;
}
} // namespace

QList<qint64> UpdateGateStore::versionParts(const QString &version)
{
    QList<qint64> parts;
    for (QStringView piece : QStringView(version).split(QLatin1Char('.'), Qt::SkipEmptyParts))
        parts.append(readPiece(trimSpacesAndTabs(piece)));
    return parts;
}

bool UpdateGateStore::isOlder(const QString &running, const std::optional<QString> &minimum)
{
    if (!minimum || trimSpacesAndTabs(*minimum).isEmpty())
        return false;
    const QList<qint64> a = versionParts(running);
    const QList<qint64> b = versionParts(*minimum);
    // The shorter version is padded with zeros, so "1.2" equals "1.2.0". The first difference
    // decides, as numbers: "1.9" is older than "1.10" because 9 is less than 10.
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        if (x != y)
            return x < y;
    }
    return false;
}

void UpdateGateStore::apply(const MinVersionResponse &answer)
{
    // Signals go out between the assignments, so a slot on minVersionChanged still sees the old
    // message and blocked flag. They are emitted even when a value stays the same.
    m_minVersion = answer.minVersion;
    emit minVersionChanged();
    emit changed();
    m_serverMessage = answer.message;
    emit serverMessageChanged();
    emit changed();
    // An answer without a minimum gives false here and so lifts an earlier block.
    m_blocked = isOlder(m_runningVersion, answer.minVersion);
    emit blockedChanged();
    emit changed();
}

QCoro::Task<void> UpdateGateStore::check()
{
    QPointer<UpdateGateStore> self = this;
    std::optional<MinVersionResponse> answer;
    const QString path = QStringLiteral("mac/min-version");
    try {
        QCoro::Task<QByteArray> request = m_api.request(path);
        const QByteArray body = co_await std::move(request);
        answer = APIClient::decode<std::optional<MinVersionResponse>>(body);
    } catch (...) {
        co_return;
    }
    // The store may have been destroyed during the request, so it is tested before any member is
    // used.
    if (!self || !answer)
        co_return;
    apply(*answer);
}

#include "moc_UpdateGateStore.cpp"
