// Graphics documents leaving the window: printed on one page, or copied to
// the clipboard as a bitmap or as the display metafile. Everything goes
// through Host, so it runs headless too.
#pragma once

#include "core/print_target.h"

#include <QImage>

namespace quelix {

struct ProgramState;

// The document on one page with half-inch margins, aspect ratio kept; with
// the print dialog or on the printer last chosen.
void print_graphics(ProgramState& state, bool with_dialog);

// Printer Setup; true when confirmed.
bool printer_setup(ProgramState& state);

// The bitmap Save writes for BMP (a bitmap document's own bitmap, a page
// or plot rendered whole), with the same messages when it cannot be made.
void copy_as_bitmap(ProgramState& state);
// False when there is no display metafile or no clipboard. The bitmap of
// the document goes with it for programs that take no metafiles.
bool copy_as_metafile(ProgramState& state);

}  // namespace quelix
