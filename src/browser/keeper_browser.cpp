/*
 * Hosts one browser engine inside a framed widget and stands between it and the program. Engine
 * signals first update the state kept here (address, title, back and forward flags, lock state,
 * navigation tracker) and most then go out again as the browser's own signals. Commands travel the
 * other way, and most do nothing until the engine has a document. Dialogs open without blocking,
 * and saving finishes in callbacks, so code that runs later checks guarded pointers to the browser
 * or the engine. The context menu works on a target remembered when it opens and cleared when an
 * action uses it.
 */
#include "browser/keeper_browser.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "browser/browser_texts.h"
#include "browser/page_commands.h"
#include "browser/page_dialogs.h"
#include "browser/script_dialog_panel.h"
#include "browser/script_error_reporter.h"
#include "core/page_text.h"
#include "core/string_loader.h"

using browsertexts::MainText;

namespace {

// Both switches are shared by every browser of the process. The script switch is read at each
// error, so it works at once; the border switch shows only when a browser next runs ApplyBorder.
bool g_suppressScriptErrors = false;
bool g_flatBorder = false;
// The handler sits in a function-local static, built on first use, so setting it does not depend
// on the order in which static objects are initialized. It starts empty, which means that no
// options dialog is available.
TKeeperBrowser::EngineOptionsHandler& EngineOptions() {
    static TKeeperBrowser::EngineOptionsHandler handler;
    return handler;
}

// Page setup is one setting for every page, as the engine's own was; the printer lives as long
// as the application.
class SharedPrinter : public QObject {
public:
    static QPrinter* Get() {
        // The application owns the holder and deletes it; the guarded pointer then reads null
        // instead of dangling. The application object must exist before the first call.
        static QPointer<SharedPrinter> holder;
        if (!holder) holder = new SharedPrinter(qApp);
        return &holder->printer_;
    }

private:
    explicit SharedPrinter(QObject* parent) : QObject(parent) {}
    QPrinter printer_;
};

// Returns at once: the box is not modal and frees itself when closed, so callers must not expect
// an answer. With a null parent it has no owner window.
void ShowError(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                                text, QMessageBox::Ok, parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("BrowserErrorBox"));
    box->setTextFormat(Qt::PlainText);  // the file's name may come from the page's title
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QAction* AddMenuItem(QMenu* menu, const QString& name, const QString& caption,
                     const QString& hint = QString()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // Without a hint the action keeps Qt's default tool tip, which is made from its caption.
    if (!hint.isEmpty()) {
        action->setToolTip(ShortHint(hint));
        action->setStatusTip(LongHint(hint));
    }
    return action;
}

// Leans towards the page: a focus that is unknown or inside a frame counts as editable, so a key
// such as Backspace is not taken away from somebody who may be typing.
bool IsEditableFocus(const platform::FocusState& focus) {
    // Until the page has told us, or inside a frame we cannot see into, the key is the page's.
    if (!focus.known) return true;
    if (focus.tag == QLatin1String("FRAME") || focus.tag == QLatin1String("IFRAME")) return true;
    return focus.designMode || focus.editable;
}

}  // namespace

TKeeperBrowser::TKeeperBrowser(QWidget* owner, const QStringList& addOnClassIds) : QFrame(owner) {
    engine_ = platform::BrowserEngineFactory::create(this);
    resize(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(engine_->widget());
    // The page's dialogs show above the page, in this browser only.
    scriptDialogs_ = new ScriptDialogPanel(this);
    layout->insertWidget(0, scriptDialogs_);
    connect(engine_, &platform::BrowserEngine::ScriptDialogRequested, scriptDialogs_,
            &ScriptDialogPanel::Add);
    // Focus given to this frame lands on the engine's widget, so callers can focus the browser
    // without knowing what is inside it.
    setFocusProxy(engine_->widget());
    setFocusPolicy(Qt::StrongFocus);

    // Add-on objects need a component system that creates an object from its class id; there is
    // none here, so the list is accepted and every id, well-formed or not, is skipped.
    Q_UNUSED(addOnClassIds);

    connect(engine_, &platform::BrowserEngine::TitleChange, this,
            &TKeeperBrowser::HandleTitleChange);
    connect(engine_, &platform::BrowserEngine::BeforeNavigate2, this,
            &TKeeperBrowser::HandleBeforeNavigate2);
    connect(engine_, &platform::BrowserEngine::SameDocumentNavigation, this,
            &TKeeperBrowser::HandleSameDocumentNavigation);
    connect(engine_, &platform::BrowserEngine::NavigateComplete2, this,
            &TKeeperBrowser::HandleNavigateComplete2);
    connect(engine_, &platform::BrowserEngine::DocumentComplete, this,
            &TKeeperBrowser::HandleDocumentComplete);
    connect(engine_, &platform::BrowserEngine::CommandStateChange, this,
            &TKeeperBrowser::HandleCommandStateChange);
    connect(engine_, &platform::BrowserEngine::ExternalCallReceived, this,
            &TKeeperBrowser::HandleExternalCall);
    connect(engine_, &platform::BrowserEngine::ContextMenuRequested, this,
            &TKeeperBrowser::ShowContextMenu);
    connect(engine_, &platform::BrowserEngine::ScriptError, this,
            &TKeeperBrowser::ReportScriptError);
    // Only remembered here; ShowProperties turns the number into words when it is asked.
    connect(engine_, &platform::BrowserEngine::SetSecureLockIcon, this,
            [this](int state) { lockState_ = state; });

    BuildContextMenu();
    // Needs the engine's widget, so it comes after the engine is created. Widgets added below it
    // later are picked up by eventFilter.
    WatchKeys(engine_->widget());
    ApplyBorder();
}

TKeeperBrowser::~TKeeperBrowser() {
    // The find dialog belongs to the top-level window and was given the engine, so it could
    // outlive this browser. It has to go before the engine is deleted below.
    if (findDialog_) delete findDialog_.data();
    menuTarget_.reset();
    // The engine goes before this object's own state: nothing it raises while it is destroyed
    // may reach a half-destroyed browser.
    engine_->disconnect(this);
    delete engine_;
}

void TKeeperBrowser::SetSuppressScriptErrors(bool on) {
    g_suppressScriptErrors = on;
}
bool TKeeperBrowser::SuppressScriptErrors() {
    return g_suppressScriptErrors;
}
void TKeeperBrowser::SetUseFlatBrowserBorder(bool on) {
    g_flatBorder = on;
}
bool TKeeperBrowser::UseFlatBrowserBorder() {
    return g_flatBorder;
}
// Replaces the handler for all browsers. After an empty one is set, HasEngineOptions answers false
// and ShowEngineOptions does nothing.
void TKeeperBrowser::SetEngineOptionsHandler(EngineOptionsHandler handler) {
    EngineOptions() = std::move(handler);
}
bool TKeeperBrowser::HasEngineOptions() {
    return static_cast<bool>(EngineOptions());
}

void TKeeperBrowser::ApplyBorder() {
    if (g_flatBorder) {
        setFrameStyle(QFrame::NoFrame);
    } else {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setLineWidth(2);
    }
}

void TKeeperBrowser::SetNoScroll(bool on) {
    noScroll_ = on;
    engine_->setScrollBarsVisible(!on);
}

// --- Context menu ---

void TKeeperBrowser::BuildContextMenu() {
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("pmBrowser"));
    openInNewTab_ = AddMenuItem(contextMenu_, QStringLiteral("pmOpenInNewTab"),
                                QStringLiteral("Open in New Tab"));
    contextMenu_->addSeparator();
    goBack_ = AddMenuItem(contextMenu_, QStringLiteral("pmGoBack"),
                          MainText(QStringLiteral("MenuGoBack"), QStringLiteral("Back")));
    goForward_ = AddMenuItem(contextMenu_, QStringLiteral("pmGoForward"),
                             MainText(QStringLiteral("MenuGoForward"), QStringLiteral("Forward")));
    contextMenu_->addSeparator();
    cut_ = AddMenuItem(contextMenu_, QStringLiteral("pmEditCut"),
                       MainText(QStringLiteral("MenuEditCut"), QStringLiteral("Cut")),
                       MainText(QStringLiteral("MenuEditCutHint"), QStringLiteral("Cut")));
    copy_ = AddMenuItem(contextMenu_, QStringLiteral("pmEditCopy"),
                        MainText(QStringLiteral("MenuEditCopy"), QStringLiteral("Copy")),
                        MainText(QStringLiteral("MenuEditCopyHint"), QStringLiteral("Copy")));
    paste_ = AddMenuItem(contextMenu_, QStringLiteral("pmEditPaste"),
                         MainText(QStringLiteral("MenuEditPaste"), QStringLiteral("Paste")),
                         MainText(QStringLiteral("MenuEditPasteHint"), QStringLiteral("Paste")));
    print_ = AddMenuItem(contextMenu_, QStringLiteral("pmEditPrint"),
                         MainText(QStringLiteral("MenuEditPrint"), QStringLiteral("Print")),
                         MainText(QStringLiteral("MenuEditPrintHint"), QStringLiteral("Print")));

    connect(openInNewTab_, &QAction::triggered, this, [this] {
        // A target serves one action. It is cleared before the engine is called, so a trigger
        // without a new ShowContextMenu in between does nothing.
        if (!menuTarget_) return;
        menuTarget_.reset();
        // The engine asks for a new window, which the owner turns into a new tab.
        engine_->openContextLinkInNewWindow();
    });
    // Back and forward act on the whole page and need no target, but they clear it all the same,
    // so that no later action can use one from a menu already dealt with.
    connect(goBack_, &QAction::triggered, this, [this] {
        menuTarget_.reset();
        GoBack();
    });
    connect(goForward_, &QAction::triggered, this, [this] {
        menuTarget_.reset();
        GoForward();
    });
    // Each connection below gets its own copy of this lambda, so it may outlive this function. It
    // carries only `this`, which is also the receiver of the connections, so they end with the
    // browser.
    const auto edit = [this](platform::EditCommand command) {
        if (!menuTarget_) return;
        menuTarget_.reset();
        engine_->editCommand(command);
    };
    connect(cut_, &QAction::triggered, this, [edit] { edit(platform::EditCommand::Cut); });
    connect(copy_, &QAction::triggered, this, [edit] { edit(platform::EditCommand::Copy); });
    connect(paste_, &QAction::triggered, this, [edit] { edit(platform::EditCommand::Paste); });
    connect(print_, &QAction::triggered, this, [this] {
        if (!menuTarget_) return;
        menuTarget_.reset();
        Print(true);
    });
}

void TKeeperBrowser::ShowContextMenu(const platform::ContextMenuInfo& info) {
    // The same menu for every kind of element; only the states differ.
    menuTarget_ = info;
    goBack_->setEnabled(canGoBack_);
    goForward_->setEnabled(canGoForward_);
    openInNewTab_->setEnabled(!info.linkUrl.isEmpty());
    cut_->setEnabled(info.canCut);
    copy_->setEnabled(info.canCopy);
    paste_->setEnabled(info.canPaste);
    print_->setEnabled(engine_->hasDocument());
    contextMenu_->popup(info.globalPos);
}

// --- Keys ---

void TKeeperBrowser::WatchKeys(QObject* object) {
    // Qt keeps a filter only once per object: installing it again moves it to the front, so a
    // widget reached twice still reports each event once.
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) WatchKeys(child);
    }
}

// Answers true when the page should get the key ahead of the program's shortcuts. For example, the
// separate Up key scrolls the page, while keypad Up, or either one in a known INPUT field, goes to
// the program. PageUp, PageDown, Left and Right are the page's even without a document.
bool TKeeperBrowser::IsPageKey(int key, Qt::KeyboardModifiers modifiers) const {
    // Alt combinations are the program's (menus, commands).
    if (modifiers & Qt::AltModifier) return false;
    const platform::FocusState focus = engine_->focusState();
    const bool hasDocument = engine_->hasDocument();
    switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // In a text field the arrows are offered to the program first; the separate arrow
            // keys scroll the page, the keypad's are offered to the program.
            if (hasDocument && focus.known && focus.tag == QLatin1String("INPUT")) return false;
            return !(modifiers & Qt::KeypadModifier);
        case Qt::Key_Backspace:
            if (!hasDocument) return false;
            // Backspace belongs to the page wherever it may delete text. With a known focus on
            // ordinary, non-editable content this is false, which leaves the key to a shortcut of
            // the program.
            return focus.tag == QLatin1String("INPUT") || focus.tag == QLatin1String("TEXTAREA") ||
                   focus.tag == QLatin1String("OBJECT") || IsEditableFocus(focus);
        case Qt::Key_Tab:
            // Tab is claimed only for an applet known to have the focus; elsewhere the usual
            // handling of Tab applies.
            return hasDocument && focus.known && focus.tag == QLatin1String("APPLET");
        default:
            return false;
    }
}

bool TKeeperBrowser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded: {
            // The engine makes its input widget late; it needs watching too.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // The child may still be under construction when this event arrives, so only its
            // QObject side is touched. Once it is watched, children it gains later raise their own
            // ChildAdded here, which keeps the whole widget tree covered.
            if (child && child->isWidgetType()) WatchKeys(child);
            break;
        }
        // Qt sends this event before it matches a key against shortcuts. It is the one chance to
        // claim the key, since a shortcut that matches swallows the key press itself.
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (IsPageKey(key->key(), key->modifiers())) {
                // Claiming the override keeps the program's shortcuts from taking a page key;
                // the key press then goes to the page.
                key->accept();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QFrame::eventFilter(watched, event);
}

// --- Engine events ---

void TKeeperBrowser::HandleTitleChange(const QString& title) {
    // The tracker and the kept title are updated before the signal goes out, so a listener that
    // asks this browser already gets the new state. The other handlers keep the same order.
    tracker_.NoteTitle(title);
    pageTitle_ = title;
    emit OnTitleChangeWrapper(title);
}

void TKeeperBrowser::HandleBeforeNavigate2(const QString& url, platform::FrameId frame,
                                           const QString& targetFrame, bool* cancel) {
    // The start is noted before listeners are asked, so it is on record even when one of them
    // cancels. This browser never sets `cancel` itself; it only hands the pointer on.
    tracker_.NoteNavigationStart(frame, frame == platform::kTopLevelFrame, url, targetFrame);
    emit OnBeforeNavigate2Wrapper(url, frame, targetFrame, cancel);
}

void TKeeperBrowser::HandleSameDocumentNavigation(const QString& url) {
    // Nothing asked before it, so its start is noted here; the completion follows at once and
    // makes the history step as any other does.
    tracker_.NoteNavigationStart(platform::kTopLevelFrame, true, url, QString());
}

void TKeeperBrowser::HandleNavigateComplete2(platform::FrameId frame, const QString& url) {
    // Only the top-level frame changes the kept address. A frame inside the page reports its
    // completion to the tracker and the listeners, but must not replace the address that the
    // properties, shortcuts and favorites use.
    if (frame == platform::kTopLevelFrame) {
        currentUrl_ = url;
        // The border follows the switch from the next page on.
        ApplyBorder();
    }
    if (engine_->hasDocument()) {
        NavigationTracker::Completion done;
        done.frame = frame;
        done.url = url;
        done.hasDocument = true;
        done.frameCount = engine_->frameCount();
        done.historyLength = engine_->historyLength();
        done.locationName = engine_->locationName();
        // These two flags come from the last CommandStateChange, not from a fresh question to the
        // engine.
        done.canGoBack = canGoBack_;
        done.canGoForward = canGoForward_;
        tracker_.NoteNavigationComplete(done);
    }
    emit OnNavigateComplete2Wrapper(frame, url);
}

void TKeeperBrowser::HandleDocumentComplete(platform::FrameId frame, const QString& url) {
    // The address is taken again here, so it ends up as the one reported with the finished
    // document if that differs from the one at NavigateComplete2.
    if (frame == platform::kTopLevelFrame) currentUrl_ = url;
    emit OnDocumentCompleteWrapper(frame, url);
}

void TKeeperBrowser::HandleCommandStateChange(int command, bool enabled) {
    // These flags decide whether GoBack and GoForward act and whether their menu items are
    // enabled. Other commands change nothing here but are still passed to the listeners.
    if (command == platform::kCommandForward)
        canGoForward_ = enabled;
    else if (command == platform::kCommandBack)
        canGoBack_ = enabled;
    emit OnCommandStateChangeWrapper(command, enabled);
}

void TKeeperBrowser::HandleExternalCall(platform::ExternalCall call) {
    switch (call) {
        case platform::ExternalCall::NextNewExternal:
            emit OnNextNewExternal();
            break;
        case platform::ExternalCall::NextNewPopup:
            emit OnNextNewPopup();
            break;
        case platform::ExternalCall::UserLoggedOn:
            emit OnUserLoggedOn();
            break;
        case platform::ExternalCall::UserLoggedOff:
            emit OnUserLoggedOff();
            break;
    }
}

void TKeeperBrowser::ReportScriptError(const QString& message, int line, const QString& source) {
    // Scripts keep running either way.
    if (g_suppressScriptErrors) return;
    ScriptErrorReporter::Shared().Report(this, message, line, source);
}

// --- Navigation ---

void TKeeperBrowser::NavigateTo(const QString& url) {
    // A load under way is stopped first, so the new request does not compete with it. Both refresh
    // methods do the same.
    if (engine_->busy()) engine_->stop();
    engine_->navigate(url);
}

void TKeeperBrowser::GoBack() {
    // Does nothing unless the engine has announced that it can go back, so callers need not check
    // first.
    if (canGoBack_) engine_->goBack();
}

void TKeeperBrowser::GoForward() {
    if (canGoForward_) engine_->goForward();
}

void TKeeperBrowser::GoHistory(int delta) {
    if (!engine_->hasDocument()) return;
    // The list moves even when the engine cannot make the whole jump. It moves before the jump
    // is asked for, so the completion that follows (at once or later) corrects the position.
    history_.MoveCurrent(delta);
    engine_->goHistory(delta);
}

// --- Page commands ---

void TKeeperBrowser::SelectAll() {
    if (engine_->hasDocument()) engine_->editCommand(platform::EditCommand::SelectAll);
}

void TKeeperBrowser::Copy() {
    if (!engine_->hasDocument()) return;
    // The page takes the focus before the command runs, as in Cut and Paste. The context menu's
    // edit actions and SelectAll leave the focus where it is.
    engine_->setFocus();
    engine_->editCommand(platform::EditCommand::Copy);
}

void TKeeperBrowser::Cut() {
    if (!engine_->hasDocument()) return;
    engine_->setFocus();
    engine_->editCommand(platform::EditCommand::Cut);
}

void TKeeperBrowser::Paste() {
    if (!engine_->hasDocument()) return;
    engine_->setFocus();
    engine_->editCommand(platform::EditCommand::Paste);
}

void TKeeperBrowser::PageSetup() {
    if (!engine_->hasDocument()) return;
    // The dialog edits the shared printer, so what is chosen here holds for later prints and
    // previews from every browser. The call returns while the dialog is still open.
    auto* dialog = new QPageSetupDialog(SharedPrinter::Get(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TKeeperBrowser::Print(bool prompt) {
    if (!engine_->hasDocument()) return;
    QPrinter* printer = SharedPrinter::Get();
    // Without a prompt the page goes straight to the shared printer as it was last set up. The
    // empty callback means that the outcome is not reported.
    if (!prompt) {
        engine_->print(printer, {});
        return;
    }
    auto* dialog = new QPrintDialog(printer, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog belongs to the window and may still be open when this browser and its engine are
    // gone. The guarded pointer turns a late acceptance into nothing.
    QPointer<platform::BrowserEngine> engine(engine_);
    connect(dialog, &QDialog::accepted, this, [engine, printer] {
        if (engine) engine->print(printer, {});
    });
    dialog->open();
}

void TKeeperBrowser::PrintPreview() {
    if (!engine_->hasDocument()) return;
    auto* dialog = new QPrintPreviewDialog(SharedPrinter::Get(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<platform::BrowserEngine> engine(engine_);
    // The dialog is the receiver, so the connection lasts as long as the preview, even past this
    // browser; once the engine is gone, repaints return at once. The signal comes again whenever
    // the preview has to be laid out anew.
    connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [engine](QPrinter* printer) {
        if (!engine) return;
        // The preview paints while this signal runs, but the engine prints asynchronously:
        // wait for it here. The only nested loop of the program, and the engine is guarded.
        QEventLoop loop;
        // The callback may run before the loop starts, and quitting a loop that is not yet running
        // has no effect. Without this flag the exec below would then wait for an answer already
        // given.
        bool finished = false;
        engine->print(printer, [&finished, &loop](bool) {
            finished = true;
            loop.quit();
        });
        // A browser closed meanwhile never answers: stop waiting then.
        QObject::connect(engine, &QObject::destroyed, &loop, &QEventLoop::quit);
        if (!finished && engine) loop.exec();
    });
    dialog->open();
}

void TKeeperBrowser::SaveAs() {
    if (!engine_->hasDocument()) return;
    QString name = pagecommands::CleanFavoriteTitle(engine_->locationName()).trimmed();
    // A title that cleans down to nothing still needs a file name, so "page.html" is offered.
    if (name.isEmpty()) name = QStringLiteral("page");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    auto* dialog = new QFileDialog(
        window(),
        browsertexts::PlainCaption(
            MainText(QStringLiteral("MenuFileSaveAs"), QStringLiteral("Save As"))),
        QDir(folder).filePath(name + QStringLiteral(".html")),
        MainText(QStringLiteral("SaveAsFilter"), QStringLiteral("Web Page (*.html *.htm)")));
    dialog->setObjectName(QStringLiteral("dlgSaveAs"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    QPointer<TKeeperBrowser> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (!self || path.isEmpty()) return;
        self->engine_->savePage(path, [self, path](bool ok) {
            // Only a failure is reported; a page saved as asked gives no message. The browser may
            // have closed while the engine was writing, so the guard is tested again here.
            if (!ok && self)
                ShowError(self, MainText(QStringLiteral("SaveFailed"),
                                         QStringLiteral("The page could not be saved as %1."))
                                    .arg(path));
        });
    });
    dialog->open();
}

void TKeeperBrowser::ShowProperties() {
    if (!engine_->hasDocument()) return;
    const QUrl url(currentUrl_);
    QMimeDatabase mimes;
    // The type is judged from the path's extension alone; nothing is opened or fetched.
    // "/a/logo.png" gives image/png, while "/a/page" has no known extension and "/a/" ends in a
    // slash, so both are shown as text/html.
    QMimeType type = mimes.mimeTypeForFile(url.path(), QMimeDatabase::MatchExtension);
    if (type.isDefault() || url.path().endsWith(QLatin1Char('/')))
        type = mimes.mimeTypeForName(QStringLiteral("text/html"));
    QString security;
    // Numbers without a case of their own, 2 for example, are shown as unknown.
    switch (lockState_) {
        case 0:
            security =
                MainText(QStringLiteral("PropertiesNotEncrypted"), QStringLiteral("Not encrypted"));
            break;
        case 1:
            security = MainText(QStringLiteral("EncryptionMixed"), QStringLiteral("Mixed"));
            break;
        case 3:
            security = MainText(QStringLiteral("Encryption40Bit"), QStringLiteral("40 Bit"));
            break;
        case 4:
            security = MainText(QStringLiteral("Encryption56Bit"), QStringLiteral("56 Bit"));
            break;
        case 5:
            security = MainText(QStringLiteral("EncryptionFortezza"), QStringLiteral("Fortezza"));
            break;
        case 6:
            security = MainText(QStringLiteral("Encryption128Bit"), QStringLiteral("128 Bit"));
            break;
        default:
            security = MainText(QStringLiteral("EncryptionUnknown"), QStringLiteral("Unknown"));
            break;
    }
    // Until the page has sent a title, the engine's name for the location stands in.
    // CreateDesktopShortcut chooses the same way.
    const QString title = pageTitle_.isEmpty() ? engine_->locationName() : pageTitle_;
    auto* dialog = new PagePropertiesDialog(
        window(), pagetext::Line(title), pagetext::Line(currentUrl_, pagetext::kMessageChars),
        type.comment().isEmpty() ? type.name() : type.comment(), security);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TKeeperBrowser::SetTextSize(int value) {
    // Passed on as it is: the engine leaves the size alone for a value outside its scale.
    if (engine_->hasDocument()) engine_->setTextSize(value);
}

int TKeeperBrowser::GetTextSize() const {
    if (!engine_->hasDocument()) return pagecommands::kDefaultTextSize;
    return engine_->textSize();
}

void TKeeperBrowser::FindInPage() {
    if (!engine_->hasDocument()) return;
    engine_->setFocus();
    // One find dialog serves the browser while it is open, and asking again only brings it
    // forward. It deletes itself on closing, so the next call builds a new one.
    if (!findDialog_) {
        findDialog_ = new FindDialog(window(), engine_);
        findDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    findDialog_->show();
    findDialog_->raise();
    findDialog_->activateWindow();
}

void TKeeperBrowser::ViewSource() {
    if (engine_->hasDocument()) engine_->viewSource();
}

void TKeeperBrowser::ShowEngineOptions() {
    if (engine_->hasDocument() && EngineOptions()) EngineOptions()(window());
}

// Gives an empty string when there is no document; otherwise the answer is whatever
// WriteDesktopLink returns.
QString TKeeperBrowser::CreateDesktopShortcut() {
    if (!engine_->hasDocument()) return QString();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString title = pageTitle_.isEmpty() ? engine_->locationName() : pageTitle_;
    return pagecommands::WriteDesktopLink(desktop, title, currentUrl_);
}

void TKeeperBrowser::RefreshPage() {
    if (engine_->busy()) engine_->stop();
    engine_->refresh();
}

void TKeeperBrowser::RefreshCompletely() {
    if (engine_->busy()) engine_->stop();
    // Level 3: past the cache.
    engine_->refresh2(3);
}

void TKeeperBrowser::SaveDocument(const QString& path, std::function<void(bool ok)> done) {
    QPointer<TKeeperBrowser> self(this);
    if (!engine_->hasDocument()) {
        // The refusal is queued, not delivered from inside this call, so `done` runs after the
        // caller has finished its own setup. Because this browser is the context, the queued
        // answer is dropped if the browser is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [done] {
                if (done) done(false);
            },
            Qt::QueuedConnection);
        return;
    }
    engine_->toHtml([self, path, done](const QString& html) {
        // If the browser is gone when the markup arrives, nothing is written and `done` hears
        // false.
        const bool ok = self && pagecommands::WriteFileWhole(path, html.toUtf8());
        if (done) done(ok);
    });
}

void TKeeperBrowser::SaveToTempFile(std::function<void(const QString& path)> done) {
    // With no document SaveDocument never touches the path. It is called only for its queued
    // refusal, which becomes an empty path here.
    if (!engine_->hasDocument()) {
        SaveDocument(QString(), [done](bool) {
            if (done) done(QString());
        });
        return;
    }
    const QString folder = pagecommands::MakePrivateTempFolder();
    if (folder.isEmpty()) {
        SaveDocument(QString(), [done](bool) {
            if (done) done(QString());
        });
        return;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("tmp.htm"));
    SaveDocument(path, [folder, path, done](bool ok) {
        // The folder was made for this one file, so a failed save removes it whole. After a
        // success it stays, and the caller receives the path of the file inside it.
        if (!ok) QDir(folder).removeRecursively();
        if (done) done(ok ? path : QString());
    });
}

void TKeeperBrowser::SaveWithBaseHref(std::function<void(const QString& path)> done) {
    QPointer<TKeeperBrowser> self(this);
    if (!engine_->hasDocument()) {
        QMetaObject::invokeMethod(
            this,
            [done] {
                if (done) done(QString());
            },
            Qt::QueuedConnection);
        return;
    }
    // The base address and the file name are fixed before the markup is requested. The answer can
    // come later, when the browser may already have moved to another page.
    const QString base = BaseHref();
    const QString name = pagecommands::MailFileName(engine_->locationName());
    const QString folder = pagecommands::MakePrivateTempFolder();
    const auto fail = [self, done, folder](const QString& error) {
        // The test for an empty name is essential: QDir takes an empty path as the current
        // directory, and removeRecursively would then delete that.
        if (!folder.isEmpty()) QDir(folder).removeRecursively();
        if (self)
            ShowError(self, MainText(QStringLiteral("SaveFailed"),
                                     QStringLiteral("The page could not be saved as %1."))
                                .arg(error));
        if (done) done(QString());
    };
    if (folder.isEmpty()) {
        // Queued for the same reason as above: `done` must not run before this function has
        // returned. The message names the temp folder, as there is no file path yet.
        QMetaObject::invokeMethod(
            this, [fail] { fail(QDir::tempPath()); }, Qt::QueuedConnection);
        return;
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".htm"));
    engine_->toHtml([path, base, done, fail](const QString& html) {
        QString error;
        if (!pagecommands::WriteBaseHrefFile(path, base, html, &error)) {
            fail(path + QStringLiteral(": ") + error);
            return;
        }
        if (done) done(path);
    });
}

QString TKeeperBrowser::BaseHref() const {
    return pagecommands::BaseHref(currentUrl_);
}

void TKeeperBrowser::WriteHtml(const QString& html) {
    if (engine_->hasDocument()) engine_->setHtml(html, QUrl(engine_->locationUrl()));
}

// The returned dialog is only opened, not finished, and deletes itself on closing, so callers must
// not hold a plain pointer to it for long. Null means there is no document or no usable folder.
AddFavoriteDialog* TKeeperBrowser::AddToFavorites(const QString& folder) {
    if (!engine_->hasDocument()) return nullptr;
    // Without the folder there is nothing to offer; no message.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return nullptr;
    auto* dialog = new AddFavoriteDialog(window(), folder,
                                         pagecommands::CleanFavoriteTitle(pageTitle_), currentUrl_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// An empty result means no document at all; a document whose focus is not yet known still gives a
// state, with `known` false.
std::optional<platform::FocusState> TKeeperBrowser::ActiveDocument() const {
    if (!engine_->hasDocument()) return std::nullopt;
    return engine_->focusState();
}

WId TKeeperBrowser::WindowHandle() const {
    // Asking a child of the engine for a native window of its own would disturb its drawing, so
    // the page's native window is the one it already has, else its top-level window's.
    const QWidget* view = engine_->widget();
    // internalWinId only reports a native window that exists, whereas winId would create one. That
    // is why winId is called on the top-level window alone.
    if (view->internalWinId()) return view->internalWinId();
    return view->window()->winId();
}
