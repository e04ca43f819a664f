/*
 * Drives the security menu: it binds the menu items to their actions and brings captions, icons
 * and visibility up to date each time the menu opens. The zone manager object answers which zone
 * an address is in and stores rules and site mappings, while each tab keeps a copy of its own
 * zone. That copy goes stale when mappings change, so adding or removing a site and closing the
 * settings dialog all end in RefreshTabZones. ConnectCommands has to run once the bars and
 * commands exist, or nothing is bound.
 */
#include "privacy/security_commands.h"

#include "widgets/commands.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include <QAction>
#include <QMenu>

#include "browser/keeper_browser.h"
#include "platform/zones/zone_manager.h"
#include "privacy/cookie_viewer.h"
#include "privacy/security_dialogs.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/bars/bar_texts.h"
#include "ui/bars/bars.h"
#include "widgets/image_lists.h"

namespace {

// The blank page has no site that could be put into a zone.
constexpr char kBlank[] = "about:blank";

// A [MAIN] text with its "%s" filled.
QString Formatted(const char* key, const QString& value) {
    QString text = bars::MainText(QString::fromLatin1(key));
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0) text.replace(at, 2, value);
    return text;
}

// Joins a zone rule with the name of its submenu and the key of its caption, so binding and
// refreshing can share one table.
struct RuleItems {
    TZoneRule rule;
    const char* submenu;
    const char* caption;
};
constexpr RuleItems kRuleItems[] = {
    {TZoneRule::Scripting, "pmSecurityScripting", "SecurityScripting"},
    {TZoneRule::ActiveX, "pmSecurityActiveX", "SecurityActiveX"},
    {TZoneRule::Cookies, "pmSecurityCookies", "SecurityCookies"},
    {TZoneRule::SessionCookies, "pmSecuritySessionCookies", "SecuritySessionCookies"},
};
// Indexed by the choice's numeric value, so the order has to match zcAllow to zcDisallow.
constexpr const char* kChoiceSuffix[] = {"Allow", "Query", "Disallow"};

// "pmSecurityScripting" with the query choice gives "pmSecurityScriptingQuery". The same name is
// used to bind the item and later to tick it.
QString ChoiceItemName(const char* submenu, int choice) {
    return QString::fromLatin1(submenu) + QString::fromLatin1(kChoiceSuffix[choice]);
}

// This platform's menus draw pictures and check marks alike, so the rule submenus for cookies
// stay hidden and the privacy items show, as with the newer common controls.
constexpr bool kModernMenus = true;

// Null when the tab, its browser or the engine is missing, so callers need only one test.
platform::BrowserEngine* EngineOf(const TBrowserTab* tab) {
    return tab && tab->Browser() ? tab->Browser()->Engine() : nullptr;
}

}  // namespace

// The window's widget becomes the parent and so destroys this object with itself. The context's
// window is used without a test and must not be null. The three choice labels are read once here
// and handed to the zone manager.
TSecurityCommands::TSecurityCommands(const TFeatureContext& context)
    : QObject(context.window->Widget()),
      context_(context),
      window_(context.window->Widget()),
      zones_(std::make_unique<TIEZoneMgr>(&platform::ZoneManager::instance(),
                                          bars::MainText(QStringLiteral("SecurityAllow")),
                                          bars::MainText(QStringLiteral("SecurityQuery")),
                                          bars::MainText(QStringLiteral("SecurityDisallow")))) {}

// Defined here because deleting through the unique_ptr needs the complete type of the zone
// manager.
TSecurityCommands::~TSecurityCommands() = default;

// Null without bars, so callers test the result before using it.
QAction* TSecurityCommands::Item(const char* name) const {
    return context_.bars ? context_.bars->action(QString::fromLatin1(name)) : nullptr;
}

// Returns without binding anything when the bars or the commands are missing. Tabs may be missing,
// since the handlers test for them when they run.
void TSecurityCommands::ConnectCommands() {
    TBars* bars = context_.bars;
    TCommands* commands = context_.commands;
    if (!bars || !commands) return;
    const auto bind = [this, commands](const char* name, std::function<void()> run) {
        commands->Bind(name, this, std::move(run));
    };
    // After the captions are loaded from the language file.
    commands->BindMenu("pmSecurity", this, [this](QMenu*) { SecurityPopup(); });
    for (const RuleItems& items : kRuleItems) {
        for (int choice = zcAllow; choice <= zcDisallow; ++choice) {
            const QByteArray name = ChoiceItemName(items.submenu, choice).toLatin1();
            const TZoneRule rule = items.rule;
            // Rule and choice are captured by value, because the loop variables are gone by the
            // time the item is clicked.
            bind(name.constData(),
                 [this, rule, choice] { ChangePolicy(rule, static_cast<TZoneChoice>(choice)); });
        }
    }
    bind("pmSecurityAddIntra", [this] { AddActiveSite(platform::kZoneIntranet); });
    bind("pmSecurityAddTrusted", [this] { AddActiveSite(platform::kZoneTrusted); });
    bind("pmSecurityAddRestricted", [this] { AddActiveSite(platform::kZoneRestricted); });
    bind("pmSecurityRemove", [this] { RemoveActiveSite(); });
    bind("pmSecuritySettings", [this] { OpenSecuritySettings(); });
    bind("pmSecurityPrivacy", [this] { OpenPrivacySettings(); });
    bind("pmSecurityPrivacyReport",
         [this] { ShowPrivacyReport(context_.tabs ? context_.tabs->ActiveTab() : nullptr); });
    bind("pmSecurityCookiesReport",
         [this] { ShowCookieReport(context_.tabs ? context_.tabs->ActiveTab() : nullptr); });
    // The privacy policy scanner is not part of this program: its item does nothing.
    bind("pmSecurityPrivacyScanner", [] {});
    connect(bars, &TBars::securitySettingsRequested, this,
            &TSecurityCommands::OpenSecuritySettings);
    connect(bars, &TBars::privacyReportRequested, this,
            [this] { ShowPrivacyReport(context_.tabs ? context_.tabs->ActiveTab() : nullptr); });
}

// Works the zone out anew from the tab's current address and stores it in the tab. The first
// SetZone takes effect before the zone manager is asked. Without a tab the result is the unknown
// zone.
int TSecurityCommands::UpdateTabZone(TBrowserTab* tab) {
    if (!tab) return platform::kZoneUnknown;
    tab->SetZone(platform::kZoneMyComputer);
    tab->SetZone(zones_->ZoneOfUrl(tab->CurrentURL()));
    return tab->Zone();
}

// A mapping can cover sites open in several tabs, so all of them are worked out again. The status
// indicators follow last, when the tabs hold their new zones.
void TSecurityCommands::RefreshTabZones() {
    TTabManager* tabs = context_.tabs;
    if (!tabs) return;
    const QList<TBrowserTab*> all = tabs->AllTabs();
    for (auto it = all.crbegin(); it != all.crend(); ++it) UpdateTabZone(*it);
    context_.window->UpdateStatusIndicators();
}

// Works out the active tab's zone first, since nearly everything below depends on it; the stored
// zone may be older than the last change of the mappings.
void TSecurityCommands::SecurityPopup() {
    TBrowserTab* tab = context_.tabs ? context_.tabs->ActiveTab() : nullptr;
    const int zone = UpdateTabZone(tab);
    const bool isInternet = zone == platform::kZoneInternet;
    // Only a site in the Internet zone is offered for adding.
    const bool canAdd = isInternet && tab && tab->CurrentURL() != QLatin1String(kBlank);
    const ImageList pictures = LoadImageList(ImageListId::Zones);

    if (QAction* current = Item("pmSecurityCurrent")) {
        current->setText(Formatted("SecurityCurrentZone", zones_->ZoneDisplayName(zone)));
        // Picture indexes below the padlock belong to the zones. A zone outside that range, such
        // as a negative one, gets an empty icon instead of a wrong picture.
        current->setIcon(zone >= 0 && zone < ZoneImage::Padlock ? pictures.Icon(zone) : QIcon());
        if (QMenu* menu = context_.bars->menu(QStringLiteral("pmSecurity")))
            menu->setDefaultAction(current);
    }
    // Pairs each item with the zone it adds to; these pairs have to agree with the bindings in
    // ConnectCommands, or the caption would name another zone than the click uses.
    const std::pair<const char*, int> adds[] = {
        {"pmSecurityAddIntra", platform::kZoneIntranet},
        {"pmSecurityAddRestricted", platform::kZoneRestricted},
        {"pmSecurityAddTrusted", platform::kZoneTrusted}};
    for (const auto& [name, target] : adds) {
        QAction* add = Item(name);
        if (!add) continue;
        add->setVisible(canAdd);
        const QString zoneName = zones_->ZoneDisplayName(target);
        add->setText(Formatted("SecurityAdd", zoneName));
        add->setStatusTip(Formatted("SecurityAddHint", zoneName));
        add->setToolTip(add->statusTip());
    }
    if (QAction* remove = Item("pmSecurityRemove")) {
        // The two zones tested here are the ones for which nothing is offered for removal.
        remove->setVisible(zone != platform::kZoneMyComputer && zone != platform::kZoneInternet);
        const QString zoneName = zones_->ZoneDisplayName(zone);
        remove->setText(Formatted("SecurityRemove", zoneName));
        remove->setStatusTip(Formatted("SecurityRemoveHint", zoneName));
        remove->setToolTip(remove->statusTip());
    }
    for (const RuleItems& items : kRuleItems) {
        QMenu* submenu = context_.bars->menu(QString::fromLatin1(items.submenu));
        if (!submenu) continue;
        const bool cookieRule =
            items.rule == TZoneRule::Cookies || items.rule == TZoneRule::SessionCookies;
        // In the Internet zone the scripting and ActiveX submenus show. The two cookie submenus
        // stay hidden while kModernMenus is true, whatever the zone.
        const bool visible = isInternet && !(cookieRule && kModernMenus);
        submenu->menuAction()->setVisible(visible);
        if (!visible) continue;
        // Read again at each opening, so the caption and the tick show the current setting even if
        // it was changed elsewhere.
        const TZoneChoice choice = zones_->GetRuleChoice(items.rule);
        const QString caption = Formatted(items.caption, zones_->ChoiceLabel(choice));
        submenu->setTitle(caption);
        submenu->menuAction()->setText(caption);
        if (QAction* mark = Item(ChoiceItemName(items.submenu, choice).toLatin1().constData()))
            mark->setChecked(true);
    }
    for (const char* name : {"pmSecurityPrivacy", "pmSecurityPrivacyReport"})
        if (QAction* item = Item(name)) item->setVisible(kModernMenus);
    if (QAction* report = Item("pmSecurityPrivacyReport")) {
        // The report's icon repeats what the status bar shows: a warning when the privacy panel
        // has a picture, that is an index of 0 or more, and none when the panel or the status bar
        // is missing.
        const TStatusPanel* privacy =
            context_.bars->StatusBar()
                ? context_.bars->StatusBar()->PanelAt(TStatusBar::PrivacyPanel)
                : nullptr;
        report->setIcon(privacy && privacy->ImageIndex() >= 0
                            ? pictures.Icon(ZoneImage::PrivacyWarning)
                            : QIcon());
    }
    for (const char* name :
         {"pmSecuritySettings", "pmSecurityCookiesReport", "pmSecurityPrivacyScanner"})
        if (QAction* item = Item(name)) item->setVisible(true);
}

// Changes what a zone permits, not which zone a site is in, so the tabs' zones need no refresh.
void TSecurityCommands::ChangePolicy(TZoneRule rule, TZoneChoice choice) {
    zones_->SetRuleChoice(rule, choice);
}

// All tabs are refreshed, not just the active one, since others may show the same site.
void TSecurityCommands::AddActiveSite(int zone) {
    TBrowserTab* tab = context_.tabs ? context_.tabs->ActiveTab() : nullptr;
    if (!tab) return;
    zones_->AddSiteToZone(tab->CurrentURL(), zone);
    RefreshTabZones();
}

void TSecurityCommands::RemoveActiveSite() {
    TBrowserTab* tab = context_.tabs ? context_.tabs->ActiveTab() : nullptr;
    if (!tab) return;
    const QString address = tab->CurrentURL();
    // The site as it was put into the zone: the mapping that puts it there, else its scheme and
    // host, as adding stores it.
    QString pattern = zones_->SiteMappingOf(address);
    if (pattern.isEmpty()) pattern = platform::SitePatternOf(address);
    // The zone is worked out before the mapping goes; afterwards the address could already count
    // as part of another zone.
    zones_->RemoveSiteFromZone(pattern, UpdateTabZone(tab));
    RefreshTabZones();
}

// The tabs are refreshed however the dialog was closed, because its result is not looked at.
void TSecurityCommands::OpenSecuritySettings() {
    SecuritySettingsDialog dialog(zones_.get(), window_);
    dialog.setFont(window_->font());
    dialog.exec();
    RefreshTabZones();
}

void TSecurityCommands::OpenPrivacySettings() {
    PrivacySettingsDialog dialog(zones_.get(), window_);
    dialog.setFont(window_->font());
    dialog.exec();
}

// Gives the dialog the address and the engine's records as they are at opening. A tab without an
// engine shows no dialog.
void TSecurityCommands::ShowPrivacyReport(TBrowserTab* tab) {
    if (!tab || !EngineOf(tab)) return;
    PrivacyReportDialog dialog(tab->CurrentURL(), EngineOf(tab)->privacyRecords(), window_);
    dialog.setFont(window_->font());
    dialog.exec();
}

void TSecurityCommands::ShowCookieReport(TBrowserTab* tab) {
    if (!tab || !EngineOf(tab)) return;
    // Gets the engine itself instead of its records, because the dialog reads them again after a
    // deletion.
    TCookieInfo dialog(EngineOf(tab), window_);
    // Replaces the font that the dialog's constructor set.
    dialog.setFont(window_->font());
    dialog.exec();
}
