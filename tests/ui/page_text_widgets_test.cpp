// Every widget that shows what a page controls (its title, its address, the link under the
// pointer, its dialogs and script errors) shows it as the characters it is: markup is neither
// rendered nor followed, an "&" is no mnemonic, a tab or a direction override does not break the
// line, and a page's megabyte of text is cut to a length the widget can lay out.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include "browser/keeper_browser.h"
#include "browser/script_error_reporter.h"
#include "core/page_text.h"
#include "support/modal_dialogs.h"
#include "tabs/popup_form.h"
#include "tabs/tab_list_dialogs.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "ui/bars/status_bar.h"
#include "ui/main_window_fixture.h"

namespace {

using mainwindowtest::EngineOf;

const QString kMarkup =
    QStringLiteral(R"(<b>X</b><img src="/nonexistent/pic.png"><a href="file:///etc/passwd">l</a>)");
// A page's text: markup, an ampersand, a tab, a right-to-left override, a line break, and far
// more than any widget can show.
const QString kHostile = kMarkup + QStringLiteral(" Q&A\t\u202Eevil\nnext ") + QString(5000, 'y');
const QString kHostileUrl = QStringLiteral("http://evil.example/") + kMarkup +
                            QStringLiteral("\t\u202E") + QString(5000, 'z');

// What a person sees of a text a widget was given.
struct Seen {
    QString what;
    QString text;
    Qt::TextFormat format = Qt::PlainText;
    bool oneLine = true;
    bool menu = false;  // a menu caption: "&&" shows "&", a lone "&" marks the mnemonic
    // Whether this text is the page's (others beside it are only checked for what they load).
    bool pages = true;
    int maxChars = 0;  // 0: a line's or a message's
};

QString MenuShown(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size()) ++i;
        shown.append(caption.at(i));
    }
    return shown;
}

// The text as the widget lays it out, and what of it would be loaded or followed.
struct Rendered {
    QString text;
    int images = 0;
    int links = 0;
};

Rendered Render(const Seen& seen) {
    const QString text = seen.menu ? MenuShown(seen.text) : seen.text;
    const bool rich =
        seen.format == Qt::RichText || (seen.format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return {text};
    QTextDocument document;
    document.setHtml(text);
    Rendered out{document.toPlainText()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) ++out.images;
            if (format.isAnchor()) ++out.links;
        }
    }
    return out;
}

class PageTextWidgetsTest : public mainwindowtest::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetHost("dms.example");
        Options().SetBool(TCVBoolOption::ShowActiveTitleInCaption, true);
    }

    QToolButton* MenuButton(const char* name) const {
        for (QToolButton* button : window_->Bars()->MenuBar()->Buttons())
            if (button->objectName() == QLatin1String(name)) return button;
        return nullptr;
    }
    // The item of a menu whose caption holds the page's "X".
    static QAction* PageItem(QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->text().contains(QStringLiteral("<b>X</b>"))) return action;
        return nullptr;
    }
    static void AddItem(QList<Seen>* seen, const QString& where, QAction* item) {
        if (!item) {
            ADD_FAILURE() << "no item of the page in " << where.toStdString();
            return;
        }
        seen->append({where + " item", item->text(), Qt::PlainText, true, true});
        seen->append({.what = where + " tip",
                      .text = item->toolTip(),
                      .format = Qt::AutoText,
                      .maxChars = pagetext::kTipChars});
        seen->append({where + " status tip", item->statusTip()});
    }
};

TEST_F(PageTextWidgetsTest, EveryWidgetShowsAPagesTextAsPlainCappedText) {
    const struct {
        const char* name;
        std::function<QList<Seen>()> show;
    } cases[] = {
        {"tab strip and window caption",
         [&] {
             TBrowserTab* tab = OpenTab("http://other.example/");
             EngineOf(tab)->scriptTitleChange(kHostile);
             TCVPageControl* strip = window_->pcPage();
             const int page = tab->PageIndex();
             return QList<Seen>{{"tab caption", TCVPageControl::DisplayText(strip->Caption(page))},
                                {"tab hint", strip->Hint(page)},
                                {"window caption", window_->windowTitle()}};
         }},
        {"status bar",
         [&] {
             EngineOf(Tabs()->ActiveTab())->scriptStatusText(kHostileUrl);
             return QList<Seen>{
                 {"status text", window_->Bars()->StatusBar()->StatusText(TStatusBar::TextPanel)}};
         }},
        {"Tabs menu",
         [&] {
             TBrowserTab* tab = OpenTab(kHostileUrl);
             EngineOf(tab)->scriptTitleChange(kHostile);
             QList<Seen> seen;
             testsupport::WhileMenuOpen(MenuButton("tbMenuTabs"), [&](QMenu* menu) {
                 AddItem(&seen, "Tabs menu", PageItem(menu));
             });
             return seen;
         }},
        {"Back menu",
         [&] {
             TBrowserTab* tab = OpenTab("http://other.example/");
             EngineOf(tab)->setPageTitle(kHostileUrl, kHostile);
             tab->NavigateTab(kHostileUrl);
             tab->NavigateTab("http://other.example/next");
             QList<Seen> seen;
             testsupport::WhileMenuOpen(
                 window_->Bars()->FindToolButton("tbBack"),
                 [&](QMenu* menu) { AddItem(&seen, "Back menu", PageItem(menu)); });
             return seen;
         }},
        {"Reopen menu",
         [&] {
             TBrowserTab* tab = OpenTab(kHostileUrl);
             EngineOf(tab)->scriptTitleChange(kHostile);
             const int count = Tabs()->Count();
             EXPECT_EQ(Tabs()->ActiveTab(), tab);
             testsupport::ClickMenuItem(window_->Bars()->action(QStringLiteral("pmFileClose")));
             EXPECT_TRUE(QTest::qWaitFor([&] { return Tabs()->Count() == count - 1; }, 5000));
             QMenu* menu = window_->Bars()->menu(QStringLiteral("pmFileReopen"));
             menu->popup(window_->mapToGlobal(QPoint(30, 30)));
             EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
             QList<Seen> seen;
             AddItem(&seen, "Reopen menu", PageItem(menu));
             menu->close();
             return seen;
         }},
        {"page dialog",
         [&] {
             TBrowserTab* tab = Tabs()->ActiveTab();
             platform::ScriptDialogRequest* request = EngineOf(tab)->scriptDialog(
                 platform::ScriptDialogKind::Prompt, kHostile, kHostile);
             auto* message = tab->Browser()->findChild<QLabel*>("scriptDialogMessage");
             auto* text = tab->Browser()->findChild<QLineEdit*>("scriptDialogText");
             EXPECT_TRUE(message && message->isVisible());
             if (!message || !text) return QList<Seen>{};
             QList<Seen> seen{{"dialog message", message->text(), message->textFormat(), false},
                              {.what = "prompt text",
                               .text = text->text(),
                               .maxChars = pagetext::kMessageChars + 1}};
             request->answer(false, QString(), false);
             return seen;
         }},
        {"script error box",
         [&] {
             ScriptErrorReporter reporter(0);
             ScriptErrorReporter::SetShared(&reporter);
             TKeeperBrowser::SetSuppressScriptErrors(false);
             EngineOf(Tabs()->ActiveTab())->scriptScriptError(kHostile, 7, kHostileUrl);
             ScriptErrorReporter::SetShared(nullptr);
             QMessageBox* box = reporter.Box();
             EXPECT_NE(box, nullptr);
             if (!box) return QList<Seen>{};
             QList<Seen> seen;
             // Every label of the box, each read as it reads its text.
             for (QLabel* label : box->findChildren<QLabel*>())
                 if (!label->text().isEmpty())
                     seen.append({.what = "error box label " + label->objectName(),
                                  .text = label->text(),
                                  .format = label->textFormat(),
                                  .oneLine = false,
                                  .pages = false});
             EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Seen& s) {
                 return Render(s).text.contains(kMarkup);
             })) << "the box does not show the message";
             box->close();
             return seen;
         }},
        {"popup window caption",
         [&] {
             EngineOf(Home())->scriptExternalCall("NextNewPopup", "http://dms.example/");
             platform::BrowserEngine* popup =
                 EngineOf(Home())->scriptNewWindow("http://dms.example/pop");
             TPopupForm* form = nullptr;
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (auto* f = qobject_cast<TPopupForm*>(w)) form = f;
             EXPECT_TRUE(popup && form);
             if (!popup || !form) return QList<Seen>{};
             qobject_cast<platform::ScriptedBrowser*>(popup)->scriptTitleChange(kHostile);
             QList<Seen> seen{{"popup caption", form->windowTitle()}};
             delete form;
             return seen;
         }},
        {"Close All list",
         [&] {
             TBrowserTab* tab = OpenTab("http://other.example/");
             EngineOf(tab)->scriptTitleChange(kHostile);
             QList<Seen> seen;
             testsupport::WhenModal<TfrmCloseAll>([&](TfrmCloseAll* dialog) {
                 for (int i = 0; i < dialog->lstTabs->count(); ++i)
                     seen.append({.what = "Close All line",
                                  .text = dialog->lstTabs->item(i)->text(),
                                  .pages = dialog->lstTabs->item(i)->text() !=
                                           "http://other.example/next"});
                 dialog->reject();
             });
             testsupport::ClickMenuItem(
                 window_->Bars()->action(QStringLiteral("pmFileCloseAllShowList")));
             EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 6000));
             return seen;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();  // a window of its own for each
        Open();
        const QList<Seen> seen = c.show();
        EXPECT_FALSE(seen.isEmpty());
        for (const Seen& s : seen) {
            SCOPED_TRACE(s.what.toStdString());
            const Rendered shown = Render(s);
            // The markup is shown as written (as much of it as a short caption holds; the list
            // of closed tabs keeps no "="), and nothing of it is loaded or followed.
            if (s.pages) {
                EXPECT_TRUE(shown.text.contains(QStringLiteral("<b>X</b><img src")))
                    << shown.text.left(200).toStdString();
            }
            EXPECT_EQ(shown.images, 0);
            EXPECT_EQ(shown.links, 0);
            EXPECT_FALSE(shown.text.contains(QChar(0x202E)));
            EXPECT_FALSE(shown.text.contains(QLatin1Char('\t')));
            EXPECT_TRUE(!s.oneLine || !shown.text.contains(QLatin1Char('\n')));
            const int most = s.maxChars
                                 ? s.maxChars
                                 : (s.oneLine ? pagetext::kLineChars : pagetext::kMessageChars);
            // Room for what the program adds ("... - Brisklet", a menu's number).
            EXPECT_LE(shown.text.size(), most + 40);
            // A page's "&" is shown as an "&".
            if (shown.text.contains(QStringLiteral("Q&"))) {
                EXPECT_TRUE(shown.text.contains(QStringLiteral("Q&A")));
            }
        }
    }
}

}  // namespace
