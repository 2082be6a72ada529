/*
 * Chooses the settings path: beside the program when that directory is writable, otherwise under
 * the user's config location.
 */
#include "core/settings_location.h"

#include <QStandardPaths>

#include <unistd.h>

namespace quelix {

std::filesystem::path default_settings_path(const std::filesystem::path& program_dir) {
    if (::access(program_dir.c_str(), W_OK) == 0) return program_dir / kSettingsFileName;
    const std::filesystem::path config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    std::error_code ignored;
    // Creation errors are ignored; they show up later as a failed load or save.
    std::filesystem::create_directories(config / "quelix", ignored);
    return config / "quelix" / kSettingsFileName;
}

}  // namespace quelix
