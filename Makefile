# The two entry points: `make run` and `make test`. Both install what is
# missing, configure and build first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps deps-run deps-windows configure build run test lint test-sanitizers test-tsan fuzz bench package clean \
	windows windows-build windows-packages bench-windows

all: build

# What each purpose needs (scripts/install-deps): `make run` installs only
# what building and running the Linux program takes; `make test` all that
# the whole suite, Linux and Windows, takes.
deps:
	@scripts/install-deps test

deps-run:
	@scripts/install-deps run

CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCORVANTA_WERROR=ON

$(BUILD_DIR)/build.ninja: | deps-run
	$(CONFIGURE)

configure: deps-run $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# A newcomer's first search should find something: without a price list,
# `make run` puts a 10,000-part demo catalog beside the program.
# Only what it runs is built first (the program, the import, the demo
# catalog): a newcomer's first window comes as soon as those are linked.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target corvanta-search corvanta-import corvanta-demo-catalog
	@if [ ! -e $(BUILD_DIR)/Products.mdb ]; then \
	  echo "No price list yet: importing a 10,000-part demo catalog into $(BUILD_DIR)/Products.mdb"; \
	  $(BUILD_DIR)/corvanta-demo-catalog 10000 > $(BUILD_DIR)/demo-catalog.csv && \
	  $(BUILD_DIR)/corvanta-import $(BUILD_DIR)/demo-catalog.csv --into $(BUILD_DIR)/Products.mdb; \
	fi
	@scripts/run-app $(BUILD_DIR)/corvanta-search

# The Linux program's suite and the Windows program's under Wine, side by
# side: both mostly wait (on files, windows, Wine's process starts), so
# together they take little longer than the Windows one alone. Its report
# follows the Linux one's. (Configured again: a build made by `make run` has
# no tests in it.)
test: deps
	$(CONFIGURE)
	$(MAKE) build windows-packages
	@ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $(JOBS) >$(WINDOWS_DIR)/suite.log 2>&1 & \
	windows=$$!; \
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS); linux=$$?; \
	echo "--- the Windows program's suite, under Wine:"; \
	wait $$windows; windows=$$?; cat $(WINDOWS_DIR)/suite.log; \
	[ $$linux -eq 0 ] && [ $$windows -eq 0 ]

# The Windows program, cross-built with MinGW-w64: build-windows/ holds
# corvanta-search.exe (static: no DLL to ship), the portable folder as a zip
# and the installer.
WINDOWS_DIR ?= build-windows
VERSION = $(shell grep -m1 -o ' VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
export WINEPREFIX ?= $(CURDIR)/$(WINDOWS_DIR)/wine-prefix
export WINEDEBUG ?= -all

# (Its end-to-end test checks the window's geometry with the Linux build's
# geometry_check, and the import's tests are the Linux build's, run against
# corvanta-import.exe.)
$(WINDOWS_DIR)/build.ninja: | deps-windows
	scripts/windows-sources $(WINDOWS_DIR)/sources
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCORVANTA_WERROR=ON -DCORVANTA_WINDOWS_SOURCES=$(CURDIR)/$(WINDOWS_DIR)/sources \
	  -DCORVANTA_GEOMETRY_CHECK=$(CURDIR)/$(BUILD_DIR)/geometry_check \
	  -DCORVANTA_LINUX_IMPORT_TESTS=$(CURDIR)/$(BUILD_DIR)/import_process_tests

deps-windows:
	@scripts/install-deps windows

windows-build: deps-windows $(WINDOWS_DIR)/build.ninja
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

windows-packages: windows-build
	tests/windows/wine_prefix.sh
	packaging/windows/make-packages $(WINDOWS_DIR) $(VERSION)

windows: windows-packages

# The engine's speed on Windows, under Wine: the same in-memory targets as
# `make bench`; the figures go into build-windows/bench.json.
bench-windows: windows-build
	tests/windows/wine_prefix.sh
	wine $(WINDOWS_DIR)/corvanta-bench.exe --data $(WINDOWS_DIR)/bench-data \
	  --json $(WINDOWS_DIR)/bench.json $(BENCH_ARGS)

# The habits, checked: formatting (clang-format), the naming rules
# (.clang-tidy), and the case-folding table against its generator.
lint:
	@scripts/install-deps lint
	$(CONFIGURE)
	$(MAKE) build
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
	run-clang-tidy -quiet -p $(BUILD_DIR) -j $(JOBS) '$(CURDIR)/(app|base|bench|price_import|product_db|search_window|text|toolkit|tools|tests)/.*\.cpp$$' >$(BUILD_DIR)/clang-tidy.log 2>&1 || \
	  { grep -E 'error|warning' $(BUILD_DIR)/clang-tidy.log; exit 1; }
	scripts/generate-case-fold-table | diff -u text/case_fold_table.inc -

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZER_DIR ?= build-sanitizers
export ASAN_OPTIONS = detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS = print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp

test-sanitizers: deps
	cmake -S . -B $(SANITIZER_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTA_WERROR=ON -DCORVANTA_SANITIZE=ON
	cmake --build $(SANITIZER_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZER_DIR) --output-on-failure -j $(JOBS)

# The base's and the engine's tests again, built with ThreadSanitizer (the
# helper for work in two halves; the background read, the read in two
# halves, the direct search).
TSAN_DIR ?= build-tsan
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTA_WERROR=ON -DCORVANTA_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target base_tests product_db_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(TSAN_DIR)/base_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(TSAN_DIR)/product_db_tests

# Fuzzing with libFuzzer (clang, address and undefined-behaviour sanitizers):
# each target runs FUZZ_SECONDS, growing its saved corpus; a crash is saved
# under tests/fuzz/findings/ and replayed by `make test` from then on.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = like_pattern copy_line delimited_reader spreadsheet_reader text_encoding \
	reader_frames access_reader

fuzz:
	@scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTA_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  echo "== fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  mkdir -p tests/fuzz/findings/$$t; \
	  $(FUZZ_DIR)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=tests/fuzz/findings/$$t/ tests/fuzz/corpus/$$t tests/fuzz/findings/$$t || exit 1; \
	done

# Speed, measured: searches, list and Copy on a generated 1,000,000-part
# catalog, side by side with ripgrep, SQLite LIKE and FTS5 (BENCH_ARGS="--rows 5000000").
bench:
	@scripts/install-deps bench
	$(MAKE) build
	$(BUILD_DIR)/corvanta-bench --data $(BUILD_DIR)/bench-data --json $(BUILD_DIR)/bench.json \
	  --program $(BUILD_DIR)/corvanta-search --launch-script bench/first_answer.sh $(BENCH_ARGS)

# The Debian package: build/corvanta-search_<version>_<arch>.deb.
package: deps build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)
