// Windows metafile records are outside input (loaded files): any bytes must
// be refused or replayed, and the replay played, without reading out of
// bounds.
#include "gfx/emf_player.h"
#include "gfx/painter_context.h"
#include "gfx/wmf_reader.h"

#include <QImage>
#include <QPainter>

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const std::optional<std::vector<uint8_t>> emf = quelix::wmf_to_emf(bytes, {-32, -32, 32, 32});
    if (!emf) return 0;
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    quelix::PainterContext dc(painter);
    quelix::play_emf(*emf, dc, {0, 0, 64, 64});
    return 0;
}
