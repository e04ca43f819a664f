#include "platform/engine/opener_check.h"

#include <QWebEngineUrlRequestInfo>

#include <utility>

namespace platform {

OpenerCheck::OpenerCheck(QWebEngineUrlRequestInterceptor* next, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), next_(next) {}

void OpenerCheck::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (verdict_ && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        const Verdict verdict = std::exchange(verdict_, nullptr);
        // The verdict tells the page's owner, who may let the page go meanwhile.
        const QPointer<OpenerCheck> self(this);
        if (!verdict(info.initiator()) || !self) {
            info.block(true);
            return;
        }
    }
    if (next_) next_->interceptRequest(info);
}

}  // namespace platform
