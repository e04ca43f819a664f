/*
 * Checks the environment prepared for the web engine and Qt Quick, and the choice between drawing
 * on the GPU and in software. One table feeds starting variables to PrepareEngineProcess and reads
 * them back; another passes setting, renderer and GPU switch straight to the decision functions,
 * without the environment. The last test joins both sides through ApplyDrawingPath. The
 * environment belongs to the whole process, so ScopedEnv objects set the starting values and put
 * the old ones back before the next test.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include <optional>

#include "platform/engine/drawing_path.h"
#include "platform/engine/engine_process.h"

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    // The old value is read before the new one is set. If the variable was not set, old_ stays
    // empty, and the destructor then removes the variable instead of leaving it set to an empty
    // string.
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        Set(name_, value);
    }
    ~ScopedEnv() { Set(name_, old_); }
    // A copy would restore the old value a second time, possibly after a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void Set(const char* name, const std::optional<QByteArray>& value) {
        // No value removes the variable; an empty byte array sets it to an empty string.
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<QByteArray> old_;
};

// For the optional fields, no value means the variable is not set. The expected flags are a plain
// value because --site-per-process is present in every outcome.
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
    // Cleared so that a value from the environment the tests run in cannot affect the result.
    ScopedEnv rhi("QSG_RHI_BACKEND", std::nullopt);
    platform::PrepareEngineProcess();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.expectedFlags) << c.name;
    // qgetenv gives an empty array for an unset variable too, so presence is asked separately to
    // tell "not set" from "set to nothing".
    const std::optional<QByteArray> shownWith =
        qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
            ? std::optional<QByteArray>(qgetenv("QT_QUICK_BACKEND"))
            : std::nullopt;
    EXPECT_EQ(shownWith, c.expectedQuickBackend) << c.name;
}

// Switches are compared whole: --disable-gpu brings in the software backend, while
// --disable-gpu-compositing, which merely begins the same way, does not. A missing
// --site-per-process goes at the end, after the user's own switches.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineProcessTest,
    ::testing::Values(
        SwitchCase{"nothing given", std::nullopt, std::nullopt, "--site-per-process", std::nullopt},
        SwitchCase{"the GPU switched off: pages are shown in software", QByteArray("--disable-gpu"),
                   std::nullopt, "--disable-gpu --site-per-process", QByteArray("software")},
        SwitchCase{"a backend the user chose is kept", QByteArray("--disable-gpu"),
                   QByteArray("rhi"), "--disable-gpu --site-per-process", QByteArray("rhi")},
        SwitchCase{"a switch only named like it", QByteArray("--disable-gpu-compositing"),
                   std::nullopt, "--disable-gpu-compositing --site-per-process", std::nullopt},
        SwitchCase{"site-per-process given once stays once",
                   QByteArray("--site-per-process --disable-gpu"), std::nullopt,
                   "--site-per-process --disable-gpu", QByteArray("software")}),
    [](const ::testing::TestParamInfo<SwitchCase>& param) {
        // Test names may hold only letters, digits and underscores, so the index is used instead
        // of the descriptive text with its spaces.
        return "Case" + std::to_string(param.index);
    });

}  // namespace

namespace {

using platform::DrawingChoice;
using platform::DrawingPath;

// The user's GPU switch outranks the setting, and the setting outranks the renderer. With "gpu",
// an NVIDIA renderer and the GPU switched off, the result is still Software.
TEST(DrawingPathTest, TheRendererDecidesUnlessTheSettingOrTheUserDoes) {
    const struct {
        const char* name;
        // Letter case and surrounding spaces do not matter, as " Software " shows; empty, "auto"
        // and unknown words leave the decision to the renderer.
        QString setting;
        // No value stands for no OpenGL at all. A blank name is treated the same way and leads to
        // software drawing.
        std::optional<QString> renderer;
        bool gpuSwitchedOff;
        DrawingPath expected;
    } cases[] = {
        {"Mesa's llvmpipe", "", QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), false,
         DrawingPath::Software},
        {"softpipe", "auto", QStringLiteral("softpipe"), false, DrawingPath::Software},
        {"swrast", "", QStringLiteral("Software Rasterizer"), false, DrawingPath::Software},
        {"SwiftShader", "", QStringLiteral("Google SwiftShader"), false, DrawingPath::Software},
        {"no OpenGL", "", std::nullopt, false, DrawingPath::Software},
        {"an empty renderer name", "", QStringLiteral(" "), false, DrawingPath::Software},
        {"a real GPU", "", QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false,
         DrawingPath::Gpu},
        {"a real GPU, software forced", " Software ", QStringLiteral("AMD Radeon RX 6600"), false,
         DrawingPath::Software},
        {"llvmpipe, GPU forced", "GPU", QStringLiteral("llvmpipe"), false, DrawingPath::Gpu},
        {"no OpenGL, GPU forced", "gpu", std::nullopt, false, DrawingPath::Gpu},
        {"the user switched the GPU off", "gpu", QStringLiteral("NVIDIA GeForce"), true,
         DrawingPath::Software},
        {"an unknown setting is automatic", "fast", QStringLiteral("NVIDIA GeForce"), false,
         DrawingPath::Gpu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ChooseDrawingPath(platform::DrawingChoiceFromText(c.setting),
                                              c.renderer, c.gpuSwitchedOff),
                  c.expected);
    }
}

TEST(DrawingPathTest, AForcedPathSetsTheEngineAndQtQuickUpAndKeepsWhatTheUserSet) {
    {
        // Starts with the switch PrepareEngineProcess adds, so the result shows that --disable-gpu
        // is appended and not put in its place.
        ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray("--site-per-process"));
        ScopedEnv backend("QT_QUICK_BACKEND", std::nullopt);
        ScopedEnv rhi("QSG_RHI_BACKEND", std::nullopt);
        EXPECT_EQ(platform::ApplyDrawingPath(DrawingChoice::Software), DrawingPath::Software);
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--site-per-process --disable-gpu");
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), "software");
        // The description takes no argument, so it has to be read after the ApplyDrawingPath call
        // whose outcome it reports.
        EXPECT_TRUE(platform::DrawingPathDescription().startsWith("software"));
    }
    {
        // Sets its own starting values; a --disable-gpu left from the block above would turn the
        // result into Software.
        ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray("--site-per-process"));
        ScopedEnv backend("QT_QUICK_BACKEND", std::nullopt);
        EXPECT_EQ(platform::ApplyDrawingPath(DrawingChoice::Gpu), DrawingPath::Gpu);
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--site-per-process");
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QUICK_BACKEND"));
        EXPECT_TRUE(platform::DrawingPathDescription().startsWith("GPU"));
    }
    {
        // The user's own switches win: the GPU switched off, and a Qt Quick backend chosen.
        ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray("--disable-gpu"));
        ScopedEnv backend("QT_QUICK_BACKEND", QByteArray("rhi"));
        // The request is for the GPU, yet the returned path is Software: callers must use the
        // result, not what they asked for.
        EXPECT_EQ(platform::ApplyDrawingPath(DrawingChoice::Gpu), DrawingPath::Software);
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu");
        // The chosen backend stays even though the path is Software; "software" is filled in only
        // where the user set nothing.
        EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), "rhi");
    }
}

}  // namespace
