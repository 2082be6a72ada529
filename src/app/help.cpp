/*
 * Looks for the user guide and opens it through an opener the caller supplies, turning each
 * failure into a message for the user.
 */
#include "app/help.h"

#include <QString>

namespace quelix {

std::filesystem::path find_help_file(const std::filesystem::path& program_dir) {
    const std::filesystem::path dirs[] = {program_dir, program_dir / ".." / "share" / "quelix"};
    // The name loop encloses the directory loop, so an HTML guide in either directory wins over a
    // text guide beside the program.
    for (const char* name : {"QUELIX.html", "QUELIX.TXT"})
        for (const auto& dir : dirs)
            if (std::filesystem::is_regular_file(dir / name)) return dir / name;
    return {};
}

std::optional<std::string> open_help(const std::filesystem::path& program_dir,
                                     const std::function<bool(const QUrl&)>& open_url) {
    const std::filesystem::path file = find_help_file(program_dir);
    if (file.empty()) return "No user guide (QUELIX.html or QUELIX.TXT) was found beside the program";
    if (!open_url(QUrl::fromLocalFile(QString::fromStdString(file.string()))))
        return "No viewer could be started for the user guide " + file.string();
    return std::nullopt;
}

}  // namespace quelix
