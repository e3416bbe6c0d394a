# Convenience targets over CMake; the README's quick start uses them.
JOBS ?= $(shell nproc)

.PHONY: build run test test-sanitize bench clean

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

run: build
	@[ -d demo ] || ./build/kevo-mkdemo demo
	cd demo && ../build/kevo

test: build
	cd build && ctest -j $(JOBS) --output-on-failure

test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKEVO_SANITIZE=ON -DKEVO_BENCH=OFF >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest -j $(JOBS) --output-on-failure

bench: build
	./bench/run

clean:
	rm -rf build build-sanitize
