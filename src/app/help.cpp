#include "app/help.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace quelix {

std::filesystem::path find_help_file(const std::filesystem::path& program_dir) {
    const std::filesystem::path dirs[] = {program_dir, program_dir / ".." / "share" / "quelix"};
    for (const char* name : {"QUELIX.html", "QUELIX.TXT"})
        for (const auto& dir : dirs)
            if (std::filesystem::is_regular_file(dir / name)) return dir / name;
    return {};
}

void open_help(const std::filesystem::path& program_dir) {
    const std::filesystem::path file = find_help_file(program_dir);
    if (!file.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace quelix
