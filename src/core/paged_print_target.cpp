/*
 * Adapts a shared Qt paged device to PrintTarget. start names the job through the callback and
 * then begins the painter, and whether the painter is active decides if new_page and finish do
 * anything.
 */
#include "core/paged_print_target.h"

namespace quelix {

PagedPrintTarget::PagedPrintTarget(std::shared_ptr<QPagedPaintDevice> device,
                                   std::function<void(const QString&)> name_job)
    : device_(std::move(device)), name_job_(std::move(name_job)) {}

PagedPrintTarget::~PagedPrintTarget() {
    // A job dropped without finish() is still ended here.
    if (painter_.isActive()) painter_.end();
}

bool PagedPrintTarget::start(std::string_view job_name) {
    // The name is passed before begin because the device takes it only before the job starts. The
    // bytes are read as Latin-1.
    if (name_job_) name_job_(QString::fromLatin1(job_name.data(), static_cast<qsizetype>(job_name.size())));
    return painter_.begin(device_.get());
}

// Fails without touching the device when start never began the painter.
bool PagedPrintTarget::new_page() { return painter_.isActive() && device_->newPage(); }

bool PagedPrintTarget::finish() { return painter_.isActive() && painter_.end(); }

}  // namespace quelix
