# Two commands do all set-up on a fresh Debian 12 machine: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
APP := $(BUILD_DIR)/bin/KivoSerialMonitor

ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
# Seconds each fuzz target runs in fuzz-smoke.
FUZZ_SECONDS ?= 30
FUZZ_TARGETS := $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/fuzz_*.cpp))

.PHONY: run test test-sanitize fuzz-smoke build build-app build-install deps configure bench bench-x11 bench-user clean
.PHONY: install uninstall package package-check

# Where make install puts the program: per user by default, no root needed.
PREFIX ?= $(HOME)/.local

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only what running needs (the program; the build copies its icons beside it), none of the tests.
build-app: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target KivoSerialMonitor

# Installing and packaging add the logo at the theme's icon sizes.
build-install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target KivoSerialMonitor kivo_theme_icons

run: build-app
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ] && [ -z "$${QT_QPA_PLATFORM:-}" ]; then \
		echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset)."; \
		echo "Run the monitor on a desktop session, or under a virtual display:"; \
		echo "    apt-get install -y xvfb && xvfb-run -a $(APP)"; \
		exit 1; \
	fi
	@$(APP)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer; any report fails the test that made it.
test-sanitize: deps
	@cmake -S . -B $(ASAN_DIR) -DKIVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS on a copy of its committed seed corpus;
# a crash, a failed check or a leak fails the run and leaves the input in $(FUZZ_DIR).
fuzz-smoke: FUZZ_DEPS = clang libclang-rt-14-dev
fuzz-smoke:
	@sh scripts/install-deps.sh $(FUZZ_DEPS)
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DKIVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@set -e; for target in $(FUZZ_TARGETS); do \
		name=$${target#fuzz_}; \
		rm -rf $(FUZZ_DIR)/corpus/$$name && mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/artifacts/$$name; \
		cp -r fuzz/corpus/$$name $(FUZZ_DIR)/corpus/$$name; \
		echo "== $$target: $(FUZZ_SECONDS) s"; \
		QT_QPA_PLATFORM=offscreen $(FUZZ_DIR)/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) \
			-print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/$$name/ \
			$(FUZZ_DIR)/corpus/$$name 2>$(FUZZ_DIR)/$$target.log \
			|| { tail -n 60 $(FUZZ_DIR)/$$target.log; echo "$$target failed"; exit 1; }; \
		grep -E '^stat::number_of_executed_units' $(FUZZ_DIR)/$$target.log || true; \
	done

# The program and its icons in PREFIX/lib/kivo-serialmonitor (KivoFiles goes beside
# it), the link PREFIX/bin/kivo-serialmonitor, the menu entry, theme icons and
# AppStream file. DESTDIR stages the whole tree elsewhere, as packagers do.
install: build-install
	@prefix="$(PREFIX)"; case "$$prefix" in /*) ;; *) prefix="$$(pwd)/$$prefix" ;; esac; \
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$$prefix"

# Removes exactly what the last make install put in place (its manifest in
# $(BUILD_DIR)) and the folders it made that are empty now; KivoFiles, with the
# recordings, stays.
uninstall:
	@if [ ! -f $(BUILD_DIR)/kivo_uninstall.cmake ]; then \
		echo "Nothing to uninstall: $(BUILD_DIR) holds no install (run make install first)."; exit 1; \
	fi
	@DESTDIR="$(DESTDIR)" cmake -P $(BUILD_DIR)/kivo_uninstall.cmake

# A Debian package of the program, built by CPack into $(BUILD_DIR) and checked with
# lintian, whose errors fail the target (warnings are printed).
PACKAGE_GLOB = $(BUILD_DIR)/kivo-serialmonitor_*.deb

package: build-install
	@sh scripts/install-deps.sh lintian
	@rm -f $(PACKAGE_GLOB)
	@cd $(BUILD_DIR) && cpack -G DEB
	@lintian --fail-on error --pedantic $(PACKAGE_GLOB)

# The package installed with apt-get on a clean Debian 12 root (debootstrap, kept in
# $(BUILD_DIR)/package-check), started there as an ordinary user and removed again.
# Needs root and a few minutes; CI runs the quicker dpkg --root test in make test instead.
package-check: package
	@sh scripts/install-deps.sh debootstrap
	@KIVO_CHECK_DIR=$(BUILD_DIR)/package-check sh scripts/check-package.sh $(PACKAGE_GLOB)

# The receive-path benchmark, offscreen: the short matrix, the CPU rows, the
# long rows (millions of lines, a day of data) and the adapter rows (a USB
# adapter that loses data when the line is not read). bench-x11 runs the same
# on a virtual X display and adds the X server's CPU.
BENCH = $(BUILD_DIR)/bench/kivo_bench

bench: build
	@cmake --build $(BUILD_DIR) --target kivo_bench -j $(JOBS)
	@status=0; \
	QT_QPA_PLATFORM=offscreen $(BENCH) || status=1; \
	QT_QPA_PLATFORM=offscreen $(BENCH) --cpu --long || status=1; \
	QT_QPA_PLATFORM=offscreen $(BENCH) --adapter-rows || status=1; \
	QT_QPA_PLATFORM=offscreen $(BENCH) --find-rows || status=1; \
	exit $$status

bench-x11: build
	@sh scripts/install-deps.sh xvfb
	@cmake --build $(BUILD_DIR) --target kivo_bench -j $(JOBS)
	@status=0; \
	KIVO_BENCH=$(BENCH) sh bench/under_xvfb.sh || status=1; \
	KIVO_BENCH=$(BENCH) sh bench/under_xvfb.sh --cpu --long || status=1; \
	KIVO_BENCH=$(BENCH) sh bench/under_xvfb.sh --adapter-rows || status=1; \
	KIVO_BENCH=$(BENCH) sh bench/under_xvfb.sh --find-rows || status=1; \
	exit $$status

# Speed as a user sees it, from outside: the program started from its build
# folder on a virtual X display, REC on, read from the line writer in a
# process of its own (bench/user_side/user_side.py; runs as root). USER_SIDE
# picks the rows, e.g. USER_SIDE="--readers kivo,dd,gtkterm,cutecom --rounds 2"
# or USER_SIDE="--rate 92160 --user"; the peers need their Debian packages.
LINE_WRITER ?= ../shared/devices/line_writer.py
USER_SIDE ?= --readers kivo,dd --rounds 2

bench-user: build-app
	@sh scripts/install-deps.sh socat xvfb xdotool
	@python3 bench/user_side/user_side.py --writer $(LINE_WRITER) $(USER_SIDE)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
