# The two entry points: `make run` and `make test`. Both install what is
# missing, configure and build first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCORVANTA_WERROR=ON

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# A newcomer's first search should find something: without a price list,
# `make run` puts a 10,000-part demo catalog beside the program.
run: build
	@if [ ! -e $(BUILD_DIR)/Products.mdb ]; then \
	  echo "No price list yet: importing a 10,000-part demo catalog into $(BUILD_DIR)/Products.mdb"; \
	  $(BUILD_DIR)/corvanta-demo-catalog 10000 > $(BUILD_DIR)/demo-catalog.csv && \
	  $(BUILD_DIR)/corvanta-import $(BUILD_DIR)/demo-catalog.csv --into $(BUILD_DIR)/Products.mdb; \
	fi
	@scripts/run-app $(BUILD_DIR)/corvanta-search

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Speed, measured: searches, list and Copy on a generated 1,000,000-part
# catalog, side by side with ripgrep, SQLite LIKE and FTS5 (BENCH_ARGS="--rows 5000000").
bench: build
	$(BUILD_DIR)/corvanta-bench --data $(BUILD_DIR)/bench-data $(BENCH_ARGS)

clean:
	rm -rf $(BUILD_DIR)
