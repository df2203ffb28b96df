# The two commands of the README: `make run` and `make test`. Both install what they need.
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset host >/dev/null
	@cmake --build --preset host -j $(JOBS)

run: build
	@bash scripts/run-local.sh

test: deps
	@bash scripts/test-all.sh

bench: build
	@build/host/bench/bench_report_json

clean:
	rm -rf build
