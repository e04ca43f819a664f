#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>

#include "platform/engine/script_dialog.h"

class QPrinter;
class QWidget;

namespace platform {

// Which frame an event is about. The top-level page is frame 0; a sub-frame has another number.
// The real engine cannot tell sub-frames apart: it reports every one as kSubFrame, and only in
// BeforeNavigate2 (where cancelling stops the frame's load); frames raise no completions there.
using FrameId = int;
inline constexpr FrameId kTopLevelFrame = 0;
inline constexpr FrameId kSubFrame = 1;

// The engine's document readiness, 4 meaning complete.
enum class ReadyState { Uninitialized = 0, Loading = 1, Loaded = 2, Interactive = 3, Complete = 4 };

// Command kinds reported by CommandStateChange.
inline constexpr int kCommandForward = 1;
inline constexpr int kCommandBack = 2;

// The four calls page script can make on its external object.
enum class ExternalCall { NextNewExternal, NextNewPopup, UserLoggedOn, UserLoggedOff };

// Maps a call name to its call, without regard to case; false for any other name.
bool externalCallFromName(const QString& name, ExternalCall* call);

// True when both addresses have the same scheme, host and port (default ports filled in).
bool isSameOrigin(const QUrl& a, const QUrl& b);

// Edit commands on the page.
enum class EditCommand { SelectAll, Copy, Cut, Paste, Undo, Redo };

// What the engine knows about the element that has the keyboard focus in the page. Kept current
// from page events, so it can be read at any time; `known` is false until the page has reported.
struct FocusState {
    bool known = false;
    QString tag;              // upper case: "INPUT", "TEXTAREA", "IFRAME", ...
    bool editable = false;    // content-editable, or the document is in design mode
    bool designMode = false;  // the document's designMode is "on"
};

// What the user right-clicked.
struct ContextMenuInfo {
    QPoint globalPos;
    QString linkUrl;  // empty when not on a link
    bool canCut = false;
    bool canCopy = false;
    bool canPaste = false;
};

class BrowserEngine;

// One address the page loaded, and whether the zone rules refused its site's cookies.
struct PrivacyRecord {
    QString url;
    bool cookiesRefused = false;
};

// A page asks for a new window. A NewWindow2 handler either hands over the browser that is to
// receive the window (openIn) or cancels it; when nobody does either, the window is not opened.
class NewWindowRequest {
public:
    enum class Kind { Tab, BackgroundTab, Window, Dialog };

    NewWindowRequest(const QString& url, Kind kind, bool userInitiated, const QRect& geometry)
        : url_(url), kind_(kind), userInitiated_(userInitiated), geometry_(geometry) {}

    QString url() const { return url_; }  // may be empty (window.open() with no address)
    Kind kind() const { return kind_; }
    bool isUserInitiated() const { return userInitiated_; }
    QRect requestedGeometry() const { return geometry_; }

    // The given browser receives the new window: its first navigation passes through that
    // browser's BeforeNavigate2. A later call replaces an earlier one; cancel() clears it.
    void openIn(BrowserEngine* target) {
        target_ = target;
        cancelled_ = false;
    }
    void cancel() {
        cancelled_ = true;
        target_ = nullptr;
    }
    BrowserEngine* target() const { return target_; }
    bool isCancelled() const { return cancelled_; }

private:
    QString url_;
    Kind kind_;
    bool userInitiated_;
    QRect geometry_;
    BrowserEngine* target_ = nullptr;
    bool cancelled_ = false;
};

// One page view: the engine the browser wrapper hosts. Everything runs on the user-interface
// thread; events are Qt signals emitted synchronously, so handlers connected with the default
// connection type run inside the emit and may answer through the pointer arguments (cancel flags,
// sizes). Never connect them queued: the answer would come too late and the pointers dangle.
//
// Order guarantees for one top-level navigation that is not cancelled:
//   BeforeNavigate2 -> CommandStateChange(Forward) -> CommandStateChange(Back)
//   -> SetSecureLockIcon -> NavigateComplete2 -> [TitleChange] -> [NavigateError]
//   -> DocumentComplete -> ProgressChange(-1, 100)
// with ProgressChange and StatusTextChange anywhere in between; the last ProgressChange, with a
// negative progress, says the load is over (a stopped or cancelled load ends with it too). When
// NavigateComplete2 is raised, the history queries, hasDocument(), locationUrl() and locationName()
// already describe the new page, and the Back and Forward states just reported are current. A
// cancelled navigation raises nothing after BeforeNavigate2 and leaves the page as it was.
// CommandStateChange for Back and Forward is raised after every change of the history, and at every
// top-level commit.
//
// A navigation inside the page's document (a "#anchor" link, history.pushState or replaceState,
// Back or Forward between such entries) has already happened when the engine learns of it, so
// nothing can cancel it: SameDocumentNavigation takes the place of BeforeNavigate2, then
//   CommandStateChange(Forward) -> CommandStateChange(Back) -> NavigateComplete2
//   -> [DocumentComplete, unless the page is still loading and its own one is yet to come]
// with the history queries and locationUrl() already describing the new entry.
class BrowserEngine : public QObject {
    Q_OBJECT
public:
    explicit BrowserEngine(QObject* parent = nullptr) : QObject(parent) {}
    ~BrowserEngine() override = default;

    // The widget that shows the page; the owner puts it into its layout. It is deleted with the
    // engine unless its new parent has deleted it first.
    virtual QWidget* widget() const = 0;
    virtual void setFocus() = 0;
    virtual bool hasFocus() const = 0;

    // Properties.
    virtual bool busy() const = 0;
    virtual ReadyState readyState() const = 0;
    virtual QString locationUrl() const = 0;   // address of the top-level page
    virtual QString locationName() const = 0;  // its title, or the address when it has none
    virtual bool hasDocument() const = 0;      // false until the first page has arrived
    virtual int frameCount() const = 0;        // frames of the top-level document, when known

    // Navigation.
    virtual void navigate(const QString& url) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void goHome() = 0;
    virtual void goSearch() = 0;
    virtual void refresh() = 0;
    virtual void refresh2(int level) = 0;  // level 3: bypass the cache
    virtual void stop() = 0;

    // The engine's own history of the top-level page.
    virtual int historyLength() const = 0;
    virtual int historyIndex() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Jumps delta steps; false when the target is outside the history (nothing happens then).
    virtual bool goHistory(int delta) = 0;

    // Text size on the five-step scale 0..4; 2 is normal and the answer before any document.
    // A value outside the scale is ignored: the text keeps its size.
    virtual int textSize() const = 0;
    virtual void setTextSize(int level) = 0;

    // Page commands.
    virtual void editCommand(EditCommand command) = 0;
    virtual bool isEditCommandEnabled(EditCommand command) const = 0;
    // Prints the page on a printer the caller set up; done(ok) runs when the job was handed on.
    virtual void print(QPrinter* printer, std::function<void(bool ok)> done) = 0;
    // Saves the page, with its resources inlined, to path; done(ok) runs when the file is written.
    virtual void savePage(const QString& path, std::function<void(bool ok)> done) = 0;
    // Finds and selects the next match; found(false) when there is none. An empty text clears.
    virtual void findText(const QString& text, bool backward, bool caseSensitive,
                          std::function<void(bool found)> found) = 0;
    // Opens the page source; it arrives as a new window request (NewWindow2).
    virtual void viewSource() = 0;
    // The page's markup, delivered later (never inside the call).
    virtual void toHtml(std::function<void(const QString& html)> result) const = 0;
    // Replaces the document with the given markup; baseUrl becomes its address.
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    // Asks for the link of the last context menu to be opened in a new window (NewWindow2).
    virtual void openContextLinkInNewWindow() = 0;
    virtual void setScrollBarsVisible(bool visible) = 0;
    virtual FocusState focusState() const = 0;

    // Asks the page whether it may be closed (its unload question may ask the user). The answer
    // comes later as CloseRequestAnswered(leave); it always comes, after at most the close
    // watchdog's time when the page hangs. A page without a document answers leave at once (on
    // the next turn of the event loop).
    virtual void requestClose() = 0;

    // Every address the current top-level page has loaded (itself, frames, images, scripts),
    // in the order first requested; empty for an engine that keeps no such record.
    virtual QList<PrivacyRecord> privacyRecords() const { return {}; }

    // The pages GoHome and GoSearch go to ("about:blank" until the engine settings say more).
    static void setHomePage(const QString& url);
    static void setSearchPage(const QString& url);
    static QString homePage();
    static QString searchPage();

    // Called when the cookie filter refuses a cookie for this page.
    void reportPrivacyImpacted(bool impacted);

    // The external-call policy: a page's four calls are delivered only from the top-level frame
    // of a page whose address passes this test. Without a policy no call is delivered.
    using ExternalCallPolicy = std::function<bool(const QUrl& pageUrl)>;
    static void setExternalCallPolicy(ExternalCallPolicy policy);
    static bool externalCallAllowed(const QUrl& pageUrl);
    // Whether the address is a page of the DMS server: the policy above names exactly those.
    static bool isDmsPage(const QUrl& pageUrl) { return externalCallAllowed(pageUrl); }

signals:
    // May cancel: set *cancel to true. A later handler sees what an earlier one decided.
    // Every address an event carries is in the form the engine sends it on the wire: percent-
    // encoded, so "%20" stays "%20" (locationUrl() too).
    void BeforeNavigate2(const QString& url, platform::FrameId frame, const QString& targetFrame,
                         bool* cancel);
    void NavigateComplete2(platform::FrameId frame, const QString& url);
    // The top-level page moved inside its own document (see above); the address is the new one.
    void SameDocumentNavigation(const QString& url);
    void DocumentComplete(platform::FrameId frame, const QString& url);
    // The real engine passes a page's titles, progress and status texts on at most about ten
    // times a second, however often the page changes them: the latest of a burst, its last always.
    void TitleChange(const QString& title);
    void CommandStateChange(int command, bool enabled);
    void ProgressChange(int progress, int maximum);
    void StatusTextChange(const QString& text);
    // The handler decides on the request (see NewWindowRequest) inside the emit.
    void NewWindow2(platform::NewWindowRequest* request);
    // Windows the engine itself refused the page, with no NewWindow2 for them: a page not of the
    // DMS host asked for them without a user's gesture. Told together, `count` at a time.
    void UnrequestedWindowsRefused(int count);
    // This browser received a window that a frame asked for without the user's gesture and may
    // not have (a frame of another site inside a DMS page): the window goes unseen, counted as a
    // blocked popup. Its first document never arrives.
    void WindowRefused();
    void NavigateError(platform::FrameId frame, const QString& url, int statusCode);
    void SetSecureLockIcon(int state);  // 0 none, 2 unknown strength, 6 secure
    void PrivacyImpactedStateChange(bool impacted);
    // A page's window.resizeTo/moveTo: ClientToHostWindow first (the handler may change the
    // size the engine goes on with), then Left, Top, Width, Height.
    void WindowSetResizable(bool resizable);
    void WindowSetLeft(int left);
    void WindowSetTop(int top);
    void WindowSetWidth(int width);
    void WindowSetHeight(int height);
    void ClientToHostWindow(int* width, int* height);
    // window.close() from a script: set *cancel to keep the window.
    void WindowClosing(bool isChildWindow, bool* cancel);
    void OnVisible(bool visible);
    // One of the four external calls, already checked against the policy.
    void ExternalCallReceived(platform::ExternalCall call);
    // The answer to requestClose(): true when the page may go, false when the user chose to stay.
    void CloseRequestAnswered(bool leave);
    // The user asked for a context menu; the engine shows none of its own.
    void ContextMenuRequested(const platform::ContextMenuInfo& info);
    // A script error in the page; scripts keep running.
    void ScriptError(const QString& message, int line, const QString& source);
    // The page asks the user something (see ScriptDialogRequest); the page waits, the program
    // goes on. Nobody answering leaves the page waiting until it goes away.
    void ScriptDialogRequested(platform::ScriptDialogRequest* request);
    // The focus state changed (see focusState()).
    void FocusStateChanged();

protected:
    // Checks a call against the policy and raises ExternalCallReceived when it passes.
    void deliverExternalCall(ExternalCall call, const QUrl& pageUrl, bool topLevelFrame);
    // Receives a new window handed over in another browser's NewWindow2 when the two browsers
    // are not of the same kind: the first navigation simply goes to the address.
    virtual void adoptNewWindow(const QString& url) { navigate(url); }
    friend class NewWindowHandOver;

private:
    bool privacyImpacted_ = false;
};

// Lets one engine hand a new window to another of any kind.
class NewWindowHandOver {
public:
    static void adopt(BrowserEngine* target, const QString& url) { target->adoptNewWindow(url); }
};

// Creates browsers without naming the engine. The program uses the real engine; tests install
// their own creator for as long as a ScopedEngineCreator lives.
class BrowserEngineFactory {
public:
    using Creator = std::function<BrowserEngine*(QObject* parent)>;
    static BrowserEngine* create(QObject* parent = nullptr);
    static void setCreator(Creator creator);  // an empty creator restores the real engine
    static Creator creator();
};

class ScopedEngineCreator {
public:
    explicit ScopedEngineCreator(BrowserEngineFactory::Creator creator);
    ~ScopedEngineCreator();
    ScopedEngineCreator(const ScopedEngineCreator&) = delete;
    ScopedEngineCreator& operator=(const ScopedEngineCreator&) = delete;

private:
    BrowserEngineFactory::Creator previous_;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::ExternalCall)
Q_DECLARE_METATYPE(platform::ContextMenuInfo)
