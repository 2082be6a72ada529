#include "cli/cli.h"

#include "build_config.h"
#include "cli/capture_options.h"
#include "cli/document_commands.h"
#include "cli/overrides.h"
#include "core/file_names.h"
#include "core/settings.h"
#include "core/settings_location.h"
#include "files/save_codes.h"

#include <QByteArrayView>
#include <QCommandLineParser>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    "  capture --repeat N [--interval SECONDS] -o TEMPLATE\n"
    "                         capture N times (0: until Ctrl+C); TEMPLATE may\n"
    "                         hold {date} {time} {n} {model} {serial}\n"
    "                         {firmware} {type}\n"
    "  convert IN OUT         load IN as Load does and write OUT as Save does\n"
    "  convert --merge IN1.hgl IN2.hgl... OUT\n"
    "                         merge further plot files into IN1 as extra traces\n"
    "  convert --to EXT [-d DIR] IN...\n"
    "                         convert each IN into a file of its name with EXT,\n"
    "                         in DIR or beside IN\n"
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

// A settings file is outside input: bytes that are no printable text (a
// control byte, or one of a value that is no UTF-8) are shown as \xHH.
std::string printable(const std::string& value) {
    const bool utf8 = QByteArrayView(value.data(), static_cast<qsizetype>(value.size())).isValidUtf8();
    std::string shown;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

int print_settings(const QCommandLineParser& parser, const std::filesystem::path& path) {
    Settings settings = start_settings();
    load_settings(settings, path);
    load_adapter_settings(settings, path);
    if (const std::string error = apply_overrides(parser, settings); !error.empty()) return usage_error(error);
    if (parser.isSet("save-settings") && !save_settings_saying_why(settings, path)) return kExitFailed;
    for (const auto& [name, value] : settings_fields(settings))
        std::printf("%s=%s\n", name.c_str(), printable(value).c_str());
    return kExitOk;
}

void add_options(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(QUELIX_FILE_DESCRIPTION "\n\n") + QString::fromLatin1(kUsage));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"settings", "Use FILE as the settings file.", "FILE"});
    parser.addOption({{"o", "output"}, "Capture into FILE.", "FILE"});
    parser.addOption({"merge", "Merge plots as extra traces."});
    parser.addOption({"to", "Convert each input into a file of this extension.", "EXT"});
    parser.addOption({{"d", "directory"}, "Write the converted files into DIR.", "DIR"});
    add_override_options(parser);
    add_capture_options(parser);
    parser.addPositionalArgument("command", "capture, convert or settings");
}

// Fonts, and with them the platform of a GUI application, serve only the
// text of loaded metafiles and the searchable label text of PDF files;
// plots are lettered with the built-in font, and an SVG's label text is
// written as it is. An input named like a metafile, or with an extension no
// table knows (its content decides what it loads as), asks for them, and so
// does a PDF output, named or asked for with --to; every other run starts
// without loading the platform. Option values that name no document (the
// settings file, the trace) do not count.
bool needs_fonts(const QCommandLineParser& parser) {
    QStringList inputs = parser.positionalArguments().mid(1);
    QStringList outputs = parser.values("output");
    if (parser.isSet("to")) {
        QString to = parser.value("to");
        if (to.startsWith('.')) to.remove(0, 1);
        outputs << "converted." + to;
    } else if (!inputs.isEmpty()) {
        outputs << inputs.takeLast();
    }
    for (const QString& output : outputs)
        if (save_code_for(output.toStdString()) == kSavePdf) return true;
    for (const QString& input : inputs) {
        const std::optional<std::string> extension = extension_of(input.toStdString());
        if (!extension) continue;
        const std::optional<uint16_t> type = named_load_type(*extension);
        if (!type || type == kDocumentEmf || type == kDocumentWmf) return true;
    }
    return false;
}

std::unique_ptr<QCoreApplication> make_application(int& argc, char** argv, bool fonts) {
    if (!fonts) return std::make_unique<QCoreApplication>(argc, argv);
    // Metafiles are rendered without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// convert --to EXT [-d DIR] IN...
int convert_each(const CommandContext& context, const std::vector<std::filesystem::path>& inputs) {
    const QCommandLineParser& parser = context.parser;
    if (!parser.isSet("to")) return usage_error("-d DIR goes with --to EXT");
    if (parser.isSet("merge")) return usage_error("--to and --merge do not go together");
    if (inputs.empty()) return usage_error("convert --to EXT needs at least one input");
    BatchOutput out;
    std::string extension = parser.value("to").toStdString();
    if (extension.starts_with('.')) extension.erase(0, 1);
    if (extension.empty() || extension.find('/') != std::string::npos)
        return usage_error("--to needs a file extension, such as png");
    out.extension = "." + extension;
    if (parser.isSet("directory")) {
        out.dir = parser.value("directory").toStdString();
        if (!std::filesystem::is_directory(*out.dir)) return usage_error(out.dir->string() + " is not a directory");
    }
    return run_convert_each(context, inputs, out);
}

}  // namespace

int usage_error(const std::string& text) {
    std::fprintf(stderr, "quelix-cli: %s\n", text.c_str());
    return kExitUsage;
}

bool save_settings_saying_why(const Settings& settings, const std::filesystem::path& path) {
    errno = 0;
    if (save_settings(settings, path) == WriteStatus::ok) {
        save_adapter_settings(settings, path);
        return true;
    }
    std::fprintf(stderr, "quelix-cli: cannot save the settings in %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

int run_cli(int argc, char** argv) {
    qInstallMessageHandler(drop_qt_chatter);
    // The arguments decide which application to start, so they are read
    // before it, as its own arguments() would give them.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
    DriverLibraryOptions libraries;
    std::string error;
    if (!take_driver_library_options(arguments, libraries, error)) return usage_error(error);

    QCommandLineParser parser;
    add_options(parser);
    QStringList rest;
    for (const std::string& a : arguments) rest << QString::fromStdString(a);
    const bool parsed = parser.parse(rest);
    const std::unique_ptr<QCoreApplication> app = make_application(argc, argv, parsed && needs_fonts(parser));
    QCoreApplication::setApplicationName("quelix-cli");
    QCoreApplication::setApplicationVersion(QUELIX_PRODUCT_VERSION);
    if (!parsed) return usage_error(parser.errorText().toStdString());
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
    if (command == "convert" && (parser.isSet("to") || parser.isSet("directory"))) return convert_each(context, files);
    if (command == "convert") {
        const bool merge = parser.isSet("merge");
        if (files.size() < 2 || (!merge && files.size() != 2))
            return usage_error("convert needs IN OUT (or --merge IN1 IN2... OUT)");
        return run_convert(context, files);
    }
    return usage_error("unknown command '" + args.join(' ').toStdString() + "'");
}

}  // namespace quelix
