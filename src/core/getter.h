#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "core/thread_timer.h"

namespace core {

// Fetches URLs into the URL cache (core/url_cache.h) without blocking the user-interface thread
// and reports each one through OnDone, on that thread, with the name of a local file holding
// the fetched bytes, or an empty name when nothing could be fetched. Several fetches may run at
// once; each reports separately, never from inside Fetch. Destroying the getter drops the
// fetches still running, unreported.
class TGetter : public QObject {
    Q_OBJECT
public:
    using DoneHandler =
        std::function<void(TGetter* getter, const QString& url, const QString& localFile)>;

    explicit TGetter(QObject* parent = nullptr);

    // The address last passed to Fetch.
    const QString& URL() const { return url_; }

    // With `lookInCacheFirst`, a cached copy is used without asking the network; otherwise the
    // URL is fetched (the cache still answers when HTTP allows it) and the cache updated.
    void Fetch(const QString& url, bool lookInCacheFirst,
               TThreadPriority priority = TThreadPriority::Normal);

    DoneHandler OnDone;

private:
    void Report(const QString& url, const QString& localFile);

    QString url_;
};

}  // namespace core
