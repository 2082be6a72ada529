#include "link/link_control.h"
#include "link/link_session.h"
#include "link/transports.h"

#include <gtest/gtest.h>

namespace quelix {
namespace {

// One table maps protocols to link kinds: the kind a protocol derives (other
// values leave it alone) and the transport that opens and talks (other values
// use VISA).
TEST(Transports, ProtocolToLinkKindAndTransport) {
    struct Case {
        uint16_t protocol;
        uint16_t before;
        uint16_t after;
        uint16_t transport_kind;
    };
    const Case cases[] = {
        {73, 2, kLinkGpib, kLinkGpib},    {74, 0, kLinkSocket, kLinkSocket}, {75, 1, kLinkSocket, kLinkSocket},
        {76, 0, kLinkVisa, kLinkVisa},    {77, 2, kLinkVisa, kLinkVisa},     {0, 2, 2, kLinkVisa},
        {78, 1, kLinkAdapter, kLinkAdapter}, {99, 1, 1, kLinkVisa},
    };
    for (const Case& c : cases) {
        uint16_t kind = c.before;
        link_kind_for_protocol(c.protocol, kind);
        EXPECT_EQ(kind, c.after) << "protocol " << c.protocol;
        EXPECT_EQ(transport_for(c.protocol).link_kind, c.transport_kind) << "protocol " << c.protocol;
    }
}

}  // namespace
}  // namespace quelix
