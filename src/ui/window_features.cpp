/*
 * Keeps the one program-wide factory in a function-local static, created on first use; without a
 * factory, windows get null.
 */
#include "ui/window_features.h"

namespace {

TWindowFeaturesFactory& Factory() {
    static TWindowFeaturesFactory factory;
    return factory;
}

}  // namespace

void SetWindowFeaturesFactory(TWindowFeaturesFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<TWindowFeatures> MakeWindowFeatures(TfrmMain* window) {
    return Factory() ? Factory()(window) : nullptr;
}
