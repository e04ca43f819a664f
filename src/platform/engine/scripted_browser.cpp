/*
 * Plays page loads purely from memory and raises the browser's events for them. Top-level
 * navigations, whether from navigate(), the script calls or the history moves, run through
 * playTopLevel(), which updates the current address, title and history list before it reports the
 * new page. Handlers run inside each emit and may delete the browser, so the longer sequences hold
 * a QPointer to it and stop once it turns null. Engine commands such as printing or searching are
 * mainly recorded for a test to read, and their callbacks run from a zero timer after the call has
 * returned.
 */
#include "platform/engine/scripted_browser.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace platform {

ScriptedBrowser::ScriptedBrowser(QObject* parent) : BrowserEngine(parent) {}

ScriptedBrowser::~ScriptedBrowser() {
    // The widget is created without a parent. If a window that took it over has already destroyed
    // it, the QPointer is null and this does nothing.
    delete widget_.data();
}

// Made on first use, and made again if the previous one was destroyed, hence the mutable QPointer
// in a const method.
QWidget* ScriptedBrowser::widget() const {
    if (!widget_) {
        widget_ = new QWidget;
        widget_->setFocusPolicy(Qt::StrongFocus);
    }
    return widget_;
}

void ScriptedBrowser::setFocus() {
    widget()->setFocus();
}

bool ScriptedBrowser::hasFocus() const {
    return widget_ && widget_->hasFocus();
}

QString ScriptedBrowser::locationName() const {
    return title_.isEmpty() ? url_ : title_;
}

void ScriptedBrowser::navigate(const QString& url) {
    if (url.isEmpty()) return;
    navigateCalls_.append(url);
    if (autoLoad_) scriptNavigate(url);
}

bool ScriptedBrowser::scriptNavigate(const QString& url) {
    return playTopLevel(url, std::nullopt, Outcome::Loaded, 0);
}

bool ScriptedBrowser::scriptFailedNavigate(const QString& url, int statusCode) {
    return playTopLevel(url, std::nullopt, Outcome::Failed, statusCode);
}

void ScriptedBrowser::adoptNewWindow(const QString& url) {
    scriptNavigate(url);
}

// With three entries and index_ 0, the last two go, the new one is appended and index_ becomes 1.
// Before the first page index_ is -1, so the new entry gets index 0.
void ScriptedBrowser::pushEntry(const QString& url, const QString& title) {
    // A new page drops whatever lay ahead of the current one.
    while (entries_.size() > index_ + 1) entries_.removeLast();
    entries_.append({url, title});
    index_ = static_cast<int>(entries_.size()) - 1;
}

void ScriptedBrowser::reportHistoryState() {
    QPointer<ScriptedBrowser> self(this);
    emit CommandStateChange(kCommandForward, canGoForward());
    if (self) emit CommandStateChange(kCommandBack, canGoBack());
}

// Returns false when a handler cancels, or deletes the browser, during BeforeNavigate2; nothing
// has changed by then. Past that point the navigation counts as made, so the result is true even
// if a later handler deletes the browser.
bool ScriptedBrowser::playTopLevel(const QString& url, std::optional<int> historyTarget,
                                   Outcome outcome, int statusCode) {
    QPointer<ScriptedBrowser> self(this);
    bool cancel = false;
    emit BeforeNavigate2(url, kTopLevelFrame, QString(), &cancel);
    if (!self || cancel) return false;

    busy_ = true;
    readyState_ = ReadyState::Loading;
    emit ProgressChange(0, 100);
    if (!self) return true;

    const QString title = titles_.value(url);
    // A history move only shifts index_ and keeps the entries ahead. Going back from index 2 of
    // three entries gives index 1, and canGoForward() is then true because 1 < 2.
    if (historyTarget) {
        index_ = *historyTarget;
        entries_[index_].url = url;
    } else {
        pushEntry(url, title);
    }
    url_ = url;
    title_ = title;
    entries_[index_].title = title;
    hasDocument_ = true;
    readyState_ = ReadyState::Interactive;

    reportHistoryState();
    if (!self) return true;
    emit SetSecureLockIcon(url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ? 6 : 0);
    if (!self) return true;
    emit NavigateComplete2(kTopLevelFrame, url);
    if (!self) return true;
    emit TitleChange(locationName());
    if (!self) return true;
    emit ProgressChange(100, 100);
    if (!self) return true;
    // Set before the closing events, so that a handler of NavigateError or DocumentComplete that
    // asks finds the page complete and no longer busy.
    busy_ = false;
    readyState_ = ReadyState::Complete;
    if (outcome == Outcome::Failed) {
        emit NavigateError(kTopLevelFrame, url, statusCode);
        if (!self) return true;
    }
    emit DocumentComplete(kTopLevelFrame, url);
    if (!self) return true;
    emit ProgressChange(-1, 100);
    return true;
}

bool ScriptedBrowser::scriptFrameNavigate(FrameId frame, const QString& url,
                                          const QString& targetFrame, bool addsHistoryEntry) {
    QPointer<ScriptedBrowser> self(this);
    bool cancel = false;
    emit BeforeNavigate2(url, frame, targetFrame, &cancel);
    if (!self || cancel) return false;
    // The step repeats the top page's address and title, because a frame's move changes neither.
    // historyLength() grows while locationUrl() stays the same, and going back later plays a
    // top-level navigation to that address.
    if (addsHistoryEntry && hasDocument_) {
        pushEntry(url_, title_);
        reportHistoryState();
        if (!self) return true;
    }
    emit NavigateComplete2(frame, url);
    if (!self) return true;
    emit DocumentComplete(frame, url);
    return true;
}

void ScriptedBrowser::scriptSameDocumentNavigation(const QString& url) {
    // Without a document there is nothing to move within. The title, busy_ and readyState_ stay as
    // they are, since no page is loaded.
    if (!hasDocument_) return;
    QPointer<ScriptedBrowser> self(this);
    pushEntry(url, title_);
    url_ = url;
    emit SameDocumentNavigation(url);
    if (!self) return;
    reportHistoryState();
    if (!self) return;
    emit NavigateComplete2(kTopLevelFrame, url);
    if (!self) return;
    emit DocumentComplete(kTopLevelFrame, url);
}

void ScriptedBrowser::scriptTitleChange(const QString& title) {
    title_ = title;
    // index_ is -1 until the first page arrives, when there is no entry to rename.
    if (index_ >= 0) entries_[index_].title = title;
    emit TitleChange(title);
}

BrowserEngine* ScriptedBrowser::scriptNewWindow(const QString& url, NewWindowRequest::Kind kind,
                                                bool userInitiated, const QRect& geometry) {
    QPointer<ScriptedBrowser> self(this);
    NewWindowRequest request(url, kind, userInitiated, geometry);
    emit NewWindow2(&request);
    // The request lives on this stack frame, so a handler has to supply the target or cancel
    // before its slot returns.
    if (request.isCancelled() || !request.target()) return nullptr;
    // Becomes null if the receiving browser is deleted while it adopts the address, and the caller
    // then gets nullptr.
    QPointer<BrowserEngine> target = request.target();
    if (!url.isEmpty()) NewWindowHandOver::adopt(target, url);
    return target;
}

void ScriptedBrowser::scriptExternalCall(const QString& name, const QString& pageUrl,
                                         bool topLevelFrame) {
    ExternalCall call;
    if (!externalCallFromName(name, &call)) return;
    deliverExternalCall(call, QUrl(pageUrl.isEmpty() ? url_ : pageUrl), topLevelFrame);
}

bool ScriptedBrowser::scriptWindowClose(bool isChildWindow) {
    bool cancel = false;
    emit WindowClosing(isChildWindow, &cancel);
    return !cancel;
}

void ScriptedBrowser::scriptGeometryRequest(const QRect& geometry) {
    QPointer<ScriptedBrowser> self(this);
    int width = geometry.width();
    int height = geometry.height();
    // Handlers may rewrite both numbers through the pointers; the width and height events below
    // carry the results.
    emit ClientToHostWindow(&width, &height);
    if (!self) return;
    emit WindowSetLeft(geometry.x());
    if (!self) return;
    emit WindowSetTop(geometry.y());
    if (!self) return;
    emit WindowSetWidth(width);
    if (!self) return;
    emit WindowSetHeight(height);
}

void ScriptedBrowser::setFocusState(const FocusState& state) {
    focus_ = state;
    emit FocusStateChanged();
}

void ScriptedBrowser::setEditCommandEnabled(EditCommand command, bool enabled) {
    editEnabled_.insert(static_cast<int>(command), enabled);
}

void ScriptedBrowser::goBack() {
    if (canGoBack()) playTopLevel(entries_[index_ - 1].url, index_ - 1, Outcome::Loaded, 0);
}

void ScriptedBrowser::goForward() {
    if (canGoForward()) playTopLevel(entries_[index_ + 1].url, index_ + 1, Outcome::Loaded, 0);
}

bool ScriptedBrowser::goHistory(int delta) {
    const int target = index_ + delta;
    // With three entries and index_ 1, a delta of 1 reaches 2 and is played, while 2 would reach 3
    // and is refused. True means the target existed, even if a handler then cancels the
    // navigation.
    if (delta == 0 || index_ < 0 || target < 0 || target >= entries_.size()) return false;
    playTopLevel(entries_[target].url, target, Outcome::Loaded, 0);
    return true;
}

int ScriptedBrowser::historyLength() const {
    // The override changes only the reported length; canGoBack(), canGoForward() and goHistory()
    // go on using the real entries.
    return historyOverride_ ? *historyOverride_ : static_cast<int>(entries_.size());
}

void ScriptedBrowser::refresh() {
    ++refreshCount_;
    lastRefreshLevel_ = 0;
}

void ScriptedBrowser::refresh2(int level) {
    ++refreshCount_;
    lastRefreshLevel_ = level;
}

void ScriptedBrowser::stop() {
    ++stopCount_;
    busy_ = false;
    if (hasDocument_) readyState_ = ReadyState::Complete;
}

void ScriptedBrowser::setTextSize(int level) {
    lastTextSizeAsked_ = level;
    // A level of 7, or any level before a document exists, is recorded above but leaves the size
    // in use unchanged.
    if (hasDocument_ && level >= 0 && level <= 4) textSize_ = level;
}

void ScriptedBrowser::editCommand(EditCommand command) {
    editCommands_.append(command);
}

bool ScriptedBrowser::isEditCommandEnabled(EditCommand command) const {
    // A command counts as disabled until setEditCommandEnabled() turns it on.
    return hasDocument_ && editEnabled_.value(static_cast<int>(command), false);
}

// The result is fixed at the time of the call: true if there is a document now. With this object
// as the timer's context, the callback is dropped if the browser is destroyed first.
void ScriptedBrowser::print(QPrinter*, std::function<void(bool ok)> done) {
    ++printCount_;
    if (done)
        QTimer::singleShot(0, this, [done = std::move(done), ok = hasDocument_] { done(ok); });
}

void ScriptedBrowser::savePage(const QString& path, std::function<void(bool ok)> done) {
    savedPaths_.append(path);
    if (done)
        QTimer::singleShot(0, this, [done = std::move(done), ok = hasDocument_] { done(ok); });
}

void ScriptedBrowser::findText(const QString& text, bool, bool,
                               std::function<void(bool found)> found) {
    findRequests_.append(text);
    if (found)
        QTimer::singleShot(
            0, this, [found = std::move(found), ok = findMatches_ && hasDocument_] { found(ok); });
}

void ScriptedBrowser::viewSource() {
    if (hasDocument_) ++viewSourceCount_;
}

void ScriptedBrowser::toHtml(std::function<void(const QString& html)> result) const {
    if (result)
        QTimer::singleShot(0, this, [result = std::move(result), html = html_] { result(html); });
}

void ScriptedBrowser::setHtml(const QString& html, const QUrl& baseUrl) {
    // The program's own content: no BeforeNavigate2, the page arrives at the given address.
    QPointer<ScriptedBrowser> self(this);
    html_ = html;
    const QString url = baseUrl.toString();
    pushEntry(url, QString());
    url_ = url;
    title_.clear();
    hasDocument_ = true;
    busy_ = false;
    readyState_ = ReadyState::Interactive;
    reportHistoryState();
    if (!self) return;
    emit NavigateComplete2(kTopLevelFrame, url);
    if (!self) return;
    readyState_ = ReadyState::Complete;
    emit DocumentComplete(kTopLevelFrame, url);
}

void ScriptedBrowser::requestClose() {
    // Repeated requests are counted, but while one is pending they bring no further answer.
    ++closeRequests_;
    if (closePending_) return;
    closePending_ = true;
    // With a document and no preset answer, the request stays pending until scriptCloseAnswer() is
    // called. Otherwise the answer is taken now, so changing it before the timer fires has no
    // effect on this request.
    if (!hasDocument_ || unloadAnswer_) {
        const bool leave = !hasDocument_ || *unloadAnswer_;
        QTimer::singleShot(0, this, [this, leave] { scriptCloseAnswer(leave); });
    }
}

void ScriptedBrowser::scriptCloseAnswer(bool leave) {
    if (!closePending_) return;
    // Cleared before the signal, so a handler can start a new close request at once.
    closePending_ = false;
    emit CloseRequestAnswered(leave);
}

}  // namespace platform
