// The main window's popup and address blocking: the notices, the lists and their dialogs.

#include "ui/main_window.h"

#include "blocking/block_list_dialog.h"
#include "blocking/popup_policy.h"
#include "blocking/url_blocker.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/page_text.h"
#include "core/string_loader.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/bars/bars.h"
#include "ui/bars/status_bar.h"
#include "widgets/confirm.h"
#include "widgets/prompt_window.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

void TfrmMain::WireBlocking() {
    if (!popups_) return;
    connect(popups_, &PopupPolicy::flashPopupBlocked, this,
            [this] { bars_->FlashPopupBlocked(true); });
    // The notice is shown once the engine's call that refused the popup has returned, so no
    // modal box runs inside the engine's navigation.
    connect(popups_, &PopupPolicy::noticeRequested, this, [this](const QString& address) {
        QTimer::singleShot(0, this, [this, address] { ShowPopupNotice(address); });
    });
    connect(popups_, &PopupPolicy::statusChanged, this, [this] {
        if (QStatusBar* status = statusBar()) status->update();
    });
    connect(tabs_, &TTabManager::addToPopupListRequested, this, &TfrmMain::AddTabToPopupList);
    if (QMenu* blocking = bars_->menu(QStringLiteral("pmBlocking"))) {
        connect(blocking, &QMenu::aboutToShow, this, [this] {
            const auto mark = [this](const char* name, bool on) {
                if (QAction* a = FindAction(name)) a->setChecked(on);
            };
            const TCVOptions* o = AppOptions();
            mark("pmBlockingEnableUrlBlocking", o && o->GetBool(TCVBoolOption::UseUrlBlocking));
            mark("pmBlockingPopupKeeperList", popups_->PopupListBlocking());
            mark("pmBlockingPopupKeeperUnrequested", popups_->PopupUnrequestedBlocking());
        });
    }
}

void TfrmMain::ShowPopupNotice(const QString& address) {
    // A notice already answered with "don't show again" stops the ones still waiting.
    if (!popups_->PopupNotifyOn()) return;
    const QString text =
        address.isEmpty() ? Text("GLOBAL", "PopupNotifyUnrequested") : pagetext::Html(address);
    const TConfirmResult answer = ShowConfirm(
        this, font(), Text("GLOBAL", "PopupNotifyCaption"), Text("GLOBAL", "PopupNotifyMessage"),
        text, Text("GLOBAL", "OK"), QString(), Text("GLOBAL", "PopupNotifyDontAsk"), false);
    popups_->NoticeClosed(answer.Checked);
}

void TfrmMain::OpenPopupListDialog() {
    if (!popups_) return;
    popups_->AddBlockedCountToStored();
    TfrmBlockList dialog(this, TfrmBlockList::PopupMode, popups_);
    dialog.setFont(font());
    if (dialog.exec() == QDialog::Accepted) popups_->ReloadPopupList();
}

void TfrmMain::AddTabToPopupList(TBrowserTab* tab) {
    if (!popups_ || !tab) return;
    QPointer<TBrowserTab> target(tab);
    QInputDialog box(this);
    box.setObjectName(QString::fromLatin1(kPopupUrlDialogName));
    box.setWindowTitle(Text("GLOBAL", "PopupKeeper"));
    box.setLabelText(Text("GLOBAL", "PopupKeeperUrl"));
    box.setTextValue(PopupPolicy::PopupListProposal(tab->FirstPopupUrl(), tab->CurrentURL()));
    MakeSimplePrompt(&box);
    if (box.exec() == QDialog::Accepted) {
        bool unreadable = false;
        if (popups_->AddToPopupList(box.textValue(), &unreadable)) {
            if (target) target->CloseTab();
        } else if (!unreadable) {
            // The tab stays, so the address is not lost; a list that could not be read has
            // been reported by its loader already.
            QMessageBox::warning(
                this, Text("GLOBAL", "PopupKeeper"),
                TCVOptions::ListSaveFailedText(GetDataFolder() + QStringLiteral("popup.dat")));
        }
    }
    popups_->ReloadPopupList();
}

void TfrmMain::OpenUrlBlockingDialog() {
    if (!AppOptions()) return;
    TfrmBlockList dialog(this, TfrmBlockList::UrlMode);
    dialog.setFont(font());
    dialog.exec();
    ApplyUrlBlocking();
}
