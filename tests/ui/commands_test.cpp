// The command registry: a binding reaches every action of its name, once, now and after the
// bars are rebuilt; and every name the main window and its features bind exists.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "ui/main_window_fixture.h"
#include "widgets/commands.h"

namespace {

// The action becomes a child of `owner`, which therefore deletes it, and its parent is what the
// accept filter further down looks at. Text and object name are both set to `name`.
QAction* AddAction(QWidget* owner, const char* name) {
    auto* action = new QAction(QString::fromLatin1(name), owner);
    action->setObjectName(QString::fromLatin1(name));
    owner->addAction(action);
    return action;
}

TEST(CommandsTest, ABindingReachesEachActionOfItsNameOnceAlsoAfterARebuild) {
    QWidget root;
    auto* commands = new TCommands(&root);
    QAction* menuItem = AddAction(&root, "pmThing");
    QObject receiver;
    int runs = 0;
    // The action already exists here, so Bind has to connect it by itself: the trigger below comes
    // before any call of Rebind.
    commands->Bind("pmThing", &receiver, [&runs] { ++runs; });

    menuItem->trigger();
    EXPECT_EQ(runs, 1);

    // The bars were rebuilt: a new button of the same name, and the old item left as it was.
    auto button = std::make_unique<QWidget>(&root);
    QAction* buttonItem = AddAction(button.get(), "pmThing");
    QSignalSpy rebound(commands, &TCommands::rebound);
    commands->Rebind();
    // The second call is the point of the test. If Rebind connected an action again, each trigger
    // would run the lambda more than once and the total below would exceed 2, one run for each
    // action.
    commands->Rebind();
    EXPECT_EQ(rebound.count(), 2);
    runs = 0;
    buttonItem->trigger();
    menuItem->trigger();
    EXPECT_EQ(runs, 2) << "each action runs its binding once, however often it is rebound";
}

TEST(CommandsTest, AcceptLeavesActionsOutAndABindingEndsWithItsReceiver) {
    QWidget root;
    auto* commands = new TCommands(&root);
    QAction* kept = AddAction(&root, "pmCopy");
    // `page` is a stack object with a parent, so it must be declared after `root`. Locals are
    // destroyed in reverse order, and `page` has then left its parent before `root` deletes its
    // children.
    QWidget page(&root);
    QAction* pages = AddAction(&page, "pmCopy");
    auto receiver = std::make_unique<QObject>();
    QList<QAction*> triggered;
    commands->BindAction(
        "pmCopy", receiver.get(), [&triggered](QAction* action) { triggered << action; },
        [&page](QAction* action) { return action->parent() != &page; });

    kept->trigger();
    pages->trigger();
    EXPECT_EQ(triggered, QList<QAction*>{kept});

    // Destroying the receiver is the only unbinding done here. The trigger that follows must leave
    // the list at its one entry.
    receiver.reset();
    kept->trigger();
    EXPECT_EQ(triggered.size(), 1);
    commands->Rebind();  // a binding whose receiver is gone reaches nothing new
    AddAction(&root, "pmCopy")->trigger();
    EXPECT_EQ(triggered.size(), 1);
}

TEST(CommandsTest, AMenuBindingRunsBeforeTheMenuShowsAndMisspeltNamesAreListed) {
    QWidget root;
    auto* commands = new TCommands(&root);
    auto* menu = new QMenu(&root);
    menu->setObjectName(QStringLiteral("pmTools"));
    menu->addAction(QStringLiteral("item"));
    QObject receiver;
    QMenu* shown = nullptr;
    commands->BindMenu("pmTools", &receiver, [&shown](QMenu* m) { shown = m; });
    commands->Bind("pmTols", &receiver, [] {});
    commands->BindMenu("pmMissing", &receiver, [](QMenu*) {});

    menu->popup(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    EXPECT_EQ(shown, menu);
    menu->close();
    // Names of actions and of menus share one list, in the order they were bound. "pmTools" is
    // absent because a menu carries that name.
    EXPECT_EQ(commands->UnknownNames(), (QStringList{"pmTols", "pmMissing"}));
    EXPECT_EQ(commands->Action(QStringLiteral("pmTols")), nullptr);
    EXPECT_EQ(commands->Menu(QStringLiteral("pmTools")), menu);
}

class WindowCommandsTest : public mainwindowtest::MainWindowFixture {};

TEST_F(WindowCommandsTest, EveryNameTheWindowAndItsFeaturesBindIsDefinedByAMenuOrButton) {
    SetHost(QStringLiteral("dms.example"));
    Open();
    ASSERT_NE(window_->Commands(), nullptr);
    // On failure the message prints the unmatched names, so a misspelt binding can be read
    // straight from the test output.
    const QStringList unknown = window_->Commands()->UnknownNames();
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(u' ').toStdString();
}

}  // namespace
