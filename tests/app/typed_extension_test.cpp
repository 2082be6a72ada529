#include "app/typed_extension.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Only the end of the name changes: a known extension is replaced, anything
// else gets the new one appended, and an empty name stays empty (a name
// typed after choosing the type must not land behind ".png").
TEST(TypedExtension, OnlyTheEndOfTheNameFollowsTheChosenType) {
    const QStringList graphics{"bmp", "png", "jpg", "emf", "wmf", "svg", "pdf"};
    struct Case {
        const char* typed;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"", "png", ""},
        {"shot", "png", "shot.png"},
        {"shot.bmp", "png", "shot.png"},
        {"my.data.bmp", "png", "my.data.png"},
        {"shot.v2", "png", "shot.v2.png"},
        {"photo.JPEG", "png", "photo.png"},  // two letters decide, as in Save
        {"plot.", "emf", "plot.emf"},
        {".png", "bmp", ".bmp"},
        {"run.1/shot", "png", "run.1/shot.png"},
        {"run.1/", "png", "run.1/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(change_typed_extension(QString::fromLatin1(c.typed), QString::fromLatin1(c.extension), graphics),
                  QString::fromLatin1(c.expected))
            << c.typed;
    // A long name is kept whole.
    const QString long_name(70, QLatin1Char('a'));
    EXPECT_EQ(change_typed_extension(long_name + ".png", "bmp", graphics), long_name + ".bmp");
}

}  // namespace
}  // namespace quelix
