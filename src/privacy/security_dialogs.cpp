/*
 * Builds the settings dialogs and the privacy report out of plain widgets, with the zone manager
 * as the store behind the settings. The rule choosers are filled from the stored choices when a
 * dialog is made and written back only by accept(), so Cancel leaves the rules as they were. Site
 * changes take another path: adding or removing one goes to the zone manager at once and the list
 * is then read again, so Cancel does not undo it. The report shows the records it is handed and
 * changes nothing.
 */
#include "privacy/security_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/page_text.h"
#include "core/string_loader.h"
#include "platform/zones/zone_manager.h"
#include "ui/bars/bar_texts.h"
#include "widgets/accessibility.h"

namespace {

QString Main(const char* key) {
    return bars::MainText(QString::fromLatin1(key));
}

QString Global(const char* key) {
    return bars::GlobalText(QString::fromLatin1(key));
}

// The key serves twice: in the text key of the rule's hint and in the object name of its chooser.
// Scripting gives "SecurityScriptingHint" and "cbRuleScripting", so a changed key needs a matching
// text.
const char* RuleKey(TZoneRule rule) {
    switch (rule) {
        case TZoneRule::Scripting:
            return "Scripting";
        case TZoneRule::ActiveX:
            return "ActiveX";
        case TZoneRule::Cookies:
            return "Cookies";
        case TZoneRule::SessionCookies:
            return "SessionCookies";
    }
    // Reached only by a value outside the enumeration. As the switch has no default label,
    // compilers can warn when a new rule is left out of it.
    return "Scripting";
}

// The rule's name: the short part of its menu hint ("Scripting|Sets whether ...").
QString RuleName(TZoneRule rule) {
    return ShortHint(bars::MainText(QStringLiteral("Security") +
                                    QString::fromLatin1(RuleKey(rule)) + QStringLiteral("Hint")));
}

// The zones offered for a site, in the order of the drop-down list; the first one is preselected.
constexpr int kMappableZones[] = {platform::kZoneIntranet, platform::kZoneTrusted,
                                  platform::kZoneRestricted};

}  // namespace

// The zone manager is borrowed, not owned. It must outlive the dialog, because accept() and the
// site buttons still call it.
ZoneRulesDialog::ZoneRulesDialog(TIEZoneMgr* zones, QWidget* parent)
    : QDialog(parent), zones_(zones) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

QString ZoneRulesDialog::RuleBoxName(TZoneRule rule) {
    return QStringLiteral("cbRule") + QString::fromLatin1(RuleKey(rule));
}

// Every chooser made here is also recorded in boxes_, the list accept() walks; a box left out of
// it would show a choice that OK never stores.
void ZoneRulesDialog::AddRules(QVBoxLayout* layout, const QString& heading,
                               const QList<TZoneRule>& rules) {
    layout->addWidget(new QLabel(heading, this));
    auto* form = new QFormLayout;
    for (TZoneRule rule : rules) {
        auto* box = new QComboBox(this);
        box->setObjectName(RuleBoxName(rule));
        // The items are added in the order of the enumeration, so an item's index equals its
        // choice: 0 Enable, 1 Prompt, 2 Disable. Both the selection below and the comparison in
        // accept() depend on this.
        for (int choice = zcAllow; choice <= zcDisallow; ++choice)
            box->addItem(zones_->ChoiceLabel(choice), choice);
        box->setCurrentIndex(zones_->GetRuleChoice(rule));
        // The row's label is the box's buddy: on this desktop a screen reader names a
        // drop-down list after the label it is labelled by, and reads its choice as its value.
        form->addRow(RuleName(rule), box);
        boxes_.append({rule, box});
    }
    layout->addLayout(form);
}

void ZoneRulesDialog::AddButtons(QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Global("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(Global("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    // accept() is virtual, so this connection runs ZoneRulesDialog::accept and the rules are
    // stored before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Writes only the rules whose choice differs from the stored one. A stored policy with an unknown
// number, such as 2, is shown as Enable; as long as the user leaves that box alone, the number
// stays as it is instead of being replaced by 0.
void ZoneRulesDialog::accept() {
    for (const auto& [rule, box] : boxes_) {
        if (box->currentIndex() != zones_->GetRuleChoice(rule))
            zones_->SetRuleChoice(rule, box->currentData().toInt());
    }
    QDialog::accept();
}

SecuritySettingsDialog::SecuritySettingsDialog(TIEZoneMgr* zones, QWidget* parent)
    : ZoneRulesDialog(zones, parent) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(Main("SecuritySettingsCaption"));
    auto* layout = new QVBoxLayout(this);

    auto* sitesLabel = new QLabel(Main("SecuritySitesLabel"), this);
    layout->addWidget(sitesLabel);
    sites_ = new QTreeWidget(this);
    sites_->setObjectName(QStringLiteral("lvSites"));
    sites_->setColumnCount(2);
    // Hidden from sight, the column names are still read out with each cell.
    sites_->setHeaderLabels({Main("SecuritySiteColumn"), Main("SecurityZoneColumn")});
    sites_->setAccessibleName(accessibility::NameFromCaption(sitesLabel->text()));
    // The label's shortcut key moves the focus to its buddy, here the list.
    sitesLabel->setBuddy(sites_);
    sites_->setHeaderHidden(true);
    sites_->setRootIsDecorated(false);
    sites_->setSelectionMode(QAbstractItemView::SingleSelection);
    sites_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(sites_);

    auto* row = new QHBoxLayout;
    auto* siteLabel = new QLabel(Main("SecuritySiteLabel"), this);
    site_ = new QLineEdit(this);
    site_->setObjectName(QStringLiteral("edSite"));
    siteLabel->setBuddy(site_);
    auto* zoneLabel = new QLabel(Main("SecurityZoneLabel"), this);
    zone_ = new QComboBox(this);
    zone_->setObjectName(QStringLiteral("cbZone"));
    // The zone number travels as the item's data, since the index is merely a position in
    // kMappableZones; AddSite reads the data.
    for (int zone : kMappableZones) zone_->addItem(zones_->ZoneDisplayName(zone), zone);
    zoneLabel->setBuddy(zone_);
    auto* add = new QPushButton(Main("SecurityAddSite"), this);
    add->setObjectName(QStringLiteral("btnAddSite"));
    auto* remove = new QPushButton(Main("SecurityRemoveSite"), this);
    remove->setObjectName(QStringLiteral("btnRemoveSite"));
    row->addWidget(siteLabel);
    row->addWidget(site_, 1);
    row->addWidget(zoneLabel);
    row->addWidget(zone_);
    row->addWidget(add);
    row->addWidget(remove);
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, &SecuritySettingsDialog::AddSite);
    connect(remove, &QPushButton::clicked, this, &SecuritySettingsDialog::RemoveSite);
    // The button follows the current row. FillSites clears the list, which leaves no current row,
    // so the button is disabled again after each change.
    connect(sites_, &QTreeWidget::currentItemChanged, this,
            [this, remove](QTreeWidgetItem* item) { remove->setEnabled(item != nullptr); });
    // The signal comes only with a change of row, so the state for a list without a current row
    // has to be set by hand.
    remove->setEnabled(false);

    AddRules(
        layout, Main("SecurityRulesLabel"),
        {TZoneRule::Scripting, TZoneRule::ActiveX, TZoneRule::Cookies, TZoneRule::SessionCookies});
    AddButtons(layout);
    FillSites();
    resize(520, 420);
}

// Rebuilds the list from the manager's mappings, so it shows what is really stored, also after a
// refused change.
void SecuritySettingsDialog::FillSites() {
    sites_->clear();
    for (const auto& [pattern, zone] : zones_->SiteMappings()) {
        // Created with the tree as its parent, the item adds itself to the list and is owned by
        // it; clear() deletes it.
        auto* item = new QTreeWidgetItem(sites_, {pattern, zones_->ZoneDisplayName(zone)});
        // The second column holds just the zone's name; RemoveSite needs the number, which is kept
        // here.
        item->setData(0, Qt::UserRole, zone);
    }
    // This sorts once. The rows are not kept in order as they are inserted, so it has to follow
    // the loop.
    sites_->sortItems(0, Qt::AscendingOrder);
}

void SecuritySettingsDialog::AddSite() {
    const QString text = site_->text().trimmed();
    if (text.isEmpty()) return;
    // A whole address stands for its site.
    QString pattern = platform::NormalizedPattern(text);
    // The text is tried as a pattern first, and only when that gives nothing as an address to be
    // cut down to its site.
    if (pattern.isEmpty()) pattern = platform::SitePatternOf(text);
    // An empty pattern stops the test before the manager is called. Any result other than 0 counts
    // as a refusal, also the 1 that stands for a missing manager.
    if (pattern.isEmpty() || zones_->AddPatternToZone(pattern, zone_->currentData().toInt()) != 0) {
        // The message box may take its text for rich text, so typed markup is escaped to be shown
        // as characters. The input stays in the field for correction; it is cleared only after
        // success.
        QMessageBox::warning(this, windowTitle(),
                             Main("SecuritySiteRefused").arg(text.toHtmlEscaped()));
        return;
    }
    site_->clear();
    FillSites();
}

void SecuritySettingsDialog::RemoveSite() {
    const QTreeWidgetItem* item = sites_->currentItem();
    if (!item) return;
    // The result is not looked at: a mapping the manager would not delete simply appears again in
    // the refilled list. The item must not be used after FillSites, which deletes it.
    zones_->RemoveSiteFromZone(item->text(0), item->data(0, Qt::UserRole).toInt());
    FillSites();
}

PrivacySettingsDialog::PrivacySettingsDialog(TIEZoneMgr* zones, QWidget* parent)
    : ZoneRulesDialog(zones, parent) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(Main("PrivacySettingsCaption"));
    auto* layout = new QVBoxLayout(this);
    // Nothing in it gains from more room: the window keeps its content's size, and window
    // managers draw no resize handle for it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // These are the same stored rules that the security settings show among theirs, so a change
    // made in one dialog appears in the other at its next opening.
    AddRules(layout, Main("PrivacyRulesLabel"), {TZoneRule::Cookies, TZoneRule::SessionCookies});
    AddButtons(layout);
}

PrivacyReportDialog::PrivacyReportDialog(const QString& pageUrl,
                                         const QList<platform::PrivacyRecord>& records,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QString::fromLatin1(kName));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(Main("PrivacyReportCaption"));
    auto* layout = new QVBoxLayout(this);
    auto* page = new QLabel(pagetext::Line(pageUrl), this);
    page->setObjectName(QStringLiteral("lblPage"));
    // The address comes from the page. Left to detect the format itself, the label could lay out
    // markup in it instead of showing the characters.
    page->setTextFormat(Qt::PlainText);
    layout->addWidget(page);
    auto* listLabel = new QLabel(Main("PrivacyReportLabel"), this);
    layout->addWidget(listLabel);
    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("lvPrivacyRecords"));
    list->setColumnCount(2);
    list->setHeaderLabels({Main("PrivacyReportAddressColumn"), Main("PrivacyReportCookiesColumn")});
    list->setAccessibleName(accessibility::NameFromCaption(listLabel->text()));
    listLabel->setBuddy(list);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A tree's last column stretches by default. Switched off, the cookie column keeps the width
    // of its content and the address column takes the rest.
    list->header()->setStretchLastSection(false);
    for (const platform::PrivacyRecord& record : records) {
        // A record without refused cookies is listed too, with an empty second cell.
        new QTreeWidgetItem(
            list, {pagetext::Line(record.url, pagetext::kMessageChars),
                   record.cookiesRefused ? Main("PrivacyReportCookiesRefused") : QString()});
    }
    // The width is measured from the rows, so this comes after the loop that adds them.
    list->resizeColumnToContents(1);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(Global("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 380);
}
