# Two commands do everything on a fresh Debian bookworm machine:
#   make run    install dependencies, build, open the window
#   make test   install dependencies, build, run every test headless
# Robustness and speed (slow, not part of `make test`):
#   make test-asan   every test built and run with AddressSanitizer + UBSan
#   make fuzz        each libFuzzer target for FUZZ_SECONDS (clang build)
#   make corpus CORPUS=DIR   every PDF in DIR through the real worker and its limits
#   make bench [CORPUS=DIR]  micro-benchmarks, then the whole worker (beside mutool on DIR)
# Installing:
#   make package     the Debian package build/lumivex_*.deb (apt-get install ./lumivex_*.deb)
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)

REL_DIR   ?= build-release
# The folder of PDFs that `make corpus` and `make bench` read; none by default.
CORPUS    ?=

# MuPDF's own leaks are suppressed by name (tests/lsan.supp); ours are
# reported. MuPDF has no frame pointers: the slow unwinder finds its frames.
SANITIZER_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
                ASAN_OPTIONS=fast_unwind_on_malloc=0 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure build run test package test-asan fuzz corpus bench clean check-corpus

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

# The Debian package of the build, with dependencies from dpkg-shlibdeps.
package: build
	cd $(BUILD_DIR) && cpack -G DEB
	@echo "Install it with: sudo apt-get install ./$(BUILD_DIR)/$$(cd $(BUILD_DIR) && ls lumivex_*.deb)"

# `make corpus` needs a corpus folder; `make bench` runs without one.
check-corpus:
	@if [ -z "$(CORPUS)" ]; then \
	    echo "make $(MAKECMDGOALS): no corpus folder given; run it as: make $(MAKECMDGOALS) CORPUS=/path/to/pdfs" >&2; exit 2; fi
	@if [ ! -d "$(CORPUS)" ]; then \
	    echo "make $(MAKECMDGOALS): the corpus folder $(CORPUS) does not exist" >&2; exit 2; fi

# Every corpus PDF through the real worker with the real limits.
corpus: check-corpus deps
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
	@if [ -n "$(CORPUS)" ] && [ ! -d "$(CORPUS)" ]; then \
	    echo "make bench: the corpus folder $(CORPUS) does not exist" >&2; exit 2; fi
	scripts/bench-worker $(REL_DIR)/trevalo_gui/lumivex $(REL_DIR)/fixtures $(CORPUS)

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz:
	bash scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DLUMIVEX_FUZZ=ON -DLUMIVEX_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	bash scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR) $(REL_DIR)
