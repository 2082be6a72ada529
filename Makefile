# The two set-up commands: `make test` and `make demo` (see README.md).
JOBS ?= $(shell nproc)
TEST_BUILD ?= build
DEMO_BUILD ?= build-release
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps test release demo run fuzz bench clean

deps:
	scripts/install-deps

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELIX_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

$(DEMO_BUILD)/build.ninja:
	cmake -S . -B $(DEMO_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

release: deps $(DEMO_BUILD)/build.ninja
	cmake --build $(DEMO_BUILD) -j $(JOBS)

demo: release
	scripts/demo $(DEMO_BUILD)

run: release
	scripts/run $(DEMO_BUILD)

# The benchmark programs, then whole conversions timed against hp2xx,
# ImageMagick and Inkscape (installed for this target only).
bench: release
	scripts/install-deps --bench
	for b in $(DEMO_BUILD)/bench/bench_*; do $$b || exit 1; done
	bench/compare $(DEMO_BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELIX_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  name=$${f##*/fuzz_}; mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf $(TEST_BUILD) $(DEMO_BUILD) $(FUZZ_BUILD) demo-output
