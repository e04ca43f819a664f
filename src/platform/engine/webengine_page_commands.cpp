// The page commands of the engine wrapper: text size, editing, printing, saving, finding and
// the page's source.

#include <QPageLayout>
#include <QPageRanges>
#include <QPaintEngine>
#include <QPointer>
#include <QPrinter>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <iterator>

#include "platform/engine/webengine_browser.h"
#include "platform/system/pdf_title.h"

namespace platform {

// Levels run from 0 to 4, the indexes of kZoomSteps: level 3 gives a zoom of 1.2, and the initial
// level 2 gives 1.0. A level outside that range, or a call before there is a document, is dropped
// and changes neither textSize_ nor the zoom.
void WebEngineBrowser::setTextSize(int level) {
    if (!hasDocument_ || level < 0 || level > 4) return;
    textSize_ = level;
    page()->setZoomFactor(kZoomSteps[textSize_]);
}

// Hands the command to the engine and returns nothing about the outcome. The pairs of command and
// action here must match those in isEditCommandEnabled, or a menu would show the state of one
// action and trigger another.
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

// Maps the command to the engine's action and reads whether that action is enabled.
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
    // Without a document every command counts as disabled, and the engine's action is not looked
    // at.
    return hasDocument_ && page()->action(action)->isEnabled();
}

namespace {

// What the page shows of the focus (a focus ring, a text caret) is not part of the document:
// the focused element lets go of it while the page prints, and takes it back afterwards.
const char kLetGoOfFocus[] = R"(
  (function () {
    var e = document.activeElement;
    window.__briskPrintFocus = (e && e !== document.body) ? e : null;
    if (window.__briskPrintFocus) window.__briskPrintFocus.blur();
  })();)";
// Runs in the same script world as kLetGoOfFocus, since the remembered element hangs on that
// world's window object. The page may have removed the element meanwhile, hence isConnected;
// preventScroll keeps the page from jumping to it.
const char kTakeBackFocus[] = R"(
  (function () {
    var e = window.__briskPrintFocus;
    window.__briskPrintFocus = null;
    if (e && e.isConnected) e.focus({preventScroll: true});
  })();)";

}  // namespace

// Works in steps that each wait for the one before: drop the focus, print, put the focus back,
// then call done. The printer is used again after this call has returned, so the caller must keep
// it alive until done is called.
void WebEngineBrowser::print(QPrinter* printer, std::function<void(bool ok)> done) {
    if (!view_ || !printer) {
        if (done) done(false);
        return;
    }
    // The job and the file carry the page's title.
    const QString title = page()->title();
    printer->setDocName(title);
    QPointer<WebEngineBrowser> self(this);
    // Both ways of printing end here. If the browser has gone there is no focus to give back, but
    // the caller still gets its answer.
    const auto restore = [self](bool ok, std::function<void(bool)> finish) {
        if (self)
            self->page()->runJavaScript(QString::fromLatin1(kTakeBackFocus),
                                        QWebEngineScript::ApplicationWorld);
        if (finish) finish(ok);
    };
    // A printer that writes a PDF file, and not the one a print preview paints on.
    const QPaintEngine* engine = printer->paintEngine();
    // All three conditions must hold for the engine to write the PDF itself; anything else goes
    // through the view's print() and is painted on the printer.
    const bool toPdfFile = printer->outputFormat() == QPrinter::PdfFormat &&
                           !printer->outputFileName().isEmpty() && engine &&
                           engine->type() == QPaintEngine::Pdf;
    const QString file = printer->outputFileName();
    const QPageLayout layout = printer->pageLayout();
    const QPageRanges ranges = printer->pageRanges();
    // The focus goes before the page is laid out for printing; the engine runs the script first.
    page()->runJavaScript(
        QString::fromLatin1(kLetGoOfFocus), QWebEngineScript::ApplicationWorld,
        [self, toPdfFile, file, title, layout, ranges, printer, restore,
         done = std::move(done)](const QVariant&) mutable {
            if (!self) {
                if (done) done(false);
                return;
            }
            if (toPdfFile) {
                // A PDF of the page's own: its text stays text (searchable, copyable, small).
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = connect(
                    self->page(), &QWebEnginePage::pdfPrintingFinished, self,
                    [self, connection, file, title, restore, done](const QString& path, bool ok) {
                        // The signal belongs to the page, not to one call, so the path tells this
                        // job's end from that of another PDF.
                        if (path != file) return;
                        // The connection serves one job only. Its handle is shared because the
                        // lambda is made before connect() has returned it.
                        QObject::disconnect(*connection);
                        if (self) self->pdfPrinting_ = false;
                        // The engine leaves the document's title out; readers show it.
                        if (ok) SetPdfTitle(file, title);
                        // Comes after the title is written, so that the caller is told of the file
                        // only when nothing here will change it any more.
                        restore(ok, done);
                    });
                self->pdfPrinting_ = true;
                self->page()->printToPdf(file, layout, ranges);
                return;
            }
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(self->view_, &QWebEngineView::printFinished, self,
                                  [connection, restore, done](bool ok) {
                                      QObject::disconnect(*connection);
                                      restore(ok, done);
                                  });
            self->view_->print(printer);
        });
}

// The engine treats saving a page as a download, so the result is picked up from the profile's
// download signal. Without a document, done gets false at once.
void WebEngineBrowser::savePage(const QString& path, std::function<void(bool ok)> done) {
    if (!hasDocument_) {
        if (done) done(false);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        sharedProfile(), &QWebEngineProfile::downloadRequested, this,
        [this, connection, done = std::move(done)](QWebEngineDownloadRequest* download) {
            // The profile is shared by all pages: downloads of other pages, and ordinary downloads
            // of this one, are passed over and the connection keeps waiting.
            if (download->page() != page() || !download->isSavePageDownload()) return;
            QObject::disconnect(*connection);
            if (download->state() == QWebEngineDownloadRequest::DownloadRequested)
                download->accept();
            // The answer comes when the download ends, not when it starts; one that was cancelled
            // or interrupted has finished too, but reports false.
            connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                    [download, done] {
                        if (done && download->isFinished())
                            done(download->state() == QWebEngineDownloadRequest::DownloadCompleted);
                    });
        });
    // Asked for only after the connection above stands, so the request cannot be missed. The
    // format puts the page in a single HTML file.
    page()->save(path, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
}

// The search runs forward and ignores case unless the flags say otherwise. The answer comes later,
// through the callback.
void WebEngineBrowser::findText(const QString& text, bool backward, bool caseSensitive,
                                std::function<void(bool found)> found) {
    QWebEnginePage::FindFlags flags;
    if (backward) flags |= QWebEnginePage::FindBackward;
    if (caseSensitive) flags |= QWebEnginePage::FindCaseSensitively;
    page()->findText(text, flags,
                     [found = std::move(found)](const QWebEngineFindTextResult& result) {
                         // Only whether there is a match is passed on: 3 matches give true, 0 give
                         // false.
                         if (found) found(result.numberOfMatches() > 0);
                     });
}

// The engine shows the source in a window it asks the program for. Without a document the call
// does nothing.
void WebEngineBrowser::viewSource() {
    if (hasDocument_) page()->triggerAction(QWebEnginePage::ViewSource);
}

// The engine delivers the HTML later, so the text reaches the caller through the callback and not
// as a return value.
void WebEngineBrowser::toHtml(std::function<void(const QString& html)> result) const {
    page()->toHtml([result = std::move(result)](const QString& html) {
        if (result) result(html);
    });
}

// Relative addresses in the HTML are resolved against baseUrl.
void WebEngineBrowser::setHtml(const QString& html, const QUrl& baseUrl) {
    page()->setHtml(html, baseUrl);
}

// Acts on the link the page's context menu was last opened on, so it takes no address.
void WebEngineBrowser::openContextLinkInNewWindow() {
    page()->triggerAction(QWebEnginePage::OpenLinkInNewWindow);
}

// Set on the page's own settings, so other pages of the shared profile keep theirs.
void WebEngineBrowser::setScrollBarsVisible(bool visible) {
    page()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, visible);
}

}  // namespace platform
