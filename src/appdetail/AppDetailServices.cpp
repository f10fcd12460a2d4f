#include "appdetail/AppDetailServices.h"

#include "history/HistoryWriter.h"

namespace {
class NoHistory final : public AppDetailHistory {
public:
    QCoro::Task<LocalAppHistory> read(qint64) override { co_return LocalAppHistory{}; }
    QCoro::Task<void> save(AppDetail) override { co_return; }
};

// The application's history store: every read and write runs on its writer thread.
class WriterHistory final : public AppDetailHistory {
public:
    QCoro::Task<LocalAppHistory> read(qint64 appId) override
    {
        QCoro::Task<HistoryWriter::AppSeries> reading = HistoryWriter::shared().appSeries(appId);
        HistoryWriter::AppSeries series = co_await std::move(reading);
        co_return LocalAppHistory{std::move(series.ranks), std::move(series.metrics), std::move(series.ratings)};
    }
    QCoro::Task<void> save(AppDetail detail) override
    {
        QCoro::Task<void> saving = HistoryWriter::shared().save(std::move(detail));
        co_await std::move(saving);
    }
};

class NoAsc final : public AscKeywordSync {
public:
    bool hasAdminKey() const override { return false; }
    QCoro::Task<AscKeywordRead> readKeywordsAndUpload(qint64, qint64, StorePlatform) override
    {
        throw ReadError{QStringLiteral("Connect your Admin key in Settings first to sync keywords.")};
        co_return AscKeywordRead{};
    }
};

std::shared_ptr<AppDetailHistory> &sharedHistory()
{
    static std::shared_ptr<AppDetailHistory> h = std::make_shared<WriterHistory>();
    return h;
}

std::shared_ptr<AscKeywordSync> &sharedAsc()
{
    static std::shared_ptr<AscKeywordSync> s = AscKeywordSync::none();
    return s;
}
} // namespace

std::shared_ptr<AppDetailHistory> AppDetailHistory::none()
{
    return std::make_shared<NoHistory>();
}

std::shared_ptr<AppDetailHistory> AppDetailHistory::shared()
{
    return sharedHistory();
}

void AppDetailHistory::setShared(std::shared_ptr<AppDetailHistory> history)
{
    sharedHistory() = history ? std::move(history) : none();
}

std::shared_ptr<AscKeywordSync> AscKeywordSync::none()
{
    return std::make_shared<NoAsc>();
}

std::shared_ptr<AscKeywordSync> AscKeywordSync::shared()
{
    return sharedAsc();
}

void AscKeywordSync::setShared(std::shared_ptr<AscKeywordSync> sync)
{
    sharedAsc() = sync ? std::move(sync) : none();
}
