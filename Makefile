# Two commands: `make run` builds the release and plays the programs; `make test` builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test through CTest.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)

.PHONY: all run test build clean

all: build

build:
	@tools/install-deps.sh build optional
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	BUILD=$(BUILD) tools/showreel.sh

test:
	@tools/install-deps.sh build optional test
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
