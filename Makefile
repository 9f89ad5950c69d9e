# Kelvo: make run | make test | make build
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
export TZ := Europe/Paris

.PHONY: all deps web shell build run test test-shell test-web test-browser clean

all: build

deps:
	@scripts/install-deps

web: deps
	npm run --silent build

shell: web
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: shell
	@test -x $(BUILD_DIR)/kelvo && echo "built $(BUILD_DIR)/kelvo"

run: build
	$(BUILD_DIR)/kelvo

test: build
	@scripts/run-tests $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) www
