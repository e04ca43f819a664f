#pragma once

#include <QPointer>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace platform {

// The page's request interceptor that learns who asked for a window. The engine lets a page
// open windows without the user's gesture by one switch for all of its frames, and says
// nothing of the asking frame when the window is made; the window's first request is the first
// place that names it, as its initiator (the origin of the frame that asked). While armed, the
// next top-level request is put to a verdict before it goes anywhere: refused, it never leaves
// the program. Every request is then handed on to `next`.
class OpenerCheck : public QWebEngineUrlRequestInterceptor {
public:
    // Whether the window may have its first document, and with it the request.
    using Verdict = std::function<bool(const QUrl& initiator)>;

    OpenerCheck(QWebEngineUrlRequestInterceptor* next, QObject* parent);

    void arm(Verdict verdict) { verdict_ = std::move(verdict); }
    void disarm() { verdict_ = nullptr; }
    bool armed() const { return static_cast<bool>(verdict_); }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    Verdict verdict_;
    QPointer<QWebEngineUrlRequestInterceptor> next_;
};

}  // namespace platform
