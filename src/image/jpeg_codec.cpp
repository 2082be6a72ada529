/*
 * Converts between BMP file images and JPEG data in both directions with libjpeg. Each direction
 * keeps the libjpeg struct and its buffers in a state struct outside the function that calls
 * setjmp. Errors, and warnings other than stray bytes, longjmp back to that function, and the
 * libjpeg object is destroyed before returning. bmp_to_jpeg feeds the BMP through the BMP source
 * into a doubling vector. jpeg_to_bmp decodes into a newly laid-out 8-bit grey or 24-bit BMP,
 * writing rows bottom-up, and turns out-of-memory failures into std::bad_alloc.
 */
#include "image/jpeg_codec.h"

#include "core/byte_order.h"
#include "image/dib.h"
#include "image/jpeg_bmp_source.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

namespace quelix {

namespace {

constexpr std::size_t kFirstOutputBlock = 1 << 16;
constexpr int kDensityDotsPerCm = 2;
constexpr int32_t kCmPerMetre = 100;
constexpr int kGreyTableSize = 256;
// libjpeg may need this much for the coefficient buffers of large
// progressive images; beyond it the decoder stops with an error.
constexpr long kMaxDecoderMemory = 512L << 20;
constexpr std::size_t kClrImportantAt = kBmpFileHeaderSize + dib_field::kClrImportant;

// Errors jump back to the setjmp of the conversion; messages are not shown.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jump_on_error(j_common_ptr cinfo) {
    // cinfo->err points at pub, the first member of JpegErrorManager, so the cast recovers the
    // jump buffer that compress or decompress set.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (level -1) mean damaged data that libjpeg would patch up by
// guessing; we refuse such data at once. Stray bytes before a marker are
// skipped without loss and are common in camera files, so they pass.
void stop_on_damage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) jump_on_error(cinfo);
}

void no_output(j_common_ptr) {}

jpeg_error_mgr* quiet_errors(JpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jump_on_error;
    err.pub.emit_message = stop_on_damage;
    err.pub.output_message = no_output;
    err.pub.trace_level = 0;
    return &err.pub;
}

// Collects the compressed bytes in a vector that doubles as it fills.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

// bad_alloc is caught here so that no C++ exception unwinds through libjpeg's C frames; the
// callers raise a libjpeg out-of-memory error instead, which longjmps.
bool grow(std::vector<uint8_t>& out, std::size_t size) {
    try {
        out.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void init_destination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!grow(*d->out, kFirstOutputBlock)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    // libjpeg calls this only with the whole buffer full, so the bytes used equal the vector's
    // size, and sizes go 64 KiB, 128 KiB, 256 KiB. The output pointer is recomputed from data()
    // because the resize may move the storage.
    const std::size_t used = d->out->size();
    if (!grow(*d->out, 2 * used)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    // Trims the unwritten tail so that only the compressed bytes remain.
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

// Everything a conversion touches lives here, outside the function that
// calls setjmp, so a jump out of libjpeg leaves nothing half-built.
struct JpegWriteState {
    jpeg_compress_struct cinfo{};
    JpegErrorManager err{};
    VectorDestination dest{};
    std::vector<uint8_t> output;
};

bool compress(JpegWriteState& s, const std::vector<uint8_t>& image, int quality, const std::function<bool()>& stop) {
    s.cinfo.err = quiet_errors(s.err);
    // A nonzero return means an error jumped back; bmp_to_jpeg still destroys the struct.
    if (setjmp(s.err.jump)) return false;
    jpeg_create_compress(&s.cinfo);
    // jpeg_set_defaults reads in_color_space, so it is set first. Once the source has set the real
    // input, jpeg_default_colorspace chooses the JPEG colour space again.
    s.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.cinfo);
    BmpSource* source = jinit_read_bmp(&s.cinfo, image.data(), image.size());
    // The source refuses bitmaps of other depths, bad sizes or truncated data, and the conversion
    // then fails.
    if (source->start_input(&s.cinfo, source) != 0) return false;
    jpeg_default_colorspace(&s.cinfo);
    s.cinfo.err->trace_level = 0;
    s.cinfo.dct_method = JDCT_ISLOW;
    // With force_baseline FALSE, low quality values may keep quantizer entries above 255.
    jpeg_set_quality(&s.cinfo, quality, FALSE);
    s.dest.pub.init_destination = init_destination;
    s.dest.pub.empty_output_buffer = empty_output_buffer;
    s.dest.pub.term_destination = term_destination;
    s.dest.out = &s.output;
    s.cinfo.dest = &s.dest.pub;
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        // stop is asked before each row, and a true answer abandons the compression with no
        // output.
        if (stop && stop()) return false;
        source->get_pixel_rows(&s.cinfo, source);
        jpeg_write_scanlines(&s.cinfo, source->buffer, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    return true;
}

struct JpegReadState {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err{};
    std::vector<uint8_t> image;  // the BMP being built
    std::vector<uint8_t> row;
};

uint8_t mul_div_255(unsigned a, unsigned b) {
    // Rounded a*b/255: for 255*255, t = 65153 and (254 + 65153) >> 8 = 255; 128*255 gives 128.
    const unsigned t = a * b + 128;
    return static_cast<uint8_t>(((t >> 8) + t) >> 8);
}

// One decoded row into its place in the BMP (blue, green, red order).
void store_row(const jpeg_decompress_struct& cinfo, const uint8_t* src, uint8_t* dst) {
    const JDIMENSION width = cinfo.output_width;
    switch (cinfo.out_color_space) {
    case JCS_GRAYSCALE: std::copy_n(src, width, dst); break;
    case JCS_RGB:
        for (JDIMENSION x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        break;
    // Each ink scales down the white that K leaves: channel = white * (1 - ink/255). Cyan, magenta
    // and yellow go to dst[2], dst[1] and dst[0], the red, green and blue places. In an unmarked
    // file, K = 0 with C = 255 gives red 0 and green and blue 255.
    default:  // CMYK: Adobe files hold the inverted inks
        for (JDIMENSION x = 0; x < width; ++x, src += 4, dst += 3) {
            const bool inverted = cinfo.saw_Adobe_marker;
            const unsigned white = inverted ? src[3] : 255u - src[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = inverted ? 255u - src[c] : src[c];
                dst[2 - c] = static_cast<uint8_t>(white - mul_div_255(ink, white));
            }
        }
    }
}

std::vector<uint8_t> new_bitmap(const jpeg_decompress_struct& cinfo) {
    const bool grey = cinfo.out_color_space == JCS_GRAYSCALE;
    BmpLayout layout;
    layout.width = static_cast<int32_t>(cinfo.output_width);
    layout.height = static_cast<int32_t>(cinfo.output_height);
    layout.bit_count = grey ? 8 : 24;
    layout.colours = grey ? kGreyTableSize : 0;
    if (cinfo.density_unit == kDensityDotsPerCm) {
        // Dots per cm become pixels per metre, so 118 gives 11800.
        layout.x_pels_per_metre = cinfo.X_density * kCmPerMetre;
        layout.y_pels_per_metre = cinfo.Y_density * kCmPerMetre;
    }
    std::vector<uint8_t> image = make_bmp_image(layout);
    if (image.empty()) return image;
    put_le32(&image[kClrImportantAt], 0);
    // Grey bitmaps get an identity ramp: entry i holds blue, green and red all equal to i, so each
    // decoded sample is its own index.
    for (int i = 0; grey && i < kGreyTableSize; ++i) {
        uint8_t* e = image.data() + kBmpHeadersSize + 4 * i;
        e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
    }
    return image;
}

bool decompress(JpegReadState& s, const std::vector<uint8_t>& bytes) {
    s.cinfo.err = quiet_errors(s.err);
    if (setjmp(s.err.jump)) return false;
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&s.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&s.cinfo, TRUE);
    jpeg_calc_output_dimensions(&s.cinfo);
    const J_COLOR_SPACE space = s.cinfo.out_color_space;
    // Only grey, RGB and CMYK output can be stored; store_row handles exactly these three.
    if (space != JCS_GRAYSCALE && space != JCS_RGB && space != JCS_CMYK) return false;
    // The pixel count is checked before the bitmap is allocated.
    if (int64_t{s.cinfo.output_width} * s.cinfo.output_height > kMaxBitmapPixels) return false;
    s.image = new_bitmap(s.cinfo);
    if (s.image.empty()) return false;
    // One decoded line at output_components bytes per pixel: 1, 3 or 4.
    s.row.resize(static_cast<std::size_t>(s.cinfo.output_width) * s.cinfo.output_components);
    const DibInfo info = parse_dib(s.image);
    jpeg_start_decompress(&s.cinfo);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const JDIMENSION y = s.cinfo.output_scanline;
        JSAMPROW row = s.row.data();
        jpeg_read_scanlines(&s.cinfo, &row, 1);
        // Output row y lands in stored row height-1-y, so with height 3 the first decoded row goes
        // to stored row 2.
        store_row(s.cinfo, s.row.data(),
                  s.image.data() + info.bits + static_cast<std::size_t>(s.cinfo.output_height - 1 - y) * info.stride);
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

}  // namespace

int bmp_to_jpeg(std::vector<uint8_t>& image, int quality, const std::function<bool()>& stop) {
    JpegWriteState s;
    bool ok = false;
    try {
        ok = compress(s, image, quality, stop);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    jpeg_destroy_compress(&s.cinfo);
    if (!ok) return 1;
    // On success the BMP is replaced by the JPEG bytes; on failure it stays as given.
    image = std::move(s.output);
    return 0;
}

int jpeg_to_bmp(std::vector<uint8_t>& bytes) {
    JpegReadState s;
    bool ok = false;
    bool out_of_memory = false;
    try {
        // Empty input fails without calling into libjpeg.
        ok = !bytes.empty() && decompress(s, bytes);
        // msg_code holds libjpeg's last message code, which marks an error that jumped back as out
        // of memory rather than bad data.
        out_of_memory = !ok && s.err.pub.msg_code == JERR_OUT_OF_MEMORY;
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    jpeg_destroy_decompress(&s.cinfo);
    // The caller reports running out of memory, not a corrupt file.
    if (out_of_memory) throw std::bad_alloc();
    if (!ok) return 1;
    // On success the JPEG bytes are replaced by the BMP; on failure they stay as given.
    bytes = std::move(s.image);
    return 0;
}

}  // namespace quelix
