# tavelsetup: `make` builds, `make run` starts the program on a demo directory,
# `make test` builds with the sanitizers and runs every test.
BUILD      ?= build
TESTBUILD  ?= build/test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
DEMO       ?= $(BUILD)/demo

.PHONY: all run test install clean bench fuzz

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEL_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: all
	mkdir -p $(DEMO)
	cd $(DEMO) && TAVEL="$${TAVEL:-}" "$(CURDIR)/$(BUILD)/tavelsetup"

test:
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVEL_SANITIZE=ON >/dev/null
	cmake --build $(TESTBUILD) -j $(JOBS)
	ctest --test-dir $(TESTBUILD) --output-on-failure -j $(JOBS)

install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
