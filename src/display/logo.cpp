/*
 * Draws the logo band. The user's file is read whole, or the built-in logo is taken, then expanded
 * by prepare_loaded_bitmap, checked with parse_dib, and stretched into the white-filled band at
 * the fitted size. logo_painter captures host and settings by reference, so both must outlive the
 * painter, and the colour scheme is read at drawing time.
 */
#include "display/logo.h"

#include "core/host.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "gfx/draw_context.h"
#include "image/bmp_reader.h"
#include "image/dib.h"

#include <string>
#include <vector>

namespace quelix {

// From the generated source of the embedded resources.
std::span<const uint8_t> embedded_logo_mono();
std::span<const uint8_t> embedded_logo_colour();

namespace {

// Logo messages were formatted into 128 characters; longer paths are cut.
constexpr std::size_t kLogoMessageMax = 127;
// A larger file is taken as more than the memory there is for a logo.
constexpr std::uintmax_t kMaxLogoBytes = std::uintmax_t{64} << 20;

void report_logo_failure(Host& host, std::string_view before_path, std::string_view path) {
    std::string message(before_path);
    // The path is cut so that the message stays within 127 characters. For example, "Can't open
    // logo file " takes 21, leaving 106 for the path; a prefix of 127 or more leaves none.
    message.append(path.substr(0, kLogoMessageMax - std::min(kLogoMessageMax, message.size())));
    report_failure(host, message);
}

enum class UserLogo { read, failed, out_of_memory };

// The user's logo file, whole, with the messages of a failed read.
UserLogo read_user_logo(Host& host, const std::string& path, std::vector<uint8_t>& bytes) {
    // The cursor is restored before any failure is reported.
    host.set_wait_cursor();
    const ReadResult read = read_whole_file(path, kMaxLogoBytes, bytes);
    host.restore_cursor();
    switch (read) {
        case ReadResult::ok: return UserLogo::read;
        case ReadResult::cannot_open:
        case ReadResult::not_regular:
        case ReadResult::name_too_long: report_logo_failure(host, "Can't open logo file ", path); return UserLogo::failed;
        case ReadResult::no_size:
            report_logo_failure(host, "Error getting logo file size ", path);
            return UserLogo::failed;
        case ReadResult::too_large:
        case ReadResult::out_of_memory:
            report_logo_failure(host, "Out of memory for logo file ", path);
            // Unlike failed, this result stops draw_logo from falling back to the built-in logo.
            return UserLogo::out_of_memory;
        case ReadResult::read_error: report_logo_failure(host, "Error reading logo file ", path); return UserLogo::failed;
    }
    return UserLogo::failed;
}

}  // namespace

std::span<const uint8_t> builtin_logo(uint16_t colour_scheme) {
    return colour_scheme == kSchemeBlackOnWhite ? embedded_logo_mono() : embedded_logo_colour();
}

int32_t draw_logo(Host& host, uint16_t colour_scheme, DrawContext& dc, const LogoBand& band) {
    std::vector<uint8_t> file;
    UserLogo user = UserLogo::failed;
    if (band.use_user_logo) user = read_user_logo(host, band.logo_path, file);
    if (user == UserLogo::out_of_memory) return 0;
    // A failed read and a band that does not ask for the user logo both lead here.
    if (user != UserLogo::read) {
        if (!band.use_builtin_logo) return 0;
        const std::span<const uint8_t> builtin = builtin_logo(colour_scheme);
        file.assign(builtin.begin(), builtin.end());
    }
    // Drawn from its plain form: RLE logos (the built-in ones too) expanded.
    const std::optional<std::vector<uint8_t>> image = prepare_loaded_bitmap(file);
    const DibInfo info = image ? parse_dib(*image) : DibInfo{};
    // Either a failed expansion or a nonzero invalid flag counts as corrupt.
    if (!image || info.invalid != 0) {
        report_failure(host, "Logo is corrupt");
        return 0;
    }
    fill_rect_with_colour(dc, {band.left, band.top, band.left + band.width, band.top + band.height}, kWhite);
    // Fitted in single precision, as the page layout was always computed.
    const float aspect = static_cast<float>(info.width) / static_cast<float>(info.height);
    int32_t width = band.width, height = band.height;
    if (aspect < static_cast<float>(band.width) / static_cast<float>(band.height))
        width = static_cast<int32_t>(static_cast<float>(band.height) * aspect);
    else
        height = static_cast<int32_t>(static_cast<float>(band.width) / aspect);
    dc.set_stretch_mode(StretchMode::black_on_white);
    const std::span<const uint8_t> bytes(*image);
    // The colour header and table run from info up to bits, and the pixel rows from bits to
    // pixel_end. The whole image is the source.
    dc.stretch_dib({band.left, band.top, width, height}, {0, 0, info.width, info.height},
                   bytes.subspan(info.info, info.bits - info.info), bytes.subspan(info.bits, info.pixel_end() - info.bits),
                   kRopSrcCopy);
    return height;
}

LogoPainter logo_painter(Host& host, const Settings& settings) {
    return [&host, &settings](DrawContext& dc, const LogoBand& band) {
        return draw_logo(host, settings.colour_scheme, dc, band);
    };
}

}  // namespace quelix
