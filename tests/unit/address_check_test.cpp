/*
 * Pins down which reason, if any, two address checks give for a text: one for a server alone, one
 * for a whole address. Each test sends a table through Check, which runs the check under test and
 * compares its answer with the language text of the expected key. The fixture's string loader has
 * to be installed before that lookup.
 */
#include <gtest/gtest.h>

#include <QString>

#include "core/address_check.h"
#include "core/string_loader.h"

namespace {

// Answers are the language file's reason texts; a case names the key it expects, or none.
struct Case {
    const char* text;
    const char* reason;  // nullptr: taken
};

class AddressCheckTest : public ::testing::Test {
protected:
    void SetUp() override { SetStringLoader(&loader_); }
    // The installed pointer refers to a member of the fixture, so it is cleared before that member
    // is destroyed.
    void TearDown() override { SetStringLoader(nullptr); }
    void Check(QString (*check)(const QString&), const Case& c) {
        const QString got = check(QString::fromUtf8(c.text));
        // A row without a reason expects an empty string, and QString compares null and empty as
        // equal.
        const QString want = c.reason ? Text("MAIN", c.reason) : QString();
        EXPECT_EQ(got, want) << c.text;
        if (c.reason) {
            EXPECT_FALSE(want.isEmpty());
            // Without this, a key with no text could pass, since the check and the lookup might
            // both return the same placeholder.
            EXPECT_FALSE(want.startsWith("UNDEFINED")) << "no text for " << c.reason;
        }
    }
    TStringLoader loader_;
};

TEST_F(AddressCheckTest, TheHostQuestionTakesServersOnly) {
    // Where the blank stands decides the reason: in "dms server 1" it is in the server, in
    // "dms.example/my app" after it, while blanks around the whole text are accepted. Port 70000
    // is refused because ports end at 65535.
    const Case cases[] = {
        {"", nullptr},
        {"10.1.2.3", nullptr},
        {"  dms.example:8080 ", nullptr},
        {"dms", nullptr},
        {"dms_01.intranet.", nullptr},
        {"https://secure.example", nullptr},
        {"HTTP://dms.example/app/", nullptr},
        {"[::1]:8443", nullptr},
        {"bücher.example", nullptr},
        {"dms server 1", "AddressServerBlanks"},
        {"http://dms server 1", "AddressServerBlanks"},
        {"dms.example/my app", "HostBlanks"},
        {"http//dms.example", "AddressMisspeltScheme"},
        {"http:/dms.example", "AddressMisspeltScheme"},
        {"https:dms.example", "AddressMisspeltScheme"},
        {"ftp://dms.example", "HostWebSchemeOnly"},
        {"http://", "AddressNoServer"},
        {"/app", "AddressNoServer"},
        {"dms.example:http", "AddressServerPort"},
        {"dms.example:70000", "AddressServerPort"},
        {"dms.example:", "AddressServerPort"},
        {"admin:secret@dms.example", "AddressServerUser"},
        {"-dms.example", "AddressServerName"},
        {"dms..example", "AddressServerName"},
        {"dms!.example", "AddressServerName"},
        {"[fe80::zz]", "AddressServerName"},
        {"dms\x01.example", "AddressControlCharacters"},
    };
    for (const Case& c : cases) Check(addresscheck::HostProblem, c);
}

TEST_F(AddressCheckTest, HandedOverAddressesNeedAServerWithoutBlanks) {
    const Case cases[] = {
        {"https://dms.example/stock?id=3", nullptr},
        {"dms.example", nullptr},
        {"10.0.0.5:8080/parts list", nullptr},
        {"http://dms.example/search?q=red car", nullptr},
        {"about:blank", nullptr},
        {"mailto:parts@dms.example", nullptr},
        {"/home/user/missing file.html", nullptr},
        {"file:///tmp/a b.html", nullptr},
        {"vehicle record 4711", "AddressServerBlanks"},
        {"http://vehicle record 4711", "AddressServerBlanks"},
        {"http//dms.example", "AddressMisspeltScheme"},
        {"dms.example:99999", "AddressServerPort"},
        {"about:my page", "AddressBlanks"},
        {"line\nbreak", "AddressControlCharacters"},
    };
    for (const Case& c : cases) Check(addresscheck::AddressProblem, c);
}

}  // namespace
