// A 4 MiB screen bitmap captured from one quelix-sim over the raw socket
// and over VXI-11: the whole capture (open, identify, ask, block, close),
// so the figures compare what a user waits for on each transport (the raw
// socket's includes its 100 ms pause after closing). The VXI-11 run needs
// the system portmapper (rpcbind) and is skipped without it.
#include "program/capture.h"
#include "core/headless_host.h"
#include "program/program_state.h"
#include "link/link_context.h"
#include "link/link_control.h"
#include "support/sim_process.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 1366 x 1024 pixels in true colour: 4 196 406 bytes.
const std::vector<std::string> kSimArguments = {"--vxi11", "--family", "3", "--screen", "1366x1024"};

quelix::test::SimProcess& simulator() {
    static quelix::test::SimProcess sim(kSimArguments);
    return sim;
}

void BM_CaptureTrueColourScreen(benchmark::State& state) {
    quelix::test::SimProcess& sim = simulator();
    if (!sim.ok()) {
        state.SkipWithError(("quelix-sim --vxi11 did not start: " + sim.error()).c_str());
        return;
    }
    quelix::HeadlessHost host;
    quelix::ProgramState program{host};
    quelix::Settings& settings = program.settings;
    settings.protocol = state.range(0) == 0 ? quelix::kProtocolTcp : quelix::kProtocolVxi11;
    quelix::set_field_text(settings.ip_address, "127.0.0.1");
    settings.tcp_port = static_cast<uint16_t>(sim.tcp_port());
    settings.capture_type = quelix::kCaptureBitmap;
    settings.colour_scheme = quelix::kSchemeTrueColour;
    quelix::LinkContext ctx{program.link, settings, host};
    quelix::link_kind_for_protocol(settings.protocol, program.link.link_kind);
    quelix::prepare_link_library(ctx);
    int64_t bytes = 0;
    for (auto _ : state) {
        const int32_t length = quelix::capture(program);
        if (length < 1) {
            state.SkipWithError("capture failed");
            break;
        }
        bytes += length;
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(state.range(0) == 0 ? "raw socket" : "VXI-11");
    quelix::shut_down_link(ctx);
}
BENCHMARK(BM_CaptureTrueColourScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
