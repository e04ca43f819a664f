// The page commands of the engine wrapper: text size, editing, printing, saving, finding and
// the page's source.

#include <QPrinter>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <iterator>

#include "platform/engine/webengine_browser.h"

namespace platform {

void WebEngineBrowser::setTextSize(int level) {
    if (!hasDocument_ || level < 0 || level > 4) return;
    textSize_ = level;
    page()->setZoomFactor(kZoomSteps[textSize_]);
}

void WebEngineBrowser::editCommand(EditCommand command) {
    switch (command) {
        case EditCommand::SelectAll:
            page()->triggerAction(QWebEnginePage::SelectAll);
            break;
        case EditCommand::Copy:
            page()->triggerAction(QWebEnginePage::Copy);
            break;
        case EditCommand::Cut:
            page()->triggerAction(QWebEnginePage::Cut);
            break;
        case EditCommand::Paste:
            page()->triggerAction(QWebEnginePage::Paste);
            break;
        case EditCommand::Undo:
            page()->triggerAction(QWebEnginePage::Undo);
            break;
        case EditCommand::Redo:
            page()->triggerAction(QWebEnginePage::Redo);
            break;
    }
}

bool WebEngineBrowser::isEditCommandEnabled(EditCommand command) const {
    QWebEnginePage::WebAction action = QWebEnginePage::SelectAll;
    switch (command) {
        case EditCommand::SelectAll:
            action = QWebEnginePage::SelectAll;
            break;
        case EditCommand::Copy:
            action = QWebEnginePage::Copy;
            break;
        case EditCommand::Cut:
            action = QWebEnginePage::Cut;
            break;
        case EditCommand::Paste:
            action = QWebEnginePage::Paste;
            break;
        case EditCommand::Undo:
            action = QWebEnginePage::Undo;
            break;
        case EditCommand::Redo:
            action = QWebEnginePage::Redo;
            break;
    }
    return hasDocument_ && page()->action(action)->isEnabled();
}

void WebEngineBrowser::print(QPrinter* printer, std::function<void(bool ok)> done) {
    if (!view_ || !printer) {
        if (done) done(false);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(view_, &QWebEngineView::printFinished, this,
                          [connection, done = std::move(done)](bool ok) {
                              QObject::disconnect(*connection);
                              if (done) done(ok);
                          });
    view_->print(printer);
}

void WebEngineBrowser::savePage(const QString& path, std::function<void(bool ok)> done) {
    if (!hasDocument_) {
        if (done) done(false);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        sharedProfile(), &QWebEngineProfile::downloadRequested, this,
        [this, connection, done = std::move(done)](QWebEngineDownloadRequest* download) {
            if (download->page() != page() || !download->isSavePageDownload()) return;
            QObject::disconnect(*connection);
            if (download->state() == QWebEngineDownloadRequest::DownloadRequested)
                download->accept();
            connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                    [download, done] {
                        if (done && download->isFinished())
                            done(download->state() == QWebEngineDownloadRequest::DownloadCompleted);
                    });
        });
    page()->save(path, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
}

void WebEngineBrowser::findText(const QString& text, bool backward, bool caseSensitive,
                                std::function<void(bool found)> found) {
    QWebEnginePage::FindFlags flags;
    if (backward) flags |= QWebEnginePage::FindBackward;
    if (caseSensitive) flags |= QWebEnginePage::FindCaseSensitively;
    page()->findText(text, flags,
                    [found = std::move(found)](const QWebEngineFindTextResult& result) {
                        if (found) found(result.numberOfMatches() > 0);
                    });
}

void WebEngineBrowser::viewSource() {
    if (hasDocument_) page()->triggerAction(QWebEnginePage::ViewSource);
}

void WebEngineBrowser::toHtml(std::function<void(const QString& html)> result) const {
    page()->toHtml([result = std::move(result)](const QString& html) {
        if (result) result(html);
    });
}

void WebEngineBrowser::setHtml(const QString& html, const QUrl& baseUrl) {
    page()->setHtml(html, baseUrl);
}

void WebEngineBrowser::openContextLinkInNewWindow() {
    page()->triggerAction(QWebEnginePage::OpenLinkInNewWindow);
}

void WebEngineBrowser::setScrollBarsVisible(bool visible) {
    page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, visible);
}

}  // namespace platform
