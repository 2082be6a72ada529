/*
 * Picks a capture's data command by scanning one table top to bottom and returning the first row
 * whose capture type, scheme, family and service-log condition all match the request. The scheme
 * is expected to have gone through adjust_colour_scheme first, which the matching of bitmap rows
 * relies on.
 */
#include "capture/capture_commands.h"

namespace quelix {

namespace {

using enum DataTransfer;
using enum SchemeMatch;
using enum FamilyMatch;
using enum Fmt1Match;

// Each capture type has rows split by scheme, family or log format; S2P from families other than 3
// has no single command and is sent as a sequence.
constexpr DataCommand kDataCommands[] = {
    {kCaptureBitmap, kColourOnWhite, kAnyFamily, kEitherLog, "BMPC; OBMP", kBlock},
    {kCaptureBitmap, kTrueColour, kAnyFamily, kEitherLog, "BMPT; OBMP", kBlock},
    {kCaptureBitmap, kBlackOnWhite, kAnyFamily, kEitherLog, "BMPB; OBMP", kBlock},
    {kCapturePlot, kAnyScheme, kAnyFamily, kEitherLog, "OHGL", kBlock},
    {kCapturePrinterGraphics, kColourOnWhite, kOtherFamily, kEitherLog, "BMPC; OBMP", kBlock},
    {kCapturePrinterGraphics, kBlackOnWhite, kOtherFamily, kEitherLog, "BMPB; OBMP", kBlock},
    {kCapturePrinterGraphics, kColourOnWhite, kFamily3, kEitherLog, "BMPC; OBMPA", kBlock},
    {kCapturePrinterGraphics, kBlackOnWhite, kFamily3, kEitherLog, "BMPB; OBMPA", kBlock},
    {kCaptureTabular, kAnyScheme, kOtherFamily, kEitherLog, "ODAT", kBlock},
    {kCaptureTabular, kAnyScheme, kFamily3, kEitherLog, "ODAT", kTabularHeaderCheck},
    {kCaptureS2p, kAnyScheme, kOtherFamily, kEitherLog, "", kS2pSequence},
    {kCaptureS2p, kAnyScheme, kFamily3, kEitherLog, "OS2P", kBlock},
    {kCaptureServiceLog, kAnyScheme, kAnyFamily, kOff, "OSL", kBlock},
    {kCaptureServiceLog, kAnyScheme, kAnyFamily, kOn, "FMT1; OSL", kBlock},
};

constexpr uint16_t kFamily3Number = 3;

bool scheme_matches(SchemeMatch match, uint16_t scheme) {
    switch (match) {
    case kAnyScheme:
        return true;
    case kColourOnWhite:
        return scheme == kSchemeColourOnWhite;
    case kTrueColour:
        return scheme == kSchemeTrueColour;
    case kBlackOnWhite:
        // Black on White matches every scheme except the other two, so any other stored value
        // still finds a bitmap row.
        return scheme != kSchemeColourOnWhite && scheme != kSchemeTrueColour;
    }
    return false;
}

bool family_matches(FamilyMatch match, uint16_t family) {
    // Other family matches every number but 3, including 0 for an analyser not yet identified.
    return match == kAnyFamily || (match == kFamily3) == (family == kFamily3Number);
}

bool fmt1_matches(Fmt1Match match, uint16_t flag) { return match == kEitherLog || (match == kOn) == (flag != 0); }

}  // namespace

void adjust_colour_scheme(Settings& settings) {
    // For example, Plot with True Color becomes Color on White; Bitmap keeps True Color, and
    // Bitmap with any value but the two colour schemes becomes Black on White.
    if (settings.colour_scheme == kSchemeTrueColour && settings.capture_type != kCaptureBitmap) {
        settings.colour_scheme = kSchemeColourOnWhite;
    }
    const bool bitmap_variant =
        settings.capture_type == kCaptureBitmap || settings.capture_type == kCapturePrinterGraphics;
    if (bitmap_variant && settings.colour_scheme != kSchemeColourOnWhite &&
        settings.colour_scheme != kSchemeTrueColour) {
        settings.colour_scheme = kSchemeBlackOnWhite;
    }
}

const DataCommand* find_data_command(uint16_t capture_type, uint16_t colour_scheme, const AnalyserIdentity& identity) {
    for (const DataCommand& row : kDataCommands) {
        if (row.capture_type == capture_type && scheme_matches(row.scheme, colour_scheme) &&
            family_matches(row.family, identity.model_family) &&
            fmt1_matches(row.fmt1_service_log, identity.use_fmt1_service_log)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace quelix
