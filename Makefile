# SPDX-License-Identifier: MIT
# Short names for the usual builds; CMake and Ninja do the work.
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

# The set-up on a fresh machine: installs the Debian packages the target at hand needs, or says
# which to install.
DEPS = sh scripts/setup-deps.sh
# Configures once; again whenever flags are given, so that they are never silently ignored.
CMAKE_CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
CONFIGURE = if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then $(CMAKE_CONFIGURE); fi
# The same, and again when the build was configured without its tests.
CONFIGURE_TESTS = if [ ! -f $(BUILD)/tests/CTestTestfile.cmake ]; then $(CMAKE_CONFIGURE); else $(CONFIGURE); fi

FUZZ_BUILD ?= build-fuzz
# Seconds per fuzz target: `make fuzz` for a long run, `make fuzz-ci` for the bounded one in CI.
FUZZ_SECONDS ?= 1200
FUZZ_TARGETS = settings decision dos_name

.PHONY: all configure test run bench sanitize soak bigendian windows windows-test fuzz fuzz-ci install uninstall \
  package clean

# Both programs and their manual pages: what `cmake --install $(BUILD)` installs.
all:
	@$(DEPS) build
	@$(CONFIGURE)
	cmake --build $(BUILD) --target shipped -j $(JOBS)

configure:
	@$(CONFIGURE)

# A build first configured without GoogleTest (by `make` or `make run`) is configured again once
# it is there, so that the tests are built.
test:
	@$(DEPS) test
	@$(CONFIGURE_TESTS)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The randomised end-to-end tests of the shipped program (random I/O failures under libfiu, kills
# at random moments, damaged inputs) SOAK times as many runs as in `make test`, one at a time so
# that the kills land across whole runs.
SOAK ?= 50
soak:
	@$(DEPS) test
	@$(CONFIGURE_TESTS)
	cmake --build $(BUILD) -j $(JOBS)
	LAPSEKEEPER_SOAK=$(SOAK) $(BUILD)/tests/lapsekeeper_tests --gtest_filter='FiuEndToEnd.*:CrashEndToEnd.*:BadInputEndToEnd.*'

run:
	@$(DEPS) build
	@$(CONFIGURE)
	cmake --build $(BUILD) --target lapsekeeper lkusers -j $(JOBS)
	sh examples/run-sample.sh $(BUILD)

bench:
	@$(DEPS) bench
	@test -f $(BUILD)-bench/build.ninja || cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAPSEKEEPER_TESTS=OFF -DLAPSEKEEPER_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	sh bench/run.sh $(BUILD)-bench

sanitize:
	@$(DEPS) test
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAPSEKEEPER_SANITIZE=ON -DLAPSEKEEPER_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The Windows x86-64 build with mingw-w64, statically linked: lapsekeeper.exe and lkusers.exe in
# $(BUILD)-windows, and the zip a Windows operator unpacks in $(BUILD)-windows/packages.
windows:
	@$(DEPS) windows
	@test -f $(BUILD)-windows/build.ninja || cmake -S . -B $(BUILD)-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DLAPSEKEEPER_MANUAL=OFF -DLAPSEKEEPER_WERROR=ON
	cmake --build $(BUILD)-windows -j $(JOBS)
	sh scripts/make-windows-zip.sh $(BUILD)-windows

# The Windows build's own platform tests under wine, then the end-to-end tests of the host
# starting the Windows build's programs under wine; one wine prefix, in $(BUILD)-wine, for both.
WINE_PREFIX = $(abspath $(BUILD)-wine)/wine
windows-test: windows
	cmake --build $(BUILD)-windows --target lapsekeeper_windows_tests -j $(JOBS)
	@test -f $(BUILD)-wine/build.ninja || cmake -S . -B $(BUILD)-wine -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAPSEKEEPER_MANUAL=OFF -DLAPSEKEEPER_WERROR=ON -DLAPSEKEEPER_WINDOWS_BUILD=$(abspath $(BUILD)-windows)
	cmake --build $(BUILD)-wine --target lapsekeeper_tests -j $(JOBS)
	@# The first start makes the wine prefix: once, here, not by tests started side by side.
	WINEPREFIX=$(WINE_PREFIX) $(BUILD)-wine/tests/wine-lapsekeeper --version >/dev/null
	WINEPREFIX=$(WINE_PREFIX) ctest --test-dir $(BUILD)-windows --output-on-failure -j $(JOBS)
	WINEPREFIX=$(WINE_PREFIX) ctest --test-dir $(BUILD)-wine --output-on-failure -j $(JOBS) -E '^operator[.]'

# libFuzzer targets, built with clang, AddressSanitizer and UBSan. New inputs go to a scratch
# directory; the seed corpus in tests/fuzz/corpus stays as checked in.
fuzz:
	@$(DEPS) fuzz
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

# The tests built for a big-endian machine (s390x) and run under qemu-user: the member file is
# little-endian wherever the program runs.
bigendian:
	@$(DEPS) bigendian
	@test -f $(BUILD)-s390x/build.ninja || cmake -S . -B $(BUILD)-s390x -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-s390x.cmake -DLAPSEKEEPER_MANUAL=OFF
	cmake --build $(BUILD)-s390x -j $(JOBS)
	ctest --test-dir $(BUILD)-s390x --output-on-failure -j $(JOBS)

# The programs, the nightly job and the manual pages under $(PREFIX) (and $(DESTDIR), when set).
# The build directory's install_manifest.txt lists what the last install put in place, and
# install_dirs.txt the directories it made; uninstall removes exactly those files, then those
# directories that are empty, deepest first.
install:
	@$(DEPS) build
	@$(CONFIGURE)
	cmake --build $(BUILD) --target shipped -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "make uninstall: nothing installed from $(BUILD)" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do rm -fv "$$file" || exit 1; done < $(BUILD)/install_manifest.txt
	@if [ -f $(BUILD)/install_dirs.txt ]; then \
	  sort -ru $(BUILD)/install_dirs.txt | while IFS= read -r dir; do \
	    rmdir "$$dir" 2>/dev/null && echo "removed directory '$$dir'"; done; true; fi
	@rm -f $(BUILD)/install_manifest.txt $(BUILD)/install_dirs.txt

# A Debian package of the same files, in $(BUILD)/packages.
package:
	@$(DEPS) package
	@$(CONFIGURE)
	cmake --build $(BUILD) --target shipped -j $(JOBS)
	sh scripts/make-package.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BUILD)-bench $(BUILD)-s390x $(BUILD)-windows $(BUILD)-wine $(FUZZ_BUILD)
