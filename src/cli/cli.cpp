#include "cli/cli.h"

#include "build_config.h"
#include "cli/document_commands.h"
#include "cli/overrides.h"
#include "core/settings.h"
#include "core/settings_location.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

namespace quelix {
namespace {

const char kUsage[] =
    "Commands:\n"
    "  capture -o FILE        capture from the analyser and write FILE by its\n"
    "                         extension, as Download does (--merge adds a plot\n"
    "                         to the plot already in FILE)\n"
    "  convert IN OUT         load IN as Load does and write OUT as Save does\n"
    "  convert --merge IN1 IN2... OUT\n"
    "                         merge further plot files into IN1 as extra traces\n"
    "  settings               print every settings field as name=value\n"
    "                         (overrides applied; --save-settings stores them)\n"
    "\n"
    "Exit status: 0 success, 1 the operation failed, 2 bad usage.\n";

std::filesystem::path settings_path_from(const QCommandLineParser& parser) {
    if (parser.isSet("settings")) return parser.value("settings").toStdString();
    return default_settings_path(QCoreApplication::applicationDirPath().toStdString());
}

int usage_error(const std::string& text) {
    std::fprintf(stderr, "quelix-cli: %s\n", text.c_str());
    return kExitUsage;
}

int print_settings(const QCommandLineParser& parser, const std::filesystem::path& path) {
    Settings settings = start_settings();
    load_settings(settings, path);
    if (const std::string error = apply_overrides(parser, settings); !error.empty()) return usage_error(error);
    if (parser.isSet("save-settings")) save_settings(settings, path);
    for (const auto& [name, value] : settings_fields(settings))
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    return kExitOk;
}

}  // namespace

int run_cli(int argc, char** argv) {
    // Plots and pages are rendered without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("quelix-cli");
    QCoreApplication::setApplicationVersion(QUELIX_PRODUCT_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(QUELIX_FILE_DESCRIPTION "\n\n") +
                                     QString::fromLatin1(kUsage));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"settings", "Use FILE as the settings file.", "FILE"});
    parser.addOption({{"o", "output"}, "Capture into FILE.", "FILE"});
    parser.addOption({"merge", "Merge plots as extra traces."});
    add_override_options(parser);
    parser.addPositionalArgument("command", "capture, convert or settings");
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return kExitUsage;
    }
    const QString command = args.front();
    std::vector<std::filesystem::path> files;
    for (qsizetype i = 1; i < args.size(); ++i) files.emplace_back(args[i].toStdString());
    const std::filesystem::path settings_path = settings_path_from(parser);

    if (command == "settings" && files.empty()) return print_settings(parser, settings_path);
    if (command == "capture" && files.empty()) {
        if (!parser.isSet("output")) return usage_error("capture needs -o FILE");
        return run_capture(parser, settings_path, parser.value("output").toStdString());
    }
    if (command == "convert") {
        const bool merge = parser.isSet("merge");
        if (files.size() < 2 || (!merge && files.size() != 2))
            return usage_error("convert needs IN OUT (or --merge IN1 IN2... OUT)");
        return run_convert(parser, settings_path, files);
    }
    return usage_error("unknown command '" + args.join(' ').toStdString() + "'");
}

}  // namespace quelix
