# Thin wrapper over CMake: `make run` and `make test` do all the set-up.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= run parser report
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
# More configure options for every build, e.g. -DKDK_SYSTEM_HEADER_LIBS=OFF.
CMAKE_ARGS ?=

.PHONY: all build run test test-sanitize test-windows bench fuzz clean

all: build

build:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS)

# Builds and prints both programs' reports of the bundled example log:
# kdk-usage's summary, then kdk-report's headline and table, and writes
# kdk-report's page of it into the build folder.
run: build
	./$(BUILD_DIR)/kdk-usage -l examples/usage.log < /dev/null
	@echo
	./$(BUILD_DIR)/kdk-report examples/usage.log
	@./$(BUILD_DIR)/kdk-report -q --html $(BUILD_DIR)/example-report.html examples/usage.log
	@echo "kdk-report's page of the example log: $(BUILD_DIR)/example-report.html"

# Builds and runs every test (unit and end-to-end) through CTest, then the
# report page's browser test where Chromium and Node.js are installed.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@if command -v chromium >/dev/null 2>&1 && command -v node >/dev/null 2>&1; then \
		$(MAKE) test-browser; \
	else \
		echo "test: chromium or node not installed; the browser test is left out"; \
	fi

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(CMAKE) -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKDK_SANITIZE=ON $(CMAKE_ARGS)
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

test-windows: windows-zlib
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
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target kdk-report
	$(WINDOWS_ENV) tests/windows/check_report.sh $(BUILD_DIR) $(WINDOWS_DIR) $(WINE64)
	$(WINDOWS_ENV) $(WINESERVER) -k || true

# kdk-report.exe links zlib statically: Debian's libz-mingw-w64-dev,
# installed here where it is missing.
MINGW_ZLIB ?= /usr/x86_64-w64-mingw32/lib/libz.a
.PHONY: windows-zlib
windows-zlib:
	@if [ ! -f $(MINGW_ZLIB) ]; then \
		echo "installing libz-mingw-w64-dev for the Windows build"; \
		sudo_cmd=""; [ "$$(id -u)" -ne 0 ] && sudo_cmd="sudo"; \
		$$sudo_cmd apt-get update -q && \
		DEBIAN_FRONTEND=noninteractive $$sudo_cmd apt-get install -y -q libz-mingw-w64-dev; \
	fi

# Installable packages in $(PACKAGE_DIR): the Debian package of the Release
# build in $(BUILD_DIR) and, when the MinGW-w64 cross compiler is installed,
# the Windows zip. The zip is built in a folder of its own,
# $(PACKAGE_WINDOWS_DIR), without tests: test-windows configures
# $(WINDOWS_DIR) with them, and a shared cache would carry one target's
# settings into the other.
PACKAGE_DIR ?= $(BUILD_DIR)/packages
PACKAGE_WINDOWS_DIR ?= build-windows-package
MINGW_CXX ?= x86_64-w64-mingw32-g++
CPACK ?= cpack

.PHONY: package
package: build
	rm -rf $(PACKAGE_DIR)
	$(CPACK) --config $(BUILD_DIR)/CPackConfig.cmake -G DEB -B $(abspath $(BUILD_DIR))/cpack \
		-D CPACK_OUTPUT_FILE_PREFIX=$(abspath $(PACKAGE_DIR))
	@if command -v $(MINGW_CXX) >/dev/null 2>&1; then \
		set -ex; \
		$(MAKE) windows-zlib; \
		$(CMAKE) -S . -B $(PACKAGE_WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
			-DCMAKE_BUILD_TYPE=Release -DKDK_BUILD_TESTS=OFF -DKDK_BUILD_TOOLS=OFF; \
		$(CMAKE) --build $(PACKAGE_WINDOWS_DIR) -j $(JOBS); \
		$(CPACK) --config $(PACKAGE_WINDOWS_DIR)/CPackConfig.cmake -G ZIP \
			-B $(abspath $(PACKAGE_WINDOWS_DIR))/cpack -D CPACK_OUTPUT_FILE_PREFIX=$(abspath $(PACKAGE_DIR)); \
	else \
		echo "package: $(MINGW_CXX) not found; the Windows zip is left out"; \
	fi
	@ls -l $(PACKAGE_DIR)

# Measures the tool against wc -l and md5sum on a generated log of
# BENCH_SIZE (cached in bench/cache/) and writes bench/RESULTS.md.
BENCH_SIZE ?= 1G
bench: build
	bench/run -s $(BENCH_SIZE) -b $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

# Checks the HTML report page in Debian's headless Chromium (apt-get install
# chromium; npm ci brings playwright-core, which downloads no browser): the
# sample reports of tests/browser/samples/ written by kdk_page_sample, and
# kdk-report's pages of the example log and of tests/browser/hostile_log.txt,
# saved under a path that is itself a payload. BROWSER_PAGES adds pages of
# your own (a PAGE.json beside PAGE.html is the JSON it must carry).
# Pages and screenshots go to $(BROWSER_DIR).
BROWSER_DIR ?= $(BUILD_DIR)/browser
BROWSER_PAGES ?=
HOSTILE_LOG = $(BROWSER_DIR)/hostile-log/<script>document.title='pwned'</script>.log
# A compressed log cut short (kdk-report ends with status 2) in a folder
# beside a file that is no log.
CUT_SHORT_DIR = $(BROWSER_DIR)/cut-short/srv lic02
# The coverage page: logs of tests/browser/coverage/ with gaps between their
# runs, runs no log holds, a log overlapping another and a run in two logs;
# its caption is checked against kdk-report's console line
# (coverage.console.txt). A date window that misses the logs gives a page
# without a period.
COVERAGE_LOGS = a b c d

.PHONY: test-browser
test-browser:
	$(CMAKE) -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD_DIR) -j $(JOBS) --target kdk-report kdk-logwriter kdk_page_sample
	cd tests/browser && npm ci --no-audit --no-fund
	rm -rf $(BROWSER_DIR)
	mkdir -p "$(dir $(HOSTILE_LOG))"
	set -e; for sample in small hostile; do \
		cp tests/browser/samples/$$sample.json $(BROWSER_DIR)/; \
		$(BUILD_DIR)/tests/kdk_page_sample $(BROWSER_DIR)/$$sample.json $(BROWSER_DIR)/$$sample.html; \
	done
	node tests/browser/samples/make_large.mjs $(BROWSER_DIR)/large.json
	$(BUILD_DIR)/tests/kdk_page_sample $(BROWSER_DIR)/large.json $(BROWSER_DIR)/large.html
	cp $(BROWSER_DIR)/large.json $(BROWSER_DIR)/large-coarse.json
	$(BUILD_DIR)/tests/kdk_page_sample --point-budget 200000 $(BROWSER_DIR)/large-coarse.json \
		$(BROWSER_DIR)/large-coarse.html
	node tests/browser/make_many_keys.mjs $(BROWSER_DIR)/many-keys.txt
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/many-keys.log $(BROWSER_DIR)/many-keys.txt
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/many-keys.json --html $(BROWSER_DIR)/many-keys.html \
		$(BROWSER_DIR)/many-keys.log
	node tests/browser/make_many_keys.mjs $(BROWSER_DIR)/keys-100000.txt 100000
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/keys-100000.log $(BROWSER_DIR)/keys-100000.txt
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/keys-100000.json --html $(BROWSER_DIR)/keys-100000.html \
		$(BROWSER_DIR)/keys-100000.log
	tests/browser/make_rotated_logs.sh $(BUILD_DIR)/tools/logwriter/kdk-logwriter $(BROWSER_DIR)/rotated 400
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/rotated-400.json --html $(BROWSER_DIR)/rotated-400.html \
		$(BROWSER_DIR)/rotated
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o "$(HOSTILE_LOG)" tests/browser/hostile_log.txt
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/hostile-log.json --html $(BROWSER_DIR)/hostile-log.html \
		"$(HOSTILE_LOG)"
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/example.json --html $(BROWSER_DIR)/example.html \
		examples/usage.log
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/marker-forms.log \
		tests/e2e/report_cases/server_runs_marker_forms/log.txt
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/marker-forms.json --html $(BROWSER_DIR)/marker-forms.html \
		$(BROWSER_DIR)/marker-forms.log
	mkdir -p $(BROWSER_DIR)/log-folder
	cp examples/usage.log $(BROWSER_DIR)/log-folder/usage.log
	gzip -n -c examples/usage.log > $(BROWSER_DIR)/log-folder/usage.log.1.gz
	printf 'Logs of lic01\n' > $(BROWSER_DIR)/log-folder/README
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/log-folder.json --html $(BROWSER_DIR)/log-folder.html \
		$(BROWSER_DIR)/log-folder
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter --random --seed 3 --size 2M --session-lines 19 --short-lines \
		--damage-percent 10 -o $(BROWSER_DIR)/short-sessions.log
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/short-sessions.json --html $(BROWSER_DIR)/short-sessions.html \
		$(BROWSER_DIR)/short-sessions.log
	set -e; for part in sizing/log1 sizing/log2 sizing_pools/log; do \
		$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/$$(echo $$part | tr / -).log \
			tests/e2e/report_cases/$$part.txt; \
	done
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/sizing.json --html $(BROWSER_DIR)/sizing.html \
		$(BROWSER_DIR)/sizing-log1.log $(BROWSER_DIR)/sizing-log2.log $(BROWSER_DIR)/sizing_pools-log.log
	$(BUILD_DIR)/kdk-report examples/usage.log > $(BROWSER_DIR)/example.console.txt
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/verdicts.log \
		tests/e2e/report_cases/verdicts/log.txt
	$(BUILD_DIR)/kdk-report -q --prices tests/browser/prices.csv --json $(BROWSER_DIR)/verdicts-priced.json \
		--html $(BROWSER_DIR)/verdicts-priced.html $(BROWSER_DIR)/verdicts.log
	$(BUILD_DIR)/kdk-report -q --groups tests/browser/groups.csv --json $(BROWSER_DIR)/verdicts-groups.json \
		--html $(BROWSER_DIR)/verdicts-groups.html $(BROWSER_DIR)/verdicts.log
	set -e; for log in 1 2; do \
		$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/holds-$$log.log \
			tests/e2e/report_cases/holds/log$$log.txt; \
	done
	$(BUILD_DIR)/kdk-report -q --groups tests/browser/groups.csv --prices tests/browser/prices.csv \
		--json $(BROWSER_DIR)/holds-groups-priced.json --html $(BROWSER_DIR)/holds-groups-priced.html \
		$(BROWSER_DIR)/holds-1.log $(BROWSER_DIR)/holds-2.log
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/trend.log \
		tests/e2e/report_cases/trend_over_three_months/log.txt
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/trend.json --html $(BROWSER_DIR)/trend.html $(BROWSER_DIR)/trend.log
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/months-pool-of-keys.log tests/browser/months_pool_of_keys.txt
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/months-pool-of-keys.json \
		--html $(BROWSER_DIR)/months-pool-of-keys.html $(BROWSER_DIR)/months-pool-of-keys.log
	mkdir -p "$(CUT_SHORT_DIR)"
	$(BUILD_DIR)/tools/logwriter/kdk-logwriter --random --seed 5 --size 1M -o "$(CUT_SHORT_DIR)/usage.log.3"
	gzip -n -f "$(CUT_SHORT_DIR)/usage.log.3"
	truncate -s $$(( $$(stat -c %s "$(CUT_SHORT_DIR)/usage.log.3.gz") * 6 / 10 )) "$(CUT_SHORT_DIR)/usage.log.3.gz"
	printf 'Rotated by the nightly job\n' > "$(CUT_SHORT_DIR)/ROTATION NOTES"
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/cut-short.json --html $(BROWSER_DIR)/cut-short.html \
		"$(CUT_SHORT_DIR)" || test $$? -eq 2
	set -e; for log in $(COVERAGE_LOGS); do \
		$(BUILD_DIR)/tools/logwriter/kdk-logwriter -o $(BROWSER_DIR)/coverage-$$log.log tests/browser/coverage/$$log.txt; \
	done
	$(BUILD_DIR)/kdk-report -q --json $(BROWSER_DIR)/coverage.json --html $(BROWSER_DIR)/coverage.html \
		$(COVERAGE_LOGS:%=$(BROWSER_DIR)/coverage-%.log)
	$(BUILD_DIR)/kdk-report $(COVERAGE_LOGS:%=$(BROWSER_DIR)/coverage-%.log) > $(BROWSER_DIR)/coverage.console.txt
	$(BUILD_DIR)/kdk-report -q --from 2030-01-01 --to 2030-01-31 --json $(BROWSER_DIR)/window-misses-logs.json \
		--html $(BROWSER_DIR)/window-misses-logs.html examples/usage.log
	node tests/browser/check_pages.mjs --screenshots $(BROWSER_DIR)/screenshots \
		$(BROWSER_DIR)/*.html $(BROWSER_PAGES)
