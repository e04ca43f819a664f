/*
 * Translates between the program's rules and choices and the zone manager's action codes and
 * policy numbers. TIEZoneMgr checks for a missing manager and otherwise passes each request on,
 * with rules read from and written to the Internet zone whatever zone a page is in. It holds no
 * zone data of its own, so each answer reflects the manager's present state.
 */
#include "privacy/zones.h"

#include "platform/zones/zone_manager.h"

quint32 RuleActionCode(TZoneRule rule) {
    switch (rule) {
        case TZoneRule::Scripting:
            return platform::kActionRunScripts;
        case TZoneRule::ActiveX:
            return platform::kActionRunPlugins;
        case TZoneRule::Cookies:
            return platform::kActionPersistentCookies;
        case TZoneRule::SessionCookies:
            return platform::kActionSessionCookies;
    }
    return platform::kActionRunScripts;
}

TZoneChoice ChoiceFromPolicy(quint32 policy) {
    switch (policy) {
        case platform::kPolicyQuery:
            return zcQuery;
        case platform::kPolicyDisallow:
            return zcDisallow;
        default:
            return zcAllow;
    }
}

// The two scales part at the last step: zcDisallow is 2 but its policy is 3. A choice must
// therefore pass through here before it is stored, or Disable would be written as 2 and read back
// as Enable.
quint32 PolicyFromChoice(int choice) {
    switch (choice) {
        case zcQuery:
            return platform::kPolicyQuery;
        case zcDisallow:
            return platform::kPolicyDisallow;
        default:
            return platform::kPolicyAllow;
    }
}

// The labels stand in the order of TZoneChoice, because ChoiceLabel uses the choice as the index.
TIEZoneMgr::TIEZoneMgr(platform::ZoneManager* manager, const QString& allowLabel,
                       const QString& queryLabel, const QString& disallowLabel)
    : manager_(manager), labels_{allowLabel, queryLabel, disallowLabel} {}

int TIEZoneMgr::ZoneOfUrl(const QString& address) const {
    return manager_ ? manager_->MapUrlToZone(address) : platform::kZoneUnknown;
}

QString TIEZoneMgr::ZoneDisplayName(int zone) const {
    return manager_ ? platform::ZoneName(zone).trimmed() : QString();
}

int TIEZoneMgr::AddSiteToZone(const QString& address, int zone) {
    if (!manager_) return 1;
    // The address is cut down to its site here; AddPatternToZone hands its pattern on unchanged.
    const QString pattern = platform::SitePatternOf(address);
    if (pattern.isEmpty()) return -1;
    return manager_->SetZoneMapping(zone, pattern);
}

int TIEZoneMgr::RemoveSiteFromZone(const QString& pattern, int zone) {
    if (!manager_) return 1;
    return manager_->DeleteZoneMapping(zone, pattern);
}

int TIEZoneMgr::AddPatternToZone(const QString& pattern, int zone) {
    if (!manager_) return 1;
    return manager_->SetZoneMapping(zone, pattern);
}

// The pairs are copied out, so a caller may change mappings while walking the result.
QList<QPair<QString, int>> TIEZoneMgr::SiteMappings() const {
    QList<QPair<QString, int>> mappings;
    if (!manager_) return mappings;
    for (const platform::ZoneMapping& m : manager_->Table()->Mappings())
        mappings.append({m.pattern, m.zone});
    return mappings;
}

QString TIEZoneMgr::SiteMappingOf(const QString& address) const {
    return manager_ ? manager_->Table()->MatchingPattern(QUrl(address)) : QString();
}

TZoneChoice TIEZoneMgr::GetRuleChoice(TZoneRule rule) const {
    if (!manager_) return zcAllow;
    return ChoiceFromPolicy(
        manager_->ZoneActionPolicy(platform::kZoneInternet, RuleActionCode(rule)));
}

void TIEZoneMgr::SetRuleChoice(TZoneRule rule, int choice) {
    if (!manager_) return;
    manager_->SetZoneActionPolicy(platform::kZoneInternet, RuleActionCode(rule),
                                  PolicyFromChoice(choice));
}

QString TIEZoneMgr::ChoiceLabel(int choice) const {
    // The range is tested before the cast, which would turn -1 into a huge index.
    return choice >= zcAllow && choice <= zcDisallow ? labels_[std::size_t(choice)] : QString();
}
