// Several instances of the program share one settings store: each one's change, and an
// administrator's, survives the others closing.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "support/test_env.h"

namespace {

using platform::Hive;

bool WaitForLine(QProcess& process, const QByteArray& line) {
    return testsupport::WaitUntil(
        [&] {
            process.waitForReadyRead(10);
            return process.canReadLine() && process.readLine().trimmed() == line;
        },
        20000);
}

TEST(InstancesTest, EachInstanceWritesBackOnlyWhatItChanged) {
    // Each instance changes one setting away from its default; the administrator another.
    const char* const changes[][2] = {{"ShowGo", "0"}, {"TabsDown", "0"}, {"MinToTray", "1"}};
    for (const int count : {2, 3}) {
        SCOPED_TRACE(QString("%1 instances").arg(count).toStdString());
        QTemporaryDir dir;
        platform::RegistryStore admin(dir.path());
        TCVOptions adminOptions(&admin);

        std::vector<std::unique_ptr<QProcess>> instances;
        for (int i = 0; i < count; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(testsupport::programDir() + "/settings_instance",
                           {dir.path(), changes[i][0], changes[i][1]});
            ASSERT_TRUE(WaitForLine(*process, "ready")) << process->readAllStandardError().data();
            instances.push_back(std::move(process));
        }
        // While they all run, the administrator changes a setting every one of them holds.
        ASSERT_TRUE(adminOptions.SetInt(TCVIntOption::LimitTitleLength, 77));
        const quint64 before = admin.changeCount(Hive::CurrentUser);

        for (auto& process : instances) {
            process->write("exit\n");
            ASSERT_TRUE(WaitForLine(*process, "done")) << process->readAllStandardError().data();
            // Reading the last line may already have seen the process end.
            ASSERT_TRUE(process->state() == QProcess::NotRunning ||
                        process->waitForFinished(10000));
            EXPECT_EQ(process->exitCode(), 0);
        }
        // One change per instance, however many settings it held.
        EXPECT_EQ(admin.changeCount(Hive::CurrentUser), before + quint64(count));

        TCVOptions after(&admin);
        EXPECT_EQ(after.GetInt(TCVIntOption::LimitTitleLength), 77);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(after.ReadStrValue(changes[i][0], "unset"), changes[i][1]) << changes[i][0];
        }
        // Nothing an instance did not change was written at all.
        const QString section = QString("%1\\%2").arg(TCVOptions::kRootKey, TCVOptions::kSection);
        QStringList expected{"LimitTitleLength"};
        for (int i = 0; i < count; ++i) expected << changes[i][0];
        EXPECT_EQ(admin.valueNames(Hive::CurrentUser, section), expected);
    }
}

}  // namespace
