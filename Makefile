# The whole set-up in two commands: `make play` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: setup build build-asan play test test-default test-asan bench clean

setup:
	@bash tools/setup.sh

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

build-asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

# Until the player exists this runs the engine-core start-up program.
play: build
	@./build/default/Programs/quelt-core-info

test-default: build
	@ctest --preset default

test-asan: build-asan
	@ctest --preset asan

test: test-default test-asan

bench: build
	@for b in build/default/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.1; done

clean:
	rm -rf build
