#pragma once

#include <memory>

#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"

namespace testsupport {

// Installs a language loader of its own as the program's for as long as it lives, and puts back
// the loader that was installed before (which may be none).
class ScopedStringLoader {
public:
    ScopedStringLoader() : previous_(StringLoader()) { SetStringLoader(&loader_); }
    ~ScopedStringLoader() { SetStringLoader(previous_); }
    ScopedStringLoader(const ScopedStringLoader&) = delete;
    ScopedStringLoader& operator=(const ScopedStringLoader&) = delete;

    TStringLoader& Loader() { return loader_; }
    const TStringLoader& Loader() const { return loader_; }

private:
    TStringLoader loader_;
    TStringLoader* previous_;
};

// A fresh settings store (on a fresh registry) installed as the program's for as long as it
// lives; afterwards the store that was installed before is back and the registry fresh again.
class ScopedAppOptions {
public:
    ScopedAppOptions() : previous_(AppOptions()) {
        platform::RegistryStore::resetInstance();
        options_ = std::make_unique<TCVOptions>();
        SetAppOptions(options_.get());
    }
    ~ScopedAppOptions() {
        SetAppOptions(previous_);
        options_.reset();
        platform::RegistryStore::resetInstance();
    }
    ScopedAppOptions(const ScopedAppOptions&) = delete;
    ScopedAppOptions& operator=(const ScopedAppOptions&) = delete;

    TCVOptions& Options() { return *options_; }
    // A new store on the registry as the files now hold it (after a test wrote them itself).
    void Reopen() {
        SetAppOptions(previous_);
        options_.reset();
        platform::RegistryStore::resetInstance();
        options_ = std::make_unique<TCVOptions>();
        SetAppOptions(options_.get());
    }

private:
    TCVOptions* previous_;
    std::unique_ptr<TCVOptions> options_;
};

// Both: the settings store first, then the language loader; they go in the opposite order.
class ScopedAppGlobals {
public:
    TCVOptions& Options() { return options_.Options(); }
    void ReopenOptions() { options_.Reopen(); }
    TStringLoader& Loader() { return strings_.Loader(); }
    const TStringLoader& Loader() const { return strings_.Loader(); }

private:
    ScopedAppOptions options_;
    ScopedStringLoader strings_;
};

}  // namespace testsupport
