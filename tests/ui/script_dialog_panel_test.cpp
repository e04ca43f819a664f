// A page's dialogs in its own browser: answered with the mouse or the keyboard, one at a time,
// gone when the page no longer waits, and the page's further dialogs stopped on request.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "browser/keeper_browser.h"
#include "browser/script_dialog_panel.h"
#include "core/string_loader.h"
#include "platform/engine/scripted_browser.h"
#include "support/app_globals.h"

using platform::ScriptDialogKind;
using platform::ScriptDialogRequest;
using platform::ScriptedBrowser;

namespace {

// Puts a TKeeperBrowser into a shown window and works its panel through the engine behind it. A
// test raises a dialog with Engine()->scriptDialog() and reads the outcome from the request's
// answered signal, whose arguments are, in order, accepted, text and whether further dialogs are
// to be stopped.
class ScriptDialogPanelTest : public ::testing::Test {
protected:
    // The member initialisers run before the body, so the creator is already installed when
    // TKeeperBrowser is built and needs an engine.
    ScriptDialogPanelTest()
        : creator_([](QObject* parent) { return new ScriptedBrowser(parent); }) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        browser_ = new TKeeperBrowser(window_.get());
        layout->addWidget(browser_);
        window_->resize(500, 400);
        window_->show();
        // A widget counts as visible only while its window is shown, so the isVisible() checks in
        // the tests depend on this.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        panel_ = browser_->ScriptDialogs();
    }
    // The browser is a child of the window and goes with it, so browser_ and panel_ dangle from
    // here on.
    ~ScriptDialogPanelTest() override { window_.reset(); }
    // The cast is unchecked; it holds because creator_ makes nothing but ScriptedBrowser objects.
    ScriptedBrowser* Engine() const { return static_cast<ScriptedBrowser*>(browser_->Engine()); }

    // Members are built in this order and destroyed in reverse, so the creator and the strings
    // must stay declared ahead of the window that relies on them.
    platform::ScopedEngineCreator creator_;
    testsupport::ScopedStringLoader strings_;
    std::unique_ptr<QWidget> window_;
    TKeeperBrowser* browser_ = nullptr;
    ScriptDialogPanel* panel_ = nullptr;
};

TEST_F(ScriptDialogPanelTest, TheUserAnswersWithTheMouseOrTheKeyboard) {
    enum class Act { ClickOk, ClickCancel, Return, Escape };
    struct Case {
        ScriptDialogKind kind;
        const char* typed;  // into the prompt's line, replacing the proposal
        Act act;
        bool accepted;
        const char* text;
    };
    // An untouched prompt that is accepted returns the proposal, while a cancelled one returns
    // empty text even after typing.
    const Case cases[] = {
        {ScriptDialogKind::Alert, nullptr, Act::Return, true, ""},
        {ScriptDialogKind::Confirm, nullptr, Act::ClickOk, true, ""},
        {ScriptDialogKind::Confirm, nullptr, Act::ClickCancel, false, ""},
        {ScriptDialogKind::Confirm, nullptr, Act::Escape, false, ""},
        {ScriptDialogKind::Prompt, nullptr, Act::ClickOk, true, "proposed"},
        {ScriptDialogKind::Prompt, "typed <b>", Act::Return, true, "typed <b>"},
        {ScriptDialogKind::Prompt, "typed", Act::Escape, false, ""},
        {ScriptDialogKind::Unload, nullptr, Act::ClickOk, true, ""},
        {ScriptDialogKind::Unload, nullptr, Act::ClickCancel, false, ""},
    };
    // All rows share one panel, so each dialog must be answered before the next row, or the next
    // would only queue behind it.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        // The request is deleted some time after its answer; the QPointer turns null then, which
        // the end of the loop waits for.
        QPointer<ScriptDialogRequest> request =
            Engine()->scriptDialog(c.kind, QStringLiteral("<i>Sure?</i>"), "proposed");
        ASSERT_TRUE(panel_->isVisible());
        EXPECT_EQ(panel_->TextEdit()->isVisible(), c.kind == ScriptDialogKind::Prompt);
        EXPECT_EQ(panel_->CancelButton()->isVisible(), c.kind != ScriptDialogKind::Alert);
        if (c.kind != ScriptDialogKind::Unload) {
            // The page's text is shown as it is, never read as markup.
            EXPECT_EQ(panel_->Message()->text(), QStringLiteral("<i>Sure?</i>"));
            EXPECT_EQ(panel_->Message()->textFormat(), Qt::PlainText);
        }
        // The spy has to listen before the input, because the answer is emitted during the click
        // or key press.
        QSignalSpy answered(request.data(), &ScriptDialogRequest::answered);
        // Without typing, the keys go to the OK button, so Escape has to cancel from there as well
        // as from the text line.
        QWidget* keys = panel_->OkButton();
        if (c.typed) {
            // Without the selection the typed characters would be added to "proposed" instead of
            // replacing it.
            panel_->TextEdit()->selectAll();
            QTest::keyClicks(panel_->TextEdit(), QString::fromUtf8(c.typed));
            keys = panel_->TextEdit();
        }
        switch (c.act) {
            case Act::ClickOk:
                QTest::mouseClick(panel_->OkButton(), Qt::LeftButton);
                break;
            case Act::ClickCancel:
                QTest::mouseClick(panel_->CancelButton(), Qt::LeftButton);
                break;
            case Act::Return:
                QTest::keyClick(keys, Qt::Key_Return);
                break;
            case Act::Escape:
                QTest::keyClick(keys, Qt::Key_Escape);
                break;
        }
        // This must stop the test on failure, since at(0) on an empty spy is out of range.
        ASSERT_EQ(answered.count(), 1);
        EXPECT_EQ(answered.at(0).at(0).toBool(), c.accepted);
        EXPECT_EQ(answered.at(0).at(1).toString(), QString::fromUtf8(c.text));
        EXPECT_FALSE(answered.at(0).at(2).toBool());
        EXPECT_FALSE(panel_->isVisible());
        // Deletion may need the event loop, which this macro runs while it waits.
        QTRY_VERIFY(!request);
    }
}

TEST_F(ScriptDialogPanelTest, DialogsWaitTheirTurnAndLeaveWhenThePageNoLongerWaits) {
    // All three are raised before any answer, so the first is shown and the others queue in the
    // order they came.
    ScriptDialogRequest* first = Engine()->scriptDialog(ScriptDialogKind::Alert, "first");
    ScriptDialogRequest* second = Engine()->scriptDialog(ScriptDialogKind::Confirm, "second");
    QPointer<ScriptDialogRequest> third = Engine()->scriptDialog(ScriptDialogKind::Alert, "third");
    EXPECT_EQ(panel_->Current(), first);
    EXPECT_EQ(panel_->Message()->text(), QStringLiteral("first"));
    // The panel moves on within the click itself: no events are processed before the next checks.
    QTest::mouseClick(panel_->OkButton(), Qt::LeftButton);
    EXPECT_EQ(panel_->Current(), second);
    EXPECT_EQ(panel_->Message()->text(), QStringLiteral("second"));

    // The page went away while its dialog was shown: the next one shows, then none.
    second->withdraw();
    EXPECT_EQ(panel_->Current(), third.data());
    EXPECT_EQ(panel_->Message()->text(), QStringLiteral("third"));
    // The queue is empty now, so withdrawing the last dialog hides the panel and clears Current().
    third->withdraw();
    EXPECT_FALSE(panel_->isVisible());
    EXPECT_EQ(panel_->Current(), nullptr);
    QTRY_VERIFY(!third);
}

TEST_F(ScriptDialogPanelTest, FromThePagesSecondDialogOnTheUserMayStopTheRest) {
    ScriptDialogRequest* first = Engine()->scriptDialog(ScriptDialogKind::Alert, "one");
    EXPECT_FALSE(panel_->Suppress()->isVisible());
    QSignalSpy firstAnswer(first, &ScriptDialogRequest::answered);
    QTest::mouseClick(panel_->OkButton(), Qt::LeftButton);
    ASSERT_EQ(firstAnswer.count(), 1);
    EXPECT_FALSE(firstAnswer.at(0).at(2).toBool());

    // The last argument lets the panel offer the checkbox; the first dialog left it out and showed
    // none.
    ScriptDialogRequest* second =
        Engine()->scriptDialog(ScriptDialogKind::Confirm, "two", QString(), true);
    ASSERT_TRUE(panel_->Suppress()->isVisible());
    EXPECT_FALSE(panel_->Suppress()->isChecked());
    QSignalSpy secondAnswer(second, &ScriptDialogRequest::answered);
    // A checkbox reacts only on its indicator and label. The default click at the centre could
    // miss both in a wide widget, so this one aims near the left edge.
    QTest::mouseClick(panel_->Suppress(), Qt::LeftButton, {},
                      QPoint(5, panel_->Suppress()->height() / 2));
    EXPECT_TRUE(panel_->Suppress()->isChecked());
    // The tick travels with a refusal too: accepted is false while the third argument is true.
    QTest::mouseClick(panel_->CancelButton(), Qt::LeftButton);
    ASSERT_EQ(secondAnswer.count(), 1);
    EXPECT_FALSE(secondAnswer.at(0).at(0).toBool());
    EXPECT_TRUE(secondAnswer.at(0).at(2).toBool());

    // A later page's dialog starts unticked.
    Engine()->scriptDialog(ScriptDialogKind::Alert, "three", QString(), true);
    EXPECT_FALSE(panel_->Suppress()->isChecked());
}

}  // namespace
