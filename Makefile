# Thin wrapper over CMake: `make run` and `make test` do all the set-up.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= run parser
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake

.PHONY: all build run test test-sanitize test-windows bench fuzz clean

all: build

build:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

# Builds and prints the summary of the bundled example log.
run: build
	./$(BUILD_DIR)/kdk-usage -l examples/usage.log < /dev/null

# Builds and runs every test (unit and end-to-end) through CTest.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(CMAKE) -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKDK_SANITIZE=ON
	$(CMAKE) --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS on
# the seed corpus in fuzz/corpus/ (new inputs go to $(FUZZ_DIR)/corpus/, crash
# inputs to $(FUZZ_DIR)/artifacts/).
fuzz:
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKDK_FUZZ=ON -DKDK_BUILD_TESTS=OFF
	$(CMAKE) --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	mkdir -p $(FUZZ_DIR)/artifacts
	set -e; for target in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$target; \
		./$(FUZZ_DIR)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -max_len=20000 \
			-timeout=10 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$$target- \
			$(FUZZ_DIR)/corpus/$$target fuzz/corpus/$$target; \
	done

# The Windows build (MinGW-w64 cross compiler), its unit tests and the
# end-to-end cases run under Wine. The log writer and the case runner are the
# Linux programs of $(BUILD_DIR).
WINDOWS_DIR ?= build-windows
WINE64 ?= $(shell command -v wine64 2>/dev/null || echo /usr/lib/wine/wine64)
WINESERVER ?= $(shell command -v wineserver 2>/dev/null || echo /usr/lib/wine/wineserver)
WINDOWS_ENV = WINEDEBUG=-all WINEPREFIX=$(abspath $(WINDOWS_DIR))/wineprefix
# Unit tests left out under Wine: the CSV rows hold the POSIX C locale's date
# (02/14/2019) and character set (Windows' own expectations are in
# platform_windows_test.cpp and the csv.windows files of the end-to-end
# cases); Wine's C runtime sets no error flag when a write-only stream is
# read, which the read-error test relies on.
WINDOWS_UNIT_FILTER ?= -CsvWriter.*:CsvTextConversion.*:LineReader.ReadErrorIsNotTheEndOfTheLog

test-windows:
	$(CMAKE) -S . -B $(BUILD_DIR)
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target kdk-logwriter kdk_e2e_tests
	$(CMAKE) -S /usr/src/googletest -B $(WINDOWS_DIR)/googletest -DBUILD_GMOCK=OFF \
		-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_INSTALL_PREFIX=$(abspath $(WINDOWS_DIR))/googletest-install
	$(CMAKE) --build $(WINDOWS_DIR)/googletest -j $(JOBS)
	$(CMAKE) --install $(WINDOWS_DIR)/googletest >/dev/null
	rm -rf $(WINDOWS_DIR)/wineprefix
	$(WINDOWS_ENV) $(WINE64) wineboot --init
	$(CMAKE) -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
		-DCMAKE_BUILD_TYPE=Release -DKDK_BUILD_TOOLS=OFF \
		-DGTest_DIR=$(abspath $(WINDOWS_DIR))/googletest-install/lib/cmake/GTest
	$(WINDOWS_ENV) $(CMAKE) --build $(WINDOWS_DIR) -j $(JOBS)
	$(WINDOWS_ENV) $(WINE64) $(WINDOWS_DIR)/tests/kdk_unit_tests.exe --gtest_brief=1 \
		--gtest_filter='$(WINDOWS_UNIT_FILTER)'
	$(WINDOWS_ENV) KDK_E2E_RUNNER=$(WINE64) KDK_E2E_USAGE_BIN=$(abspath $(WINDOWS_DIR))/kdk-usage.exe \
		$(BUILD_DIR)/tests/e2e/kdk_e2e_tests --gtest_brief=1
	$(WINDOWS_ENV) $(WINESERVER) -k || true

# Measures the tool against wc -l and md5sum on a generated log of
# BENCH_SIZE (cached in bench/cache/) and writes bench/RESULTS.md.
BENCH_SIZE ?= 1G
bench: build
	bench/run -s $(BENCH_SIZE) -b $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
