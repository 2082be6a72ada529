/*
 * Starts the desktop program: the Qt application, then the driver library options from the command
 * line, then the other arguments, then the main window.
 */
#include "app/main_window.h"
#include "app/version_strings.h"
#include "core/program_options.h"
#include "core/settings_location.h"
#include "link/gpib_visa_options.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(quelix::product_name());
    QApplication::setApplicationVersion(QUELIX_PRODUCT_VERSION);

    std::vector<std::string> args(argv + 1, argv + argc);
    quelix::DriverLibraryOptions drivers;
    std::string error;
    // Driver options are taken before the desktop arguments are parsed. A bad one ends the program
    // with status 2 before any window exists.
    if (!quelix::take_driver_library_options(args, drivers, error)) {
        std::fprintf(stderr, "quelix: %s\n", error.c_str());
        return 2;
    }
    quelix::DesktopOptions options = quelix::parse_desktop_arguments(args);
    // Without a settings path, the default is derived from the program's directory.
    if (options.settings_path.empty())
        options.settings_path =
            quelix::default_settings_path(QApplication::applicationDirPath().toStdString());

    quelix::MainWindow window(options.settings_path, options.startup_file, nullptr, drivers);
    window.show();
    return QApplication::exec();
}
