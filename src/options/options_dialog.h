#pragma once

#include <QColor>
#include <QDialog>
#include <QSet>
#include <QString>

#include "options/options_window.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TCVOptions;
class TCVPageControl;

// Tools > Options: every switch of the program on pages chosen from a tree. It reads the
// settings store and the running window's switches when it opens; OK writes them back and
// applies at once what can take effect at once, Cancel writes nothing. A setting the
// administrator locked shows its locked value, disabled, and is never written.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // Pages in tree order.
    enum Page {
        General,
        BrowserTabs,
        TabColors,
        NewTabs,
        CloseTabs,
        Startup,
        DomainCompletion,
        AddressBar,
        Confirmations,
        Favorites,
        DefaultBrowser,
        Gestures,
        PrivacyScanner,
        PageCount
    };
    // Object name of the box that asks for a valid start-up view.
    static constexpr const char* kStartupViewMessageName = "dlgStartupView";

    TfrmOptions(TOptionsWindow* window, TCVOptions& options, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Shows the page (selects its tree item).
    void ShowPage(Page page);
    Page CurrentPage() const;
    // The tree item that shows the page.
    QTreeWidgetItem* PageItem(Page page) const { return items_[page]; }
    // The text shown on a locked setting's control.
    static QString LockedHint();

    // --- Frame ---
    QTreeWidget* tvOptions = nullptr;
    QStackedWidget* pgOptions = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // --- General ---
    QCheckBox* chkAllowMultiInstance = nullptr;
    QCheckBox* chkMinToTray = nullptr;
    QCheckBox* chkCBAutoExpand = nullptr;
    QCheckBox* chkVersionCheck = nullptr;
    QCheckBox* chkLoadBHOs = nullptr;
    QCheckBox* chkSuppressScriptErrors = nullptr;
    QCheckBox* chkShowActiveTitleInCaption = nullptr;
    QCheckBox* chkUseFlatBrowserBorder = nullptr;
    QCheckBox* chkDataEntryMode = nullptr;
    QCheckBox* chkAddCorvaneUA = nullptr;
    QCheckBox* chkAutoOpenKeeperBar = nullptr;
    QCheckBox* chkCleanOnClose = nullptr;
    // --- Browser tabs ---
    QCheckBox* chkOpenInFront = nullptr;
    QCheckBox* chkAmbixGroupsCloseOthersFirst = nullptr;
    QCheckBox* chkLimitTitles = nullptr;
    QSpinBox* spnMaxTitle = nullptr;
    QCheckBox* chkOpenNewAtEnd = nullptr;
    QCheckBox* chkTabsDown = nullptr;
    QCheckBox* chkMultipleLines = nullptr;
    QCheckBox* chkShowFavIcons = nullptr;
    QCheckBox* chkNextTabOnClose = nullptr;
    // --- Tab colours ---
    QRadioButton* radColorReverse = nullptr;
    QRadioButton* radColorStandard = nullptr;
    QRadioButton* radColorCustom = nullptr;
    QFrame* pnlCustomColors = nullptr;
    QFrame* pnlTabColor = nullptr;
    QFrame* pnlFontColor = nullptr;
    QPushButton* btnGetTabColor = nullptr;
    QPushButton* btnGetFontColor = nullptr;
    TCVPageControl* pg = nullptr;
    QCheckBox* chkBoldActiveTab = nullptr;
    // --- New tabs ---
    QListWidget* clbNewTabs = nullptr;
    QRadioButton* radNewActionBlank = nullptr;
    QRadioButton* radNewActionCurrent = nullptr;
    QRadioButton* radNewActionHome = nullptr;
    // --- Close tabs ---
    QCheckBox* chkCloseOnMiddleClick = nullptr;
    QCheckBox* chkCloseOnDoubleClick = nullptr;
    QCheckBox* chkCloseOnCtrlRightClick = nullptr;
    // --- Start-up ---
    QRadioButton* rdoStartupBlank = nullptr;
    QRadioButton* rdoStartupHome = nullptr;
    QRadioButton* rdoStartupLast = nullptr;
    QRadioButton* rdoStartupAmbixGroup = nullptr;
    QLineEdit* edtStartupAmbixGroup = nullptr;
    QPushButton* cmdStartAmbixGroup = nullptr;
    QCheckBox* chkSkipStartupOnExternal = nullptr;
    // --- Domain completion ---
    QLineEdit* edtCtrlPre = nullptr;
    QLineEdit* edtCtrlPost = nullptr;
    QLineEdit* edtShiftPre = nullptr;
    QLineEdit* edtShiftPost = nullptr;
    QLineEdit* edtCtrlShiftPre = nullptr;
    QLineEdit* edtCtrlShiftPost = nullptr;
    // --- Address bar ---
    QCheckBox* chkShowGo = nullptr;
    QCheckBox* chkAddressNewWin = nullptr;
    QRadioButton* rdoNoneAC = nullptr;
    QRadioButton* rdoIE4AC = nullptr;
    QRadioButton* rdoIE5AC = nullptr;
    QLabel* lblACNote = nullptr;
    // --- Confirmations ---
    QCheckBox* chkConfirmCloseAll = nullptr;
    QCheckBox* chkConfirmShutdown = nullptr;
    QCheckBox* chkPopupKeeperNotify = nullptr;
    // --- Favorites ---
    QCheckBox* chkBreakFavorites = nullptr;
    QCheckBox* chkUseCustomIcons = nullptr;
    QCheckBox* chkShowOpenAllFavorites = nullptr;
    // --- Default browser ---
    QCheckBox* chkDefaultBrowser = nullptr;
    QListWidget* clbDefaultBrowser = nullptr;
    // --- Mouse gestures ---
    QCheckBox* chkUseMouseGestures = nullptr;
    QLabel* lblGestureSensitivity = nullptr;
    QSpinBox* GestureSpin = nullptr;
    // --- Privacy policy scanner ---
    QPushButton* cmdGoodTerms = nullptr;
    QPushButton* cmdBadTerms = nullptr;

    // The two custom colours shown in their panels.
    QColor CustomTabColor() const { return customTab_; }
    QColor CustomFontColor() const { return customFont_; }
    void SetCustomTabColor(const QColor& color);
    void SetCustomFontColor(const QColor& color);

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QString T(const char* key);
    // A page: its bevelled panel's layout.
    QVBoxLayout* AddPage(Page page, const char* name);
    QCheckBox* AddCheck(QVBoxLayout* layout, const char* name, const char* key);
    QRadioButton* AddRadio(QVBoxLayout* layout, const char* name, const char* key);

    void BuildFrame();
    void BuildGeneralPage();
    void BuildBrowserTabsPage();
    void BuildTabColorsPage();
    void BuildNewTabsPage();
    void BuildCloseTabsPage();
    void BuildStartupPage();
    void BuildDomainCompletionPage();
    void BuildAddressBarPage();
    void BuildConfirmationsPage();
    void BuildFavoritesPage();
    void BuildDefaultBrowserPage();
    void BuildGesturesPage();
    void BuildPrivacyScannerPage();

    // Every control from the store and the window's switches.
    void FormCreate();
    // Disables a control whose setting the administrator locked, with the hint saying so.
    void Lock(QWidget* control, const char* optionName);
    bool Locked(const char* optionName) const;

    // Tab colour rules.
    void ColorSchemeClicked();
    void ShowPreview(const QColor& tab, const QColor& font);
    void PreviewPageChanged();
    void GetColor(bool tab);
    void PaintColorPanel(QFrame* panel, const QColor& color);

    void StartupChoiceChanged();
    void ChooseStartupView();
    void OpenTermList(int mode);

    void cmdOKClick();
    void WriteAssociations();
    // The start-up view check; false (and the user told) when the named file is missing.
    bool StartupViewValid();
    void WriteAndApply();

    TOptionsWindow* window_;
    TCVOptions& options_;
    TOptionsSwitches switches_;
    QTreeWidgetItem* items_[PageCount] = {};
    QSet<QString> locked_;
    QColor customTab_;
    QColor customFont_;
    bool breakFavoritesStored_ = false;
    bool gestureSpinPlaced_ = false;
};
