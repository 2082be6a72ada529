#include "cli/cli.h"

#include "build_config.h"
#include "cli/document_commands.h"
#include "cli/overrides.h"
#include "core/settings.h"
#include "core/settings_location.h"
#include "files/save_codes.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace quelix {
namespace {

const char kUsage[] =
    "Commands:\n"
    "  capture -o FILE        capture from the analyser and write FILE by its\n"
    "                         extension, as Download does\n"
    "  capture --merge -o PLOT.hgl\n"
    "                         add the captured trace to the plot already in\n"
    "                         PLOT.hgl, in the next trace pen\n"
    "  convert IN OUT         load IN as Load does and write OUT as Save does\n"
    "  convert --merge IN1.hgl IN2.hgl... OUT\n"
    "                         merge further plot files into IN1 as extra traces\n"
    "  settings               print every settings field as name=value\n"
    "                         (overrides applied; --save-settings stores them)\n"
    "\n"
    "Driver libraries: --gpib-library PATH, --visa-library PATH.\n"
    "Exit status: 0 success, 1 the operation failed, 2 bad usage.\n";

// stderr carries the program's own messages only, so scripts can read
// them; Qt's diagnostics below the critical level stay out of it.
void drop_qt_chatter(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

std::filesystem::path settings_path_from(const QCommandLineParser& parser) {
    if (parser.isSet("settings")) return parser.value("settings").toStdString();
    return default_settings_path(QCoreApplication::applicationDirPath().toStdString());
}

int print_settings(const QCommandLineParser& parser, const std::filesystem::path& path) {
    Settings settings = start_settings();
    load_settings(settings, path);
    load_adapter_settings(settings, path);
    if (const std::string error = apply_overrides(parser, settings); !error.empty()) return usage_error(error);
    if (parser.isSet("save-settings")) {
        save_settings(settings, path);
        save_adapter_settings(settings, path);
    }
    for (const auto& [name, value] : settings_fields(settings))
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    return kExitOk;
}

void add_options(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(QUELIX_FILE_DESCRIPTION "\n\n") + QString::fromLatin1(kUsage));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"settings", "Use FILE as the settings file.", "FILE"});
    parser.addOption({{"o", "output"}, "Capture into FILE.", "FILE"});
    parser.addOption({"merge", "Merge plots as extra traces."});
    add_override_options(parser);
    parser.addPositionalArgument("command", "capture, convert or settings");
}

// Fonts, and with them the platform of a GUI application, serve only the
// text of loaded metafiles; plots are lettered with the built-in font. Any
// argument named like a metafile asks for them; every other run starts
// without loading the platform.
bool needs_fonts(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::optional<uint16_t> type = load_type_for(argv[i]);
        if (type == kDocumentEmf || type == kDocumentWmf) return true;
    }
    return false;
}

std::unique_ptr<QCoreApplication> make_application(int& argc, char** argv) {
    if (!needs_fonts(argc, argv)) return std::make_unique<QCoreApplication>(argc, argv);
    // Metafiles are rendered without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int usage_error(const std::string& text) {
    std::fprintf(stderr, "quelix-cli: %s\n", text.c_str());
    return kExitUsage;
}

int run_cli(int argc, char** argv) {
    qInstallMessageHandler(drop_qt_chatter);
    const std::unique_ptr<QCoreApplication> app = make_application(argc, argv);
    QCoreApplication::setApplicationName("quelix-cli");
    QCoreApplication::setApplicationVersion(QUELIX_PRODUCT_VERSION);

    std::vector<std::string> arguments;
    for (const QString& a : QCoreApplication::arguments()) arguments.push_back(a.toStdString());
    DriverLibraryOptions libraries;
    std::string error;
    if (!take_driver_library_options(arguments, libraries, error)) return usage_error(error);

    QCommandLineParser parser;
    add_options(parser);
    QStringList rest;
    for (const std::string& a : arguments) rest << QString::fromStdString(a);
    if (!parser.parse(rest)) return usage_error(parser.errorText().toStdString());
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return kExitOk;
    }
    if (parser.isSet("version")) {
        std::printf("quelix-cli %s\n", QUELIX_PRODUCT_VERSION);
        return kExitOk;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return kExitUsage;
    }
    const QString command = args.front();
    std::vector<std::filesystem::path> files;
    for (qsizetype i = 1; i < args.size(); ++i) files.emplace_back(args[i].toStdString());
    const CommandContext context{parser, settings_path_from(parser), libraries};

    if (command == "settings" && files.empty()) return print_settings(parser, context.settings_path);
    if (command == "capture" && files.empty()) {
        if (!parser.isSet("output")) return usage_error("capture needs -o FILE");
        return run_capture(context, parser.value("output").toStdString());
    }
    if (command == "convert") {
        const bool merge = parser.isSet("merge");
        if (files.size() < 2 || (!merge && files.size() != 2))
            return usage_error("convert needs IN OUT (or --merge IN1 IN2... OUT)");
        return run_convert(context, files);
    }
    return usage_error("unknown command '" + args.join(' ').toStdString() + "'");
}

}  // namespace quelix
