// A print job on any Qt paged device: a PDF writer in tests and the
// command-line tool, a printer in the desktop program.
#pragma once

#include "core/print_target.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>

namespace quelix {

class PagedPrintTarget : public PrintTarget {
public:
    // `name_job` gives the device the job's name before the job starts.
    PagedPrintTarget(std::shared_ptr<QPagedPaintDevice> device, std::function<void(const QString&)> name_job);
    ~PagedPrintTarget() override;

    int page_width() const override { return device_->width(); }
    int page_height() const override { return device_->height(); }
    int dpi_x() const override { return device_->logicalDpiX(); }
    int dpi_y() const override { return device_->logicalDpiY(); }
    bool start(std::string_view job_name) override;
    QPainter& painter() override { return painter_; }
    bool new_page() override;
    bool finish() override;

private:
    std::shared_ptr<QPagedPaintDevice> device_;  // outlives the painter
    std::function<void(const QString&)> name_job_;
    QPainter painter_;
};

}  // namespace quelix
