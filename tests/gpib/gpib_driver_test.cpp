// The NI-488.2 function table: loading, the ibfind fallback, status reading
// in both export styles, and the failures of a missing library or function.
#include "fake_gpib.h"
#include "link/gpib_driver.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// Each test runs once for each library path given in the instantiation below. The two fake builds
// must both let the driver read the status after every call.
class GpibDriverExports : public ::testing::TestWithParam<const char*> {};

TEST_P(GpibDriverExports, FindsBoardAndReadsStatusAfterEveryCall) {
    test::FakeGpib fake(GetParam());
    GpibDriver driver;
    driver.use_library(fake.path());

    // Board 2 rather than 0 shows that the number reaches the name passed to ibfind.
    const int ud = driver.ibfindA("GPIB2");
    ASSERT_GE(ud, 0);
    EXPECT_TRUE(driver.loaded());
    EXPECT_EQ(driver.ibsta() & kIbstaErr, 0);
    EXPECT_EQ(fake.calls("ibfind"), std::vector<std::string>{"ibfind GPIB2"});

    // An asynchronous command completes after a few polls with its count.
    const unsigned char bytes[] = {63, 95};
    driver.ibcmda(ud, bytes, 2);
    // ibcmda returns before it is done, and the fake completes it only after its "polls" ibwait
    // calls. The cap of 100 polls ends the test instead of letting it spin.
    EXPECT_EQ(driver.ibsta() & kIbstaCmpl, 0);
    int polls = 0;
    while ((driver.ibwait(ud, 0) & kIbstaCmpl) == 0) ASSERT_LT(++polls, 100);
    EXPECT_EQ(driver.ibsta() & kIbstaCmpl, kIbstaCmpl);
    // ibcntl holds the count of the finished command: the 2 bytes sent.
    EXPECT_EQ(driver.ibcntl(), 2);

    // A failing call reports its error code.
    EXPECT_EQ(driver.ibfindA("GPIB7"), -1);
    EXPECT_EQ(driver.ibsta() & kIbstaErr, kIbstaErr);
    // Descriptor 99 was never returned by ibfind, so the call reports ERR.
    EXPECT_EQ(driver.ibpad(99, 0) & kIbstaErr, kIbstaErr);
}

INSTANTIATE_TEST_SUITE_P(ThreadFunctionsAndVariables, GpibDriverExports,
                         ::testing::Values(QUELIX_FAKE_GPIB_PATH, QUELIX_FAKE_GPIB_VARS_PATH));

TEST(GpibDriver, MissingLibraryFailsEveryCallWithDriverError) {
    GpibDriver driver;
    // The library cannot be loaded. Every call then sets ibsta to ERR alone and iberr to the
    // driver error, and loaded() stays false.
    driver.use_library("/nonexistent/libgpib.so.0");
    EXPECT_EQ(driver.ibfindA("GPIB0"), -1);
    EXPECT_FALSE(driver.loaded());
    EXPECT_EQ(driver.ibsta(), kIbstaErr);
    EXPECT_EQ(driver.iberr(), kIberrDriver);
    EXPECT_EQ(driver.ibonl(0, 0) & kIbstaErr, kIbstaErr);
    EXPECT_EQ(driver.iberr(), kIberrDriver);
}

TEST(GpibDriver, LibraryWithoutTheFunctionsFailsLikeAMissingOne) {
    GpibDriver driver;
    // libc loads but has none of the NI-488.2 functions. loaded() is true, yet the calls fail
    // exactly as with a missing library.
    driver.use_library("libc.so.6");
    EXPECT_EQ(driver.ibfindA("GPIB0"), -1);
    EXPECT_TRUE(driver.loaded());
    EXPECT_EQ(driver.ibsta(), kIbstaErr);
    EXPECT_EQ(driver.iberr(), kIberrDriver);
    EXPECT_EQ(driver.ibsic(3), kIbstaErr);
}

TEST(GpibDriver, CandidateListSplitsOnSemicolons) {
    // Empty pieces, from a doubled or a trailing semicolon, are dropped.
    EXPECT_EQ(split_library_list("a.so;;b.so.1;"), (std::vector<std::string>{"a.so", "b.so.1"}));
    EXPECT_TRUE(split_library_list("").empty());
    EXPECT_FALSE(gpib_library_candidates().empty());
}

}  // namespace
}  // namespace quelix
