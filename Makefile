# tavelsetup: `make` builds, `make run` starts the program on a demo directory,
# `make test` builds with the sanitizers and runs every test and a short run
# of every fuzzer; `make fuzz` fuzzes for longer (FUZZ_SECONDS each).
BUILD      ?= build
TESTBUILD  ?= build/test
FUZZBUILD  ?= build/fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
DEMO       ?= $(BUILD)/demo

.PHONY: all run test install clean bench fuzz fuzz-build

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEL_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: all
	mkdir -p $(DEMO)
	cd $(DEMO) && env -u TAVEL -u DROMO "$(CURDIR)/$(BUILD)/tavelsetup"

test:
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEL_SANITIZE=ON >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS)
	ctest --test-dir $(TESTBUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-build
	ctest --test-dir $(FUZZBUILD)/fuzz --output-on-failure -j $(JOBS)
	@cd $(FUZZBUILD)/fuzz && for f in *.runs; do echo "fuzz_$${f%.runs}: $$(cat $$f)"; done

# The libFuzzer targets, built with clang in their own tree. `make test` gives
# each a short run; `make fuzz` runs each for FUZZ_SECONDS and keeps the
# corpus it grows in $(FUZZBUILD)/fuzz/corpus.
fuzz-build:
	CXX=clang++ cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEL_FUZZ=ON -DTAVEL_TESTS=OFF >/dev/null
	cmake --build $(FUZZBUILD) -j $(JOBS)

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(FUZZBUILD)/fuzz --output-on-failure \
	  -j $(JOBS) --timeout $$(( $(FUZZ_SECONDS) + 300 ))
	@cd $(FUZZBUILD)/fuzz && for f in *.runs; do echo "fuzz_$${f%.runs}: $$(cat $$f)"; done

# The hardening tests run long, under the sanitizers: the random-key test
# types HARDEN_KEYS keys from each of HARDEN_SEEDS seeds and four start files
# (in parallel), the disk-fault and terminal tests run with it, and every
# fuzzer runs for FUZZ_SECONDS.
HARDEN_KEYS  ?= 250000
HARDEN_SEEDS ?= 8
.PHONY: harden
harden:
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEL_SANITIZE=ON >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS) --target test_hardening
	TAVEL_MONKEY_KEYS=$(HARDEN_KEYS) TAVEL_MONKEY_SEEDS=$(HARDEN_SEEDS) \
	  $(TESTBUILD)/tests/test_hardening
	$(MAKE) --no-print-directory fuzz

# The benchmark of the release binary in a pseudo-terminal: output bytes per
# key and per changed cell, Esc latency, start-up, idle CPU, peak memory, and
# a load and save of 200 areas (bench/bench.py explains each figure).
bench: all
	python3 bench/bench.py $(BUILD)/tavelsetup

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
