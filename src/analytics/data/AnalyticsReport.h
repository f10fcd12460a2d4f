#pragma once
// The loader of one analytics report of one app: the report's value (the server's answer or the
// copy saved on this computer), whether a load is running, the last failure, and whether the
// value on screen is stale or offline. A load works out the query and cache key, shows the
// saved copy of that key when the value on screen belongs to another, requests the report, and
// then, only if it is still the loader's newest load and the newest request of its kind in the
// store, shows and saves the answer or records the failure (falling back to the saved copy
// when offline).
//
// The state lives in AnalyticsReportBase (what the report state views read); AnalyticsReport<V>
// adds the value and the load.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsFailure.h"
#include "service/ResponseCache.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class AnalyticsReportBase : public QObject {
    Q_OBJECT
public:
    // `kind` defaults to the path.
    AnalyticsReportBase(QString path, std::optional<QString> kind, bool caches, QObject *parent = nullptr);

    // "analytics.<inbox id>.<path>.<djb2 of the sorted query text, lowercase hex>".
    static QString cacheKey(qint64 inboxID, const QString &path, const QMap<QString, QString> &query);

    virtual bool hasValue() const = 0;
    bool isLoading() const { return m_isLoading; }
    const std::optional<AnalyticsFailure> &failure() const { return m_failure; }
    bool isOffline() const { return m_isOffline; }
    bool isStale() const { return m_isStale; }
    const QString &path() const { return m_path; }
    const AnalyticsRequestKind &kind() const { return m_kind; }
    bool caches() const { return m_caches; }
    const std::optional<QString> &valueKey() const { return m_valueKey; }
    bool valueIsLive() const { return m_valueIsLive; }
    const std::optional<QString> &requestedKey() const { return m_requestedKey; }
    qint64 loads() const { return m_loads; }

    // The value on screen is the saved copy of the request now wanted.
    bool showsSavedCopy() const;
    // Loading over a value.
    bool isRefreshing() const { return m_isLoading && hasValue(); }
    // The text that replaces the report when there is no value (nothing for `disabled`).
    std::optional<QString> problemText() const;
    // The warning line over a stale value.
    std::optional<QString> staleText() const;

signals:
    void changed();

protected:
    QString m_path;
    AnalyticsRequestKind m_kind;
    bool m_caches;
    bool m_isLoading = false;
    std::optional<AnalyticsFailure> m_failure;
    bool m_isOffline = false;
    bool m_isStale = false;
    std::optional<QString> m_valueKey;
    bool m_valueIsLive = false;
    std::optional<QString> m_requestedKey;
    qint64 m_loads = 0;
};

template <class Value>
class AnalyticsReport final : public AnalyticsReportBase {
public:
    using AnalyticsReportBase::AnalyticsReportBase;

    const std::optional<Value> &value() const { return m_value; }
    bool hasValue() const override { return m_value.has_value(); }

    void setValue(Value value, QString key, bool live)
    {
        m_value = std::move(value);
        m_valueKey = std::move(key);
        m_valueIsLive = live;
        m_isStale = false;
        emit changed();
    }

    // The saved copy of the key, read and decoded on a worker thread.
    static QCoro::Task<std::optional<Value>> loadSavedCopy(QString key) { return readCachedResponseAsync<Value>(std::move(key)); }

    // Never throws. `extra` items set (or, without a value, remove) query items.
    QCoro::Task<void> load(AnalyticsAppStore *store, QMap<QString, std::optional<QString>> extra, bool filtered)
    {
        QPointer<AnalyticsReport> self(this);
        QPointer<AnalyticsAppStore> owner(store);
        const qint64 ticket = ++m_loads;
        const qint64 inboxID = store->inboxID();
        const QString key = cacheKey(inboxID, m_path, store->reportQuery(extra, filtered));
        m_requestedKey = key;

        if (m_caches && m_valueKey != key) {
            QCoro::Task<std::optional<Value>> reading = loadSavedCopy(key);
            std::optional<Value> saved = co_await std::move(reading);
            if (!self || ticket != m_loads)
                co_return;
            if (saved)
                setValue(std::move(*saved), key, false);
        }
        if (!owner) {
            co_return;
        }
        m_isLoading = true;
        emit changed();

        const qint64 generation = owner->nextGeneration(m_kind);
        std::optional<Value> answer;
        std::exception_ptr error;
        try {
            QCoro::Task<Value> request = owner->service().template get<Value>(inboxID, m_path, owner->reportQuery(extra, filtered));
            answer = co_await std::move(request);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;

        // The store's reactions depend on the generation alone.
        std::optional<AnalyticsFailure> failed;
        bool applied = false;
        if (owner && owner->isCurrent(m_kind, generation)) {
            if (answer) {
                owner->markOnline();
                applied = true;
            } else if (!isAbandoned(error)) {
                failed = AnalyticsFailure::from(error);
                owner->handleFailure(*failed, error);
                if (!self)
                    co_return;
            }
        }
        if (ticket != m_loads)
            co_return;
        if (applied) {
            setValue(std::move(*answer), key, true);
            m_failure.reset();
            m_isOffline = false;
            if (m_caches)
                saveCachedResponse(*m_value, key);
            m_isLoading = false;
            emit changed();
            co_return;
        }
        if (!failed) {
            m_isLoading = false;
            emit changed();
            co_return;
        }
        QCoro::Task<void> applying = applyFailure(*failed, key, ticket);
        co_await std::move(applying);
    }

private:
    QCoro::Task<void> applyFailure(AnalyticsFailure f, QString key, qint64 ticket)
    {
        QPointer<AnalyticsReport> self(this);
        m_failure = f;
        if (f.kind() == AnalyticsFailure::Kind::invalid) {
            m_value.reset();
            m_valueKey.reset();
        }
        if (f.kind() == AnalyticsFailure::Kind::offline && m_caches && m_valueKey != key) {
            emit changed();
            QCoro::Task<std::optional<Value>> reading = loadSavedCopy(key);
            std::optional<Value> saved = co_await std::move(reading);
            if (!self || ticket != m_loads)
                co_return;
            if (saved)
                setValue(std::move(*saved), key, false);
        }
        m_isOffline = f.kind() == AnalyticsFailure::Kind::offline && m_value && m_valueKey == key;
        if (!m_value)
            m_isStale = false;
        else if (m_valueKey != key)
            m_isStale = true;
        else if (showsSavedCopy())
            m_isStale = f.kind() != AnalyticsFailure::Kind::offline;
        else
            m_isStale = false;
        m_isLoading = false;
        emit changed();
    }

    std::optional<Value> m_value;
};
