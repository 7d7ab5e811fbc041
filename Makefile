# Two commands do everything on a fresh Debian bookworm machine:
#   make run    install dependencies, build, open the window
#   make test   install dependencies, build, run every test headless
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)

REL_DIR   ?= build-release
CORPUS    ?= ../shared/corpus/real

.PHONY: all deps configure build run test corpus bench clean

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/trevalo_gui/lumivex

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Every corpus PDF through the real worker with the real limits.
corpus: deps
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_BUILD_TESTS=OFF -DLUMIVEX_BUILD_BENCH=ON
	cmake --build $(REL_DIR) -j $(JOBS) --target lumivex
	scripts/corpus-run $(REL_DIR)/trevalo_gui/lumivex $(CORPUS)

# Micro-benchmarks of the engine and the window, then the whole worker.
bench: deps
	cmake -S . -B $(REL_DIR) -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_BUILD_TESTS=OFF -DLUMIVEX_BUILD_BENCH=ON
	cmake --build $(REL_DIR) -j $(JOBS)
	for b in $(REL_DIR)/bench/*_bench; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b; done
	mkdir -p $(REL_DIR)/fixtures
	$(REL_DIR)/bench/bench_fixtures $(REL_DIR)/fixtures
	scripts/bench-worker $(REL_DIR)/trevalo_gui/lumivex $(REL_DIR)/fixtures $(CORPUS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(REL_DIR)
