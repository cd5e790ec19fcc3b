# Short names for the usual builds; CMake and Ninja do the work.
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

FUZZ_BUILD ?= build-fuzz
# Seconds per fuzz target: `make fuzz` for a long run, `make fuzz-ci` for the bounded one in CI.
FUZZ_SECONDS ?= 1200
FUZZ_TARGETS = settings decision dos_name

.PHONY: all configure test run bench sanitize fuzz fuzz-ci clean

all: configure
	cmake --build $(BUILD) --target lapsekeeper -j $(JOBS)

# Configures once; again whenever flags are given, so that they are never silently ignored.
configure:
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS); fi

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD) --target lapsekeeper make_board -j $(JOBS)
	sh examples/run-sample.sh $(BUILD)

bench:
	@test -f $(BUILD)-bench/build.ninja || cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAPSEKEEPER_TESTS=OFF -DLAPSEKEEPER_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BUILD)-bench/bench/lapsekeeper_bench

sanitize:
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAPSEKEEPER_SANITIZE=ON -DLAPSEKEEPER_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer targets, built with clang, AddressSanitizer and UBSan. New inputs go to a scratch
# directory; the seed corpus in tests/fuzz/corpus stays as checked in.
fuzz:
	@test -f $(FUZZ_BUILD)/build.ninja || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAPSEKEEPER_TESTS=OFF -DLAPSEKEEPER_FUZZ=ON -DLAPSEKEEPER_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  scratch=$$(mktemp -d) && \
	  $(FUZZ_BUILD)/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix="$$PWD/$(FUZZ_BUILD)/" \
	    $$scratch "$$PWD/tests/fuzz/corpus/$$t" 2>&1 | grep -E "^(stat::number_of_executed_units|==|SUMMARY|artifact)" \
	    | sed "s/^/$$t: /"; status=$${PIPESTATUS[0]}; rm -rf $$scratch; \
	  [ "$$status" -eq 0 ] || exit 1; \
	done

fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=20

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BUILD)-bench $(FUZZ_BUILD)
