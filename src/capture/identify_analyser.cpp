/*
 * Identifies the analyser: it sends OID, matches the start of the reply against known prefixes to
 * find the family, and for family 3 replaces the reply with the one to OEID. read_identity_reply
 * takes the model name and firmware version from the stored reply, and set_feature_flags turns
 * family and version into the flags that later commands consult. A known family makes
 * identify_analyser return at once, so the identity holds until model_family is cleared.
 */
#include "capture/identify_analyser.h"

#include "capture/reply_fields.h"
#include "link/command_io.h"

#include <algorithm>
#include <array>

namespace quelix {

namespace {

struct FamilyPrefix {
    std::string_view prefix;
    uint16_t family;
};

constexpr std::array<FamilyPrefix, 3> kFamilyPrefixes{{
    {"58", 1},
    {"KX820", 2},
    {"KX840", 3},
}};

constexpr uint16_t kFamily1 = 1, kFamily2 = 2, kFamily3 = 3;
// The reply array must hold more than kIdentityReplySize bytes, so even a full-length reply is
// followed by a zero.
static_assert(std::tuple_size_v<decltype(AnalyserIdentity::identity_reply)> > kIdentityReplySize);
constexpr std::size_t kMaxVersionLetters = 3;
// Single-precision thresholds, so that a version read as 1.999 does not pass.
constexpr float kFormattedLogVersion = 1.999f;
constexpr float kHeaderQueryVersion = 2.125f;
constexpr double kMinorVersionScale = 0.1;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "V3.1.4" reads 3.1 and then adds the number after the second point, times
// 0.1: 3.14. Other families read a plain decimal.
float firmware_from(std::string_view field, uint16_t family) {
    // At most three leading letters are skipped before the number is read.
    std::size_t i = 0;
    while (i < field.size() && i < kMaxVersionLetters && is_letter(field[i])) ++i;
    const std::string_view number = field.substr(i);
    float version = static_cast<float>(reply_decimal(number));
    if (family == kFamily3) {
        const std::size_t first_point = number.find('.');
        const std::size_t second_point =
            first_point == std::string_view::npos ? std::string_view::npos : number.find('.', first_point + 1);
        if (second_point != std::string_view::npos) {
            version += static_cast<float>(reply_decimal(number.substr(second_point)) * kMinorVersionScale);
        }
    }
    return version;
}

void set_feature_flags(AnalyserIdentity& identity) {
    switch (identity.model_family) {
    case kFamily1:
        // For family 1, firmware 2.0 gets the formatted log and colour queries but not the header
        // query; 2.2 gets all three.
        if (identity.firmware_version > kFormattedLogVersion) {
            identity.use_fmt1_service_log = 1;
            identity.use_colour_queries = 1;
        }
        if (identity.firmware_version > kHeaderQueryVersion) identity.use_header_query = 1;
        break;
    case kFamily2:
        identity.use_fmt1_service_log = identity.use_colour_queries = identity.use_header_query = 1;
        break;
    case kFamily3:
        identity.use_fmt1_service_log = identity.use_colour_queries = 0;
        identity.use_header_query = 1;
        break;
    default:
        break;
    }
}

}  // namespace

uint16_t family_for_identity(std::string_view reply) {
    for (const FamilyPrefix& p : kFamilyPrefixes) {
        if (reply.starts_with(p.prefix)) return p.family;
    }
    return 0;
}

void read_identity_reply(AnalyserIdentity& identity, std::string_view reply) {
    if (identity.model_family != 0) {
        const std::size_t first_comma = reply.find(',');
        const std::size_t last_comma = reply.rfind(',');
        // The name runs to the first comma, or through the whole reply when it has none, cut to
        // kModelNameLength.
        const std::string_view name = reply.substr(0, std::min({first_comma, reply.size(), kModelNameLength}));
        identity.model_name.fill('\0');
        std::copy(name.begin(), name.end(), identity.model_name.begin());
        // With no comma, the version stays as it was; identify_analyser sets it to 0 before it
        // reads.
        if (last_comma != std::string_view::npos) {
            identity.firmware_version = firmware_from(reply.substr(last_comma + 1), identity.model_family);
        }
    }
    set_feature_flags(identity);
}

uint16_t identify_analyser(LinkContext& ctx, AnalyserIdentity& identity) {
    if (identity.model_family != 0) return 0;
    identity.firmware_version = 0.0f;
    identity.identity_reply.fill('\0');
    const uint16_t address = ctx.settings.gpib_address;
    // One byte longer than the reads, so the reply text is always followed by a zero.
    std::array<char, kIdentityReplySize + 1> reply{};
    if (send_command(ctx, address, "OID") != 0) return 1;
    int32_t count = read_reply_line(ctx, address, std::span(reply.data(), kIdentityReplySize));
    if (count < 0) return 1;
    // An empty reply is not an error, but it leaves the family at 0, so the next call asks again.
    if (count == 0) return 0;
    const uint16_t family = family_for_identity(std::string_view(reply.data(), static_cast<std::size_t>(count)));
    // The extended identity names the model the way its reports do.
    if (family == kFamily3) {
        if (send_command(ctx, address, "OEID") != 0) return 1;
        count = read_reply_line(ctx, address, std::span(reply.data(), kIdentityReplySize));
        if (count < 0) return 1;
    }
    identity.model_family = family;
    const std::string_view text(reply.data(), static_cast<std::size_t>(count));
    std::copy(text.begin(), text.end(), identity.identity_reply.begin());
    read_identity_reply(identity, text);
    return 0;
}

}  // namespace quelix
