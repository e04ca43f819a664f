#include "app/entry.h"
#include "app/window_features.h"

#include "blocking/url_blocker.h"
#include "core/options.h"
#include "core/startup.h"
#include "core/string_loader.h"
#include "platform/engine/drawing_path.h"
#include "platform/engine/engine_process.h"
#include "platform/engine/engine_version.h"
#include "platform/engine/hidden_view_image.h"
#include "platform/engine/url_blocking.h"
#include "platform/ipc/automation.h"
#include "platform/ipc/handover.h"
#include "platform/ipc/termination_signal.h"
#include "privacy/cleanup.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"
#include "widgets/accessibility.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Stops the block list builds as the run ends, while the settings and the application they
// report to are still there.
struct BlockListBuildsStopper {
    BlockListBuildsStopper() = default;
    BlockListBuildsStopper(const BlockListBuildsStopper&) = delete;
    BlockListBuildsStopper& operator=(const BlockListBuildsStopper&) = delete;
    ~BlockListBuildsStopper() { StopUrlBlockListBuilds(); }
};

// How long the end of a session waits for the window to close in order before the run ends
// anyway.
constexpr int kSessionEndGraceMs = 3000;

// Puts the process-wide settings store and language loader in place for the run and takes them
// down in reverse order, whichever way the run ends.
class ProcessServices {
public:
    ProcessServices() : options_(std::make_unique<TCVOptions>()) {
        SetAppOptions(options_.get());
        loader_ = std::make_unique<TStringLoader>(options_->GetStr(TCVStrOption::LanguageFile));
        SetStringLoader(loader_.get());
    }
    ~ProcessServices() {
        SetStringLoader(nullptr);
        loader_.reset();
        SetAppOptions(nullptr);
        options_.reset();
    }
    ProcessServices(const ProcessServices&) = delete;
    ProcessServices& operator=(const ProcessServices&) = delete;

private:
    std::unique_ptr<TCVOptions> options_;
    std::unique_ptr<TStringLoader> loader_;
};

}  // namespace

FailureReports::FailureReports(QWidget* window) : window_(window) {
    TCVOptions::SetFailureReporter([this](const QString& message) { Report(message); });
}

FailureReports::~FailureReports() {
    TCVOptions::SetFailureReporter({});
}

void FailureReports::Report(const QString& message) {
    // Workers report too; the queue and the boxes belong to the window's thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, message] { Report(message); }, Qt::QueuedConnection);
        return;
    }
    // Standard error as well: the box may be shown long after, or the session may be ending.
    qWarning("Brisklet: %s", qUtf8Printable(message));
    if (!showBoxes_ || pending_.contains(message)) return;
    pending_ << message;
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, &FailureReports::ShowPending);
}

void FailureReports::ShowPending() {
    // Texts reported while a box is up join the queue instead of opening a box of their own.
    scheduled_ = true;
    while (showBoxes_ && !pending_.isEmpty()) {
        QMessageBox::warning(window_, QApplication::applicationDisplayName(), pending_.first());
        pending_.removeFirst();
    }
    pending_.clear();
    scheduled_ = false;
}

std::optional<int> PrintInformation(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QString text = InformationText(arguments);
    if (text.isEmpty()) return std::nullopt;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

void PrepareProcess() {
    // Web views in several windows share one GL context; must be set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::PrepareEngineProcess();
    // The scheme that answers blocked images must be known before the application exists.
    platform::RegisterBlockerScheme();
}

int RunBrisklet(const QStringList& arguments) {
    ProcessServices services;
    // From the first setting written on, failures reach the user.
    FailureReports failures;
    // Settings files set aside or that cannot be saved are told once, with where they are.
    AppOptions()->ReportStoreProblems();

    SystemStartupTasks tasks;
    if (!ParseCommandLine(arguments, tasks)) return 0;
    // A long block list is read and indexed while the rest starts; the first page waits for it.
    StartUrlBlockingEarly();
    // However the run ends, no build of a block list outlives it.
    const BlockListBuildsStopper stopBuilds;

    // The bus may start Brisklet for a caller; "-RegServer"/"-UnregServer" only do that part.
    if (const auto exitCode = platform::ApplyAutomationRegistration(
            arguments, QCoreApplication::applicationFilePath()))
        return *exitCode;
    platform::AutomationService automation;
    automation.start();

    // Whether another instance runs makes no difference: every launch is an instance of its own.
    TfrmMain::SetOtherInstanceRunning(platform::HandOverServerRunning());
    if (!AllowNewInstance()) return 0;
    // Software or GPU drawing: chosen before the engine starts, from the display's OpenGL
    // unless the settings force one.
    platform::ApplyDrawingPath(platform::DrawingChoiceFromText(
        AppOptions()->ReadStrValue(QStringLiteral("DrawingPath"), QString())));
    // Hidden tabs give back their engine's drawing surface unless the settings say not to.
    platform::SetShrinkHiddenViews(
        AppOptions()->ReadBoolValue(QStringLiteral("ShrinkHiddenTabs"), true));

    // From here on SIGTERM closes the program in order (see below); one that arrives before the
    // window exists waits for it.
    platform::TerminationSignal termination;
    // Serves the hand-over socket now, or once the instance serving it has ended.
    platform::HandOverServer handOver;
    handOver.start();

    QApplication::setApplicationDisplayName(QString::fromLatin1(kProductName));
    // Screen readers find the open menus from the application down.
    accessibility::InstallApplicationAccessibility();
    QCoreApplication::setApplicationVersion(ProgramVersion());
    TfrmMain::SetEngineVersion(platform::EngineVersion());
    TfrmMain::SetDrawingPath(platform::DrawingPathDescription());
    // "--cleano": the remembered clean-up, before the engine starts. The closed tabs and site icons
    // of a run not yet begun are empty.
    const StartupCleanUp startupCleanUp = StartupCleanUpMode(arguments);
    if (startupCleanUp == StartupCleanUp::RunRemembered)
        RunCleanUp(TCleanUpChoice::Remembered(*AppOptions()), {});

    // Every request of the engine's pages is offered to the block list first.
    InstallEngineUrlBlocker();

    InstallAppFeatures();
    auto mainWindow = std::make_unique<TfrmMain>();
    failures.setWindow(mainWindow.get());
    handOver.setHandler([window = mainWindow.get()](const QString& text, bool newTab) {
        window->OpenHandedOver(text, newTab);
    });
    platform::FunctionAutomationTarget automationTarget;
    automationTarget.title = [w = mainWindow.get()] {
        TBrowserTab* tab = w->Tabs() ? w->Tabs()->ActiveTab() : nullptr;
        return tab ? tab->TitleText() : QString();
    };
    automationTarget.url = [w = mainWindow.get()] {
        TBrowserTab* tab = w->Tabs() ? w->Tabs()->ActiveTab() : nullptr;
        return tab ? tab->CurrentURL() : QString();
    };
    automationTarget.window = [w = mainWindow.get()] { return platform::NativeWindowId(w); };
    automationTarget.open = [w = mainWindow.get()](const QString& text, bool newTab) {
        w->OpenHandedOver(text, newTab);
    };
    automation.setTarget(&automationTarget);
    QObject::connect(mainWindow.get(), &TfrmMain::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // SIGTERM is how the session (or a service manager) ends the program here: the window closes
    // as at the end of a session, without questions and with its settings written. A second one
    // while that is under way ends the process at once.
    QObject::connect(&termination, &platform::TerminationSignal::received, mainWindow.get(),
                     [w = mainWindow.get(), &failures, asked = false]() mutable {
                         if (asked) {
                             std::signal(SIGTERM, SIG_DFL);
                             std::raise(SIGTERM);
                             return;
                         }
                         asked = true;
                         // Nobody is left to answer a box; failures still go to standard error.
                         failures.setShowBoxes(false);
                         w->SetEndingSession(true);
                         w->close();
                         // Whatever still runs its own loop (a box, a page's dialog) cannot
                         // hold the end up: the run ends soon, and the window, freed below,
                         // writes its settings then.
                         QTimer::singleShot(kSessionEndGraceMs, qApp,
                                            [] { QCoreApplication::exit(0); });
                     });
    mainWindow->show();
    if (startupCleanUp == StartupCleanUp::OpenWindow) AppFeatures(*mainWindow).OpenCleanUpWindow();
    const int exitCode = QApplication::exec();

    automation.setTarget(nullptr);
    handOver.setHandler({});
    handOver.stop();
    mainWindow.reset();
    // What failed as the window closed (its settings are written then) is still told.
    failures.ShowPending();
    return exitCode;
}
