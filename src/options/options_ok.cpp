// OK in the options dialog: the start-up view is checked first, then the associations are set
// and every control is written and applied.

#include "options/options_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>

#include "browser/ie_options.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "platform/system/associations.h"
#include "tabs/page_control.h"

// Runs the whole of OK in order: check, associations, settings, close. A failed check returns
// before accept, so the dialog stays open with the user's entries intact.
void TfrmOptions::cmdOKClick() {
    // Nothing is written, the associations neither, while the start-up view is not valid.
    if (!StartupViewValid()) return;
    WriteAssociations();
    WriteAndApply();
    accept();
}

// The file matters only when the group mode is chosen and both settings are free. With either one
// locked the user could not correct the path, so the check passes instead of making OK impossible.
bool TfrmOptions::StartupViewValid() {
    if (!rdoStartupAmbixGroup->isChecked() || Locked("StartupMode") || Locked("StartupKeeperGroup"))
        return true;
    const QFileInfo file(edtStartupAmbixGroup->text());
    // isFile is false for a folder as well as for a missing path, so naming a directory is refused
    // too.
    if (!edtStartupAmbixGroup->text().isEmpty() && file.isFile()) return true;
    // The page has to be brought up first, because the user may have pressed OK on another page,
    // where the edit box is hidden.
    ShowPage(Startup);
    edtStartupAmbixGroup->setFocus();
    QMessageBox box(QMessageBox::Information, Text("OPTIONS", "Caption"),
                    Text("GLOBAL", "StartupKeeperGroup"), QMessageBox::Ok, this);
    box.setObjectName(QString::fromLatin1(kStartupViewMessageName));
    box.exec();
    // The message box took the focus while it was open, so it is given back to the field that
    // needs correcting.
    edtStartupAmbixGroup->setFocus();
    return false;
}

// Walks every row, changed or not, and passes the tick as the wanted state, so clearing a tick is
// handed on as well as setting one. The type comes from the item's data, where FormCreate put it.
void TfrmOptions::WriteAssociations() {
    for (int i = 0; i < clbDefaultBrowser->count(); ++i) {
        const QListWidgetItem* item = clbDefaultBrowser->item(i);
        platform::SetAssociation(item->data(Qt::UserRole).toString(),
                                 item->checkState() == Qt::Checked);
    }
}

// Copies each control into the store, the running switches or both, and hands the switches to the
// window in one go at the end. A locked control is disabled and shows the locked value, so copying
// it into a switch is harmless; only the store writes need the lock test.
void TfrmOptions::WriteAndApply() {
    TCVOptions& o = options_;
    // This is the dialog's own copy. The window sees none of these assignments until
    // ApplySwitches.
    TOptionsSwitches& s = switches_;
    // Opened before the first write and committed after the last, so all the settings below belong
    // to one batch.
    TCVOptions::TChangeBatch batch(o);
    // Locked settings are never written.
    const auto setBool = [&](TCVBoolOption option, bool value) {
        if (!Locked(BoolOptionInfo(option).name)) o.SetBool(option, value);
    };
    const auto setInt = [&](TCVIntOption option, qint32 value) {
        if (!Locked(IntOptionInfo(option).name)) o.SetInt(option, value);
    };
    const auto setStr = [&](TCVStrOption option, const QString& value) {
        if (!Locked(StrOptionInfo(option).name)) o.SetStr(option, value);
    };

    // General.
    setBool(TCVBoolOption::AllowMultiInstance, chkAllowMultiInstance->isChecked());
    s.MinToTray = chkMinToTray->isChecked();
    setBool(TCVBoolOption::MinToTray, s.MinToTray);
    s.CBAutoExpand = chkCBAutoExpand->isChecked();
    // Turns the box back into the integer form that FormCreate compares with 1.
    setInt(TCVIntOption::VersionCheck, chkVersionCheck->isChecked() ? 1 : 0);
    setBool(TCVBoolOption::LoadBHOs, chkLoadBHOs->isChecked());
    s.SuppressScriptErrors = chkSuppressScriptErrors->isChecked();
    setBool(TCVBoolOption::SuppressScriptErrors, s.SuppressScriptErrors);
    if (s.SuppressScriptErrors) {
        TIEOptions engine(&o.store());
        // The engine setting is written and announced only if the debugger is still enabled, which
        // avoids a needless announcement on each OK. Clearing the box does not turn the debugger
        // back on here.
        if (!engine.GetScriptDebuggerDisabled()) {
            engine.SetScriptDebuggerDisabled(true);
            engine.AnnounceEngineSettings();
        }
    }
    setBool(TCVBoolOption::ShowActiveTitleInCaption, chkShowActiveTitleInCaption->isChecked());
    // Read back after the write instead of taken from the box: when the setting is locked nothing
    // was written, and the switch gets the value the store really holds.
    s.ShowActiveTitleInCaption = o.GetBool(TCVBoolOption::ShowActiveTitleInCaption);
    s.UseFlatBrowserBorder = chkUseFlatBrowserBorder->isChecked();
    setBool(TCVBoolOption::UseFlatBrowserBorder, s.UseFlatBrowserBorder);
    s.DataEntryMode = chkDataEntryMode->isChecked();
    setBool(TCVBoolOption::DataEntryMode, s.DataEntryMode);
    setBool(TCVBoolOption::AddCorvaneUA, chkAddCorvaneUA->isChecked());
    setBool(TCVBoolOption::AutoOpenKeeperBar, chkAutoOpenKeeperBar->isChecked());
    setBool(TCVBoolOption::CleanOnClose, chkCleanOnClose->isChecked());

    // Browser tabs.
    s.OpenInFront = chkOpenInFront->isChecked();
    s.KGCloseFirst = chkAmbixGroupsCloseOthersFirst->isChecked();
    if (!Locked(IntOptionInfo(TCVIntOption::LimitTitleLength).name)) {
        // The two controls fold back into one number: ticked with 30 gives 30, unticked gives 0
        // whatever the spin box shows. When the setting is locked, the switch keeps its running
        // value as well.
        s.LimitTitleLength = chkLimitTitles->isChecked() ? spnMaxTitle->value() : 0;
        o.SetInt(TCVIntOption::LimitTitleLength, s.LimitTitleLength);
    }
    s.OpenNewAtEnd = chkOpenNewAtEnd->isChecked();
    s.TabsDown = chkTabsDown->isChecked();
    setBool(TCVBoolOption::TabsDown, s.TabsDown);
    s.MultipleLines = chkMultipleLines->isChecked();
    setBool(TCVBoolOption::MultipleLines, s.MultipleLines);
    s.ShowFavIcons = chkShowFavIcons->isChecked();
    s.NextTabOnClose = chkNextTabOnClose->isChecked();
    setBool(TCVBoolOption::NextTabOnClose, s.NextTabOnClose);

    // Tab colours.
    if (radColorCustom->isChecked()) {
        s.InactiveTabColor = customTab_;
        s.InactiveFontColor = customFont_;
        // Each colour has its own lock, separate from the scheme's, so one of the three values may
        // be skipped while the others are written.
        setInt(TCVIntOption::InactiveTabColor, ColorRefFromColor(customTab_));
        setInt(TCVIntOption::InactiveFontColor, ColorRefFromColor(customFont_));
        setStr(TCVStrOption::TabColorScheme, QStringLiteral("custom"));
    } else if (radColorStandard->isChecked()) {
        // The standard and reverse schemes take the system colours as they are at this moment.
        // Only the scheme name is stored, and custom colours saved earlier stay in the store
        // unchanged.
        s.InactiveTabColor = SystemButtonFaceColor();
        s.InactiveFontColor = SystemWindowTextColor();
        setStr(TCVStrOption::TabColorScheme, QStringLiteral("std"));
    } else {
        s.InactiveTabColor = SystemInactiveCaptionColor();
        s.InactiveFontColor = SystemHighlightTextColor();
        setStr(TCVStrOption::TabColorScheme, QStringLiteral("rev"));
    }
    s.BoldActiveTab = chkBoldActiveTab->isChecked();
    setBool(TCVBoolOption::BoldActiveTab, s.BoldActiveTab);

    // New tabs: items 0 to 3 and 6 are switch and setting, item 4 goes through the address
    // bar's box, item 5 is the switch alone.
    const auto item = [&](int row) { return clbNewTabs->item(row)->checkState() == Qt::Checked; };
    s.FavoritesNewWin = item(0);
    setBool(TCVBoolOption::FavoritesNewWin, s.FavoritesNewWin);
    s.HistoryNewWin = item(1);
    setBool(TCVBoolOption::HistoryNewWin, s.HistoryNewWin);
    s.SearchNewWin = item(2);
    setBool(TCVBoolOption::SearchNewWin, s.SearchNewWin);
    s.LinksNewWin = item(3);
    setBool(TCVBoolOption::LinksNewWin, s.LinksNewWin);
    s.QuickSearchNewWin = item(5);
    s.AliasesNewWin = item(6);
    setBool(TCVBoolOption::AliasesNewWin, s.AliasesNewWin);
    // Gives 0, 1 or 2, the same numbers FormCreate maps to the buttons; the home button is the
    // fallback.
    s.NewAction = radNewActionBlank->isChecked() ? 0 : radNewActionCurrent->isChecked() ? 1 : 2;
    setInt(TCVIntOption::NewAction, s.NewAction);

    // Close tabs.
    s.CloseOnMiddleClick = chkCloseOnMiddleClick->isChecked();
    setBool(TCVBoolOption::CloseTabOnMiddleClick, s.CloseOnMiddleClick);
    s.CloseOnDoubleClick = chkCloseOnDoubleClick->isChecked();
    setBool(TCVBoolOption::CloseTabOnDoubleClick, s.CloseOnDoubleClick);
    s.CloseOnCtrlRightClick = chkCloseOnCtrlRightClick->isChecked();
    setBool(TCVBoolOption::CloseTabOnCtrlRightClick, s.CloseOnCtrlRightClick);

    // Start-up.
    if (!Locked("StartupMode")) {
        // The texts must match those FormCreate compares with, letter case included. The group
        // mode is the exception: it is recognised there as anything that is not one of the other
        // three.
        s.StartupMode = rdoStartupLast->isChecked()    ? QStringLiteral("Last")
                        : rdoStartupHome->isChecked()  ? QStringLiteral("Home")
                        : rdoStartupBlank->isChecked() ? QStringLiteral("Blank")
                                                       : QStringLiteral("KeeperGroup");
        o.SetStr(TCVStrOption::StartupMode, s.StartupMode);
        // The path is replaced only when the group mode is chosen, so switching to another mode
        // keeps the stored one. It still goes through setStr because its lock is separate from the
        // mode's.
        if (rdoStartupAmbixGroup->isChecked())
            setStr(TCVStrOption::StartupKeeperGroup, edtStartupAmbixGroup->text());
    }
    setBool(TCVBoolOption::SkipOnExternal, chkSkipStartupOnExternal->isChecked());

    // Domain completion, as typed.
    setStr(TCVStrOption::CtrlPre, edtCtrlPre->text());
    setStr(TCVStrOption::CtrlPost, edtCtrlPost->text());
    setStr(TCVStrOption::ShiftPre, edtShiftPre->text());
    setStr(TCVStrOption::ShiftPost, edtShiftPost->text());
    setStr(TCVStrOption::CtrlShiftPre, edtCtrlShiftPre->text());
    setStr(TCVStrOption::CtrlShiftPost, edtCtrlShiftPost->text());

    // Address bar.
    s.ShowGo = chkShowGo->isChecked();
    setBool(TCVBoolOption::ShowGo, s.ShowGo);
    // The check box decides this setting, which is why row 4 of the list was not read above.
    s.AddressNewWin = chkAddressNewWin->isChecked();
    setBool(TCVBoolOption::AddressNewWin, s.AddressNewWin);
    // This setting has its own setter on the options object and no typed enum, so the lock is
    // tested by name, with the same name FormCreate passed to Lock.
    if (!Locked("AutoCompleteStyle")) {
        s.AutoCompleteStyle = rdoNoneAC->isChecked() ? 0 : rdoIE4AC->isChecked() ? 1 : 2;
        o.SetAutoCompleteStyle(s.AutoCompleteStyle);
    }

    // Confirmations.
    setBool(TCVBoolOption::ConfirmCloseAll, chkConfirmCloseAll->isChecked());
    setBool(TCVBoolOption::ConfirmShutdown, chkConfirmShutdown->isChecked());
    s.PopupNotifyOn = chkPopupKeeperNotify->isChecked();
    setBool(TCVBoolOption::PopupKeeperNotify, s.PopupNotifyOn);

    // Favorites: the window rebuilds its menus when a switch changed.
    if (chkBreakFavorites->isChecked() != breakFavoritesStored_)
        setBool(TCVBoolOption::BreakFavorites, chkBreakFavorites->isChecked());
    s.FavoritesSystemIcons = chkUseCustomIcons->isChecked();
    setBool(TCVBoolOption::UseCustomIcons, s.FavoritesSystemIcons);
    s.FavoritesOpenAll = chkShowOpenAllFavorites->isChecked();
    setBool(TCVBoolOption::ShowOpenAllFavorites, s.FavoritesOpenAll);

    // Default browser.
    setBool(TCVBoolOption::AskDefaultBrowser, chkDefaultBrowser->isChecked());

    // Mouse gestures.
    s.UseMouseGestures = chkUseMouseGestures->isChecked();
    setBool(TCVBoolOption::UseMouseGestures, s.UseMouseGestures);
    // With gestures off the distance is neither stored nor passed on, so the earlier value is
    // still there when they are turned on again.
    if (s.UseMouseGestures) {
        s.GesturePixels = GestureSpin->value();
        setInt(TCVIntOption::GesturePixels, s.GesturePixels);
    }

    // The commit comes before the window is told, so the batch of stored settings is finished by
    // the time the window acts on the switches.
    batch.Commit();
    // Without a window the settings are still stored; there is just nothing running to update.
    if (window_) window_->ApplySwitches(s);
}
