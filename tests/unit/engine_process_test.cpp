#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

#include "platform/engine/engine_process.h"

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        Set(name_, value);
    }
    ~ScopedEnv() { Set(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void Set(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    const char* name_;
    std::optional<QByteArray> old_;
};

struct SwitchCase {
    const char* name;
    std::optional<QByteArray> flags;
    std::optional<QByteArray> quickBackend;
    QByteArray expectedFlags;
    std::optional<QByteArray> expectedQuickBackend;
};

class EngineProcessTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(EngineProcessTest, SwitchesAreAddedAndTheUsersKept) {
    const SwitchCase& c = GetParam();
    ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", c.flags);
    ScopedEnv backend("QT_QUICK_BACKEND", c.quickBackend);
    ScopedEnv rhi("QSG_RHI_BACKEND", std::nullopt);
    platform::PrepareEngineProcess();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.expectedFlags) << c.name;
    const std::optional<QByteArray> shownWith =
        qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
            ? std::optional<QByteArray>(qgetenv("QT_QUICK_BACKEND"))
            : std::nullopt;
    EXPECT_EQ(shownWith, c.expectedQuickBackend) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineProcessTest,
    ::testing::Values(
        SwitchCase{"nothing given", std::nullopt, std::nullopt, "--process-per-site", std::nullopt},
        SwitchCase{"the GPU switched off: pages are shown in software", QByteArray("--disable-gpu"),
                   std::nullopt, "--disable-gpu --process-per-site", QByteArray("software")},
        SwitchCase{"a backend the user chose is kept", QByteArray("--disable-gpu"),
                   QByteArray("rhi"), "--disable-gpu --process-per-site", QByteArray("rhi")},
        SwitchCase{"a switch only named like it", QByteArray("--disable-gpu-compositing"),
                   std::nullopt, "--disable-gpu-compositing --process-per-site", std::nullopt},
        SwitchCase{"process-per-site given once stays once",
                   QByteArray("--process-per-site --disable-gpu"), std::nullopt,
                   "--process-per-site --disable-gpu", QByteArray("software")}),
    [](const ::testing::TestParamInfo<SwitchCase>& param) {
        return "Case" + std::to_string(param.index);
    });

}  // namespace
