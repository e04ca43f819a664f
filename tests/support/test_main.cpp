#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/window_features.h"
#include "platform/engine/engine_process.h"
#include "support/test_env.h"

namespace testsupport {

namespace {
const char* const kVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                  "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR",
                                  "TMPDIR",         "XDG_CONFIG_DIRS"};
}

struct ScopedTestHome::Saved {
    std::map<QByteArray, std::optional<QByteArray>> values;
};

ScopedTestHome::ScopedTestHome() : saved_(std::make_unique<Saved>()) {
    for (const char* name : kVariables) {
        saved_->values[name] =
            qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    const QString root = dir_.path();
    for (const QString& sub : {configHome(), dataHome(), cacheHome(), stateHome(), runtimeDir()})
        QDir().mkpath(sub);
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CACHE_HOME", cacheHome().toUtf8());
    qputenv("XDG_STATE_HOME", stateHome().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
    // The administrator's settings of the machine the tests run on are none of theirs.
    QDir().mkpath(systemConfigDir());
    qputenv("XDG_CONFIG_DIRS", systemConfigDir().toUtf8());
    // Temporary files the code makes go below the test's home too, and vanish with it.
    QDir().mkpath(root + "/tmp");
    qputenv("TMPDIR", (root + "/tmp").toUtf8());
    QStandardPaths::setTestModeEnabled(false);
}

ScopedTestHome::~ScopedTestHome() {
    for (const auto& [name, value] : saved_->values) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString programDir() {
    return QStringLiteral(BRISKLET_HELPERS_DIR);
}

// QtTest's checks (QVERIFY, QCOMPARE, QTRY_*) used inside a GoogleTest body only return from the
// function when they fail; GoogleTest would count the test as passed. This listener turns a QtTest
// failure during a test into a failure of the test program (ctest runs one test per process).
class QtTestFailureListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        failedBefore_ = QTest::currentTestFailed();
    }
    void OnTestEnd(const testing::TestInfo& info) override {
        if (!failedBefore_ && QTest::currentTestFailed()) {
            std::fprintf(stderr, "[  FAILED  ] %s.%s: a QtTest check failed (see the FAIL! line)\n",
                         info.test_suite_name(), info.name());
            anyFailed = true;
        }
    }
    bool anyFailed = false;

private:
    bool failedBefore_ = false;
};

}  // namespace testsupport

int main(int argc, char** argv) {
    // Headless, and the engine's sandbox cannot start as root.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-gpu --disable-background-networking --disable-component-update "
            "--no-first-run --disable-sync "
            // Names under .test reach the local fixture servers: sites of the Internet zone;
            // also when spelt with the trailing dot of a fully qualified name.
            "\"--host-resolver-rules=MAP *.test 127.0.0.1,MAP *.test. 127.0.0.1\"");
#if BRISKLET_TEST_APP_KIND != 1
    // The engine runs with the program's own process switches.
    platform::PrepareEngineProcess();
#endif
    testing::InitGoogleTest(&argc, argv);
    // The whole test program runs with HOME and XDG folders of its own.
    static testsupport::ScopedTestHome home;
#if BRISKLET_TEST_APP_KIND == 1
    QCoreApplication app(argc, argv);
#else
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Main windows get the program's features, as in the program.
    InstallAppFeatures();
#endif
    auto* qtFailures = new testsupport::QtTestFailureListener;
    testing::UnitTest::GetInstance()->listeners().Append(qtFailures);  // owned by GoogleTest
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (qtFailures->anyFailed ? 1 : 0);
}
