#include "core/checked_write.h"

#include "core/atomic_file.h"
#include "core/host.h"

namespace quelix {

int write_checked(Host& host, const std::filesystem::path& file, std::span<const uint8_t> data) {
    // A run the user stopped, or one that has failed and said why, replaces no file.
    if (host.stop_requested()) {
        report_failure(host, kTerminatedMessage);
        return 0;
    }
    if (host.run_failed()) return 0;
    switch (write_file_atomically(file, data)) {
        case WriteStatus::ok: return 1;
        case WriteStatus::name_too_long: report_failure(host, kNameTooLongMessage); return 0;
        case WriteStatus::interrupted: report_failure(host, kTerminatedMessage); return 0;
        case WriteStatus::failed: break;
    }
    report_failure(host, kDiskErrorMessage);
    return 0;
}

}  // namespace quelix
