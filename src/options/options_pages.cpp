// The pages of the options dialog: their controls and the rules that tie controls together.

#include "options/options_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/folders.h"
#include "core/string_loader.h"
#include "tabs/page_control.h"

namespace {

// Making the list the item's parent appends it, so rows stand in call order and handlers can
// address them by row number. A list item shows a check box only once it has a check state, so the
// state is set even though unchecked looks like the default.
QListWidgetItem* AddCheckItem(QListWidget* list, const QString& text) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

}  // namespace

// Builds the frame that the Build...Page methods fill: a sheet in pgOptions, a sunken panel on it,
// and a layout inside the panel, which is what the caller gets. Pages must be added in the order
// of the Page values, since pgOptions is later indexed with those values, as in
// pgOptions->widget(TabColors). The sheet's own layout stays reachable through
// widget(page)->layout() for pages that add a second frame under the panel.
QVBoxLayout* TfrmOptions::AddPage(Page page, const char* name) {
    auto* sheet = new QWidget(pgOptions);
    sheet->setObjectName(QString::fromLatin1(name));
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* panel = new QFrame(sheet);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Stretch 1 gives the panel the spare height; a frame added below it later has stretch 0 and
    // stays near its natural height.
    outer->addWidget(panel, 1);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    const int index = pgOptions->addWidget(sheet);
    Q_ASSERT(index == page);
    // Q_ASSERT compiles to nothing in release builds, which would leave both names unused and
    // bring compiler warnings.
    Q_UNUSED(index);
    Q_UNUSED(page);
    return layout;
}

// The parent comes from the layout, so the layout must already be installed on a widget. A row
// layout not yet added to its page has no parent widget, which is why controls sharing a row are
// built by hand with l->parentWidget().
QCheckBox* TfrmOptions::AddCheck(QVBoxLayout* layout, const char* name, const char* key) {
    auto* box = new QCheckBox(T(key), layout->parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

// Radio buttons with the same parent widget exclude one another, and the parent here is the widget
// that owns the layout. A second independent group on a page therefore needs a frame or group box
// of its own.
QRadioButton* TfrmOptions::AddRadio(QVBoxLayout* layout, const char* name, const char* key) {
    auto* button = new QRadioButton(T(key), layout->parentWidget());
    button->setObjectName(QString::fromLatin1(name));
    layout->addWidget(button);
    return button;
}

void TfrmOptions::BuildGeneralPage() {
    QVBoxLayout* l = AddPage(General, "tsGeneral");
    chkAllowMultiInstance = AddCheck(l, "chkAllowMultiInstance", "AllowMultiInstance");
    chkMinToTray = AddCheck(l, "chkMinToTray", "MinToTray");
    // The member and object name differ from the text key here, so a search for one does not turn
    // up the other.
    chkCBAutoExpand = AddCheck(l, "chkCBAutoExpand", "CloseUnusedFolders");
    chkVersionCheck = AddCheck(l, "chkVersionCheck", "VersionCheck");
    chkLoadBHOs = AddCheck(l, "chkLoadBHOs", "LoadBrowserHelperObjects");
    chkSuppressScriptErrors = AddCheck(l, "chkSuppressScriptErrors", "SuppressScriptErrors");
    chkShowActiveTitleInCaption =
        AddCheck(l, "chkShowActiveTitleInCaption", "ShowActiveTitleInCaption");
    chkUseFlatBrowserBorder = AddCheck(l, "chkUseFlatBrowserBorder", "UseFlatBrowserBorder");
    chkDataEntryMode = AddCheck(l, "chkDataEntryMode", "DataEntryMode");
    chkAddCorvaneUA = AddCheck(l, "chkAddCorvaneUA", "AddCorvaneUA");
    chkAutoOpenKeeperBar = AddCheck(l, "chkAutoOpenKeeperBar", "AutoOpenKeeperBar");
    chkCleanOnClose = AddCheck(l, "chkCleanOnClose", "CleanOnClose");
    // The stretch takes the leftover height; without it the panel would spread the boxes apart
    // over the whole page.
    l->addStretch(1);
}

void TfrmOptions::BuildBrowserTabsPage() {
    QVBoxLayout* l = AddPage(BrowserTabs, "tsBrowserTabs");
    chkOpenInFront = AddCheck(l, "chkOpenInFront", "NewInFront");
    chkAmbixGroupsCloseOthersFirst = AddCheck(l, "chkAmbixGroupsCloseOthersFirst", "CloseOnKGOpen");
    auto* row = new QHBoxLayout;
    chkLimitTitles = new QCheckBox(T("LimitTitleLength"), l->parentWidget());
    chkLimitTitles->setObjectName(QStringLiteral("chkLimitTitles"));
    spnMaxTitle = new QSpinBox(l->parentWidget());
    spnMaxTitle->setObjectName(QStringLiteral("spnMaxTitle"));
    // Zero is left out on purpose of this range: in TOptionsSwitches a LimitTitleLength of 0 means
    // no limit, and here the check box carries that choice.
    spnMaxTitle->setRange(1, 100);
    row->addWidget(chkLimitTitles);
    row->addWidget(spnMaxTitle);
    row->addStretch(1);
    l->addLayout(row);
    chkOpenNewAtEnd = AddCheck(l, "chkOpenNewAtEnd", "OpenAtEnd");
    chkTabsDown = AddCheck(l, "chkTabsDown", "TabsDown");
    chkMultipleLines = AddCheck(l, "chkMultipleLines", "MultipleLines");
    chkShowFavIcons = AddCheck(l, "chkShowFavIcons", "ShowTabFavIcon");
    chkNextTabOnClose = AddCheck(l, "chkNextTabOnClose", "NextTabOnClose");
    l->addStretch(1);
    // A toggled signal also follows a setChecked call that changes the state, so code that loads a
    // setting moves the spin box along just as a click does.
    connect(chkLimitTitles, &QCheckBox::toggled, spnMaxTitle, &QWidget::setEnabled);
}

// Builds three scheme buttons, the custom colour rows, a live two-tab preview and a second frame
// with the bold option. SetCustomTabColor, SetCustomFontColor and ColorSchemeClicked use these
// controls without null tests, so they may run only after this method.
void TfrmOptions::BuildTabColorsPage() {
    QVBoxLayout* l = AddPage(TabColors, "tsColors");
    radColorReverse = AddRadio(l, "radColorReverse", "ReverseColors");
    radColorStandard = AddRadio(l, "radColorStandard", "StandardColors");
    radColorCustom = AddRadio(l, "radColorCustom", "CustomColors");

    // The colour rows sit in a frame of their own so that ColorSchemeClicked can show or hide them
    // with one call.
    pnlCustomColors = new QFrame(l->parentWidget());
    pnlCustomColors->setObjectName(QStringLiteral("pnlCustomColors"));
    auto* grid = new QGridLayout(pnlCustomColors);
    grid->setContentsMargins(24, 4, 4, 4);
    // Adds one row of caption, colour swatch and button. The last two parameters are references to
    // member pointers, so the call itself fills in pnlTabColor, btnGetTabColor and their font
    // counterparts.
    const auto colorRow = [&](int row, const char* key, const char* panelName,
                              const char* buttonName, QFrame*& panel, QPushButton*& button) {
        grid->addWidget(new QLabel(T(key), pnlCustomColors), row, 0);
        panel = new QFrame(pnlCustomColors);
        panel->setObjectName(QString::fromLatin1(panelName));
        panel->setFrameStyle(QFrame::Box | QFrame::Plain);
        panel->setFixedSize(60, 20);
        // PaintColorPanel colours the swatch through the palette's Window role, and a plain child
        // widget fills itself with that role only when this is on. Without it the parent's
        // background would show through.
        panel->setAutoFillBackground(true);
        grid->addWidget(panel, row, 1);
        button = new QPushButton(T("Browse"), pnlCustomColors);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setFixedWidth(32);
        grid->addWidget(button, row, 2);
    };
    colorRow(0, "InactiveTab", "pnlTabColor", "btnGetTabColor", pnlTabColor, btnGetTabColor);
    colorRow(1, "InactiveFont", "pnlFontColor", "btnGetFontColor", pnlFontColor, btnGetFontColor);
    // Column 3 holds nothing and takes the spare width, which keeps captions, swatches and buttons
    // together at the left.
    grid->setColumnStretch(3, 1);
    l->addWidget(pnlCustomColors);

    auto* previewLabel = new QLabel(T("PreviewColors"), l->parentWidget());
    l->addWidget(previewLabel);
    pg = new TCVPageControl(l->parentWidget());
    pg->setObjectName(QStringLiteral("pg"));
    pg->SetPosition(TCVPageControl::TabPosition::Bottom);
    pg->SetMultiLine(false);
    pg->SetBoldActiveTab(false);
    pg->InsertPage(-1, T("ActiveTab"));
    pg->InsertPage(-1, T("InactiveTab"));
    // Done before activePageChanged is connected further down, so PreviewPageChanged does not run
    // while the page is being built.
    pg->SetActivePageIndex(0);
    pg->setMinimumHeight(30);
    l->addWidget(pg);
    l->addStretch(1);

    // The parent is the sheet and not the panel, so this frame stands below the panel as a
    // separate box.
    auto* lower = new QFrame(pgOptions->widget(TabColors));
    lower->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(12, 10, 12, 10);
    chkBoldActiveTab = new QCheckBox(T("BoldActiveTab"), lower);
    chkBoldActiveTab->setObjectName(QStringLiteral("chkBoldActiveTab"));
    lowerLayout->addWidget(chkBoldActiveTab);
    // The cast relies on AddPage giving every sheet a QVBoxLayout; changing the layout type there
    // would break this line and the same one in BuildNewTabsPage.
    static_cast<QVBoxLayout*>(pgOptions->widget(TabColors)->layout())->addWidget(lower);

    // The clicked signal comes from the user and not from setChecked, so code that selects a
    // scheme has to call ColorSchemeClicked itself to update the rows and the preview. It also
    // runs the handler once per choice, where toggled would fire for the button going off as well.
    for (QRadioButton* r : {radColorReverse, radColorStandard, radColorCustom})
        connect(r, &QRadioButton::clicked, this, &TfrmOptions::ColorSchemeClicked);
    connect(btnGetTabColor, &QPushButton::clicked, this, [this] { GetColor(true); });
    connect(btnGetFontColor, &QPushButton::clicked, this, [this] { GetColor(false); });
    connect(pg, &TCVPageControl::activePageChanged, this, &TfrmOptions::PreviewPageChanged);
}

// Builds the checklist of places that open new tabs and, in a lower frame, the choice of what a
// new tab shows. The radio buttons have the lower frame as parent and so form their own group.
void TfrmOptions::BuildNewTabsPage() {
    QVBoxLayout* l = AddPage(NewTabs, "tsNewBrowserTabs");
    l->addWidget(new QLabel(T("OpenNewFrom"), l->parentWidget()));
    clbNewTabs = new QListWidget(l->parentWidget());
    clbNewTabs->setObjectName(QStringLiteral("clbNewTabs"));
    clbNewTabs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    clbNewTabs->setFrameShape(QFrame::NoFrame);
    clbNewTabs->setBackgroundRole(QPalette::Button);
    // Row numbers carry meaning: counting from 0, NewFromAddress is row 4, and both this page and
    // the Address Bar page use that number. Inserting or moving a key before it means changing
    // both places.
    for (const char* key : {"NewFromFavorites", "NewFromHistory", "NewFromSearch", "NewFromLinks",
                            "NewFromAddress", "NewFromQuickSearch", "NewFromAliases"})
        AddCheckItem(clbNewTabs, T(key));
    // The list takes the panel's spare height, so this page needs no stretch at its end.
    l->addWidget(clbNewTabs, 1);

    auto* lower = new QFrame(pgOptions->widget(NewTabs));
    lower->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(12, 10, 12, 10);
    ll->addWidget(new QLabel(T("NewAction"), lower));
    radNewActionBlank = AddRadio(ll, "radNewActionBlank", "NewBlank");
    radNewActionCurrent = AddRadio(ll, "radNewActionCurrent", "NewCurrent");
    radNewActionHome = AddRadio(ll, "radNewActionHome", "NewHome");
    static_cast<QVBoxLayout*>(pgOptions->widget(NewTabs)->layout())->addWidget(lower);

    // The address item and the Address Bar page's box are one setting.
    connect(clbNewTabs, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // The signal comes for a change to any row, so the others are filtered out by number. The
        // pointer test lets the handler run while the Address Bar page's box does not exist.
        if (clbNewTabs->row(item) == 4 && chkAddressNewWin)
            chkAddressNewWin->setChecked(item->checkState() == Qt::Checked);
    });
}

void TfrmOptions::BuildCloseTabsPage() {
    QVBoxLayout* l = AddPage(CloseTabs, "tsCloseTabs");
    chkCloseOnMiddleClick = AddCheck(l, "chkCloseOnMiddleClick", "CloseOnMiddleClick");
    chkCloseOnDoubleClick = AddCheck(l, "chkCloseOnDoubleClick", "CloseOnDoubleClick");
    chkCloseOnCtrlRightClick = AddCheck(l, "chkCloseOnCtrlRightClick", "CloseOnCtrlRightClick");
    l->addStretch(1);
}

// Builds the start-up choices, with the file field and its button indented under the fourth one.
// StartupChoiceChanged decides when these two can be used.
void TfrmOptions::BuildStartupPage() {
    QVBoxLayout* l = AddPage(Startup, "tsStartup");
    rdoStartupBlank = AddRadio(l, "rdoStartupBlank", "StartupBlank");
    rdoStartupHome = AddRadio(l, "rdoStartupHome", "StartupHome");
    rdoStartupLast = AddRadio(l, "rdoStartupLast", "StartupLast");
    rdoStartupAmbixGroup = AddRadio(l, "rdoStartupAmbixGroup", "StartupKeeperGroup");
    auto* row = new QHBoxLayout;
    // The left margin of 20 sets the field in from the radio buttons, showing that it belongs to
    // the one above.
    row->setContentsMargins(20, 0, 0, 0);
    edtStartupAmbixGroup = new QLineEdit(l->parentWidget());
    edtStartupAmbixGroup->setObjectName(QStringLiteral("edtStartupAmbixGroup"));
    cmdStartAmbixGroup = new QPushButton(T("Browse"), l->parentWidget());
    cmdStartAmbixGroup->setObjectName(QStringLiteral("cmdStartAmbixGroup"));
    cmdStartAmbixGroup->setFixedWidth(32);
    row->addWidget(edtStartupAmbixGroup, 1);
    row->addWidget(cmdStartAmbixGroup);
    l->addLayout(row);
    l->addSpacing(10);
    chkSkipStartupOnExternal = AddCheck(l, "chkSkipStartupOnExternal", "StartupSkipOnExternal");
    l->addStretch(1);
    // With toggled the handler also runs when code selects a choice. One switch between two
    // buttons calls it twice, once for each, which does no harm because it works from the current
    // state and not from the signal's argument.
    for (QRadioButton* r : {rdoStartupBlank, rdoStartupHome, rdoStartupLast, rdoStartupAmbixGroup})
        connect(r, &QRadioButton::toggled, this, &TfrmOptions::StartupChoiceChanged);
    connect(cmdStartAmbixGroup, &QPushButton::clicked, this, &TfrmOptions::ChooseStartupView);
}

// Lays out one row for each key combination, with one field before and one after the AddressInsert
// label. The fields are only created here and stay empty.
void TfrmOptions::BuildDomainCompletionPage() {
    QVBoxLayout* l = AddPage(DomainCompletion, "tsAddressCompletion");
    auto* grid = new QGridLayout;
    // The two box parameters are references to member pointers. For row 0, edtCtrlPre lands in
    // column 1 and edtCtrlPost in column 3, with labels in columns 0 and 2, so the fields line up
    // across the rows.
    const auto row = [&](int r, const char* key, const char* pre, const char* post,
                         QLineEdit*& preBox, QLineEdit*& postBox) {
        grid->addWidget(new QLabel(T(key), l->parentWidget()), r, 0);
        preBox = new QLineEdit(l->parentWidget());
        preBox->setObjectName(QString::fromLatin1(pre));
        grid->addWidget(preBox, r, 1);
        grid->addWidget(new QLabel(T("AddressInsert"), l->parentWidget()), r, 2);
        postBox = new QLineEdit(l->parentWidget());
        postBox->setObjectName(QString::fromLatin1(post));
        grid->addWidget(postBox, r, 3);
    };
    row(0, "Ctrl", "edtCtrlPre", "edtCtrlPost", edtCtrlPre, edtCtrlPost);
    row(1, "Shift", "edtShiftPre", "edtShiftPost", edtShiftPre, edtShiftPost);
    row(2, "CtrlShift", "edtCtrlShiftPre", "edtCtrlShiftPost", edtCtrlShiftPre, edtCtrlShiftPost);
    l->addLayout(grid);
    l->addStretch(1);
}

// Builds the address bar boxes and the auto-complete choice. The three radio buttons have the
// group box as parent, which makes them exclude one another.
void TfrmOptions::BuildAddressBarPage() {
    QVBoxLayout* l = AddPage(AddressBar, "tsAddressBar");
    chkShowGo = AddCheck(l, "chkShowGo", "ShowGoButton");
    chkAddressNewWin = AddCheck(l, "chkAddressNewWin", "AddressNew");
    auto* group = new QGroupBox(T("UseAutoComplete"), l->parentWidget());
    group->setObjectName(QStringLiteral("gbAutoComplete"));
    auto* gl = new QVBoxLayout(group);
    rdoNoneAC = AddRadio(gl, "rdoNoneAC", "AutoCompleteNone");
    rdoIE4AC = AddRadio(gl, "rdoIE4AC", "AutoCompleteIE4");
    rdoIE5AC = AddRadio(gl, "rdoIE5AC", "AutoCompleteIE5");
    // Created without text; word wrap lets a long note grow downwards instead of widening the
    // dialog.
    lblACNote = new QLabel(group);
    lblACNote->setObjectName(QStringLiteral("lblACNote"));
    lblACNote->setWordWrap(true);
    gl->addWidget(lblACNote);
    gl->addStretch(1);
    l->addWidget(group, 1);
    // This is the other half of the link made in BuildNewTabsPage, and clicked keeps it from going
    // round in circles. Ticking the box checks row 4, whose itemChanged handler calls
    // setChecked(true); the box is already on and setChecked never emits clicked, so the chain
    // ends there. The list must exist by the time the box is clicked.
    connect(chkAddressNewWin, &QCheckBox::clicked, this, [this](bool on) {
        if (QListWidgetItem* item = clbNewTabs->item(4))
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
}

void TfrmOptions::BuildConfirmationsPage() {
    QVBoxLayout* l = AddPage(Confirmations, "tsConfirmation");
    chkConfirmCloseAll = AddCheck(l, "chkConfirmCloseAll", "ConfirmCloseAll");
    chkConfirmShutdown = AddCheck(l, "chkConfirmShutdown", "ConfirmShutdown");
    chkPopupKeeperNotify = AddCheck(l, "chkPopupKeeperNotify", "PopupKeeperNotify");
    l->addStretch(1);
}

void TfrmOptions::BuildFavoritesPage() {
    QVBoxLayout* l = AddPage(Favorites, "tsFavorites");
    chkBreakFavorites = AddCheck(l, "chkBreakFavorites", "BreakFavoritesMenu");
    chkUseCustomIcons = AddCheck(l, "chkUseCustomIcons", "UseCustomIcons");
    chkShowOpenAllFavorites = AddCheck(l, "chkShowOpenAllFavorites", "ShowOpenAllFavorites");
    l->addStretch(1);
}

// The list gets no rows here and takes all the height under the check box.
void TfrmOptions::BuildDefaultBrowserPage() {
    QVBoxLayout* l = AddPage(DefaultBrowser, "tsDefBrowser");
    chkDefaultBrowser = AddCheck(l, "chkDefaultBrowser", "AskDefaultBrowser");
    clbDefaultBrowser = new QListWidget(l->parentWidget());
    clbDefaultBrowser->setObjectName(QStringLiteral("clbDefaultBrowser"));
    l->addWidget(clbDefaultBrowser, 1);
}

void TfrmOptions::BuildGesturesPage() {
    QVBoxLayout* l = AddPage(Gestures, "tsGestures");
    chkUseMouseGestures = AddCheck(l, "chkUseMouseGestures", "UseMouseGestures");
    auto* row = new QHBoxLayout;
    lblGestureSensitivity = new QLabel(T("GestureSensitivity"), l->parentWidget());
    lblGestureSensitivity->setObjectName(QStringLiteral("lblGestureSensitivity"));
    GestureSpin = new QSpinBox(l->parentWidget());
    GestureSpin->setObjectName(QStringLiteral("GestureSpin"));
    // Setting the range also lifts the spin box from its initial 0 to 20, the same value
    // GesturePixels starts with in TOptionsSwitches. Values set later are clamped, so 10 would
    // show as 20 and 150 as 100.
    GestureSpin->setRange(20, 100);
    row->addWidget(lblGestureSensitivity);
    // The number box stands 10 pixels right of its label, however long the label is.
    row->addSpacing(10);
    row->addWidget(GestureSpin);
    row->addStretch(1);
    l->addLayout(row);
    l->addStretch(1);
    // Follows the same pattern as the title limit: the number can be edited only while the feature
    // is ticked.
    connect(chkUseMouseGestures, &QCheckBox::toggled, GestureSpin, &QWidget::setEnabled);
}

void TfrmOptions::BuildPrivacyScannerPage() {
    QVBoxLayout* l = AddPage(PrivacyScanner, "tsPrivacyScanner");
    auto* text = new QLabel(T("PrivacyScannerDesc"), l->parentWidget());
    // Without wrapping, the description would stand on one line and force the page to that width.
    text->setWordWrap(true);
    l->addWidget(text);
    auto* row = new QHBoxLayout;
    cmdGoodTerms = new QPushButton(T("ScannerGoodTerms"), l->parentWidget());
    cmdGoodTerms->setObjectName(QStringLiteral("cmdGoodTerms"));
    cmdBadTerms = new QPushButton(T("ScannerBadTerms"), l->parentWidget());
    cmdBadTerms->setObjectName(QStringLiteral("cmdBadTerms"));
    row->addWidget(cmdGoodTerms);
    row->addWidget(cmdBadTerms);
    row->addStretch(1);
    l->addLayout(row);
    l->addStretch(1);
    // The numbers 0 and 1 match GoodTerms and BadTerms in TfrmTermList::Mode, so the two have to
    // change together.
    connect(cmdGoodTerms, &QPushButton::clicked, this, [this] { OpenTermList(0); });
    connect(cmdBadTerms, &QPushButton::clicked, this, [this] { OpenTermList(1); });
}

// --- Tab colours --------------------------------------------------------------------------------

void TfrmOptions::PaintColorPanel(QFrame* panel, const QColor& color) {
    // Works on a copy of the panel's palette so that its other roles, such as those the frame line
    // is drawn with, stay as they were.
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    panel->setPalette(palette);
}

// Stores the colour and paints the swatch whichever scheme is chosen, but touches the preview only
// under the custom scheme. A colour set while another scheme is active is kept and appears when
// ColorSchemeClicked next runs with the custom one.
void TfrmOptions::SetCustomTabColor(const QColor& color) {
    customTab_ = color;
    PaintColorPanel(pnlTabColor, color);
    if (radColorCustom->isChecked()) ShowPreview(customTab_, customFont_);
}

// The font counterpart of SetCustomTabColor, with the same rule for the preview.
void TfrmOptions::SetCustomFontColor(const QColor& color) {
    customFont_ = color;
    PaintColorPanel(pnlFontColor, color);
    if (radColorCustom->isChecked()) ShowPreview(customTab_, customFont_);
}

// Changes only the inactive tab's colours on the sample strip; the running window's tabs are not
// touched.
void TfrmOptions::ShowPreview(const QColor& tab, const QColor& font) {
    pg->SetInactiveTabColor(tab);
    pg->SetInactiveFontColor(font);
}

// Brings the page in line with the chosen scheme from the buttons' current state, so it can be
// called at any time after the page is built. The last branch serves the reverse scheme and also
// the case where no button is checked.
void TfrmOptions::ColorSchemeClicked() {
    pnlCustomColors->setVisible(radColorCustom->isChecked());
    if (radColorCustom->isChecked())
        ShowPreview(customTab_, customFont_);
    else if (radColorStandard->isChecked())
        ShowPreview(SystemButtonFaceColor(), SystemWindowTextColor());
    else
        ShowPreview(SystemInactiveCaptionColor(), SystemHighlightTextColor());
}

void TfrmOptions::PreviewPageChanged() {
    // The selected tab always reads "Active Tab".
    const int active = pg->ActivePageIndex();
    // Every caption is rewritten because the tab that was active must change back too. With two
    // tabs and index 1 active, tab 0 becomes inactive and tab 1 active.
    for (int i = 0; i < pg->PageCount(); ++i)
        pg->SetCaption(i, T(i == active ? "ActiveTab" : "InactiveTab"));
}

// Lets the user pick the tab colour when the argument is true and the font colour when it is
// false, starting from the current one. The result goes through the setters so that the stored
// colour, the swatch and the preview stay in step.
void TfrmOptions::GetColor(bool tab) {
    QColorDialog dialog(tab ? customTab_ : customFont_, this);
    dialog.setObjectName(QStringLiteral("clr"));
    // Cancelling leaves the colour as it was; selectedColor holds a choice only after the dialog
    // is accepted.
    if (dialog.exec() != QDialog::Accepted) return;
    if (tab)
        SetCustomTabColor(dialog.selectedColor());
    else
        SetCustomFontColor(dialog.selectedColor());
}

// --- Start-up -----------------------------------------------------------------------------------

void TfrmOptions::StartupChoiceChanged() {
    // Both conditions must hold: with the setting locked, the field and button stay disabled even
    // when this choice is selected.
    const bool view = rdoStartupAmbixGroup->isChecked() && !Locked("StartupKeeperGroup");
    edtStartupAmbixGroup->setEnabled(view);
    cmdStartAmbixGroup->setEnabled(view);
}

// Lets the user pick the file opened at start-up, beginning in the views folder. Only the text
// field changes here.
void TfrmOptions::ChooseStartupView() {
    const QString folder = GetViewsFolder(&options_);
    // Makes the folder, with any missing parents, so that the file dialog has a place to open in;
    // an existing folder is left alone.
    QDir().mkpath(folder);
    QFileDialog dialog(this, T("ChooseStartupKeeperGroup"), folder);
    dialog.setObjectName(QStringLiteral("ofnAmbixGroup"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString filter = T("KeeperGroupFilter");
    // The text holds a name and its patterns split by a bar, while Qt wants the patterns in
    // brackets and split by spaces. For example, "Name|*.abc;*.def" has its bar at 4 and becomes
    // "Name (*.abc *.def)". A text without a bar is passed on unchanged.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    dialog.setNameFilter(bar < 0
                             ? filter
                             : filter.left(bar) + QStringLiteral(" (") +
                                   filter.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                                   QLatin1Char(')'));
    // On cancel, the path already in the field stays.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    edtStartupAmbixGroup->setText(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}
