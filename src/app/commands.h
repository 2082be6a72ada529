// Menu command numbers of the main window.
#pragma once

namespace quelix {

enum Command : int {
    kCmdLoad = 10,
    kCmdSave = 12,
    kCmdDownload = 13,
    kCmdPrinterSetup = 14,
    kCmdPrint = 15,
    kCmdExit = 17,
    kCmdCopy = 18,
    kCmdSetup = 40,
    kCmdCapture = 41,
    kCmdHelp = 50,
    kCmdAbout = 51,
    kCmdInterface = 71,
};

}  // namespace quelix
