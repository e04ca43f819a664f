// Features of a working day on the real engine: printing a page to a PDF file keeps its text and
// its title and leaves the focus out, a download starts in the Downloads folder, says when it is
// complete and leaves the tab idle, and Help Topics shows the user guide in a tab.

#include "e2e/page_commands_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "support/test_env.h"
#include "ui/downloads.h"

namespace {

using pagecommandstest::PageCommandsE2eTest;

// What a program of the system's PDF tools prints for `pdf`; empty when it could not run.
QString PdfTool(const QString& tool, const QStringList& args) {
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class EverydayFeaturesE2eTest : public PageCommandsE2eTest {
protected:
    void SetUp() override {
        PageCommandsE2eTest::SetUp();
        if (HasFatalFailure()) return;
        // A form whose field has the focus; while it has, the page says so in its text.
        server_.serve("/form", R"(<html><head><title>Parts order 17</title><style>
              input:focus + span::after { content: 'FOCUSED'; }
            </style></head><body><p>Order of brake pads for vehicle 4711</p>
            <input id='f' value='two sets'><span></span><script>
              document.getElementById('f').focus();
            </script></body></html>)");
        server_.serveWithHeaders("/report.csv", "stock,price\r\n4711,100\r\n", "text/csv",
                                 "Content-Disposition: attachment; filename=\"report.csv\"");
    }
    void WatchStatus() {
        QObject::connect(window_.get(), &TfrmMain::statusPanelTextChanged, window_.get(),
                         [this](int, const QString& text) { statusTexts_ << text; });
    }
    QStringList statusTexts_;
};

TEST_F(EverydayFeaturesE2eTest, PrintingToAPdfFileKeepsThePagesTextAndTitleAndNotItsFocus) {
    ASSERT_TRUE(OpenWindowOn("/form"));
    const QString pdf = home_.path() + QStringLiteral("/order.pdf");
    ClickMenuItem("tbMenuFile", {"pmFilePrint"});
    QPrintDialog* dialog = nullptr;
    PC_WAIT((dialog = window_->findChild<QPrintDialog*>()) && dialog->isVisible(), 10000);
    PrintToFile(dialog, pdf);
    PC_WAIT(QFileInfo(pdf).size() > 0, 30000);
    // The engine writes the file whole; wait until the tools can read it.
    QString text;
    PC_WAIT(!(text = PdfTool("pdftotext", {pdf, "-"})).isEmpty(), 20000);

    // Text, not pictures of it: searchable and copyable.
    EXPECT_TRUE(text.contains("Order of brake pads for vehicle 4711")) << text.toStdString();
    // The focus was not printed.
    EXPECT_FALSE(text.contains("FOCUSED")) << text.toStdString();
    // The title is the page's (the document is done once it carries it).
    QString info;
    PC_WAIT(
        (info = PdfTool("pdfinfo", {pdf})).contains(QRegularExpression("Title:\\s+Parts order 17")),
        10000);
    const QString fonts = PdfTool("pdffonts", {pdf});
    EXPECT_GE(fonts.split('\n', Qt::SkipEmptyParts).size(), 3) << fonts.toStdString();
}

TEST_F(EverydayFeaturesE2eTest,
       ADownloadStartsInTheDownloadsFolderSaysWhenDoneAndLeavesTheTabIdle) {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    ASSERT_TRUE(downloads.startsWith(home_.path()));
    QDir(downloads).removeRecursively();
    ASSERT_TRUE(OpenWindowOn("/"));
    WatchStatus();

    window_->Tabs()->OpenAddress(page("/report.csv"), true);
    TBrowserTab* tab = ActiveTab();
    QFileDialog* dialog = nullptr;
    PC_WAIT((dialog = window_->findChild<QFileDialog*>(
                 QString::fromLatin1(DownloadManager::kSaveDialogName))) &&
                dialog->isVisible(),
            20000);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(downloads).canonicalPath());
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* save = nullptr;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
            save = qobject_cast<QPushButton*>(b);
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);

    const QString file = QDir(downloads).filePath("report.csv");
    PC_WAIT(QFileInfo(file).size() > 0, 20000);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("stock,price\r\n4711,100\r\n"));
    const QString done = loader_.GetText("MAIN", "DownloadComplete").arg(file);
    PC_WAIT(statusTexts_.contains(done), 10000);
    // Nothing is loading any more: not the tab, not the window's busy sign.
    PC_WAIT(!tab->IsLoading(), 10000);
}

TEST_F(EverydayFeaturesE2eTest, HelpTopicsShowsTheUserGuideInATab) {
    // The guide is in the program's folder, as the build and the installation put it.
    ASSERT_TRUE(QDir().mkpath(programFolder_.filePath("Help")));
    ASSERT_TRUE(QFile::copy(testsupport::programDir() + "/Help/index.html",
                            programFolder_.filePath("Help/index.html")));
    ASSERT_TRUE(OpenWindowOn("/"));
    ClickMenuItem("tbMenuHelp", {"pmHelpTopics"});
    PC_WAIT(TabCount() == 2, 10000);
    PC_WAIT(ActiveUrl().startsWith("file:") && ActiveTab()->LoadState() == TLoadState::Complete,
            20000);
    PC_WAIT_EQ(ActiveTab()->TitleText(), QString("Brisklet Help"), 10000);
    QString html;
    ActiveTab()->Browser()->Engine()->toHtml([&](const QString& text) { html = text; });
    PC_WAIT(!html.isEmpty(), 10000);
    // What the guide has to tell.
    for (const char* part : {"Keyboard shortcuts", "Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>W", "chevron",
                             "Double-click the zone panel", "DMS server name or IP address"})
        EXPECT_TRUE(html.contains(QLatin1String(part))) << part;
}

}  // namespace
