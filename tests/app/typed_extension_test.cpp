#include "app/typed_extension.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

TEST(TypedExtension, FollowsTheChosenType) {
    struct Case {
        const char* typed;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"my.data.bmp", "png", "my.png"},
        {"trace", "s2p", "trace.s2p"},
        {"", "emf", ".emf"},
        {"plot.", "hgl", "plot.hgl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(change_typed_extension(QString::fromLatin1(c.typed), QString::fromLatin1(c.extension)),
                  QString::fromLatin1(c.expected))
            << c.typed;
    // Only the first 63 characters of the box are read.
    EXPECT_EQ(change_typed_extension(QString(70, QLatin1Char('a')), "bmp"), QString(63, QLatin1Char('a')) + ".bmp");
}

}  // namespace
}  // namespace quelix
