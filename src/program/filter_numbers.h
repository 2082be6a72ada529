// The numbers of the file dialogs' filter texts (files/filter_lists.cpp holds
// the texts): a document kind names its save list by number, and the file
// commands load the text of a number.
#pragma once

namespace quelix {

enum FilterText : int {
    kFilterSaveGraphics = 1,
    kFilterSavePlot = 2,
    kFilterSavePrinterGraphics = 3,
    kFilterLoad = 5,
    kFilterLogo = 6,
    kFilterSaveTabular = 7,
    kFilterSaveS2p = 8,
    kFilterSaveServiceLog = 9,
    kFilterDownload = 10,
};

}  // namespace quelix
