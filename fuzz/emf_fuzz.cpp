// Metafile bytes are outside input (loaded files, clipboard): any bytes must
// be refused or played without reading out of bounds.
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"

#include <QImage>
#include <QPainter>

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (quelix::check_emf(bytes) != quelix::EmfStatus::ok) return 0;
    quelix::emf_plus_undrawn(bytes);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    quelix::PainterContext dc(painter);
    quelix::play_emf(bytes, dc, {0, 0, 64, 64});
    return 0;
}
