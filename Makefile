# Short names for the usual builds; CMake and Ninja do the work.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all configure test run bench sanitize bigendian clean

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
	cmake --build $(BUILD) --target lapsekeeper lkusers -j $(JOBS)
	sh examples/run-sample.sh $(BUILD)

bench:
	@test -f $(BUILD)-bench/build.ninja || cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAPSEKEEPER_TESTS=OFF -DLAPSEKEEPER_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BUILD)-bench/bench/lapsekeeper_bench

sanitize:
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAPSEKEEPER_SANITIZE=ON -DLAPSEKEEPER_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The tests built for a big-endian machine (s390x) and run under qemu-user: the member file is
# little-endian wherever the program runs.
bigendian:
	@test -f $(BUILD)-s390x/build.ninja || cmake -S . -B $(BUILD)-s390x -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-s390x.cmake
	cmake --build $(BUILD)-s390x -j $(JOBS)
	ctest --test-dir $(BUILD)-s390x --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BUILD)-bench $(BUILD)-s390x
