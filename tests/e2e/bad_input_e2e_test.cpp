// What people type, paste and hand over that is not what it should be, on the real engine: the
// DMS server question keeps an answer that is no server and says why, addresses that are none
// open no tab, damaged favorites and views say what is wrong, pasted names stay short, and a
// large view opens while the window keeps answering.

#include "e2e/page_commands_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>

#include <chrono>
#include <future>
#include <optional>

#include "core/folders.h"
#include "core/ini_document.h"
#include "platform/ipc/handover.h"
#include "support/failure_checks.h"
#include "support/test_env.h"
#include "tabs/page_control.h"
#include "ui/dms_host.h"

namespace {

using pagecommandstest::PageCommandsE2eTest;

class BadInputE2eTest : public PageCommandsE2eTest {
protected:
    void SetUp() override {
        PageCommandsE2eTest::SetUp();
        if (HasFatalFailure()) return;
        // The DMS logs the user on, so views and favorites may open.
        server_.serve("/", R"(<html><head><title>DMS</title></head><body>DMS home<script>
              window.external.userloggedon();</script></body></html>)");
        for (int n = 0; n < 3; ++n)
            server_.serve(
                QStringLiteral("/v%1").arg(n),
                QStringLiteral("<html><head><title>View %1</title></head></html>").arg(n));
        socketPath_ = socketDir_.filePath("handover");
        handOver_.setHandler([this](const QString& text, bool newTab) {
            if (window_) window_->OpenHandedOver(text, newTab);
        });
        ASSERT_TRUE(handOver_.start(socketPath_));
    }
    void TearDown() override {
        handOver_.stop();
        PageCommandsE2eTest::TearDown();
    }

    // Another program hands a text over, from a thread of its own while this one serves.
    void HandOver(const QString& text) {
        auto answer = std::async(std::launch::async, [this, text] {
            return platform::SendHandOver(platform::kHandOverNewTab, text, 10000, socketPath_);
        });
        PC_WAIT(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 12000);
        EXPECT_EQ(answer.get(), std::optional<quint32>(platform::kHandOverReplyDone));
    }

    QInputDialog* HostDialog() const {
        auto* dialog =
            window_->findChild<QInputDialog*>(QString::fromLatin1(TfrmMain::kHostDialogName));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // Types `answer` over what the host question holds and clicks its OK button.
    void AnswerHost(const QString& answer) {
        QInputDialog* dialog = HostDialog();
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, answer);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    QString StoredHost() const {
        return core::IniDocument::fromFile(programFolder_.filePath("brisk.ini"))
            .value("MAIN", "Host");
    }
    static QMessageBox* VisibleBox(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->isVisible() && box->objectName() == QLatin1String(name))
                return box;
        return nullptr;
    }

    QTemporaryDir socketDir_;
    QString socketPath_;
    platform::HandOverServer handOver_;
};

TEST_F(BadInputE2eTest, TheHostQuestionKeepsAnAnswerThatIsNoServerAndSaysWhy) {
    ASSERT_TRUE(OpenWindowOn("/"));
    const QString dms = page("/");
    ClickMenuItem("tbMenuFile", {"pmChangeDMS"});
    PC_WAIT(HostDialog() != nullptr, 10000);

    struct Case {
        QString answer;
        const char* reason;
    };
    const Case cases[] = {
        {"dms server 1", "AddressServerBlanks"},
        {"http//dms.example", "AddressMisspeltScheme"},
        {"dms.example:99999", "AddressServerPort"},
        {"ftp://dms.example", "HostWebSchemeOnly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        AnswerHost(c.answer);
        // Still asking, saying what is wrong; nothing stored, the DMS still shown.
        ASSERT_NE(HostDialog(), nullptr);
        EXPECT_TRUE(HostDialog()->labelText().contains(loader_.GetText("MAIN", c.reason)))
            << HostDialog()->labelText().toStdString();
        EXPECT_TRUE(HostDialog()->labelText().contains(c.answer));
        EXPECT_EQ(StoredHost(), host());
        EXPECT_EQ(window_->Tabs()->HomeTab()->CurrentURL(), dms);
    }

    // A server is taken: stored, and the home tab goes there with a single scheme.
    const QString other = QStringLiteral("localhost:%1").arg(server_.port());
    AnswerHost(other);
    PC_WAIT(HostDialog() == nullptr, 5000);
    EXPECT_EQ(StoredHost(), other);
    PC_WAIT_EQ(window_->Tabs()->HomeTab()->CurrentURL(), "http://" + other + "/", 20000);
}

TEST_F(BadInputE2eTest, AHandedOverTextThatIsNoAddressOpensNoTabAndSaysWhy) {
    ASSERT_TRUE(OpenWindowOn("/"));
    TTabManager* tabs = window_->Tabs();
    const std::pair<QString, const char*> cases[] = {
        {"vehicle record 4711", "AddressServerBlanks"},
        {"http://dms server 1", "AddressServerBlanks"},
        {"http//dms.example/stock", "AddressMisspeltScheme"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text.toStdString());
        HandOver(text);
        QMessageBox* box = nullptr;
        PC_WAIT((box = VisibleBox("addressRefusedBox")) != nullptr, 10000);
        EXPECT_TRUE(box->text().contains(text)) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(loader_.GetText("MAIN", reason)));
        EXPECT_EQ(tabs->Count(), 1);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        PC_WAIT(VisibleBox("addressRefusedBox") == nullptr, 5000);
    }
    // An address opens in a tab of its own, which loads.
    HandOver(page("/v1"));
    PC_WAIT(tabs->Count() == 2, 10000);
    PC_WAIT(tabs->ActiveTab()->CurrentURL() == page("/v1") &&
                tabs->ActiveTab()->LoadState() == TLoadState::Complete,
            20000);
}

TEST_F(BadInputE2eTest, ADamagedFavoriteOrViewSaysWhatIsWrongWithItsFile) {
    const QString favorites = GetFavoritesFolder();
    ASSERT_TRUE(QDir().mkpath(favorites));
    ASSERT_TRUE(testsupport::WriteFile(favorites + "Broken.url",
                                       "[InternetShortcut]\r\n"
                                       "IconIndex=0\r\n"));
    ASSERT_TRUE(testsupport::WriteFile(favorites + "Spaced.url",
                                       "[InternetShortcut]\r\nURL=vehicle record 4711\r\n"));
    const QString views = GetViewsFolder();
    ASSERT_TRUE(QDir().mkpath(views));
    ASSERT_TRUE(testsupport::WriteFile(views + "Nonsense.kgp", "this is not a view\n\x7f\x01\n"));
    ASSERT_TRUE(OpenWindowOn("/"));
    PC_WAIT(window_->LoggedOn(), 10000);
    testsupport::ReportedFailures told;

    struct Case {
        const char* button;
        const char* caption;
        QString file;
        const char* reason;
    };
    const Case cases[] = {
        {"tbMenuFavorites", "Broken", favorites + "Broken.url", "ShortcutWithoutAddress"},
        {"tbMenuFavorites", "Spaced", favorites + "Spaced.url", "AddressServerBlanks"},
        {"tbMenuKeeperGroups", "Nonsense", views + "Nonsense.kgp", "ViewWithoutTabs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        told.messages.clear();
        bool found = false;
        WhileMenuOpen(ToolButton(c.button), [&](QMenu* menu) {
            for (QAction* item : menu->actions()) {
                if (!item->isVisible() || item->text() != QLatin1String(c.caption)) continue;
                found = true;
                const QPoint at = menu->actionGeometry(item).center();
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                return;
            }
        });
        ASSERT_TRUE(found);
        PC_WAIT(told.messages.size() == 1, 5000);
        EXPECT_TRUE(told.messages.first().contains(QDir::toNativeSeparators(c.file)))
            << told.messages.first().toStdString();
        EXPECT_TRUE(told.messages.first().contains(loader_.GetText("MAIN", c.reason)))
            << told.messages.first().toStdString();
        EXPECT_EQ(TabCount(), 1);
    }
}

TEST_F(BadInputE2eTest, APastedTabNameIsCutAndTheTabsAndReopenMenusFitTheScreen) {
    // A title of wide letters, longer than any caption may be.
    const QString longTitle = QString(3000, QLatin1Char('W'));
    server_.serve("/long", "<html><head><title>" + longTitle + "</title></head></html>");
    ASSERT_TRUE(OpenWindowOn("/"));
    TTabManager* tabs = window_->Tabs();
    for (int i = 0; i < 2; ++i) {
        tabs->OpenAddress(page("/long"), true);
        PC_WAIT(tabs->ActiveTab()->TitleText().startsWith(longTitle.left(100)), 20000);
    }
    const int screenWidth = window_->screen()->availableGeometry().width();

    // Rename the active tab from its menu on the strip, pasting 200 KB of text.
    TCVPageControl* strip = window_->pcPage();
    const int index = tabs->Count() - 1;
    QApplication::clipboard()->setText(QString(200 * 1024, QLatin1Char('N')));
    QTest::mouseClick(strip, Qt::RightButton, {}, strip->TabRect(index).center());
    QMenu* tabMenu = window_->findChild<QMenu*>("pmTab");
    ASSERT_NE(tabMenu, nullptr);
    PC_WAIT(tabMenu->isVisible(), 5000);
    ClickInMenu(tabMenu, {"pmStickyTitle"});
    QInputDialog* rename = nullptr;
    PC_WAIT((rename = window_->findChild<QInputDialog*>("dlgStickyName")) && rename->isVisible(),
            5000);
    auto* edit = rename->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(rename->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    TBrowserTab* renamed = tabs->TabAt(index);
    PC_WAIT(renamed->StickyName().startsWith("NNN"), 5000);
    EXPECT_LE(renamed->StickyName().size(), 256);
    // The caption follows the title length rule: 35 characters and "...".
    EXPECT_EQ(renamed->Caption(), QString(35, QLatin1Char('N')) + "...");

    // Both long tabs are listed on the Tabs menu, which stays narrower than the screen.
    WhileMenuOpen(ToolButton("tbMenuTabs"), [&](QMenu* menu) {
        EXPECT_EQ(menu->actions().size(), tabs->Count());
        EXPECT_LT(menu->width(), screenWidth);
    });

    // Closed, the long pages are listed on the Reopen menu, just as narrow.
    tabs->CloseActiveTab();
    PC_WAIT(tabs->Count() == 2, 10000);
    tabs->CloseActiveTab();
    PC_WAIT(tabs->Count() == 1, 10000);
    WhileMenuOpen(ToolButton("tbMenuFile"), [&](QMenu* menu) {
        ClickInMenu(menu, {"pmFileReopen"});
        QMenu* reopen = window_->findChild<QMenu*>("pmFileReopen");
        ASSERT_NE(reopen, nullptr);
        EXPECT_EQ(reopen->actions().size(), 2);
        EXPECT_LT(reopen->width(), screenWidth);
        reopen->close();
    });
}

TEST_F(BadInputE2eTest, ALargeViewOpensWhileTheWindowKeepsAnswering) {
    constexpr int kEntries = 40;
    QStringList lines;
    for (int i = 0; i < kEntries; ++i)
        lines << QStringLiteral("Entry %1=%2").arg(i).arg(page("/v") + QString::number(i % 3));
    const QString view = GetViewsFolder() + "Large.kgp";
    ASSERT_TRUE(QDir().mkpath(GetViewsFolder()));
    ASSERT_TRUE(
        testsupport::WriteFile(view, ("[KeeperGroup]\r\n" + lines.join("\r\n") + "\r\n").toUtf8()));
    ASSERT_TRUE(OpenWindowOn("/"));
    TTabManager* tabs = window_->Tabs();

    // A timer of the window's thread notes the tab count each time it gets its turn.
    QList<int> seen;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { seen << tabs->Count(); });
    tick.start(0);
    HandOver(view);
    PC_WAIT(tabs->Count() == 1 + kEntries && !tabs->OpeningView(), 60000);
    tick.stop();

    // The timer ran between the tabs being made: it saw the view partly open, many times.
    int between = 0;
    for (int count : seen)
        if (count > 1 && count < 1 + kEntries) ++between;
    EXPECT_GE(between, kEntries / 2) << "ticks while the view opened: " << between;
    EXPECT_EQ(tabs->TabAt(1)->StickyName(), "Entry 0");
    EXPECT_EQ(tabs->TabAt(kEntries)->StickyName(), QStringLiteral("Entry %1").arg(kEntries - 1));
}

}  // namespace
