# The whole set-up in two commands: `make play` and `make test`.
JOBS ?= $(shell nproc)
# In CI (which sets CI) every compiler warning is an error; other builds keep warnings as warnings, so
# that a compiler point release that adds one does not stop a player's `make play`. The build folders
# are the same either way: every compile keeps its warnings beside its object (cmake/record_warnings.sh)
# and CI checks them after each build, so switching between the two rebuilds nothing.
CHECK_WARNINGS = $(if $(CI),sh tools/check_warnings.sh,true)

.PHONY: setup build-default build build-app build-asan play test test-default test-asan test-tsan fuzz bench format format-check clean

setup:
	@bash tools/setup.sh

# What the tests need: the default build folder's `all`, which leaves out the benchmarks.
build-default: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)
	@$(CHECK_WARNINGS) build/default

build: build-default
	@cmake --build --preset default -j $(JOBS) --target benchmarks
	@$(CHECK_WARNINGS) build/default

# What the player plays: the player and its bundle (build/app), nothing else.
build-app: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target app
	@$(CHECK_WARNINGS) build/default

build-asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@$(CHECK_WARNINGS) build/asan

# The player: in a window when there is a display, otherwise 150 headless frames and a screenshot.
play: build-app
	@if [ -n "$$DISPLAY" ]; then ./build/app/plovex --size 960x640; \
	else ./build/app/plovex --size 960x640 --headless --frames 150 --fixed-dt --screenshot build/app/screenshot.png && \
	echo "Screenshot written to $(CURDIR)/build/app/screenshot.png"; fi

# Every target of the build, the benchmarks included (compiled, not run), so that a change that breaks
# one fails the test command and CI.
test-default: build
	@python3 tools/check_layers.py build/default
	@ctest --preset default

test-asan: build-asan
	@ctest --preset asan

# Bounded runs of the fuzzers (clang, ASan+UBSan), each for a fixed time on its seed corpus, all at
# once (each is one process). A finding fails the run with the crashing input saved in build/asan/fuzz.
# What a run finds new goes to <fuzzer>.found, made anew each run, so the seed corpus stays as built and
# a kept build folder's runs do not slow down as the inputs pile up.
# The fuzzers are targets of the asan build folder, whose libraries carry the coverage instrumentation
# they need: one sanitizer build of the engine serves the fuzzers and the ASan suite.
FUZZERS = serialized_file_fuzzer level_file_fuzzer shader_language_fuzzer texture_decoder_fuzzer \
          preferences_file_fuzzer input_recording_fuzzer audio_decoder_fuzzer mesh_asset_fuzzer \
          animation_clip_fuzzer font_asset_fuzzer image_file_fuzzer \
          web_stream_fuzzer network_dispatch_fuzzer transport_datagram_fuzzer web_response_fuzzer \
          movie_file_fuzzer
FUZZ_SECONDS ?= 20
fuzz: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan --target $(FUZZERS) -j $(JOBS)
	@$(CHECK_WARNINGS) build/asan
	@cd build/asan/fuzz && for f in $(FUZZERS); do \
	  ( rm -rf $$f.found && mkdir $$f.found && \
	    ASAN_OPTIONS=quarantine_size_mb=16 ./$$f -max_total_time=$(FUZZ_SECONDS) -close_fd_mask=2 \
	    -print_final_stats=1 $$f.found $${f}_corpus > $$f.log 2>&1; echo $$? > $$f.status ) & \
	done; wait; failed=0; for f in $(FUZZERS); do \
	  echo "fuzz: $$f for $(FUZZ_SECONDS) s"; tail -n 12 $$f.log; \
	  if [ "$$(cat $$f.status)" != 0 ]; then echo "fuzz: $$f FAILED (build/asan/fuzz/$$f.log)"; failed=1; fi; \
	done; exit $$failed

# The threaded-loading tests under ThreadSanitizer (the scripting runtime is not part of them), the
# collision cooking that loading runs on its thread, and the network transport's peers with their
# socket threads (once: they mostly wait on time-outs). The preset compiles them unoptimized: a third
# less CPU time for the whole phase (the build far outweighs the runs, which barely slow down).
test-tsan: setup
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan --target test_loading test_misc test_networktransport test_dynamics -j $(JOBS)
	@$(CHECK_WARNINGS) build/tsan
	@TSAN_OPTIONS="halt_on_error=1" timeout 600 build/tsan/tests/Loading/test_loading --gtest_repeat=3 --gtest_brief=1
	@cd tests/Misc && TSAN_OPTIONS="halt_on_error=1" timeout 300 ../../build/tsan/tests/Misc/test_misc --gtest_filter='WebStream*' --gtest_repeat=3 --gtest_brief=1
	@TSAN_OPTIONS="halt_on_error=1" timeout 120 build/tsan/tests/Dynamics/test_dynamics --gtest_filter='ThreadedCooking*' --gtest_repeat=3 --gtest_brief=1
	@cd tests/NetworkTransport && TSAN_OPTIONS="halt_on_error=1" timeout 600 \
	  ../../build/tsan/tests/NetworkTransport/test_networktransport --gtest_brief=1

# The bounded fuzzer and ThreadSanitizer runs go first so that ctest's summaries close the output.
test: fuzz test-tsan test-default test-asan

bench: build
	@for b in build/default/bench/*/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_min_time=0.1; done

# Every C++ source of the tree in the root .clang-format style; CI refuses a tree that differs.
CXX_SOURCES = git ls-files -z '*.cpp' '*.h' '*.c'
format: setup
	@$(CXX_SOURCES) | xargs -0 clang-format -i

format-check: setup
	@$(CXX_SOURCES) | xargs -0 clang-format --dry-run --Werror
	@python3 tools/check_library_table.py

clean:
	rm -rf build
