# Two commands do all set-up on a fresh Debian 12 machine: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
APP := $(BUILD_DIR)/bin/KivoSerialMonitor

.PHONY: run test build deps configure bench clean

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ] && [ -z "$${QT_QPA_PLATFORM:-}" ]; then \
		echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset)."; \
		echo "Run the monitor on a desktop session, or under a virtual display:"; \
		echo "    apt-get install -y xvfb && xvfb-run -a $(APP)"; \
		exit 1; \
	fi
	@$(APP)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@cmake --build $(BUILD_DIR) --target kivo_bench -j $(JOBS)
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/kivo_bench

clean:
	rm -rf $(BUILD_DIR)
