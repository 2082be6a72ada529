// One print job on the printer the host chose: the page in device pixels, a
// painter on it, page breaks. Text and graphics printing both draw through it.
#pragma once

#include <memory>
#include <string_view>

class QPainter;

namespace quelix {

// Every print job has this name; the two printer failures have these texts.
inline constexpr const char* kPrintJobName = "MarloxDoc";
inline constexpr const char* kTextCantFindPrinter = "Can't Find Printer";
inline constexpr const char* kTextPrinterActivationError = "Printer activation error";

class PrintTarget {
public:
    virtual ~PrintTarget() = default;

    // Printable area in device pixels and the resolution in pixels per inch.
    virtual int page_width() const = 0;
    virtual int page_height() const = 0;
    virtual int dpi_x() const = 0;
    virtual int dpi_y() const = 0;

    // Starts the job and its first page; false when the printer refuses.
    virtual bool start(std::string_view job_name) = 0;
    // The page's painter; drawing needs a started job.
    virtual QPainter& painter() = 0;
    // Ends the page and starts the next.
    virtual bool new_page() = 0;
    // Ends the page and the job; false when the job did not complete.
    virtual bool finish() = 0;
};

enum class PrinterChoice { chosen, cancelled, not_found };

struct PrinterResult {
    PrinterChoice choice = PrinterChoice::not_found;
    std::unique_ptr<PrintTarget> target;  // set when chosen
};

}  // namespace quelix
