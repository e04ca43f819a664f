// Draws every dialog of the program, one after the other, and saves a picture of each (with the
// window manager's frame when one runs) into the folder given as the first argument. Used by
// tools/screenshot.sh under a virtual display; QT_SCALE_FACTOR=2 gives the high-density pictures.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputDialog>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

#include "blocking/block_list_dialog.h"
#include "blocking/popup_policy.h"
#include "browser/page_dialogs.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "options/options_dialog.h"
#include "options/term_list_dialog.h"
#include "platform/engine/scripted_browser.h"
#include "platform/registry/registry_store.h"
#include "platform/zones/zone_manager.h"
#include "privacy/cleanup.h"
#include "privacy/cleanup_dialog.h"
#include "privacy/cookie_viewer.h"
#include "privacy/security_dialogs.h"
#include "privacy/zones.h"
#include "tabs/tab_list_dialogs.h"
#include "ui/engine_settings_dialog.h"
#include "views/organize_views_dialog.h"
#include "widgets/confirm.h"
#include "widgets/image_lists.h"
#include "widgets/prompt_window.h"

namespace {

// Runs a nested event loop in place of a plain sleep, so that window events and paints are handled
// during the wait. Sleeping would freeze the very windows that are to be photographed.
void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows the dialog, lets the window manager frame it, and saves the framed window.
bool Picture(QWidget* dialog, const QString& file) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    QElapsedTimer clock;
    clock.start();
    // The window handle can be null until Qt has made the native window, so it is tested first.
    // After five seconds the code goes on anyway, as the later steps have limits of their own.
    while (!(dialog->windowHandle() && dialog->windowHandle()->isExposed()) &&
           clock.elapsed() < 5000)
        Wait(20);
    // The window manager's frame (when one runs), the focus and the first paint.
    const auto framed = [dialog] { return dialog->frameGeometry().height() > dialog->height(); };
    // A frame is recognised by the title bar: the outer height is then larger than the dialog's
    // own. Each try waits up to two seconds before the window is shown again. With no window
    // manager all three tries run out, about 6.6 seconds for each picture.
    for (int tries = 0; !framed() && tries < 3; ++tries) {
        // A window the window manager has not framed yet is shown once more.
        clock.restart();
        while (!framed() && clock.elapsed() < 2000) Wait(50);
        if (!framed()) {
            dialog->hide();
            Wait(200);
            dialog->show();
        }
    }
    Wait(1200);  // Qt may know the frame from an earlier window before this one has its own
    QPixmap shot;
    // A picture is taken as good when its size fits the frame and the frame encloses the dialog.
    // If none of the ten passes, the last one is kept and still saved.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QRect frame = dialog->frameGeometry();
        // Window 0 is the whole screen, cut to the frame's rectangle. Grabbing the dialog itself
        // would leave out the frame, which the window manager draws. Whatever covers the dialog
        // would be in the picture, hence the raise at the start.
        shot = dialog->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        // Compared in device-independent units: at a scale factor of 2 a frame of 400x300 gives
        // 800x600 pixels, which still counts as 400x300.
        if (shot.deviceIndependentSize().toSize() == frame.size() && framed() &&
            frame.contains(dialog->geometry()))
            break;
        // Shows the window again after attempts 2, 5 and 8, leaving the window manager some time
        // in between.
        if (!framed() && attempt % 3 == 2) {
            dialog->hide();
            Wait(200);
            dialog->show();
        }
        Wait(500);
    }
    // The result tells only whether the file was written, not whether the picture passed the
    // checks above. The size printed next is in pixels, so it doubles at a scale factor of 2.
    const bool saved = shot.save(file);
    std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "FAILED", qPrintable(file), shot.width(),
                shot.height());
    dialog->hide();
    return saved;
}

// Uses the loader that main sets, so it must not be called before SetStringLoader.
QString Global(const char* key) {
    return StringLoader()->GetText(QStringLiteral("GLOBAL"), QLatin1String(key));
}

QString Main(const char* key) {
    return StringLoader()->GetText(QStringLiteral("MAIN"), QLatin1String(key));
}

// A confirmation box filled as ShowConfirm fills it.
std::unique_ptr<TfrmConfirm> Confirm(QWidget* owner, const QString& caption, const QString& title,
                                     const QString& html, const QString& ok, const QString& cancel,
                                     const QString& check) {
    // The caller's unique_ptr deletes the box at the end of its block, well before the owner
    // window goes.
    auto box = std::make_unique<TfrmConfirm>(owner);
    box->setWindowTitle(caption);
    QFont titleFont = box->font();
    titleFont.setBold(true);
    box->lblTitle->setFont(titleFont);
    box->lblTitle->setText(title);
    // Without a title its line would stay blank, so the label is hidden and the text moves up to
    // 16 from the top.
    if (title.isEmpty()) {
        box->lblTitle->hide();
        box->Mmo->move(box->Mmo->x(), 16);
    }
    box->Mmo->setText(html);
    // An empty text means the box has no such part: the button or check box is hidden, not shown
    // blank.
    box->cmdOK->setText(ok);
    box->cmdOK->setVisible(!ok.isEmpty());
    box->cmdCancel->setText(cancel);
    box->cmdCancel->setVisible(!cancel.isEmpty());
    box->chkConfirm->setText(check);
    box->chkConfirm->setVisible(!check.isEmpty());
    // Comes last, when the texts are set and it is settled which parts are visible.
    box->ArrangeParts();
    return box;
}

}  // namespace

// Exits with 0 when every picture was saved, 1 when at least one was not, and 2 when the folder is
// missing from the command line.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Counted after the QApplication is made, because Qt takes its own options out of argc and
    // argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [SUFFIX]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Goes between name and extension, so that two runs can share a folder: with -big the first
    // picture is about-big.png.
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Also makes missing parent folders. The result is not looked at here; without a folder the
    // pictures fail to save and are counted.
    QDir().mkpath(folder);
    app.setWindowIcon(AppIcon());

    TCVOptions options;
    // Hands out the address of a local variable, as SetStringLoader does below. Both come before
    // the first dialog and are taken back at the end of main.
    SetAppOptions(&options);
    TStringLoader loader;
    SetStringLoader(&loader);
    PopupPolicy policy(&options);
    platform::ScriptedBrowser engine;

    // Stands for the main window: the dialogs belong to a window on the screen, as in the program.
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Brisklet"));
    owner.setGeometry(40, 40, 900, 600);
    owner.show();

    int failed = 0;
    // A failed picture is only counted, so one bad dialog does not cost the ones after it.
    const auto save = [&](QWidget* dialog, const char* name) {
        if (!Picture(dialog, folder + QLatin1Char('/') + QLatin1String(name) + suffix +
                                 QStringLiteral(".png")))
            ++failed;
    };

    {
        // Each dialog lives in a block of its own and is gone before the next is built. The empty
        // title, cancel and check texts make Confirm hide those parts.
        auto about =
            Confirm(&owner, QStringLiteral("Brisklet"), QString(),
                    QStringLiteral("Brisklet &mdash; the desktop browser of the DMS<br><br>"
                                   "Copyright &copy; Marrowby. All rights reserved.<br>") +
                        Global("IEVersion") + QStringLiteral(": 6.4"),
                    Global("OK"), QString(), QString());
        save(about.get(), "about");
    }
    {
        auto confirm = Confirm(
            &owner, StringLoader()->GetText(QStringLiteral("CONFIRM"), QStringLiteral("CloseAll")),
            StringLoader()->GetText(QStringLiteral("CONFIRM"), QStringLiteral("CloseAllPrompt")),
            StringLoader()->GetText(QStringLiteral("CONFIRM"), QStringLiteral("Proceed")),
            Global("Yes"), Global("No"),
            StringLoader()->GetText(QStringLiteral("CONFIRM"), QStringLiteral("DontAsk")));
        save(confirm.get(), "confirm");
    }
    {
        auto notice = Confirm(&owner, Global("PopupNotifyCaption"), Global("PopupNotifyMessage"),
                              QStringLiteral("http://ads.example.test/popup.html"), Global("OK"),
                              QString(), Global("PopupNotifyDontAsk"));
        save(notice.get(), "popup-notice");
    }
    {
        auto refusal = Confirm(&owner, QStringLiteral("Brisklet"), QString(), Main("NotLoggedOn"),
                               Global("OK"), QString(), QString());
        save(refusal.get(), "not-logged-on");
    }
    // std::pair turns both names into const char*, so the two entries have one type although the
    // texts differ in length. The loop needs that to run over the braces.
    for (const auto& [mode, name] : {std::pair{TfrmBlockList::UrlMode, "block-list-urls"},
                                     std::pair{TfrmBlockList::PopupMode, "block-list-popups"}}) {
        TfrmBlockList dialog(&owner, mode, &policy, &options);
        save(&dialog, name);
    }
    // One list serves both tab dialogs below, with the first page marked as the home tab.
    TTabListLines pages;
    for (const char* caption : {"Log on - Demo DMS", "Customer orders", "Vehicle stock"}) {
        TTabListLine line;
        line.caption = QString::fromLatin1(caption);
        line.address = QStringLiteral("http://127.0.0.1/") + line.caption;
        pages.append(line);
    }
    pages[0].isHomeTab = true;
    {
        TfrmCloseAll dialog(&owner, pages);
        save(&dialog, "close-all-list");
    }
    {
        TFlagTabForm dialog(&owner, TFlagTabForm::SaveAsView, pages);
        save(&dialog, "view-tabs-list");
    }
    {
        TfrmOpen dialog(&owner, {QStringLiteral("http://127.0.0.1:8765/vehicle.html")}, false);
        save(&dialog, "open");
    }
    {
        // The folder is declared before the dialog and so outlives it. Only a path is made up
        // here; no view file is written.
        QTemporaryDir views;
        const QString view = QDir(views.path()).filePath(QStringLiteral("Service desk.kgp"));
        TfrmKeeperGroup dialog(&owner, view);
        save(&dialog, "organize-view");
    }
    {
        EngineSettingsDialog dialog(&owner);
        save(&dialog, "engine-settings");
    }
    {
        FindDialog dialog(&owner, &engine);
        save(&dialog, "find");
    }
    {
        PagePropertiesDialog dialog(&owner, QStringLiteral("Vehicle stock"),
                                    QStringLiteral("http://127.0.0.1:8765/vehicle.html"),
                                    QStringLiteral("HTML document"), QStringLiteral("None"));
        save(&dialog, "properties");
    }
    {
        // A small favorites folder of its own.
        QTemporaryDir favorites;
        for (const char* name : {"Dealer portal", "Manufacturers", "Suppliers"})
            QDir(favorites.path()).mkpath(QString::fromLatin1(name));
        // The folders are made first, so they exist by the time the dialog is given the path.
        AddFavoriteDialog dialog(&owner, favorites.path(), QStringLiteral("Vehicle stock"),
                                 QStringLiteral("http://127.0.0.1:8765/vehicle.html"));
        save(&dialog, "add-favorite");
    }
    {
        // Zones kept in a store of their own: the gallery changes nobody's settings.
        QTemporaryDir zoneStore;
        platform::RegistryStore registry(zoneStore.path());
        platform::ZoneManager manager(&registry);
        TIEZoneMgr zones(&manager, Main("SecurityAllow"), Main("SecurityQuery"),
                         Main("SecurityDisallow"));
        // These take patterns, not page addresses, which is how a wildcard host can be given. The
        // three sites go to zones 1, 2 and 4, the ones that accept sites.
        zones.AddPatternToZone(QStringLiteral("http://dms.dealer.example"), 1);
        zones.AddPatternToZone(QStringLiteral("https://*.manufacturer.example"), 2);
        zones.AddPatternToZone(QStringLiteral("http://ads.example.test"), 4);
        // Moves one rule off its default, so the picture does not show the same choice everywhere.
        zones.SetRuleChoice(TZoneRule::ActiveX, zcDisallow);
        SecuritySettingsDialog security(&zones, &owner);
        save(&security, "security-settings");
        // Works on the same zones object as the dialog before it, which still exists but was
        // hidden by Picture.
        PrivacySettingsDialog privacy(&zones, &owner);
        save(&privacy, "privacy-settings");
    }
    {
        const QString page = QStringLiteral("http://www.manufacturer.example/models.html");
        PrivacyReportDialog report(
            page,
            {{page, false},
             {QStringLiteral("http://www.manufacturer.example/style.css"), false},
             {QStringLiteral("http://ads.example.test/banner.gif"), true}},
            &owner);
        save(&report, "privacy-report");
    }
    {
        TCookieInfo cookies(&engine, &owner);
        save(&cookies, "cookie-report");
    }
    {
        // As after a clean-up one of whose tasks failed, with the cache left for the close.
        TfrmCleanUp cleanUp(&owner, TCleanUpTargets{});
        const auto text = [](const char* key) {
            return StringLoader()->GetText(QStringLiteral("CLEANUP"), QLatin1String(key));
        };
        // No clean-up runs: the status is put together from the loader's texts. It has three
        // lines, the finished tasks with 4 filled in, the failed one with the name of the cookies
        // item, and the note on the cache.
        cleanUp.lblStatus->setText(
            FillPlaceholders(text("DoneStatus"), {QStringLiteral("4")}) + QLatin1Char('\n') +
            FillPlaceholders(text("FailedStatus"), {CleanUpItemName(TCleanUpItem::Cookies)}) +
            QLatin1Char('\n') + text("CacheAtClose"));
        save(&cleanUp, "clean-up");
    }
    {
        QInputDialog prompt(&owner);
        prompt.setWindowTitle(Global("StickyNameTitle"));
        prompt.setLabelText(Global("StickyNamePrompt"));
        prompt.setTextValue(QStringLiteral("Vehicle stock"));
        prompt.setOkButtonText(Global("OK"));
        prompt.setCancelButtonText(Global("Cancel"));
        MakeSimplePrompt(&prompt);
        save(&prompt, "rename-tab");
    }
    {
        // The options dialog page by page; the custom tab colours of a typical set-up.
        options.SetInt(TCVIntOption::InactiveTabColor, 0xC8D8E8);
        // The colours are set before the options dialog is given the options, and after the other
        // dialogs had their pictures taken with the defaults.
        options.SetInt(TCVIntOption::InactiveFontColor, 0x202020);
        TfrmOptions dialog(nullptr, options, &owner);
        // The position in this list is the page number, so a new page needs its name at the same
        // place as in the Page enumeration. The assertion below catches a wrong count, but not two
        // names swapped.
        const char* const optionPages[] = {
            "options-general",        "options-browser-tabs",    "options-tab-colors",
            "options-new-tabs",       "options-close-tabs",      "options-startup",
            "options-completion",     "options-address-bar",     "options-confirmations",
            "options-favorites",      "options-default-browser", "options-mouse-gestures",
            "options-privacy-scanner"};
        static_assert(std::size(optionPages) == TfrmOptions::PageCount);
        // One dialog is shown and hidden again for each page, so all the pages come from the same
        // options.
        for (int page = 0; page < TfrmOptions::PageCount; ++page) {
            dialog.ShowPage(TfrmOptions::Page(page));
            save(&dialog, optionPages[page]);
        }
        TfrmTermList terms(TfrmTermList::BadTerms, options, &dialog);
        save(&terms, "options-term-list");
    }
    // Both pointers are cleared while the loader and the options still exist, so neither is left
    // pointing at a destroyed object when main returns.
    SetStringLoader(nullptr);
    SetAppOptions(nullptr);
    return failed == 0 ? 0 : 1;
}
