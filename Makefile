# tavelsetup: `make` builds, `make run` starts the program on a demo directory,
# `make test` builds with the sanitizers and runs every test and a short run
# of every fuzzer (when clang is there); `make fuzz` fuzzes for longer
# (FUZZ_SECONDS each); `make package` builds the Debian package. Each target
# first installs the Debian packages it needs that are missing
# (scripts/install-deps, which holds the lists).
BUILD      ?= build
TESTBUILD  ?= build/test
FUZZBUILD  ?= build/fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
DEMO       ?= $(BUILD)/demo
PKGBUILD   ?= $(BUILD)/package
# -Werror for the package build (make test and the fuzzers always use it).
WERROR     ?= OFF
CLANGXX    ?= clang++
DEPS       := scripts/install-deps

.PHONY: all run test install clean bench fuzz fuzz-build fuzz-run package

all:
	@$(DEPS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEL_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: all
	mkdir -p $(DEMO)
	cd $(DEMO) && env -u TAVEL -u DROMO "$(CURDIR)/$(BUILD)/tavelsetup"

# Every test case is its own ctest entry; the cases that skipped are listed
# with their reasons after the summary. Without clang the fuzz runs are
# skipped, with one line that says so.
test:
	@$(DEPS) test
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEL_SANITIZE=ON -DTAVEL_WERROR=ON >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS)
	ctest --test-dir $(TESTBUILD) --output-on-failure -j $(JOBS)
	@tests/support/skipped.sh $(TESTBUILD)
	@if command -v $(CLANGXX) >/dev/null 2>&1; then \
	  $(MAKE) --no-print-directory fuzz-run; \
	else \
	  echo "Fuzz runs skipped: no $(CLANGXX) (apt-get install clang libclang-rt-14-dev)"; \
	fi

fuzz-run: fuzz-build
	ctest --test-dir $(FUZZBUILD)/fuzz --output-on-failure -j $(JOBS)
	@cd $(FUZZBUILD)/fuzz && for f in *.runs; do echo "fuzz_$${f%.runs}: $$(cat $$f)"; done

# The libFuzzer targets, built with clang in their own tree. `make test` gives
# each a short run; `make fuzz` runs each for FUZZ_SECONDS and keeps the
# corpus it grows in $(FUZZBUILD)/fuzz/corpus.
fuzz-build:
	@$(DEPS) test
	CXX=$(CLANGXX) cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEL_FUZZ=ON -DTAVEL_TESTS=OFF \
	  -DTAVEL_WERROR=ON >/dev/null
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
	@$(DEPS) test
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEL_SANITIZE=ON >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS) --target test_hardening
	TAVEL_MONKEY_KEYS=$(HARDEN_KEYS) TAVEL_MONKEY_SEEDS=$(HARDEN_SEEDS) \
	  $(TESTBUILD)/tests/test_hardening
	$(MAKE) --no-print-directory fuzz

# The benchmark of the release binary in a pseudo-terminal: output bytes per
# key and per changed cell, Esc latency, start-up, idle CPU, peak memory, and
# a load and save of 200 areas (bench/bench.py explains each figure).
bench: all
	@$(DEPS) test
	python3 bench/bench.py $(BUILD)/tavelsetup

# The Debian package build/tavelsetup_VERSION_ARCH.deb: Debian's build flags
# (hardening, relro and now), the C++ run-time shared, the binary stripped,
# dependencies from dpkg-shlibdeps. Needs dpkg-dev and file.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package:
	@$(DEPS) package
	cmake -S . -B $(PKGBUILD) -DCMAKE_BUILD_TYPE=None -DTAVEL_TESTS=OFF -DTAVEL_STATIC_CXX=OFF \
	  -DTAVEL_WERROR=$(WERROR) -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	cmake --build $(PKGBUILD) -j $(JOBS)
	rm -f $(PKGBUILD)/*.deb
	cd $(PKGBUILD) && cpack -G DEB
	cp $(PKGBUILD)/tavelsetup_*.deb $(BUILD)/

# The program is installed stripped (the build keeps its debug information).
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

clean:
	rm -rf $(BUILD)
