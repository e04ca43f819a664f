// Security zones: the zone of each kind of address, the sites put into zones, the rules of the
// Internet zone and how their policies read as menu choices.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/registry/registry_store.h"
#include "platform/zones/frame_zones.h"
#include "platform/zones/zone_manager.h"
#include "privacy/zones.h"

using platform::Hive;
using platform::RegistryStore;
using platform::RegValue;
using platform::ZoneManager;

namespace {

// The members are built in the order they are declared, and each later one takes something from
// the one before: the store opens the folder, the manager holds the store's address and the zones
// object the manager's. Moving a member up would hand out a pointer to something not built yet.
// Each test gets a new fixture, so a mapping made in one test is not there in the next.
class ZonesTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a store without a
    // folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The site mappings a user made, as the store keeps them.
    void Map(const char* host, const char* scheme, int zone) {
        // Goes straight to the store and past zones_, so the host is kept exactly as spelt. The
        // host becomes a key, the scheme a value name in it and the zone that value's number. A
        // failed write marks the test as failed but only leaves this helper; the calling test goes
        // on.
        ASSERT_TRUE(store_.setValue(Hive::CurrentUser,
                                    platform::ZoneMapDomainsKey() + "\\" + QString(host),
                                    QString(scheme), RegValue::fromDWord(quint32(zone))));
    }
    QTemporaryDir dir_;
    RegistryStore store_{dir_.path()};
    ZoneManager manager_{&store_};
    // The three texts are the labels ChoiceLabel gives back for zcAllow, zcQuery and zcDisallow,
    // in that order.
    TIEZoneMgr zones_{&manager_, "Enable", "Prompt", "Disable"};
};

TEST_F(ZonesTest, EachKindOfAddressHasItsZone) {
    Map("mapped.example", "http", 4);
    Map("*.trusted.example", "https", 2);
    Map("*.anyscheme.example", "*", 1);
    // An exact host wins over a wildcard that also fits: this host is in zone 4 although
    // *.trusted.example would put it in zone 2.
    Map("exact.trusted.example", "https", 4);
    Map("127.0.0.1", "http", 4);
    Map("[2001:db8::5]", "http", 2);
    const struct {
        const char* address;
        int zone;
    } cases[] = {
        {"file:///home/user/page.html", 0},
        {"qrc:/lang/cveng.ini", 0},
        {"about:blank", 0},
        {"ABOUT:BLANK", 0},
        {"http://intranetbox/", 1},
        {"http://intranetbox.:8080/x", 1},
        {"http://localhost:3000/", 1},
        {"http://app.localhost/", 1},
        {"http://127.0.0.2/", 1},
        {"http://10.1.2.3/", 1},
        {"http://172.16.0.1/", 1},
        {"http://172.31.255.255/", 1},
        {"http://172.32.0.1/", 3},
        {"http://172.15.0.1/", 3},
        {"http://192.168.10.20/", 1},
        {"http://192.169.0.1/", 3},
        {"http://[::1]/", 1},
        {"http://[fd12:3456::1]/", 1},
        {"http://[fe80::1]/", 1},
        {"http://[::ffff:10.0.0.1]/", 1},
        {"http://[2001:db8::1]/", 3},
        {"http://[2001:db8::5]:81/", 2},
        {"http://www.example.com/", 3},
        {"https://www.example.com:8443/path?q", 3},
        {"http://mapped.example/page", 4},
        {"HTTP://MAPPED.EXAMPLE:8080/Page", 4},
        {"https://mapped.example/", 3},
        {"https://trusted.example/", 2},
        {"https://a.b.trusted.example/", 2},
        {"http://a.trusted.example/", 3},
        {"https://exact.trusted.example/", 4},
        {"ftp://x.anyscheme.example/", 1},
        {"http://127.0.0.1:9000/", 4},
        {"", -1},
        {"mailto:someone@example.com", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(zones_.ZoneOfUrl(QString::fromLatin1(c.address)), c.zone);
    }
}

// The position of a name in the array is its zone number, the same number that mappings and rules
// are stored under.
TEST_F(ZonesTest, ZonesHaveTheirNamesAndAMissingManagerKnowsNone) {
    const char* names[] = {"My Computer", "Local intranet", "Trusted sites", "Internet",
                           "Restricted sites"};
    for (int zone = 0; zone < 5; ++zone) EXPECT_EQ(zones_.ZoneDisplayName(zone), names[zone]);
    // One step outside the range on either side gives an empty name. A null QString equals an
    // empty one, so the comparison accepts both.
    EXPECT_EQ(zones_.ZoneDisplayName(-1), QString());
    EXPECT_EQ(zones_.ZoneDisplayName(5), QString());

    // With no manager, questions get a neutral answer (-1, an empty name, zcAllow), and adding or
    // removing gives 1. That differs both from 0 for success and from the -1 for an address that
    // cannot be mapped.
    TIEZoneMgr none(nullptr, "Enable", "Prompt", "Disable");
    EXPECT_EQ(none.ZoneOfUrl("http://www.example.com/"), -1);
    EXPECT_EQ(none.ZoneDisplayName(3), QString());
    EXPECT_EQ(none.AddSiteToZone("http://www.example.com/", 2), 1);
    EXPECT_EQ(none.RemoveSiteFromZone("http://www.example.com", 2), 1);
    EXPECT_EQ(none.GetRuleChoice(TZoneRule::Scripting), zcAllow);
    // The call has to be harmless without a manager, and reading the rule again shows that nothing
    // was kept.
    none.SetRuleChoice(TZoneRule::Scripting, zcDisallow);
    EXPECT_EQ(none.GetRuleChoice(TZoneRule::Scripting), zcAllow);
}

TEST_F(ZonesTest, AddingPutsSchemeAndHostIntoTheZoneAndRemovingTheSameSiteUndoesIt) {
    const struct {
        const char* address;
        int zone;
        const char* pattern;
    } cases[] = {
        {"https://Host.Example:8443/path/page?q=1#f", 2, "https://host.example"},
        {"http://www.example.com/", 4, "http://www.example.com"},
        {"http://intranet.example.org/a", 1, "http://intranet.example.org"},
        {"http://[2001:db8::7]:8080/", 4, "http://[2001:db8::7]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromLatin1(c.address);
        // Has to be read before the site is added, since removing the mapping must bring back this
        // zone and not a fixed one.
        const int before = zones_.ZoneOfUrl(address);
        EXPECT_EQ(zones_.AddSiteToZone(address, c.zone), 0);
        EXPECT_EQ(zones_.ZoneOfUrl(address), c.zone);
        // Another page of the site is in the zone too.
        EXPECT_EQ(zones_.ZoneOfUrl(platform::SitePatternOf(address) + "/other"), c.zone);
        EXPECT_EQ(zones_.SiteMappingOf(address), QString::fromLatin1(c.pattern));
        // Taken out by the pattern the tab's full address reduces to.
        EXPECT_EQ(zones_.RemoveSiteFromZone(zones_.SiteMappingOf(address), c.zone), 0);
        EXPECT_EQ(zones_.ZoneOfUrl(address), before);
        EXPECT_EQ(zones_.SiteMappingOf(address), QString());
    }
    // Removing a site takes away the host's key too, not just the value in it; otherwise empty
    // keys would still be listed here.
    EXPECT_TRUE(store_.subKeyNames(Hive::CurrentUser, platform::ZoneMapDomainsKey()).isEmpty());
}

TEST_F(ZonesTest, WhatCannotBeMappedIsRefused) {
    // The text has no scheme and host to make a pattern from, and neither has about:blank, so both
    // get -1 and nothing is stored.
    EXPECT_EQ(zones_.AddSiteToZone("not an address", 2), -1);
    EXPECT_EQ(zones_.AddSiteToZone("about:blank", 2), -1);
    // Only Local intranet, Trusted and Restricted sites take sites.
    EXPECT_EQ(zones_.AddSiteToZone("http://www.example.com/", 3), -1);
    EXPECT_EQ(zones_.AddSiteToZone("http://www.example.com/", 0), -1);
    // Removing a site from a zone it is not in changes nothing.
    ASSERT_EQ(zones_.AddSiteToZone("http://www.example.com/", 4), 0);
    // The first call names a mapped site with the wrong zone, the second an unmapped site with a
    // zone in use. The test asks only for a result other than 0, so callers should not count on a
    // particular number.
    EXPECT_NE(zones_.RemoveSiteFromZone("http://www.example.com", 2), 0);
    EXPECT_NE(zones_.RemoveSiteFromZone("http://other.example.com", 4), 0);
    EXPECT_EQ(zones_.ZoneOfUrl("http://www.example.com/"), 4);
    // A site is in one zone at a time.
    ASSERT_EQ(zones_.AddSiteToZone("http://www.example.com/x", 2), 0);
    // The second add moved the site from zone 4 to zone 2 with no removal in between.
    EXPECT_EQ(zones_.ZoneOfUrl("http://www.example.com/"), 2);
}

// An empty result means the text is refused. A pattern with a port, path or user name is turned
// down here, not trimmed, while AddSiteToZone accepts a full address and cuts it down itself.
TEST_F(ZonesTest, PatternsAreReadInOneForm) {
    const struct {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"HTTP://WWW.Example.COM", "http://www.example.com"},
        {" https://*.Example.com ", "https://*.example.com"},
        {"*://host", "*://host"},
        {"http://[2001:DB8::1]", "http://[2001:db8::1]"},
        {"http://host/path", ""},
        {"http://host:80", ""},
        {"http://*", ""},
        {"http://a.*.b", ""},
        {"ht*p://host", ""},
        {"host", ""},
        {"http://user@host", ""},
        // The host in its canonical form, however it was written.
        {"http://bad.test.", "http://bad.test"},
        {"https://*.Example.com.", "https://*.example.com"},
        {"http://127.2", "http://127.0.0.2"},
        {"http://2130706434", "http://127.0.0.2"},
        {"http://0x7f.0.0.1", "http://127.0.0.1"},
        {"http://127.0.0.2.", "http://127.0.0.2"},
        {"http://[::ffff:127.0.0.2]", "http://127.0.0.2"},
        {"http://[0:0::FFFF:7f00:2]", "http://127.0.0.2"},
        {"http://B\u00fccher.example", "http://xn--bcher-kva.example"},
        // A wildcard stands for names, which an IP address has none of.
        {"http://*.127.0.0.1", ""},
        {"http://*.10.1", ""},
        {"http://[bad.test]", ""},
        {"http://[127.0.0.1]", ""},
        {"http://.", ""},
        {"http://*..", ""},
    };
    // The input becomes a QString through its const char* constructor, which reads UTF-8, as the
    // name with the umlaut needs. The expected patterns are plain ASCII, so Latin-1 is enough for
    // them.
    for (const auto& c : cases)
        EXPECT_EQ(platform::NormalizedPattern(c.text), QString::fromLatin1(c.pattern)) << c.text;
}

TEST(ZoneHosts, EverySpellingOfAHostHasOneCanonicalForm) {
    // Hexadecimal and octal parts count as numbers: 0177 is 127, and 0x7F000002 is 2130706434,
    // both leading to 127.0.0.2. An IPv4 address inside an IPv6 one comes out as IPv4: 7f00:2
    // holds the bytes 127, 0, 0 and 2. The largest IPv4 number is 4294967295, so 4294967296 is one
    // too many.
    const struct {
        const char* host;
        const char* canonical;
        bool isAddress;
    } cases[] = {
        {"Evil.Test", "evil.test", false},
        {"evil.test.", "evil.test", false},
        {"evil.test..", "evil.test", false},
        {"LOCALHOST.", "localhost", false},
        {"127.0.0.2", "127.0.0.2", true},
        {"127.0.0.2.", "127.0.0.2", true},
        {"127.2", "127.0.0.2", true},
        {"2130706434", "127.0.0.2", true},
        {"0x7F000002", "127.0.0.2", true},
        {"0177.0.0.2", "127.0.0.2", true},
        {"::ffff:127.0.0.2", "127.0.0.2", true},
        {"[::FFFF:7f00:2]", "127.0.0.2", true},
        {"[2001:DB8:0::1]", "2001:db8::1", true},
        {"2001:db8::1", "2001:db8::1", true},
        {"[::1]", "::1", true},
        {"b\u00fccher.example.", "xn--bcher-kva.example", false},
        // Too large for an IPv4 address: a name.
        {"4294967296", "4294967296", false},
        {"", "", false},
        {"..", "", false},
        {"[evil.test]", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // Starts as the opposite of the expected answer, so a call that leaves the flag unset
        // fails the check.
        bool isAddress = !c.isAddress;
        EXPECT_EQ(platform::CanonicalHost(QString::fromUtf8(c.host), &isAddress),
                  QString::fromLatin1(c.canonical));
        EXPECT_EQ(isAddress, c.isAddress);
    }
}

// Mappings spelt as another program may store them match the addresses of their sites however
// the address spells the host.
TEST_F(ZonesTest, MappingsAndAddressesMatchWhateverSpellingEitherUses) {
    Map("127.2", "http", 4);
    Map("2130706435", "*", 2);
    Map("bad.test.", "http", 4);
    Map("LOCALHOST.", "http", 4);
    Map("*.wild.test.", "*", 4);
    Map("[::ffff:10.9.8.7]", "https", 2);
    const struct {
        const char* address;
        int zone;
        const char* pattern;
    } cases[] = {
        {"http://127.0.0.2/", 4, "http://127.0.0.2"},
        {"http://127.2:8080/x", 4, "http://127.0.0.2"},
        {"http://2130706434/", 4, "http://127.0.0.2"},
        {"http://[::ffff:127.0.0.2]/", 4, "http://127.0.0.2"},
        {"http://[::ffff:7f00:2]:8801/", 4, "http://127.0.0.2"},
        {"http://127.0.0.2./", 4, "http://127.0.0.2"},
        {"https://127.0.0.2/", 1, ""},
        {"ftp://127.0.0.3/", 2, "*://127.0.0.3"},
        {"http://[::ffff:127.0.0.3]/", 2, "*://127.0.0.3"},
        {"http://bad.test/", 4, "http://bad.test"},
        {"http://BAD.test.:81/", 4, "http://bad.test"},
        {"http://localhost/", 4, "http://localhost"},
        {"http://localhost.:8801/", 4, "http://localhost"},
        {"http://a.wild.test./", 4, "*://*.wild.test"},
        {"https://wild.test/", 4, "*://*.wild.test"},
        {"https://10.9.8.7/", 2, "https://10.9.8.7"},
        {"https://[::ffff:a09:807]/", 2, "https://10.9.8.7"},
        // An address inside a blob: or filesystem: address is the site that made it.
        {"blob:http://bad.test./d4a7f1e2", 4, "http://bad.test"},
        {"filesystem:http://127.2/temporary/x.html", 4, "http://127.0.0.2"},
        {"blob:https://www.example.com/d4a7f1e2", 3, ""},
        {"blob:file:///home/user/page.html", 0, ""},
        {"blob:null/d4a7f1e2", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(zones_.ZoneOfUrl(QString::fromLatin1(c.address)), c.zone);
        EXPECT_EQ(zones_.SiteMappingOf(QString::fromLatin1(c.address)),
                  QString::fromLatin1(c.pattern));
    }
    // Each mapping is listed once, in its canonical form.
    QStringList listed;
    for (const auto& [pattern, zone] : zones_.SiteMappings()) listed << pattern;
    // Sorted so that the test does not depend on the order in which the mappings are listed.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"*://*.wild.test", "*://127.0.0.3", "http://127.0.0.2",
                                   "http://bad.test", "http://localhost", "https://10.9.8.7"}));
}

TEST_F(ZonesTest, AddingOrRemovingASiteCoversEveryStoredSpellingOfItsHost) {
    Map("bad.test.", "http", 4);
    Map("127.2", "http", 4);
    // Two spellings of one site: the canonical one, as this program writes it, holds.
    Map("bad.test", "http", 2);
    EXPECT_EQ(zones_.ZoneOfUrl("http://bad.test/"), 2);
    // Three keys are stored but only two sites are listed, as bad.test. and bad.test count as one.
    EXPECT_EQ(zones_.SiteMappings().size(), 2);

    // Taken out of the zone by the pattern the settings list: every spelling goes.
    EXPECT_EQ(zones_.RemoveSiteFromZone("http://bad.test", 2), 0);
    // Removal reaches only the spellings stored with the zone it names. Once the zone 2 entry is
    // gone, the entry for bad.test. in zone 4 decides, and it takes a second removal that names
    // zone 4 to bring the site back to zone 3.
    EXPECT_EQ(zones_.ZoneOfUrl("http://bad.test/"), 4);
    EXPECT_EQ(zones_.RemoveSiteFromZone("http://bad.test", 4), 0);
    EXPECT_EQ(zones_.ZoneOfUrl("http://bad.test./"), 3);
    // Nothing is left to remove, so a repeated removal reports something other than 0.
    EXPECT_NE(zones_.RemoveSiteFromZone("http://bad.test", 4), 0);

    // Put into another zone by any spelling, the site has one mapping, in canonical form.
    EXPECT_EQ(zones_.AddSiteToZone("http://[::ffff:7f00:2]:8080/page", 2), 0);
    EXPECT_EQ(zones_.ZoneOfUrl("http://127.2/"), 2);
    // Adding replaced the key 127.2 and its zone 4 with one canonical key. The keys of bad.test
    // went with the removals above, so this is the only one left.
    EXPECT_EQ(store_.subKeyNames(Hive::CurrentUser, platform::ZoneMapDomainsKey()),
              QStringList({"127.0.0.2"}));
    EXPECT_EQ(zones_.RemoveSiteFromZone("http://127.0.0.2", 2), 0);
    // With the mapping gone the address is judged by its kind again, and loopback addresses belong
    // to zone 1.
    EXPECT_EQ(zones_.ZoneOfUrl("http://127.0.0.2/"), 1);
    EXPECT_TRUE(store_.subKeyNames(Hive::CurrentUser, platform::ZoneMapDomainsKey()).isEmpty());
}

// Inside a page whose scripts run, a frame from a Restricted site gets no document, and no
// script comes from such a site or runs for a frame whose zone refuses scripts.
TEST_F(ZonesTest, FramesAreHeldToTheZonesOfTheirOwnSites) {
    Map("evil.test", "http", 4);
    Map("trusted.test", "http", 2);
    zones_.SetRuleChoice(TZoneRule::Scripting, zcDisallow);
    using K = platform::FrameRequestKind;
    // An unmapped loopback address, so zone 1: a page that runs scripts.
    const char* dms = "http://127.0.0.1:8000/";
    const struct {
        K kind;
        const char* url;
        const char* initiator;
        const char* topLevel;
        bool refused;
    } cases[] = {
        {K::FrameDocument, "http://evil.test/frame", dms, dms, true},
        {K::FrameDocument, "http://EVIL.test.:81/frame", "http://trusted.test",
         "http://trusted.test/", true},
        {K::FrameDocument, "blob:http://evil.test/d4a7f1e2", dms, dms, true},
        // Where the page runs no script, the frame runs none either: it is shown.
        {K::FrameDocument, "http://evil.test/frame", "http://evil.test", "http://evil.test/",
         false},
        {K::FrameDocument, "http://evil.test/frame", "http://www.example.com",
         "http://www.example.com/", false},
        {K::FrameDocument, "http://www.example.com/frame", dms, dms, false},
        {K::FrameDocument, "http://127.0.0.1:8000/frame", dms, dms, false},
        {K::Script, "http://evil.test/x.js", dms, dms, true},
        {K::Script, "http://127.0.0.1:8000/x.js", "http://evil.test", dms, true},
        {K::Script, "http://www.example.com/lib.js", "http://www.example.com", dms, true},
        {K::Script, "http://www.example.com/lib.js", dms, dms, false},
        {K::Script, "http://127.0.0.1:8000/app.js", dms, dms, false},
        {K::Script, "http://127.0.0.1:8000/app.js", "", dms, false},
        {K::Script, "http://127.0.0.1:8000/app.js", "null", dms, false},
        // Other requests, and the page's own document, are the page's zone's business.
        {K::Other, "http://evil.test/picture.png", dms, dms, false},
        {K::Other, "http://127.0.0.1:8000/data", "http://evil.test", dms, false},
        {K::TopDocument, "http://evil.test/", "", "http://evil.test/", false},
    };
    // Fetched after the mappings and the rule are written, so that the checks see them.
    const auto table = manager_.Table();
    for (const auto& c : cases) {
        // The first part has to be a std::string, as two const char* cannot be joined with +.
        SCOPED_TRACE(std::string(c.url) + " from " + c.initiator);
        EXPECT_EQ(platform::ZoneRefusesRequest(*table, c.kind, QUrl(c.url), QUrl(c.initiator),
                                               QUrl(c.topLevel)),
                  c.refused);
    }
}

TEST(ZoneRules, PoliciesReadAndWriteAsTheMenuChoices) {
    // Only 0, 1 and 3 have a menu choice of their own. Other numbers, such as 2 and 0x10000, read
    // as zcAllow.
    const struct {
        quint32 policy;
        TZoneChoice choice;
    } reading[] = {{0, zcAllow}, {1, zcQuery}, {3, zcDisallow}, {2, zcAllow}, {0x10000, zcAllow}};
    for (const auto& r : reading) EXPECT_EQ(ChoiceFromPolicy(r.policy), r.choice) << r.policy;
    // The way back gives 0, 1 or 3. A choice outside the menu, such as 3 or -1, is written as 0,
    // the same as zcAllow.
    const struct {
        int choice;
        quint32 policy;
    } writing[] = {{zcAllow, 0}, {zcQuery, 1}, {zcDisallow, 3}, {3, 0}, {-1, 0}};
    for (const auto& w : writing) EXPECT_EQ(PolicyFromChoice(w.choice), w.policy) << w.choice;
    // The codes matter beyond this program run: written in hexadecimal without 0x they are the
    // value names in the store, so changing one would lose the settings already saved under it.
    EXPECT_EQ(RuleActionCode(TZoneRule::Scripting), 0x1400u);
    EXPECT_EQ(RuleActionCode(TZoneRule::ActiveX), 0x1200u);
    EXPECT_EQ(RuleActionCode(TZoneRule::Cookies), 0x1A02u);
    EXPECT_EQ(RuleActionCode(TZoneRule::SessionCookies), 0x1A03u);
}

TEST_F(ZonesTest, RulesAreStoredForTheInternetZoneAndCustomValuesShowAsEnable) {
    // Nothing is stored yet, so this is the default: a rule without a value reads as zcAllow.
    for (TZoneRule rule : kZoneRules) EXPECT_EQ(zones_.GetRuleChoice(rule), zcAllow);
    zones_.SetRuleChoice(TZoneRule::Scripting, zcDisallow);
    zones_.SetRuleChoice(TZoneRule::Cookies, zcQuery);
    EXPECT_EQ(zones_.GetRuleChoice(TZoneRule::Scripting), zcDisallow);
    EXPECT_EQ(zones_.GetRuleChoice(TZoneRule::Cookies), zcQuery);
    EXPECT_EQ(zones_.GetRuleChoice(TZoneRule::ActiveX), zcAllow);
    // The rule lies under the key of zone 3, with the action code as its name, and holds the
    // policy number: 3 for zcDisallow, and 1 for zcQuery in the cookie rule.
    const auto stored = store_.value(Hive::CurrentUser, platform::ZoneKey(3), "1400");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->number, 3u);
    EXPECT_EQ(store_.value(Hive::CurrentUser, platform::ZoneKey(3), "1A02")->number, 1u);

    ASSERT_TRUE(store_.setValue(Hive::CurrentUser, platform::ZoneKey(3), "1200",
                                RegValue::fromDWord(0x10000)));
    // The menu shows this custom number as zcAllow, but the table further down refuses plug-ins
    // for the same value. Reading a choice and applying a policy are separate steps, and only the
    // menu is lenient.
    EXPECT_EQ(zones_.GetRuleChoice(TZoneRule::ActiveX), zcAllow);

    // What the engine applies: only Enable lets the page do it; Restricted sites refuse all.
    const auto table = manager_.Table();
    EXPECT_FALSE(table->Allows(3, platform::kActionRunScripts));
    // Cookies were set to zcQuery, and a prompt counts as a refusal here. Session cookies have a
    // code of their own and were left alone, so they stay allowed.
    EXPECT_FALSE(table->Allows(3, platform::kActionPersistentCookies));
    EXPECT_TRUE(table->Allows(3, platform::kActionSessionCookies));
    EXPECT_FALSE(table->Allows(3, platform::kActionRunPlugins));
    for (int zone : {0, 1, 2}) EXPECT_TRUE(table->Allows(zone, platform::kActionRunScripts));
    // No rule was stored for zone 4; it refuses by itself.
    EXPECT_FALSE(table->Allows(4, platform::kActionRunScripts));
    EXPECT_FALSE(table->Allows(4, platform::kActionSessionCookies));

    EXPECT_EQ(zones_.ChoiceLabel(zcAllow), "Enable");
    EXPECT_EQ(zones_.ChoiceLabel(zcQuery), "Prompt");
    EXPECT_EQ(zones_.ChoiceLabel(zcDisallow), "Disable");
    EXPECT_EQ(zones_.ChoiceLabel(3), QString());
}

TEST_F(ZonesTest, AnotherInstancesChangeIsSeen) {
    RegistryStore other(dir_.path());
    ZoneManager otherManager(&other);
    // This first lookup has to come before the other instance writes. It makes zones_ read the
    // mappings once, so an answer kept from that time would show up in the last check.
    EXPECT_EQ(zones_.ZoneOfUrl("http://www.example.com/"), 3);
    // The second manager has its own store object on the same folder, so the folder is all the two
    // have in common.
    ASSERT_EQ(otherManager.SetZoneMapping(4, "http://www.example.com"), 0);
    EXPECT_EQ(zones_.ZoneOfUrl("http://www.example.com/"), 4);
}

}  // namespace
