// The analyser's identity as text: which field of the reply is which, and
// what is left of text no file should hold.
#include "capture/identity_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quelix {
namespace {

AnalyserIdentity identity_with(const std::string& reply) {
    AnalyserIdentity identity;
    std::copy_n(reply.begin(), std::min(reply.size(), identity.identity_reply.size() - 1),
                identity.identity_reply.begin());
    return identity;
}

TEST(IdentityText, TheRepliesFieldsNameModelSerialAndFirmware) {
    struct Case {
        std::string reply;
        IdentityText text;
    };
    const Case cases[] = {
        {"5862A,348320,V2.13", {"5862A", "348320", "V2.13"}},
        {"KX8406B,123456,OPT 2 4 12,V3.1.4", {"KX8406B", "123456", "V3.1.4"}},  // the extended identity
        {"VN300A,V1.40", {"VN300A", "", "V1.40"}},
        {"VN300A", {"VN300A", "", ""}},
        {" 5862A , 348320 ,V2.13\r", {"5862A", "348320", "V2.13"}},  // blanks and a kept CR go
        {"", {"", "", ""}},
        {std::string("\x01M\xff,s\tn,V\x7f", 10), {"?M?", "s?n", "V?"}},
        {std::string(200, 'M') + ",1,2", {std::string(kIdentityFieldLength, 'M'), "1", "2"}},
    };
    for (const Case& c : cases) {
        const IdentityText text = identity_text(identity_with(c.reply));
        EXPECT_EQ(text.model, c.text.model) << c.reply;
        EXPECT_EQ(text.serial, c.text.serial) << c.reply;
        EXPECT_EQ(text.firmware, c.text.firmware) << c.reply;
    }
}

}  // namespace
}  // namespace quelix
